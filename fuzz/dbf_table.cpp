// A dBase table file as the register windows open it: the header, the column descriptors and
// every record read through the data set (each field as text and as display text), then an
// order by each column, an edit of the first record, an appended record and a deletion.
#include "fuzz/FuzzSupport.h"

#include "framework/base/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const AnsiString path = fuzz::Dir().File("table.dbf");
  if (!ReplaceFileContents(path, AnsiString(fuzz::Text(data, size)))) fuzz::Broken("cannot write the table file");
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(path);
  t->SetExclusive(true);
  // The first byte after the header's version decides some of the table's options, so that
  // both readings of "T" columns and of text are fuzzed.
  if (size > 1) {
    t->SetDateTimeAsDate((data[1] & 1) != 0);
    t->SetAnsiTable((data[1] & 2) != 0);
  }
  try {
    t->Open();
    const int count = t->RecordCount();
    FUZZ_CHECK(count >= 0);
    int seen = 0;
    for (t->First(); !t->Eof() && seen <= count; t->Next(), ++seen) {
      for (int i = 0; i < t->FieldCount(); ++i) {
        TField* f = t->Fields(i);
        (void)f->IsNull();
        (void)f->AsString();
        (void)f->DisplayText();
      }
    }
    FUZZ_CHECK(seen <= count);
    for (int i = 0; i < t->FieldCount() && i < 4; ++i) {
      t->SortByField(t->Fields(i), (i & 1) != 0);
      for (t->First(); !t->Eof(); t->Next()) (void)t->Fields(i)->AsString();
    }
    t->SortByField(nullptr, false);
    if (t->FieldCount() > 0) {
      t->First();
      if (!t->Eof()) {
        t->Edit();
        t->Fields(0)->SetAsString("1");
        t->Post();
      }
      t->Append();
      t->Fields(0)->SetAsString("2");
      t->Post();
      t->First();
      if (!t->Eof()) t->Delete();
    }
    t->Close();
  } catch (const Exception&) {
    // A file the table refuses, or a value a column cannot hold: no finding.
  }
  return 0;
}
