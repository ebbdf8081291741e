// Field classes: native forms, text both ways, ranges and their error texts, events.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/data/DB.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ErrorText.h"
#include "framework/data/tests/TestDataSet.h"

// These pin the numbering of the field types, which FieldTypeNames is indexed by below, so any
// change to the enumeration stops the build here.
static_assert(ftString == 1 && ftBoolean == 5 && ftBlob == 15 && ftTypedBinary == 21);
static_assert(ftWideString == 24 && ftLargeint == 25 && ftTimeStamp == 36 && ftOraInterval == 41);

namespace {

// A table in the OEM code page: text is converted on its way in and out.
class TOemDataSet : public TTestDataSet {
 public:
  using TTestDataSet::TTestDataSet;
  // Converts with the Windows functions between the program's code page and the OEM page, in which
  // the stored record keeps its text. It returns the converted length.
  int Translate(const char* src, char* dest, bool toOem) override {
    if (toOem)
      CharToOemA(src, dest);
    else
      OemToCharA(src, dest);
    return static_cast<int>(std::strlen(dest));
  }
};

class FieldTest : public ::testing::Test {
 protected:
  // One record with every column null is opened and put into edit, so each test can write fields
  // straight away. S holds 5 characters.
  void SetUp() override {
    Ds = new TOemDataSet(Owner.get());
    Ds->AddField("S", ftString, 5)
        .AddField("SI", ftSmallint)
        .AddField("W", ftWord)
        .AddField("I", ftInteger)
        .AddField("L", ftLargeint)
        .AddField("F", ftFloat)
        .AddField("C", ftCurrency)
        .AddField("B", ftBoolean)
        .AddField("D", ftDate)
        .AddField("T", ftTime)
        .AddField("DT", ftDateTime);
    Ds->AddRecord({});
    Ds->Open();
    Ds->Edit();
  }
  TField* F(const char* name) { return Ds->FieldByName(name); }
  template <typename T>
  T Raw(const char* name) {
    T value{};
    EXPECT_TRUE(F(name)->GetData(&value));
    return value;
  }
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TOemDataSet* Ds = nullptr;
};

TEST_F(FieldTest, DefaultFieldsTakeTheClassOfTheirType) {
  EXPECT_NE(dynamic_cast<TStringField*>(F("S")), nullptr);
  EXPECT_NE(dynamic_cast<TSmallintField*>(F("SI")), nullptr);
  EXPECT_NE(dynamic_cast<TWordField*>(F("W")), nullptr);
  EXPECT_NE(dynamic_cast<TLargeintField*>(F("L")), nullptr);
  EXPECT_NE(dynamic_cast<TCurrencyField*>(F("C")), nullptr);
  EXPECT_NE(dynamic_cast<TDateField*>(F("D")), nullptr);
  EXPECT_NE(dynamic_cast<TTimeField*>(F("T")), nullptr);
  // DataSize is one byte more than the 5 characters, to hold the terminating zero checked below.
  EXPECT_EQ(F("S")->Size(), 5);
  EXPECT_EQ(F("S")->DataSize(), 6);
  EXPECT_EQ(F("I")->Alignment(), taRightJustify);
  EXPECT_EQ(F("S")->Alignment(), taLeftJustify);
  EXPECT_EQ(F("I")->Index(), 3);
  EXPECT_EQ(F("DT")->FieldNo(), 11);
  EXPECT_EQ(FieldTypeNames[ftLargeint], "Largeint");
  EXPECT_EQ(FieldTypeNames[ftWideString], "WideString");
  for (int i = 0; i < Ds->FieldCount(); ++i)
    EXPECT_TRUE(Ds->Fields(i)->IsNull()) << Ds->Fields(i)->FieldName();
}

TEST_F(FieldTest, ValuesTravelInTheirNativeForms) {
  F("SI")->SetAsInteger(-2);
  EXPECT_EQ(Raw<std::int16_t>("SI"), -2);
  F("W")->SetAsInteger(65535);
  EXPECT_EQ(Raw<std::uint16_t>("W"), 65535);
  EXPECT_EQ(F("W")->AsInteger(), 65535);
  // 2^40 does not fit in 32 bits, which shows that the largeint keeps all 64.
  F("L")->SetAsLargeInt(Int64(1) << 40);
  EXPECT_EQ(Raw<std::int64_t>("L"), Int64(1) << 40);
  // Currency counts ten-thousandths: raw 123456 is 12.3456, and the currency column stores it as a
  // double.
  F("C")->SetAsCurrency(Currency::FromRaw(123456));
  EXPECT_DOUBLE_EQ(Raw<double>("C"), 12.3456);
  F("B")->SetAsBoolean(true);
  EXPECT_EQ(Raw<std::int16_t>("B"), 1);

  // A date is stored as a day count with 1 Jan 0001 as day 1. 30 Dec 1899, which is TDateTime 0.0,
  // is day 693594.
  F("D")->SetAsDateTime(EncodeDate(1, 1, 1));
  EXPECT_EQ(Raw<std::int32_t>("D"), 1);
  F("D")->SetAsDateTime(EncodeDate(1899, 12, 30));
  EXPECT_EQ(Raw<std::int32_t>("D"), 693594);
  EXPECT_DOUBLE_EQ(F("D")->AsDateTime(), 0.0);
  // A time is stored as milliseconds since midnight: 12 hours is 43200000, plus 5 ms.
  F("T")->SetAsDateTime(EncodeTime(12, 0, 0, 5));
  EXPECT_EQ(Raw<std::int32_t>("T"), 43200005);
  // A date-time is stored as milliseconds from the same origin: 693594 days of 86400000 ms plus 12
  // hours, which reads back as TDateTime 0.5.
  F("DT")->SetAsDateTime(EncodeDate(1899, 12, 30) + EncodeTime(12, 0, 0, 0));
  EXPECT_DOUBLE_EQ(Raw<double>("DT"), 693594.0 * 86400000.0 + 43200000.0);
  EXPECT_DOUBLE_EQ(F("DT")->AsDateTime(), 0.5);

  F("S")->SetAsString("abcdefgh");  // cut to the field's size
  char text[6];
  // The buffer is prefilled with x, so the check sees GetData write the terminating zero into the
  // sixth byte.
  std::memset(text, 'x', sizeof text);
  EXPECT_TRUE(F("S")->GetData(text));
  EXPECT_EQ(std::string(text, 6), std::string("abcde\0", 6));
  EXPECT_EQ(F("S")->AsString(), "abcde");
}

// The range error names the value, the field and the limits. For smallint the limits are the
// type's own.
TEST_F(FieldTest, IntegersCheckTheirRangeAndText) {
  EXPECT_EQ(ErrorText([&] { F("SI")->SetAsInteger(70000); }),
            "Значение 70000 недопустимо для поля 'SI': допустимы значения от -32768 до 32767"_a);
  EXPECT_EQ(ErrorText([&] { F("W")->SetAsInteger(-1); }),
            "Значение -1 недопустимо для поля 'W': допустимы значения от 0 до 65535"_a);
  EXPECT_TRUE(F("SI")->IsNull());  // nothing was written
  EXPECT_EQ(ErrorText([&] { F("I")->SetAsString("12x"); }),
            "'12x' не является целым числом (поле 'I')"_a);
  auto* i = static_cast<TIntegerField*>(F("I"));
  // Explicit limits of 1..10 replace the type range. Setting both back to 0 below removes them, so
  // 1234567 is then accepted.
  i->SetMinValue(1);
  i->SetMaxValue(10);
  EXPECT_EQ(ErrorText([&] { i->SetAsInteger(11); }),
            "Значение 11 недопустимо для поля 'I': допустимы значения от 1 до 10"_a);
  // Surrounding spaces are trimmed.
  i->SetAsString(" 7 ");
  EXPECT_EQ(i->AsInteger(), 7);
  i->SetAsFloat(2.5);  // rounds half to even
  EXPECT_EQ(i->AsInteger(), 2);
  i->SetMaxValue(0);
  i->SetMinValue(0);
  i->SetAsInteger(1234567);
  i->SetDisplayFormat("#,##0");
  // The format "#,##0" takes the global thousand separator, here a space. The setting is global,
  // so it is reassigned before the test ends.
  FormatSettings().ThousandSeparator = ' ';
  EXPECT_EQ(i->DisplayText(), "1 234 567");
  EXPECT_EQ(i->Text(), "1 234 567");  // no edit format: the display format serves both
  i->SetEditFormat("0");
  EXPECT_EQ(i->Text(), "1234567");
  FormatSettings().ThousandSeparator = '\xA0';
  // An empty string clears the field to null, which AsString and Value both report.
  i->SetAsString("");
  EXPECT_TRUE(i->IsNull());
  EXPECT_EQ(i->AsString(), "");
  EXPECT_TRUE(i->Value().IsNull());
  // Integer fields allow a minus sign but not a decimal point.
  EXPECT_TRUE(i->IsValidChar('-'));
  EXPECT_FALSE(i->IsValidChar('.'));
  // Nine billion exceeds 32 bits, so the value comes back as a 64-bit variant.
  F("L")->SetAsString("-9000000000");
  EXPECT_EQ(F("L")->Value().VarType(), varInt64);
  EXPECT_EQ(F("L")->AsString(), "-9000000000");
}

TEST_F(FieldTest, FloatsShowGeneralMoneyOrTheirFormat) {
  TField* f = F("F");
  f->SetAsFloat(1234.5);
  // With no format, a float shows in general form.
  EXPECT_EQ(f->Text(), "1234.5");
  EXPECT_EQ(f->AsInteger(), 1234);  // rounds half to even
  f->SetDisplayFormat("0.00");
  EXPECT_EQ(f->DisplayText(), "1234.50");
  EXPECT_EQ(f->Text(), "1234.50");
  // An edit format overrides the display format for Text only.
  f->SetEditFormat("0.###");
  EXPECT_EQ(f->Text(), "1234.5");
  auto* money = static_cast<TFloatField*>(F("C"));
  EXPECT_TRUE(money->Currency());
  // The currency column's field is a TFloatField with Currency set. Text rounds 2.675 to "2.68",
  // while DisplayText uses the currency format with 15 digits and 2 decimals.
  money->SetAsFloat(2.675);
  EXPECT_EQ(money->Text(), "2.68");
  EXPECT_EQ(money->DisplayText(), FloatToStrF(2.675, ffCurrency, 15, 2));
  // A trailing letter makes the text invalid even though the comma would pass as a decimal mark.
  EXPECT_EQ(ErrorText([&] { f->SetAsString("1,5x"); }),
            "'1,5x' не является числом (поле 'F')"_a);
  auto* bounded = static_cast<TFloatField*>(f);
  bounded->SetMinValue(0);
  bounded->SetMaxValue(100);
  EXPECT_EQ(ErrorText([&] { bounded->SetAsFloat(100.5); }),
            "Значение 100.5 недопустимо для поля 'F': допустимы значения от 0 до 100"_a);
  // Float fields accept the point and the exponent letter.
  EXPECT_TRUE(f->IsValidChar('.'));
  EXPECT_TRUE(f->IsValidChar('e'));
  EXPECT_FALSE(f->IsValidChar('x'));
  // A string variant with a leading space is converted as a number and stored as a double.
  f->SetValue(Variant(" 42.25"));
  EXPECT_DOUBLE_EQ(f->AsFloat(), 42.25);
  EXPECT_EQ(f->Value().VarType(), varDouble);
}

TEST_F(FieldTest, FloatAndCurrencyTextTakesACommaOrAPointAsTheDecimalSeparator) {
  // As an operator types an amount: either mark, in any edit over the field.
  for (const char* name : {"F", "C"}) {
    TField* f = F(name);
    EXPECT_TRUE(f->IsValidChar(',')) << name;
    EXPECT_TRUE(f->IsValidChar('.')) << name;
    f->SetText("2087,88");
    EXPECT_DOUBLE_EQ(f->AsFloat(), 2087.88) << name;
    f->SetAsString(" 100.5 ");
    EXPECT_DOUBLE_EQ(f->AsFloat(), 100.5) << name;
    // A comma together with a point is refused, since the comma is never read as a thousands
    // separator.
    EXPECT_EQ(ErrorText([&] { f->SetAsString("1,234.5"); }),
              AnsiString("'1,234.5' не является числом (поле '"_a) + name + "')");
  }
}

TEST_F(FieldTest, BooleansReadAndWriteTheirDisplayValues) {
  auto* b = static_cast<TBooleanField*>(F("B"));
  // Text is matched against the display values by prefix, ignoring case, so "t" is true. The
  // default true text reads back as "True".
  b->SetAsString("t");
  EXPECT_TRUE(b->AsBoolean());
  EXPECT_EQ(b->AsString(), "True");
  // The display values are given as the true text, then the false text. "н" matches the false one.
  b->SetDisplayValues("Да;Нет"_a);
  b->SetAsString("н"_a);  // a prefix, case ignored
  EXPECT_FALSE(b->AsBoolean());
  EXPECT_EQ(b->DisplayText(), "Нет"_a);
  EXPECT_EQ(ErrorText([&] { b->SetAsString("x"); }), "'x' не является логическим значением (поле 'B')"_a);
  // With both texts set, an empty string clears the field to null.
  b->SetAsString("");
  EXPECT_TRUE(b->IsNull());
  b->SetDisplayValues("Yes");  // only a true text: the empty text means false
  b->SetAsString("");
  EXPECT_FALSE(b->IsNull());
  EXPECT_FALSE(b->AsBoolean());
  // Reading a boolean as a date-time is refused with a text naming the target type.
  EXPECT_EQ(ErrorText([&] { (void)b->AsDateTime(); }), "Cannot access field 'B' as type DateTime");
}

TEST_F(FieldTest, DatesUseTheProgramsFormats) {
  TField* d = F("D");
  // Dates are parsed in the program's day.month.year form.
  d->SetAsString("05.03.2012");
  EXPECT_EQ(d->Text(), "05.03.2012");
  EXPECT_EQ(d->Value().VarType(), varDate);
  // The display format changes only DisplayText, and Text keeps the short date.
  d->SetDisplayFormat("yyyy");
  EXPECT_EQ(d->DisplayText(), "2012");
  EXPECT_EQ(d->Text(), "05.03.2012");
  // An impossible date throws EConvertError, and the field keeps its previous value.
  EXPECT_THROW(d->SetAsString("31.02.2012"), EConvertError);
  EXPECT_EQ(d->Text(), "05.03.2012");
  d->SetAsString("");
  EXPECT_TRUE(d->IsNull());
  F("T")->SetAsString("13:05:09");
  EXPECT_EQ(F("T")->Text(), "13:05:09");
  F("DT")->SetAsDateTime(EncodeDate(2012, 3, 5) + EncodeTime(13, 5, 0, 0));
  EXPECT_EQ(F("DT")->DisplayText(), "05.03.2012 13:05:00");
  // A date-time whose time is zero shows only the date.
  F("DT")->SetAsDateTime(EncodeDate(2012, 3, 5));
  EXPECT_EQ(F("DT")->DisplayText(), "05.03.2012");
}

TEST_F(FieldTest, StringsPassThroughTheDataSetsCodePage) {
  auto* s = static_cast<TStringField*>(F("S"));
  // Text is translated to OEM on write and back on read, so it round-trips.
  s->SetAsString("Ёжик"_a);
  EXPECT_EQ(s->AsString(), "Ёжик"_a);
  s->SetTransliterate(false);  // the bytes as the data set keeps them
  EXPECT_EQ(s->AsString(), CharToOem("Ёжик"_a));
  s->SetTransliterate(true);
  // With FixedChar on, trailing spaces are trimmed on read and the data type reports ftFixedChar.
  s->SetFixedChar(true);
  s->SetAsString("ab  ");
  EXPECT_EQ(s->AsString(), "ab");
  EXPECT_EQ(s->DataType(), ftFixedChar);
}

TEST_F(FieldTest, TextThePageCannotHoldIsRefusedNamingItsCharacter) {
  auto* s = static_cast<TStringField*>(F("S"));
  // The field holds "№ 5" before the refusals, so the final check shows that none of them wrote
  // anything.
  s->SetAsString("№ 5"_a);
  // Characters 1251 has and 866 lacks would be changed on their way in ('€' to 'E', '—' to '-',
  // 'І' to 'I'): the value is refused whole, the field keeps what it had.
  EXPECT_EQ(ErrorText([&] { s->SetAsString("€5"_a); }),
            "Символ '€' недопустим для поля 'S': в кодировке реестра (DOS 866) его нет"_a);
  EXPECT_EQ(ErrorText([&] { s->SetText("а—б"_a); }),
            "Символ '—' недопустим для поля 'S': в кодировке реестра (DOS 866) его нет"_a);
  EXPECT_EQ(ErrorText([&] { s->SetAsString("Іван"_a); }),
            "Символ 'І' недопустим для поля 'S': в кодировке реестра (DOS 866) его нет"_a);
  // A control character would be stored only for the export to refuse it.
  EXPECT_EQ(ErrorText([&] { s->SetAsString("а\vб"_a); }), "Управляющий символ U+000B недопустим для поля 'S'"_a);
  // A character that shows nothing between quotes is named by its code: the soft hyphen, the
  // no-character byte 0x98.
  EXPECT_EQ(ErrorText([&] { s->SetAsString("Ива"_a + "\xAD" + "нова"_a); }),
            "Символ U+00AD недопустим для поля 'S': в кодировке реестра (DOS 866) его нет"_a);
  // A byte that has no character in the program's page is named by its hex value instead of a code
  // point.
  EXPECT_EQ(ErrorText([&] { s->SetAsString("Р"_a + "\x98"); }),
            "Символ 0x98 недопустим для поля 'S': в кодировке реестра (DOS 866) его нет"_a);
  EXPECT_EQ(s->AsString(), "№ 5"_a);
  // What both pages hold goes in as given.
  s->SetAsString("Ёё°·"_a);
  EXPECT_EQ(s->AsString(), "Ёё°·"_a);
}

TEST_F(FieldTest, TextEventsReplaceTheFieldsOwnConversion) {
  TField* i = F("I");
  i->SetAsInteger(5);
  std::vector<bool> asked;
  // OnGetText is asked with displayText false for Text and true for DisplayText, and its result
  // replaces the field's own formatting.
  i->OnGetText = [&](TField* sender, AnsiString& text, bool displayText) {
    asked.push_back(displayText);
    text = "#" + sender->AsString();
  };
  EXPECT_EQ(i->Text(), "#5");
  EXPECT_EQ(i->DisplayText(), "#5");
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
  // OnSetText takes over SetText. Here the text's length becomes the value, so "four" gives 4.
  i->OnSetText = [](TField* sender, const AnsiString& text) {
    sender->SetAsInteger(static_cast<int>(text.size()));
  };
  i->SetText("four");
  EXPECT_EQ(i->AsInteger(), 4);
  i->SetAsString("9");  // the value itself bypasses the text events
  EXPECT_EQ(i->AsInteger(), 9);
}

TEST_F(FieldTest, ValidateSeesTheNewValueAndMayRefuseIt) {
  TField* i = F("I");
  i->SetAsInteger(1);
  std::vector<AnsiString> seen;
  // OnValidate sees the new value through the field before it is kept, so throwing leaves the old
  // value in place. Clear also runs it, with the field null.
  i->OnValidate = [&](TField* sender) {
    seen.push_back(sender->IsNull() ? AnsiString("null") : sender->AsString());
    if (!sender->IsNull() && sender->AsInteger() < 0) throw EDatabaseError("negative");
  };
  i->SetAsInteger(3);
  EXPECT_THROW(i->SetAsInteger(-3), EDatabaseError);
  EXPECT_EQ(i->AsInteger(), 3);  // the refused value was not written
  i->Clear();
  EXPECT_EQ(seen, (std::vector<AnsiString>{"3", "-3", "null"}));
  EXPECT_TRUE(i->IsNull());
}

TEST_F(FieldTest, VariantsPickTheirKindAndNullClears) {
  F("I")->SetValue(12);
  F("S")->SetValue("ab");
  F("B")->SetValue(true);
  EXPECT_EQ(F("I")->Value().VarType(), varInteger);
  EXPECT_EQ(F("S")->Value().VarType(), varString);
  EXPECT_EQ(F("B")->Value().VarType(), varBoolean);
  // Both Null and Unassigned clear the field.
  F("I")->SetValue(Null());
  F("S")->SetValue(Unassigned());
  EXPECT_TRUE(F("I")->IsNull());
  EXPECT_TRUE(F("S")->IsNull());
  EXPECT_TRUE(F("S")->Value().IsNull());
}

}  // namespace

TEST(BCDFields, HoldMoneyExactlyToTheirDecimals) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* ds = new TTestDataSet(owner.get());
  // SUM's size of 2 sets two decimals. RATE is given no size and takes 4.
  ds->AddField("SUM", ftBCD, 2).AddField("RATE", ftBCD);
  // Raw 1234567 ten-thousandths is 123.4567. RATE starts null.
  ds->AddRecord({Variant(Currency::FromRaw(1234567)), Variant()});
  ds->Open();
  auto* sum = dynamic_cast<TBCDField*>(ds->FieldByName("SUM"));
  auto* rate = dynamic_cast<TBCDField*>(ds->FieldByName("RATE"));
  ASSERT_NE(sum, nullptr);
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(sum->Size(), 2);
  EXPECT_EQ(rate->Size(), 4);
  EXPECT_EQ(sum->DataType(), ftBCD);
  EXPECT_EQ(sum->AsCurrency(), Currency::FromRaw(1234567));
  EXPECT_EQ(sum->AsString(), "123.4567");
  EXPECT_EQ(sum->Value().VarType(), varCurrency);
  EXPECT_TRUE(rate->IsNull());
  ds->Edit();
  // Kept exactly, rounded to the field's two decimals (halves away from zero).
  sum->SetAsFloat(0.1 + 0.2);
  EXPECT_EQ(sum->AsCurrency(), Currency::FromRaw(3000));
  sum->SetAsString("3,5");  // either decimal mark
  EXPECT_EQ(sum->AsCurrency(), Currency::FromRaw(35000));
  EXPECT_TRUE(sum->IsValidChar(','));
  // -2.675 rounds away from zero to -2.68, raw -26800.
  sum->SetAsString("-2.675");
  EXPECT_EQ(sum->AsCurrency(), Currency::FromRaw(-26800));
  std::int64_t raw = 0;
  ASSERT_TRUE(sum->GetData(&raw));
  EXPECT_EQ(raw, -26800) << "the record holds ten-thousandths";
  EXPECT_EQ(sum->Text(), "-2.68");
  // With Currency on, Text uses the fixed format and DisplayText the currency format, both with
  // the global currency decimals.
  sum->SetCurrency(true);
  EXPECT_EQ(sum->Text(), CurrToStrF(Currency::FromRaw(-26800), ffFixed, FormatSettings().CurrencyDecimals));
  EXPECT_EQ(sum->DisplayText(),
            CurrToStrF(Currency::FromRaw(-26800), ffCurrency, FormatSettings().CurrencyDecimals));
  sum->SetDisplayFormat("#,##0.00");
  // SetAsInteger takes whole units, unlike FromRaw: 1234567 here means 1234567.00.
  sum->SetAsInteger(1234567);
  EXPECT_EQ(sum->DisplayText(), FormatCurr("#,##0.00", Currency::FromInt(1234567)));
  EXPECT_EQ(sum->AsInteger(), 1234567);
  // Range and digits are checked before anything is written.
  rate->SetMinValue(Currency::FromInt(0));
  rate->SetMaxValue(Currency::FromInt(10));
  EXPECT_EQ(ErrorText([&] { rate->SetAsString("10.5"); }),
            "Значение 10.5 недопустимо для поля 'RATE': допустимы значения от 0 до 10"_a);
  EXPECT_TRUE(rate->IsNull());
  // With precision 5, 9.1234 fits, while 10 has too many whole digits and is refused, keeping the
  // earlier value.
  rate->SetPrecision(5);  // four decimals leave one whole digit
  rate->SetAsString("9.1234");
  EXPECT_THROW(rate->SetAsFloat(10), EDatabaseError);
  EXPECT_EQ(rate->AsCurrency(), Currency::FromRaw(91234));
  EXPECT_EQ(ErrorText([&] { rate->SetAsString("x1"); }),
            "'x1' не является числом (поле 'RATE')"_a);
  // BCD accepts a decimal point but not an exponent.
  EXPECT_TRUE(rate->IsValidChar('.'));
  EXPECT_FALSE(rate->IsValidChar('e'));
  rate->SetValue(Null());
  EXPECT_TRUE(rate->IsNull());
}
