// The data-set contract run on the in-memory table and on the dBase table. Both read an empty
// number as 0, not as null.
#include "framework/base/FileSystem.h"
#include "framework/data/tests/DataSetContract.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

namespace {

template <typename F>
void Add(TComponent* owner, TDataSet* ds, const char* name, int size = 0) {
  auto* f = new F(owner);
  f->SetFieldName(name);
  // A size of 0 leaves the field type's own size, so only the NAME column passes one (20).
  if (size) f->SetSize(size);
  f->SetDataSet(ds);
}

// Appends rows numbered 1 to `rows`, named "Name1", "Name2" and so on, then returns to the first
// row so each test starts at the top; with 0 rows nothing is appended.
void Fill(TDataSet* ds, int rows) {
  for (int i = 1; i <= rows; ++i) {
    ds->Append();
    ds->FieldByName("ID")->SetAsInteger(i);
    ds->FieldByName("NAME")->SetAsString("Name" + std::to_string(i));
    ds->Post();
  }
  ds->First();
}

TDataSet* MakeMemDs(TComponent* owner, int rows) {
  auto* m = new TmemDs(owner);
  Add<TIntegerField>(owner, m, "ID");
  Add<TStringField>(owner, m, "NAME", 20);
  m->Open();
  Fill(m, rows);
  return m;
}

TDataSet* MakeDbfTable(TComponent* owner, int rows) {
  // The directory and counter are shared by every call, so each table gets its own file (T1.dbf,
  // T2.dbf, ...) and never reuses an earlier test's file.
  static TTempDirectory dir("brcontract");
  static int serial = 0;
  auto* t = new TmDbfTable(owner);
  t->SetTableName(dir.File("T" + std::to_string(++serial) + ".dbf"));
  t->SetExclusive(false);
  Add<TIntegerField>(owner, t, "ID");
  Add<TStringField>(owner, t, "NAME", 20);
  // The table file is created after both fields are attached and before Open and Fill.
  t->CreateTable();
  t->Open();
  Fill(t, rows);
  return t;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Storage, DataSetContract,
                         ::testing::Values(dataset_contract::Param{"TmemDs", MakeMemDs, true, 0},
                                           dataset_contract::Param{"TmDbfTable", MakeDbfTable, false, 0}),
                         dataset_contract::ParamName);
