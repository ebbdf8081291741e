// Shared by the grid's tests: an in-memory table built from the table engine's TmemDs, a grid
// over it, and the grid unit started for the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/data/DB.h"
#include "framework/ui/Forms.h"
#include "grid/DBGridEh.h"
#include "storage/smTable.h"

namespace gridtest {

template <typename F>
F* AddField(TDataSet* ds, const char* name, int size = 0) {
  auto* f = new F(ds->Owner());
  f->SetFieldName(name);
  if (size) f->SetSize(size);
  f->SetDataSet(ds);
  return f;
}

// A table with the fields a test adds before Open(), and a data source on it.
struct TTable {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmemDs* M;
  TDataSource* Source;
  TTable() {
    M = new TmemDs(Owner.get());
    M->SetName("mtGrid");
    Source = new TDataSource(Owner.get());
    Source->SetDataSet(M);
  }
  TField* F(const char* name) const { return M->FieldByName(name); }
  // Appends a record with the values given for the named fields.
  void Add(std::initializer_list<std::pair<const char*, Variant>> values) {
    M->Append();
    for (const auto& [name, value] : values) F(name)->SetValue(value);
    M->Post();
  }
};

// The grid unit started and stopped around each test, and the application's windows ready.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    DBGridEhStartUp();
  }
  void TearDown() override { DBGridEhShutDown(); }
};

// A grid over a table; columns added by the test are the grid's stored columns.
struct TGridOver {
  TTable& Table;
  std::unique_ptr<TDBGridEh> Grid;
  explicit TGridOver(TTable& table) : Table(table), Grid(std::make_unique<TDBGridEh>(nullptr)) {
    Grid->SetDataSource(table.Source);
  }
  TColumnEh* AddColumn(const char* fieldName) {
    TColumnEh* c = Grid->Columns()->Add();
    c->SetFieldName(fieldName);
    return c;
  }
};

}  // namespace gridtest
