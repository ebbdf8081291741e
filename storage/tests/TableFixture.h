// Shared helpers of the table tests: a register-like table over a file in a temporary directory.
#pragma once

#include <cctype>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/data/DB.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "storage/mtdbf.h"

namespace storage_test {

inline std::string Bytes(const AnsiString& path) {
  AnsiString data;
  EXPECT_TRUE(ReadFileContents(path, data)) << path;
  return data;
}

inline std::uint32_t CountOf(const std::string& file) {
  return dbf::GetU32(reinterpret_cast<const Byte*>(file.data()) + 4);
}

template <typename F>
F* AddField(TDataSet* ds, const char* name, int size = 0, const char* origin = "", TFieldKind kind = fkData) {
  auto* f = new F(ds->Owner());
  f->SetFieldName(name);
  if (size) f->SetSize(size);
  f->SetOrigin(origin);
  f->SetFieldKind(kind);
  f->SetDataSet(ds);
  return f;
}

// A register table: LNAME C20, FNAME C12, SUMMA N10.2, RNUM N1, DATEB D, and the calculated
// FIO = LNAME + " " + FNAME; version 3, code page 101, shared.
// Whether a message is in the operator's words: it names `file`, and with the file's name taken
// out no Latin letter is left (no English text of the engine).
inline bool SpeaksRussianNaming(const AnsiString& message, const AnsiString& file) {
  AnsiString rest = message;
  const std::size_t at = rest.find(file);
  if (at == AnsiString::npos) return false;
  rest.erase(at, file.size());
  for (char c : rest)
    if (static_cast<unsigned char>(c) < 0x80 && std::isalpha(static_cast<unsigned char>(c))) return false;
  return true;
}

struct TRegister {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmDbfTable* T;
  explicit TRegister(const AnsiString& path, bool exclusive = false) {
    T = new TmDbfTable(Owner.get());
    T->SetTableName(path);
    T->SetVers(3);
    T->SetCodePage(101);
    T->SetExclusive(exclusive);
    AddField<TStringField>(T, "LNAME", 20);
    AddField<TStringField>(T, "FNAME", 12);
    AddField<TFloatField>(T, "SUMMA", 0, "10.2");
    AddField<TSmallintField>(T, "RNUM", 0, "1.0");
    AddField<TDateField>(T, "DATEB");
    AddField<TStringField>(T, "FIO", 40, "", fkCalculated);
    T->OnCalcFields = [](TDataSet* ds) {
      ds->FieldByName("FIO")->SetAsString(ds->FieldByName("LNAME")->AsString() + " " +
                                          ds->FieldByName("FNAME")->AsString());
    };
  }
  TField* F(const char* name) const { return T->FieldByName(name); }
  void Add(const AnsiString& lname, const AnsiString& fname = "", double sum = 0, int rnum = 1) {
    T->Append();
    F("LNAME")->SetAsString(lname);
    F("FNAME")->SetAsString(fname);
    F("SUMMA")->SetAsFloat(sum);
    F("RNUM")->SetAsInteger(rnum);
    T->Post();
  }
  // LNAME of every row, in the table's order.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    auto bm = T->Bookmark();
    T->DisableControls();
    for (T->First(); !T->Eof(); T->Next()) out.push_back(F("LNAME")->AsString());
    if (!bm.empty()) T->GotoBookmark(bm);
    T->EnableControls();
    return out;
  }
};

// A version-2 register (the layout before the conversion) at `path`, exclusive, with the rows
// `add` appends to it; its bytes.
template <typename F>
std::string MakeVersion2(const AnsiString& path, F add) {
  TRegister old(path);
  old.T->SetVers(2);
  old.T->SetExclusive(true);
  old.T->CreateTable();
  old.T->Open();
  add(old);
  old.T->Close();
  return Bytes(path);
}

// The conversion the register windows make (a table's OnUserConvert): every row of the old table
// inserted into the new one, its stored fields copied by their text.
inline void ConvertByText(TmDbfTable* self, TmDbfTable* old, Byte) {
  for (old->First(); !old->Eof(); old->Next()) {
    self->Insert();
    for (TField* f : *old->Fields())
      if (f->FieldKind() == fkData)
        if (TField* d = self->FindField(f->FieldName())) d->SetText(f->Text());
    self->Post();
  }
}

// A created, empty register file.
inline AnsiString NewRegister(const TTempDirectory& dir, const char* name = "SOBES24010.dbf") {
  const AnsiString path = dir.File(name);
  TRegister r(path);
  r.T->CreateTable();
  return path;
}

}  // namespace storage_test
