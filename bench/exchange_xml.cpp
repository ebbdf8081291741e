// The register exchange over a maternity register file of 10,000 records: importing a benefit
// document into an empty register, and exporting the register through the XML template.
#include <benchmark/benchmark.h>

#include <memory>

#include "exchange/UImp.h"
#include "exchange/txtmv.h"
#include "framework/data/DB.h"
#include "framework/base/DateTime.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "storage/mtdbf.h"

namespace {

// A maternity register (version 4 layout), shared as the register windows open it.
TmDbfTable* NewRegister(TComponent* owner, const AnsiString& path) {
  // Only the owner is given to the fields, so the fields belong to it rather than to the table;
  // they are attached before CreateTable so the new file gets exactly these columns.
  auto* t = new TmDbfTable(owner);
  t->SetTableName(path);
  t->SetVers(4);
  t->SetCodePage(101);
  auto add = [t](TField* f, const char* name, int size, const char* origin) {
    f->SetFieldName(name);
    if (size) f->SetSize(size);
    f->SetOrigin(origin);
    f->SetDataSet(t);
  };
  // For numeric fields the origin carries the stored width and decimals ("18.2" is 18 wide with 2
  // decimals); text fields take their width from the size instead.
  add(new TStringField(owner), "LNAME", 40, "");
  add(new TStringField(owner), "FNAME", 40, "");
  add(new TStringField(owner), "MNAME", 40, "");
  add(new TStringField(owner), "ADDRESS", 128, "");
  add(new TSmallintField(owner), "TDOC", 0, "2.0");
  add(new TStringField(owner), "NDOC", 10, "");
  add(new TStringField(owner), "SDOC", 10, "");
  add(new TFloatField(owner), "SUM", 0, "18.2");
  add(new TFloatField(owner), "RSUM", 0, "18.2");
  add(new TFloatField(owner), "RCOEF", 0, "4.2");
  add(new TSmallintField(owner), "RNUM", 0, "1.0");
  add(new TStringField(owner), "BNDOC", 12, "");
  add(new TDateField(owner), "BDDOC", 0, "");
  add(new TDateField(owner), "DATE", 0, "");
  add(new TSmallintField(owner), "DAY", 0, "3.0");
  add(new TSmallintField(owner), "RDAY", 0, "3.0");
  add(new TSmallintField(owner), "QUANTITY", 0, "1.0");
  add(new TStringField(owner), "BSDOC", 10, "");
  add(new TSmallintField(owner), "RTYPE", 0, "1.0");
  t->CreateTable();
  t->Open();
  return t;
}

// A benefit document of n records of the three kinds, every column given.
AnsiString Document(int n) {
  // The document opens with the processing instruction and root element that the import reads, and
  // every record is then appended as a single line.
  AnsiString doc =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<?MBENEFIT "
      "FROM=\"x\"?>\r\n<MATERNITY_BENEFIT>\r\n";
  for (int i = 0; i < n; ++i) {
    // Kinds run 1, 2, 3 in turn, so records 0, 1 and 2 become BENEFIT1, BENEFIT2 and BENEFIT3.
    const int kind = i % 3 + 1;
    // The six arguments fill, in order, the kind, the surname number, the house (i % 200), NDOC
    // (i), the whole part of SUM (1000 + i % 5000) and the last digit of the day (i % 9 + 1). For
    // example, i = 8 gives house 8, SUM "1008-56" and DATE "2008-01-19".
    doc += Format(
        "<BENEFIT%d LNAME=\"Иванова-%d &amp; Ко\" FNAME=\"Анна\" MNAME=\"Ивановна\" "
        "ADDRESS=\"г. Минск, ул. Ленина, д. %d, кв. 2\" TDOC=\"1\" NDOC=\"%d\" SDOC=\"МР\" SUM=\"%d-56\" "
        "RSUM=\"10=25\" RCOEF=\"1,20\" RNUM=\"1\" BNDOC=\"1234567\" BDDOC=\"2007-12-31\" "
        "DATE=\"2008-01-1%d\" "
        "DAY=\"140\" RDAY=\"14\" QUANTITY=\"1\" BSDOC=\"АБ\"/>\r\n"_sv,
        kind, i, i % 200, i, 1000 + i % 5000, i % 9 + 1);
  }
  return doc + "</MATERNITY_BENEFIT>\r\n";
}

// The attributes of a benefit record, the same for every kind.
#define BENEFIT_ATTRIBUTES                                                                                   \
  "LNAME=\"@[STRTOXML(LNAME)]\" FNAME=\"@[STRTOXML(FNAME)]\" MNAME=\"@[STRTOXML(MNAME)]\" "                  \
  "ADDRESS=\"@[STRTOXML(ADDRESS)]\" TDOC=\"@[TDOC]\" NDOC=\"@[STRTOXML(NDOC)]\" SDOC=\"@[STRTOXML(SDOC)]\" " \
  "SUM=\"@[FORMATFLOAT('0.00', SUM)]\" RSUM=\"@[FORMATFLOAT('0.00', RSUM)]\" "                               \
  "RCOEF=\"@[FORMATFLOAT('0.00', RCOEF)]\" RNUM=\"@[RNUM]\" BNDOC=\"@[STRTOXML(BNDOC)]\" "                   \
  "BDDOC=\"@[FORMATDATE('yyyy-mm-dd', BDDOC)]\" DATE=\"@[FORMATDATE('yyyy-mm-dd', DATE)]\" DAY=\"@[DAY]\" "  \
  "RDAY=\"@[RDAY]\" QUANTITY=\"@[QUANTITY]\" BSDOC=\"@[STRTOXML(BSDOC)]\"/>\r\n"

// The header block is written once before the records and the footer once after them. Each record
// goes through the two #if blocks: one writes a fixed BENEFIT1 element when RTYPE is 2, the other
// writes BENEFIT@[RTYPE] when RTYPE is above 2.
const char* const kTemplate =
    "#header\r\n"
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
    "<?MBENEFIT FROM=\"@[STRTOXML(FROM)]\" NUM=\"@[NUM]\"?>\r\n"
    "<MATERNITY_BENEFIT>\r\n"
    "#end\r\n"
    "#if @[CHKL(RTYPE, '=', 2)]\r\n"
    "<BENEFIT1 " BENEFIT_ATTRIBUTES
    "#end\r\n"
    "#if @[CHKL(RTYPE, '>', 2)]\r\n"
    "<BENEFIT@[RTYPE] " BENEFIT_ATTRIBUTES
    "#end\r\n"
    "#footer\r\n"
    "</MATERNITY_BENEFIT>\r\n"
    "#end\r\n";
#undef BENEFIT_ATTRIBUTES

// Each iteration imports the same document of n records into a register created fresh for that
// round.
void BM_ImportXml(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TTempDirectory dir("brbench");
  const AnsiString doc = dir.File("MBENF08011.xml");
  // The document is written once, outside the timed loop, and every round reads the same file.
  ReplaceFileContents(doc, Document(n));
  int round = 0;
  for (auto _ : state) {
    // Creating the register file is excluded from the timing, so only the import itself is
    // measured.
    state.PauseTiming();
    auto owner = std::make_unique<TComponent>(nullptr);
    // The round counter gives each iteration its own file (R0.dbf, R1.dbf, and so on), so every
    // import starts from an empty register.
    TmDbfTable* t = NewRegister(owner.get(), dir.File("R" + IntToStr(round++) + ".dbf"));
    state.ResumeTiming();
    TImpXml imp(doc);
    // An import that returns fewer than n records, or more, marks the whole benchmark as failed
    // instead of reporting a time.
    if (imp.Import(t) != n) state.SkipWithError("not every record was imported");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The register is filled once through the import before timing starts, so each iteration measures
// only the export of the same n records.
void BM_ExportXml(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TTempDirectory dir("brbench");
  auto owner = std::make_unique<TComponent>(nullptr);
  TmDbfTable* t = NewRegister(owner.get(), dir.File("MBENF08010.dbf"));
  {
    ReplaceFileContents(dir.File("in.xml"), Document(n));
    TImpXml imp(dir.File("in.xml"));
    imp.Import(t);
  }
  const AnsiString tpl = dir.File("template.xml"), out = dir.File("MBENF08011.xml");
  ReplaceFileContents(tpl, kTemplate);
  TTXTMov mov;
  // Only FROM and NUM, the two variables in the template's header, are answered here; any other
  // name leaves the value untouched.
  mov.OnGetVariable = [](TObject*, const AnsiString& name, AnsiString& value) {
    if (SameText(name, "FROM")) value = "Отдел"_a;
    if (SameText(name, "NUM")) value = "1";
  };
  for (auto _ : state) {
    // Every export starts from the first record, because the previous pass leaves the table at its
    // end.
    t->First();
    mov.ExecuteFile(tpl, t, out);
  }
  state.SetItemsProcessed(state.iterations() * n);
  // The counter reports the size of the output file left by the last export.
  state.counters["bytes"] = static_cast<double>(FileSizeByName(out));
}

}  // namespace

BENCHMARK(BM_ImportXml)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXml)->Arg(10000)->Unit(benchmark::kMillisecond);
