// A card of 49 edits, 8 combo boxes (keys and names), 7 number edits and a check box, all bound
// to one in-memory table of 1,000 records and sitting on a hidden page of a shown form (as the
// register window's card while its grid has the screen; the card was shown once, so its windows
// exist): one iteration moves to the next record, which every control reads again. The budget is
// 2 ms a record change (the reported time of one iteration). Offscreen platform.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "controls/DBCtrlsEh.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "storage/smTable.h"

namespace {

template <typename F>
F* AddField(TDataSet* ds, const std::string& name, int size = 0) {
  auto* f = new F(ds->Owner());
  f->SetFieldName(name);
  if (size) f->SetSize(size);
  f->SetDataSet(ds);
  return f;
}

void BM_CardRecordChange(benchmark::State& state) {
  bench_support::StartOffscreen();
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* table = new TmemDs(owner.get());
  for (int i = 0; i < 45; ++i) AddField<TStringField>(table, "S" + std::to_string(i), 40);
  for (int i = 0; i < 4; ++i)
    AddField<TDateField>(table, "D" + std::to_string(i))->SetEditMask("!99/99/9999;1; ");
  for (int i = 0; i < 8; ++i) AddField<TSmallintField>(table, "K" + std::to_string(i));
  for (int i = 0; i < 7; ++i) AddField<TFloatField>(table, "N" + std::to_string(i))->SetDisplayFormat("0.00");
  AddField<TStringField>(table, "B", 1);
  auto* source = new TDataSource(owner.get());
  source->SetDataSet(table);
  table->Open();
  for (int r = 0; r < 1000; ++r) {
    table->Append();
    for (int i = 0; i < 45; ++i)
      table->FieldByName("S" + std::to_string(i))->SetAsString("Иванова "_a + std::to_string(r));
    for (int i = 0; i < 4; ++i) table->FieldByName("D" + std::to_string(i))->SetAsDateTime(40000 + r);
    for (int i = 0; i < 8; ++i) table->FieldByName("K" + std::to_string(i))->SetAsInteger(1 + (r + i) % 2);
    for (int i = 0; i < 7; ++i) table->FieldByName("N" + std::to_string(i))->SetAsFloat(r * 10.25 + i);
    table->FieldByName("B")->SetAsString(r % 2 ? "T" : "F");
    table->Post();
  }

  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, 1000, 800);
  auto* page = new TPanel(form.get());
  page->SetParent(form.get());
  page->SetAlign(alClient);
  int top = 0, left = 0;
  auto place = [&](TControl* c) {
    c->SetParent(page);
    c->SetBounds(left, top, 180, 21);
    top += 23;
    if (top > 700) {
      top = 0;
      left += 190;
    }
  };
  auto bind = [&](TCustomDBEditEh* e, const std::string& field) {
    place(e);
    e->SetDataSource(source);
    e->SetDataField(field);
  };
  for (int i = 0; i < 49; ++i) {
    auto* e = new TDBEditEh(form.get());
    bind(e, i < 45 ? "S" + std::to_string(i) : "D" + std::to_string(i - 45));
  }
  for (int i = 0; i < 8; ++i) {
    auto* c = new TDBComboBoxEh(form.get());
    c->Items()->Add("Реестр №1"_a);
    c->Items()->Add("Реестр №2"_a);
    c->KeyItems()->Add("1");
    c->KeyItems()->Add("2");
    bind(c, "K" + std::to_string(i));
  }
  for (int i = 0; i < 7; ++i) {
    auto* n = new TDBNumberEditEh(form.get());
    bind(n, "N" + std::to_string(i));
  }
  auto* check = new TDBCheckBoxEh(form.get());
  place(check);
  check->SetValueChecked("T");
  check->SetValueUnchecked("F");
  check->SetDataSource(source);
  check->SetDataField("B");
  // The card was on the screen once (its windows exist), then its page was hidden.
  form->Show();
  Application->ProcessMessages();
  page->SetVisible(false);
  Application->ProcessMessages();

  table->First();
  for (auto _ : state) {
    table->Next();
    if (table->Eof()) table->First();
  }
  form.reset();
  owner.reset();
}

}  // namespace

BENCHMARK(BM_CardRecordChange)->Unit(benchmark::kMillisecond);
