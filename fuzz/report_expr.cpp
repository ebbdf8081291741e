// Report expressions: converted to postfix and evaluated, with names, bracketed texts and calls
// answered as the report answers them (bracketed texts and function arguments are expressions
// again); the aggregate splitter and the bracket reader over the same text.
#include "fuzz/FuzzSupport.h"

#include "framework/base/DateTime.h"
#include "framework/base/Text.h"
#include "reports/FR_Pars.h"

namespace {

// Plain names arrive in upper case; a bracketed text arrives as written and is an expression
// again (as report variables are), so "[[a]]" reaches A through two evaluations.
bool PlainName(const AnsiString& name) {
  for (char c : name)
    if (!(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '_') return false;
  return !name.empty();
}

void Answer(TfrParser& p, const AnsiString& name, Variant& v) {
  if (!PlainName(name)) v = p.Calc(name);
  else if (name == "A") v = 1;
  else if (name == "B") v = 2.5;
  else if (name == "S") v = "text";
  else if (name == "D") v = Variant::FromDate(EncodeDate(2008, 1, 10));
  else if (name == "N") v = Null();
  else if (name == "T") v = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  TfrParser parser;
  parser.OnGetValue = [&parser](const AnsiString& name, Variant& v) { Answer(parser, name, v); };
  parser.OnFunction = [&parser](const AnsiString& name, const Variant& p1, const Variant& p2, const Variant&,
                                Variant& val) {
    if (name == "SUM" || name == "GETARRAY") val = parser.Calc(VarToStr(p1));
    else if (name == "MAX") val = parser.Calc(VarToStr(p1)) > parser.Calc(VarToStr(p2)) ? 1 : 0;
    else if (name == "FORMATFLOAT") val = VarToStr(parser.Calc(VarToStr(p2)));
  };
  try {
    (void)parser.GetRPN(text);
  } catch (const Exception&) {
  }
  try {
    (void)parser.Calc(text);
  } catch (const Exception&) {
  }

  TStringList match, found;
  match.Add("SUM");
  match.Add("COUNT");
  TfrVariables vars;
  vars.SetValue("V", Variant(AnsiString(text.substr(0, 64))));
  vars.SetValue("W", "SUM(V)");
  TfrFunctionSplitter splitter(&match, &found, &vars);
  try {
    splitter.Split(text);
  } catch (const Exception&) {
  }
  for (std::size_t i = 0; i < text.size() && i < 256; ++i) {
    if (text[i] != '[') continue;
    int start = static_cast<int>(i), finish = start;
    AnsiString inner = GetBracketedText(text, start, finish);
    FUZZ_CHECK(start >= static_cast<int>(i) && finish >= start && finish < static_cast<int>(text.size()));
    FUZZ_CHECK(inner.size() <= text.size());
  }
  return 0;
}
