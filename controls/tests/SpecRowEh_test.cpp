// The special row's cell parsing, owner defaults and change notices; the field-name routines.
#include <gtest/gtest.h>

#include "controls/SpecRowEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/base/Text.h"

using ctrltest::TMemTable;

namespace {
// The row's cells as one list, so a whole parse can be checked in one expectation.
std::vector<std::string> Cells(const TSpecRowEh& row) {
  std::vector<std::string> out;
  for (int i = 0; i < row.CellCount(); ++i) out.push_back(row.CellText(i));
  return out;
}
}  // namespace

// Cells split at each semicolon outside double quotes. Spaces are kept, a doubled quote inside
// quotes stands for one, and control characters such as tab, line breaks and bytes 1 and 2 are
// dropped. A trailing semicolon ends the last cell without adding an empty one, so ";;" gives two
// empty cells.
TEST(TSpecRowEh, CellsTextIsSplitAtSemicolonsOutsideQuotes) {
  TSpecRowEh row(nullptr);
  row.SetCellsText("a;b");
  EXPECT_EQ(Cells(row), (std::vector<std::string>{"a", "b"}));
  row.SetCellsText("a; b");
  EXPECT_EQ(Cells(row), (std::vector<std::string>{"a", " b"}));
  row.SetCellsText("\"x;y\";z");
  EXPECT_EQ(Cells(row), (std::vector<std::string>{"x;y", "z"}));
  row.SetCellsText("\"a\"\"b\"");
  EXPECT_EQ(Cells(row), (std::vector<std::string>{"a\"b"}));
  row.SetCellsText("\t\x01one;\r\ntwo\x02;");
  EXPECT_EQ(Cells(row), (std::vector<std::string>{"one", "two"}));
  row.SetCellsText(";;");
  EXPECT_EQ(Cells(row), (std::vector<std::string>{"", ""}));
  // Indexes out of range, negative or past the end, return an empty text instead of failing.
  EXPECT_EQ(row.CellText(-1), "");
  EXPECT_EQ(row.CellText(2), "");
}

// A zero byte ends the parse wherever it stands, even inside quotes, and the cell before it is
// kept. A text that starts with one yields no cells.
TEST(TSpecRowEh, AZeroByteEndsTheCells) {
  TSpecRowEh row(nullptr);
  row.SetCellsText(std::string("a;b\0c;d", 7));
  EXPECT_EQ(Cells(row), (std::vector<std::string>{"a", "b"}));
  row.SetCellsText(std::string("\"q\0;r", 5));
  EXPECT_EQ(Cells(row), (std::vector<std::string>{"q"}));
  row.SetCellsText(std::string("\0", 1));
  EXPECT_EQ(row.CellCount(), 0);
}

// OnChanged fires only when a setter changes something, so setting the same visibility or value
// twice gives one notice each.
TEST(TSpecRowEh, ChangesAreAnnouncedOnceInsideAnUpdate) {
  TSpecRowEh row(nullptr);
  int changes = 0;
  row.OnChanged = [&](TObject*) { ++changes; };
  row.SetVisible(true);
  row.SetVisible(true);
  row.SetValue(Variant(5));
  row.SetValue(Variant(5));
  EXPECT_EQ(changes, 2);
  // LocateKey matches the row's value only while the row is visible, and is false for null.
  EXPECT_TRUE(row.LocateKey(Variant(5)));
  EXPECT_FALSE(row.LocateKey(Null()));
  row.SetVisible(false);
  EXPECT_FALSE(row.LocateKey(Variant(5)));

  TSpecRowEh copy(nullptr);
  int copyChanges = 0;
  copy.OnChanged = [&](TObject*) { ++copyChanges; };
  row.SetCellsText("x;y");
  // Assign copies cells and value and raises one change notice on the copy, not one per property.
  copy.Assign(&row);
  EXPECT_EQ(copyChanges, 1);
  EXPECT_EQ(Cells(copy), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(copy.IsValueStored());
  // A row whose value was never set does not store it.
  EXPECT_FALSE(TSpecRowEh(nullptr).IsValueStored());
  EXPECT_EQ(copy.ShortCut(), 32814);
}

// With an owner that is not a control there is no parent font or colour to follow. A font set on
// the row counts as stored, while the colour keeps its default and is not stored until set.
TEST(TSpecRowEh, ARowWithoutAControlOwnerKeepsItsOwnFontAndColour) {
  TComponent owner(nullptr);
  TSpecRowEh row(&owner);
  TColor before = row.Color();
  row.Font()->SetName("Arial");
  EXPECT_EQ(row.Font()->Name(), "Arial");
  EXPECT_TRUE(row.IsFontStored());
  EXPECT_EQ(row.Color(), before);
  EXPECT_FALSE(row.IsColorStored());
  row.SetColor(clRed);
  EXPECT_EQ(row.Color(), clRed);
  EXPECT_TRUE(row.IsColorStored());
}

// Null clears every listed field, an array gives the values in list order, and a single name takes
// a scalar.
TEST(FieldRoutinesEh, SetFieldsValuesClearsOnNull) {
  TMemTable t;
  t.Add("x", "y");
  t.M->Edit();
  SetFieldsValuesEh(t.M, "A;B", Null());
  EXPECT_EQ(t.F("A")->AsString(), "");  // the table keeps no nulls in text
  EXPECT_EQ(t.F("B")->AsString(), "");
  SetFieldsValuesEh(t.M, "A;B", VarArrayOf({"p", "q"}));
  EXPECT_EQ(t.F("A")->AsString(), "p");
  EXPECT_EQ(t.F("B")->AsString(), "q");
  SetFieldsValuesEh(t.M, "B", Variant("r"));
  EXPECT_EQ(t.F("B")->AsString(), "r");
  t.M->Post();
}

// Names are trimmed, and the first missing one raises a database error prefixed with the control's
// name. Fields found before it stay in the list.
TEST(FieldRoutinesEh, AMissingNameStopsTheListWithTheEarlierFieldsIn) {
  TMemTable t;
  TComponent control(nullptr);
  control.SetName("eName");
  std::vector<TField*> list;
  try {
    GetFieldsListEh(&list, t.M, &control, "A; X ;B");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "eName: Field 'X' not found");
  }
  EXPECT_EQ(list, (std::vector<TField*>{t.F("A")}));
  // GetFieldsArrayEh replaces the vector's contents with the named fields in list order.
  std::vector<TField*> fields{t.F("K")};
  GetFieldsArrayEh(t.M, nullptr, "B;A", fields);
  EXPECT_EQ(fields, (std::vector<TField*>{t.F("B"), t.F("A")}));
  GetFieldsListEh(nullptr, t.M, nullptr, "A;B");  // only checks
}
