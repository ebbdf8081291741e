// The conversion of register files of earlier versions as the register tables open them.
#include "registers/uCnvert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registers/tests/RegFixture.h"

namespace {

using namespace reg_test;

// One column of an old file. Size is used only for text columns, and an empty Origin sets no
// origin. A number column whose origin ends in ".0" becomes a whole-number field; any other number
// becomes a float field.
struct TOldColumn {
  const char* Name;
  char Type;  // 'C' text, 'N' number (origin "w.d"; "w.0" a whole number), 'D' date
  int Size;
  const char* Origin;
};

// An old register file: the columns given, the version byte given, rows of texts.
void WriteOldFile(const AnsiString& path, int version, const std::vector<TOldColumn>& columns,
                  const std::vector<std::vector<const char*>>& rows) {
  // The owner holds the table and every field made below, so they all go when this function
  // returns; the table is closed before that happens.
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(path);
  // The version byte is written into the file, so that opening it through the register rules finds
  // an earlier version.
  t->SetVers(Byte(version));
  t->SetCodePage(0x65);
  std::vector<TField*> fields;
  for (const TOldColumn& c : columns) {
    // For example, "1.0" ends with ".0", so it gives a TSmallintField; "18.2" and "6.2" give
    // TFloatField.
    const bool whole = c.Type == 'N' && AnsiString(c.Origin).ends_with(".0");
    TField* f = c.Type == 'C'   ? static_cast<TField*>(new TStringField(&owner))
                : c.Type == 'D' ? static_cast<TField*>(new TDateField(&owner))
                : whole         ? static_cast<TField*>(new TSmallintField(&owner))
                                : static_cast<TField*>(new TFloatField(&owner));
    f->SetFieldName(c.Name);
    if (c.Type == 'C') f->SetSize(c.Size);
    if (*c.Origin) f->SetOrigin(c.Origin);
    f->SetDataSet(t);
    fields.push_back(f);
  }
  t->CreateTable();
  t->Open();
  for (const auto& row : rows) {
    t->Append();
    // Texts are UTF-8 and are stored as Ansi. Text i goes to column i, so a row shorter than the
    // columns leaves the rest empty.
    for (std::size_t i = 0; i < row.size(); ++i) fields[i]->SetAsString(Utf8ToAnsi(row[i]));
    t->Post();
  }
  t->Close();
}

// A version-2 allowance file: no register number yet.
const std::vector<TOldColumn> kAllowanceV2 = {
    {"CHLNAME", 'C', 40, ""}, {"CHNDOC", 'C', 10, ""}, {"BDATE", 'D', 0, ""}, {"LNAME", 'C', 40, ""},
    {"SDOC", 'C', 10, ""},    {"SUM", 'N', 0, "18.2"}, {"RCOEF", 'N', 0, "6.2"}, {"OLDCOL", 'C', 5, ""}};
// The second row is empty apart from the name, so its empty date and its number columns go through
// the conversion too.
const std::vector<std::vector<const char*>> kAllowanceRows = {
    {"ПЕТРОВ", "I-АБ", "15.12.2007", "иванова - петрова", "45 06", "3255.5", "1.15", "x"},
    {"СИДОРОВ", "", "", "", "", "", "", ""},
};

// Status collects every progress text the conversion reports, in order, empty texts included.
struct TConvertTest : TRegFixture {
  std::vector<AnsiString> Status;
  // Opens the file with allowance rules whose table converts through ConvertTable.
  std::unique_ptr<TRegRulesT1> OpenAllowance(const AnsiString& path) {
    auto* window = new TComponent(&Owner);
    auto* table = new TmDbfTable(window);
    auto rules = std::make_unique<TRegRulesT1>(window, table, Dm());
    rules->BindTableEvents();
    rules->SetFileName(path);
    // The view targets version 3, so the version-2 file written by the tests is converted on open.
    const TConvertView view{3, [this](const AnsiString& text) { Status.push_back(text); }};
    // The lambda captures the view by copy, so the handler still has its target version and
    // callback after this method returns.
    table->OnUserConvert = [view](TmDbfTable* sender, TmDbfTable* old, Byte oldVersion) {
      ConvertTable(view, sender, old, oldVersion);
    };
    table->SetTableName(path);
    table->Open();
    return rules;
  }
};

// The name's last digit is 2 and both rows get RNUM 2. The next test uses 3 and gets 1.
TEST_F(TConvertTest, OldAllowanceFileTakesTheRegisterDigitAndTheTypedTextRules) {
  const AnsiString path = Program.Path("SOBES07012.dbf");
  WriteOldFile(path, 2, kAllowanceV2, kAllowanceRows);
  auto r = OpenAllowance(path);
  TmDbfTable* t = r->Table();
  const TT1Fields& f = r->Fields();
  EXPECT_EQ(t->FileVers(), 3);
  // There is one progress text per copied row, "1 of 2" then "2 of 2", followed by an empty text.
  EXPECT_EQ(Status, (std::vector<AnsiString>{"Преобразование БД в версию 3. Обработано записей 1 из 2."_a,
                                             "Преобразование БД в версию 3. Обработано записей 2 из 2."_a, ""}));
  ASSERT_EQ(t->RecordCount(), 2);
  t->First();
  EXPECT_EQ(f.CHLNAME->AsString(), "Петров"_a);
  // The case is normalised and the spaces around the hyphen are dropped: "иванова - петрова"
  // becomes "Иванова-Петрова". In the same way, "45 06" loses its space.
  EXPECT_EQ(f.LNAME->AsString(), "Иванова-Петрова"_a);
  EXPECT_EQ(f.CHNDOC->AsString(), "I-АБ"_a);
  EXPECT_EQ(f.SDOC->AsString(), "4506");
  EXPECT_EQ(f.BDATE->AsDateTime(), D(2007, 12, 15));
  EXPECT_EQ(f.SUM->AsCurrency(), Money("3255.50"));
  EXPECT_EQ(f.RCOEF->AsCurrency(), Money("1.15"));
  EXPECT_EQ(f.RNUM->AsInteger(), 2);
  // No defaults and no checks ran: the fields the old file lacks stay empty.
  EXPECT_EQ(f.TDOC->AsInteger(), 0);
  EXPECT_TRUE(Boxes.Calls().empty());
  t->Next();
  EXPECT_EQ(f.CHLNAME->AsString(), "Сидоров"_a);
  // An empty date in the old file stays empty, that is, below 1.
  EXPECT_LT(f.BDATE->AsDateTime(), 1);
  EXPECT_EQ(f.RNUM->AsInteger(), 2);
  // The converted file replaces the old one, and the old one is kept beside it with "_old"
  // appended to its name.
  EXPECT_TRUE(FileExists(path + "_old"));

  // Opened again, the file is at the window's version: no conversion, no progress.
  Status.clear();
  t->Close();
  t->Open();
  EXPECT_TRUE(Status.empty());
  EXPECT_EQ(t->RecordCount(), 2);
}

TEST_F(TConvertTest, RegisterDigitOutsideOneAndTwoIsOne) {
  const AnsiString path = Program.Path("SOBES07013.dbf");
  WriteOldFile(path, 2, kAllowanceV2, kAllowanceRows);
  auto r = OpenAllowance(path);
  for (r->Table()->First(); !r->Table()->Eof(); r->Table()->Next()) EXPECT_EQ(r->Fields().RNUM->AsInteger(), 1);
}

TEST_F(TConvertTest, OlderMaternityFileKeepsItsRegisterNumbers) {
  const AnsiString path = Program.Path("MBENF08031.dbf");
  WriteOldFile(path, 3,
               {{"LNAME", 'C', 40, ""}, {"RNUM", 'N', 0, "1.0"}, {"RTYPE", 'N', 0, "1.0"}, {"DATE", 'D', 0, ""}},
               {{"орлова", "2", "3", "10.03.2008"}});
  auto* window = new TComponent(&Owner);
  auto* table = new TmDbfTable(window);
  TRegRulesP r(window, table, Dm(), 3);
  r.SetFileName(path);
  // Here the target is version 4 and the file is at 3. The old RNUM and RTYPE values are copied as
  // they are instead of being derived.
  const TConvertView view{4, [this](const AnsiString& text) { Status.push_back(text); }};
  table->OnUserConvert = [view](TmDbfTable* sender, TmDbfTable* old, Byte oldVersion) {
    ConvertTable(view, sender, old, oldVersion);
  };
  table->SetTableName(path);
  table->Open();
  EXPECT_EQ(table->FileVers(), 4);
  ASSERT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(r.Fields().LNAME->AsString(), "Орлова"_a);
  EXPECT_EQ(r.Fields().RNUM->AsInteger(), 2);
  EXPECT_EQ(r.Fields().RTYPE->AsInteger(), 3);
  EXPECT_EQ(r.Fields().DATE->AsDateTime(), D(2008, 3, 10));
  EXPECT_EQ(Status.front(), "Преобразование БД в версию 4. Обработано записей 1 из 1."_a);
}

// The second row's 123.45 does not fit RCOEF's new 4.2 column. The open must fail, name the
// column, and leave the file's bytes as they were.
TEST_F(TConvertTest, RowThatCannotBeCopiedLeavesTheOriginalFile) {
  const AnsiString path = Program.Path("SOBES07011.dbf");
  // The second row's coefficient does not fit the new column (4.2).
  WriteOldFile(path, 2, kAllowanceV2,
               {kAllowanceRows[0], {"СИДОРОВ", "", "", "", "", "", "123.45", ""}});
  // The raw bytes are taken before the open so the comparison covers the header and version byte
  // too.
  const std::string before = app_test::ReadAll(path);
  try {
    OpenAllowance(path);
    ADD_FAILURE() << "opened";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("RCOEF"), std::string::npos) << AnsiToUtf8(e.Message());
  }
  EXPECT_EQ(app_test::ReadAll(path), before);
}

TEST_F(TConvertTest, StoppedCopyStoresNothingOfTheRowInHand) {
  const AnsiString oldPath = Program.Path("SOBES07012.dbf");
  WriteOldFile(oldPath, 2, kAllowanceV2, kAllowanceRows);
  TComponent owner(nullptr);
  auto* source = new TmDbfTable(&owner);
  source->SetTableName(oldPath);
  source->Open();
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  r->SetPasting(true);
  std::vector<int> seen;
  // The callback's arguments are encoded as total*10+done, so 21 and 22 mean 2 rows in all, with 1
  // and then 2 done. Setting stop at done 2 keeps the second row out of the table.
  const int copied = CopyTableRows(2, source, r->Table(), [&](int total, int done, bool& stop) {
    seen.push_back(total * 10 + done);
    stop = done == 2;
  });
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(seen, (std::vector<int>{21, 22}));
  // After the stop the target is back in browse state, with no row left pending.
  EXPECT_EQ(r->Table()->State(), dsBrowse);
  EXPECT_EQ(r->Table()->RecordCount(), 1);
  EXPECT_EQ(ConvertProgressText(3, 2, 2), "Преобразование БД в версию 3. Обработано записей 2 из 2."_a);
}

}  // namespace
