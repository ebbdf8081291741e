// Shared by the controls' tests (and the grid's): an in-memory table built from the table
// engine's TmemDs, one with the kinds of fields the register cards edit, and a shown form over
// it for a control under test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/DBEditEh.h"
#include "controls/DropDownsEh.h"
#include "framework/data/DB.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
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

// An in-memory table of the given name, closed and without fields, and a data source on it.
struct TMemDsTable {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmemDs* M;
  TDataSource* Source;
  explicit TMemDsTable(const char* name) {
    M = new TmemDs(Owner.get());
    M->SetName(name);
    Source = new TDataSource(Owner.get());
    Source->SetDataSet(M);
  }
  TField* F(const char* name) const { return M->FieldByName(name); }
};

// A, B: strings of 20; N: a float; D: a date; K: a small integer; open.
struct TMemTable : TMemDsTable {
  TMemTable() : TMemDsTable("mtTest") {
    AddField<TStringField>(M, "A", 20);
    AddField<TStringField>(M, "B", 20);
    AddField<TFloatField>(M, "N");
    AddField<TDateField>(M, "D");
    AddField<TSmallintField>(M, "K");
    M->Open();
  }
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

// A key as typed, and the messages it leaves behind.
inline void Press(Word key, const char* text = "", TShiftState shift = {}) {
  KeyClick(key, shift, text);
  Application->ProcessMessages();
}

// A shown form of 400 x 300 for the control under test, over a fresh TMemTable, with an edit,
// Other, to move the focus to. With dropDownArea the drop-downs open within a work area of
// 1000 x 700 whatever the screen.
class TFormTest : public ::testing::Test {
 protected:
  explicit TFormTest(bool dropDownArea = false) : DropDownArea(dropDownArea) {}
  void SetUp() override {
    Application->Initialize();
    if (DropDownArea) SetDropDownWorkAreaEh([](const TRect&) { return Rect(0, 0, 1000, 700); });
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 400, 300);
    Table = std::make_unique<TMemTable>();
    PlaceControls();
    Form->Show();
    Application->ProcessMessages();
  }
  // What every test of the fixture has on the form before it shows: by default Other alone.
  virtual void PlaceControls() { Other = AddEdit(200, 100); }
  void TearDown() override {
    if (Table->M->State() != dsBrowse) Table->M->Cancel();
    delete Form;
    Table.reset();
    if (DropDownArea) SetDropDownWorkAreaEh(nullptr);
    Application->ProcessMessages();
  }
  // An edit at (10, top), 21 high, bound to the field when one is named.
  TDBEditEh* AddEdit(int top, int width, const char* field = nullptr) {
    auto* e = new TDBEditEh(Form);
    e->SetParent(Form);
    e->SetBounds(10, top, width, 21);
    Bind(e, field);
    return e;
  }
  // Binds a data-aware control to a field of the table; nothing when no field is named.
  template <typename C>
  void Bind(C* c, const char* field) {
    if (!field) return;
    c->SetDataSource(Table->Source);
    c->SetDataField(field);
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    Application->ProcessMessages();
  }
  const bool DropDownArea;
  TForm* Form = nullptr;
  std::unique_ptr<TMemTable> Table;
  TDBEditEh* Other = nullptr;  // somewhere to move the focus to
};

}  // namespace ctrltest
