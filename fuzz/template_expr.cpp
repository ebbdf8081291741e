// The expressions of the export templates: every line of the input compiled, then every
// compiled expression evaluated, variables answering with texts taken from the input.
#include "fuzz/FuzzSupport.h"

#include "exchange/usPars.h"
#include "framework/base/Classes.h"
#include "framework/base/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::Parts(fuzz::Text(data, size), 2);
  TStringList lines;
  lines.SetText(fuzz::Part(parts, 0));
  TStringList values;
  values.SetText(fuzz::Part(parts, 1));
  TsParser parser;
  parser.OnGetVariable = [&values](TObject*, const AnsiString& name, AnsiString& value) {
    // Variables name a line of the second part by their length, so that dates, numbers and
    // texts of the input all reach the functions.
    if (values.Count() > 0) value = values[static_cast<int>(name.size()) % values.Count()];
  };
  std::vector<int> handles;
  for (int i = 0; i < lines.Count() && i < 64; ++i) {
    try {
      handles.push_back(parser.Compile(lines[i]));
    } catch (const Exception&) {
    }
  }
  FUZZ_CHECK(parser.Count() <= static_cast<int>(handles.size()));
  for (int h : handles) {
    AnsiString result = "x";
    try {
      parser.Evaluate(h, result);
    } catch (const Exception&) {
      continue;
    }
    if (h < 0) FUZZ_CHECK(result.empty());
  }
  return 0;
}
