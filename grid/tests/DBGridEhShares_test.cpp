// Every operation that the grid's two halves call of each other, called through the interfaces
// and types of the shares header on a grid over an in-memory table in a shown form.
#include "controls/ToolCtrlsEh.h"
#include "framework/base/Services.h"
#include "framework/ui/UiInput.h"
#include "grid/DBGridEhShares.h"
#include "grid/tests/GridFixture.h"

using namespace gridtest;

namespace {
// Fixture shared by the tests below. It builds a form holding a two-column grid over a
// three-record table with fields NAME and AGE.
class Shares : public GridTest {
 protected:
  // Fields are added before Open. The cursor is put back on the first record so every test starts
  // at RecNo 1. The form is shown and messages are processed so the grid has laid out before a
  // test body runs.
  void SetUp() override {
    GridTest::SetUp();
    AddField<TStringField>(T.M, "NAME", 20);
    AddField<TIntegerField>(T.M, "AGE");
    T.M->Open();
    // Record i gets NAME "n" plus its digit and AGE i, so i=2 gives "n2" and 2.
    for (int i = 1; i <= 3; ++i) T.Add({{"NAME", Variant(AnsiString("n") + char('0' + i))}, {"AGE", Variant(i)}});
    T.M->First();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(50, 50, 400, 300);
    // The form owns the grid, so destroying the form frees it and Grid is never deleted on its
    // own.
    Grid = new TDBGridEh(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(0, 0, 380, 250);
    Grid->Columns()->Add()->SetFieldName("NAME");
    Grid->Columns()->Add()->SetFieldName("AGE");
    Grid->SetDataSource(T.Source);
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    // Reset before the base teardown, so the grid and its data link go away while the table still
    // exists.
    Form.reset();
    GridTest::TearDown();
  }
  TTable T;
  std::unique_ptr<TForm> Form;
  TDBGridEh* Grid = nullptr;
};
}  // namespace

// Calls each operation the control side uses, through an IGridCoreEh reference rather than the
// grid type.
TEST_F(Shares, WhatTheControlCallsOfTheCore) {
  IGridCoreEh& core = *Grid;
  TGridDataLinkEh* link = core.DataLink();
  ASSERT_TRUE(link->Active());
  // Clearing the mapping and asking for it again gives one mapped field per column, two here.
  link->ClearMapping();
  core.DefineFieldMap();
  EXPECT_EQ(link->FieldCount(), 2);
  EXPECT_FALSE(link->DefaultFields());  // the table has persistent fields

  // The first acquisition takes the lock and a second one while it is held is refused. BeginLayout
  // then brings the count to 2, and the two end calls each release one, back to 0.
  ASSERT_TRUE(core.AcquireLayoutLock());
  EXPECT_FALSE(core.AcquireLayoutLock());
  core.BeginLayout();
  EXPECT_EQ(core.LayoutLock(), 2);
  core.EndUpdateLayout();
  core.EndLayout();
  EXPECT_EQ(core.LayoutLock(), 0);
  link->ClearMapping();
  // After a second post the mapping is rebuilt only once messages are handled, so the check polls
  // up to the 1000 limit.
  core.PostDeferredLayout();
  core.PostDeferredLayout();  // one waits at most
  EXPECT_TRUE(WaitUntil([&] { return link->FieldCount() == 2; }, 1000));
  EXPECT_GE(core.EditButtonWidth(), 0);
  EXPECT_GE(core.EditButtonHeight(), 0);

  // Cell 1,1 is the target for the drawing calls, which are checked only for running, apart from
  // the text size.
  const TRect cell = Grid->CellRect(1, 1);
  core.DrawCell(1, 1, cell, {});
  EXPECT_FALSE(core.ThemedFixedLook());
  core.WriteCellText(Grid->Canvas(), cell, true, 2, 2, "text", taLeftJustify, tlTop, false, false, 0, 0, false);
  EXPECT_GT(core.VerticalTextSize(Grid->Canvas(), "text").cy, 0);
  core.DrawEditButton(Grid->Columns()->Items(0), Grid->Canvas(), cell, false, true, false);
  EXPECT_FALSE(core.ColumnUseRightToLeftReading(Grid->Columns()->Items(0)));
  EXPECT_FALSE(core.ColumnUseRightToLeftAlignment(Grid->Columns()->Items(0)));

  EXPECT_TRUE(core.AcquireFocus());
  core.ClearSelection();
  // Starting at RecNo 1: MoveBy 1 gives 2, NextRow gives 3, PriorRow gives 2, and MoveBy with its
  // last flag set gives 3.
  core.MoveBy(false, 1, false, false);
  EXPECT_EQ(T.M->RecNo(), 2);
  core.NextRow(false);
  EXPECT_EQ(T.M->RecNo(), 3);
  core.PriorRow(false);
  EXPECT_EQ(T.M->RecNo(), 2);
  core.MoveBy(false, 1, false, true);
  EXPECT_EQ(T.M->RecNo(), 3);
  // NextColumn from data column 0 selects AGE at index 1. Making data column 0 visible selects it
  // again.
  core.SelectDataColumn(0);
  core.NextColumn(true);
  EXPECT_EQ(core.SelectedIndex(), 1);
  EXPECT_EQ(core.SelectedField(), T.F("AGE"));
  core.MakeColVisible(core.DataToRawColumn(0));
  EXPECT_EQ(core.SelectedIndex(), 0);
  EXPECT_EQ(core.RawToDataColumn(core.DataToRawColumn(1)), 1);
  {
    // The scripted box answers Cancel, so deletion is refused after exactly one prompt with the
    // shown text.
    TScriptedMessageBoxes boxes;
    boxes.Answer(mrCancel);
    EXPECT_FALSE(core.ConfirmDelete());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Delete record?");
  }
  EXPECT_FALSE(core.EnterFilterRow({ssCtrl}));  // no filter row shown
  TColumnEh* clicked = nullptr;
  Grid->OnCellClick = [&](TColumnEh* c) { clicked = c; };
  core.CellClick(Grid->Columns()->Items(1));
  EXPECT_EQ(clicked, Grid->Columns()->Items(1));
  core.InvalidateCell(1, 1);
  core.InvalidateRow(1);
  // The largest top-left row is at least 1 here.
  EXPECT_GE(core.MaxTopLeft().Y, 1);

  // Every grid starts on the default style. Setting an own style registers the grid with it, and
  // setting null while own still exists returns to the default.
  TDBGridEhStyle* style = core.Style();
  ASSERT_EQ(style, DefaultDBGridEhStyle());
  EXPECT_TRUE(style->RowFocusFrame());
  TDBGridEhStyle own;
  core.SetStyle(&own);
  EXPECT_TRUE(own.IsGridRegistered(Grid));
  core.SetStyle(nullptr);
  EXPECT_EQ(core.Style(), style);
  EXPECT_NE(core.ColCellParams(), nullptr);
}

// Calls each operation the core side uses, through an IGridControlEh reference.
TEST_F(Shares, WhatTheCoreCallsOfTheControl) {
  IGridControlEh& control = *Grid;
  control.InternalLayout();
  // One title row plus three records gives 4.
  EXPECT_EQ(Grid->RowCount(), 1 + 3);
  // The caller owns the returned settings object, so unique_ptr frees it.
  std::unique_ptr<TDBGridEhScrollBar> bar(control.CreateScrollBarSettings(sbVertical));
  EXPECT_EQ(bar->Kind(), sbVertical);
  control.UpdateScrollAndFooter();
  // A negative line count is stored as 0.
  control.SetRowLines(-2);
  EXPECT_EQ(control.RowLines(), 0);
  control.SetRowLines(2);
  EXPECT_EQ(control.RowLines(), 2);

  control.LinkActive(true);
  control.Scroll(0);
  control.RecordChanged(nullptr);
  EXPECT_FALSE(control.VirtualRecordsMode());

  // The editor's pending text reaches the current column's field.
  control.SetSelectedIndex(0);
  T.M->Edit();
  // The editor text and key value read back as set. UpdateData writes the text into the selected
  // column's field, NAME, while the table is in edit state.
  control.SetEditText("zz");
  EXPECT_EQ(control.EditText(), "zz");
  control.SetEditKeyValue(Variant(5));
  EXPECT_EQ(control.EditKeyValue(), Variant(5));
  control.UpdateData();
  EXPECT_EQ(T.F("NAME")->AsString(), "zz");
  T.M->Post();
  EXPECT_TRUE(control.AllowedUpdate());
  // With no operations allowed, AllowedUpdate turns false and the editor will not open until
  // alopUpdateEh is allowed again.
  Grid->SetAllowedOperations({});
  EXPECT_FALSE(control.AllowedUpdate());

  control.SelectFieldColumn(T.F("AGE"));
  EXPECT_EQ(Grid->SelectedIndex(), 1);
  EXPECT_FALSE(control.EditorIsShowing());
  Grid->SetFocus();
  control.ShowCellEditor();
  EXPECT_FALSE(control.EditorIsShowing()) << "no operation allowed: nothing to edit";
  Grid->SetAllowedOperations({alopUpdateEh});
  control.ShowCellEditor();
  EXPECT_TRUE(control.EditorIsShowing());
  EXPECT_EQ(control.InplaceEditor(), Grid->InplaceEditor());
  EXPECT_TRUE(control.IsGridFocused());

  // The position comes back with its row.
  T.M->First();
  T.M->Next();
  // The bookmark is taken on record 2, so restoring it after Last returns there.
  control.SaveBookmark();
  T.M->Last();
  control.RestoreBookmark();
  EXPECT_EQ(T.M->RecNo(), 2);
  // The row two below the title holds record 3 (AGE 3). RestoreActiveRecord goes back to the
  // current record 2, whose row is one below the title.
  control.SetActiveRecordForRow(Grid->TitleOffset() + 2);
  EXPECT_EQ(T.F("AGE")->AsInteger(), 3);
  control.RestoreActiveRecord();
  EXPECT_EQ(T.F("AGE")->AsInteger(), 2);
  EXPECT_TRUE(control.IsActiveRecordRow(Grid->TitleOffset() + 1));

  EXPECT_EQ(control.FooterValueText(0, 0), "");
  // Each handler must fire exactly once, so the four counters sum to 4.
  int cellParams = 0, footerParams = 0, selections = 0, buttons = 0;
  Grid->OnGetCellParams = [&](TObject*, TColumnEh*, TFont*, TColor& b, TGridDrawState) {
    ++cellParams;
    b = clRed;
  };
  Grid->OnGetFooterParams = [&](TObject*, int, int, TColumnEh*, TFont*, TColor&, TAlignment& a, TGridDrawState,
                                AnsiString& t) {
    ++footerParams;
    a = taCenter;
    t = "f";
  };
  Grid->OnSelectionChanged = [&](TObject*) { ++selections; };
  Grid->OnEditButtonClick = [&](TObject*) { ++buttons; };
  TFont font;
  TColor back = clWhite;
  control.GetCellParams(Grid->Columns()->Items(0), &font, back, {});
  EXPECT_EQ(back, clRed);
  TAlignment align = taLeftJustify;
  AnsiString text;
  control.GetFooterParams(0, 0, Grid->Columns()->Items(0), &font, back, align, {}, text);
  EXPECT_EQ(text, "f");
  control.SelectionChanged();
  control.EditButtonClick();
  EXPECT_EQ(cellParams + footerParams + selections + buttons, 4);
  // A fixed cell is drawn in 3D.
  EXPECT_TRUE(control.IsCell3D(0, 0, {gdFixed}));
  control.Paint3DFrame(Grid->Canvas(), Grid->CellRect(1, 1), false, true);
  int left = -1, right = -1, image = -1;
  control.GetTitleTextMargins(1, 0, left, right, image);
  EXPECT_EQ(image, 0);
  control.DrawFilterCell(1, 0, Grid->CellRect(1, 0), {gdFixed});
  control.ChangeGridOrientation(false);
  control.OptimizeColsWidth(Grid->Columns()->Items(0));
  // An empty search text still starts incremental search, and StopIncSearch ends it.
  control.DoIncSearch("", -1, 0);
  EXPECT_TRUE(control.InIncSearch());
  control.StopIncSearch();
  EXPECT_FALSE(control.InIncSearch());
}

// Exercises the column, list, selection, title-tree and filter types directly.
TEST_F(Shares, TheSharedTypes) {
  // Columns, titles and their collection.
  TColumnEh* name = Grid->Columns()->Items(0);
  EXPECT_EQ(name->Field(), T.F("NAME"));
  EXPECT_TRUE(name->CanModify(false));
  EXPECT_GT(name->EditButtonsWidth() + 1, 0);
  // With no footers, any index falls back to Footer(). Once one is added, index 0 returns it.
  EXPECT_EQ(name->UsedFooter(3), name->Footer());
  name->Footers()->Add();
  EXPECT_EQ(name->UsedFooter(0), name->Footers()->Items(0));
  EXPECT_EQ(name->LookupDataSet(), nullptr);
  T.M->Edit();
  // Setting the value while in edit changes the displayed text. Cancel then discards it.
  name->UpdateDataValues("abc", Variant::MakeNull(), true);
  EXPECT_EQ(name->DisplayText(), "abc");
  T.M->Cancel();
  EXPECT_TRUE(Grid->Columns()->IsCustomized());
  Grid->Columns()->ResetCachedState();
  EXPECT_NE(name->STFilter(), nullptr);
  // An up marker on the only sorted column gives sort index 1.
  name->Title()->SetSortMarker(smUpEh);
  EXPECT_EQ(name->Title()->SortIndex(), 1);

  // Lists of columns.
  TColumnsEhList list;
  list.Add(name);
  list.Add(Grid->Columns()->Items(1));
  // After the exchange name sits at index 1, which Remove returns. Reading index 0 of the emptied
  // list throws EListError.
  list.Exchange(0, 1);
  EXPECT_EQ(list.IndexOf(name), 1);
  EXPECT_EQ(list.Remove(name), 1);
  EXPECT_EQ(list.Count(), 1);
  list.Clear();
  EXPECT_THROW(list.Items(0), EListError);

  // The selected rows and their cells.
  T.M->First();
  T.M->Next();
  // Selecting record 2 gives a rectangle one row high, at the title offset plus the active record,
  // running to the last column.
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  EXPECT_TRUE(Grid->SelectedRows()->CurrentRowSelected());
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstRecordBookmarks);
  const TGridRect rows = Grid->SelectedRows()->SelectedRowsRect();
  EXPECT_EQ(rows.Top, Grid->TitleOffset() + Grid->DataLink()->ActiveRecord());
  EXPECT_EQ(rows.Top, rows.Bottom);
  EXPECT_EQ(rows.Right, Grid->ColCount() - 1);
  Grid->SelectedRows()->Clear();
  // An empty selection reports -1 on all four sides.
  EXPECT_EQ(Grid->SelectedRows()->SelectedRowsRect(), (TGridRect{-1, -1, -1, -1}));

  // The title tree's parents, the defaults, the footers, the filter vocabulary.
  Grid->SetUseMultiTitle(true);
  // Captions without a separator put each leaf directly under the head tree root.
  EXPECT_EQ(Grid->LeafFieldArr()[0]->Parent, Grid->HeadTree());
  EXPECT_FALSE(Grid->ColumnDefValues()->Title()->TitleButton());
  EXPECT_EQ(Grid->SumList()->Active(), false);
  EXPECT_FALSE(Grid->STFilter()->Visible());
  EXPECT_EQ(STFilterOperatorsStrsEh[fopNotIn], "!In");
  EXPECT_EQ(STFilterOperatorsSQLStrsEh[fopNotNull], "IS NOT NULL");
  // The operator name table has 16 entries.
  EXPECT_EQ(std::size(STFilterOperatorsStrsEh), 16u);
  TSTFilterExpressionEh e;
  EXPECT_TRUE(e.Operand1.IsNull());
  EXPECT_EQ(e.Operator1, fopNone);
  EXPECT_EQ(CM_DEFERLAYOUTEH, 1124u);
  EXPECT_GT(FlatButtonWidth(), 0);
  // The flat button width is either odd or equal to the system vertical scroll bar width.
  EXPECT_EQ(FlatButtonWidth() % 2 == 1 || FlatButtonWidth() == GetSystemMetrics(SM_CXVSCROLL), true);
}
