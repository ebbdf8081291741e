// Writes the indexation table the program is delivered with:
//
//   MakeIndexDbf <file>
//
// A dBase table with the columns DATEN (date), SUMMA (number 10.2) and PROCI (number 6.2), table
// version 0 and code-page byte 0, holding the base monthly amounts and indexation percentages
// in force from each date:
//   01.01.2007  1500.00  0.00
//   01.01.2008  1500.00  8.50
// The file is written beside the target and put in its place only when complete, so a failed
// run never leaves a half-written table.
#include <cstdio>
#include <memory>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "storage/mtdbf.h"

namespace {

struct TRow {
  Word Year, Month, Day;
  double Summa, Proci;
};
constexpr TRow kRows[] = {
    {2007, 1, 1, 1500.00, 0.00},
    {2008, 1, 1, 1500.00, 8.50},
};

template <typename F>
F* AddField(TComponent* owner, TDataSet* ds, const char* name, const char* origin = "") {
  auto* f = new F(owner);
  f->SetFieldName(name);
  f->SetOrigin(origin);
  f->SetDataSet(ds);
  return f;
}

void Write(const AnsiString& path) {
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(path);
  t->SetVers(0);
  t->SetCodePage(0);
  t->SetExclusive(true);
  TField* daten = AddField<TDateField>(&owner, t, "DATEN");
  TField* summa = AddField<TFloatField>(&owner, t, "SUMMA", "10.2");
  TField* proci = AddField<TFloatField>(&owner, t, "PROCI", "6.2");
  t->CreateTable();
  t->Open();
  for (const TRow& r : kRows) {
    t->Append();
    daten->SetAsDateTime(EncodeDate(r.Year, r.Month, r.Day));
    summa->SetAsFloat(r.Summa);
    proci->SetAsFloat(r.Proci);
    t->Post();
  }
  t->Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeIndexDbf <file>\n");
    return 2;
  }
  const AnsiString target = Utf8ToAnsi(argv[1]);
  const AnsiString work = target + ".new";
  try {
    Write(work);
    if (!FileSystem().Rename(work, target, true)) {
      std::fprintf(stderr, "MakeIndexDbf: cannot put %s in place: %s\n", argv[1],
                   AnsiToUtf8(SysErrorMessage(GetLastError())).c_str());
      DeleteFile(work);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "MakeIndexDbf: %s: %s\n", argv[1], AnsiToUtf8(e.what()).c_str());
    DeleteFile(work);
    return 1;
  }
  return 0;
}
