// What the benchmark programs share: the offscreen platform, register files written in one piece
// at the byte level (fast enough for 100,000 records), and registers of the program's own layout
// filled through its field rules, from one typical row.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/DateTime.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "framework/ui/Forms.h"
#include "registers/uDM.h"
#include "registers/uRegLayout.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"
#include "storage/tests/ColumnLayout.h"

namespace bench_support {

// Widgets are made on the offscreen platform unless the environment names another.
inline void UseOffscreenPlatform() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }

inline void StartOffscreen() {
  UseOffscreenPlatform();
  Application->Initialize();
}

// ---- register files written byte by byte ----

using dbftest::Layout;
using dbftest::TColDef;

// The columns of an allowance register record, version 3 (480 bytes a record).
inline const std::vector<TColDef>& AllowanceColumns() {
  static const std::vector<TColDef> cols = {
      {"CHLNAME", 'C', 40, 0}, {"CHFNAME", 'C', 40, 0},  {"CHMNAME", 'C', 40, 0}, {"BDATE", 'D', 8, 0},
      {"CHTDOC", 'N', 1, 0},   {"CHNDOC", 'C', 10, 0},   {"CHSDOC", 'C', 10, 0},  {"CHNUM", 'N', 2, 0},
      {"DBEG", 'D', 8, 0},     {"DEND", 'D', 8, 0},      {"LNAME", 'C', 40, 0},   {"FNAME", 'C', 40, 0},
      {"MNAME", 'C', 40, 0},   {"ADDRESS", 'C', 128, 0}, {"KATPOL", 'N', 1, 0},   {"TDOC", 'N', 2, 0},
      {"NDOC", 'C', 10, 0},    {"SDOC", 'C', 10, 0},     {"SUM", 'N', 18, 2},     {"RSUM", 'N', 18, 2},
      {"RCOEF", 'N', 4, 2},    {"RNUM", 'N', 1, 0},
  };
  return cols;
}

// One record's bytes, blank until filled.
class TRecordImage {
 public:
  explicit TRecordImage(const std::vector<dbf::TColumn>& cols)
      : FCols(cols), FBytes(std::size_t(cols.back().Offset + cols.back().Length), ' ') {}
  void Clear() { std::fill(FBytes.begin(), FBytes.end(), ' '); }
  void SetDeleted(bool deleted) { FBytes[0] = deleted ? '*' : ' '; }
  // The value as stored (already OEM where it is text): numbers to the right, the rest to the
  // left, cut to the column's length.
  void Put(const char* name, const std::string& v) {
    for (const dbf::TColumn& c : FCols)
      if (c.Name == name) {
        const std::size_t len = std::min<std::size_t>(v.size(), std::size_t(c.Length));
        std::memcpy(FBytes.data() + c.Offset + (c.Type == 'N' ? c.Length - int(len) : 0), v.data(), len);
        return;
      }
  }
  const std::string& Bytes() const { return FBytes; }

 private:
  const std::vector<dbf::TColumn>& FCols;
  std::string FBytes;
};

// A table file (version 3, code page 0x65) of n records, `fill` making record i; written in one
// piece, the record count set in the header afterwards.
inline void WriteDbfFile(const AnsiString& path, const std::vector<dbf::TColumn>& cols, int n,
                         const std::function<void(int, TRecordImage&)>& fill) {
  dbf::CreateTableFile(path, cols, 3, 0x65, "", 2024, 1, 1);
  TRecordImage rec(cols);
  std::string bytes;
  bytes.reserve(rec.Bytes().size() * std::size_t(n) + 1);
  for (int i = 0; i < n; ++i) {
    rec.Clear();
    fill(i, rec);
    bytes += rec.Bytes();
  }
  dbftest::AppendRecords(path, std::move(bytes), n);
}

// A date as stored: the day, month and year step with i.
inline std::string DbfDate(int i, int baseYear) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", baseYear + i % 3, 1 + i % 12, 1 + i % 28);
  return text;
}

// An allowance register of n records (every `deletedEvery`-th flagged deleted, 0: none), the
// records taking the register numbers 1 to `regNums` in turn.
// Records differ in names, numbers, amounts and dates, as a month's register does.
inline void WriteAllowanceRegister(const AnsiString& path, int n, int deletedEvery = 0, int regNums = 2) {
  const std::string surnames[] = {"Иванова"_a, "Петрова"_a, "Сидорова"_a, "Кузнецова"_a, "Смирнова"_a};
  const std::string names[] = {"Анна"_a, "Мария"_a, "Ольга"_a, "Елена"_a};
  const std::string children[] = {"Дмитрий"_a, "Софья"_a, "Артём"_a};
  WriteDbfFile(path, Layout(AllowanceColumns()), n, [&](int i, TRecordImage& rec) {
    rec.SetDeleted(deletedEvery && i % deletedEvery == 0);
    const std::string surname = surnames[i % 5] + std::to_string((i * 7919) % n);
    rec.Put("CHLNAME", CharToOem(surname));
    rec.Put("CHFNAME", CharToOem(children[i % 3]));
    rec.Put("CHMNAME", CharToOem("Петрович"_a));
    rec.Put("BDATE", DbfDate(i, 2023));
    rec.Put("CHTDOC", "1");
    rec.Put("CHNDOC", CharToOem("I-МЮ"_a));
    rec.Put("CHSDOC", std::to_string(500000 + i));
    rec.Put("CHNUM", std::to_string(1 + i % 2));
    rec.Put("DBEG", DbfDate(i, 2024));
    rec.Put("DEND", DbfDate(i + 1, 2024));
    rec.Put("LNAME", CharToOem(surname));
    rec.Put("FNAME", CharToOem(names[i % 4]));
    rec.Put("MNAME", CharToOem("Петровна"_a));
    rec.Put("ADDRESS", CharToOem("г. Минск, ул. Ленина, д. "_a + std::to_string(i % 200) + ", кв. "_a +
                                 std::to_string(i % 97)));
    rec.Put("KATPOL", std::to_string(1 + i % 4));
    rec.Put("TDOC", "14");
    rec.Put("NDOC", std::to_string(1000000 + i));
    rec.Put("SDOC", CharToOem("МР"_a));
    rec.Put("SUM", std::to_string(10000 + i % 5000) + "." + std::to_string(10 + i % 90));
    rec.Put("RSUM", i % 3 ? "0.00" : "125.50");
    rec.Put("RCOEF", i % 2 ? "1.00" : "1.15");
    rec.Put("RNUM", std::to_string(1 + i % regNums));
  });
}

// A table component on an allowance register file, owned by `owner`, not yet open.
inline TmDbfTable* NewAllowanceTable(TComponent* owner, const AnsiString& path) {
  auto* table = new TmDbfTable(owner);
  table->SetTableName(path);
  table->SetVers(3);
  table->SetCodePage(0x65);
  return table;
}

// ---- registers of the program's own layout, filled through its field rules ----

inline TDateTime D(int y, int m, int d) { return EncodeDate(Word(y), Word(m), Word(d)); }

// Creates the allowance register (kind 1) at `path` with `rows` rows, each appended, filled by
// `fill` (row number, the register's rules with their fields) and posted.
inline void WriteAllowanceRows(const AnsiString& path, TDM& dm, int rows,
                               const std::function<void(int, TRegRulesT1&)>& fill) {
  CreateRegisterFile(path, 1, dm);
  TComponent owner(nullptr);
  auto* table = new TmDbfTable(&owner);
  TRegRulesT1 rules(&owner, table, dm);
  rules.SetFileName(path);
  table->SetExclusive(true);
  table->SetTableName(path);
  table->Open();
  for (int i = 0; i < rows; ++i) {
    table->Append();
    fill(i, rules);
    table->Post();
  }
  table->Close();
}

// The recipients' surnames of the register benchmarks' rows.
inline const char* const kSurnames[] = {"Иванова",  "Петрова", "Сидорова", "Кузнецова",
                                        "Смирнова", "Попова",  "Орлова"};

// The row the register benchmarks start from (a December 2009 register): a child born in June
// 2008, paid for the whole of 2009; the benchmarks set over it what they vary.
inline void FillTypicalRow(int i, const TT1Fields& f) {
  f.CHLNAME->SetAsString("Иванов"_a);
  f.CHFNAME->SetAsString("Петр"_a);
  f.BDATE->SetAsDateTime(D(2008, 6, 1) + i % 28);
  f.CHTDOC->SetAsInteger(1);
  f.CHNDOC->SetAsString("II-АБ"_a);
  f.CHSDOC->SetAsString(IntToStr(100000 + i % 900000));
  f.CHNUM->SetAsInteger(1);
  f.DBEG->SetAsDateTime(D(2009, 1, 1));
  f.DEND->SetAsDateTime(D(2009, 12, 31));
  f.LNAME->SetAsString(Utf8ToAnsi(kSurnames[i % 7]));
  f.FNAME->SetAsString(IntToStr(i * 7919 % 100000));
  f.ADDRESS->SetAsString("г. Тверь, ул. Советская, д. 1, кв. 2"_a);
  f.KATPOL->SetAsInteger(1);
  f.TDOC->SetAsInteger(14);
  f.NDOC->SetAsString(IntToStr(100000 + i % 900000));
  f.SDOC->SetAsString("4506");
  f.RCOEF->SetAsFloat(1.15);
  f.RNUM->SetAsInteger(1 + i % 2);
  f.SUM->SetAsFloat(20000 + i % 1000);
}

// The program's directory (a DB folder in a temporary directory) with its data module, message
// boxes answered at once, and where its December 2009 register lies.
struct TRegisterProgram {
  TScriptedMessageBoxes Boxes;
  TTempDirectory Dir;
  std::unique_ptr<TDM> Dm;
  AnsiString Register;
  explicit TRegisterProgram(const char* dirPrefix) : Dir(dirPrefix) {
    StartOffscreen();
    SetProgramDir(Dir.Path());
    ForceDirectories(Dir.File("DB"));
    Dm = std::make_unique<TDM>(nullptr);
    Register = Dir.File("DB/SOBES09120.dbf");
  }
};

}  // namespace bench_support
