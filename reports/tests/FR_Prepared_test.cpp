// Prepared pages and the prepared-report file; the virtual printer and page edges.
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/ui/tests/MetafileWriter.h"
#include "reports/FR_FileLayout.h"
#include "reports/tests/FrTestSupport.h"

namespace {

using namespace frtest;

class PreparedPages : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CurReport = &report;
    page = report.Pages().Add();
    page->LeftMargin = 30;
  }
  // A prepared page holding memos with these texts, one under the other.
  void AddPage(std::initializer_list<const char*> texts) {
    report.EMFPages().Add(page);
    TfrEMFPage& rec = report.EMFPages()[report.EMFPages().Count() - 1];
    int top = 10;
    for (const char* t : texts) {
      TfrMemoView m;
      m.Name = AnsiString("M") + t;
      m.SetBounds(20, top, 100, 18);
      m.Memo.Add(t);
      m.WriteToPreparedPage(*rec.Stream);
      top += 20;
    }
  }
  AnsiString SavedPages(TfrReport& r) {
    TStringStream s;
    r.EMFPages().SaveToStream(s);
    return s.DataString();
  }
  void LoadPages(TfrReport& r, const AnsiString& bytes) {
    TStringStream s(bytes);
    r.EMFPages().LoadFromStream(s);
  }
  TfrReport report{nullptr};
  TfrPage* page = nullptr;
};

TEST_F(PreparedPages, AFileReadsBackToTheSamePagesAndBytes) {
  AddPage({"one", "two"});
  AddPage({"three"});
  const AnsiString bytes = SavedPages(report);
  EXPECT_EQ(bytes.substr(0, 2), Bytes({24, 0}));
  EXPECT_EQ(bytes.substr(2, Str("Virtual printer").size() + 4), Str("Virtual printer") + Int32(2));

  TfrReport other(nullptr);
  LoadPages(other, bytes);
  ASSERT_EQ(other.EMFPages().Count(), 2);
  TfrEMFPage& first = other.EMFPages()[0];
  EXPECT_EQ(first.PaperSize, 9);
  EXPECT_EQ(first.Width, 2100);
  EXPECT_EQ(first.Margins.Left, 30);
  EXPECT_EQ(first.PrnInfo.PaperWidth, 758);
  EXPECT_EQ(SavedPages(other), bytes);

  other.EMFPages().ObjectsToPage(0);
  ASSERT_NE(first.Page, nullptr);
  ASSERT_EQ(first.Page->ObjectCount(), 2);
  EXPECT_EQ(first.Page->Objects(1)->Memo.Text(), "two\r\n");
  EXPECT_EQ(first.Page->Objects(1)->Top, 30);
  // Writing the objects back gives the same stream.
  const AnsiString before(static_cast<const char*>(first.Stream->Memory()),
                          static_cast<std::size_t>(first.Stream->Size()));
  other.EMFPages().PageToObjects(0);
  EXPECT_EQ(AnsiString(static_cast<const char*>(first.Stream->Memory()),
                       static_cast<std::size_t>(first.Stream->Size())),
            before);

  // Through files, as the preview saves and loads them.
  TTempDirectory dir;
  report.SavePreparedReport(dir.File("r.frp"));
  TfrReport loaded(nullptr);
  loaded.CanRebuild = true;
  EXPECT_TRUE(loaded.LoadPreparedReport(dir.File("r.frp")));
  EXPECT_FALSE(loaded.CanRebuild);
  EXPECT_EQ(loaded.EMFPages().Count(), 2);
}

TEST_F(PreparedPages, OlderAndCompressedFiles) {
  // No version byte: the first byte is the compressed byte; no bins, no margins.
  TfrMemoView m;
  m.Name = "M";
  m.Prepared = true;
  TStringStream record;
  m.SaveToStream(record);
  const AnsiString pageStream = Bytes({24, gtMemo}) + record.DataString();
  const int end =
      1 + static_cast<int>(Str("P").size()) + 4 + 4 + 2 + 8 + 2 + static_cast<int>(pageStream.size());
  const AnsiString v0 = Bytes({0}) + Str("P") + Int32(1) + Int32(end) + Word16(9) + Int32(2100) +
                        Int32(2970) + Bytes({1, 1}) + pageStream;
  TfrReport r(nullptr);
  LoadPages(r, v0);
  ASSERT_EQ(r.EMFPages().Count(), 1);
  EXPECT_EQ(r.EMFPages()[0].Bin, -1);
  EXPECT_EQ(r.EMFPages()[0].Margins, TRect());
  EXPECT_EQ(r.EMFPages()[0].Orientation, poLandscape);
  EXPECT_EQ(r.PrinterName, "P");
  r.EMFPages().ObjectsToPage(0);
  EXPECT_EQ(r.EMFPages()[0].Page->ObjectCount(), 1);

  // Zero pages.
  LoadPages(r, Bytes({24, 0}) + Str("") + Int32(0));
  EXPECT_EQ(r.EMFPages().Count(), 0);

  // Marked compressed: the pages still load (the compressor copies).
  AddPage({"packed"});
  AnsiString packed = SavedPages(report);
  packed[1] = 1;
  LoadPages(r, packed);
  ASSERT_EQ(r.EMFPages().Count(), 1);
  r.EMFPages().ObjectsToPage(0);
  EXPECT_EQ(r.EMFPages()[0].Page->Objects(0)->Memo.Text(), "packed\r\n");
  frCompressor().Enabled = true;
  const AnsiString written = SavedPages(r);
  frCompressor().Enabled = false;
  EXPECT_EQ(written[1], 1);
  LoadPages(r, written);
  EXPECT_EQ(r.EMFPages().Count(), 1);
}

TEST_F(PreparedPages, OlderFilesOfWholePagePicturesBecomeOnePictureView) {
  const std::string page1 = MetafileBytes("Страница 1"_a, 758, 1071);
  AnsiString file = AnsiString("Old printer\rsecond line") + Bytes({0}) + Int32(2);
  for (const std::string& picture : {page1, std::string("damaged")}) {
    const int end = static_cast<int>(file.size()) + 4 + 2 + 8 + 2 + static_cast<int>(picture.size());
    file += Int32(end) + Word16(9) + Int32(2100) + Int32(2970) + Bytes({0, 1}) + AnsiString(picture);
  }
  TfrReport r(nullptr);
  LoadPages(r, file);
  EXPECT_EQ(r.PrinterName, "Old printer");
  ASSERT_EQ(r.EMFPages().Count(), 2);
  TfrEMFPage& rec = r.EMFPages()[0];
  EXPECT_EQ(rec.Bin, -1);
  EXPECT_EQ(rec.Margins, TRect());
  r.EMFPages().ObjectsToPage(0);
  ASSERT_EQ(rec.Page->ObjectCount(), 1);
  auto* view = dynamic_cast<TfrPictureView*>(rec.Page->Objects(0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Left, 0);
  EXPECT_EQ(view->Width, 758);
  EXPECT_EQ(view->Height, 1071);
  auto* mf = dynamic_cast<TMetafile*>(view->Picture.Graphic());
  ASSERT_NE(mf, nullptr);
  ASSERT_GE(mf->Records().size(), 2u);
  EXPECT_EQ(mf->Records()[1].Text, "Страница 1"_a);
  // A page whose picture cannot be read keeps an empty one.
  r.EMFPages().ObjectsToPage(1);
  ASSERT_EQ(r.EMFPages()[1].Page->ObjectCount(), 1);
  EXPECT_TRUE(static_cast<TfrPictureView*>(r.EMFPages()[1].Page->Objects(0))->Picture.Graphic()->Empty());
  // Written back, the pages are of today's layout.
  TfrReport again(nullptr);
  LoadPages(again, SavedPages(r));
  EXPECT_EQ(again.EMFPages().Count(), 2);
  // A cut older file keeps its first page and what is left of the second's picture.
  LoadPages(r, file.substr(0, file.size() - 3));
  EXPECT_EQ(r.EMFPages().Count(), 2);
}

TEST_F(PreparedPages, OlderFilesShowWhatTheirPageMetafilesDraw) {
  // A page metafile of the older program: "ABC" in one-byte text under a Cyrillic font, and a
  // red box, on a 758 x 1071 pixel page.
  mftest::EmfWriter e(758, 1071);
  e.Font(1, -40, 700, 204, "Arial").Select(1).BkMode(1).TextA(100, 100, "ABC");
  e.Brush(2, 0, mftest::Rgb(255, 0, 0)).Select(2).Rectangle(100, 300, 300, 400);
  const std::string picture = e.Bytes();
  AnsiString file = AnsiString("Old printer") + Bytes({0}) + Int32(1);
  const int end = static_cast<int>(file.size()) + 4 + 2 + 8 + 2 + static_cast<int>(picture.size());
  file += Int32(end) + Word16(9) + Int32(2100) + Int32(2970) + Bytes({0, 1}) + AnsiString(picture);
  TfrReport r(nullptr);
  CurReport = &r;
  LoadPages(r, file);
  ASSERT_EQ(r.EMFPages().Count(), 1);
  TfrEMFPage& rec = r.EMFPages()[0];
  rec.Visible = true;
  TBitmap sheet(758, 1071);
  r.EMFPages().Draw(0, sheet.Canvas(), TRect{0, 0, rec.PrnInfo.PaperWidth, rec.PrnInfo.PaperHeight});
  int ink = 0;
  for (int y = 100; y < 150; ++y)
    for (int x = 100; x < 200; ++x) ink += sheet.Canvas()->Pixels(x, y) == clBlack;
  EXPECT_GT(ink, 100) << "the text of the page";
  EXPECT_EQ(sheet.Canvas()->Pixels(200, 350), clRed);
  EXPECT_EQ(sheet.Canvas()->Pixels(400, 350), clWhite);
}

TEST_F(PreparedPages, ACutFileOpensWithThePagesBeforeTheCutAndWhatIsLeftOfTheLast) {
  AddPage({"a1", "a2"});
  AddPage({"b1", "b2"});
  AddPage({"c1", "c2", "c3"});
  const AnsiString whole = SavedPages(report);
  // Cut inside the second memo of page 3: c1 is whole, c2 is cut.
  const std::size_t c2 = whole.rfind("c2");
  ASSERT_NE(c2, AnsiString::npos);
  TTempDirectory dir;
  const AnsiString cut = whole.substr(0, c2 + 1);
  TFileStream(dir.File("cut.frp"), fmCreate).WriteBuffer(cut.data(), static_cast<int>(cut.size()));
  TfrReport r(nullptr);
  CurReport = &r;
  ASSERT_TRUE(r.LoadPreparedReport(dir.File("cut.frp")));
  EXPECT_TRUE(boxes.Calls().empty());
  ASSERT_EQ(r.EMFPages().Count(), 3);
  auto texts = [&](int index) {
    r.EMFPages().ObjectsToPage(index);
    AnsiString t;
    TfrPage* p = r.EMFPages()[index].Page.get();
    for (int i = 0; i < p->ObjectCount(); ++i) t += p->Objects(i)->Memo.Text();
    return t;
  };
  EXPECT_EQ(texts(0), "a1\r\na2\r\n");
  EXPECT_EQ(texts(1), "b1\r\nb2\r\n");
  EXPECT_EQ(texts(2), "c1\r\n") << "the object the cut runs through is left out";
  // Saved again, the file is whole and reads back the same.
  TfrReport again(nullptr);
  LoadPages(again, SavedPages(r));
  ASSERT_EQ(again.EMFPages().Count(), 3);
  again.EMFPages().ObjectsToPage(2);
  EXPECT_EQ(again.EMFPages()[2].Page->ObjectCount(), 1);
  // Cut right after page 3's fields, or inside them: page 3 is empty, or left out.
  // Page 3's record: 36 bytes of fields, the version and type bytes, the name's length, "Mc1".
  const std::size_t page3 = whole.find("Mc1") - 36 - 4;
  LoadPages(r, whole.substr(0, page3 + 36));
  ASSERT_EQ(r.EMFPages().Count(), 3);
  r.EMFPages().ObjectsToPage(2);
  EXPECT_EQ(r.EMFPages()[2].Page->ObjectCount(), 0);
  LoadPages(r, whole.substr(0, page3 + 10));
  EXPECT_EQ(r.EMFPages().Count(), 2);
}

TEST_F(PreparedPages, DamagedFilesRaiseReadErrorsAndCutFilesKeepWhatTheyHold) {
  AddPage({"a"});
  AddPage({"b"});
  const AnsiString good = SavedPages(report);
  const std::size_t countAt = 2 + Str("Virtual printer").size();
  TfrReport r(nullptr);
  AnsiString bad = good;
  // A count past what the file holds reads the pages there are, as a cut file does.
  bad.replace(countAt, 4, Int32(1 << 30));
  LoadPages(r, bad);
  EXPECT_EQ(r.EMFPages().Count(), 2);
  bad.replace(countAt, 4, Int32(-1));
  EXPECT_THROW(LoadPages(r, bad), EReadError);
  // End positions pointing backwards are damage, not a cut.
  for (int end : {0, static_cast<int>(countAt)}) {
    bad = good;
    bad.replace(countAt + 4, 4, Int32(end));
    EXPECT_THROW(LoadPages(r, bad), EReadError) << end;
  }

  // Through the report: shown in a box; the pages the report had stay.
  TTempDirectory dir;
  TFileStream(dir.File("bad.frp"), fmCreate).WriteBuffer(bad.data(), static_cast<int>(bad.size()));
  const int before = r.EMFPages().Count();
  EXPECT_FALSE(r.LoadPreparedReport(dir.File("bad.frp")));
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Caption, "Ошибка"_a);
  EXPECT_EQ(AnsiToUtf8(boxes.Calls()[0].Text),
            AnsiToUtf8(Format("Файл '%s' не является подготовленным отчётом или повреждён."_a,
                              dir.File("bad.frp"))));
  EXPECT_EQ(r.EMFPages().Count(), before);
}

// Files of other kinds chosen in the open dialog (a register, a text, an empty file) and a
// prepared report cut short before its first page is whole: the reader refuses each, and the
// operator reads in Russian which file it was and that it is no prepared report or a damaged
// one (or holds no page); the pages the report had stay.
TEST_F(PreparedPages, ForeignAndCutFilesAreRefusedNamingTheFile) {
  AddPage({"a", "b"});
  AddPage({"c"});
  const AnsiString whole = SavedPages(report);
  const AnsiString dbase = DbaseFileBytes();
  const std::size_t firstPage = 2 + Str("Virtual printer").size() + 4;
  const AnsiString notReport = "Файл '%s' не является подготовленным отчётом или повреждён."_a;
  const AnsiString noPage = "В файле '%s' нет ни одной страницы отчёта."_a;
  const struct {
    const char* name;
    AnsiString bytes;
    const AnsiString& said;
  } files[] = {
      {"SOBES08030.dbf", dbase, notReport},
      {"notes.txt", "Реестр за март\r\nпринят 15.03.2008\r\n"_a, notReport},
      {"empty.frp", "", notReport},
      {"header.frp", whole.substr(0, 1), notReport},
      {"printer.frp", whole.substr(0, 10), notReport},
      {"count.frp", whole.substr(0, firstPage - 2), notReport},
      {"fields.frp", whole.substr(0, firstPage + 20), noPage},
  };
  TTempDirectory dir;
  TfrReport r(nullptr);
  CurReport = &r;
  LoadPages(r, whole);
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const AnsiString file = dir.File(f.name);
    TFileStream(file, fmCreate).WriteBuffer(f.bytes.data(), static_cast<int>(f.bytes.size()));
    boxes.Clear();
    EXPECT_FALSE(r.LoadPreparedReport(file));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Caption, "Ошибка"_a);
    EXPECT_EQ(AnsiToUtf8(boxes.Calls()[0].Text), AnsiToUtf8(Format(f.said, file)));
    EXPECT_EQ(r.EMFPages().Count(), 2) << "the pages on show went";
  }
  // The reader itself refuses the foreign ones with its own account of what it found.
  for (const AnsiString& bytes : {dbase, whole.substr(0, 10)}) EXPECT_THROW(LoadPages(r, bytes), EReadError);
  // A cut after the first page keeps that page, as before.
  boxes.Clear();
  const AnsiString cut = whole.substr(0, whole.size() - 3);
  TFileStream(dir.File("cut.frp"), fmCreate).WriteBuffer(cut.data(), static_cast<int>(cut.size()));
  EXPECT_TRUE(r.LoadPreparedReport(dir.File("cut.frp")));
  EXPECT_TRUE(boxes.Calls().empty());
  EXPECT_EQ(r.EMFPages().Count(), 2);
}

TEST_F(PreparedPages, ClicksFindTheLastObjectUnderThePoint) {
  report.EMFPages().Add(page);
  TfrEMFPage& rec = report.EMFPages()[0];
  for (const char* name : {"Under", "Over"}) {
    TfrMemoView m;
    m.Name = name;
    m.SetBounds(10, 10, 50, 50);
    m.WriteToPreparedPage(*rec.Stream);
  }
  TCursor cursor = 0;
  EXPECT_FALSE(report.EMFPages().DoClick(0, TPoint{20, 20}, true, cursor)) << "no handler: nothing called";
  AnsiString clicked, over;
  report.OnObjectClick = [&](TfrView* v) { clicked = v->Name; };
  report.OnMouseOverObject = [&](TfrView* v, TCursor& c) {
    over = v->Name;
    c = 7;
  };
  EXPECT_TRUE(report.EMFPages().DoClick(0, TPoint{20, 20}, true, cursor));
  EXPECT_EQ(clicked, "Over");
  EXPECT_TRUE(report.EMFPages().DoClick(0, TPoint{20, 20}, false, cursor));
  EXPECT_EQ(over, "Over");
  EXPECT_EQ(cursor, 7);
  EXPECT_FALSE(report.EMFPages().DoClick(0, TPoint{200, 200}, true, cursor));
}

TEST_F(PreparedPages, AddingAPageTellsTheReports) {
  std::vector<int> begun;
  report.OnBeginPage = [&](int n) { begun.push_back(n); };
  TfrReport master(nullptr);
  master.OnBeginPage = [&](int n) { begun.push_back(100 + n); };
  MasterReport = &master;
  frPageNo = 4;
  report.EMFPages().Add(page);
  frPageNo = 0;
  EXPECT_EQ(begun, (std::vector<int>{4, 104}));
  report.EMFPages().Insert(0, page);
  EXPECT_EQ(report.EMFPages().Count(), 2);
  EXPECT_EQ(report.EMFPages()[0].Stream->Size(), 1);
  report.EMFPages().Delete(5);
  report.EMFPages().Delete(0);
  EXPECT_EQ(report.EMFPages().Count(), 1);
}

TEST(VirtualPrinter, PapersAndMetrics) {
  TfrPrinter& p = frPrinter();
  p.DetachPrinter();
  ASSERT_EQ(p.PrinterNames.Count(), 1);
  EXPECT_EQ(p.PrinterNames.Get(0), "Virtual printer");
  EXPECT_TRUE(p.IsVirtual());
  EXPECT_EQ(p.PaperCount, 67);
  EXPECT_EQ(p.PaperNameList.Count(), 67);
  EXPECT_EQ(p.PaperCodes.front(), 1);
  EXPECT_EQ(p.PaperCodes.back(), 256);

  p.RequestPaper(9, 0, 0, poPortrait, frDefaultBin, true);
  TfrPageMetrics m;
  p.GetPageMetrics(m);
  EXPECT_EQ(m.PaperWidth, 758);
  EXPECT_EQ(m.PaperHeight, 1071);
  EXPECT_EQ(m.OffsetX, 18);
  EXPECT_EQ(m.OffsetY, 18);
  EXPECT_EQ(m.PrintableWidth, 722);
  EXPECT_EQ(m.PrintableHeight, 1035);
  EXPECT_EQ(m.PaperWidthPx, 0);

  p.RequestPaper(9, 0, 0, poLandscape, frDefaultBin, false);
  EXPECT_EQ(p.PaperW, 2970);
  EXPECT_EQ(p.PaperH, 2100);

  // The custom size: 1 tenth of a millimetre is the same paper, 2 are another.
  p.RequestPaper(256, 1000, 2000, poPortrait, frDefaultBin, false);
  p.RequestPaper(256, 1001, 1999, poPortrait, frDefaultBin, false);
  EXPECT_EQ(p.PaperW, 1000);
  EXPECT_EQ(p.PaperH, 2000);
  p.RequestPaper(256, 1002, 2000, poPortrait, frDefaultBin, false);
  EXPECT_EQ(p.PaperW, 1002);

  // A default bin matches any bin; another bin asks again.
  p.RequestPaper(11, 0, 0, poPortrait, 5, false);
  EXPECT_EQ(p.PaperBin, 5);
  p.RequestPaper(11, 0, 0, poPortrait, 0x1FFFF, false);
  EXPECT_EQ(p.PaperBin, 5);
  p.RequestPaper(11, 0, 0, poPortrait, 7, false);
  EXPECT_EQ(p.PaperBin, 7);
  EXPECT_EQ(p.PaperW, 1480);
  p.RequestPaper(9, 0, 0, poPortrait, frDefaultBin, true);
}

TEST(TemplatePages, EdgesPaperAndProperties) {
  frPrinter().DetachPrinter();
  TfrPage page(9, 0, 0, frDefaultBin, poPortrait);
  EXPECT_EQ(page.Width, 2100);
  EXPECT_EQ(page.Bin, frDefaultBin);
  EXPECT_EQ(page.LeftEdge(), 18);
  EXPECT_EQ(page.TopEdge(), 18);
  EXPECT_EQ(page.RightEdge(), 740);
  EXPECT_EQ(page.BottomEdge(), 1053);
  page.Columns = 2;
  page.ColumnGap = 20;
  EXPECT_EQ(page.ColumnWidth(), 351);
  page.LeftMargin = 40;
  page.RightMargin = 50;
  EXPECT_EQ(page.LeftEdge(), 40);
  EXPECT_EQ(page.RightEdge(), 708);
  page.StretchToPrintable = 0;
  EXPECT_EQ(page.LeftEdge(), 0);
  EXPECT_EQ(page.BottomEdge(), 1071);

  page.SetProperty("WIDTH", 210);
  EXPECT_EQ(page.Width, 583) << "page units to tenths of a millimetre: x 10 x 5 / 18";
  EXPECT_EQ(page.GetProperty("Width").ToInt(), 210);
  page.SetProperty("Orientation", 1);
  EXPECT_EQ(page.Orientation, poLandscape);
  EXPECT_TRUE(page.GetProperty("NOSUCH").IsNull());
  EXPECT_EQ(page.GetProperty("LEFTMARGIN").ToInt(), 40);
  frDocMode = dmPrinting;
  page.StretchToPrintable = 1;
  page.LeftMargin = 0;
  EXPECT_EQ(page.GetProperty("LEFTMARGIN").ToInt(), 18) << "while prepared, the computed edge";
  frDocMode = dmDesigning;

  TfrPage dialog(9, 0, 0, frDefaultBin, poPortrait);
  dialog.Type = ptDialog;
  dialog.SetProperty("WIDTH", 400);
  EXPECT_EQ(dialog.FormWidth, 400);
  EXPECT_EQ(dialog.Width, 2100);
  EXPECT_NE(dialog.FindProperty("Caption"), nullptr);
  EXPECT_EQ(dialog.FindProperty("LeftMargin"), nullptr);

  // The record keeps everything.
  TStringStream s;
  page.Name = "Страница"_a;
  page.Script.Add("a := 1");
  page.SaveToStream(s);
  TfrPage back(9, 0, 0, frDefaultBin, poPortrait);
  s.SetPosition(0);
  back.LoadFromStream(s);
  EXPECT_EQ(back.Name, "Страница"_a);
  EXPECT_EQ(back.Orientation, poLandscape);
  EXPECT_EQ(back.Width, 2970) << "the paper is set again after reading";
  EXPECT_EQ(back.Script.Text(), "a := 1\r\n");
  EXPECT_EQ(back.RightMargin, 50);
  frPrinter().RequestPaper(9, 0, 0, poPortrait, frDefaultBin, true);
}

}  // namespace
