// An indexation table written with chosen rows, for tests and benchmarks (no test framework
// needed).
#pragma once

#include <vector>

#include "framework/base/DateTime.h"
#include "framework/base/FileSystem.h"
#include "framework/base/System.h"
#include "framework/data/DB.h"
#include "storage/mtdbf.h"

namespace app_test {

struct TIndexRow {
  TDateTime Date;  // 0: left empty
  double Summa;
  double Proci;
};

// Writes an indexation table (DATEN D, SUMMA N10.2, PROCI N6.2) with the rows in the order given.
inline void WriteIndexTable(const AnsiString& path, const std::vector<TIndexRow>& rows) {
  ForceDirectories(ExtractFileDir(path));
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(path);
  const auto add = [&](TField* f, const char* name, const char* origin) {
    f->SetFieldName(name);
    f->SetOrigin(origin);
    f->SetDataSet(t);
    return f;
  };
  TField* daten = add(new TDateField(&owner), "DATEN", "");
  TField* summa = add(new TFloatField(&owner), "SUMMA", "10.2");
  TField* proci = add(new TFloatField(&owner), "PROCI", "6.2");
  t->CreateTable();
  t->Open();
  for (const TIndexRow& r : rows) {
    t->Append();
    if (r.Date != 0) daten->SetAsDateTime(r.Date);
    summa->SetAsFloat(r.Summa);
    proci->SetAsFloat(r.Proci);
    t->Post();
  }
  t->Close();
}

// The rows of an indexation table file as they lie in it, read through a table of its own (the
// program may hold the file open meanwhile).
inline std::vector<TIndexRow> ReadIndexTable(const AnsiString& path) {
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(path);
  t->SetExclusive(false);
  t->SetReadOnly(true);
  t->Open();
  std::vector<TIndexRow> rows;
  for (t->First(); !t->Eof(); t->Next())
    rows.push_back({t->FieldByName("DATEN")->AsDateTime(), t->FieldByName("SUMMA")->AsFloat(),
                    t->FieldByName("PROCI")->AsFloat()});
  t->Close();
  return rows;
}

}  // namespace app_test
