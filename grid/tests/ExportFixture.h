// The grid the exchange tests export and import: four columns over three records (a Cyrillic
// name with a quote, an integer with a null, a float shown "0.00" with a null, a date with a
// null), titles, one footer row with a count and a sum.
#pragma once

#include <fstream>
#include <sstream>

#include "framework/base/Text.h"
#include "framework/data/tests/TestDataSet.h"
#include "grid/DBGridEhImpExp.h"
#include "grid/tests/GridFixture.h"

namespace gridtest {

// A table that keeps nulls (the table engine's in-memory table has none), a data source on it and
// a grid over it.
struct TNullTable {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TTestDataSet* M = new TTestDataSet(Owner.get());
  TDataSource* Source = new TDataSource(Owner.get());
  std::unique_ptr<TDBGridEh> Grid = std::make_unique<TDBGridEh>(nullptr);
  TNullTable() {
    M->SetName("mtExchange");
    Source->SetDataSet(M);
    Grid->SetDataSource(Source);
  }
  ~TNullTable() { Grid.reset(); }
  TField* F(const char* name) const { return M->FieldByName(name); }
  TColumnEh* AddColumn(const char* fieldName) {
    TColumnEh* c = Grid->Columns()->Add();
    c->SetFieldName(fieldName);
    return c;
  }
};

class Exchange : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    T.M->AddField("NAME", ftString, 30)
        .AddField("QTY", ftInteger)
        .AddField("SUM", ftFloat)
        .AddField("BORN", ftDate);
    T.M->AddRecord({"Иванов \"мл.\""_a, 5, 100.5, Variant::FromDate(EncodeDate(2003, 2, 1))});
    T.M->AddRecord({"Петров"_a, Null(), 200.25, Null()});
    T.M->AddRecord({"a{b}\\c", 7, Null(), Variant::FromDate(EncodeDate(1990, 6, 15))});
    T.M->Open();
    T.F("SUM")->SetDisplayFormat("0.00");
    const char* captions[] = {"ФИО", "Кол-во", "Сумма", "Дата"};
    const char* fields[] = {"NAME", "QTY", "SUM", "BORN"};
    for (int i = 0; i < 4; ++i) {
      TColumnEh* c = T.AddColumn(fields[i]);
      c->Title()->SetCaption(Utf8ToAnsi(captions[i]));
      c->SetWidth(64 + 16 * i);
    }
    T.Grid->SetFooterRowCount(1);
    Col(1)->Footer()->SetValueType(fvtCount);
    Col(2)->Footer()->SetValueType(fvtSum);
  }
  TColumnEh* Col(int i) const { return T.Grid->Columns()->Items(i); }
  TCustomDBGridEh* Grid() const { return T.Grid.get(); }
  template <typename T>
  std::string Export(bool all = true) {
    TMemoryStream s;
    ExportDBGridEhToStream<T>(Grid(), &s, all);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
  }
  TBookmarkStr BookmarkOf(int recNo) {
    T.M->SetRecNo(recNo);
    return T.M->Bookmark();
  }
  TNullTable T;
};

// Compares bytes with a golden file of grid/tests/golden; BR_UPDATE_GOLDEN=1 writes it instead.
inline void ExpectGolden(const std::string& name, const std::string& bytes) {
  const std::string path = std::string(BR_SOURCE_DIR) + "/grid/tests/golden/" + name;
  if (const char* update = std::getenv("BR_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing golden file " << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(bytes, golden.str()) << "differs from " << path;
}

}  // namespace gridtest
