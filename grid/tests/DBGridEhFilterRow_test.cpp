// The filter row's model: the texts a cell shows for its expression, lookup keys and lists, and
// switching the row on and off with the same record current.
#include "framework/ui/Forms.h"
#include "grid/tests/ExportFixture.h"

using namespace gridtest;

namespace {

class FilterRow : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    T.M->AddField("NAME", ftString, 20).AddField("QTY", ftFloat).AddField("KEY", ftInteger);
    for (int r = 1; r <= 8; ++r) T.M->AddRecord({AnsiString("n") + char('0' + r), r * 1.5, r % 3});
    T.M->Open();
    T.AddColumn("NAME");
    T.AddColumn("QTY");
    T.AddColumn("KEY");
  }
  TSTColumnFilterEh* Filter(int col) { return T.Grid->Columns()->Items(col)->STFilter(); }
  TNullTable T;
};

}  // namespace

TEST_F(FilterRow, TextsOfExpressions) {
  TSTColumnFilterEh* qty = Filter(1);
  qty->SetExpressionText(">=5");
  EXPECT_EQ(qty->GetFilterText(), ">= 5") << "a double is written plain";
  EXPECT_EQ(qty->Expression().Operator1, fopGreaterOrEqual);
  qty->SetExpressionText("In (1.5, 2.5)");
  EXPECT_EQ(qty->GetFilterText(), "In (1.5,2.5)");
  qty->SetExpressionText("=Null");
  EXPECT_EQ(qty->GetFilterText(), "=Null");
  qty->SetExpressionText("<>Null OR >3");
  EXPECT_EQ(qty->GetFilterText(), "<>Null OR > 3");
  // An integer operand is written as text, in quotes.
  TSTColumnFilterEh* name = Filter(0);
  name->SetExpressionText("n1");
  EXPECT_EQ(name->GetFilterText(), "~ 'n1'");
  EXPECT_EQ(name->ParseExpressionText("!~x AND ='O''Brien'"), "!~ 'x' AND = 'O''Brien'");
  // What the cell shows reads back the same, a quote inside included.
  name->SetExpressionText("='O''Brien'");
  const AnsiString shown = name->GetFilterText();
  name->SetExpressionText(shown);
  EXPECT_EQ(VarToStr(name->Expression().Operand1), "O'Brien");
  EXPECT_EQ(name->GetFilterText(), shown);
  // A refused text raises and keeps the expression.
  EXPECT_THROW(name->SetExpressionText("'open"), Exception);
  EXPECT_EQ(name->GetFilterText(), shown);
  EXPECT_EQ(name->ExpressionText(), shown);
  name->Clear();
  EXPECT_EQ(name->GetFilterText(), "");
  EXPECT_TRUE(name->Value().IsNull());
  qty->SetExpressionText("5");
  T.Grid->ClearFilter();
  EXPECT_EQ(qty->GetFilterText(), "");
}

TEST_F(FilterRow, LookupKeysAndLists) {
  TNullTable list;
  list.M->AddField("ID", ftInteger).AddField("TEXT", ftString, 20);
  list.M->AddRecord({1, "Иванов"_a});
  list.M->AddRecord({2, "Иван"_a});
  list.M->AddRecord({3, "O'Brien"});
  list.M->Open();
  TSTColumnFilterEh* key = Filter(2);
  key->SetListField("TEXT");
  key->SetKeyField("ID");
  key->SetListSource(list.Source);
  list.M->First();  // a data change of the list fills the lists
  ASSERT_EQ(key->DisplayValues()->Count(), 3);
  EXPECT_EQ(key->KeyValues()->Get(1), "2");
  list.M->Last();
  list.M->First();
  EXPECT_EQ(key->DisplayValues()->Count(), 3) << "filled anew, not appended to";
  EXPECT_TRUE(key->HasList());
  key->SetExpressionText("Иван"_a);
  EXPECT_EQ(key->Value().ToInt(), 2);
  EXPECT_EQ(key->GetValue().ToInt(), 2);
  EXPECT_EQ(key->Expression().Operator1, fopIn);
  EXPECT_EQ(key->GetFilterText(), "Иван"_a);
  // A text naming no list record becomes the is-empty test.
  key->SetExpressionText("Петров"_a);
  EXPECT_TRUE(key->Value().IsNull());
  EXPECT_EQ(key->Expression().Operator1, fopNull);
  key->SetExpressionText("");
  EXPECT_EQ(key->Expression().Operator1, fopNone);
  EXPECT_EQ(key->GetDataField(), "KEY");
  EXPECT_EQ(key->GetKeyField(), "ID");
  EXPECT_EQ(key->GetListDataSet(), list.M);
  auto values = key->GetFilterValueList();
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->Values()->Count(), 3);
  key->SetListField("NOPE");
  EXPECT_EQ(key->GetFilterValueList(), nullptr);
  key->SetListSource(nullptr);
  EXPECT_FALSE(key->HasList());
}

TEST_F(FilterRow, ShowingAndHidingTheRowKeepsTheRecord) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(50, 50, 400, 300);
  T.Grid->SetParent(form.get());
  T.Grid->SetBounds(0, 0, 380, 250);
  form->Show();
  Application->ProcessMessages();
  T.M->First();
  T.M->Next();
  T.M->Next();  // the third data row
  const AnsiString name = T.F("NAME")->AsString();
  T.Grid->SetSelectedIndex(1);
  T.Grid->STFilter()->SetVisible(true);
  EXPECT_EQ(T.Grid->TitleOffset(), 2);
  EXPECT_EQ(T.F("NAME")->AsString(), name);
  EXPECT_EQ(T.Grid->SelectedIndex(), 1);
  T.Grid->STFilter()->SetVisible(false);
  EXPECT_EQ(T.F("NAME")->AsString(), name);
  EXPECT_EQ(T.Grid->Row(), T.Grid->TitleOffset() + 2);
  // Without titles the first data row is row 0: hiding the filter row from the first data row
  // goes to row 0, not to row 1.
  T.Grid->SetOptions(T.Grid->Options() - TDBGridOptions{dgTitles});
  T.Grid->STFilter()->SetVisible(true);
  ASSERT_EQ(T.Grid->TitleOffset(), 1);
  T.Grid->SetRow(1);
  const AnsiString first = T.F("NAME")->AsString();
  T.Grid->STFilter()->SetVisible(false);
  EXPECT_EQ(T.Grid->Row(), 0);
  EXPECT_EQ(T.F("NAME")->AsString(), first);
  T.Grid->SetParent(nullptr);
}
