// A maternity register table as the register windows keep it: the version-4 layout of 19
// columns in a dBase file (OEM text, code page 101), opened exclusively. The exchange tests keep
// it in a temporary directory; the fuzz programs use it too.
#pragma once

#include <memory>
#include <vector>

#include "framework/data/DB.h"
#include "framework/base/FileSystem.h"
#include "storage/mtdbf.h"

struct TMaternityRegister {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmDbfTable* T;

  // Creates the file at path (when create) and opens the table.
  explicit TMaternityRegister(const AnsiString& path, bool create = true) {
    T = new TmDbfTable(Owner.get());
    T->SetTableName(path);
    T->SetVers(4);
    T->SetCodePage(101);
    T->SetExclusive(true);
    Add<TStringField>("LNAME", 40);
    Add<TStringField>("FNAME", 40);
    Add<TStringField>("MNAME", 40);
    Add<TStringField>("ADDRESS", 128);
    Add<TSmallintField>("TDOC", 0, "2.0");
    Add<TStringField>("NDOC", 10);
    Add<TStringField>("SDOC", 10);
    Add<TFloatField>("SUM", 0, "18.2");
    Add<TFloatField>("RSUM", 0, "18.2");
    Add<TFloatField>("RCOEF", 0, "4.2");
    Add<TSmallintField>("RNUM", 0, "1.0");
    Add<TStringField>("BNDOC", 12);
    Add<TDateField>("BDDOC");
    Add<TDateField>("DATE");
    Add<TSmallintField>("DAY", 0, "3.0");
    Add<TSmallintField>("RDAY", 0, "3.0");
    Add<TSmallintField>("QUANTITY", 0, "1.0");
    Add<TStringField>("BSDOC", 10);
    Add<TSmallintField>("RTYPE", 0, "1.0");
    if (create) T->CreateTable();
    T->Open();
  }

  TField* F(const char* name) const { return T->FieldByName(name); }

  // Every record in the table's current order, each as the texts of its 19 fields.
  std::vector<std::vector<AnsiString>> Rows() const {
    std::vector<std::vector<AnsiString>> rows;
    T->DisableControls();
    for (T->First(); !T->Eof(); T->Next()) {
      std::vector<AnsiString> row;
      for (int i = 0; i < T->FieldCount(); ++i) row.push_back(T->Fields(i)->AsString());
      rows.push_back(row);
    }
    T->EnableControls();
    return rows;
  }

 private:
  template <typename F>
  void Add(const char* name, int size = 0, const char* origin = "") {
    auto* f = new F(Owner.get());
    f->SetFieldName(name);
    if (size) f->SetSize(size);
    f->SetOrigin(origin);
    f->SetDataSet(T);
  }
};
