// Shared by the grid's tests: an in-memory table built from the table engine's TmemDs, a grid
// over it, and the grid unit started for the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/tests/ControlsFixture.h"
#include "framework/data/DB.h"
#include "framework/ui/Forms.h"
#include "grid/DBGridEh.h"

namespace gridtest {

using ctrltest::AddField;

// A table with the fields a test adds before Open(), and a data source on it.
struct TTable : ctrltest::TMemDsTable {
  TTable() : TMemDsTable("mtGrid") {}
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
