// One look at a real X server: the preview of a prepared page holding a picture bound to a BLOB
// field (a bitmap on record 1, null on record 2) and a template picture holding a hand-made
// metafile (a red box, a blue frame, a line and Cyrillic text in code page 1251), grabbed from
// the screen and checked by its pixels. CTest runs it under Xvfb (reports_picture_screenshot_xvfb)
// and keeps the picture as picture-screenshot.png; elsewhere it is skipped.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "framework/ui/ScreenGrab.h"
#include "framework/ui/tests/MetafileWriter.h"
#include "reports/FR_View.h"
#include "reports/tests/FrPrepareSupport.h"
#include "reports/tests/FrUiSupport.h"

namespace {

using namespace frtest;

class PictureScreenshot : public Preparation {};

TEST_F(PictureScreenshot, ABlobPictureAndAMetafileReachTheScreen) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as reports_picture_screenshot_xvfb";
  Application->Initialize();
  frSetPreviewZoom(1, pzDefault);
  auto* table = new BlobDataSet(&owner);
  table->SetName("Rows");
  table->AddField("ID", ftInteger).AddField("DATA", ftBlob);
  table->AddRecord({1, Null()});
  table->AddRecord({2, Null()});
  auto* source = new TfrDBDataSet(&owner);
  source->SetName("frDBRows");
  source->SetDataSet(table);
  TBitmap photo(60, 40);  // green with a yellow square
  photo.Canvas()->Brush()->SetColor(clGreen);
  photo.Canvas()->FillRect(TRect{0, 0, 60, 40});
  photo.Canvas()->Brush()->SetColor(clYellow);
  photo.Canvas()->FillRect(TRect{20, 10, 40, 30});
  table->Blobs[1] = photo.SaveToBytes();

  mftest::EmfWriter e(240, 80);
  e.Brush(1, 0, mftest::Rgb(255, 0, 0)).Select(1).Pen(2, 5, 0, 0).Select(2).Rectangle(0, 0, 60, 40);
  e.Pen(3, 0, 2, mftest::Rgb(0, 0, 255)).Select(3).Select(0x80000005).Rectangle(70, 0, 239, 79);
  e.MoveTo(0, 60).LineTo(60, 60);
  e.Font(4, -18, 700, 204, "Arial").Select(4).BkMode(1).TextA(80, 25, "\xC8\xF2\xEE\xE3\xEE \xEF\xEE \xEB\xE8\xF1\xF2\xF3");
  TMetafile mf;
  const std::string bytes = e.Bytes();
  mf.LoadFromBytes(bytes.data(), bytes.size());

  b.Band(btReportTitle, 20, 80);
  TfrPictureView& drawing = b.Picture(40, 20, 240, 80);
  drawing.Picture.SetGraphic(&mf);
  drawing.Flags = flStretched;
  DataBand().Height = 60;
  TfrPictureView& bound = b.Picture(40, 110, 60, 40);
  bound.Memo.Add("[frDBRows.\"DATA\"]");
  bound.Flags = flStretched;
  b.Memo(120, 110, 200, 20, "[frDBRows.\"ID\"]").Font.SetName("Arial");
  ASSERT_TRUE(Prepare());
  const std::vector<PreparedObject> drawn = Named(0, "Picture1"), records = Named(0, "Picture2");
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_EQ(records.size(), 2u);

  bool checked = false;
  ModalScripts scripts;
  TMemoryRegistryStore registry;
  scripts.When<TfrPreviewForm>([&](TfrPreviewForm* f) {
    TBitmap box;
    for (int i = 0; i < 200 && !(f->Showing() && GrabWindow(f->PBox, box) && box.Width() > 100); ++i) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < 30; ++i) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(GrabWindow(f->PBox, box));
    TBitmap whole;
    ASSERT_TRUE(GrabWindow(f, whole));
    if (const char* png = std::getenv("BR_UI_SCREENSHOT_PNG")) {
      EXPECT_TRUE(SaveBitmapToPng(whole, png));
    }
    const TRect page = f->Pages()->Pages(0).ScreenRect;
    const int x0 = page.Left + f->OffsetX(), y0 = page.Top + f->OffsetY();
    TCanvas* c = box.Canvas();
    auto at = [&](int x, int y) { return c->Pixels(x0 + x, y0 + y); };
    // Page units at 100 %: the metafile's red box, its blue frame, its text; the records' bitmap.
    const PreparedObject& d = drawn[0];
    EXPECT_EQ(at(d.Left + 30, d.Top + 20), clRed);
    EXPECT_EQ(at(d.Left + 70, d.Top + 40), clBlue);
    int ink = 0;
    for (int y = d.Top + 25; y < d.Top + 55; ++y)
      for (int x = d.Left + 80; x < d.Left + 230; ++x) ink += at(x, y) == clBlack;
    EXPECT_GT(ink, 100) << "the metafile's text";
    EXPECT_EQ(at(records[0].Left + 5, records[0].Top + 5), clGreen) << "record 1's picture";
    EXPECT_EQ(at(records[0].Left + 30, records[0].Top + 20), clYellow);
    EXPECT_EQ(at(records[1].Left + 5, records[1].Top + 5), clWhite) << "record 2's field is null";
    checked = true;
    f->ExitBtnClick();
  });
  report->ShowPreparedReport();
  EXPECT_TRUE(checked);
}

}  // namespace
