// Edit masks: a mask (first part) read, a text (second part) shown through it, taken back, and
// typed into it key by key, with backspace and delete between. The edit text keeps the mask's
// length whatever is typed.
#include "fuzz/FuzzSupport.h"

#include "framework/base/MaskUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::Parts(fuzz::Text(data, size), 2);
  const std::string_view mask = fuzz::Part(parts, 0), text = fuzz::Part(parts, 1);
  try {
    (void)MaskGetMaskSave(mask);
    (void)MaskGetMaskBlank(mask);
    (void)MaskGetFldSeparator(mask);
    (void)FormatMaskText(mask, text);
    TEditMask m(mask);
    const int n = m.Length();
    AnsiString edit = m.EmptyEditText();
    FUZZ_CHECK(static_cast<int>(edit.size()) == n);
    AnsiString shown = m.EditTextOf(text);
    FUZZ_CHECK(static_cast<int>(shown.size()) == n);
    (void)m.TextOf(shown);
    const int bad = m.Validate(shown);
    FUZZ_CHECK(bad >= -1 && bad <= n);
    for (int i = 0; i <= n; ++i) {
      FUZZ_CHECK(m.NextEditable(i) >= i && m.NextEditable(i) <= n);
      FUZZ_CHECK(m.PrevEditable(i) <= i && m.PrevEditable(i) >= -1);
    }
    int selStart = 0, selLength = 0;
    std::size_t k = 0;
    for (char c : text.substr(0, 512)) {
      switch (static_cast<unsigned char>(c)) {
        case 0x08:
          m.Backspace(edit, selStart, selLength);
          break;
        case 0x7F:
          m.DeleteChar(edit, selStart, selLength);
          break;
        case 0x01:  // a selection from here to the end
          selLength = n - selStart;
          break;
        case 0x02:  // the caret to the start
          selStart = 0;
          selLength = 0;
          break;
        default:
          m.InputChar(edit, selStart, selLength, c);
      }
      FUZZ_CHECK(static_cast<int>(edit.size()) == n);
      FUZZ_CHECK(selStart >= 0 && selStart <= n && selLength >= 0 && selStart + selLength <= n);
      ++k;
    }
    m.ClearRange(edit, n / 3, n / 2);
    FUZZ_CHECK(static_cast<int>(edit.size()) == n);
    (void)m.TextOf(edit);
  } catch (const Exception&) {
  }
  return 0;
}
