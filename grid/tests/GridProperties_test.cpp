// The grid's properties and editing aids on a shown grid: selected columns show their titles
// and footers selected, the least fitted width lays the columns out at once, fitting a selected
// column's width fits every selected column (a footer's text measured as drawn), the previous
// record's value comes by Ctrl+' without the editing option, and the owned settings objects take
// assigned values.
#include "framework/ui/WinApi.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

class Properties : public DrivenGridTest {
 protected:
  // A press in the lowest pixels of a title, where columns are selected.
  TPoint TitleFoot(int dataCol) {
    const TRect r = G->CellRect(G->DataToRawColumn(dataCol), 0);
    return {(r.Left + r.Right) / 2, r.Bottom - 3};
  }
  int Width(int dataCol) { return G->Columns()->Items(dataCol)->Width(); }
};

}  // namespace

TEST_F(Properties, SelectedColumnsShowTheirTitlesAndFootersSelected) {
  Make(3, {{"FIO", 100}, {"ADDRESS", 100}, {"SUM", 80}});
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  G->SetFooterRowCount(1);
  Application->ProcessMessages();
  ClickAt(TitleFoot(1));
  ASSERT_EQ(G->SelectionType(), gstColumns);
  const int raw = G->DataToRawColumn(1);
  const int footerRow = G->RowCount() - 1;
  EXPECT_TRUE(G->IsCellSelected(raw, 0));
  EXPECT_TRUE(G->IsCellSelected(raw, footerRow));
  EXPECT_FALSE(G->IsCellSelected(raw - 1, 0));
  EXPECT_FALSE(G->IsCellSelected(raw + 1, footerRow));

  // The selected column's title is drawn in another colour than its neighbours'.
  TGridPicture p(G);
  auto titleColour = [&](int dataCol) {
    const TRect r = G->CellRect(G->DataToRawColumn(dataCol), 0);
    return p.At(r.Left + 3, r.Top + 3);
  };
  EXPECT_EQ(titleColour(0), titleColour(2));
  EXPECT_NE(titleColour(1), titleColour(0));
}

TEST_F(Properties, TheLeastFittedWidthLaysTheColumnsOutAtOnce) {
  Make(3, {{"FIO", 100}, {"ADDRESS", 100}});
  G->SetAutoFitColWidths(true);
  Application->ProcessMessages();
  const int before = Width(0);
  G->SetMinAutoFitWidth(1200);
  EXPECT_GT(Width(0), before);
  EXPECT_GE(Width(0) + Width(1), 1100);
}

TEST_F(Properties, FittingASelectedColumnFitsEverySelectedColumn) {
  Make(3, {{"RNUM", 150}, {"RCOEF", 150}, {"RSUM", 150}});
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  G->SetOptionsEh(G->OptionsEh() + TDBGridEhOptions{dghDblClickOptimizeColWidth});
  ClickAt(TitleFoot(0));
  ClickAt(TitleFoot(1), {ssShift});
  ASSERT_EQ(G->SelectionType(), gstColumns);
  const TRect title = G->CellRect(G->DataToRawColumn(0), 0);
  MouseDoubleClick(G, {title.Right - 1, title.Top + 3});
  Application->ProcessMessages();
  EXPECT_LT(Width(0), 150);
  EXPECT_LT(Width(1), 150);
  EXPECT_EQ(Width(2), 150);
}

TEST_F(Properties, CtrlQuoteCopiesThePreviousValueWithoutTheEditingOption) {
  Make(3, {{"FIO", 120}, {"ADDRESS", 120}});
  G->SetOptions(G->Options() - TDBGridOptions{dgEditing});
  Press(VK_DOWN);
  Press(222, {ssCtrl});
  EXPECT_EQ(T.F("FIO")->AsString(), Utf8ToAnsi("Иванов 1"));
  T.M->Cancel();
  // A column that cannot be modified takes nothing.
  G->Columns()->Items(0)->SetReadOnly(true);
  Press(222, {ssCtrl});
  EXPECT_EQ(T.F("FIO")->AsString(), Utf8ToAnsi("Петров 2"));
}

TEST_F(Properties, OwnedSettingsTakeAssignedValuesAndTheFieldsAreListed) {
  Make(1, {{"FIO", 120}});
  TSTDBGridEhFilter* own = G->STFilter();
  TSTDBGridEhFilter filter(nullptr);
  filter.SetVisible(true);
  G->SetSTFilter(&filter);
  EXPECT_EQ(G->STFilter(), own);
  EXPECT_TRUE(own->Visible());

  TDBGridEhSumList* sums = G->SumList();
  TDBGridEhSumList given(nullptr);
  given.SetExternalRecalc(true);
  G->SetSumList(&given);
  EXPECT_EQ(G->SumList(), sums);
  EXPECT_TRUE(sums->ExternalRecalc());

  std::vector<TField*> fields;
  G->GetDatasetFields(fields);
  ASSERT_EQ(fields.size(), static_cast<std::size_t>(T.M->FieldCount()));
  EXPECT_EQ(fields[1], T.F("FIO"));
  G->SetDataSource(nullptr);
  std::vector<TField*> none;
  G->GetDatasetFields(none);
  EXPECT_TRUE(none.empty());
}

TEST_F(Properties, AFittedWidthCountsTheFooterTextAsDrawn) {
  Make(3, {{"RNUM", 40}, {"SUM", 40}});
  G->SetFooterRowCount(1);
  G->SetOptionsEh(G->OptionsEh() + TDBGridEhOptions{dghDblClickOptimizeColWidth});
  TColumnEh* sum = G->Columns()->Items(1);
  sum->Footer()->SetValueType(fvtSum);
  sum->Footer()->Font()->SetSize(G->FooterFont()->Size() + 6);
  const AnsiString longer = "Итого по реестру: "_a;
  G->OnGetFooterParams = [&](TObject*, int dataCol, int, TColumnEh*, TFont*, TColor&, TAlignment&, TGridDrawState,
                             AnsiString& text) {
    if (dataCol == 1) text = longer + text;
  };
  G->SumList()->SetActive(true);
  const AnsiString shown = longer + G->FooterValueText(0, 1);
  const TRect title = G->CellRect(G->DataToRawColumn(1), 0);
  MouseDoubleClick(G, {title.Right - 1, title.Top + 3});
  Application->ProcessMessages();
  G->Canvas()->Font()->Assign(sum->Footer()->Font());
  EXPECT_EQ(sum->Width(), G->Canvas()->TextWidth(shown) + 5);
}
