// The export's text-template engine: a template (first part) compiled and run over a register
// of three records whose first name is the second part of the input; the caller's variables
// FROM, TO and NUM are the third, fourth and fifth parts. What a run writes never holds a
// control character other than tab, line feed and carriage return that its data brought in.
#include "fuzz/FuzzSupport.h"

#include "exchange/txtmv.h"
#include "framework/base/DateTime.h"
#include "framework/base/Streams.h"
#include "framework/base/Text.h"

namespace {

fuzz::TRegister& Register() {
  static fuzz::TRegister* reg = [] {
    auto* r = new fuzz::TRegister(fuzz::Dir().File("template.dbf"));
    const char* names[] = {"Иванова", "Петрова", "Сидорова"};
    for (int i = 0; i < 3; ++i) {
      r->T->Append();
      r->F("LNAME")->SetAsString(Utf8ToAnsi(names[i]));
      r->F("SUM")->SetAsFloat(1234.5 * i);
      r->F("DATE")->SetAsDateTime(EncodeDate(2008, 1, 10 + i));
      r->F("DAY")->SetAsInteger(140 - i);
      r->F("RTYPE")->SetAsInteger(2 + i);
      r->T->Post();
    }
    return r;
  }();
  return *reg;
}

bool HasControl(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::Parts(fuzz::Text(data, size), 5);
  fuzz::TRegister& reg = Register();
  TStringList lines;
  lines.SetText(fuzz::Part(parts, 0));
  const AnsiString name(fuzz::Part(parts, 1).substr(0, 40));
  try {
    reg.T->First();
    reg.T->Edit();
    reg.F("LNAME")->SetAsString(name);
    reg.T->Post();
  } catch (const Exception&) {
    reg.T->Cancel();
  }
  TTXTMov mov;
  mov.OnGetVariable = [&parts](TObject*, const AnsiString& var, AnsiString& value) {
    if (SameText(var, "FROM")) value = AnsiString(fuzz::Part(parts, 2));
    if (SameText(var, "TO")) value = AnsiString(fuzz::Part(parts, 3));
    if (SameText(var, "NUM")) value = AnsiString(fuzz::Part(parts, 4));
  };
  TStringStream out;
  try {
    reg.T->First();
    mov.Execute(&lines, reg.T, &out);
  } catch (const Exception&) {
    FUZZ_CHECK(!reg.T->ControlsDisabled());
    return 0;
  }
  FUZZ_CHECK(!reg.T->ControlsDisabled());
  // A control character in the output comes from the template's own text, never from data.
  if (HasControl(out.DataString())) {
    bool inTemplate = false;
    for (int i = 0; i < lines.Count(); ++i) inTemplate = inTemplate || HasControl(lines[i]);
    FUZZ_CHECK(inTemplate);
  }
  return 0;
}
