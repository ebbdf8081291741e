/*
 * Reads an edit mask string into one position per mask character and converts between the Text a
 * masked edit gives and the edit text it shows. The constructor first splits off the save and
 * blank fields through MaskGetFldSeparator, then walks the mask proper, turning the case and '!'
 * markers into state instead of positions. EditTextOf and TextOf run in opposite directions over
 * the same positions, and Validate checks a finished edit text. InputChar, Backspace, DeleteChar
 * and ClearRange change an edit text in place and keep its length, with NextEditable and
 * PrevEditable moving the caret over literals.
 */
#include "framework/base/MaskUtils.h"

#include <algorithm>

#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a character of the value may stand for a literal of the mask it does not equal: a
// separator typed differently ("01/02/2008" for a mask with '.') still ends a section.
bool IsSeparatorLike(char c) {
  // The cast to unsigned char makes bytes above 0x7F compare as 128 to 255, so they are rejected.
  // The lower bound excludes the space and control characters, so a space never counts as a
  // separator.
  auto u = static_cast<unsigned char>(c);
  return u > ' ' && u < 0x80 && !IsCharAlphaNumeric(c);
}

}  // namespace

int MaskGetFldSeparator(std::string_view editMask) {
  for (std::size_t i = 0; i < editMask.size(); ++i) {
    // An escaped character, an escaped ';' included, is stepped over so that it never counts as
    // the field separator: in "\;9;0" the separator found is the one at offset 3.
    if (editMask[i] == '\\') {
      ++i;
      continue;
    }
    if (editMask[i] == MaskFieldSeparator) return static_cast<int>(i);
  }
  return -1;
}

bool MaskGetMaskSave(std::string_view editMask) {
  int sep = MaskGetFldSeparator(editMask);
  // With no ';', or with ';' as the last character, literals are kept. For "99;0" the separator is
  // at 2, the next character is '0', and the result is false.
  if (sep < 0 || sep + 1 >= static_cast<int>(editMask.size())) return true;
  return editMask[sep + 1] != MaskNoSave;
}

char MaskGetMaskBlank(std::string_view editMask) {
  int sep = MaskGetFldSeparator(editMask);
  if (sep < 0) return DefaultBlank;
  std::string_view rest = editMask.substr(sep + 1);
  // The blank is the character after the second ';'. For "!99/99/9999;1; " the rest is "1; ", the
  // second ';' is at 1, and the blank is ' '.
  std::size_t second = rest.find(MaskFieldSeparator);
  if (second == std::string_view::npos || second + 1 >= rest.size()) return DefaultBlank;
  return rest[second + 1];
}

TEditMask::TEditMask(std::string_view editMask) : FMask(editMask) {
  int sep = MaskGetFldSeparator(editMask);
  // Only the part before the first unescaped ';' yields positions.
  std::string_view mask = sep < 0 ? editMask : editMask.substr(0, sep);
  FSaveLiterals = MaskGetMaskSave(editMask);
  FBlank = MaskGetMaskBlank(editMask);
  // The case applies to every later position until another case marker changes it.
  TCase current = mcNone;
  const TFormatSettings& fs = FormatSettings();
  for (std::size_t i = 0; i < mask.size(); ++i) {
    char c = mask[i];
    TPosition p;
    p.Case = current;
    switch (c) {
      case '!':
        // '!', '>' and '<' set state only: continue skips the push_back, so they take no position.
        FLeadingBlanks = true;
        continue;
      case '>':
        current = mcUpper;
        continue;
      case '<':
        // "<>" goes back to case as typed, while a lone '<' means lower case.
        if (i + 1 < mask.size() && mask[i + 1] == '>') {
          ++i;
          current = mcNone;
        } else {
          current = mcLower;
        }
        continue;
      case '\\':
        // A trailing '\' with nothing after it is dropped.
        if (i + 1 >= mask.size()) continue;
        p.Literal = mask[++i];
        break;
      case 'L':
      case 'l':
      case 'A':
      case 'a':
      case 'C':
      case 'c':
      case '0':
      case '9':
      case '#':
        p.Kind = c;
        break;
      case '/':
        // The separators are read from the settings when the mask is built, so later changes to
        // the settings do not reach an existing TEditMask.
        p.Literal = fs.DateSeparator;
        break;
      case ':':
        p.Literal = fs.TimeSeparator;
        break;
      case '_':
        p.Literal = ' ';
        break;
      default:
        p.Literal = c;
        break;
    }
    FPositions.push_back(p);
  }
}

bool TEditMask::IsRequired(int index) const {
  switch (FPositions.at(index).Kind) {
    case 'L':
    case 'A':
    case 'C':
    case '0':
      return true;
    default:
      return false;
  }
}

bool TEditMask::Accepts(int index, char c, char* converted) const {
  const TPosition& p = FPositions.at(index);
  // A literal position never accepts a typed character.
  if (p.Kind == 0) return false;
  // The test below uses c as typed. Only the value stored through `converted` gets the position's
  // case.
  char v = p.Case == mcUpper ? AnsiUpperChar(c) : p.Case == mcLower ? AnsiLowerChar(c) : c;
  bool ok = false;
  switch (p.Kind) {
    case 'L':
    case 'l':
      ok = IsCharAlpha(c);
      break;
    case 'A':
    case 'a':
      ok = IsCharAlphaNumeric(c);
      break;
    case 'C':
    case 'c':
      // 'C' and 'c' take any byte at or above the space, bytes above 0x7F included.
      ok = static_cast<unsigned char>(c) >= ' ';
      break;
    case '0':
    case '9':
      ok = IsDigit(c);
      break;
    case '#':
      ok = IsDigit(c) || c == '+' || c == '-';
      break;
  }
  // `converted` is written only when the character is taken.
  if (ok && converted) *converted = v;
  return ok;
}

int TEditMask::NextEditable(int index) const {
  int n = Length();
  // A negative index starts at 0. The result is Length() when no editable position follows.
  if (index < 0) index = 0;
  while (index < n && IsLiteral(index)) ++index;
  return index;
}

int TEditMask::PrevEditable(int index) const {
  // An index past the end starts at the last position. The result is -1 when no editable position
  // precedes it.
  if (index >= Length()) index = Length() - 1;
  while (index >= 0 && IsLiteral(index)) --index;
  return index;
}

AnsiString TEditMask::EmptyEditText() const {
  AnsiString s;
  // Each position gives one character, so the result always has Length() characters.
  for (const TPosition& p : FPositions) s += p.Kind == 0 ? p.Literal : FBlank;
  return s;
}

AnsiString TEditMask::EditTextOf(std::string_view text) const {
  AnsiString out = EmptyEditText();
  int n = Length();
  auto put = [&](int pos, char c) {
    char v;
    // A space counts as untyped as well as the blank, because TextOf turns blanks into spaces.
    if (c != ' ' && c != FBlank && Accepts(pos, c, &v)) out[pos] = v;
  };
  if (!FSaveLiterals) {
    // The text holds the editable characters only.
    std::vector<int> slots;
    for (int i = 0; i < n; ++i)
      if (!IsLiteral(i)) slots.push_back(i);
    std::size_t count = std::min(text.size(), slots.size());
    // With '!', the characters fill the last slots. With 3 slots and the text "42", count is 2 and
    // first is 1, so slot 0 stays blank. Characters beyond the slots are dropped.
    std::size_t first = FLeadingBlanks ? slots.size() - count : 0;
    for (std::size_t k = 0; k < count; ++k) put(slots[first + k], text[k]);
    return out;
  }
  // The text holds the literals too: each run of editable positions takes the characters up to
  // the literal that ends it.
  std::size_t vi = 0;
  int i = 0;
  while (i < n) {
    if (IsLiteral(i)) {
      // A literal of the text is consumed only when it matches, or when both characters are
      // separator-like. Otherwise nothing is consumed and that character goes to the next run.
      if (vi < text.size() && (text[vi] == FPositions[i].Literal ||
                               (IsSeparatorLike(text[vi]) && IsSeparatorLike(FPositions[i].Literal))))
        ++vi;
      ++i;
      continue;
    }
    int end = i;
    while (end < n && !IsLiteral(end)) ++end;
    // stop is the literal that ends the run, or 0 for the last run, which reads up to its own
    // length.
    char stop = end < n ? FPositions[end].Literal : 0;
    AnsiString part;
    while (vi < text.size() && static_cast<int>(part.size()) < end - i) {
      char c = text[vi];
      // A short section ends at its literal. For mask "99/99/9999" and text "1/2/2008", the first
      // run takes "1" and leaves position 1 blank. A separator-like character that the position
      // accepts ('-' at '#') stays data.
      if (end < n &&
          (c == stop || (IsSeparatorLike(c) && IsSeparatorLike(stop) && !Accepts(i + int(part.size()), c))))
        break;
      part += c;
      ++vi;
    }
    // With '!', a short part is aligned to the end of its run: "1" in a run 0..1 goes to position
    // 1.
    int start = FLeadingBlanks ? end - static_cast<int>(part.size()) : i;
    for (std::size_t k = 0; k < part.size(); ++k) put(start + static_cast<int>(k), part[k]);
    i = end;
  }
  return out;
}

AnsiString TEditMask::TextOf(std::string_view editText) const {
  AnsiString out;
  int n = Length();
  for (int i = 0; i < n; ++i) {
    // An edit text shorter than the mask counts its missing positions as blank.
    char c = i < static_cast<int>(editText.size()) ? editText[i] : FBlank;
    if (IsLiteral(i)) {
      // Literals are taken from the mask, not from the edit text.
      if (FSaveLiterals) out += FPositions[i].Literal;
      continue;
    }
    out += c == FBlank ? ' ' : c;
  }
  // Trimming happens only without literals. For example, "12_" becomes "12 " and then "12", while
  // with literals the length stays Length().
  if (!FSaveLiterals) out = FLeadingBlanks ? TrimLeft(out) : TrimRight(out);
  return out;
}

int TEditMask::Validate(std::string_view editText) const {
  int n = Length();
  for (int i = 0; i < n; ++i) {
    if (IsLiteral(i)) continue;
    // In a short edit text, the first missing editable position is the one reported.
    if (i >= static_cast<int>(editText.size())) return i;
    char c = editText[i];
    // A space is treated like the blank here as well.
    if (c == FBlank || c == ' ') {
      if (IsRequired(i)) return i;
      continue;
    }
    if (!Accepts(i, c)) return i;
  }
  return -1;
}

void TEditMask::ClearRange(AnsiString& editText, int start, int length) const {
  // The range is clipped to the mask and to the text, and a negative start is raised to 0. A zero
  // or negative length blanks nothing.
  int end = std::min(start + length, std::min(Length(), static_cast<int>(editText.size())));
  for (int i = std::max(start, 0); i < end; ++i)
    if (!IsLiteral(i)) editText[i] = FBlank;
}

bool TEditMask::InputChar(AnsiString& editText, int& selStart, int& selLength, char c) const {
  int n = Length();
  // The caret is clamped into [0, Length()] before any position is looked up.
  int caret = std::clamp(selStart, 0, n);
  int pos = NextEditable(caret);
  char v;
  bool fits = pos < n && Accepts(pos, c, &v);
  // A character no position takes may be the separator the typist puts between the sections
  // ("15.12.2026" typed with its points). Where the caret stands right after that literal (the
  // auto-advance has just passed it, or the typist put the caret there) it is taken as typed and
  // the caret stays; otherwise it steps over the next literal when that is the one typed, never
  // over a later one, so a section is not skipped.
  int stepTo = -1;
  if (!fits) {
    // This case applies only without a selection.
    if (caret > 0 && IsLiteral(caret - 1) && FPositions[caret - 1].Literal == c && selLength <= 0) {
      stepTo = caret;
    } else {
      int literal = caret;
      while (literal < n && !IsLiteral(literal)) ++literal;
      // Only the first literal at or after the caret is tried. In "99.99.9999", with the caret at
      // 1, typing '.' finds the literal at 2 and moves the caret to 3, leaving position 1 blank.
      if (literal >= n || FPositions[literal].Literal != c) return false;
      stepTo = literal + 1;
    }
  }
  // The selection is blanked only once the key is known to be taken, so a rejected key leaves it
  // untouched.
  if (selLength > 0) ClearRange(editText, selStart, selLength);
  selLength = 0;
  if (!fits) {
    selStart = stepTo;
    return true;
  }
  // pos < n holds here, and the edit text is expected to have this mask's length.
  editText[pos] = v;
  int next = pos + 1;
  while (next < n && IsLiteral(next)) ++next;
  selStart = next;
  return true;
}

void TEditMask::Backspace(AnsiString& editText, int& selStart, int& selLength) const {
  if (selLength > 0) {
    ClearRange(editText, selStart, selLength);
    selLength = 0;
    return;
  }
  // At selStart 0 this looks at -1, finds nothing, and leaves everything as it was.
  int pos = PrevEditable(selStart - 1);
  if (pos < 0) return;
  editText[pos] = FBlank;
  // The caret moves back onto the position it just blanked.
  selStart = pos;
}

void TEditMask::DeleteChar(AnsiString& editText, int& selStart, int& selLength) const {
  if (selLength > 0) {
    ClearRange(editText, selStart, selLength);
    selLength = 0;
    return;
  }
  int pos = NextEditable(selStart);
  // Delete leaves the caret where it is.
  if (pos < Length()) editText[pos] = FBlank;
}

AnsiString FormatMaskText(std::string_view editMask, std::string_view value) {
  // A new mask is read on each call, so the date and time separators come from the settings
  // current at that call.
  return TEditMask(editMask).EditTextOf(value);
}
