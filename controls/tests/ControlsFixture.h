// Shared by the controls' tests: an in-memory table with the kinds of fields the register
// cards edit, built from the table engine's TmemDs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/data/DB.h"
#include "storage/smTable.h"

namespace ctrltest {

template <typename F>
F* AddField(TDataSet* ds, const char* name, int size = 0) {
  auto* f = new F(ds->Owner());
  f->SetFieldName(name);
  if (size) f->SetSize(size);
  f->SetDataSet(ds);
  return f;
}

// A, B: strings of 20; N: a float; D: a date; K: a small integer.
struct TMemTable {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmemDs* M;
  TDataSource* Source;
  TMemTable() {
    M = new TmemDs(Owner.get());
    M->SetName("mtTest");
    AddField<TStringField>(M, "A", 20);
    AddField<TStringField>(M, "B", 20);
    AddField<TFloatField>(M, "N");
    AddField<TDateField>(M, "D");
    AddField<TSmallintField>(M, "K");
    Source = new TDataSource(Owner.get());
    Source->SetDataSet(M);
    M->Open();
  }
  TField* F(const char* name) const { return M->FieldByName(name); }
  void Add(const AnsiString& a, const AnsiString& b = "", int k = 0) {
    M->Append();
    F("A")->SetAsString(a);
    if (!b.empty()) F("B")->SetAsString(b);
    F("K")->SetAsInteger(k);
    M->Post();
  }
  std::vector<std::string> Column(const char* name) const {
    std::vector<std::string> out;
    for (M->First(); !M->Eof(); M->Next()) out.push_back(F(name)->AsString());
    return out;
  }
};

inline std::vector<std::string> Lines(const TStrings* s) {
  std::vector<std::string> out;
  for (int i = 0; i < s->Count(); ++i) out.push_back(s->Get(i));
  return out;
}

}  // namespace ctrltest
