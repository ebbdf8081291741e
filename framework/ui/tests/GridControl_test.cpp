// The grid control in a window: sizing and moving columns with the mouse, the in-place editor
// opened by F2, Enter and typing, keys that leave the cell, scrolling and its scroll bars, and
// what the grid paints.
#include <string>
#include <vector>

#include "framework/ui/Grids.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// A string grid that records the hooks the base grid calls.
class TProbeGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;
  // Each counter starts at 0 and only goes up; tests that measure one action set it back to 0
  // first, so it counts that action's calls and nothing from SetUp.
  int WidthsChanged = 0;
  int HeightsChanged = 0;
  // One (from, to) pair per ColumnMoved call, in call order; the tests clear it between drags.
  std::vector<std::pair<int, int>> Moved;
  std::vector<std::string> EditTexts;  // "col,row=text" per SetEditText
  // When false, CanEditModify answers false whatever the string grid would answer, so the editor
  // refuses every change to its text.
  bool AllowModify = true;
  // When true, CanEditAcceptKey lets through only the digits and character 8 (backspace); letters
  // are refused.
  bool DigitsOnly = false;
  // Never reset here; the scrolling test only asks for a lower bound over all its scrolls.
  int TopLeftChanges = 0;
  using TCustomGrid::InplaceEditor;
  using TCustomGrid::MoveColRow;

 protected:
  // Each override records the call and then calls the base, so the string grid still does its own
  // work and the test sees the real behaviour.
  void ColWidthsChanged() override {
    ++WidthsChanged;
    TStringGrid::ColWidthsChanged();
  }
  void RowHeightsChanged() override {
    ++HeightsChanged;
    TStringGrid::RowHeightsChanged();
  }
  void ColumnMoved(int from, int to) override {
    Moved.emplace_back(from, to);
    TStringGrid::ColumnMoved(from, to);
  }
  // Runs on every change the editor passes to the grid, not only when the editor closes, so the
  // record grows keystroke by keystroke.
  void SetEditText(int col, int row, const AnsiString& value) override {
    EditTexts.push_back(std::to_string(col) + "," + std::to_string(row) + "=" + value);
    TStringGrid::SetEditText(col, row, value);
  }
  // ANDed with the base answer, so the flag can only narrow what the string grid allows and never
  // widen it.
  bool CanEditModify() override { return AllowModify && TStringGrid::CanEditModify(); }
  // The base is not asked: with DigitsOnly false every key is accepted.
  bool CanEditAcceptKey(char key) override { return !DigitsOnly || (key >= '0' && key <= '9') || key == 8; }
  void TopLeftChanged() override {
    ++TopLeftChanges;
    TStringGrid::TopLeftChanged();
  }
};

// Each test gets a fresh 500 x 300 form with a 400 x 200 probe grid at (10, 10), with column
// sizing, column moving and editing on and the grid holding the focus.
class GridControl : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(500, 300);
    grid = new TProbeGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 400, 200);
    // Adding to Options() keeps the grid's default options and switches on the three extra ones.
    grid->SetOptions(grid->Options() + TGridOptions{goColSizing, goColMoving, goEditing});
    // A cell's text is its column's letter and its row number: cell (2, 3) holds "c3". The tests
    // check moves and edits against these names.
    for (int c = 0; c < 5; ++c)
      for (int r = 0; r < 5; ++r)
        grid->SetCells(c, r, AnsiString(1, static_cast<char>('a' + c)) + std::to_string(r));
    // The form is shown before SetFocus and the queue is processed afterwards, so the grid really
    // holds the window focus when the test starts.
    form->Show();
    grid->SetFocus();
    uitest::Process();
  }
  // A press, moves in steps and a release with the left button.
  void Drag(TPoint from, TPoint to) {
    // The path is split into four moves by integer division, and the last one lands exactly on
    // `to`. For example, from x 100 to 120 the moves go to 105, 110, 115 and 120.
    MouseInput(grid, miDown, mbLeft, from, {ssLeft});
    int steps = 4;
    for (int i = 1; i <= steps; ++i)
      MouseInput(grid, miMove, mbLeft,
                 {from.X + (to.X - from.X) * i / steps, from.Y + (to.Y - from.Y) * i / steps}, {ssLeft});
    // The release carries no shift state because the button is up by then.
    MouseInput(grid, miUp, mbLeft, to, {});
    uitest::Process();
  }
  TForm* form = nullptr;
  TProbeGrid* grid = nullptr;
};

}  // namespace

TEST_F(GridControl, DraggingATitleBorderSizesTheColumnOnce) {
  ASSERT_EQ(grid->FixedCols(), 1);
  ASSERT_EQ(grid->FixedRows(), 1);
  // CellRect(2, 0).Right is the title's right border, where column sizing starts.
  TRect title = grid->CellRect(2, 0);
  int before = grid->ColWidths(2);
  grid->WidthsChanged = 0;
  Drag({title.Right, 10}, {title.Right + 20, 12});
  EXPECT_EQ(grid->ColWidths(2), before + 20);
  EXPECT_EQ(grid->WidthsChanged, 1) << "one ColWidthsChanged for the whole drag";
  EXPECT_EQ(grid->GridState(), gsNormal);
  // The +1 is the 1-pixel grid line between column 2 and column 3.
  EXPECT_EQ(grid->CellRect(3, 1).Left, title.Right + 20 + 1) << "the next column moved along";

  // A press on a data cell's border does not size; without goColSizing titles do not either.
  grid->WidthsChanged = 0;
  TRect data = grid->CellRect(2, 2);
  Drag({data.Right, data.Top + 5}, {data.Right + 20, data.Top + 5});
  EXPECT_EQ(grid->ColWidths(2), before + 20);
  // Moving is switched off along with sizing, so the press on the title cannot start a column move
  // either.
  grid->SetOptions(grid->Options() - TGridOptions{goColSizing, goColMoving});
  Drag({grid->CellRect(2, 0).Right, 10}, {grid->CellRect(2, 0).Right + 20, 10});
  EXPECT_EQ(grid->ColWidths(2), before + 20);
  EXPECT_EQ(grid->WidthsChanged, 0);

  // Escape-like cancelling: the capture taken away mid-drag leaves the width alone.
  grid->SetOptions(grid->Options() + TGridOptions{goColSizing});
  TRect t2 = grid->CellRect(2, 0);
  MouseInput(grid, miDown, mbLeft, {t2.Right, 10}, {ssLeft});
  MouseInput(grid, miMove, mbLeft, {t2.Right + 30, 10}, {ssLeft});
  EXPECT_EQ(grid->GridState(), gsColSizing);
  // The cancel arrives while the grid is in gsColSizing; the release that follows must not apply
  // the 30 pixels it tracked.
  grid->Perform(WM_CANCELMODE, 0, 0);
  MouseInput(grid, miUp, mbLeft, {t2.Right + 30, 10}, {});
  EXPECT_EQ(grid->ColWidths(2), before + 20);
  EXPECT_EQ(grid->WidthsChanged, 0);
}

TEST_F(GridControl, DraggingATitlePastAColumnMovesIt) {
  TRect t1 = grid->CellRect(1, 0);
  TRect t3 = grid->CellRect(3, 0);
  // +10 keeps the press clear of the title's sizing border. The drop lands 5 pixels past the
  // middle of column 3, which is enough to move column 1 there.
  Drag({t1.Left + 10, 10}, {t3.Left + t3.Width() / 2 + 5, 10});
  ASSERT_EQ(grid->Moved.size(), 1u);
  EXPECT_EQ(grid->Moved[0], std::make_pair(1, 3));
  // Column 1 ("b") lands at 3, and columns 2 and 3 ("c", "d") each shift one place to the left.
  EXPECT_EQ(grid->Cells(3, 2), "b2") << "the string grid's cells travel with the column";
  EXPECT_EQ(grid->Cells(1, 2), "c2");
  EXPECT_EQ(grid->Cells(2, 2), "d2");

  // Released on its own title: nothing moves.
  grid->Moved.clear();
  Drag({t1.Left + 10, 10}, {t1.Left + 20, 10});
  EXPECT_TRUE(grid->Moved.empty());
  // A press on a data cell moves nothing either, it selects.
  Drag({t1.Left + 10, grid->CellRect(1, 2).Top + 3}, {t3.Left + 10, grid->CellRect(1, 2).Top + 3});
  EXPECT_TRUE(grid->Moved.empty());
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 2, 3, 2}));
}

TEST_F(GridControl, F2OpensTheEditorOverTheCellAndTypingReachesSetEditText) {
  grid->SetCol(2);
  grid->SetRow(3);
  KeyClick(VK_F2);
  uitest::Process();
  TInplaceEdit* editor = grid->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_TRUE(editor->Visible());
  EXPECT_EQ(editor->BoundsRect(), grid->CellRect(2, 3));
  EXPECT_TRUE(editor->Focused());
  EXPECT_EQ(editor->Text(), "c3");
  // SelStart 2 is the length of "c3".
  EXPECT_EQ(editor->SelStart(), 2) << "F2 leaves the caret at the end";
  EXPECT_EQ(editor->SelLength(), 0);

  grid->EditTexts.clear();
  // Shift gives the capital letters. Each keystroke reaches SetEditText, so the cell reads "c3XY"
  // while the editor is still open.
  KeyClick('X', {ssShift});
  KeyClick('Y', {ssShift});
  uitest::Process();
  ASSERT_FALSE(grid->EditTexts.empty());
  EXPECT_EQ(grid->EditTexts.back(), "2,3=c3XY");
  EXPECT_EQ(grid->Cells(2, 3), "c3XY");

  // Enter closes the editor and keeps the text; the grid has the focus again.
  KeyClick(VK_RETURN);
  uitest::Process();
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_FALSE(editor->Visible());
  EXPECT_TRUE(grid->Focused());
  EXPECT_EQ(grid->Cells(2, 3), "c3XY");

  // Enter opens it again with the text selected; Escape puts the old text back.
  KeyClick(VK_RETURN);
  uitest::Process();
  ASSERT_TRUE(editor->Visible());
  // The whole text is selected, four characters of "c3XY", so the typed Q replaces all of it.
  EXPECT_EQ(editor->SelLength(), 4);
  KeyClick('Q', {ssShift});
  EXPECT_EQ(grid->Cells(2, 3), "Q");
  KeyClick(VK_ESCAPE);
  uitest::Process();
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(2, 3), "c3XY") << "Escape restores what the cell had when the editor opened";
}

TEST_F(GridControl, ATypedCharacterOpensTheEditorAndTheHooksMayRefuse) {
  grid->SetCol(1);
  grid->SetRow(1);
  KeyClick('7');
  uitest::Process();
  ASSERT_TRUE(grid->EditorMode());
  // Opening the editor by typing replaces the cell's text instead of appending, unlike F2.
  EXPECT_EQ(grid->InplaceEditor()->Text(), "7") << "the character replaces the cell's text";
  EXPECT_EQ(grid->Cells(1, 1), "7");
  KeyClick(VK_ESCAPE);
  EXPECT_EQ(grid->Cells(1, 1), "b1");

  // CanEditAcceptKey refuses letters; CanEditModify refuses any change.
  grid->DigitsOnly = true;
  // F2 puts the caret at the end of "b1". The refused Z leaves the text alone and 5 is appended,
  // which gives "b15".
  KeyClick(VK_F2);
  KeyClick('Z', {ssShift});
  KeyClick('5');
  EXPECT_EQ(grid->Cells(1, 1), "b15");
  KeyClick(VK_ESCAPE);
  grid->AllowModify = false;
  KeyClick(VK_F2);
  KeyClick('5');
  // Backspace and Delete are refused along with the typed 5, so the text stays "b1".
  KeyClick(VK_BACK);
  KeyClick(VK_DELETE);
  EXPECT_EQ(grid->InplaceEditor()->Text(), "b1");
  EXPECT_EQ(grid->Cells(1, 1), "b1");
  KeyClick(VK_ESCAPE);
  EXPECT_FALSE(grid->EditorMode());
}

TEST_F(GridControl, KeysAtTheCaretsEdgesAndTabLeaveTheCell) {
  // goTabs makes Tab move between cells instead of leaving the grid.
  grid->SetOptions(grid->Options() + TGridOptions{goTabs});
  grid->SetCol(2);
  grid->SetRow(2);
  KeyClick(VK_F2);
  TInplaceEdit* editor = grid->InplaceEditor();
  ASSERT_TRUE(editor->Visible());
  // The caret starts at 2, the end of "c2". Left takes it to 1, the first Right brings it back to
  // the end, and only the second Right moves to column 3.
  KeyClick(VK_LEFT);
  EXPECT_EQ(grid->Col(), 2) << "the caret moves inside the text first";
  EXPECT_EQ(editor->SelStart(), 1);
  KeyClick(VK_RIGHT);
  KeyClick(VK_RIGHT);
  EXPECT_EQ(grid->Col(), 3) << "Right at the end leaves the cell";
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_TRUE(grid->Focused());

  KeyClick(VK_F2);
  KeyClick(VK_DOWN);
  EXPECT_EQ(grid->Row(), 3);
  KeyClick(VK_F2);
  KeyClick(VK_TAB);
  EXPECT_EQ(grid->Col(), 4);
  KeyClick(VK_TAB);
  // From column 4, the last column, Tab goes to column 1 of the next row. Column 0 is fixed, so it
  // is skipped.
  EXPECT_EQ(grid->Col(), 1) << "Tab wraps to the next row's first column";
  EXPECT_EQ(grid->Row(), 4);
  // Shift+Tab from (1, 4) wraps back to the last column of the row above.
  KeyClick(VK_TAB, {ssShift});
  EXPECT_EQ(grid->Col(), 4);
  EXPECT_EQ(grid->Row(), 3);

  // With goAlwaysShowEditor the editor follows the current cell.
  grid->SetOptions(grid->Options() + TGridOptions{goAlwaysShowEditor});
  ASSERT_TRUE(grid->EditorMode());
  KeyClick(VK_UP);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(editor->BoundsRect(), grid->CellRect(4, 2));
  EXPECT_EQ(editor->Text(), "e2");
}

TEST_F(GridControl, ScrollingParksTheEditorAndTheBarsCountThePage) {
  grid->SetRowCount(100);
  grid->SetColCount(12);
  uitest::Process();
  TScrollInfo si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(grid->Handle(), SB_VERT, si));
  // The page is the number of rows that fit below the top-most scroll position. For example, a
  // MaxTopLeft.Y of 93 with 100 rows gives a page of 7.
  int page = grid->RowCount() - grid->MaxTopLeft().Y;
  EXPECT_EQ(si.nMin, 0);
  // Row 0 is fixed, so the bar covers the 99 rows 1..99 as positions 0..98.
  EXPECT_EQ(si.nMax, 98) << "rows below the fixed one, counted from 0";
  EXPECT_EQ(static_cast<int>(si.nPage), page);
  EXPECT_EQ(grid->VisibleRowCount(), page) << "a page is the rows that show whole";

  grid->SetRow(2);
  KeyClick(VK_F2);
  TInplaceEdit* editor = grid->InplaceEditor();
  ASSERT_TRUE(editor->Visible());
  KeyClick(VK_NEXT);  // from the editor: to the grid, which leaves editor mode
  // One PageDown moves both the current row and the top row by a page.
  EXPECT_EQ(grid->Row(), 2 + page);
  EXPECT_EQ(grid->TopRow(), 1 + page);

  // With the editor open, scrolling by the bar moves it with its cell or parks it outside.
  KeyClick(VK_DOWN);
  KeyClick(VK_DOWN);
  EXPECT_EQ(grid->TopRow(), 1 + page) << "moving inside the page does not scroll";
  KeyClick(VK_F2);
  ASSERT_TRUE(editor->Focused());
  int row = grid->Row();
  // One line down still shows the cell, so the editor moves with it.
  grid->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(editor->BoundsRect(), grid->CellRect(grid->Col(), row));
  grid->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
  // After a page down the cell's rectangle is empty. The editor stays open but is placed above the
  // client, and it keeps the focus.
  EXPECT_TRUE(IsRectEmpty(grid->CellRect(grid->Col(), row)));
  EXPECT_LT(editor->Top(), 0) << "its cell scrolled away: the editor waits outside";
  EXPECT_TRUE(editor->Focused()) << "and keeps the focus";
  ASSERT_TRUE(GetScrollInfo(grid->Handle(), SB_VERT, si));
  // The bar position counts from the first scrollable row, so it is one less than TopRow.
  EXPECT_EQ(si.nPos, grid->TopRow() - 1);
  grid->Perform(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(grid->TopRow(), 1);
  EXPECT_LT(editor->Top(), 0);
  // With row-1 on top, the edited row is the second visible row, and the editor goes back over it.
  grid->SetTopRow(row - 1);
  EXPECT_EQ(editor->BoundsRect(), grid->CellRect(grid->Col(), row)) << "back in view, back over its cell";
  grid->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(grid->TopRow(), grid->MaxTopLeft().Y);
  EXPECT_EQ(grid->CellRect(1, 99).Bottom <= grid->ClientHeight(), true) << "the last row shows whole";
  EXPECT_GE(grid->TopLeftChanges, 4);
}

TEST_F(GridControl, SelectingBeyondTheBottomScrollsByTheTimer) {
  // Editing is off so that the press starts a selection instead of opening the editor.
  grid->SetRowCount(60);
  grid->SetOptions(grid->Options() - TGridOptions{goEditing});
  uitest::Process();
  TRect start = grid->CellRect(1, 2);
  MouseInput(grid, miDown, mbLeft, {start.Left + 5, start.Top + 5}, {ssLeft});
  // The mouse is 20 pixels below the client; the grid's timer keeps scrolling without any further
  // mouse input.
  MouseInput(grid, miMove, mbLeft, {start.Left + 5, grid->ClientHeight() + 20}, {ssLeft});
  EXPECT_EQ(grid->GridState(), gsSelecting);
  ASSERT_TRUE(WaitUntil([&] { return grid->TopRow() > 3; }, 3000))
      << "the timer scrolls while the mouse is below";
  MouseInput(grid, miUp, mbLeft, {start.Left + 5, grid->ClientHeight() + 20}, {});
  int top = grid->TopRow();
  TGridRect sel = grid->Selection();
  // The selection's top stays at the row where the press started, which is the anchor.
  EXPECT_EQ(sel.Top, 2);
  EXPECT_GT(sel.Bottom, 6);
  // Waiting 200 ms after the release shows whether any further timer ticks move the top row.
  uitest::Pump(200);
  EXPECT_EQ(grid->TopRow(), top) << "the release stops the timer";
  EXPECT_EQ(grid->GridState(), gsNormal);
}

TEST_F(GridControl, PaintsFixedCellsLinesAndTheCellsThroughDrawCell) {
  // A width of -1 hides column 2, so only 4 columns × 5 rows, 20 cells, reach OnDrawCell.
  grid->SetColWidths(2, -1);
  std::vector<std::pair<int, int>> drawn;
  grid->OnDrawCell = [&](TObject*, int c, int r, TRect, TGridDrawState s) {
    drawn.emplace_back(c, r);
    if (c == 0 || r == 0) {
      EXPECT_TRUE(s.Contains(gdFixed));
    }
  };
  grid->SetCol(1);
  grid->SetRow(1);
  uitest::Process();
  TBitmap shot(grid->Width(), grid->Height());
  grid->PaintTo(shot.Canvas(), 0, 0);
  // The outer size minus the client size is split evenly between the two sides. For example, Width
  // 400 and ClientWidth 396 give an edge of 2, which shifts client coordinates into the bitmap.
  int edge = (grid->Width() - grid->ClientWidth()) / 2;
  auto px = [&](int x, int y) { return ColorToRGB(shot.Canvas()->Pixels(x + edge, y + edge)); };
  for (auto& d : drawn) EXPECT_NE(d.first, 2) << "a hidden column is never drawn";
  EXPECT_EQ(drawn.size(), 4u * 5u);
  TRect fixed = grid->CellRect(0, 3);
  EXPECT_EQ(px(fixed.Left + 30, fixed.Top + 12), ColorToRGB(clBtnFace)) << "fixed cells in FixedColor";
  TRect cell = grid->CellRect(3, 3);
  EXPECT_EQ(px(cell.Left + 40, cell.Top + 12), clWhite) << "data cells in Color";
  EXPECT_EQ(px(cell.Right, cell.Top + 12), clSilver) << "data lines are silver";
  // Column 2 is hidden with no line of its own, so the pixel just left of column 3 is column 1's
  // line.
  EXPECT_EQ(px(cell.Left - 1, cell.Top + 12), clSilver) << "column 1's line, right before column 3";
  TRect title = grid->CellRect(3, 0);
  EXPECT_EQ(px(title.Right, 5), clBlack) << "fixed lines are black";
  int dark = 0;
  // Counts the dark pixels in the first 18 pixel columns of the cell, inside a 2-pixel margin;
  // more than 5 means text was drawn there.
  for (int x = cell.Left + 2; x < cell.Left + 20; ++x)
    for (int y = cell.Top + 2; y < cell.Bottom - 2; ++y) dark += GetRValue(px(x, y)) < 100;
  EXPECT_GT(dark, 5) << "the string grid writes its text";
  TRect empty = Rect(grid->CellRect(4, 4).Right + 2, 10, grid->ClientWidth() - 2, 20);
  // The area right of the last cell exists only when the visible columns are narrower than the
  // client, so it is checked only then.
  if (!IsRectEmpty(empty)) {
    EXPECT_EQ(px(empty.Left, empty.Top), clWhite) << "the area right of the cells";
  }
}

TEST_F(GridControl, AWrappingEditorKeepsItsTextWhenItsWindowIsMadeAgain) {
  // A 60-pixel row gives the wrapping editor room for more than one line.
  grid->SetRowHeights(2, 60);
  grid->SetCol(1);
  grid->SetRow(2);
  KeyClick(VK_F2);
  KeyClick('W', {ssShift});
  TInplaceEdit* editor = grid->InplaceEditor();
  ASSERT_EQ(editor->Text(), "b2W");
  // Per the test's name, switching word wrap remakes the editor's window; the typed text, the
  // Modified flag, the bounds and the focus must all survive this.
  editor->SetWordWrap(true);
  uitest::Process();
  EXPECT_EQ(editor->Text(), "b2W");
  EXPECT_TRUE(editor->Modified());
  EXPECT_EQ(editor->BoundsRect(), grid->CellRect(1, 2));
  EXPECT_TRUE(editor->Focused());
  // 3 is the end of "b2W", so the Z is appended.
  editor->SetSelStart(3);
  KeyClick('Z', {ssShift});
  EXPECT_EQ(grid->Cells(1, 2), "b2WZ");
}

TEST_F(GridControl, RowsSizeAndMoveByTheFixedColumn) {
  grid->SetOptions(grid->Options() + TGridOptions{goRowSizing, goRowMoving});
  grid->HeightsChanged = 0;
  TRect fixed = grid->CellRect(0, 2);
  int before = grid->RowHeights(2);
  // x 20 lies inside fixed column 0, where row borders can be grabbed, and fixed.Bottom is row 2's
  // bottom border.
  Drag({20, fixed.Bottom}, {20, fixed.Bottom + 15});
  EXPECT_EQ(grid->RowHeights(2), before + 15);
  EXPECT_EQ(grid->HeightsChanged, 1);

  std::vector<std::pair<int, int>> moved;
  grid->OnRowMoved = [&](TObject*, int from, int to) { moved.emplace_back(from, to); };
  TRect r1 = grid->CellRect(0, 1);
  TRect r3 = grid->CellRect(0, 3);
  Drag({20, r1.Top + 5}, {20, r3.Top + 5});
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], std::make_pair(1, 3));
  EXPECT_EQ(grid->Cells(2, 3), "c1") << "the row's cells travel with it";
  // Moving row 1 to 3 shifts rows 2 and 3 up by one. The sized row goes to 1, and the former row
  // 3, at 24 pixels, becomes row 2.
  EXPECT_EQ(grid->RowHeights(2), 24) << "and so does its height: the sized row moved up";
  EXPECT_EQ(grid->RowHeights(1), before + 15);
}

TEST_F(GridControl, TheFocusLeavingTheGridClosesTheEditorAndKeepsTheText) {
  auto* other = new TEdit(form);
  other->SetParent(form);
  other->SetBounds(10, 230, 100, 21);
  grid->SetCol(3);
  grid->SetRow(2);
  KeyClick(VK_F2);
  KeyClick('K', {ssShift});
  TInplaceEdit* editor = grid->InplaceEditor();
  ASSERT_TRUE(editor->Focused());
  // Each key already wrote to the cell, so the focus moving away leaves "d2K" in place.
  other->SetFocus();
  uitest::Process();
  EXPECT_TRUE(other->Focused());
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_FALSE(editor->Visible());
  EXPECT_EQ(grid->Cells(3, 2), "d2K");

  // Back in the grid, a click on the current cell opens the editor there.
  grid->SetFocus();
  TRect cell = grid->CellRect(3, 2);
  // The click lands on the cell that is already current, which opens the editor; a click on any
  // other cell only moves there.
  MouseClick(grid, {cell.Left + 5, cell.Top + 5});
  uitest::Process();
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_TRUE(editor->Visible());
  EXPECT_EQ(editor->Text(), "d2K");
  // A click on another cell moves there and closes it.
  TRect next = grid->CellRect(1, 4);
  MouseClick(grid, {next.Left + 5, next.Top + 5});
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_TRUE(grid->Focused());
}

TEST_F(GridControl, AMaskedCellRefusesToBeLeftHalfFilled) {
  // Only column 2 gets a mask; the other columns edit without one.
  grid->OnGetEditMask = [](TObject*, int col, int, AnsiString& mask) {
    if (col == 2) mask = "00.00.0000;1;_";
  };
  grid->SetCells(2, 1, "01.02.2005");
  grid->SetCol(2);
  grid->SetRow(1);
  KeyClick(VK_F2);
  TInplaceEdit* editor = grid->InplaceEditor();
  ASSERT_TRUE(editor->IsMasked());
  EXPECT_EQ(editor->EditText(), "01.02.2005");
  editor->SelectAll();
  KeyClick(VK_DELETE);
  KeyClick('1');
  // The underscores mark the places the mask still wants filled.
  EXPECT_EQ(editor->EditText(), "1_.__.____");
  KeyClick(VK_RETURN);  // leaving the editor validates it
  uitest::Process();
  EXPECT_TRUE(grid->EditorMode()) << "a half-filled mask keeps the editor";
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  // rfind with start position 0 tests only whether the message begins with that text.
  EXPECT_EQ(Boxes.Calls()[0].Text.rfind("Invalid input value", 0), 0u) << "the mask's error is shown";
  KeyClick(VK_DOWN);
  // While the mask is half filled the grid keeps both the current cell and the editor.
  EXPECT_EQ(grid->Row(), 1) << "nor can the current cell move away";
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_TRUE(editor->Focused());
  EXPECT_EQ(grid->Col(), 2);
  KeyClick(VK_ESCAPE);
  EXPECT_FALSE(grid->EditorMode());
  // Escape restores the text the cell had when the editor opened, the full date.
  EXPECT_EQ(grid->Cells(2, 1), "01.02.2005");
}
