// Other dBase readers accept what the engine writes: Debian's dbfread (strict decoding, run by
// Debian's own Python) and shapelib's dbfdump read a freshly created and appended register and
// a SaveToTable copy, and every value matches, Cyrillic included.
#include <cstdio>
#include <map>

#include "storage/tests/PeerWitness.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;
using peer_witness::JsonValue;
using peer_witness::kDbfDump;
using peer_witness::kPython;
using peer_witness::Run;

namespace {

// One row as the test appends it and as both readers must give it back; an empty FName, a zero Sum
// or a zero Born means that field is left unset when appending.
struct TRow {
  AnsiString LName, FName;
  double Sum;
  int RNum;
  TDateTime Born;  // 0: none
};

// A function-local static, so the test and both checkers share the same four rows in the same
// order. Record i of each reader's output is matched against element i.
const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = {
      {"Иванова"_a, "Мария"_a, 1234.56, 1, EncodeDate(1990, 5, 17)},
      {"Ёжиков-Щукин"_a, "Эдуард"_a, 0.5, 2, 0},
      {"Smith", "", 0, 1, EncodeDate(2001, 1, 1)},
      {"Пётр №1"_a, "Юлия"_a, 99999.99, 1, EncodeDate(2024, 2, 29)},
  };
  return rows;
}

// Runs peer_read.py on the file with stderr merged into stdout. It expects one header line naming
// cp866, then one line per record in append order, with values looked up by field name.
void CheckWithDbfread(const AnsiString& path) {
  int status = 0;
  const std::string out = Run(
      std::string(kPython) + " " + BR_SOURCE_DIR + "/storage/tests/peer_read.py '" + path + "' 2>&1", status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> lines;
  // Splits the output on newlines and drops empty pieces, so a trailing newline adds no line; for
  // example, "a\nb\n" gives exactly "a" and "b".
  for (std::size_t b = 0, e; b < out.size(); b = e + 1) {
    e = out.find('\n', b);
    if (e == std::string::npos) e = out.size();
    if (e > b) lines.push_back(out.substr(b, e - b));
  }
  ASSERT_EQ(lines.size(), Rows().size() + 1) << out;
  EXPECT_NE(lines[0].find("\"cp866\""), std::string::npos) << lines[0];
  for (std::size_t i = 0; i < Rows().size(); ++i) {
    const TRow& r = Rows()[i];
    const std::string& l = lines[i + 1];
    // The expected names are converted to UTF-8 to compare with the script's output; the Cyrillic
    // rows check the code-page decoding.
    EXPECT_EQ(JsonValue(l, "LNAME"), AnsiToUtf8(r.LName)) << l;
    EXPECT_EQ(JsonValue(l, "FNAME"), AnsiToUtf8(r.FName)) << l;
    const std::string sum = JsonValue(l, "SUMMA");
    EXPECT_DOUBLE_EQ(sum == "null" ? 0.0 : std::stod(sum), r.Sum) << l;  // blank numbers read as None
    EXPECT_EQ(JsonValue(l, "RNUM"), std::to_string(r.RNum)) << l;
    // A date left unset must read back as null; a set one reads in ISO form, for example
    // 1990-05-17.
    EXPECT_EQ(JsonValue(l, "DATEB"), r.Born ? FormatDateTime("yyyy-mm-dd", r.Born) : "null") << l;
  }
}

// Runs dbfdump with -m -r and parses what it prints into one field-name-to-value map per record,
// converting each value from code page 866 for comparison.
void CheckWithDbfdump(const AnsiString& path) {
  int status = 0;
  const std::string out = Run(std::string(kDbfDump) + " -m -r '" + path + "' 2>&1", status);
  ASSERT_EQ(status, 0) << out;
  // Records are "Record: n" followed by "NAME: raw bytes" lines; text is code page 866.
  std::vector<std::map<std::string, std::string>> records;
  for (std::size_t b = 0, e; b < out.size(); b = e + 1) {
    e = out.find('\n', b);
    if (e == std::string::npos) e = out.size();
    const std::string line = out.substr(b, e - b);
    if (line.rfind("Record:", 0) == 0) {
      records.emplace_back();
    } else if (auto c = line.find(": "); c != std::string::npos && !records.empty()) {
      records.back()[line.substr(0, c)] = Trim(OemToChar(line.substr(c + 2)));
    }
  }
  ASSERT_EQ(records.size(), Rows().size()) << out;
  for (std::size_t i = 0; i < Rows().size(); ++i) {
    const TRow& r = Rows()[i];
    auto& rec = records[i];
    EXPECT_EQ(rec["LNAME"], r.LName);
    EXPECT_EQ(rec["FNAME"], r.FName);
    // An empty SUMMA is the blank number left for a zero Sum.
    EXPECT_DOUBLE_EQ(rec["SUMMA"].empty() ? 0.0 : std::stod(rec["SUMMA"]), r.Sum);
    EXPECT_EQ(rec["RNUM"], std::to_string(r.RNum));
    // dbfdump shows the raw stored date, yyyymmdd, for example 19900517; an unset date is empty.
    EXPECT_EQ(rec["DATEB"], r.Born ? FormatDateTime("yyyymmdd", r.Born) : "");
  }
}

}  // namespace

// Appends the rows through the engine and checks the register with both readers. It then copies
// the still-open register with SaveToTable, which must report one record per row, and checks the
// copy the same way.
TEST(PeerReaders, DbfreadAndDbfdumpReadRegisterAndCopy) {
  if (!FileExists(kPython) || !FileExists(kDbfDump))
    GTEST_SKIP() << "python3-dbfread or shapelib not installed";
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TRegister reg(path);
  reg.T->Open();
  for (const TRow& r : Rows()) {
    reg.T->Append();
    reg.F("LNAME")->SetAsString(r.LName);
    // Empty text and a zero date are skipped rather than written, so the readers must report those
    // fields as blank.
    if (!r.FName.empty()) reg.F("FNAME")->SetAsString(r.FName);
    if (r.Sum != 0) reg.F("SUMMA")->SetAsFloat(r.Sum);  // an untouched number stays blank
    reg.F("RNUM")->SetAsInteger(r.RNum);
    if (r.Born) reg.F("DATEB")->SetAsDateTime(r.Born);
    reg.T->Post();
  }
  CheckWithDbfread(path);
  CheckWithDbfdump(path);
  const AnsiString copy = dir.File("SOBES24011.dbf");
  ASSERT_EQ(reg.T->SaveToTable(copy), int(Rows().size()));
  CheckWithDbfread(copy);
  CheckWithDbfdump(copy);
}
