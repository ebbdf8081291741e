// The record layouts: the columns of the files created from them, the calculated and lookup
// fields, and the text handlers and defaults the rules bind on them.
#include "registers/uRegLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "framework/base/tests/ErrorText.h"
#include "registers/tests/RegFixture.h"

namespace {

using namespace reg_test;

// One column descriptor of a dBase file. The defaulted == lets whole vectors be compared in one
// EXPECT_EQ.
struct TColumnInfo {
  std::string Name;
  char Type;
  int Length;
  int Decimals;
  bool operator==(const TColumnInfo&) const = default;
};
// Lets gtest print a differing column as, for example, "SUM N 18.2".
std::ostream& operator<<(std::ostream& os, const TColumnInfo& c) {
  return os << c.Name << " " << c.Type << " " << c.Length << "." << c.Decimals;
}

// The column descriptors of a dBase file, read from its bytes.
std::vector<TColumnInfo> ColumnsOf(const AnsiString& path, int& version, int& codePage) {
  const std::string data = app_test::ReadAll(path);
  std::vector<TColumnInfo> out;
  // A file without the 32-byte header plus a terminator yields no columns and leaves version and
  // codePage as passed in.
  if (data.size() < 33) return out;
  // The header byte at offset 14 is read as the version and the byte at 29 as the code page.
  version = static_cast<unsigned char>(data[14]);
  codePage = static_cast<unsigned char>(data[29]);
  // Descriptors are 32 bytes each from offset 32 and end at the 0x0D byte. The name runs to its
  // first zero byte, the type is at 11, and the length and decimals are at 16 and 17, read
  // unsigned so that 128 stays positive.
  for (std::size_t at = 32; at + 32 <= data.size() && data[at] != '\x0D'; at += 32)
    out.push_back({std::string(data.c_str() + at), data[at + 11], static_cast<unsigned char>(data[at + 16]),
                   static_cast<unsigned char>(data[at + 17])});
  return out;
}

using TLayoutTest = TRegFixture;

TEST_F(TLayoutTest, AllowanceFileHasTheVersion3Columns) {
  const AnsiString path = Program.Path("SOBES08030.dbf");
  // Kind 1 creates the version 3 layout. The expected list also fixes the column order.
  CreateRegisterFile(path, 1, Dm());
  int version = 0, codePage = 0;
  const std::vector<TColumnInfo> expected = {
      {"CHLNAME", 'C', 40, 0}, {"CHFNAME", 'C', 40, 0}, {"CHMNAME", 'C', 40, 0}, {"BDATE", 'D', 8, 0},
      {"CHTDOC", 'N', 1, 0},   {"CHNDOC", 'C', 10, 0},  {"CHSDOC", 'C', 10, 0},  {"CHNUM", 'N', 2, 0},
      {"DBEG", 'D', 8, 0},     {"DEND", 'D', 8, 0},     {"LNAME", 'C', 40, 0},   {"FNAME", 'C', 40, 0},
      {"MNAME", 'C', 40, 0},   {"ADDRESS", 'C', 128, 0}, {"KATPOL", 'N', 1, 0},  {"TDOC", 'N', 2, 0},
      {"NDOC", 'C', 10, 0},    {"SDOC", 'C', 10, 0},    {"SUM", 'N', 18, 2},     {"RSUM", 'N', 18, 2},
      {"RCOEF", 'N', 4, 2},    {"RNUM", 'N', 1, 0}};
  EXPECT_EQ(ColumnsOf(path, version, codePage), expected);
  EXPECT_EQ(version, 3);
  EXPECT_EQ(codePage, 0x65);
}

TEST_F(TLayoutTest, MaternityFileHasTheVersion4Columns) {
  const AnsiString path = Program.Path("MBENF08030.dbf");
  // Kind 3 creates the version 4 layout.
  CreateRegisterFile(path, 3, Dm());
  int version = 0, codePage = 0;
  const std::vector<TColumnInfo> expected = {
      {"LNAME", 'C', 40, 0}, {"FNAME", 'C', 40, 0},    {"MNAME", 'C', 40, 0}, {"ADDRESS", 'C', 128, 0},
      {"TDOC", 'N', 2, 0},   {"NDOC", 'C', 10, 0},     {"SDOC", 'C', 10, 0},  {"SUM", 'N', 18, 2},
      {"RSUM", 'N', 18, 2},  {"RCOEF", 'N', 4, 2},     {"RNUM", 'N', 1, 0},   {"BNDOC", 'C', 12, 0},
      {"BDDOC", 'D', 8, 0},  {"DATE", 'D', 8, 0},      {"DAY", 'N', 3, 0},    {"RDAY", 'N', 3, 0},
      {"QUANTITY", 'N', 1, 0}, {"BSDOC", 'C', 10, 0},  {"RTYPE", 'N', 1, 0}};
  EXPECT_EQ(ColumnsOf(path, version, codePage), expected);
  EXPECT_EQ(version, 4);
  EXPECT_EQ(codePage, 0x65);
}

TEST_F(TLayoutTest, FieldsCarryFormatsLabelsMasksAndLookups) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  const TT1Fields& f = r->Fields();
  TmDbfTable* t = r->Table();
  EXPECT_FALSE(t->Exclusive());
  EXPECT_EQ(f.NDOC->DisplayLabel(), "Номер паспорта"_a);
  EXPECT_EQ(f.SDOC->DisplayLabel(), "Серия паспорта"_a);
  EXPECT_EQ(f.SUM->DisplayFormat(), "0.00");
  EXPECT_EQ(f.RCOEF->EditFormat(), "0.00");
  EXPECT_EQ(f.DBEG->EditMask(), "!99/99/9999;1; ");
  EXPECT_EQ(f.FIO->FieldKind(), fkCalculated);
  // FIO is sized 120 and CFIO 122, wider than any single 40-character name column.
  EXPECT_EQ(f.FIO->Size(), 120);
  EXPECT_EQ(f.CFIO->Size(), 122);
  EXPECT_EQ(f.LTDOC->FieldKind(), fkLookup);
  EXPECT_TRUE(f.LKATPOL->LookupCache());

  t->Append();
  FillAllowance(f);
  f.KATPOL->SetAsInteger(3);
  t->Post();
  // FIO joins LNAME, FNAME and MNAME with blanks, and CFIO does the same for the child's names.
  EXPECT_EQ(f.FIO->AsString(), "Иванова Мария Петровна"_a);
  EXPECT_EQ(f.CFIO->AsString(), "Иванов Петр Иванович"_a);
  EXPECT_EQ(f.LTDOC->AsString(), "Паспорт гражданина России"_a);
  EXPECT_EQ(f.LKATPOL->AsString(), "Опекун"_a);
  // After the edit the lookups follow the new codes. With MNAME empty, FIO keeps its trailing
  // blank.
  t->Edit();
  f.TDOC->SetAsInteger(11);
  f.KATPOL->SetAsInteger(2);
  f.MNAME->SetText("");
  t->Post();
  EXPECT_EQ(f.LTDOC->AsString(), "Вид на жительство"_a);
  EXPECT_EQ(f.LKATPOL->AsString(), "Отец"_a);
  EXPECT_EQ(f.FIO->AsString(), "Иванова Мария "_a);
}

TEST_F(TLayoutTest, NameRuleCasesTrimsAndJoinsAtTheFirstHyphen) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  TField* name = r->Fields().LNAME;
  r->Table()->Append();
  const auto typed = [&](const char* text) {
    name->SetText(Utf8ToAnsi(text));
    return AnsiToUtf8(name->AsString());
  };
  EXPECT_EQ(typed("  петров  "), "Петров");
  // Blanks around the first hyphen are removed and both parts capitalised. A later hyphen is left
  // as typed.
  EXPECT_EQ(typed("ИВАНОВА - петрова"), "Иванова-Петрова");
  EXPECT_EQ(typed("сидорова-иванова-петрова"), "Сидорова-Иванова-петрова");
  EXPECT_EQ(typed("сидорова-"), "Сидорова-");
  EXPECT_EQ(typed("smith-jones"), "Smith-Jones");
  EXPECT_EQ(typed("   "), "");
  EXPECT_EQ(typed(""), "");
  const std::string longName(60, 'a');
  // Text longer than the 40-character column is cut to 40 after capitalising.
  EXPECT_EQ(typed(longName.c_str()), "A" + std::string(39, 'a'));
  // The name field shows the same text it stores.
  EXPECT_EQ(name->Text(), name->AsString());
  r->Fields().CHFNAME->SetText("  анна "_a);
  // The child's first name follows the same rule.
  EXPECT_EQ(r->Fields().CHFNAME->AsString(), "Анна"_a);
}

TEST_F(TLayoutTest, TypedSeriesNumbersAndDates) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  const TT1Fields& f = r->Fields();
  r->Table()->Append();
  f.SDOC->SetText(" 45 06 ");
  EXPECT_EQ(f.SDOC->AsString(), "4506");
  // A digit in the numeral part becomes Roman (2 → II), and the letters are upper-cased.
  f.CHNDOC->SetText(" 2-ab "_a);
  EXPECT_EQ(f.CHNDOC->AsString(), "II-AB");

  // A comma is accepted as the decimal separator, and blanks around the number are ignored.
  f.SUM->SetText("1500,50");
  EXPECT_EQ(f.SUM->AsCurrency(), Money("1500.50"));
  f.RSUM->SetText(" 12.25 ");
  EXPECT_EQ(f.RSUM->AsCurrency(), Money("12.25"));
  EXPECT_THROW(f.SUM->SetText("abc"), EDatabaseError);
  EXPECT_EQ(ErrorText([&] { f.SUM->SetText("abc"); }), "'abc' не является числом (поле 'SUM')"_a);
  // A refused text leaves the previous amount in place.
  EXPECT_EQ(f.SUM->AsCurrency(), Money("1500.50"));  // nothing stored
  EXPECT_THROW(f.RCOEF->SetText("1,2,3"), EDatabaseError);
  // Blank text clears the field (a cleared number column reads as 0).
  f.SUM->SetText("");
  EXPECT_EQ(f.SUM->AsCurrency(), Currency());
  f.RCOEF->SetText("1.5");
  f.RCOEF->SetText("  ");
  EXPECT_EQ(f.RCOEF->AsCurrency(), Currency());

  f.BDATE->SetText("15.03.2007");
  EXPECT_EQ(f.BDATE->AsDateTime(), D(2007, 3, 15));
  // The blank mask clears the date, which then reads below 1.
  f.BDATE->SetText("  .  .    ");
  EXPECT_LT(f.BDATE->AsDateTime(), 1);
  // An impossible day or a half-filled date raises EConvertError instead of clearing the field.
  EXPECT_THROW(f.DEND->SetText("30.02.2008"), EConvertError);
  EXPECT_THROW(f.DEND->SetText("12.  .    "), EConvertError);
}

TEST_F(TLayoutTest, NewAllowanceRowDefaults) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  const TT1Fields& f = r->Fields();
  r->Table()->Append();
  EXPECT_EQ(f.TDOC->AsInteger(), 14);
  EXPECT_EQ(f.RCOEF->AsCurrency(), Money("1"));
  EXPECT_EQ(f.RNUM->AsInteger(), 1);
  EXPECT_EQ(f.CHNUM->AsInteger(), 1);
  EXPECT_EQ(f.CHTDOC->AsInteger(), 1);
  EXPECT_EQ(f.KATPOL->AsInteger(), 1);
  EXPECT_EQ(f.SUM->AsCurrency(), Currency());
  r->Table()->Cancel();

  // The configured coefficient replaces 1.00; an empty or unreadable one leaves it empty.
  const auto coefficientOf = [&](const char* configured) {
    // The setting is read at Append, so each call changes it first and then appends.
    Dm().SetCfgValue("RCOEF", configured);
    r->Table()->Append();
    const AnsiString text = f.RCOEF->AsString();
    r->Table()->Cancel();
    return text;
  };
  EXPECT_EQ(coefficientOf("1.15"), "1.15");
  EXPECT_EQ(coefficientOf("1,3"), "1.3");
  EXPECT_EQ(coefficientOf(""), "0");
  EXPECT_EQ(coefficientOf("abc"), "0");
}

TEST_F(TLayoutTest, NewMaternityRowTakesItsKind) {
  auto r = OpenNew<TRegRulesP>("MBENF08030.dbf", 4, 4);
  r->Table()->Append();
  // RTYPE takes the kind the rules were opened with, here 4.
  EXPECT_EQ(r->Fields().RTYPE->AsInteger(), 4);
  EXPECT_EQ(r->Fields().TDOC->AsInteger(), 14);
  EXPECT_EQ(r->Fields().RNUM->AsInteger(), 1);
  r->Fields().DATE->SetText("  .  .    ");
  EXPECT_LT(r->Fields().DATE->AsDateTime(), 1);
}

}  // namespace
