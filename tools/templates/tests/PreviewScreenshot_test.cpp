// One look at a real X server: the preview of a two-page allowance register at "Whole page",
// grabbed from the screen and checked by its pixels. CTest runs it under Xvfb
// (reports_preview_screenshot_xvfb); elsewhere it is skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "framework/ui/ScreenGrab.h"
#include "registers/tests/RegFixture.h"
#include "registers/uRegVars.h"
#include "reports/FR_Class.h"
#include "reports/FR_DBSet.h"
#include "reports/FR_View.h"
#include "reports/tests/FrUiSupport.h"

namespace {

using namespace reg_test;

bool Dark(TColor c) { return GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110; }

class PreviewScreenshot : public TRegFixture {
 protected:
  PreviewScreenshot() : TRegFixture("[LPU]\r\nRCOEF=1.00\r\nNAME=Отдел социальной защиты населения\r\n") {}
  TMemoryRegistryStore registry;
  frtest::ModalScripts scripts;
};

TEST_F(PreviewScreenshot, TheRegisterAtWholePageReachesTheScreen) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as reports_preview_screenshot_xvfb";
  Application->Initialize();
  auto rules = OpenNew<TRegRulesT1>("SOBES08031.dbf", 1);
  TmDbfTable* table = rules->Table();
  rules->SetPasting(true);
  for (int i = 1; i <= 40; ++i) {
    table->Append();
    FillAllowance(rules->Fields(), ("Иванова" + std::to_string(i)).c_str());
    table->Post();
  }
  auto* window = new TComponent(&Owner);
  auto* data = new TfrDBDataSet(window);
  data->SetName("frDBDataSet1");
  data->SetDataSet(table);
  auto* report = new TfrReport(window);
  TRegVarContext context;
  context.Settings = &Dm();
  context.FileName = Program.Path("SOBES08031.dbf");
  context.Table = table;
  report->OnGetValue = [&](const AnsiString& name, Variant& value) { frRptGetValueT1(context, name, value); };
  ASSERT_TRUE(report->LoadFromFile(AnsiString(BR_PROGRAM_DIR) + "/template/dorvik.frf"));
  report->InitialZoom = pzOnePage;
  report->Title = "Реестр"_a;

  bool checked = false;
  scripts.When<TfrPreviewForm>([&](TfrPreviewForm* f) {
    // Let the window reach the screen and paint.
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
    ASSERT_EQ(f->PageCount(), 2);
    EXPECT_EQ(f->ZoomMode(), pzOnePage);
    EXPECT_EQ(f->Label1->Caption(), "Page 1/2");
    TCanvas* c = box.Canvas();
    ASSERT_EQ(box.Width(), f->PBox->ClientWidth());
    ASSERT_EQ(box.Height(), f->PBox->ClientHeight());
    EXPECT_EQ(c->Pixels(3, 3), clGray) << "the box is grey";
    // The first page where the layout put it: white inside a black border.
    const TRect page = f->Pages()->Pages(0).ScreenRect;
    const TRect r = Rect(page.Left + f->OffsetX(), page.Top + f->OffsetY(), page.Right + f->OffsetX(),
                         page.Bottom + f->OffsetY());
    EXPECT_EQ(r.Top, 10) << "whole page: the page stands 10 pixels under the box's top";
    EXPECT_EQ(c->Pixels(r.Left, r.Top + 5), clBlack);
    EXPECT_EQ(c->Pixels(r.Right - 1, r.Top + 5), clBlack);
    EXPECT_EQ(c->Pixels(r.Left + 3, r.Top + 3), clWhite);
    EXPECT_EQ(c->Pixels(r.Left - 3, r.Top + 5), clGray) << "grey left of the page";
    // The title: dark ink in its band (page units 50 to 86 scaled to the zoom).
    const double zoom = f->Zoom();
    int ink = 0;
    for (int y = r.Top + static_cast<int>(50 * zoom); y < r.Top + static_cast<int>(86 * zoom); ++y)
      for (int x = r.Left + 20; x < r.Right - 20; ++x) ink += Dark(c->Pixels(x, y));
    EXPECT_GT(ink, 50) << "the heading shows";
    // The page label "Page 1/2" in the bottom panel.
    TBitmap bottom;
    ASSERT_TRUE(GrabWindow(f->BPanel, bottom));
    int label = 0;
    for (int y = 0; y < bottom.Height(); ++y)
      for (int x = 0; x < 100 && x < bottom.Width(); ++x) label += Dark(bottom.Canvas()->Pixels(x, y));
    EXPECT_GT(label, 20) << "the page label shows";
    checked = true;
    f->ExitBtnClick();
  });
  report->ShowReport();
  EXPECT_TRUE(checked);
}

}  // namespace
