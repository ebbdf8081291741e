// The filter row's editor on a shown grid: a click on a filter cell opens it with the caret
// where the click fell, Tab moves it between the cells, the style's apply set applies the filter
// on a change, on leaving and on choosing a value from the list, the footers count only the
// records an applied filter leaves, an expression set from code shows in the open editor, a
// row-select grid scrolls the edited filter cell into view, and the cell parameters colour the
// filter cells.
#include <string>
#include <vector>

#include "framework/data/tests/TestDataSet.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEhFilterEdit.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

class FilterEditor : public DrivenGridTest {
 protected:
  void MakeFiltered(std::initializer_list<std::pair<const char*, int>> columns) {
    Make(5, columns);
    G->STFilter()->SetVisible(true);
    Application->ProcessMessages();
  }
  TPoint FilterPoint(int dataCol) { return CellPoint(G->DataToRawColumn(dataCol), G->TitleOffset() - 1); }
  TInplaceFilterEditEh* E() { return G->FilterEdit(); }
  bool EditorOpenOn(int dataCol) {
    return G->FilterEditMode() && G->FilterCol() == dataCol && E() && E()->Visible();
  }
};

}  // namespace

TEST_F(FilterEditor, AClickOnAFilterCellOpensItsEditorWithTheCaretThere) {
  MakeFiltered({{"FIO", 120}, {"ADDRESS", 120}, {"SUM", 80}});
  G->Columns()->Items(0)->STFilter()->SetExpressionText("Иванов"_a);
  ClickAt(FilterPoint(0));
  ASSERT_TRUE(EditorOpenOn(0));
  EXPECT_NE(E()->Text().find("Иванов"_a), AnsiString::npos);
  // The click fell right of the text: the caret after the last letter, nothing selected.
  EXPECT_EQ(E()->SelStart(), static_cast<int>(E()->Text().size()));
  EXPECT_EQ(E()->SelLength(), 0);

  // The left edge puts it before the first letter; another cell moves the editor there.
  const TRect cell = G->CellRect(G->DataToRawColumn(0), G->TitleOffset() - 1);
  MouseClick(E(), E()->ScreenToClient(G->ClientToScreen(TPoint{cell.Left + 3, (cell.Top + cell.Bottom) / 2})));
  Application->ProcessMessages();
  EXPECT_EQ(E()->SelStart(), 0);
  ClickAt(FilterPoint(2));
  EXPECT_TRUE(EditorOpenOn(2));
  EXPECT_NE(G->Columns()->Items(0)->STFilter()->ExpressionText().find("Иванов"_a), AnsiString::npos)
      << "the left cell kept its text";
  // A right click opens the editor too.
  ClickAt(FilterPoint(1));
  EXPECT_TRUE(EditorOpenOn(1));
}

TEST_F(FilterEditor, APressDraggedFromAFilterCellOpensItsEditorAndMovesNoColumn) {
  MakeFiltered({{"FIO", 100}, {"ADDRESS", 100}, {"SUM", 80}});
  const TPoint fio = FilterPoint(0);
  MouseInput(G, miDown, mbLeft, fio, {ssLeft});
  MouseInput(G, miMove, mbLeft, FilterPoint(2), {ssLeft});
  MouseInput(G, miUp, mbLeft, FilterPoint(2));
  Application->ProcessMessages();
  EXPECT_TRUE(EditorOpenOn(0));
  EXPECT_EQ(G->Columns()->Items(0)->FieldName(), "FIO");
  EXPECT_EQ(G->Columns()->Items(1)->FieldName(), "ADDRESS");
}

TEST_F(FilterEditor, TabMovesBetweenTheFilterCells) {
  MakeFiltered({{"FIO", 100}, {"ADDRESS", 100}, {"SUM", 80}});
  ClickAt(FilterPoint(0));
  ASSERT_TRUE(EditorOpenOn(0));
  Press(VK_TAB);
  EXPECT_TRUE(EditorOpenOn(1));
  Press(VK_TAB);
  EXPECT_TRUE(EditorOpenOn(2));
  Press(VK_TAB);
  EXPECT_TRUE(EditorOpenOn(0)) << "the last cell wraps to the first";
  Press(VK_TAB, {ssShift});
  EXPECT_TRUE(EditorOpenOn(2));
  EXPECT_EQ(E()->Text(), "") << "no tab typed into the text";

  // Without dgTabs the key stays out of the filter row.
  G->SetOptions(G->Options() - TDBGridOptions{dgTabs});
  ClickAt(FilterPoint(1));
  Press(VK_TAB);
  EXPECT_NE(G->FilterCol(), 2);
}

TEST_F(FilterEditor, TheApplySetAppliesOnChangeExitAndCloseUp) {
  // A list of names for the FIO cell's drop-down.
  TTable names;
  AddField<TStringField>(names.M, "NAME", 30);
  names.M->Open();
  for (const char* n : {"Иванов 1", "Петров 2"}) names.Add({{"NAME", Utf8ToAnsi(n)}});
  MakeFiltered({{"FIO", 120}, {"ADDRESS", 100}});
  TSTColumnFilterEh* filter = G->Columns()->Items(0)->STFilter();
  filter->SetListSource(names.Source);
  filter->SetListField("NAME");
  filter->SetKeyField("NAME");
  TDBGridEhStyle style;
  G->SetStyle(&style);
  int applied = 0;
  G->OnApplyFilter = [&](TObject*) { ++applied; };

  // An empty set: typing, leaving and choosing apply nothing.
  ClickAt(FilterPoint(0));
  ASSERT_TRUE(EditorOpenOn(0));
  Press('A', {}, "a");
  Press(VK_DOWN);
  EXPECT_EQ(applied, 0);

  style.SetFilterApplyEvents({faeChangeEh});
  ClickAt(FilterPoint(0));
  Press('B', {}, "b");
  Press('C', {}, "c");
  EXPECT_EQ(applied, 2) << "each change of the text";
  EXPECT_NE(E()->Text().find("bc"), AnsiString::npos) << "typing goes on in the text: " << E()->Text();
  EXPECT_EQ(E()->SelLength(), 0);

  style.SetFilterApplyEvents({faeExitEh});
  applied = 0;
  Press('D', {}, "d");
  EXPECT_EQ(applied, 0);
  Press(VK_DOWN);
  EXPECT_EQ(applied, 1) << "leaving the cell";

  style.SetFilterApplyEvents({faeCloseUpEh});
  applied = 0;
  ClickAt(FilterPoint(0));
  E()->OpenList();
  int value = -1;
  for (int i = 0; i < E()->Items()->Count(); ++i)
    if (E()->ItemCode(i) == fsiValueEh && E()->Items()->Strings(i) == Utf8ToAnsi("Петров 2")) value = i;
  ASSERT_GE(value, 0);
  E()->CloseList(value);
  EXPECT_EQ(E()->Text(), Utf8ToAnsi("Петров 2"));
  EXPECT_EQ(applied, 1) << "choosing a value from the list";
  EXPECT_TRUE(EditorOpenOn(0));
}

TEST_F(FilterEditor, AppliedFilterLeavesTheFootersCountingWhatShows) {
  MakeFiltered({{"FIO", 120}, {"SUM", 100}});
  // A data set filtered already; the handler hides records without touching Filter or Filtered,
  // and reads them again.
  auto* ds = new TTestDataSet(S->Form.get());
  ds->AddField("FIO", ftString, 20).AddField("SUM", ftFloat);
  for (int i = 1; i <= 5; ++i) ds->AddRecord({Variant(AnsiString("N") + IntToStr(i)), Variant(100.0 * i)});
  bool onlyEven = false;
  ds->OnFilterRecord = [&](TDataSet* d, bool& accept) {
    accept = !onlyEven || static_cast<int>(d->FieldByName("SUM")->AsFloat()) % 200 == 0;
  };
  ds->SetFiltered(true);
  ds->Open();
  auto* source = new TDataSource(S->Form.get());
  source->SetDataSet(ds);
  G->SetDataSource(source);
  G->Columns()->Items(1)->Footer()->SetValueType(fvtSum);
  G->SetFooterRowCount(1);
  G->SumList()->SetActive(true);
  EXPECT_EQ(G->FooterValueText(0, 1), FloatToStr(1500.0));
  G->OnApplyFilter = [&](TObject*) {
    onlyEven = true;
    ds->Refresh();
  };
  ClickAt(FilterPoint(0));
  Press(VK_RETURN);
  EXPECT_EQ(G->FooterValueText(0, 1), FloatToStr(600.0)) << "the sum of the two records left";
}

TEST_F(FilterEditor, AnExpressionSetFromCodeShowsInTheOpenEditor) {
  MakeFiltered({{"SUM", 100}, {"FIO", 120}});
  ClickAt(FilterPoint(0));
  ASSERT_TRUE(EditorOpenOn(0));
  G->Columns()->Items(0)->STFilter()->SetExpressionText(">5");
  EXPECT_EQ(E()->Text(), "> 5");
  // Another column's expression leaves the open editor alone.
  G->Columns()->Items(1)->STFilter()->SetExpressionText("Петров"_a);
  EXPECT_EQ(E()->Text(), "> 5");
}

TEST_F(FilterEditor, ARowSelectGridScrollsTheFilterColumnIntoView) {
  MakeFiltered({{"FIO", 200}, {"ADDRESS", 200}, {"SUM", 200}, {"RSUM", 200}});
  G->SetOptions(G->Options() + TDBGridOptions{dgRowSelect});
  Application->ProcessMessages();
  ASSERT_EQ(G->LeftCol(), G->DataToRawColumn(0));
  G->ShowFilterEdit(3);
  EXPECT_GT(G->LeftCol(), G->DataToRawColumn(0));
  EXPECT_TRUE(EditorOpenOn(3));
}

TEST_F(FilterEditor, AClickOnAFilterCellEndsAColumnSelection) {
  MakeFiltered({{"FIO", 120}, {"SUM", 100}});
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  const TRect title = G->CellRect(G->DataToRawColumn(1), 0);
  ClickAt({(title.Left + title.Right) / 2, title.Bottom - 3});
  ASSERT_EQ(G->SelectionType(), gstColumns);
  ClickAt(FilterPoint(0));
  EXPECT_EQ(G->SelectionType(), gstNon);
  EXPECT_TRUE(EditorOpenOn(0));
}

TEST_F(FilterEditor, TheCellParametersColourTheFilterCells) {
  MakeFiltered({{"FIO", 120}, {"SUM", 100}});
  G->OnGetCellParams = [](TObject*, TColumnEh* column, TFont*, TColor& background, TGridDrawState) {
    if (column->FieldName() == "SUM") background = clYellow;
  };
  G->Invalidate();
  Application->ProcessMessages();
  TGridPicture p(G);
  const TRect sum = G->CellRect(G->DataToRawColumn(1), G->TitleOffset() - 1);
  const TRect fio = G->CellRect(G->DataToRawColumn(0), G->TitleOffset() - 1);
  EXPECT_EQ(p.At(sum.Left + 4, sum.Top + 3), ColorToRGB(clYellow));
  EXPECT_EQ(p.At(fio.Left + 4, fio.Top + 3), ColorToRGB(TCustomDBGridEh::LightenColor(G->FixedColor(), 8)));
}

TEST_F(FilterEditor, TypingADifferentTextMarksTheCellEdited) {
  MakeFiltered({{"SUM", 100}, {"FIO", 120}});
  G->Columns()->Items(0)->STFilter()->SetExpressionText(">5");
  ClickAt(FilterPoint(0));
  ASSERT_TRUE(EditorOpenOn(0));
  EXPECT_FALSE(G->FilterCellEdited(0)) << "the cell's own text loaded";
  Press('1', {}, "1");
  EXPECT_TRUE(G->FilterCellEdited(0));
  Press(VK_BACK, {}, "\b");
  EXPECT_FALSE(G->FilterCellEdited(0)) << "back to the cell's text";
  EXPECT_FALSE(G->FilterCellEdited(1));
}

TEST_F(FilterEditor, ACellFilteredByAKeyOpensShowingTheKeyThroughTheListsKeys) {
  // The kinds of record, by their codes.
  TTable kinds;
  AddField<TIntegerField>(kinds.M, "ID");
  AddField<TStringField>(kinds.M, "NAME", 30);
  kinds.M->Open();
  int id = 1;
  for (const char* n : {"Пособие", "Выплата", "Компенсация"}) kinds.Add({{"ID", Variant(id++)}, {"NAME", Utf8ToAnsi(n)}});
  MakeFiltered({{"RNUM", 120}, {"FIO", 120}});
  TSTColumnFilterEh* filter = G->Columns()->Items(0)->STFilter();
  filter->SetListSource(kinds.Source);
  filter->SetListField("NAME");
  filter->SetKeyField("ID");
  kinds.M->First();  // the list's keys and texts are read
  filter->SetExpressionText("Компенсация"_a);
  ASSERT_EQ(filter->Value().ToInt(), 3);

  ClickAt(FilterPoint(0));
  ASSERT_TRUE(EditorOpenOn(0));
  ASSERT_TRUE(E()->ShowsKey());
  ASSERT_EQ(E()->KeyItems()->Count(), 3);
  EXPECT_EQ(E()->KeyItems()->Strings(0), "1");
  EXPECT_EQ(E()->KeyItems()->Strings(2), "3");
  EXPECT_EQ(VarToStr(E()->Value()), "3");
  EXPECT_EQ(E()->Text(), "Компенсация"_a);
  EXPECT_FALSE(G->FilterCellEdited(0));

  // The plain cell beside it: no key items, and its value starts empty.
  Press(VK_TAB);
  ASSERT_TRUE(EditorOpenOn(1));
  EXPECT_FALSE(E()->ShowsKey());
  EXPECT_EQ(VarToStr(E()->Value()), "");
  EXPECT_EQ(E()->Text(), "");

  // Back on the key's cell, typing edits the expression freely, as in any filter cell.
  Press(VK_TAB, {ssShift});
  ASSERT_TRUE(EditorOpenOn(0));
  ASSERT_TRUE(E()->ShowsKey());
  Press('X', {}, "x");
  EXPECT_FALSE(E()->ShowsKey());
  EXPECT_EQ(E()->Text(), "x") << "the typed letter took the place of the selected text";
  EXPECT_TRUE(G->FilterCellEdited(0));

  // An expression set from code reaches an editor showing a key, though it names no list entry.
  Press(VK_TAB);
  filter->SetExpressionText("Выплата"_a);
  Press(VK_TAB, {ssShift});
  ASSERT_TRUE(E()->ShowsKey());
  EXPECT_EQ(VarToStr(E()->Value()), "2");
  filter->SetExpressionText("Пенсия"_a);
  EXPECT_FALSE(E()->ShowsKey());
  EXPECT_EQ(E()->Text(), filter->GetFilterText());
}
