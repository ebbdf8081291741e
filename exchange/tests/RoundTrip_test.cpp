// The register export through a template and its import back, over real register files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "exchange/UImp.h"
#include "exchange/tests/ExchangeTestUtil.h"
#include "exchange/tests/MaternityRegister.h"
#include "exchange/txtmv.h"
#include "framework/base/DateTime.h"
#include "framework/base/Text.h"

namespace {

// A template that writes a whole maternity register: every column of a record as an attribute
// of the element of its kind, dates as "YYYY-MM-DD", amounts with two decimals.
const char* const kRegisterTemplate[] = {
    "; maternity register",
    "#header",
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>",
    "<?MBENEFIT FROM=\"@[STRTOXML(FROM)]\" TO=\"@[STRTOXML(TO)]\" NUM=\"@[NUM]\"?>",
    "<MATERNITY_BENEFIT>",
    "#end",
#define BR_RECORD_ATTRIBUTES                                                                                 \
  " LNAME=\"@[STRTOXML(LNAME)]\" FNAME=\"@[STRTOXML(FNAME)]\" MNAME=\"@[STRTOXML(MNAME)]\""                  \
  " ADDRESS=\"@[STRTOXML(ADDRESS)]\" TDOC=\"@[TDOC]\" NDOC=\"@[STRTOXML(NDOC)]\" SDOC=\"@[STRTOXML(SDOC)]\"" \
  " SUM=\"@[FORMATFLOAT('0.00', SUM)]\" RSUM=\"@[FORMATFLOAT('0.00', RSUM)]\""                               \
  " RCOEF=\"@[FORMATFLOAT('0.00', RCOEF)]\" RNUM=\"@[RNUM]\" BNDOC=\"@[STRTOXML(BNDOC)]\""                   \
  " BDDOC=\"@[FORMATDATE('yyyy-mm-dd', BDDOC)]\" DATE=\"@[FORMATDATE('yyyy-mm-dd', DATE)]\" DAY=\"@[DAY]\""  \
  " RDAY=\"@[RDAY]\" QUANTITY=\"@[QUANTITY]\" BSDOC=\"@[STRTOXML(BSDOC)]\"/>"
    "#if @[CHKL(RTYPE, '=', 2)]",
    "<BENEFIT1" BR_RECORD_ATTRIBUTES,
    "#end",
    "#if @[CHKL(RTYPE, '=', 3)]",
    "<BENEFIT2" BR_RECORD_ATTRIBUTES,
    "#end",
    "#if @[CHKL(RTYPE, '=', 4)]",
    "<BENEFIT3" BR_RECORD_ATTRIBUTES,
    "#end",
#undef BR_RECORD_ATTRIBUTES
    "#footer",
    "</MATERNITY_BENEFIT>",
    "#end",
};

struct TRow {
  const char* LName;
  int Kind;
  int RegNum;
  double Sum;
  TDateTime Date;
};

class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kinds out of order and both register numbers, so that filter and sort have work to do.
    const TRow rows[] = {
        {"Сидорова", 4, 1, 1500, EncodeDate(2008, 1, 10)},
        {"Другая", 2, 2, 99, EncodeDate(2008, 1, 11)},
        {"Иванова <А&Б>", 2, 1, 1234.56, EncodeDate(2008, 1, 12)},
        {"Петрова \"П'\"", 3, 1, 300.5, 0},
        {"Ещё одна", 3, 2, 1, EncodeDate(2008, 1, 13)},
    };
    for (const TRow& r : rows) {
      src.T->Append();
      src.F("LNAME")->SetAsString(Utf8ToAnsi(r.LName));
      src.F("FNAME")->SetAsString("Анна"_a);
      src.F("MNAME")->SetAsString("Ивановна"_a);
      src.F("ADDRESS")->SetAsString("г. Минск, ул. Ленина, д. 1, кв. 2"_a);
      src.F("TDOC")->SetAsInteger(1);
      src.F("NDOC")->SetAsString("1234567");
      src.F("SDOC")->SetAsString("МР"_a);
      src.F("SUM")->SetAsFloat(r.Sum);
      src.F("RSUM")->SetAsFloat(r.Kind == 2 ? 10.25 : 0);
      src.F("RCOEF")->SetAsFloat(1.2);
      src.F("RNUM")->SetAsInteger(r.RegNum);
      src.F("BNDOC")->SetAsString(r.Kind == 2 ? "1234567" : "");
      src.F("BDDOC")->SetAsDateTime(EncodeDate(2007, 12, 31));
      if (r.Date != 0) src.F("DATE")->SetAsDateTime(r.Date);
      src.F("DAY")->SetAsInteger(r.Kind == 2 ? 140 : 0);
      src.F("RDAY")->SetAsInteger(r.Kind == 2 ? 14 : 0);
      src.F("QUANTITY")->SetAsInteger(r.Kind == 4 ? 2 : 0);
      src.F("BSDOC")->SetAsString(r.Kind == 2 ? "АБ"_a : "");
      src.F("RTYPE")->SetAsInteger(r.Kind);
      src.T->Post();
    }
    // The export's view: register No. 1 of every kind, sorted by kind.
    src.T->OnFilterRecord = [](TDataSet* ds, bool& accept) {
      accept = ds->FieldByName("RNUM")->AsInteger() == 1;
    };
    src.T->SetFiltered(true);
    src.T->SortByField(src.F("RTYPE"), false);
    src.T->First();

    mov.OnGetVariable = [](TObject*, const AnsiString& name, AnsiString& value) {
      if (SameText(name, "FROM")) value = "Отдел \"Соцзащиты\""_a;
      if (SameText(name, "TO")) value = "Фонд"_a;
      if (SameText(name, "NUM")) value = "1";
    };
  }

  TTempDirectory dir;
  TMaternityRegister src{dir.File("MBENF08010.dbf")};
  TTXTMov mov;
};

TEST_F(RoundTripTest, FilteredSortedTableFromItsSecondRow) {
  const AnsiString tpl = dir.File("short.xml"), out = dir.File("MBENF08011.xml");
  WriteBytes(tpl,
             "#header\r\n"
             "<R N=\"@[NUM]\">\r\n"
             "#end\r\n"
             "#data\r\n"
             "<!-- @[RNUM] -->\r\n"
             "#end\r\n"
             "#if @[CHKL(RTYPE, '=', 3)]\r\n"
             "<BENEFIT2 LNAME=\"@[STRTOXML(LNAME)]\" SUM=\"@[FORMATFLOAT('0.00', SUM)]\"/>\r\n"
             "#end\r\n"
             "#if @[CHKL(RTYPE, '>', 3)]\r\n"
             "; the kinds above 3\r\n"
             "<BENEFIT3 DATE=\"@[FORMATDATE('yyyy-mm-dd', DATE)]\"/>\r\n"
             "#end\r\n"
             "#footer\r\n"
             "</R>\r\n"
             "#end\r\n");
  ASSERT_EQ(src.T->RecordCount(), 3);
  src.T->Next();
  mov.ExecuteFile(tpl, src.T, out);
  EXPECT_EQ(ReadBytes(out),
            "<R N=\"1\"><!-- 1 --><BENEFIT2 LNAME=\"Петрова &quot;П&apos;&quot;\" SUM=\"300.50\"/>"
            "<!-- 1 --><BENEFIT3 DATE=\"2008-01-10\"/></R>"_a);
  EXPECT_TRUE(src.T->Eof());
  EXPECT_FALSE(src.T->ControlsDisabled());
}

TEST_F(RoundTripTest, ExportIsWellFormedAndImportsBackTheSameRecords) {
  const AnsiString tpl = dir.File("MBENF.xml"), out = dir.File("MBENF08011.xml");
  AnsiString text;
  for (const char* line : kRegisterTemplate) text += AnsiString(line) + "\r\n";
  WriteBytes(tpl, text);
  mov.ExecuteFile(tpl, src.T, out);

  const AnsiString check = "xmllint --noout '" + out + "' 2>'" + dir.File("xmllint.txt") + "'";
  ASSERT_EQ(std::system(check.c_str()), 0) << ReadBytes(dir.File("xmllint.txt"));

  TMaternityRegister dst(dir.File("MBENF08020.dbf"));
  {
    TImpXml imp(out);
    EXPECT_EQ(imp.Import(dst.T), 3);
  }
  const auto expected = src.Rows();
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(dst.Rows(), expected);
  EXPECT_EQ(expected[0][0], "Иванова <А&Б>"_a);
  EXPECT_EQ(expected[1][13], "");  // a record without a payment date
}

// Tab, line feed and carriage return in a value are written as they are: the document stays
// well-formed and reads back equal. Any other control character stops the export, naming the
// record and the field, and leaves no output file.
TEST_F(RoundTripTest, ControlCharactersInNames) {
  const AnsiString tpl = dir.File("MBENF.xml"), out = dir.File("MBENF08011.xml");
  AnsiString text;
  for (const char* line : kRegisterTemplate) text += AnsiString(line) + "\r\n";
  WriteBytes(tpl, text);
  const char* names[] = {"Иванова\tА", "Петрова\nП", "Сидорова\rС\r\nК"};
  // The program refuses control characters where a value enters; a file written by another
  // program may still hold them: written here as its bytes.
  const auto writeRaw = [&](const char* field, const AnsiString& value) {
    auto* f = static_cast<TStringField*>(src.F(field));
    f->SetTransliterate(false);
    f->SetAsString(CharToOem(value));
    f->SetTransliterate(true);
  };
  int k = 0;
  for (src.T->First(); !src.T->Eof(); src.T->Next()) {
    src.T->Edit();
    writeRaw("LNAME", Utf8ToAnsi(names[k++]));
    src.T->Post();
  }
  EXPECT_EQ(src.Rows()[2][0], Utf8ToAnsi(names[2]));
  src.T->First();
  mov.ExecuteFile(tpl, src.T, out);
  const AnsiString check = "xmllint --noout '" + out + "' 2>'" + dir.File("xmllint.txt") + "'";
  ASSERT_EQ(std::system(check.c_str()), 0) << ReadBytes(dir.File("xmllint.txt"));
  // A register does not take them in: the document is refused, naming the first.
  TMaternityRegister dst(dir.File("MBENF08020.dbf"));
  try {
    TImpXml imp(out);
    imp.Import(dst.T);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // Refused while the document is read, before a record is added.
    EXPECT_EQ(e.Message(), "Ошибка в XML-документе: строка 1, элемент <BENEFIT1>, атрибут LNAME=\"Иванова\tА\": "
                           "Управляющий символ U+0009 недопустим для поля 'LNAME'."_a);
  }
  EXPECT_EQ(dst.T->RecordCount(), 0);

  src.T->First();
  src.T->Next();
  src.T->Edit();
  writeRaw("FNAME", "Ан\x01на"_a);
  src.T->Post();
  src.T->First();
  try {
    mov.ExecuteFile(tpl, src.T, out);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Недопустимый символ (код 1) в поле FNAME записи 2: такой символ нельзя выгрузить в XML."_a);
  }
  EXPECT_FALSE(FileExists(out));
}

}  // namespace
