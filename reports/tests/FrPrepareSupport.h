// Shared by the preparation tests: templates written with the template builder, loaded into a
// report whose owner holds in-memory tables behind report data sets, prepared on the virtual
// printer (A4, margins 0: edges 18, 18, 740, 1053), and the prepared pages read back as objects.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/tests/TestDataSet.h"
#include "reports/FR_DBSet.h"
#include "reports/FR_StdLib.h"
#include "reports/tests/FrTestSupport.h"
#include "tools/frf/FrfBuilder.h"

namespace frtest {

// A test data set whose BLOB columns answer the bytes kept for the record's integer "ID" (no
// entry: a null field).
class BlobDataSet : public TTestDataSet {
 public:
  using TTestDataSet::TTestDataSet;
  std::map<int, std::string> Blobs;

 protected:
  bool GetFieldData(TField* field, void* buffer) override {
    if (!field->IsBlob()) return TTestDataSet::GetFieldData(field, buffer);
    auto it = Blobs.find(FieldByName("ID")->AsInteger());
    if (it == Blobs.end()) return false;
    if (buffer) *static_cast<AnsiString*>(buffer) = it->second;
    return true;
  }
};

// An object of a prepared page: its text (lines joined by "|", paragraph marks dropped) and
// its place.
struct PreparedObject {
  AnsiString Name;
  AnsiString Text;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Type = 0;
};

class Preparation : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    report = new TfrReport(&owner);
  }
  void TearDown() override {
    frSetInputBox(nullptr);
    EngineTest::TearDown();
  }

  // A table "name" (report data set "frDB" + name) with the fields given.
  TTestDataSet& Table(const AnsiString& name,
                      std::initializer_list<std::pair<const char*, TFieldType>> fields) {
    auto* t = new TTestDataSet(&owner);
    t->SetName(name);
    for (const auto& [field, type] : fields) t->AddField(field, type, type == ftString ? 40 : 0);
    auto* s = new TfrDBDataSet(&owner);
    s->SetName("frDB" + name);
    s->SetDataSet(t);
    return *t;
  }
  // A table "Rows" whose one integer field N holds the values given.
  TTestDataSet& Rows(std::initializer_list<int> values) {
    TTestDataSet& t = Table("Rows", {{"N", ftInteger}});
    for (int v : values) t.AddRecord({v});
    return t;
  }
  // A table "Rows" whose field N holds 1 to n.
  TTestDataSet& RowsUpTo(int n) {
    TTestDataSet& t = Table("Rows", {{"N", ftInteger}});
    for (int i = 1; i <= n; ++i) t.AddRecord({i});
    return t;
  }
  // The master-data band "Data" over the table Rows: at 100, 20 high.
  TfrBandView& DataBand() {
    TfrBandView& data = b.Band(btMasterData, 100, 20, "frDBRows");
    data.Name = "Data";
    return data;
  }
  TfrDBDataSet* Source(const AnsiString& table) {
    return dynamic_cast<TfrDBDataSet*>(owner.FindComponent("frDB" + table));
  }

  // Loads what the builder holds into the report.
  void Load() {
    TMemoryStream s;
    b.SaveToStream(s);
    s.SetPosition(0);
    report->LoadFromStream(s);
    ASSERT_EQ(report->LoadStatus, lsLoaded);
  }
  // Loads and prepares; the result of PrepareReport.
  bool Prepare() {
    Load();
    for (auto* t : tables()) t->Open();
    return report->PrepareReport();
  }
  std::vector<TTestDataSet*> tables() {
    std::vector<TTestDataSet*> r;
    for (int i = 0; i < owner.ComponentCount(); ++i)
      if (auto* t = dynamic_cast<TTestDataSet*>(owner.Components(i))) r.push_back(t);
    return r;
  }

  int Pages() { return report->EMFPages().Count(); }
  std::vector<PreparedObject> Objects(int page) {
    TfrEMFPages& pages = report->EMFPages();
    pages.ObjectsToPage(page);
    std::vector<PreparedObject> r;
    TfrPage* p = pages[page].Page.get();
    for (int i = 0; i < p->ObjectCount(); ++i) {
      TfrView* v = p->Objects(i);
      PreparedObject o;
      o.Name = v->Name;
      for (int k = 0; k < v->Memo.Count(); ++k) {
        AnsiString line;
        for (char c : v->Memo.Get(k))
          if (c != '\x01') line += c;
        if (k == v->Memo.Count() - 1 && line.empty() && k > 0) break;
        if (k) o.Text += "|";
        o.Text += line;
      }
      o.Left = v->Left;
      o.Top = v->Top;
      o.Width = v->Width;
      o.Height = v->Height;
      o.Type = v->TypeCode;
      r.push_back(o);
    }
    return r;
  }
  // The objects of a page made from the template view of that name, in order.
  std::vector<PreparedObject> Named(int page, const AnsiString& name) {
    std::vector<PreparedObject> r;
    for (const PreparedObject& o : Objects(page))
      if (o.Name == name) r.push_back(o);
    return r;
  }
  std::vector<AnsiString> Texts(int page, const AnsiString& name) {
    std::vector<AnsiString> r;
    for (const PreparedObject& o : Named(page, name)) r.push_back(o.Text);
    return r;
  }
  std::vector<int> Tops(int page, const AnsiString& name) {
    std::vector<int> r;
    for (const PreparedObject& o : Named(page, name)) r.push_back(o.Top);
    return r;
  }
  // Every text of every page in order, "name=text".
  std::vector<AnsiString> Sequence() {
    std::vector<AnsiString> r;
    for (int p = 0; p < Pages(); ++p)
      for (const PreparedObject& o : Objects(p)) r.push_back(o.Name + "=" + o.Text);
    return r;
  }

  TComponent owner{nullptr};
  TfrReport* report = nullptr;
  TfrTemplateBuilder b;
  FixedMeasurer measurer{7, 10};
};

}  // namespace frtest
