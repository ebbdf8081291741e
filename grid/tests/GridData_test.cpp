// The grid's side of its data: the editor's text written back through key pick lists, the
// previous record's value copied into a cell, and columns moved by their data indexes.
#include "framework/ui/UiInput.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {
// Make adds one column per field name, in the given order, on a 500 by 200 grid, and only then
// shows it.
class Data : public ShownRegisterGridTest {
 protected:
  void Make(std::initializer_list<const char*> fields) {
    MakeGrid(500, 200);
    for (const char* f : fields) G->Columns()->Add()->SetFieldName(f);
    S->Show();
  }
};
}  // namespace

TEST_F(Data, KeyPickListWritesOnlyKeysItHas) {
  T.Fill(2);
  Make({"FIO", "RNUM"});
  TColumnEh* c = G->Columns()->Items(1);
  c->PickList()->Add("A");
  c->PickList()->Add("B");
  c->KeyList()->Add("7");  // shorter than the pick list
  G->SetSelectedIndex(1);
  // write puts the record in edit, hands the text to the cell editor and lets UpdateData turn it
  // into the field value before posting. It then returns the stored key, or "null" when the field
  // is Null.
  auto write = [&](const AnsiString& text) {
    T.M->Edit();
    G->SetEditText(text);
    G->UpdateData();
    T.M->Post();
    return T.F("RNUM")->IsNull() ? AnsiString("null") : T.F("RNUM")->AsString();
  };
  EXPECT_EQ(write("A"), "7");
  EXPECT_EQ(write("B"), "7") << "a text whose place has no key leaves the stored key";
  EXPECT_EQ(write("zzz"), "7") << "an unknown text without OnNotInList writes nothing";
  int asked = 0;
  c->OnNotInList = [&](TObject*, const AnsiString&, bool& recheck) {
    ++asked;
    recheck = false;
  };
  // The handler runs once for the unknown text and sets recheck to false, so nothing looks the
  // text up again.
  write("zzz");
  EXPECT_EQ(asked, 1);
  // Whatever the declined text left in the field, "A" maps back to key 7.
  EXPECT_EQ(write("A"), "7");
  c->OnNotInList = nullptr;
  // With a second key in the key list, "B" at pick list place 1 finds key "8": texts and keys pair
  // by position.
  c->KeyList()->Clear();
  c->KeyList()->Add("7");
  c->KeyList()->Add("8");
  EXPECT_EQ(write("B"), "8");
}

TEST_F(Data, PreviousValueIntoTheCell) {
  T.Fill(3);
  Make({"FIO", "SUM"});
  G->SetSelectedIndex(1);
  T.M->First();
  // Ctrl with key code 222 is sent here as separate down and up inputs, and further on as one
  // KeyClick.
  KeyDownInput(222, {ssCtrl});
  KeyUpInput(222, {ssCtrl});
  EXPECT_EQ(T.M->State(), dsBrowse) << "the first visible record has none before it";
  T.M->Next();
  G->Columns()->Items(1)->SetReadOnly(true);
  KeyClick(222, {ssCtrl});
  EXPECT_EQ(T.M->State(), dsBrowse) << "a read-only column changes nothing";
  G->Columns()->Items(1)->SetReadOnly(false);
  KeyClick(222, {ssCtrl});
  EXPECT_EQ(T.M->State(), dsEdit);
  // The copy comes from the record before, the first one, and leaves the record in edit.
  EXPECT_DOUBLE_EQ(T.F("SUM")->AsFloat(), 100.5);
  // Cancel drops the copied value.
  T.M->Cancel();
}

TEST_F(Data, ColumnMovedReportsDataIndexes) {
  T.Fill(1);
  Make({"RNUM", "FIO", "ADDRESS", "SUM"});
  std::pair<int, int> moved{-1, -1};
  G->OnColumnMoved = [&](TObject*, int from, int to) { moved = {from, to}; };
  // With the indicator at raw column 0, raw column 4 is data index 3 and raw column 2 is data
  // index 1. So the event reports (3, 1), and SUM lands at data index 1.
  ASSERT_EQ(G->IndicatorOffset(), 1);
  G->MoveColumn(1 + 3, 1 + 1);
  EXPECT_EQ(moved, std::make_pair(3, 1));
  EXPECT_EQ(G->Columns()->Items(1)->FieldName(), "SUM");
}

TEST_F(Data, RemovingTheDataSourceLeavesTheGridWithout) {
  T.Fill(1);
  Make({"FIO"});
  // Freeing the data source clears the grid's pointer to it. T.Source is nulled so that T does not
  // keep the freed object.
  delete T.Source;
  T.Source = nullptr;
  EXPECT_EQ(G->DataSource(), nullptr);
  EXPECT_FALSE(G->DataLink()->Active());
}
