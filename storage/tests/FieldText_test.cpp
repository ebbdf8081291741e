// The text of string, number and date fields over a table is made straight from the record's
// characters where it can be; it must be byte for byte the text the native values give through
// the general formatters, for every kind of column content (blank, damaged, out of range, too
// many digits, control bytes, OEM letters) and with either decimal separator.
#include <cstring>
#include <random>
#include <tuple>
#include <utility>

#include "storage/tests/ColumnLayout.h"
#include "storage/tests/TableFixture.h"
#include "framework/base/tests/SettingsGuard.h"

using namespace storage_test;

namespace {

const std::vector<dbftest::TColDef> kCols = {{"S", 'C', 12, 0}, {"T", 'C', 70, 0}, {"F", 'N', 18, 2},
                                             {"G", 'N', 12, 4}, {"P", 'N', 4, 0},  {"K", 'N', 6, 0},
                                             {"L", 'N', 15, 0}, {"D", 'D', 8, 0},  {"W", 'F', 20, 5}};

// ASCII and the Cyrillic letters of code page 866.
const char kLetters[] = "abcXYZ 019.,\x80\x85\x8F\x90\x9F\xA0\xAF\xE0\xE5\xEF";

std::string RandomNumberText(std::mt19937_64& rng, int width) {
  static const char* const kOdd[] = {"",
                                     "-0.00",
                                     "0",
                                     "-0",
                                     "1e5",
                                     "+7.25",
                                     "12.3.4",
                                     "-",
                                     ".",
                                     "--1",
                                     "1 2",
                                     "70000",
                                     "-32768",
                                     "32767",
                                     "-32769",
                                     "0.0001",
                                     "0.001",
                                     ".5",
                                     "5.",
                                     "-.25",
                                     "007",
                                     "-007",
                                     "65535",
                                     "0.0010",
                                     "99999999999999.9",
                                     "100000000000000",
                                     "1234567890123456",
                                     "123456789012345",
                                     "0.12345",
                                     "9.99999",
                                     "2147483648",
                                     "-2147483648",
                                     "1.000000000000000000",
                                     "00000000000000012.5"};
  const auto pick = rng() % 4;
  std::string t;
  if (pick == 0) {
    t = kOdd[rng() % (sizeof kOdd / sizeof kOdd[0])];
  } else {
    const int decimals = int(rng() % 6);
    const int digits = 1 + int(rng() % 16);
    if (rng() % 3 == 0) t += '-';
    for (int i = 0; i < digits; ++i) t += char('0' + rng() % 10);
    if (decimals) {
      t += '.';
      for (int i = 0; i < decimals; ++i) t += char('0' + (rng() % 3 ? rng() % 10 : 0));
    }
  }
  if (int(t.size()) > width) t.resize(std::size_t(width));
  return t;
}

// Writes `n` random records into a new table file and returns their bytes.
std::vector<std::string> WriteRandomTable(const AnsiString& path, int n) {
  const std::vector<dbf::TColumn> cols = dbftest::Layout(kCols);
  const int off = cols.back().Offset + cols.back().Length;
  dbf::CreateTableFile(path, cols, 3, 0x65, "", 2024, 1, 1);
  std::mt19937_64 rng(17);
  const Byte letters[] = {' ',  ' ',  0x00, 0x09, 0x1F, 'A',  'z',  0x7F,
                          0x80, 0x8F, 0xA0, 0xAF, 0xE0, 0xF0, 0xF1, 0xFF};
  std::vector<std::string> records;
  std::string bytes;
  for (int r = 0; r < n; ++r) {
    std::string rec(std::size_t(off), ' ');
    for (const dbf::TColumn& c : cols) {
      char* at = rec.data() + c.Offset;
      if (c.Type == 'C') {
        const int used = int(rng() % std::uint64_t(c.Length + 1));
        // Mostly letters, now and then any byte: runs of letters are translated in blocks.
        const bool words = rng() % 2;
        for (int i = 0; i < used; ++i)
          at[i] = words && rng() % 50 ? char(kLetters[rng() % (sizeof kLetters - 1)])
                                      : char(letters[rng() % sizeof letters]);
      } else if (c.Type == 'D') {
        static const char* const kDates[] = {"20240229", "20230229", "00000000", "2024013 ", "00010101",
                                             "99991231", "20241301", "2024-1-1", "        ", "19991231"};
        std::memcpy(at, kDates[rng() % 10], 8);
      } else {
        const std::string t = RandomNumberText(rng, c.Length);
        const std::size_t lead =
            rng() % 4 == 0 ? 0 : std::size_t(c.Length) - t.size();  // mostly right-aligned
        std::memcpy(at + lead, t.data(), t.size());
      }
    }
    records.push_back(rec);
    bytes += rec;
  }
  dbftest::AppendRecords(path, std::move(bytes), n);
  return records;
}

// The text of an integer field from its native value, read the general way.
AnsiString NativeIntegerText(TField* f) {
  if (f->DataType() == ftSmallint) {
    std::int16_t v = 0;
    return f->GetData(&v) ? IntToStr(v) : AnsiString();
  }
  if (f->DataType() == ftInteger) {
    std::int32_t v = 0;
    return f->GetData(&v) ? IntToStr(v) : AnsiString();
  }
  std::int64_t v = 0;
  return f->GetData(&v) ? IntToStr(v) : AnsiString();
}

}  // namespace

TEST(FieldText, ShortCutsGiveWhatTheNativeValuesGive) {
  SettingsGuard guard;
  TTempDirectory dir;
  const AnsiString path = dir.File("TEXT.DBF");
  const std::vector<std::string> records = WriteRandomTable(path, 3000);
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(path);
  t->Open();
  ASSERT_EQ(t->FieldByName("P")->DataType(), ftSmallint);
  ASSERT_EQ(t->FieldByName("K")->DataType(), ftInteger);
  ASSERT_EQ(t->FieldByName("L")->DataType(), ftLargeint);
  ASSERT_EQ(t->FieldByName("W")->DataType(), ftFloat);
  int fast = 0;  // values the short cut made (a check that the test reaches it)
  for (bool ansi : {false, true})
    for (char separator : {'.', ','}) {
      FormatSettings().DecimalSeparator = separator;
      t->SetAnsiTable(ansi);
      std::size_t r = 0;
      for (t->First(); !t->Eof(); t->Next(), ++r) {
        const std::string& rec = records[r];
        // Strings: trailing bytes up to ' ' go, the value ends at its first zero byte.
        for (const auto& [name, from, width] : {std::tuple{"S", 1, 12}, std::tuple{"T", 13, 70}}) {
          std::string s = rec.substr(std::size_t(from), std::size_t(width));
          while (!s.empty() && Byte(s.back()) <= ' ') s.pop_back();
          s = s.substr(0, std::strlen(s.c_str()));
          ASSERT_EQ(t->FieldByName(name)->AsString(), ansi ? s : OemToChar(s)) << name << " record " << r;
        }
        for (const char* name : {"F", "G", "W"}) {
          auto* f = static_cast<TFloatField*>(t->FieldByName(name));
          double v = 0;
          const bool has = f->GetValue(v);
          const AnsiString general = has ? FloatToStrFGeneralPath(v, ffGeneral, 15, 0) : AnsiString();
          ASSERT_EQ(f->AsString(), general) << name << " record " << r;
          ASSERT_EQ(f->DisplayText(), general) << name << " record " << r;
          ASSERT_EQ(f->Text(), general) << name << " record " << r;
          std::string_view chars;
          if (f->GetChars(chars) && !chars.empty() && general.find('E') == AnsiString::npos) ++fast;
        }
        for (const char* name : {"P", "K", "L"}) {
          TField* f = t->FieldByName(name);
          const AnsiString native = NativeIntegerText(f);
          ASSERT_EQ(f->AsString(), native) << name << " record " << r;
          ASSERT_EQ(f->DisplayText(), native) << name << " record " << r;
          ASSERT_EQ(f->AsLargeInt(), native.empty() ? 0 : StrToInt64(native)) << name << " record " << r;
        }
      }
    }
  EXPECT_GT(fast, 10000);
  // Dates in the short date format, for formats the short cut makes and ones it leaves.
  auto* date = static_cast<TDateTimeField*>(t->FieldByName("D"));
  int dates = 0;
  for (const char* format :
       {"dd.mm.yyyy", "d/m/yy", "yyyy-mm-dd", "m/d/yyy", "DD,MM,YYYY", "dd mmm yyyy", "ddddd"})
    for (char separator : {'.', '/'}) {
      FormatSettings().ShortDateFormat = format;
      FormatSettings().DateSeparator = separator;
      for (t->First(); !t->Eof(); t->Next()) {
        TDateTime value = 0;
        const AnsiString general = date->GetValue(value) ? FormatDateTime(format, value) : AnsiString();
        ASSERT_EQ(date->AsString(), general) << format;
        ASSERT_EQ(date->DisplayText(), general) << format;
        dates += !general.empty();
      }
    }
  EXPECT_GT(dates, 10000);
  FormatSettings().ShortDateFormat = "dd.mm.yyyy";
  FormatSettings().DateSeparator = '.';
  // Narrower integer fields of the program's own over wider columns: a value out of the field's
  // range is no value.
  t->Close();
  {
    auto* narrow = new TmDbfTable(&owner);
    narrow->SetTableName(path);
    AddField<TSmallintField>(narrow, "K");
    AddField<TIntegerField>(narrow, "L");
    narrow->Open();
    int empty = 0;
    for (narrow->First(); !narrow->Eof(); narrow->Next())
      for (TField* f : *narrow->Fields()) {
        const AnsiString native = NativeIntegerText(f);
        ASSERT_EQ(f->AsString(), native) << f->FieldName();
        empty += native.empty();
      }
    EXPECT_GT(empty, 100);
    narrow->Close();
  }
  t->Open();
  // A field whose OnValidate reads the value about to be written reads that value, not the
  // record's characters.
  t->SetAnsiTable(false);
  FormatSettings().DecimalSeparator = '.';
  t->First();
  AnsiString seenString, seenFloat;
  Int64 seenInteger = -1;
  t->FieldByName("S")->OnValidate = [&](TField* f) { seenString = f->AsString(); };
  t->FieldByName("F")->OnValidate = [&](TField* f) { seenFloat = f->AsString(); };
  t->FieldByName("K")->OnValidate = [&](TField* f) { seenInteger = f->AsLargeInt(); };
  t->Edit();
  t->FieldByName("S")->SetAsString("Новое"_a);
  t->FieldByName("F")->SetAsFloat(12.5);
  t->FieldByName("K")->SetAsInteger(4321);
  EXPECT_EQ(seenString, "Новое"_a);
  EXPECT_EQ(seenFloat, "12.5");
  EXPECT_EQ(seenInteger, 4321);
  t->Post();
  EXPECT_EQ(t->FieldByName("S")->AsString(), "Новое"_a);
  EXPECT_EQ(t->FieldByName("F")->AsString(), "12.5");
  EXPECT_EQ(t->FieldByName("K")->AsString(), "4321");
}
