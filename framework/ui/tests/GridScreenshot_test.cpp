// A look at a real X server: a string grid with a fixed row and column and its in-place editor
// open on a cell, grabbed from the screen and checked by pixels. CTest runs it under Xvfb with
// the other screenshots (framework_ui_screenshot_xvfb); elsewhere it is skipped.
#include <cstdlib>
#include <memory>

#include "framework/ui/Grids.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/tests/ScreenshotSupport.h"

TEST(UiScreenshot, StringGridWithAnOpenEditorReachesTheScreen) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as framework_ui_screenshot_xvfb";
  uitest::EnsureUi();
  auto form = std::make_unique<TForm>(nullptr);
  form->SetCaption("Индексация"_a);
  form->SetBounds(40, 40, 420, 260);
  form->SetColor(clBtnFace);
  auto* grid = new TStringGrid(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(10, 10, 380, 200);
  grid->SetColCount(4);
  grid->SetRowCount(6);
  grid->SetOptions(grid->Options() + TGridOptions{goEditing});
  grid->SetColWidths(1, 100);
  grid->SetCells(1, 0, "Дата"_a);
  grid->SetCells(2, 0, "Сумма"_a);
  grid->SetCells(3, 0, "% инд."_a);
  const char* dates[] = {"01.01.2005", "01.04.2005", "01.07.2005", "01.10.2005", "01.01.2006"};
  for (int r = 1; r < 6; ++r) {
    grid->SetCells(0, r, AnsiString(1, static_cast<char>('0' + r)));
    grid->SetCells(1, r, dates[r - 1]);
    grid->SetCells(2, r, "1250.00");
    grid->SetCells(3, r, "4.5");
  }
  form->Show();
  QWidget* window = form->WindowHandle()->Widget;
  ASSERT_TRUE(uitest::WaitExposed(window));
  grid->SetFocus();
  grid->SetCol(2);
  grid->SetRow(3);
  KeyClick('7');  // a typed character opens the editor with it
  TInplaceEdit* editor = nullptr;
  for (int i = 0; i < grid->ControlCount(); ++i)
    if (auto* e = dynamic_cast<TInplaceEdit*>(grid->Controls(i))) editor = e;
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->Visible());
  uitest::Pump(400);

  QImage shot = uitest::GrabWindow(window, "-grid");
  ASSERT_EQ(shot.size(), window->size());

  // Where the grid's client area and the editor are on the grabbed window.
  QPoint client =
      uitest::WidgetOf(grid)->mapTo(window, QPoint(grid->Handle()->NC.left(), grid->Handle()->NC.top()));
  QPoint editorAt = uitest::WidgetOf(editor)->mapTo(window, QPoint(0, 0));
  TRect cell = grid->CellRect(2, 3);
  EXPECT_EQ(editorAt, client + QPoint(cell.Left, cell.Top)) << "the editor covers its cell";
  EXPECT_EQ(editor->BoundsRect(), cell);

  auto at = [&](QPoint p) { return qtui::FromQRgb(shot.pixel(p)); };
  auto dark = [&](QRect r) { return uitest::DarkPixels(shot, r); };
  auto rectOf = [&](TRect r) { return QRect(client + QPoint(r.Left, r.Top), QSize(r.Width(), r.Height())); };
  TColor face = ColorToRGB(clBtnFace);
  // The fixed row and column in the button face, raised, with black lines after them.
  TRect title = grid->CellRect(2, 0);
  EXPECT_EQ(at(client + QPoint(title.Right - 3, title.Bottom - 4)), face) << "a title cell";
  EXPECT_EQ(at(client + QPoint(title.Left, title.Top + 3)), clWhite) << "its raised edge";
  EXPECT_EQ(at(client + QPoint(title.Right - 1, title.Top + 3)), ColorToRGB(clBtnShadow)) << "its shadow";
  EXPECT_EQ(at(client + QPoint(title.Right, title.Top + 3)), clBlack) << "the fixed line";
  TRect fixedCell = grid->CellRect(0, 4);
  EXPECT_EQ(at(client + QPoint(fixedCell.Right - 4, fixedCell.Bottom - 4)), face) << "a fixed column cell";
  // Data cells white with silver lines.
  TRect data = grid->CellRect(3, 4);
  EXPECT_EQ(at(client + QPoint(data.Right - 3, data.Bottom - 3)), clWhite);
  EXPECT_EQ(at(client + QPoint(data.Right, data.Top + 5)), clSilver);
  EXPECT_EQ(at(client + QPoint(data.Left + 5, data.Bottom)), clSilver);
  // Text in the titles, the fixed column and the cells.
  EXPECT_GT(dark(rectOf(grid->CellRect(1, 0))), 15) << "\"Дата\"";
  EXPECT_GT(dark(rectOf(grid->CellRect(1, 2))), 25) << "a date";
  EXPECT_GT(dark(rectOf(grid->CellRect(0, 2))), 3) << "a row number";
  // The editor: white, with the typed "7" and nothing of the cell's old "1250.00".
  QRect ed = rectOf(cell);
  EXPECT_EQ(at(ed.topLeft() + QPoint(ed.width() - 3, 2)), clWhite) << "the editor's field";
  int ink = dark(ed);
  EXPECT_GT(ink, 4) << "the typed character";
  EXPECT_LT(ink, dark(rectOf(grid->CellRect(2, 4)))) << "one character, less ink than \"1250.00\"";
  EXPECT_EQ(grid->Cells(2, 3), "7");
}
