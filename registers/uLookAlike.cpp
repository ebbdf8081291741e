/*
 * Implements the look-alike rule with two 256-entry byte tables built once from the paired letter
 * strings; every byte not in the table maps to 0. Words splits a text into letter runs and
 * MixedWord classifies one run. MixedWords, ReplaceLookAlikes and MixedFields build on these two.
 * FoldLookAlikes ignores word boundaries.
 */
#include "registers/uLookAlike.h"

#include <array>
#include <map>

#include "framework/base/Text.h"

namespace {

// The table: each Latin letter and the Cyrillic letter at the same place.
constexpr std::string_view kLatin = "ABCEHKMOPTXYabcehkmoptxy";
constexpr std::string_view kCyrillic = "АВСЕНКМОРТХУавсенкмортху"_sv;
// The letters are paired by position, so both strings must hold the same number of bytes.
static_assert(kLatin.size() == kCyrillic.size());

struct TTables {
  std::array<char, 256> ToCyrillic{};
  std::array<char, 256> ToLatin{};
  TTables() {
    for (std::size_t i = 0; i < kLatin.size(); ++i) {
      ToCyrillic[static_cast<unsigned char>(kLatin[i])] = kCyrillic[i];
      ToLatin[static_cast<unsigned char>(kCyrillic[i])] = kLatin[i];
    }
  }
};

const TTables& Tables() {
  // As a function-local static, the tables are built once, on first use.
  static const TTables tables;
  return tables;
}

// Only these five capitals count as Roman digits.
bool IsRomanDigit(char c) { return c == 'I' || c == 'V' || c == 'X' || c == 'L' || c == 'C'; }

// The words of a text as [begin, end) positions, read as `kind` reads them.
std::vector<std::pair<std::size_t, std::size_t>> Words(std::string_view text, TTextKind kind) {
  std::vector<std::pair<std::size_t, std::size_t>> words;
  std::size_t i = 0;
  while (i < text.size()) {
    // Any byte that is neither a Latin nor a Cyrillic letter is skipped; it also ends the current
    // word.
    if (!IsLatinLetter(text[i]) && !IsCyrillicLetter(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && (IsLatinLetter(text[end]) || IsCyrillicLetter(text[end]))) ++end;
    if (kind == tkDocument) {
      // A Roman numeral before Russian letters.
      std::size_t roman = i;
      while (roman < end && IsRomanDigit(text[roman])) ++roman;
      // The split happens only when a Cyrillic letter follows the Roman digits. "IVX" alone, or
      // "IVQ" (stopped by a Latin letter), stays one word.
      if (roman > i && roman < end && IsCyrillicLetter(text[roman])) {
        words.emplace_back(i, roman);
        // The rescan starts at the Cyrillic letter; that letter is no Roman digit, so the rest of
        // the run becomes one word.
        i = roman;
        continue;
      }
    }
    words.emplace_back(i, end);
    i = end;
  }
  return words;
}

// The mixed word text[begin, end) holds, when it is one.
bool MixedWord(std::string_view word, TTextKind kind, TMixedWord& out) {
  bool cyrillic = false, latin = false, lookAlike = false, russianOnly = false;
  AnsiString letters;
  for (char c : word) {
    if (IsCyrillicLetter(c)) {
      cyrillic = true;
      // russianOnly records a Cyrillic letter that has no Latin partner in the table.
      if (!LatinLookAlike(c)) russianOnly = true;
    } else {
      // Only letters reach this branch, so a byte that is not Cyrillic is Latin.
      latin = true;
      if (CyrillicLookAlike(c)) lookAlike = true;
      // Latin collects every Latin letter once, in the order first seen, whether it is a
      // look-alike or not.
      if (letters.find(c) == AnsiString::npos) letters += c;
    }
  }
  if (!cyrillic || !latin) return false;
  out.Word = AnsiString(word);
  out.Latin = letters;
  // For tkWords, one Latin look-alike is enough. For tkDocument, the word also needs a Cyrillic
  // letter outside the table. So a document word made only of table letters from both alphabets is
  // mixed but not replaceable.
  out.Replaceable = lookAlike && (kind == tkWords || russianOnly);
  return true;
}

}  // namespace

char CyrillicLookAlike(char c) { return Tables().ToCyrillic[static_cast<unsigned char>(c)]; }

char LatinLookAlike(char c) { return Tables().ToLatin[static_cast<unsigned char>(c)]; }

bool IsLatinLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsCyrillicLetter(char c) {
  const char32_t code = AnsiCodePoint(c);
  return code >= 0x400 && code <= 0x4FF;
}

AnsiString FoldLookAlikes(std::string_view text) {
  AnsiString out(text);
  // A byte with no table entry maps to 0 and is kept as it is.
  for (char& c : out)
    if (const char cyrillic = CyrillicLookAlike(c)) c = cyrillic;
  return out;
}

std::vector<TMixedWord> MixedWords(std::string_view text, TTextKind kind) {
  std::vector<TMixedWord> out;
  for (const auto& [begin, end] : Words(text, kind)) {
    TMixedWord word;
    if (MixedWord(text.substr(begin, end - begin), kind, word)) out.push_back(std::move(word));
  }
  return out;
}

AnsiString ReplaceLookAlikes(std::string_view text, TTextKind kind) {
  AnsiString out(text);
  for (const auto& [begin, end] : Words(text, kind)) {
    TMixedWord word;
    // Only replaceable mixed words change; every other byte is copied unchanged.
    if (!MixedWord(text.substr(begin, end - begin), kind, word) || !word.Replaceable) continue;
    // Latin letters with no Cyrillic partner stay Latin inside a replaced word.
    for (std::size_t i = begin; i < end; ++i)
      if (const char cyrillic = CyrillicLookAlike(out[i])) out[i] = cyrillic;
  }
  return out;
}

const std::vector<TReadText>& ReadTexts() {
  // MixedFields reports its results in this list's order.
  static const std::vector<TReadText> texts = {
      {"LNAME", "фамилия получателя"_sv, tkWords},
      {"FNAME", "имя получателя"_sv, tkWords},
      {"MNAME", "отчество получателя"_sv, tkWords},
      {"ADDRESS", "адрес получателя"_sv, tkWords},
      {"SDOC", "серия удостоверения личности"_sv, tkDocument},
      {"NDOC", "номер удостоверения личности"_sv, tkDocument},
      {"CHLNAME", "фамилия ребенка"_sv, tkWords},
      {"CHFNAME", "имя ребенка"_sv, tkWords},
      {"CHMNAME", "отчество ребенка"_sv, tkWords},
      {"CHNDOC", "серия свидетельства о рождении"_sv, tkDocument},
      {"CHSDOC", "номер свидетельства о рождении"_sv, tkDocument},
      {"BSDOC", "серия документа-основания"_sv, tkDocument},
      {"BNDOC", "номер документа-основания"_sv, tkDocument},
  };
  return texts;
}

const TReadText* FindReadText(std::string_view field) {
  for (const TReadText& t : ReadTexts())
    if (SameText(t.Field, field)) return &t;
  return nullptr;
}

std::vector<TMixedField> MixedFields(const std::vector<std::pair<AnsiString, AnsiString>>& values) {
  std::map<const TReadText*, const AnsiString*> last;
  // The map is keyed by the table entry, so a field given twice, or in another case, keeps only
  // its last text. The stored pointer points into values.
  for (const auto& [field, text] : values)
    if (const TReadText* t = FindReadText(field)) last[t] = &text;
  std::vector<TMixedField> out;
  for (const TReadText& t : ReadTexts()) {
    const auto found = last.find(&t);
    if (found == last.end()) continue;
    std::vector<TMixedWord> words = MixedWords(*found->second, t.Kind);
    // A field whose text holds no mixed word is left out.
    if (!words.empty()) out.push_back({&t, std::move(words)});
  }
  return out;
}
