// Report scripts: compiled, their aggregate calls collected, and run when their code cannot
// loop (every jump goes forward): a script such as "while 1 do begin end" runs for ever by
// design, so it is compiled but not run.
#include "fuzz/FuzzSupport.h"

#include <map>

#include "framework/base/Text.h"
#include "reports/FR_Intrp.h"

namespace {

class TFuzzInterpretator : public TfrInterpretator {
 public:
  std::map<AnsiString, Variant> Vars;

  void GetValue(const AnsiString& name, Variant& v) override {
    auto it = Vars.find(AnsiUpperCase(name));
    if (it != Vars.end()) v = it->second;
  }
  void SetValue(const AnsiString& name, const Variant& v) override {
    if (Vars.size() < 64) Vars[AnsiUpperCase(name)] = v;
  }
  void DoFunction(const AnsiString& name, const Variant& p1, const Variant& p2, const Variant&,
                  Variant& val) override {
    if (name == "SETARRAY") Vars[VarToStr(p1)] = Parser().Calc(VarToStr(p2));
    else if (name == "GETARRAY" || name == "SUM") val = Parser().Calc(VarToStr(p1));
  }
};

// True when no code line jumps back to itself or before it.
bool RunsForward(const TStrings& code) {
  for (int i = 0; i < code.Count(); ++i) {
    const AnsiString& line = code[i];
    if (line.empty() || (line[0] != 1 && line[0] != 2)) continue;
    if (line.size() < 3) return false;
    const int target = static_cast<unsigned char>(line[1]) | (static_cast<unsigned char>(line[2]) << 8);
    if (target <= i) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TStringList source, code, errors;
  source.SetText(fuzz::Text(data, size));
  TFuzzInterpretator in;
  in.PrepareScript(source, code, errors);
  FUZZ_CHECK(errors.Count() <= 1);
  // A script with an error has no code: it is never run.
  if (errors.Count() > 0) {
    FUZZ_CHECK(code.Count() == 0);
    FUZZ_CHECK(errors[0].compare(0, 5, "Line ") == 0);
    return 0;
  }
  TStringList match, found;
  match.Add("SUM");
  try {
    in.CollectFunctionCalls(code, &match, &found, nullptr);
  } catch (const Exception&) {
  }
  if (!RunsForward(code)) return 0;
  try {
    in.DoScript(code);
  } catch (const Exception&) {
  }
  return 0;
}
