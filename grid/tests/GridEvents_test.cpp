// The grid driven by keys and the mouse as a user drives it: title buttons and column moves,
// the order of a title click's events, deleting and appending records, Tab, the incremental
// search and its end, the auto-scroll's steps, the scroll bar's thumb, and the find dialog.
#include <string>
#include <vector>

#include "framework/base/Services.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

// Each test fills the register, calls Make to add columns with their widths and show the grid,
// then drives it with input. TitlePoint and CellPoint give the middle of a cell, addressed by raw
// column and row.
class Events : public ShownRegisterGridTest {
 protected:
  void Make(std::initializer_list<std::pair<const char*, int>> columns, int width = 500, int height = 220) {
    MakeGrid(width, height);
    AddColumns(G, columns);
    S->Show();
  }
  TPoint TitlePoint(int col) {
    const TRect r = G->CellRect(col, 0);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  TPoint CellPoint(int col, int row) {
    const TRect r = G->CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

}  // namespace

// The title press stays a press after 3 pixels of movement and ends as a title button click. At 4
// pixels it turns into a column move instead.
TEST_F(Events, TitlePressMovedThreePixelsIsAClickFourAColumnMove) {
  T.Fill(3);
  Make({{"FIO", 100}, {"ADDRESS", 100}, {"SUM", 80}});
  for (int i = 0; i < 3; ++i) G->Columns()->Items(i)->Title()->SetTitleButton(true);
  int clicks = 0;
  std::vector<std::pair<int, int>> moves;
  G->OnTitleBtnClick = [&](TObject*, int, TColumnEh*) { ++clicks; };
  G->OnColumnMoved = [&](TObject*, int from, int to) { moves.emplace_back(from, to); };

  // Raw column 1 is FIO, the first data column after the indicator.
  const TPoint p = TitlePoint(1);
  MouseInput(G, miDown, mbLeft, p, {ssLeft});
  EXPECT_TRUE(G->TitlePressed());
  MouseInput(G, miMove, mbLeft, {p.X + 3, p.Y}, {ssLeft});
  EXPECT_TRUE(G->TitlePressed());
  MouseInput(G, miUp, mbLeft, {p.X + 3, p.Y});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(moves.empty());

  MouseInput(G, miDown, mbLeft, p, {ssLeft});
  MouseInput(G, miMove, mbLeft, {p.X + 4, p.Y}, {ssLeft});
  EXPECT_FALSE(G->TitlePressed()) << "the press became a column move";
  EXPECT_EQ(G->GridState(), gsColMoving);
  // Raw column 3 is SUM's title, data index 2. Dropping there moves FIO from data index 0 to 2.
  const TPoint to = TitlePoint(3);
  MouseInput(G, miMove, mbLeft, to, {ssLeft});
  MouseInput(G, miUp, mbLeft, to);
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], std::make_pair(0, 2)) << "data indexes, the indicator not counted";
  EXPECT_EQ(G->Columns()->Items(2)->FieldName(), "FIO");

  // A press released outside the pressed title fires nothing.
  MouseInput(G, miDown, mbLeft, TitlePoint(1), {ssLeft});
  // The release lands on a data cell, not on the pressed title.
  MouseInput(G, miUp, mbLeft, CellPoint(1, 2));
  EXPECT_EQ(clicks, 1);
}

TEST_F(Events, TheEventsOfATitleClickInTheirOrder) {
  T.Fill(3);
  Make({{"FIO", 100}, {"SUM", 80}});
  G->SetOptionsEh(G->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking});
  G->Columns()->Items(0)->Title()->SetTitleButton(true);
  std::vector<std::string> log;
  G->OnCheckButton = [&](TObject*, int, TColumnEh*, bool& enabled) {
    log.push_back("check");
    enabled = true;
  };
  G->OnTitleBtnClick = [&](TObject*, int col, TColumnEh*) { log.push_back("button " + std::to_string(col)); };
  G->OnSortMarkingChanged = [&](TObject*) {
    log.push_back(std::string("sort ") + (G->Columns()->Items(0)->Title()->SortMarker() == smUpEh ? "up" : "?"));
  };
  G->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("mouseup"); };
  G->OnTitleClick = [&](TColumnEh* c) { log.push_back("title " + c->FieldName()); };
  // OnMouseDown is set but absent from the expected log, so the press on a title button never
  // reaches it.
  G->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("mousedown"); };
  MouseClick(G, TitlePoint(1));
  // OnCheckButton is asked first, then the button click fires with the data index. The sort marker
  // is already up when OnSortMarkingChanged fires, and OnMouseUp comes before OnTitleClick.
  const std::vector<std::string> expected{"check", "button 0", "sort up", "mouseup", "title FIO"};
  EXPECT_EQ(log, expected);

  // Refused by OnCheckButton: a plain title click.
  log.clear();
  // With the button refused, no button click fires, but the title click still fires once.
  G->OnCheckButton = [&](TObject*, int, TColumnEh*, bool& enabled) { enabled = false; };
  MouseClick(G, TitlePoint(1));
  EXPECT_EQ(std::count(log.begin(), log.end(), "button 0"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "title FIO"), 1);
}

TEST_F(Events, CtrlDeleteAsksByTheNumberOfSelectedRecords) {
  T.Fill(4);
  Make({{"FIO", 100}});
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  // boxes records each message box shown and answers it with the result set by Answer.
  TScriptedMessageBoxes boxes;
  boxes.Answer(mrCancel);
  // No row is selected, so the question is about the current record only.
  KeyClick(VK_DELETE, {ssCtrl});
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Text, "Delete record?");
  EXPECT_EQ(T.M->RecordCount(), 4) << "Cancel deletes nothing";

  // Two rows are selected, the current one and the one below it. Ctrl+Delete then asks about all
  // selected records and removes both, taking the count from 4 to 2.
  G->SelectedRows()->SetCurrentRowSelected(true);
  KeyClick(VK_DOWN);
  G->SelectedRows()->SetCurrentRowSelected(true);
  boxes.Answer(mrOk);
  KeyClick(VK_DELETE, {ssCtrl});
  ASSERT_EQ(boxes.Calls().size(), 2u);
  EXPECT_EQ(boxes.Calls()[1].Text, "Delete all selected records?");
  EXPECT_EQ(T.M->RecordCount(), 2);

  // Without dgConfirmDelete the current record goes with no question, taking the count from 2 to
  // 1.
  G->SetOptions(G->Options() - TDBGridOptions{dgConfirmDelete});
  KeyClick(VK_DELETE, {ssCtrl});
  EXPECT_EQ(boxes.Calls().size(), 2u) << "no question without dgConfirmDelete";
  EXPECT_EQ(T.M->RecordCount(), 1);
  // alopDeleteEh is left out of the allowed operations.
  G->SetAllowedOperations({alopInsertEh, alopUpdateEh, alopAppendEh});
  KeyClick(VK_DELETE, {ssCtrl});
  EXPECT_EQ(T.M->RecordCount(), 1) << "deleting is not allowed";
}

TEST_F(Events, DownAppendsOnlyWhenEverythingAllowsIt) {
  T.Fill(2);
  Make({{"FIO", 100}});
  T.M->Last();
  // downAppends presses Down on the last record. It counts as an append when the data set enters
  // dsInsert, and it cancels that insert so that each call starts from the same two records.
  auto downAppends = [&] {
    T.M->Last();
    KeyClick(VK_DOWN);
    const bool appended = T.M->State() == dsInsert;
    if (appended) T.M->Cancel();
    return appended;
  };
  EXPECT_TRUE(downAppends());
  G->SetOptions(G->Options() - TDBGridOptions{dgEditing});
  EXPECT_FALSE(downAppends());
  G->SetOptions(G->Options() + TDBGridOptions{dgEditing});
  G->SetAllowedOperations({alopInsertEh, alopUpdateEh, alopDeleteEh});
  EXPECT_FALSE(downAppends());
  // Append alone is enough. With it, the grid's and the table's read-only flags are each checked
  // in turn, and the check at the end passes with only alopAppendEh allowed.
  G->SetAllowedOperations({alopAppendEh});
  G->SetReadOnly(true);
  EXPECT_FALSE(downAppends());
  G->SetReadOnly(false);
  T.M->SetReadOnly(true);
  EXPECT_FALSE(downAppends());
  T.M->SetReadOnly(false);
  EXPECT_TRUE(downAppends());
  // Down in an untouched appended record at the end does nothing.
  T.M->Last();
  KeyClick(VK_DOWN);
  ASSERT_EQ(T.M->State(), dsInsert);
  // A second Down in the new, untouched record stays in dsInsert and adds nothing, because the
  // record was never posted.
  KeyClick(VK_DOWN);
  EXPECT_EQ(T.M->State(), dsInsert);
  EXPECT_EQ(T.M->RecordCount(), 2);
  KeyClick(VK_UP);
  EXPECT_EQ(T.M->State(), dsBrowse) << "Up cancels it";
  EXPECT_EQ(T.M->RecordCount(), 2);
}

TEST_F(Events, TabWrapsToTheNextRecordsFirstColumn) {
  T.Fill(3);
  Make({{"FIO", 100}, {"ADDRESS", 100}, {"SUM", 80}});
  // Append is not allowed, so Tab on the last column wraps into the next existing record.
  G->SetAllowedOperations({alopUpdateEh});
  T.M->First();
  G->SetSelectedIndex(2);
  KeyClick(VK_TAB);
  EXPECT_EQ(T.M->RecNo(), 2);
  EXPECT_EQ(G->SelectedIndex(), 0);
  KeyClick(VK_TAB, {ssShift});
  EXPECT_EQ(T.M->RecNo(), 1);
  EXPECT_EQ(G->SelectedIndex(), 2);
  // On the last record, with appending allowed, Tab goes on into a new record.
  G->SetAllowedOperations({alopUpdateEh, alopAppendEh});
  T.M->Last();
  G->SetSelectedIndex(2);
  KeyClick(VK_TAB);
  EXPECT_EQ(T.M->State(), dsInsert);
  EXPECT_EQ(G->SelectedIndex(), 0);
  T.M->Cancel();
}

TEST_F(Events, IncrementalSearchTypesDropsAFailingLetterAndEnds) {
  for (const char* name : {"Xyz", "Abc", "Abd", "Bcd"}) T.Add({{"FIO", Variant(AnsiString(name))}});
  T.M->First();
  Make({{"FIO", 120}, {"SUM", 80}});
  // Editing is off, so typed letters go to the incremental search and not to a cell editor.
  G->SetOptions(G->Options() - TDBGridOptions{dgEditing});
  G->SetOptionsEh(G->OptionsEh() + TDBGridEhOptions{dghIncSearch});
  int downs = 0, presses = 0;
  G->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++downs; };
  G->OnKeyPress = [&](TObject*, char&) { ++presses; };
  // Xyz comes first in the table, so "a" moves past it to Abc, the first record that starts with
  // the letter.
  KeyClick('A', {}, "a");
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(presses, 1) << "each key reaches the handlers once";
  EXPECT_TRUE(G->InIncSearch());
  EXPECT_EQ(T.F("FIO")->AsString(), "Abc");
  EXPECT_EQ(G->IncSearchText(), "A") << "the record's letter case";
  EXPECT_EQ(G->SearchTimerInterval(), 1500);
  KeyClick('B', {}, "b");
  EXPECT_EQ(G->IncSearchText(), "Ab");
  EXPECT_EQ(T.F("FIO")->AsString(), "Abc");
  // top is the data link's active record, kept to show that a failed letter does not scroll the
  // rows.
  const int top = G->DataLink()->ActiveRecord();
  KeyClick('Q', {}, "q");
  EXPECT_EQ(G->IncSearchText(), "Ab") << "a letter that matches nothing is dropped";
  EXPECT_EQ(T.F("FIO")->AsString(), "Abc");
  EXPECT_EQ(G->DataLink()->ActiveRecord(), top) << "the same rows show";
  // Ctrl+Enter finds the next match after the current record, and Ctrl+Shift+Enter finds the one
  // before it.
  KeyClick(VK_RETURN, {ssCtrl});
  EXPECT_EQ(T.F("FIO")->AsString(), "Abd") << "the next match, not the current record";
  KeyClick(VK_RETURN, {ssCtrl, ssShift});
  EXPECT_EQ(T.F("FIO")->AsString(), "Abc");
  G->Perform(WM_TIMER, 2);  // the pause ran out
  EXPECT_FALSE(G->InIncSearch());
  EXPECT_EQ(G->IncSearchText(), "");
  // An interval of -1 means the search timer no longer runs.
  EXPECT_EQ(G->SearchTimerInterval(), -1);

  // Ctrl+F starts searching where the grid stands: no jump to the first record.
  T.M->Last();
  // Here Ctrl+F begins the incremental search on the current record, Bcd, with no timer. Escape
  // ends it.
  KeyClick('F', {ssCtrl});
  EXPECT_TRUE(G->InIncSearch());
  EXPECT_EQ(T.F("FIO")->AsString(), "Bcd");
  EXPECT_EQ(G->SearchTimerInterval(), -1) << "no time-out";
  KeyClick(VK_ESCAPE);
  EXPECT_FALSE(G->InIncSearch());
}

TEST_F(Events, AutoScrollStepsByTheDistanceOutsideTheData) {
  T.Fill(60);
  Make({{"FIO", 120}, {"SUM", 80}}, 400, 200);
  G->SetOptions(G->Options() - TDBGridOptions{dgEditing});
  const TRect area = G->DataBoxRect();
  // The press is on the second data row, and the pointer is then dragged below the data area while
  // the button stays down.
  const TPoint press = CellPoint(1, G->TitleOffset() + 1);
  MouseInput(G, miDown, mbLeft, press, {ssLeft});
  // tick moves the pointer distance pixels below the data area's last pixel row and fires one
  // scroll timer tick. It reports how many records the tick moved and the next timer interval.
  auto tick = [&](int distance, int& rows, int& interval) {
    MouseInput(G, miMove, mbLeft, {press.X, area.Bottom - 1 + distance}, {ssLeft});
    const int before = T.M->RecNo();
    G->Perform(WM_TIMER, 1);
    rows = T.M->RecNo() - before;
    interval = G->ScrollTimerInterval();
  };
  int rows = 0, interval = 0;
  // Worked numbers: 5 pixels out moves 0 rows and sets 125 ms; 13 pixels moves 2 rows at 10 ms; 60
  // pixels moves 8 rows, still at 10 ms.
  tick(5, rows, interval);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(interval, 125);
  tick(13, rows, interval);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(interval, 10) << "never faster than the window system's timers";
  tick(60, rows, interval);
  EXPECT_EQ(rows, 8);
  EXPECT_EQ(interval, 10);
  // Releasing the button stops the scroll timer.
  MouseInput(G, miUp, mbLeft, {press.X, area.Bottom + 59});
  EXPECT_EQ(G->ScrollTimerInterval(), -1);
}

TEST_F(Events, TheThumbGoesToTheRecordOfItsNumber) {
  T.Fill(50);
  Make({{"FIO", 120}}, 400, 200);
  // The bar is owned by the form and placed on it, and it becomes the grid's vertical scroll bar.
  auto* bar = new TScrollBar(S->Form.get());
  bar->SetKind(sbVertical);
  bar->SetParent(S->Form.get());
  G->VertScrollBar()->SetExtScrollBar(bar);
  EXPECT_EQ(bar->Min(), 1);
  // The range runs from 1 to 50 plus the page size minus 1, so a thumb position up to 50 is a
  // record number.
  EXPECT_EQ(bar->Max(), 50 + bar->PageSize() - 1);
  bar->SetPosition(23);
  G->Perform(WM_VSCROLL, SB_THUMBPOSITION);
  EXPECT_EQ(T.M->RecNo(), 23);
  EXPECT_EQ(bar->Position(), 23);
  bar->SetPosition(1);
  G->Perform(WM_VSCROLL, SB_THUMBPOSITION);
  EXPECT_EQ(T.M->RecNo(), 1);
  bar->SetPosition(bar->Max());
  G->Perform(WM_VSCROLL, SB_THUMBPOSITION);
  EXPECT_EQ(T.M->RecNo(), 50);
  G->Perform(WM_VSCROLL, SB_TOP);
  EXPECT_EQ(T.M->RecNo(), 1);
  // From the first record, one line down lands on the record just under the last shown row, that
  // is 1 plus the data link's record count.
  G->Perform(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(T.M->RecNo(), 1 + G->DataLink()->RecordCount()) << "to the record under the last row";
}

TEST_F(Events, CtrlFOpensTheFindDialog) {
  T.Fill(3);
  Make({{"FIO", 120}});
  int opened = 0;
  TCustomDBGridEh* with = nullptr;
  // The lambda stands in for the find dialog, counting calls and keeping the grid it was given.
  SetExecuteDBGridEhFindDialogProc([&](TCustomDBGridEh* grid, const AnsiString&, TColumnsEhList*, bool) {
    ++opened;
    with = grid;
  });
  KeyClick('F', {ssCtrl});
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(with, G);
  G->SetOptionsEh(G->OptionsEh() - TDBGridEhOptions{dghDialogFind});
  KeyClick('F', {ssCtrl});
  EXPECT_EQ(opened, 1);
  // The lambda captures locals by reference, so it is removed before they go out of scope.
  SetExecuteDBGridEhFindDialogProc(nullptr);
}

TEST_F(Events, DraggingOverCellsSelectsARectangleThatCtrlCCopies) {
  T.Fill(6);
  Make({{"FIO", 120}, {"ADDRESS", 140}, {"SUM", 80}});
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  G->SetOptions(G->Options() - TDBGridOptions{dgEditing});
  G->SetEditActions({geaCopyEh});
  const int top = G->TitleOffset();
  // The drag runs from data column 0 on the second row to data column 1 on the fourth, covering
  // three records.
  MouseInput(G, miDown, mbLeft, CellPoint(1, top + 1), {ssLeft});
  MouseInput(G, miMove, mbLeft, CellPoint(2, top + 2), {ssLeft});
  MouseInput(G, miMove, mbLeft, CellPoint(2, top + 3), {ssLeft});
  MouseInput(G, miUp, mbLeft, CellPoint(2, top + 3));
  ASSERT_EQ(G->SelectionType(), gstRectangle);
  EXPECT_EQ(G->Selection()->Rect()->LeftCol(), 0);
  EXPECT_EQ(G->Selection()->Rect()->RightCol(), 1);
  Clipboard()->Clear();
  // geaCopyEh lets Ctrl+C copy the selected rectangle as text, with one line per record.
  KeyClick('C', {ssCtrl});
  const AnsiString text = Clipboard()->AsText();
  EXPECT_NE(text.find(T.F("FIO")->AsString()), AnsiString::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "three records";
}
