// The cell text routines (end ellipsis, vertical layout by the measured text, images clipped to
// their cell) and the grid printing units (the printer object, the page macros, the preview
// cursors).
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEhText.h"
#include "grid/PrViewEh.h"
#include "grid/PrnDbgeh.h"
#include "grid/PrntsEh.h"
#include "grid/tests/GridFixture.h"

using namespace gridtest;

namespace {
class Text : public GridTest {
 protected:
  // A 200 by 120 canvas; Clear fills it white before each drawing.
  TBitmap B{200, 120};
  TCanvas* C() { return B.Canvas(); }
  void Clear() {
    C()->Brush()->SetColor(clWhite);
    C()->Brush()->SetStyle(bsSolid);
    C()->FillRect(Rect(0, 0, 200, 120));
  }
  // The first and last rows holding dark pixels.
  std::pair<int, int> InkRows() {
    // Both rows stay -1 when nothing is dark. After the first dark pixel the row is known to hold
    // ink, so the scan breaks to the next row.
    int first = -1, last = -1;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x) {
        const TColor c = ColorToRGB(C()->Pixels(x, y));
        if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    return {first, last};
  }
};
}  // namespace

TEST_F(Text, EllipsisKeepsTheLongestBeginningThatFits) {
  AnsiString r;
  // At exactly the text's own width the text stays whole.
  EllipsisText("abcdef", C(), C()->TextWidth("abcdef"), r);
  EXPECT_EQ(r, "abcdef");
  // The width of "abc..." keeps the three letters that fit beside the dots.
  EllipsisText("abcdef", C(), C()->TextWidth("abc..."), r);
  EXPECT_EQ(r, "abc...");
  EllipsisText("abcdef", C(), C()->TextWidth("..") , r);
  EXPECT_EQ(r, "...") << "narrower than the dots: the dots alone";
  EllipsisText("", C(), 0, r);
  EXPECT_EQ(r, "");
}

TEST_F(Text, CentredTextIsCentredByItsMeasuredHeight) {
  Clear();
  TDrawTextEhParams p;
  // A 60-pixel width makes the four words wrap onto several lines.
  p.Rect = Rect(0, 0, 60, 120);
  p.Text = "one two three four";
  p.WordWrap = true;
  p.Layout = tlCenter;
  // A clear brush draws no text background, so only glyphs count as ink.
  C()->Brush()->SetStyle(bsClear);
  DrawTextEhEx(C(), p);
  const auto [first, last] = InkRows();
  ASSERT_GT(first, 0);
  // More than one line, placed about the middle: as much room above as below.
  EXPECT_GT(last - first, C()->TextHeight("W"));
  // The ink begins about as far below the top as it ends above row 119, within 4 pixels.
  EXPECT_NEAR(first, 120 - 1 - last, 4);
  // Bottom layout: the text ends at the bottom.
  Clear();
  p.Layout = tlBottom;
  DrawTextEhEx(C(), p);
  EXPECT_GT(InkRows().second, 100);
}

TEST_F(Text, ImageTallerThanTheCellIsClippedAndTheClipComesBack) {
  Clear();
  TImageList images(nullptr);
  // The image is a solid black block 40 pixels tall, drawn into a cell only 10 pixels high.
  images.SetSize(16, 40);
  TBitmap tall(16, 40);
  tall.Canvas()->Brush()->SetColor(clBlack);
  tall.Canvas()->FillRect(Rect(0, 0, 16, 40));
  images.Add(&tall, nullptr);
  HDC dc = C()->Handle();
  // The clip is narrowed first, so the check shows it is restored as it was and not reset to the
  // whole canvas.
  IntersectClipRect(dc, 0, 0, 150, 100);
  TRect before;
  GetClipBox(dc, before);
  DrawImageEh(&images, nullptr, C(), Rect(10, 50, 40, 60), taLeftJustify, 0, 0);
  TRect after;
  GetClipBox(dc, after);
  EXPECT_EQ(after, before) << "the canvas's clip region is back";
  // At x 12 the cell runs from 50 to 60: the point at 55 is inside it, and 45 and 62 lie above and
  // below it.
  EXPECT_EQ(ColorToRGB(C()->Pixels(12, 55)), clBlack);
  EXPECT_EQ(ColorToRGB(C()->Pixels(12, 45)), clWhite) << "nothing above the cell";
  EXPECT_EQ(ColorToRGB(C()->Pixels(12, 62)), clWhite) << "nothing below it";
}

TEST_F(Text, SharedBitmapLivesWhileAGridDoes) {
  const int before = SharedDrawBitmapUsers();
  {
    TDBGridEh a(nullptr), b(nullptr);
    // Each live grid adds one user of the shared bitmap.
    EXPECT_EQ(SharedDrawBitmapUsers(), before + 2);
    EXPECT_NE(SharedDrawBitmap(), nullptr);
  }
  EXPECT_EQ(SharedDrawBitmapUsers(), before);
  // The bitmap is freed only once no user remains, which this test can see only when it started
  // with none.
  if (before == 0) {
    EXPECT_EQ(SharedDrawBitmap(), nullptr);
  }
}

TEST_F(Text, PrinterObjectOverThePdfPrinter) {
  // The scripted print system has no printers installed, yet the PDF printer is still listed.
  TScriptedPrintSystem none;  // no printer installed but the PDF one
  PrintSupportEhStartUp();
  TVirtualPrinter* p = VPrinter();
  ASSERT_NE(p, nullptr);
  p->SetPrinterIndex(p->Printers()->IndexOf(PdfPrinterName()));
  EXPECT_GT(p->PageWidth(), 0);
  EXPECT_EQ(p->FullPageWidth(), p->PageWidth()) << "no offset of the printable area";
  EXPECT_EQ(p->FullPageHeight(), p->PageHeight());
  EXPECT_GT(p->PixelsPerInchX(), 0);
  AnsiString device, driver, port;
  // mode starts non-zero, so the check shows that GetPrinter writes it.
  std::uintptr_t mode = 1;
  p->GetPrinter(device, driver, port, mode);
  EXPECT_EQ(device, PdfPrinterName());
  EXPECT_EQ(mode, 0u);
  // An unknown printer name throws EPrinter.
  EXPECT_THROW(p->SetPrinter("no such printer", "", "", 0), EPrinter);
  p->SetPrinter(PdfPrinterName(), "", "", 0);
  EXPECT_EQ(p->PrinterIndex(), p->Printers()->IndexOf(PdfPrinterName()));

  EXPECT_EQ(std::string(PageMacrosEh[0]), "&[Page]");
  EXPECT_EQ(std::string(PageMacrosEh[5]), "&[Pages]");
  ASSERT_NE(PageMacroValuesEh(), nullptr);
  // The value table exists after start-up, and its entries are empty while nothing is printing.
  EXPECT_EQ(PageMacroValuesEh()[3], "");
  EXPECT_GT(PrintCheckBoxWidthEh(), 0);
  EXPECT_GT(PrintCheckBoxHeightEh(), 0);
  // The preview cursors took the first free numbers, the magnifier first.
  EXPECT_GT(crMagnifierEh(), 0);
  EXPECT_EQ(crHandEh(), crMagnifierEh() + 1);
  EXPECT_NE(Screen->Cursors(crHandEh()), Screen->Cursors(crDefault));
  // A cursor name with no resource behind it throws EOutOfResources.
  EXPECT_THROW(RegisterCursorEh("NOSUCHCURSOR"), EOutOfResources);
  PrintSupportEhShutDown();
  EXPECT_EQ(VPrinter(), nullptr);
  EXPECT_EQ(PageMacroValuesEh(), nullptr);
}

TEST_F(Text, PrinterObjectCapabilitiesAndFontsFollowTheSelectedPrinter) {
  // Two printers are installed, with Office as the default.
  TScriptedPrintSystem printers{{"Office", "Label"}, "Office"};
  printers.SetCapabilities("Label", {pcCopies, pcOrientation});
  PrintSupportEhStartUp();
  TVirtualPrinter* p = VPrinter();
  ASSERT_NE(p, nullptr);
  p->SetPrinter("Office", "", "", 0);
  // Office has no capabilities scripted, and it reports collation.
  EXPECT_TRUE(p->Capabilities().Contains(pcCollation));
  p->SetPrinter("Label", "", "", 0);
  EXPECT_EQ(p->Capabilities(), (TPrinterCapabilities{pcCopies, pcOrientation})) << "no collation on this one";
  p->SetPrinter(PdfPrinterName(), "", "", 0);
  EXPECT_EQ(p->Capabilities(), TPrinterCapabilities{pcOrientation}) << "the PDF printer writes one copy";

  TStrings* fonts = p->Fonts();
  ASSERT_GT(fonts->Count(), 0);
  // The printer object's font list matches the program printer's.
  EXPECT_TRUE(fonts->Equals(*Printer()->Fonts())) << "the program printer's families";
  PrintSupportEhShutDown();
}
