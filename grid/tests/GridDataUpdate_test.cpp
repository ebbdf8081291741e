// How the cell editor's text reaches the record, driven by keys and clicks on a shown grid with
// editing on: opening and leaving the editor without typing changes nothing and keeps the grid
// free to move; typed text is still written when the record is left; a key pick list given a
// text it lacks; a lookup cell that starts on the special row; a field freed under the grid.
#include "framework/ui/WinApi.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

class DataUpdate : public DrivenGridTest {};

}  // namespace

TEST_F(DataUpdate, LeavingTheEditorWithoutTypingKeepsTheGridMoving) {
  Make(6, {{"FIO", 100}, {"ADDRESS", 100}, {"SUM", 80}});
  ASSERT_TRUE(G->Options().Contains(dgEditing));

  // F2 and Escape, then on through the records and columns.
  Press(VK_F2);
  EXPECT_TRUE(G->EditorMode());
  Press(VK_ESCAPE);
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_RIGHT);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(T.M->RecNo(), 3);
  EXPECT_EQ(G->SelectedIndex(), 1);
  EXPECT_EQ(T.M->State(), dsBrowse);

  // F2 and Tab: the next column, and the record can be left.
  Press(VK_F2);
  Press(VK_TAB);
  EXPECT_EQ(G->SelectedIndex(), 2);
  Press(VK_DOWN);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(T.M->RecNo(), 4);

  // A click on the current cell opens the editor; a second one keeps it; then keys and a click
  // on another record.
  ClickAt(RecordPoint(2, 4));
  ClickAt(RecordPoint(2, 4));
  EXPECT_TRUE(G->EditorMode());
  Press(VK_DOWN);
  Press(VK_LEFT);
  ClickAt(RecordPoint(0, 2));
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(T.M->RecNo(), 2);
  EXPECT_EQ(G->SelectedIndex(), 0);
  EXPECT_EQ(T.M->State(), dsBrowse);
  EXPECT_EQ(T.F("FIO")->AsString(), Utf8ToAnsi("Петров 2")) << "nothing written";
}

TEST_F(DataUpdate, TypedTextIsWrittenWhenTheRecordIsLeft) {
  Make(3, {{"FIO", 100}, {"ADDRESS", 100}});
  Press(VK_F2);
  Press(VK_ESCAPE);
  Press('X', {ssShift});
  EXPECT_EQ(T.M->State(), dsEdit);
  Press(VK_DOWN);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(T.M->RecNo(), 2);
  T.M->First();
  EXPECT_EQ(T.F("FIO")->AsString(), "X");
}

TEST_F(DataUpdate, AKeyPickListTextTheHandlerDeclinesStoresNull) {
  Make(3, {{"FIO", 100}, {"RNUM", 80}});
  TColumnEh* kind = G->Columns()->Items(1);
  for (const char* p : {"один", "два"}) kind->PickList()->Add(Utf8ToAnsi(p));
  for (const char* k : {"1", "2"}) kind->KeyList()->Add(k);
  int asked = 0;
  kind->OnNotInList = [&](TObject*, const AnsiString&, bool& recheck) {
    ++asked;
    recheck = false;
  };
  ASSERT_EQ(T.F("RNUM")->AsInteger(), 2);
  Press(VK_RIGHT);
  Press('Z', {}, "z");
  Press('Z', {}, "z");
  Press(VK_DOWN);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Shown(), "");
  T.M->First();
  // Null written (the memory table keeps no Null in a number: it reads 0); the old key is gone.
  EXPECT_EQ(T.F("RNUM")->AsInteger(), 0);
}

namespace {

// A register whose document kind is a lookup into a list of kinds, with a special row "none".
class LookupCellStart : public GridTest {
 protected:
  TTable Kinds, R;
  std::unique_ptr<TShownGrid<TDBGridEh>> S;
  TDBGridEh* G = nullptr;
  TColumnEh* Doc = nullptr;
  void SetUp() override {
    GridTest::SetUp();
    AddField<TIntegerField>(Kinds.M, "ID");
    AddField<TStringField>(Kinds.M, "NAME", 20);
    Kinds.M->Open();
    Kinds.Add({{"ID", Variant(1)}, {"NAME", "Паспорт"_a}});
    Kinds.Add({{"ID", Variant(2)}, {"NAME", "Свидетельство"_a}});
    AddField<TStringField>(R.M, "FIO", 20);
    AddField<TIntegerField>(R.M, "TDOC");
    auto* l = AddField<TStringField>(R.M, "LTDOC", 20);
    l->SetFieldKind(fkLookup);
    l->SetKeyFields("TDOC");
    l->SetLookupDataSet(Kinds.M);
    l->SetLookupKeyFields("ID");
    l->SetLookupResultField("NAME");
    R.M->Open();
    R.Add({{"FIO", "Иванов"_a}, {"TDOC", Variant(1)}});
    R.Add({{"FIO", "Петров"_a}, {"TDOC", Variant(9)}});
    R.M->First();
    S = std::make_unique<TShownGrid<TDBGridEh>>(R.Source, 400, 160);
    G = S->Grid;
    G->Columns()->Add()->SetFieldName("FIO");
    Doc = G->Columns()->Add();
    Doc->SetFieldName("LTDOC");
    Doc->DropDownSpecRow()->SetCellsText("(нет)"_a);
    Doc->DropDownSpecRow()->SetValue(Variant(0));
    Doc->DropDownSpecRow()->SetVisible(true);
    S->Show();
  }
  void TearDown() override {
    S.reset();
    GridTest::TearDown();
  }
};

}  // namespace

TEST_F(LookupCellStart, AKeyTheListLacksStartsTheEditorOnTheSpecialRowsValue) {
  KeyClick(VK_RIGHT);
  KeyClick(VK_F2);
  Application->ProcessMessages();
  ASSERT_TRUE(G->EditorMode());
  EXPECT_EQ(G->EditKeyValue(), Variant(1)) << "a key the list holds is its own";
  KeyClick(VK_ESCAPE);
  KeyClick(VK_DOWN);
  KeyClick(VK_F2);
  Application->ProcessMessages();
  ASSERT_EQ(R.M->RecNo(), 2);
  EXPECT_EQ(G->EditKeyValue(), Variant(0));
  // Without the special row for keys not in the list, the record's own key.
  KeyClick(VK_ESCAPE);
  Doc->DropDownSpecRow()->SetShowIfNotInKeyList(false);
  KeyClick(VK_F2);
  Application->ProcessMessages();
  EXPECT_EQ(G->EditKeyValue(), Variant(9));
}

TEST_F(DataUpdate, AFreedFieldLeavesTheColumnsAtOnce) {
  TTable t;
  AddField<TStringField>(t.M, "A", 10);
  AddField<TStringField>(t.M, "B", 10);
  TField* calc = AddField<TStringField>(t.M, "C", 10);
  calc->SetFieldKind(fkCalculated);
  t.M->Open();
  t.Add({{"A", "a"}, {"B", "b"}});
  MakeGrid(300, 150);
  G->SetDataSource(t.Source);
  S->Show();
  ASSERT_EQ(G->Columns()->Count(), 3);
  delete calc;
  EXPECT_EQ(G->Columns()->Count(), 2) << "laid out before any message is handled";
  EXPECT_EQ(G->Columns()->Items(1)->FieldName(), "B");
}

TEST_F(DataUpdate, AStoredColumnForgetsAFreedField) {
  TTable t;
  AddField<TStringField>(t.M, "A", 10);
  TField* calc = AddField<TStringField>(t.M, "C", 10);
  calc->SetFieldKind(fkCalculated);
  t.M->Open();
  t.Add({{"A", "a"}});
  MakeGrid(300, 150);
  G->SetDataSource(t.Source);
  AddColumns(G, {{"A", 80}, {"C", 80}});
  S->Show();
  ASSERT_EQ(G->Columns()->Items(1)->Field(), calc);
  delete calc;
  EXPECT_EQ(G->Columns()->Items(1)->Field(), nullptr) << "no pointer to the freed field is kept";
  EXPECT_EQ(G->Columns()->Count(), 2);
  TGridPicture p(G);
  EXPECT_EQ(Shown(), "");
}
