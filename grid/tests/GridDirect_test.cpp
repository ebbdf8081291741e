// The direct-access mode over a fake data set that offers the interface: tree rows and their
// indent, moving records by their indicator, and the filter row's drop-down of distinct values.
#include <cstdlib>
#include <vector>

#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

// An in-memory table with access to every record by its index, records in a tree by their levels
// (0 at the top), and a list of distinct values for the filter row.
class TDirectTable : public TmemDs, public IDirectAccessDataSetEh {
 public:
  using TmemDs::TmemDs;
  std::vector<int> Levels;
  bool Tree = false;
  std::vector<std::vector<int>> Moves;  // the records of every move made (not only checked)
  TDataSet* Values = nullptr;

  int RecordCount() override { return TmemDs::RecordCount(); }
  int CurrentRecordIndex() override { return RecNo() - 1; }
  void SetActiveRecordIndex(int Index) override {
    if (FSaved < 0) {
      FSaved = RecNo();
      DisableControls();
    }
    SetRecNo(Index + 1);
  }
  void RestoreActiveRecord() override {
    if (FSaved < 0) return;
    SetRecNo(FSaved);
    FSaved = -1;
    EnableControls();
  }
  void FetchRecords(int) override {}
  TDataSet* DistinctValuesDataSet(TField*) override { return Values; }
  bool TreeMode() override { return Tree; }
  int NodeLevel() override { return Level(RecNo() - 1); }
  bool NodeHasNextSibling(int level) override {
    for (int i = RecNo(); i < static_cast<int>(Levels.size()); ++i) {
      if (Level(i) < level) return false;
      if (Level(i) == level) return true;
    }
    return false;
  }
  bool NodeHasChildren() override { return Level(RecNo()) > Level(RecNo() - 1); }
  bool NodeExpanded() override { return true; }
  bool MoveRecords(const std::vector<int>& records, int, int, bool checkOnly) override {
    if (!checkOnly) Moves.push_back(records);
    return true;
  }

 private:
  int Level(int i) const { return i >= 0 && i < static_cast<int>(Levels.size()) ? Levels[i] : 0; }
  int FSaved = -1;
};

class Direct : public GridTest {
 protected:
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TDirectTable* D = nullptr;
  TDataSource* Source = nullptr;
  std::unique_ptr<TShownGrid<TMetricsGrid>> S;
  TMetricsGrid* G = nullptr;

  void SetUp() override {
    GridTest::SetUp();
    D = new TDirectTable(Owner.get());
    AddField<TStringField>(D, "NAME", 20);
    D->Open();
    for (const char* n : {"root", "child a", "leaf", "child b", "top 2", "top 3"}) {
      D->Append();
      D->FieldByName("NAME")->SetAsString(n);
      D->Post();
    }
    D->Levels = {0, 1, 2, 1, 0, 0};
    D->First();
    Source = new TDataSource(Owner.get());
    Source->SetDataSet(D);
    S = std::make_unique<TShownGrid<TMetricsGrid>>(Source, 400, 240);
    G = S->Grid;
    G->Columns()->Add()->SetFieldName("NAME");
    G->Columns()->Items(0)->SetWidth(200);
    G->SetDirectAccess(true);
    S->Show();
  }
  void TearDown() override {
    S.reset();
    Owner.reset();
    GridTest::TearDown();
  }
  TPoint IndicatorPoint(int record) {
    const TRect r = G->CellRect(0, G->TitleOffset() + record);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

}  // namespace

TEST_F(Direct, OneRowPerRecordAndTheTreeIndent) {
  ASSERT_TRUE(G->VirtualRecordsMode());
  EXPECT_EQ(G->RowCount(), G->TitleOffset() + 6);
  D->Tree = true;
  D->First();
  EXPECT_EQ(G->TreeIndent(), 0) << "level 0 has no indent";
  D->SetRecNo(3);
  EXPECT_EQ(G->TreeIndent(), 2 * 18);
  // A click left of a top-level record's text is no tree click.
  const TRect top = G->CellRect(1, G->TitleOffset());
  EXPECT_FALSE(G->TreeMouseDown(top.Left + 2, top.Top + 3, true));
  const TRect leaf = G->CellRect(1, G->TitleOffset() + 2);
  EXPECT_TRUE(G->TreeMouseDown(leaf.Left + 5, leaf.Top + 3, true));
  EXPECT_EQ(D->RecNo(), 3) << "asking moves nothing";
  // The text of an indented record starts after its tree area.
  TGridPicture p(G);
  auto firstInk = [&](const TRect& r) {
    for (int x = r.Left; x < r.Right; ++x)
      for (int y = r.Top + 2; y < r.Bottom - 2; ++y) {
        const TColor c = p.At(x, y);
        if (GetRValue(c) < 60 && GetGValue(c) < 60 && GetBValue(c) < 60) return x - r.Left;
      }
    return -1;
  };
  EXPECT_LT(firstInk(G->CellRect(1, G->TitleOffset() + 4)), 8);
  EXPECT_GE(firstInk(G->CellRect(1, G->TitleOffset() + 3)), 18) << "level 1, after its branch";
  EXPECT_EQ(G->Row(), G->TitleOffset() + 2) << "the current row follows the data set";
  if (const char* out = std::getenv("BR_GRID_PICTURE")) p.Save(out);
}

TEST_F(Direct, MovingRecordsByTheirIndicator) {
  G->SetOptionsEh(G->OptionsEh() + TDBGridEhOptions{dghRecordMoving});
  // A drop on the record's own row moves nothing.
  MouseInput(G, miDown, mbLeft, IndicatorPoint(1), {ssLeft});
  EXPECT_EQ(G->GridMouseState(), dgsRecordMovingEh);
  MouseInput(G, miUp, mbLeft, IndicatorPoint(1));
  EXPECT_TRUE(D->Moves.empty());
  EXPECT_EQ(G->GridMouseState(), dgsNormalEh);

  // One record to another row.
  MouseInput(G, miDown, mbLeft, IndicatorPoint(1), {ssLeft});
  MouseInput(G, miMove, mbLeft, IndicatorPoint(4), {ssLeft});
  EXPECT_EQ(G->MoveTargetRow(), G->TitleOffset() + 4);
  MouseInput(G, miUp, mbLeft, IndicatorPoint(4));
  ASSERT_EQ(D->Moves.size(), 1u);
  EXPECT_EQ(D->Moves[0], std::vector<int>({1}));

  // Three selected records go together; an unselected one does not start a move.
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  for (int r : {0, 2, 3}) {
    D->SetRecNo(r + 1);
    G->SelectedRows()->SetCurrentRowSelected(true);
  }
  MouseInput(G, miDown, mbLeft, IndicatorPoint(2), {ssLeft});
  MouseInput(G, miMove, mbLeft, IndicatorPoint(5), {ssLeft});
  MouseInput(G, miUp, mbLeft, IndicatorPoint(5));
  ASSERT_EQ(D->Moves.size(), 2u);
  EXPECT_EQ(D->Moves[1], std::vector<int>({0, 2, 3}));
  EXPECT_FALSE(G->StartRecordMove(IndicatorPoint(4).X, IndicatorPoint(4).Y, true));
  EXPECT_TRUE(G->StartRecordMove(IndicatorPoint(3).X, IndicatorPoint(3).Y, true));
  G->SetOptionsEh(G->OptionsEh() - TDBGridEhOptions{dghRecordMoving});
  EXPECT_FALSE(G->StartRecordMove(IndicatorPoint(3).X, IndicatorPoint(3).Y, true));
}

TEST_F(Direct, FilterDropDownListsTheSpecialItemsFirst) {
  TTable values;
  AddField<TStringField>(values.M, "V", 20);
  values.M->Open();
  for (const char* v : {"alpha", "beta"}) values.Add({{"V", Variant(AnsiString(v))}});
  D->Values = values.M;
  G->STFilter()->SetVisible(true);
  ASSERT_EQ(G->TitleOffset(), 2);
  int applied = 0;
  G->OnApplyFilter = [&](TObject*) { ++applied; };
  auto items = [&] {
    G->ShowFilterEdit(0);
    TInplaceFilterEditEh* e = G->FilterEdit();
    e->OpenList();
    std::vector<AnsiString> r;
    for (int i = 0; i < e->Items()->Count(); ++i) r.push_back(e->Items()->Strings(i));
    return r;
  };
  const std::vector<AnsiString> four{"(Очистить фильтр)"_a, "(Все)"_a, "(Не пустые)"_a, "(Пустые)"_a, "alpha",
                                     "beta"};
  EXPECT_EQ(items(), four);
  G->FilterEdit()->CloseList(-1);

  G->SetOptionsEh(G->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking});
  G->Columns()->Items(0)->Title()->SetTitleButton(true);
  const std::vector<AnsiString> seven{"(Сортировка по возрастанию)"_a, "(Сортировка по убыванию)"_a, "-",
                                      "(Очистить фильтр)"_a, "(Все)"_a, "(Не пустые)"_a, "(Пустые)"_a, "alpha",
                                      "beta"};
  EXPECT_EQ(items(), seven);
  // "(Пустые)" writes "=Null"; it applies only when the style applies on choosing.
  G->FilterEdit()->CloseList(6);
  EXPECT_EQ(G->GetColumnFilterText(0), "=Null");
  EXPECT_EQ(applied, 0);
  DefaultDBGridEhStyle()->SetFilterApplyEvents({faeCloseUpEh});
  items();
  G->FilterEdit()->CloseList(5);
  EXPECT_EQ(G->GetColumnFilterText(0), "<>Null");
  EXPECT_EQ(applied, 1);
  DefaultDBGridEhStyle()->SetFilterApplyEvents({});
  // "(Очистить фильтр)" clears and always applies; a value becomes the text.
  items();
  G->FilterEdit()->CloseList(3);
  EXPECT_EQ(G->GetColumnFilterText(0), "");
  EXPECT_EQ(applied, 2);
  items();
  G->FilterEdit()->CloseList(8);
  EXPECT_EQ(G->FilterEdit()->Text(), "beta");
  // Enter applies; Down leaves the row for the records.
  KeyClick(VK_RETURN);
  EXPECT_EQ(applied, 3);
  EXPECT_EQ(G->GetColumnFilterText(0), "~ 'beta'") << "the typed text as the column filter writes it";
  KeyClick(VK_DOWN);
  EXPECT_FALSE(G->FilterEditMode());
}
