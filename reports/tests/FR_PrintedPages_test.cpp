// Prepared pages printed to a PDF file: the words pdftotext reads from each printed page are the
// words of the prepared page the preview shows, and the frames a printer's page gathers into long
// lines cover what the cells' own edges cover.
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "reports/FR_FrameLines.h"
#include "reports/tests/FrUiSupport.h"

namespace {

using namespace frtest;

// The words of a text (split at blanks and line ends), sorted.
std::vector<AnsiString> Words(const AnsiString& text) {
  std::vector<AnsiString> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  std::sort(words.begin(), words.end());
  return words;
}

// The words of a prepared page, sorted: the lines of its objects as the preview draws them.
std::vector<AnsiString> PreparedWords(TfrReport& report, int page) {
  TfrEMFPages& pages = report.EMFPages();
  pages.ObjectsToPage(page);
  AnsiString text;
  TfrPage* p = pages[page].Page.get();
  for (int i = 0; i < p->ObjectCount(); ++i) {
    const TfrView* v = p->Objects(i);
    for (int k = 0; k < v->Memo.Count(); ++k) {
      for (char c : v->Memo.Get(k)) text += c == frParagraphMark ? ' ' : c;
      text += '\n';
    }
  }
  return Words(text);
}

// A grey page read from a PGM file: its width, height and bytes.
struct TGreyPage {
  int Width = 0, Height = 0;
  std::string Pixels;
};

TGreyPage RenderedPage(const AnsiString& pdf, int page) {
  const AnsiString stem = pdf + "-" + IntToStr(page);
  int code = -1;
  const AnsiString n = IntToStr(page);
  TGreyPage g;
  if (!ExecuteProcess("pdftoppm", {"-r", "150", "-gray", "-singlefile", "-f", n, "-l", n, pdf, stem}, "", code) ||
      code != 0)
    return g;
  AnsiString bytes;
  ReadFileContents(stem + ".pgm", bytes);
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  in >> magic >> g.Width >> g.Height >> maxValue;
  in.get();
  if (magic != "P5" || maxValue != 255) return TGreyPage{};
  g.Pixels = bytes.substr(static_cast<std::size_t>(in.tellg()));
  return g;
}

class PrintedPages : public PdfPrintTest {
 protected:

  // A register's look: framed captions in bold that wrap, framed cells of a stretched data band
  // (names, an address that wraps, numbers to the right, a date in the middle), a page footer.
  static void Register(TfrTemplateBuilder& b, int rows) {
    b.Page().Margins(40, 40, 40, 40);
    b.Band(btPageHeader, 40, 40);
    const char* captions[] = {"№ п/п", "Фамилия, имя, отчество получателя", "Адрес", "Дата рождения",
                              "Сумма, руб."};
    const int lefts[] = {40, 80, 260, 440, 520};
    const int widths[] = {40, 180, 180, 80, 90};
    for (int i = 0; i < 5; ++i) {
      TfrMemoView& m = b.Memo(lefts[i], 40, widths[i], 40, Utf8ToAnsi(captions[i]));
      m.FrameTyp = 15;
      m.Font.SetName("Arial");
      m.Font.SetStyle({fsBold});
      m.Alignment = frtaCenter | frtaMiddle;
    }
    TfrBandView& data = b.Band(btMasterData, 100, 20, IntToStr(rows));
    data.Flags |= flStretched;
    const char* cells[] = {"[LINE#]", "Кузнецова[LINE#] Мария Петровна",
                           "г. Минск, ул. Ленина, д. [LINE#], кв. [LINE#], подъезд 2, этаж 5",
                           "[LINE#].03.2024", "1[LINE#],50"};
    const int aligns[] = {frtaCenter, frtaLeft, frtaLeft, frtaCenter, frtaRight};
    for (int i = 0; i < 5; ++i) {
      TfrMemoView& m = b.Memo(lefts[i], 100, widths[i], 20, Utf8ToAnsi(cells[i]));
      m.FrameTyp = 15;
      m.Font.SetName("Arial");
      m.Alignment = aligns[i];
      m.Flags |= flStretched;
    }
    b.Band(btPageFooter, 700, 20);
    b.Memo(500, 700, 200, 20, "Страница [PAGE#]"_a).Font.SetName("Arial");
  }

  TComponent owner{nullptr};
};

TEST(FrameLines, EdgesOnOneLineThatTouchOrOverlapBecomeOneLine) {
  using L = TfrFrameLines::TLine;
  TfrFrameLines lines;
  EXPECT_TRUE(lines.Empty());
  // Two cells side by side, then a third one after a gap, on one row.
  for (int x : {0, 100}) {
    lines.Add(x, 0, x + 100, 0, 13);     // top
    lines.Add(x + 100, 50, x, 50, 13);   // bottom, drawn backwards
    lines.Add(x, 0, x, 50, 13);          // left
    lines.Add(x + 100, 50, x + 100, 0, 13);  // right, upwards
  }
  lines.Add(250, 0, 300, 0, 13);
  // The row below: its top lies on the first row's bottom; its edges continue the columns.
  lines.Add(0, 50, 150, 50, 13);
  lines.Add(0, 50, 0, 90, 13);
  lines.Add(100, 60, 100, 90, 13);  // the column again after a gap
  // Another width stays apart; a slanted line is kept as it is.
  lines.Add(0, 0, 200, 0, 5);
  lines.Add(0, 0, 10, 10, 13);
  EXPECT_FALSE(lines.Empty());
  EXPECT_EQ(lines.Merged(), (std::vector<L>{{0, 0, 200, 0, 5},
                                            {0, 0, 200, 0, 13},
                                            {250, 0, 300, 0, 13},
                                            {0, 50, 200, 50, 13},
                                            {0, 0, 0, 90, 13},
                                            {100, 0, 100, 50, 13},
                                            {100, 60, 100, 90, 13},
                                            {200, 0, 200, 50, 13},
                                            {0, 0, 10, 10, 13}}));
}

TEST_F(PrintedPages, EveryPrintedPageHoldsThePreparedPagesWords) {
  TfrTemplateBuilder b;
  Register(b, 90);
  TfrReport* report = LoadedReport(b, &owner);
  ASSERT_TRUE(report->PrepareReport());
  const int pages = report->EMFPages().Count();
  ASSERT_GE(pages, 3);
  report->PrintPreparedReport("", 1, true, 0);
  const std::vector<AnsiString> printed = PdfPages(pdf);
  ASSERT_EQ(static_cast<int>(printed.size()), pages);
  for (int p = 0; p < pages; ++p) {
    const std::vector<AnsiString> words = PreparedWords(*report, p);
    ASSERT_GT(words.size(), 20u);
    EXPECT_EQ(Words(printed[p]), words) << "page " << p + 1 << ":\n" << AnsiToUtf8(printed[p]);
  }
  EXPECT_NE(printed[1].find("подъезд"_a), AnsiString::npos) << "Cyrillic text is text in the file";
}

TEST_F(PrintedPages, FramesGatheredIntoLinesCoverWhatTheCellsEdgesCover) {
  // The same page twice: all of one colour (its frames gathered), and with a blank memo in red
  // beside it, which keeps every view drawing its own frame.
  std::vector<TGreyPage> rendered;
  for (bool red : {false, true}) {
    TfrTemplateBuilder b;
    Register(b, 12);
    if (red) b.Memo(700, 40, 20, 20, " ").Font.SetColor(clRed);
    TComponent reportOwner(nullptr);
    TfrReport* report = LoadedReport(b, &reportOwner);
    ASSERT_TRUE(report->PrepareReport());
    report->PrintPreparedReport("1", 1, true, 0);
    rendered.push_back(RenderedPage(pdf, 1));
    ASSERT_FALSE(rendered.back().Pixels.empty());
  }
  ASSERT_EQ(rendered[0].Pixels.size(), rendered[1].Pixels.size());
  int inked = 0, apart = 0;
  for (std::size_t i = 0; i < rendered[0].Pixels.size(); ++i) {
    const int a = static_cast<unsigned char>(rendered[0].Pixels[i]);
    const int c = static_cast<unsigned char>(rendered[1].Pixels[i]);
    inked += a < 128;
    // Smoothing may shade a corner's edge pixel differently; no pixel turns from ink to paper.
    apart += std::abs(a - c) > 96;
  }
  EXPECT_GT(inked, 5000) << "the frames and texts are on the page";
  EXPECT_EQ(apart, 0);
}

}  // namespace
