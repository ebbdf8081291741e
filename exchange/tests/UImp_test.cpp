#include "exchange/UImp.h"

#include <gtest/gtest.h>

#include "exchange/tests/ExchangeTestUtil.h"
#include "exchange/tests/MaternityRegister.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {

const AnsiString kHead = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<?MBENEFIT from=\"x\"?>\r\n";

class ImpXmlTest : public ::testing::Test {
 protected:
  // Imports the document (code page 1251 bytes) into the register; returns the count.
  int Import(const AnsiString& doc) {
    WriteBytes(file, doc);
    TImpXml imp(file);
    return imp.Import(reg.T);
  }
  // The message of the error that importing the document raises.
  AnsiString ErrorOf(const AnsiString& doc) {
    try {
      Import(doc);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no error";
  }
  AnsiString Field(int row, const char* name) const {
    reg.T->SetRecNo(row);
    return reg.F(name)->AsString();
  }

  TTempDirectory dir;
  AnsiString file = dir.File("MBENF08011.xml");
  TMaternityRegister reg{dir.File("MBENF08010.dbf")};
};

TEST_F(ImpXmlTest, AllThreeKindsWithTheirValues) {
  const AnsiString doc =
      kHead +
      "<MATERNITY_BENEFIT DATE=\"2008-01-31\">\r\n"
      " <BENEFIT1 LNAME=\"Иванова &amp; Ко\" FNAME='&quot;Анна&quot;' DATE=\"2008-01-15\" "
      "SUM=\"1234-56\" RSUM=\"100=5\" DAY=\"140\" RNUM=\"1\" BSDOC=\"АБ\" BNDOC=\"1234567\" "
      "BDDOC=\"2007.12.01\" UNKNOWN=\"x\"/>\r\n"
      " <BENEFIT2 LNAME=\"Петрова\" SUM=\" 1500,50 \" RCOEF=\"1.15\" DATE=\"2008-01-20\"></BENEFIT2>\r\n"
      " <benefit3 LNAME=\"Сидорова\" SUM=\"1234=56\" RSUM=\"-15\" QUANTITY=\"2\" DATE=\"2008-1-5\">"
      "<CHILD MNAME=\"Ивановна\"/></benefit3>\r\n"
      " <BENEFIT1 LNAME=\"Кузнецова\" RTYPE=\"4\"/>\r\n"
      "</MATERNITY_BENEFIT>\r\n"_a;
  EXPECT_EQ(Import(doc), 4);
  ASSERT_EQ(reg.T->RecordCount(), 4);

  EXPECT_EQ(Field(1, "RTYPE"), "2");
  EXPECT_EQ(Field(1, "LNAME"), "Иванова & Ко"_a);
  EXPECT_EQ(Field(1, "FNAME"), "\"Анна\""_a);
  EXPECT_EQ(Field(1, "DATE"), "15.01.2008");
  EXPECT_EQ(Field(1, "BDDOC"), "01.12.2007");
  EXPECT_DOUBLE_EQ(reg.F("SUM")->AsFloat(), 1234.56);
  EXPECT_DOUBLE_EQ(reg.F("RSUM")->AsFloat(), 100.5);
  EXPECT_EQ(Field(1, "DAY"), "140");
  EXPECT_EQ(Field(1, "RNUM"), "1");
  EXPECT_EQ(Field(1, "BSDOC"), "АБ"_a);
  EXPECT_EQ(Field(1, "BNDOC"), "1234567");

  EXPECT_EQ(Field(2, "RTYPE"), "3");
  EXPECT_EQ(Field(2, "LNAME"), "Петрова"_a);
  EXPECT_DOUBLE_EQ(reg.F("SUM")->AsFloat(), 1500.5);
  EXPECT_DOUBLE_EQ(reg.F("RCOEF")->AsFloat(), 1.15);
  EXPECT_EQ(Field(2, "DATE"), "20.01.2008");

  // Attributes of an element inside the record belong to it; a date of another length clears
  // the field; "-" is the decimal separator.
  EXPECT_EQ(Field(3, "RTYPE"), "4");
  EXPECT_EQ(Field(3, "MNAME"), "Ивановна"_a);
  EXPECT_EQ(Field(3, "DATE"), "");
  EXPECT_DOUBLE_EQ(reg.F("SUM")->AsFloat(), 1234.56);
  EXPECT_DOUBLE_EQ(reg.F("RSUM")->AsFloat(), 0.15);
  EXPECT_EQ(Field(3, "QUANTITY"), "2");

  // An RTYPE attribute may name another of the three kinds.
  EXPECT_EQ(Field(4, "RTYPE"), "4");
  EXPECT_EQ(Field(4, "LNAME"), "Кузнецова"_a);
  EXPECT_EQ(reg.T->State(), dsBrowse);
  EXPECT_FALSE(reg.T->ControlsDisabled());
}

TEST_F(ImpXmlTest, UtfEightDocumentsAreConverted) {
  const AnsiString doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?MBENEFIT?><MATERNITY_BENEFIT>"
      "<BENEFIT2 LNAME=\"Ёлкина\" ADDRESS=\"г. Минск, ул. Ленина, 1, кв. 2\"/></MATERNITY_BENEFIT>";
  EXPECT_EQ(Import(doc), 1);
  EXPECT_EQ(Field(1, "LNAME"), "Ёлкина"_a);
  EXPECT_EQ(Field(1, "ADDRESS"), "г. Минск, ул. Ленина, 1, кв. 2"_a);
  // A character the register's page lacks is not changed on the way in ('—' to '-', '€' to 'E'):
  // the document is refused, naming it.
  const AnsiString dash =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?MBENEFIT?><MATERNITY_BENEFIT>"
      "<BENEFIT2 LNAME=\"Ёлкина\" ADDRESS=\"ул. Ленина, 1 — кв. 2\"/></MATERNITY_BENEFIT>";
  EXPECT_EQ(ErrorOf(dash),
            "Ошибка в XML-документе: строка 1, элемент <BENEFIT2>, атрибут ADDRESS=\"ул. Ленина, 1 — кв. 2\": "
            "Символ '—' недопустим для поля 'ADDRESS': в кодировке реестра (DOS 866) его нет."_a);
  EXPECT_EQ(reg.T->RecordCount(), 1);
}

TEST_F(ImpXmlTest, HeaderChecks) {
  const AnsiString noXml = "Не найдена инструкция ?xml?."_a, noMb = "Не найдена инструкция ?MBENEFIT?."_a,
                   noRoot = "Не найден корневой элемент <MATERNITY_BENEFIT>."_a;
  EXPECT_EQ(ErrorOf(""), noXml);
  EXPECT_EQ(ErrorOf("<MATERNITY_BENEFIT/>"), noXml);
  EXPECT_EQ(ErrorOf("<!-- c --><?xml version='1.0'?><?MBENEFIT?><MATERNITY_BENEFIT/>"), noXml);
  EXPECT_EQ(ErrorOf("<?xml version='1.0'?><!-- c --><?MBENEFIT?><MATERNITY_BENEFIT/>"), noMb);
  EXPECT_EQ(ErrorOf("<?xml version='1.0'?><MATERNITY_BENEFIT/>"), noMb);
  EXPECT_EQ(ErrorOf("<?xml version='1.0'?><?OTHER?><MATERNITY_BENEFIT/>"), noMb);
  EXPECT_EQ(ErrorOf("<?xml?><?MBENEFIT?><REGISTER/>"), noRoot);
  EXPECT_EQ(ErrorOf("<?xml?><?MBENEFIT?><!-- x --><MATERNITY_BENEFIT/>"), noRoot);
  EXPECT_EQ(ErrorOf("<?xml?><?MBENEFIT?>"), noRoot);
  // Names are compared without regard to case; a document without records adds nothing.
  EXPECT_EQ(Import("<?xml?><?mbenefit?><maternity_benefit><OTHER SENDER='x'/></maternity_benefit>"), 0);
  EXPECT_EQ(reg.T->RecordCount(), 0);
}

TEST_F(ImpXmlTest, BadDocumentsAddNothing) {
  reg.T->Append();
  reg.F("LNAME")->SetAsString("Existing");
  reg.T->Post();
  const AnsiString two = kHead + "<MATERNITY_BENEFIT><BENEFIT1 LNAME=\"A\"/><BENEFIT2 LNAME=\"B\"/>";

  EXPECT_EQ(ErrorOf(two + "<BENEFIT3 LNAME=\"C\" DAY=\"1"),
            "Ошибка в XML-документе: ожидается атрибут элемента"_a);
  EXPECT_EQ(ErrorOf(two + "<BENEFIT3 LNAME=\"C\"/>"),
            "Ошибка в XML-документе: неожидаемое завершение текста"_a);
  EXPECT_EQ(ErrorOf(two + "<BENEFIT3 LNAME=\"C\">"),
            "Ошибка в XML-документе: неожидаемое завершение текста"_a);
  EXPECT_EQ(ErrorOf(two + "<BENEFIT3 LNAME=\"&nbsp;\"/></MATERNITY_BENEFIT>"),
            "Неизвестный управляющий символ: &nbsp"_a);
  EXPECT_EQ(ErrorOf(two + "</BENEFIT3></MATERNITY_BENEFIT>"),
            "Ошибка в XML-документе: несоответствие имён открывающего и закрывающего тэгов"_a);
  EXPECT_EQ(ErrorOf(two + "<BENEFIT3 RTYPE=\"7\"/></MATERNITY_BENEFIT>"),
            "Недопустимый вид записи RTYPE=\"7\" в элементе <BENEFIT3>: допустимы 2, 3 и 4."_a);
  EXPECT_EQ(ErrorOf(two + "<BENEFIT3><X RTYPE=\"\"/></BENEFIT3></MATERNITY_BENEFIT>"),
            "Недопустимый вид записи RTYPE=\"\" в элементе <X>: допустимы 2, 3 и 4."_a);
  EXPECT_EQ(reg.T->RecordCount(), 1);
  EXPECT_EQ(reg.T->State(), dsBrowse);
}

// A record of a kind the register does not know, among records it knows, refuses the whole
// document, naming its line: an element named as a record of another kind, or one outside the
// records whose attributes name the register's columns. Elements that only group the records,
// with attributes of no column, are passed over as before.
TEST_F(ImpXmlTest, ARecordOfAnUnknownKindRefusesTheDocument) {
  reg.T->Append();
  reg.F("LNAME")->SetAsString("Existing");
  reg.T->Post();
  auto doc = [](const char* middle) {
    return kHead + Utf8ToAnsi("<MATERNITY_BENEFIT DATE=\"2008-01-31\">\r\n<BENEFIT1 LNAME=\"Первая\" SUM=\"100.00\"/>\r\n" +
                              std::string(middle) + "\r\n<BENEFIT3 LNAME=\"Третья\"/>\r\n</MATERNITY_BENEFIT>");
  };
  const auto refusal = [](int line, const char* element) {
    return Format("Ошибка в XML-документе: строка %d, элемент <%s>: запись неизвестного вида, допустимы "
                  "<BENEFIT1>, <BENEFIT2> и <BENEFIT3>."_a,
                  line, AnsiString(element));
  };
  EXPECT_EQ(ErrorOf(doc("<BENEFIT4 LNAME=\"Четвертая\" SUM=\"400.00\"/>")), refusal(5, "BENEFIT4"));
  EXPECT_EQ(ErrorOf(doc("<benefit0/>")), refusal(5, "benefit0"));
  EXPECT_EQ(ErrorOf(doc("<BENEFIT>\r\n<X LNAME=\"Четвертая\"/></BENEFIT>")), refusal(5, "BENEFIT"));
  // Its values on a line of their own: the line of the element is named.
  EXPECT_EQ(ErrorOf(doc("<RECORD\r\n  SENDER=\"x\" lname=\"Четвертая\"/>")), refusal(5, "RECORD"));
  EXPECT_EQ(ErrorOf(doc("<GROUP><PERSON LNAME=\"Четвертая\"/></GROUP>")), refusal(5, "PERSON"));
  EXPECT_EQ(reg.T->RecordCount(), 1);
  EXPECT_EQ(reg.T->State(), dsBrowse);

  EXPECT_EQ(Import(doc("<GROUP SENDER=\"Минск\"><NOTE TEXT=\"x\">text</NOTE></GROUP>")), 2);
  EXPECT_EQ(Field(2, "LNAME"), "Первая"_a);
  EXPECT_EQ(Field(3, "LNAME"), "Третья"_a);
}

// Every value is converted before the first record is added: one that its field cannot take
// refuses the whole document, naming where it stands (re-importing the corrected file then
// adds every record once).
TEST_F(ImpXmlTest, AValueThatDoesNotConvertAddsNothing) {
  reg.T->Append();
  reg.F("LNAME")->SetAsString("Existing");
  reg.T->Post();
  auto doc = [](const char* third) {
    return kHead + "<MATERNITY_BENEFIT>\r\n<BENEFIT1 LNAME=\"A\" DAY=\"12\"/>\r\n<BENEFIT2 LNAME=\"B\"/>\r\n" +
           AnsiString(third) + "\r\n</MATERNITY_BENEFIT>";
  };
  EXPECT_EQ(ErrorOf(doc("<BENEFIT3 LNAME=\"C\" DAY=\"abc\"/>")),
            "Ошибка в XML-документе: строка 6, элемент <BENEFIT3>, атрибут DAY=\"abc\": не целое число."_a);
  EXPECT_EQ(ErrorOf(doc("<BENEFIT3 LNAME=\"C\"\r\n  DATE=\"2007-13-45\"/>")),
            "Ошибка в XML-документе: строка 7, элемент <BENEFIT3>, атрибут DATE=\"2007-13-45\": не дата."_a);
  EXPECT_EQ(ErrorOf(doc("<BENEFIT3><X SUM=\"12a\"/></BENEFIT3>")),
            "Ошибка в XML-документе: строка 6, элемент <X>, атрибут SUM=\"12a\": не число."_a);
  EXPECT_EQ(ErrorOf(doc("<BENEFIT3 DAY=\"1000\"/>")),
            "Ошибка в XML-документе: строка 6, элемент <BENEFIT3>, атрибут DAY=\"1000\": "
            "число не помещается в 3 знаков."_a);
  EXPECT_EQ(ErrorOf(doc("<BENEFIT3 DAY=\"40000\"/>")),
            "Ошибка в XML-документе: строка 6, элемент <BENEFIT3>, атрибут DAY=\"40000\": "
            "число вне пределов от -32768 до 32767."_a);
  EXPECT_EQ(ErrorOf(doc("<BENEFIT3 SUM=\"1e20\"/>")),
            "Ошибка в XML-документе: строка 6, элемент <BENEFIT3>, атрибут SUM=\"1e20\": "
            "число не помещается в 18 знаков."_a);
  EXPECT_EQ(ErrorOf(doc("<BENEFIT3 NDOC=\"12345678901\"/>")),
            "Ошибка в XML-документе: строка 6, элемент <BENEFIT3>, атрибут NDOC=\"12345678901\": "
            "текст длиннее 10 знаков."_a);
  EXPECT_EQ(reg.T->RecordCount(), 1);
  EXPECT_EQ(reg.T->State(), dsBrowse);
  EXPECT_FALSE(reg.T->ControlsDisabled());
  // Where the format has its own rule it stands: a date of another length is cleared; empty
  // numbers are no value; the widest values that fit are taken.
  EXPECT_EQ(Import(doc("<BENEFIT3 LNAME=\"C\" DATE=\"2007-1-5\" DAY=\"\" RDAY=\"-99\" "
                       "SUM=\"123456789012345\" NDOC=\"1234567890\"/>")),
            3);
  EXPECT_EQ(reg.T->RecordCount(), 4);
  EXPECT_EQ(Field(4, "DATE"), "");
  EXPECT_EQ(Field(4, "RDAY"), "-99");
  EXPECT_EQ(Field(4, "NDOC"), "1234567890");
  EXPECT_DOUBLE_EQ(reg.F("SUM")->AsFloat(), 123456789012345.0);
}

// A value of many megabytes is quoted by its first 100 characters and "…": the message stays
// short enough to show at once, whichever check refuses the value.
TEST_F(ImpXmlTest, AHugeValueIsQuotedByItsFirstHundredCharacters) {
  const AnsiString huge = AnsiString(150, '7') + AnsiString(10'000'000, 'x');
  const AnsiString quoted = AnsiString(100, '7') + "\x85";
  auto doc = [](const AnsiString& record) {
    return kHead + "<MATERNITY_BENEFIT>\r\n" + record + "\r\n</MATERNITY_BENEFIT>";
  };
  EXPECT_EQ(ErrorOf(doc("<BENEFIT1 NDOC=\"" + huge + "\"/>")),
            "Ошибка в XML-документе: строка 4, элемент <BENEFIT1>, атрибут NDOC=\""_a + quoted +
                "\": текст длиннее 10 знаков."_a);
  EXPECT_EQ(ErrorOf(doc("<BENEFIT1 DAY=\"" + huge + "\"/>")),
            "Ошибка в XML-документе: строка 4, элемент <BENEFIT1>, атрибут DAY=\""_a + quoted +
                "\": не целое число."_a);
  // A value exactly 100 characters long is quoted whole.
  EXPECT_EQ(ErrorOf(doc("<BENEFIT1 NDOC=\"" + AnsiString(100, '7') + "\"/>")),
            "Ошибка в XML-документе: строка 4, элемент <BENEFIT1>, атрибут NDOC=\""_a + AnsiString(100, '7') +
                "\": текст длиннее 10 знаков."_a);
  // An entity the reader does not know, inside a long text.
  const AnsiString message = ErrorOf(doc("<BENEFIT1 LNAME=\"" + huge + "&x\"/>"));
  EXPECT_LT(message.size(), 300u) << message.substr(0, 300);
  EXPECT_EQ(reg.T->RecordCount(), 0);
}

// Posting can still fail (a lock, a check): the records posted before stay and the message
// says how many they are.
TEST_F(ImpXmlTest, FailedPostKeepsWhatWasPostedAndSaysHowMany) {
  reg.T->BeforePost = [](TDataSet* ds) {
    if (ds->FieldByName("LNAME")->AsString() == "C") throw Exception("check failed");
  };
  const AnsiString doc = kHead +
                         "<MATERNITY_BENEFIT><BENEFIT1 LNAME=\"A\"/><BENEFIT2 LNAME=\"B\"/>"
                         "<BENEFIT3 LNAME=\"C\"/><BENEFIT3 LNAME=\"D\"/></MATERNITY_BENEFIT>";
  const AnsiString message = ErrorOf(doc);
  EXPECT_EQ(message, "check failed\n" + "Добавлено записей до ошибки: 2"_a);
  EXPECT_EQ(reg.T->RecordCount(), 2);
  EXPECT_EQ(reg.T->State(), dsBrowse);
  EXPECT_FALSE(reg.T->ControlsDisabled());
  EXPECT_EQ(Field(1, "LNAME"), "A");
  EXPECT_EQ(Field(2, "LNAME"), "B");
}

// A write failing at any point of an import (once, or from there on): the count the import gives
// is the number of records the file holds, and a record stored before a later step of its post
// failed is counted.
TEST(ImpXmlFaults, TheCountIsWhatTheFileHolds) {
  TTempDirectory dir;
  const AnsiString file = dir.File("MBENF08011.xml");
  WriteBytes(file, kHead +
                       "<MATERNITY_BENEFIT><BENEFIT1 LNAME=\"A\"/><BENEFIT2 LNAME=\"B\"/>"
                       "<BENEFIT3 LNAME=\"C\"/></MATERNITY_BENEFIT>");
  auto onDisk = [](const AnsiString& path) {
    AnsiString bytes;
    EXPECT_TRUE(ReadFileContents(path, bytes));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return int(p[4] | (p[5] << 8) | (p[6] << 16) | (p[7] << 24));
  };
  // The message's count, or the count returned.
  auto import = [&](TMaternityRegister& reg) {
    try {
      TImpXml imp(file);
      return imp.Import(reg.T);
    } catch (const Exception& e) {
      const auto at = e.Message().rfind(' ');
      return StrToIntDef(e.Message().substr(at + 1), -1);
    }
  };
  int writes = 0;
  {
    TMaternityRegister reg(dir.File("clean.dbf"));
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    EXPECT_EQ(import(reg), 3);
    writes = faulty.Calls(foWrite);
  }
  ASSERT_GT(writes, 3);
  for (int skip = 0; skip < writes; ++skip)
    for (int times : {1, -1}) {
      SCOPED_TRACE(std::to_string(skip) + " " + std::to_string(times));
      const AnsiString path = dir.File("r" + std::to_string(skip) + "_" + std::to_string(times) + ".dbf");
      TMaternityRegister reg(path);
      int count = 0;
      {
        TFaultyFileSystem faulty;
        TScopedFileSystem scope(faulty);
        TFaultyFileSystem::TFault fault;
        fault.Skip = skip;
        fault.Times = times;
        faulty.AddFault(fault);
        count = import(reg);
      }
      if (reg.T->State() != dsBrowse) reg.T->Cancel();
      reg.T->Close();
      EXPECT_EQ(count, onDisk(path));
      reg.T->Open();
      EXPECT_EQ(reg.T->RecordCount(), count);
    }
  // A handler after the post fails: the record is stored and counted.
  TMaternityRegister reg(dir.File("after.dbf"));
  reg.T->AfterPost = [](TDataSet* ds) {
    if (ds->FieldByName("LNAME")->AsString() == "B") throw Exception("after post");
  };
  EXPECT_EQ(import(reg), 2);
  reg.T->Close();
  EXPECT_EQ(onDisk(dir.File("after.dbf")), 2);
}

// A record element inside another is refused, naming both and their lines, and nothing is
// added: taken for one record (as the documents' first readers took it), the inner one's values
// took the outer one's places and the outer recipient was lost. Other elements inside a record
// still give it their values.
TEST_F(ImpXmlTest, NestedRecordElementsAreRefusedNamingBoth) {
  const AnsiString nested = kHead + Utf8ToAnsi(
                                        "<MATERNITY_BENEFIT>\r\n"
                                        "<BENEFIT1 LNAME=\"Внешняя\" SUM=\"10\">\r\n"
                                        "  <BENEFIT3 LNAME=\"Вложенная\" SUM=\"99\"/>\r\n"
                                        "</BENEFIT1>\r\n"
                                        "</MATERNITY_BENEFIT>");
  EXPECT_EQ(ErrorOf(nested),
            "Ошибка в XML-документе: строка 5, элемент <BENEFIT3> вложен в элемент <BENEFIT1> "
            "(строка 4): запись не может стоять внутри другой записи."_a);
  // Deeper, and of one kind.
  EXPECT_EQ(ErrorOf(kHead + "<MATERNITY_BENEFIT><GROUP><BENEFIT2 LNAME=\"A\"><X><benefit2 FNAME=\"B\"/></X>"
                            "</BENEFIT2></GROUP></MATERNITY_BENEFIT>"),
            "Ошибка в XML-документе: строка 3, элемент <benefit2> вложен в элемент <BENEFIT2> (строка 3): "
            "запись не "
            "может стоять внутри другой записи."_a);
  // An element named as a record of another kind inside a record is a record too, of a kind the
  // register does not know.
  EXPECT_EQ(
      ErrorOf(kHead + "<MATERNITY_BENEFIT><BENEFIT1 LNAME=\"A\">\r\n<BENEFIT4 LNAME=\"B\"/></BENEFIT1>"
                      "</MATERNITY_BENEFIT>"),
      "Ошибка в XML-документе: строка 4, элемент <BENEFIT4>: запись неизвестного вида, допустимы <BENEFIT1>, "
      "<BENEFIT2> и <BENEFIT3>."_a);
  EXPECT_EQ(reg.T->RecordCount(), 0);

  const AnsiString doc = kHead +
                         "<MATERNITY_BENEFIT><GROUP>"
                         "<BENEFIT1 LNAME=\"A\"><X FNAME=\"B\"><Y MNAME=\"C\"/></X></BENEFIT1>"
                         "<BENEFIT2 LNAME=\"D\"></BENEFIT2></GROUP></MATERNITY_BENEFIT>";
  EXPECT_EQ(Import(doc), 2);
  ASSERT_EQ(reg.T->RecordCount(), 2);
  EXPECT_EQ(Field(1, "RTYPE"), "2");
  EXPECT_EQ(Field(1, "LNAME"), "A");
  EXPECT_EQ(Field(1, "FNAME"), "B");
  EXPECT_EQ(Field(1, "MNAME"), "C");
  EXPECT_EQ(Field(2, "RTYPE"), "3");
  EXPECT_EQ(Field(2, "LNAME"), "D");
}

// Elements that group the records, at any depth and whatever their names ("BENEFITS" too), are
// passed over; one that carries a value of a column of its own is refused, said as a group with
// a value, not as a record. An element of no records with values is a record of an unknown kind:
// the outermost of such nested elements is named.
TEST_F(ImpXmlTest, GroupsOfRecordsArePassedOverAndAGroupWithAValueIsRefused) {
  auto doc = [](const char* body) {
    return kHead + Utf8ToAnsi("<MATERNITY_BENEFIT DATE=\"2008-10-31\">\r\n" + std::string(body) +
                              "\r\n</MATERNITY_BENEFIT>");
  };
  EXPECT_EQ(Import(doc(
                "<BENEFITS>\r\n<BENEFIT1 LNAME=\"Первая\"/>\r\n<PACKET NUM=\"7\"><BENEFIT3 LNAME=\"Третья\"/>"
                "</PACKET>\r\n</BENEFITS>")),
            2);
  EXPECT_EQ(Field(1, "LNAME"), "Первая"_a);
  EXPECT_EQ(Field(2, "LNAME"), "Третья"_a);
  EXPECT_EQ(Field(2, "RTYPE"), "4");

  EXPECT_EQ(ErrorOf(doc("<PACKET DATE=\"2008-10-01\">\r\n<BENEFIT1 LNAME=\"Первая\"/>\r\n</PACKET>")),
            "Ошибка в XML-документе: строка 4, элемент <PACKET> объединяет записи, но сам несёт значение "
            "DATE=\"2008-10-01\": ни одна запись не указывает его своим."_a);
  // A record of an unknown kind among the records of a group is named, not the group.
  EXPECT_EQ(
      ErrorOf(doc("<BENEFITS>\r\n<PERSON LNAME=\"Вторая\"/>\r\n<BENEFIT1 LNAME=\"Первая\"/>\r\n</BENEFITS>")),
      "Ошибка в XML-документе: строка 5, элемент <PERSON>: запись неизвестного вида, допустимы <BENEFIT1>, "
      "<BENEFIT2> и <BENEFIT3>."_a);
  // Of nested elements with values and no records, the outermost.
  EXPECT_EQ(
      ErrorOf(doc("<PERSON LNAME=\"Вторая\">\r\n<DOC SDOC=\"1234\"/>\r\n</PERSON>")),
      "Ошибка в XML-документе: строка 4, элемент <PERSON>: запись неизвестного вида, допустимы <BENEFIT1>, "
      "<BENEFIT2> и <BENEFIT3>."_a);
  EXPECT_EQ(reg.T->RecordCount(), 2);
}

// Attributes of records that the register has no column for are skipped, and named once each for
// the operator; attributes of the root and of groups are no record's.
TEST_F(ImpXmlTest, AttributesWithoutAColumnAreNamedOnce) {
  WriteBytes(file, kHead +
                       "<MATERNITY_BENEFIT FROM=\"x\"><GROUP NOTE=\"y\">"
                       "<BENEFIT1 LNAME=\"A\" PASSPORT=\"1\"><CHILD NAME=\"B\"/></BENEFIT1>"
                       "<BENEFIT2 LNAME=\"C\" passport=\"2\" CHILD=\"x\"/></GROUP></MATERNITY_BENEFIT>");
  TImpXml imp(file);
  EXPECT_EQ(imp.Import(reg.T), 2);
  EXPECT_EQ(imp.SkippedAttributes(), (std::vector<AnsiString>{"PASSPORT", "NAME", "CHILD"}));
}

// In a UTF-8 document a character the register's page lacks refuses it naming the character by its
// code (and its letter), the line, the element and the attribute, as the card names it; the
// typeset minus sign in an amount is a minus (an ASCII '-' stays the decimal separator there).
TEST_F(ImpXmlTest, AForeignCharacterIsNamedAndTheTypesetMinusIsAMinus) {
  const auto utf8 = [](const char* records) {
    return AnsiString(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?MBENEFIT?>\r\n<MATERNITY_BENEFIT>\r\n") +
           records + "\r\n</MATERNITY_BENEFIT>";
  };
  EXPECT_EQ(ErrorOf(utf8("<BENEFIT1 FNAME=\"Анна\" LNAME=\"Müller\" SUM=\"10\"/>")),
            "Ошибка в XML-документе: строка 4, элемент <BENEFIT1>, атрибут LNAME: символ U+00FC ('u' с "
            "диакритическим знаком) недопустим: в кодировке программы (Windows-1251) его нет"_a);
  // An unquoted value, a character on a later line of the tag, a text between elements.
  EXPECT_EQ(
      ErrorOf(utf8("<BENEFIT1 LNAME=\"A\"\r\n  MNAME=Ǆ/>")),
      "Ошибка в XML-документе: строка 5, элемент <BENEFIT1>, атрибут MNAME: символ U+01C4 недопустим: в "
      "кодировке программы (Windows-1251) его нет"_a);
  EXPECT_EQ(
      ErrorOf(utf8("<BENEFIT1 LNAME=\"A\">日</BENEFIT1>")),
      "Ошибка в XML-документе: строка 4, текст элемента <BENEFIT1>: символ U+65E5 недопустим: в кодировке "
      "программы (Windows-1251) его нет"_a);
  EXPECT_EQ(reg.T->RecordCount(), 0);

  EXPECT_EQ(
      Import(utf8(
          "<BENEFIT1 LNAME=\"Минусова\" SUM=\"−5\" RSUM=\" −1,5 \" RCOEF=\"1-15\" ADDRESS=\"дом 5−7\"/>")),
      1);
  EXPECT_DOUBLE_EQ(reg.F("SUM")->AsFloat(), -5);
  EXPECT_DOUBLE_EQ(reg.F("RSUM")->AsFloat(), -1.5);
  EXPECT_DOUBLE_EQ(reg.F("RCOEF")->AsFloat(), 1.15);
  EXPECT_EQ(Field(1, "ADDRESS"), "дом 5-7"_a);
  // A minus sign inside a number makes no number.
  EXPECT_EQ(ErrorOf(utf8("<BENEFIT1 SUM=\"12−5\"/>")),
            "Ошибка в XML-документе: строка 4, элемент <BENEFIT1>, атрибут SUM=\"12-5\": не число."_a);
}

// A refusal says what is wrong with the document: a document type is not allowed (not a root
// that is missing), Russian written in UTF-8 under a declaration of 1251 is named as such (not a
// character of its misreading, «Р�РІР°»), a character that shows nothing is named by its code.
// A document in UTF-16 is read, and one in UTF-8 with its byte-order mark whatever it declares.
TEST_F(ImpXmlTest, RefusalsSayTheirCause) {
  const AnsiString records = "<MATERNITY_BENEFIT>\r\n<BENEFIT1 LNAME=\"Иванова\"/>\r\n</MATERNITY_BENEFIT>"_a;
  const AnsiString docType =
      "Ошибка в XML-документе: строка %d: объявление типа документа <!DOCTYPE MATERNITY_BENEFIT> не допускается: "
      "определений из него программа не применяет"_a;
  EXPECT_EQ(ErrorOf(kHead + "<!DOCTYPE MATERNITY_BENEFIT SYSTEM \"mb.dtd\">\r\n" + records), Format(docType, 3));
  EXPECT_EQ(ErrorOf("<?xml version=\"1.0\"?>\r\n<!DOCTYPE MATERNITY_BENEFIT [<!ENTITY n \"Иванова\">]>\r\n"
                    "<?MBENEFIT?>\r\n"_a + records),
            Format(docType, 2));
  EXPECT_EQ(ErrorOf(kHead + "<MATERNITY_BENEFIT>\r\n<!DOCTYPE MATERNITY_BENEFIT>\r\n<BENEFIT1 LNAME=\"A\"/>\r\n"
                            "</MATERNITY_BENEFIT>"),
            Format(docType, 4));

  EXPECT_EQ(ErrorOf(kHead + "<MATERNITY_BENEFIT>\r\n<BENEFIT1 FNAME=\"A\" LNAME=\"Иванова\"/>\r\n</MATERNITY_BENEFIT>"),
            "Ошибка в XML-документе: строка 4, элемент <BENEFIT1>, атрибут LNAME: текст записан в кодировке UTF-8, а в "
            "объявлении документа указана кодировка \"windows-1251\". Прочитанный так, он стал бы другими буквами и "
            "знаками."_a);

  const AnsiString shy = "Ива"_a + "\xAD" + "нова"_a;
  const AnsiString shyRefused = "Ошибка в XML-документе: строка %d, элемент <BENEFIT1>, атрибут LNAME=\""_a + shy +
                                "\": Символ U+00AD недопустим для поля 'LNAME': в кодировке реестра (DOS 866) его нет."_a;
  EXPECT_EQ(ErrorOf(kHead + "<MATERNITY_BENEFIT>\r\n<BENEFIT1 LNAME=\"" + shy + "\"/>\r\n</MATERNITY_BENEFIT>"),
            Format(shyRefused, 4));
  EXPECT_EQ(ErrorOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><?MBENEFIT?><MATERNITY_BENEFIT>"
                    "<BENEFIT1 LNAME=\"Ива\u00ADнова\"/></MATERNITY_BENEFIT>"),
            Format(shyRefused, 1));
  EXPECT_EQ(ErrorOf(kHead + "<MATERNITY_BENEFIT>\r\n<BENEFIT1 LNAME=\"A\x98\"/>\r\n</MATERNITY_BENEFIT>"),
            "Ошибка в XML-документе: строка 4, элемент <BENEFIT1>, атрибут LNAME=\"A"_a + "\x98" +
                "\": Символ 0x98 недопустим для поля 'LNAME': в кодировке реестра (DOS 866) его нет."_a);
  EXPECT_EQ(reg.T->RecordCount(), 0);

  std::u16string utf16 = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<?MBENEFIT?>\r\n"
                         u"<MATERNITY_BENEFIT><BENEFIT2 LNAME=\"Ёлкина\"/></MATERNITY_BENEFIT>";
  AnsiString bytes;
  for (char16_t u : utf16) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  EXPECT_EQ(Import(bytes), 1);
  EXPECT_EQ(Field(1, "LNAME"), "Ёлкина"_a);
  EXPECT_EQ(Field(1, "RTYPE"), "3");
  // A UTF-8 byte-order mark decides over a declaration of 1251.
  EXPECT_EQ(Import("\xEF\xBB\xBF" + kHead + "<MATERNITY_BENEFIT><BENEFIT1 LNAME=\"Иванова\"/></MATERNITY_BENEFIT>"), 1);
  EXPECT_EQ(Field(2, "LNAME"), "Иванова"_a);
}

TEST(ImpXmlValues, DatesAndNumbers) {
  EXPECT_EQ(TImpXml::XmlDateToText("2007-03-05"), "05.03.2007");
  EXPECT_EQ(TImpXml::XmlDateToText("2007/03/05"), "05.03.2007");
  EXPECT_EQ(TImpXml::XmlDateToText("2007-3-5"), "");
  EXPECT_EQ(TImpXml::XmlDateToText(""), "");
  EXPECT_EQ(TImpXml::NormalizeNumber(" 1234-56 "), "1234.56");
  EXPECT_EQ(TImpXml::NormalizeNumber("1234=56"), "1234.56");
  EXPECT_EQ(TImpXml::NormalizeNumber("1500,50"), "1500.50");
  EXPECT_EQ(TImpXml::NormalizeNumber("-15"), ".15");
  EXPECT_EQ(TImpXml::NormalizeNumber(" -15,5 ", {1}), "-15.5");
  EXPECT_EQ(TImpXml::NormalizeNumber("-1-5", {0}), "-1.5");
}

}  // namespace
