// The import of a maternity-benefit document into an empty register: either the whole document
// is added, or (for a document it refuses) nothing is.
#include "fuzz/FuzzSupport.h"

#include "exchange/UImp.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"

namespace {

// The bytes of an empty register file, made once.
const AnsiString& EmptyRegister() {
  static const AnsiString bytes = [] {
    const AnsiString path = fuzz::Dir().File("empty.dbf");
    { fuzz::TRegister r(path); }
    AnsiString b;
    if (!ReadFileContents(path, b)) fuzz::Broken("cannot read the empty register");
    return b;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const AnsiString doc = fuzz::Dir().File("doc.xml");
  const AnsiString table = fuzz::Dir().File("register.dbf");
  if (!ReplaceFileContents(doc, AnsiString(fuzz::Text(data, size))) ||
      !ReplaceFileContents(table, EmptyRegister()))
    fuzz::Broken("cannot write the input files");
  fuzz::TRegister reg(table, false);
  bool posting = false;  // the reading pass has accepted the document
  reg.T->BeforeInsert = [&posting](TDataSet*) { posting = true; };
  int added = -1;
  try {
    TImpXml imp(doc);
    added = imp.Import(reg.T);
  } catch (const Exception& e) {
    // Nothing can make posting fail here (no locks, no checks): every refusal comes from the
    // reading pass, and then nothing is added.
    if (posting) {
      std::fprintf(stderr, "%s\n", AnsiToUtf8(e.Message()).c_str());
      fuzz::Broken("a value passed the reading pass but could not be posted");
    }
    FUZZ_CHECK(reg.T->RecordCount() == 0);
    FUZZ_CHECK(!reg.T->ControlsDisabled());
    return 0;
  }
  FUZZ_CHECK(added == reg.T->RecordCount());
  FUZZ_CHECK(!reg.T->ControlsDisabled());
  for (reg.T->First(); !reg.T->Eof(); reg.T->Next()) {
    const int kind = reg.F("RTYPE")->AsInteger();
    FUZZ_CHECK(kind >= 2 && kind <= 4);
  }
  return 0;
}
