/*
 * Drives TPrinter against a scripted print system and its own PDF printer, then reads each written
 * PDF back with pdftotext and pdfinfo, so assertions rest on what reached the file and not only on
 * printer state. PdfText and PdfPages turn a PDF into code-page text and a page count. The
 * PrinterTest fixture gives each test two scripted printers, "Hall" being the default, a TPrinter
 * and a temporary directory. A job runs BeginDoc, drawing on Canvas, NewPage, then EndDoc or
 * Abort. Some tests inject file-system faults or fork children with fewer rights or a file-size
 * limit, and check that a refused write leaves an earlier file of that name as it was.
 */
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "framework/base/FileRefusal.h"

#include "framework/ui/Dialogs.h"
#include "framework/base/FileSystem.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/Printers.h"
#include "framework/ui/Shell.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// The text pdftotext reads from a PDF file (pages end in a form feed), "" when it cannot.
AnsiString PdfText(const AnsiString& pdf) {
  // The text is written beside the PDF under its name plus ".txt", read as UTF-8 and converted
  // back to the code page, so it can be compared with "_a" literals.
  AnsiString txt = pdf + ".txt";
  int code = -1;
  // A process that cannot start and one that exits non-zero both give "", so a later find yields
  // npos and PdfPages yields 0.
  if (!ExecuteProcess("pdftotext", {"-enc", "UTF-8", pdf, txt}, "", code) || code != 0) return "";
  AnsiString bytes;
  ReadFileContents(txt, bytes);
  return Utf8ToAnsi(bytes);
}

int PdfPages(const AnsiString& pdf) {
  AnsiString text = PdfText(pdf);
  int pages = 0;
  // One form feed per page: a two-page document gives 2.
  for (char c : text) pages += c == '\f';
  return pages;
}

class PrinterTest : public uitest::UiTest {
 protected:
  // System is declared before P, so it is already constructed when P is. The first test expects P
  // to list Office (0), Hall (1) and the PDF printer (2), with Hall as the starting index.
  TScriptedPrintSystem System{{"Office", "Hall"}, "Hall"};
  TPrinter P;
  TTempDirectory Dir;
};

}  // namespace

TEST_F(PrinterTest, PdfPrinterIsAlwaysLastAndTheDefaultComesFirstToHand) {
  ASSERT_EQ(P.Printers()->Count(), 3);
  EXPECT_EQ(P.Printers()->Strings(2), PdfPrinterName());
  EXPECT_EQ(P.PdfPrinterIndex(), 2);
  EXPECT_EQ(P.PrinterIndex(), 1) << "the print system's default";
  // Both an index past the last entry and a negative one are refused.
  EXPECT_THROW(P.SetPrinterIndex(3), EPrinter);
  EXPECT_THROW(P.SetPrinterIndex(-2), EPrinter);
  {
    // Inside this block, bare is expected to see only the PDF printer, which is then also its
    // selected one.
    TScriptedPrintSystem none;
    TPrinter bare;
    ASSERT_EQ(bare.Printers()->Count(), 1) << "without printers the PDF printer remains";
    EXPECT_TRUE(bare.IsPdfPrinter());
  }
  P.SetOrientation(poLandscape);
  P.SetCopies(3);
  P.SetPrinterIndex(2);
  EXPECT_EQ(P.Orientation(), poLandscape) << "job settings survive a change of printer";
  EXPECT_EQ(P.Copies(), 3);
  // No job has been started, so there is no page to advance and no canvas to draw on.
  EXPECT_THROW(P.NewPage(), EPrinter);
  EXPECT_THROW(P.Canvas(), EPrinter);
}

TEST_F(PrinterTest, TwoPagesOfCyrillicTextComeBackFromThePdf) {
  P.SetPrinterIndex(P.PdfPrinterIndex());
  P.SetOutputFileName(Dir.File("реестр.pdf"_a));
  P.SetTitle("Реестр №1"_a);
  P.BeginDoc();
  ASSERT_TRUE(P.Printing());
  EXPECT_EQ(P.PageNumber(), 1);
  // A running job is tied to the printer it began on.
  EXPECT_THROW(P.SetPrinterIndex(0), EPrinter) << "no change of printer in a job";
  TCanvas* c = P.Canvas();
  // The font measures in printer pixels, so point sizes become device pixels at XDpi.
  EXPECT_EQ(c->Font()->PixelsPerInch(), P.XDpi());
  c->Font()->SetName("DejaVu Sans");
  c->Font()->SetSize(14);
  int h = c->TextHeight("Ж");
  // At 300 dpi, 14*300/72 gives 58 pixels and half of that is 29. A font measured at screen
  // resolution would come out smaller than this bound.
  EXPECT_GT(h, 14 * P.XDpi() / 72 / 2) << "a 14-point font is measured in printer pixels";
  c->TextOut(P.XDpi(), P.XDpi(), "Первая страница: Иванов Ёжик"_a);
  // The same canvas pointer c keeps drawing after NewPage, onto page 2.
  P.NewPage();
  EXPECT_EQ(P.PageNumber(), 2);
  c->TextOut(P.XDpi(), P.XDpi(), "Вторая страница №2"_a);
  P.EndDoc();
  EXPECT_FALSE(P.Printing());

  AnsiString text = PdfText(Dir.File("реестр.pdf"_a));
  EXPECT_EQ(PdfPages(Dir.File("реестр.pdf"_a)), 2) << text;
  std::size_t first = text.find("Первая страница: Иванов Ёжик"_a);
  std::size_t second = text.find("Вторая страница №2"_a);
  ASSERT_NE(first, AnsiString::npos) << AnsiToUtf8(text);
  ASSERT_NE(second, AnsiString::npos) << AnsiToUtf8(text);
  // find('\f') finds the first form feed, the end of page one, so it must fall between the two
  // texts.
  EXPECT_LT(text.find('\f'), second) << "the second text is on the second page";
  EXPECT_GT(text.find('\f'), first);
}

TEST_F(PrinterTest, EveryLetterAndSignOfTheCodePageComesBackFromThePdfAsText) {
  // Lines of printer-sized glyphs written glyph by glyph: plain, bold, with letter spacing, and
  // one cut by its rectangle; each reads back as the characters written (a clipped text keeps
  // its hidden part in the file).
  P.SetPrinterIndex(P.PdfPrinterIndex());
  const AnsiString file = Dir.File("letters.pdf");
  P.SetOutputFileName(file);
  std::vector<AnsiString> lines;
  AnsiString line;
  // Bytes 0x21 to 0xFF, less four, make 219 characters: five lines of 40 and a last line of 19.
  for (int c = 0x21; c <= 0xFF; ++c) {
    // Not the unassigned byte, the soft hyphen and the no-break space (read back as a blank).
    if (c == 0x7F || c == 0x98 || c == 0xAD || c == 0xA0) continue;
    line += static_cast<char>(c);
    if (line.size() == 40) {
      lines.push_back(line);
      line.clear();
    }
  }
  // The remainder is kept as a line of its own.
  lines.push_back(line);
  P.BeginDoc();
  TCanvas* c = P.Canvas();
  c->Font()->SetName("Arial");
  c->Font()->SetSize(10);
  // The text starts half an inch in. Each line is two text heights apart so that no two lines
  // overlap.
  int y = P.XDpi() / 2;
  const int step = c->TextHeight("Ж") * 2;
  for (const AnsiString& l : lines) {
    c->TextOut(P.XDpi() / 2, y, l);
    y += step;
  }
  c->Font()->SetStyle({fsBold});
  c->TextOut(P.XDpi() / 2, y, "Итого по реестру: 1 234,56"_a);
  y += step;
  c->Font()->SetStyle({});
  // Adds XDpi/50 pixels between characters. It is reset before TextWidth so the clip width is
  // measured without it.
  SetTextCharacterExtra(c->Handle(), P.XDpi() / 50);
  c->TextOut(P.XDpi() / 2, y, "Разрядка"_a);
  SetTextCharacterExtra(c->Handle(), 0);
  y += step;
  // The rectangle ends where "Обрезано" ends, so "Невидимо" falls outside it.
  const int shown = c->TextWidth("Обрезано"_a);
  c->TextRect(TRect{P.XDpi() / 2, y, P.XDpi() / 2 + shown, y + step}, P.XDpi() / 2, y, "ОбрезаноНевидимо"_a);
  P.EndDoc();

  const AnsiString text = PdfText(file);
  for (const AnsiString& l : lines)
    EXPECT_NE(text.find(l), AnsiString::npos) << AnsiToUtf8(l) << " missing from:\n" << AnsiToUtf8(text);
  EXPECT_NE(text.find("Итого по реестру: 1 234,56"_a), AnsiString::npos) << AnsiToUtf8(text);
  EXPECT_NE(text.find("Разрядка"_a), AnsiString::npos) << AnsiToUtf8(text);
  EXPECT_NE(text.find("Обрезано"_a), AnsiString::npos);
}

TEST_F(PrinterTest, AbortThrowsThePdfAwayAndACancelledFileChoiceStartsNothing) {
  P.SetPrinterIndex(P.PdfPrinterIndex());
  AnsiString file = Dir.File("gone.pdf");
  P.SetOutputFileName(file);
  P.BeginDoc();
  P.Canvas()->TextOut(10, 10, "x");
  // Abort ends the job and removes the partly written file.
  P.Abort();
  EXPECT_TRUE(P.Aborted());
  EXPECT_FALSE(P.Printing());
  EXPECT_FALSE(FileExists(file));
  P.Abort();  // outside a job: nothing

  TScriptedFileDialogs dialogs;
  // Scripted answers are used in order: the first BeginDoc gets Cancel and the second gets
  // "chosen".
  dialogs.Cancel();
  dialogs.Choose({Dir.File("chosen")});
  // An empty output name makes BeginDoc ask for a file through the file dialog.
  P.SetOutputFileName("");
  P.SetTitle("Акт"_a);
  // Cancelling the dialog raises EAbort and leaves no job running.
  EXPECT_THROW(P.BeginDoc(), EAbort);
  EXPECT_FALSE(P.Printing());
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].FileName, "Акт.pdf"_a) << "the title proposes the name";
  P.BeginDoc();
  P.EndDoc();
  EXPECT_TRUE(FileExists(Dir.File("chosen.pdf"))) << "the default extension is added";

  // The directory does not exist, so BeginDoc throws EPrinter before a job starts.
  P.SetOutputFileName(Dir.File("no/such/dir/x.pdf"));
  EXPECT_THROW(P.BeginDoc(), EPrinter);
  EXPECT_FALSE(P.Printing());
}

// Printing to a PDF file the system refuses: a folder without rights, a missing folder, a disk
// that fills up while the file is flushed or while the engine writes it, a job abandoned. The
// operator reads in Russian what happened to which file; an earlier file of that name stays as
// it was, and no working file is left beside it.
TEST_F(PrinterTest, APdfFileThatCannotBeWrittenIsSaidInRussianAndAnEarlierOneStays) {
  P.SetPrinterIndex(P.PdfPrinterIndex());
  const AnsiString file = Dir.File("акт.pdf"_a);
  // The seeded "earlier" content reveals any replacement or truncation of the file.
  ASSERT_TRUE(ReplaceFileContents(file, "earlier"));
  P.SetOutputFileName(file);
  // Runs one whole job and returns the EPrinter message, or "printed" when EndDoc completes. When
  // BeginDoc throws, nothing is drawn.
  const auto printed = [&]() -> AnsiString {
    try {
      P.BeginDoc();
      P.Canvas()->TextOut(100, 100, "Акт приёма-передачи"_a);
      P.EndDoc();
    } catch (const EPrinter& e) {
      return e.Message();
    }
    return "printed";
  };
  // Checks two things: the content is still "earlier", and the directory holds only акт.pdf, so no
  // working file is left next to it.
  const auto earlierStays = [&](const char* where) {
    AnsiString now;
    EXPECT_TRUE(ReadFileContents(file, now)) << where;
    EXPECT_TRUE(now == "earlier") << where << ": " << now.substr(0, 20) << "... (" << now.size() << " bytes)";
    std::vector<AnsiString> names;
    FileSystem().ListDirectory(Dir.Path(), names);
    EXPECT_EQ(names, std::vector<AnsiString>{"акт.pdf"_a}) << where;
  };
  // This sentence follows failures that happen after the job has written data (flush, engine
  // writes), not refusals at creation (compare the two EXPECT_EQ below).
  const AnsiString keptAsItWas = "\n" + ("Файл '"_a + file + "' оставлен как был."_a);

  // Another operator's login, who may not write in the folder, prints there.
  if (geteuid() == 0) {
    // Flushing stdio before fork keeps the child from writing out the parent's pending buffered
    // output a second time.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const gid_t groups[] = {65534};
      // Supplementary groups and the gid are dropped before the uid, because once setuid succeeds
      // the process can no longer change its groups. Exit 3 reports that the switch failed.
      if (setgroups(1, groups) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      const AnsiString said = printed();
      // _exit ends the child without running the parent's exit handlers or test teardown. The exit
      // code carries the result back to the parent.
      _exit(said == FileRefusal(file, ERROR_ACCESS_DENIED) ? 0 : said == "printed" ? 4 : 5);
    }
    EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0))
        << "3: no other login; 4: printed; 5: not the refusal in Russian";
    earlierStays("a folder without rights");
  }
  {
    TFaultyFileSystem faulty;
    // The faulty file system serves all file operations until scope ends at the close of this
    // block.
    TScopedFileSystem scope(faulty);
    // Creating any path that contains "акт" fails, which is reported here as access denied and
    // without the kept-as-it-was sentence.
    faulty.FailOn(foCreate, "акт"_a);
    EXPECT_EQ(printed(), FileRefusal(file, ERROR_ACCESS_DENIED));
    EXPECT_FALSE(P.Printing());
    earlierStays("refused rights");
    faulty.ClearFaults();
    // Only the flush fails, with disk full. The data has been written by then, so the message adds
    // that the earlier file was kept.
    TFaultyFileSystem::TFault full;
    full.Op = foFlush;
    full.PathPart = "акт"_a;
    full.Error = ERROR_DISK_FULL;
    faulty.AddFault(full);
    EXPECT_EQ(printed(), FileRefusal(file, ERROR_DISK_FULL) + keptAsItWas);
    earlierStays("no room when flushed");
  }
  // The disk fills up under the print engine's own writes, which it does not report: the file is
  // found unfinished.
  {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
      // child.
      signal(SIGXFSZ, SIG_IGN);
      // Files the child writes are capped at 1024 bytes, so the print engine's output is cut
      // short.
      const struct rlimit limit { 1024, 1024 };
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
      const AnsiString said = printed();
      // The message must name the file, say it was written incompletely, and add the
      // kept-as-it-was sentence. Exit 4 means the truncation went unnoticed.
      _exit(said.find("записан не полностью"_a) != AnsiString::npos && said.find(file) != AnsiString::npos &&
                    said.find(keptAsItWas) != AnsiString::npos
                ? 0
            : said == "printed" ? 4
                                : 5);
    }
    EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0))
        << "4: reported printed; 5: not said in Russian";
    earlierStays("no room while written");
  }
  P.SetOutputFileName(Dir.File("нет/акт.pdf"_a));
  // A missing directory is reported as path not found, naming that path.
  EXPECT_EQ(printed(), FileRefusal(Dir.File("нет/акт.pdf"_a), ERROR_PATH_NOT_FOUND));
  P.SetOutputFileName(file);
  P.BeginDoc();
  P.Canvas()->TextOut(100, 100, "x");
  // A job abandoned after drawing leaves the earlier file untouched.
  P.Abort();
  earlierStays("abandoned");
  // Once the faults are gone, a normal job replaces the earlier file with a PDF that holds the
  // drawn text.
  EXPECT_EQ(printed(), "printed");
  EXPECT_NE(PdfText(file).find("Акт приёма-передачи"_a), AnsiString::npos);
}

// The print system's own PDF printer, whose print dialog tells the file chosen in it: after a
// job, it tells the file printed to, never the working file the job was written in.
class PdfPrinterTest : public uitest::UiTest {
 protected:
  TTempDirectory Dir;
};

TEST_F(PdfPrinterTest, ThePrintDialogAfterAJobTellsTheFileChosen) {
  // No scripted print system is set up here, unlike PrinterTest.
  TPrinter printer;
  printer.SetPrinterIndex(printer.PdfPrinterIndex());
  const AnsiString file = Dir.File("реестр.pdf"_a);
  printer.SetOutputFileName(file);
  printer.BeginDoc();
  printer.Canvas()->TextOut(100, 100, "x");
  printer.EndDoc();
  printer.DeviceChosen();  // the dialog closed with OK, the file left as it was
  EXPECT_EQ(printer.OutputFileName(), file);
  printer.BeginDoc();
  // A job aborted right after BeginDoc must not leave the output name pointing at its working file
  // either.
  printer.Abort();
  printer.DeviceChosen();
  EXPECT_EQ(printer.OutputFileName(), file);
}

TEST_F(PrinterTest, PaperSizesAndPixelsFollowThePaperAndOrientation) {
  P.SetPrinterIndex(P.PdfPrinterIndex());
  // Paper sizes are in tenths of a millimetre: A4 is 2100 x 2970.
  EXPECT_EQ(P.PaperCode(), DMPAPER_A4);
  EXPECT_EQ(P.PaperSize(), (TSize{2100, 2970}));
  int dpi = P.XDpi();
  // At 300 dpi, 2100*300/254 gives 2480 pixels. The tolerance of 6 absorbs rounding through
  // points.
  EXPECT_NEAR(P.PaperPixels().cx, 2100 * dpi / 254, 6) << "Qt keeps A4 in points";
  EXPECT_NEAR(P.PaperPixels().cy, 2970 * dpi / 254, 6);
  EXPECT_EQ(P.PageWidth(), P.PaperPixels().cx) << "the PDF printer prints to the edges";
  EXPECT_EQ(P.PrintableOffset(), (TPoint{0, 0}));
  P.SetOrientation(poLandscape);
  // PaperSize always reports portrait. Orientation only swaps PageWidth and PageHeight.
  EXPECT_EQ(P.PaperSize(), (TSize{2100, 2970})) << "paper size stays in portrait";
  EXPECT_GT(P.PageWidth(), P.PageHeight());
  P.SetOrientation(poPortrait);
  P.SetPaper(DMPAPER_LETTER);
  EXPECT_EQ(P.PaperSize(), (TSize{2159, 2794}));
  P.SetCustomPaper(1000, 1500);
  EXPECT_EQ(P.PaperCode(), DMPAPER_USER);
  EXPECT_EQ(P.PaperSize(), (TSize{1000, 1500}));
  // The user code is reachable only through SetCustomPaper, and a zero dimension is refused.
  EXPECT_THROW(P.SetPaper(DMPAPER_USER), EPrinter);
  EXPECT_THROW(P.SetCustomPaper(0, 10), EPrinter);
  bool hasA4 = false;
  for (const TPaperInfo& p : P.Papers()) hasA4 = hasA4 || (p.Code == DMPAPER_A4 && p.Width == 2100);
  EXPECT_TRUE(hasA4);
  // Outside a job, Handle still answers device queries at the printer's resolution.
  EXPECT_EQ(GetDeviceCaps(P.Handle(), LOGPIXELSX), dpi) << "a measuring context outside a job";
  P.SetPaper(DMPAPER_A4);
  EXPECT_EQ(GetDeviceCaps(P.Handle(), PHYSICALWIDTH), P.PaperPixels().cx);
  EXPECT_EQ(GetDeviceCaps(P.Handle(), HORZRES), P.PageWidth());
  EXPECT_EQ(GetDeviceCaps(P.Handle(), PHYSICALOFFSETY), 0);
}

TEST_F(PrinterTest, PaperAndOrientationChangeBetweenPagesOfOneDocument) {
  P.SetPrinterIndex(P.PdfPrinterIndex());
  const AnsiString file = Dir.File("mixed.pdf");
  P.SetOutputFileName(file);
  P.BeginDoc();
  // Read inside the job, so it is the height of the first (portrait) sheet.
  const int portraitHeight = GetDeviceCaps(P.Handle(), PHYSICALHEIGHT);
  P.Canvas()->TextOut(100, 100, "first");
  P.SetOrientation(poLandscape);
  EXPECT_EQ(GetDeviceCaps(P.Handle(), PHYSICALHEIGHT), portraitHeight) << "the sheet in hand stays";
  P.NewPage();
  EXPECT_LT(GetDeviceCaps(P.Handle(), PHYSICALHEIGHT), portraitHeight) << "the next one is turned";
  P.Canvas()->TextOut(100, 100, "second");
  P.SetOrientation(poPortrait);
  // Paper and orientation set here take effect on the page that NewPage starts next.
  P.SetPaper(11);  // A5
  P.NewPage();
  P.Canvas()->TextOut(100, 100, "third");
  P.EndDoc();
  EXPECT_EQ(PdfPages(file), 3) << "one document";
  AnsiString out = Dir.File("info.txt");
  int code = -1;
  // pdfinfo runs through sh so its output can be redirected. The paths are single-quoted.
  ASSERT_TRUE(ExecuteProcess("sh", {"-c", "pdfinfo -f 1 -l 3 '" + file + "' > '" + out + "'"}, "", code));
  AnsiString info;
  ReadFileContents(out, info);
  // Sizes are in points: 595 x 842 is A4 portrait, 842 x 595 the landscape page, 420 x 595 A5.
  EXPECT_NE(info.find("Page    1 size:  595 x 842"), AnsiString::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  842 x 595"), AnsiString::npos) << info;
  EXPECT_NE(info.find("Page    3 size:  420 x 595"), AnsiString::npos) << info;
}
