/*
 * Single-byte text helpers for the program's Windows-1251 strings: conversion to and from code
 * page 866 and UTF-8, case mapping, a four-level collation, character names, and string routines
 * with 1-based positions. Every byte table (OEM both ways, upper, lower, primary weights and their
 * ranks) is built at compile time from code points, so case and order follow Unicode code points
 * rather than byte values. Collation compares primary weights, then where hyphens and apostrophes
 * stand, then case, then raw bytes. AnsiPrimaryKey encodes the first level as a byte string whose
 * plain comparison orders as that level does.
 */
#include "framework/base/Text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

using Table = std::array<unsigned char, 256>;

// Unicode code points of the bytes 0x80..0xFF of code page 866.
constexpr char32_t kOemHighHalf[128] = {
    // 0x80..0xAF: А..Я, а..п
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0..0xDF: shades, box drawing and blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D,
    0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554,
    0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553,
    0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0..0xEF: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C,
    0x044D, 0x044E, 0x044F,
    // 0xF0..0xFF: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ NBSP
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116,
    0x00A4, 0x25A0, 0x00A0};

// Searches the 128 high-half entries one by one; -1 means code page 866 has no byte for the code
// point.
constexpr int OemFromCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 0; i < 128; ++i)
    if (kOemHighHalf[i] == cp) return 0x80 + i;
  return -1;
}

// The close ASCII character written to OEM for a 1251 character that code page 866 lacks.
constexpr char OemFallback(char32_t cp) {
  // Code point 0, which MakeAnsiToOem passes for a 1251 byte with no character, also falls to '?'.
  switch (cp) {
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x00AB:
    case 0x00BB:  // “ ” „ « »
      return '"';
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2039:
    case 0x203A:  // ‘ ’ ‚ ‹ ›
      return '\'';
    case 0x2013:
    case 0x2014:
    case 0x00AD:  // – — soft hyphen
      return '-';
    case 0x0406:
      return 'I';  // І
    case 0x0456:
      return 'i';  // і
    case 0x20AC:
      return 'E';  // €
    case 0x2030:
      return '%';  // ‰
    case 0x2122:
      return 'T';  // ™
    default:
      return '?';
  }
}

constexpr Table MakeAnsiToOem() {
  Table t{};
  for (int b = 0; b < 256; ++b) {
    // A code point of 0 for a nonzero byte marks a 1251 byte with no character. It must not match
    // OEM byte 0, so it goes to the fallback.
    char32_t cp = b < 0x80 ? static_cast<char32_t>(b) : cp1251::kHighHalf[b - 0x80];
    int oem = cp == 0 && b != 0 ? -1 : OemFromCodePoint(cp);
    t[b] = static_cast<unsigned char>(oem >= 0 ? oem : OemFallback(cp));
  }
  return t;
}

constexpr Table MakeOemToAnsi() {
  Table t{};
  for (int b = 0; b < 256; ++b) {
    // The reverse table needs no fallback list: any 866 character that 1251 lacks becomes '?'.
    char32_t cp = b < 0x80 ? static_cast<char32_t>(b) : kOemHighHalf[b - 0x80];
    int ansi = cp1251::FromCodePoint(cp);
    t[b] = static_cast<unsigned char>(ansi >= 0 ? ansi : '?');
  }
  return t;
}

constexpr Table kAnsiToOem = MakeAnsiToOem();
constexpr Table kOemToAnsi = MakeOemToAnsi();

constexpr char32_t CodePoint(unsigned char b) { return b < 0x80 ? b : cp1251::kHighHalf[b - 0x80]; }

// Case pairs follow the code points: Cyrillic capitals U+0400..U+040F and U+0410..U+042F have
// their small letters at +0x50 and +0x20; Ґ/ґ are U+0490/U+0491.
constexpr char32_t UpperCodePoint(char32_t cp) {
  // Example: U+0451 minus 0x50 gives U+0401, and U+0430 minus 0x20 gives U+0410.
  if (cp >= 'a' && cp <= 'z') return cp - 0x20;
  if (cp >= 0x0430 && cp <= 0x044F) return cp - 0x20;
  if (cp >= 0x0450 && cp <= 0x045F) return cp - 0x50;
  if (cp == 0x0491) return 0x0490;
  return cp;
}
constexpr char32_t LowerCodePoint(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  if (cp >= 0x0410 && cp <= 0x042F) return cp + 0x20;
  if (cp >= 0x0400 && cp <= 0x040F) return cp + 0x50;
  if (cp == 0x0490) return 0x0491;
  return cp;
}

constexpr Table MakeCaseTable(bool upper) {
  Table t{};
  for (int b = 0; b < 256; ++b) {
    char32_t cp = CodePoint(static_cast<unsigned char>(b));
    // Each byte maps to the 1251 byte of its case partner. Where the partner is missing from 1251,
    // or there is none, the byte maps to itself, so case mapping never loses a character.
    char32_t mapped = cp == 0 ? cp : upper ? UpperCodePoint(cp) : LowerCodePoint(cp);
    int to = mapped == cp ? b : cp1251::FromCodePoint(mapped);
    t[b] = static_cast<unsigned char>(to >= 0 ? to : b);
  }
  return t;
}

constexpr Table kUpper = MakeCaseTable(true);
constexpr Table kLower = MakeCaseTable(false);

// A letter is a byte whose upper and lower mappings differ. A letter with no case partner in 1251
// therefore does not count as one.
constexpr bool IsLetterByte(unsigned char b) { return kUpper[b] != kLower[b]; }

// ---- Collation weights -------------------------------------------------------------------------
// Primary weight of a byte, case folded: control characters and symbols (by byte value) first,
// then digits, then Latin, then Cyrillic in alphabet order with the national letters beside their
// nearest Russian ones and Ё right after Е. Hyphen and apostrophe have no primary weight.
constexpr char32_t kCyrillicOrder[] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0490, 0x0403, 0x0414, 0x0402, 0x0415, 0x0401, 0x0404, 0x0416,
    0x0417, 0x0405, 0x0418, 0x0406, 0x0407, 0x0419, 0x0408, 0x041A, 0x040C, 0x041B, 0x0409, 0x041C,
    0x041D, 0x040A, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x040B, 0x0423, 0x040E, 0x0424, 0x0425,
    0x0426, 0x0427, 0x040F, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F};

constexpr bool IsIgnorable(unsigned char b) { return b == '-' || b == '\''; }

constexpr std::array<std::uint16_t, 256> MakePrimary() {
  std::array<std::uint16_t, 256> w{};
  constexpr std::uint16_t kDigits = 0x200, kLatin = 0x300, kCyrillic = 0x400;
  for (int b = 0; b < 256; ++b) {
    auto c = static_cast<unsigned char>(b);
    // Weights are taken from the upper-case byte, so capital and small letters share a weight.
    // Digits are tested on the byte itself. Examples: 'a' and 'A' get 0x300, '5' gets 0x205, '!'
    // gets 0x121, and the Cyrillic Е and Ё get 0x408 and 0x409 from their places in
    // kCyrillicOrder.
    unsigned char u = kUpper[c];
    char32_t cp = CodePoint(u);
    if (IsIgnorable(c)) {
      w[b] = 0;
    } else if (c >= '0' && c <= '9') {
      w[b] = kDigits + (c - '0');
    } else if (u >= 'A' && u <= 'Z') {
      w[b] = kLatin + (u - 'A');
    } else if (IsLetterByte(c)) {
      w[b] = kCyrillic + 0xFF;  // a letter missing from the order table would still sort last
      for (std::uint16_t i = 0; i < std::size(kCyrillicOrder); ++i)
        if (kCyrillicOrder[i] == cp) w[b] = kCyrillic + i;
    } else {
      w[b] = 0x100 + c;  // symbols and control characters, by byte value
    }
  }
  return w;
}

constexpr std::array<std::uint16_t, 256> kPrimary = MakePrimary();

// The primary weights ranked 1, 2, ... in their order (0 for the ignorable bytes), so that a
// weight fits in one byte of a sort key.
constexpr int kWeightLimit = 0x600;  // above every weight MakePrimary gives
static_assert(*std::max_element(kPrimary.begin(), kPrimary.end()) < kWeightLimit);

constexpr std::array<int, kWeightLimit> MakeWeightRanks() {
  std::array<bool, kWeightLimit> present{};
  // Marks which weights occur; weight 0 (the ignorable bytes) is never marked, so it keeps rank 0.
  for (int b = 0; b < 256; ++b) present[kPrimary[b]] = kPrimary[b] != 0;
  std::array<int, kWeightLimit> rank{};
  int r = 0;
  // Renumbers the occurring weights densely in ascending order. Byte 0 has weight 0x100, the
  // smallest, so it ranks 1, and the order of any two weights is kept.
  for (int w = 1; w < kWeightLimit; ++w)
    if (present[w]) rank[w] = ++r;
  return rank;
}
constexpr std::array<int, kWeightLimit> kWeightRank = MakeWeightRanks();

constexpr std::array<unsigned char, 256> MakePrimaryRank() {
  std::array<unsigned char, 256> rank{};
  for (int b = 0; b < 256; ++b) rank[b] = static_cast<unsigned char>(kWeightRank[kPrimary[b]]);
  return rank;
}
static_assert(*std::max_element(kWeightRank.begin(), kWeightRank.end()) < 256,
              "every primary weight must rank within one byte");
constexpr std::array<unsigned char, 256> kPrimaryRank = MakePrimaryRank();

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// First level: the primary weights of the bytes that have one.
int ComparePrimary(std::string_view a, std::string_view b) {
  // Ignorable bytes are skipped on both sides. When one side runs out, the side with bytes left is
  // greater, and both running out together means equal. Example: "ab" and "a-b" are equal here,
  // while "ab" before "abc" gives -1.
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && IsIgnorable(static_cast<unsigned char>(a[i]))) ++i;
    while (j < b.size() && IsIgnorable(static_cast<unsigned char>(b[j]))) ++j;
    if (i == a.size() || j == b.size()) return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
    int d = kPrimary[static_cast<unsigned char>(a[i])] - kPrimary[static_cast<unsigned char>(b[j])];
    if (d != 0) return Sign(d);
    ++i;
    ++j;
  }
}

// Second level: the hyphens and apostrophes, each by the count of weighted bytes before it and
// then by the character. A string without them comes first ("coop" before "co-op").
int CompareIgnorables(std::string_view a, std::string_view b) {
  // Trace "coop" against "co-op": a runs to its end with ai 4, and b stops at '-' with bj 2. a is
  // exhausted, so the result is 0 - 1 = -1.
  std::size_t i = 0, j = 0, ai = 0, bj = 0;  // ai, bj: weighted bytes passed
  for (;;) {
    while (i < a.size() && !IsIgnorable(static_cast<unsigned char>(a[i]))) ++i, ++ai;
    while (j < b.size() && !IsIgnorable(static_cast<unsigned char>(b[j]))) ++j, ++bj;
    if (i == a.size() || j == b.size()) return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
    // Example: "co-op" against "coo-p" has ai 2 and bj 3, so the result is 1. The string whose
    // mark comes earlier sorts later.
    if (ai != bj) return ai < bj ? 1 : -1;  // the earlier mark weighs more
    // At the same position, a hyphen sorts before an apostrophe.
    if (a[i] != b[j]) return a[i] == '-' ? -1 : 1;
    ++i;
    ++j;
  }
}

// Third level: case of the weighted bytes, small letter first. Called only when the first level
// found both strings equal, so the weighted bytes pair up.
int CompareCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && IsIgnorable(static_cast<unsigned char>(a[i]))) ++i;
    while (j < b.size() && IsIgnorable(static_cast<unsigned char>(b[j]))) ++j;
    if (i == a.size() || j == b.size()) return 0;
    auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    // A byte counts as upper case when it differs from its lower mapping. Example: "Ab" against
    // "ab" gives 1.
    bool upA = ca != kLower[ca], upB = cb != kLower[cb];
    if (upA != upB) return upA ? 1 : -1;
    ++i;
    ++j;
  }
}

// Last tie-break, so AnsiCompareStr returns 0 only for byte-identical strings.
int CompareBytes(std::string_view a, std::string_view b) { return Sign(a.compare(b)); }

// ---- UTF-8 ---------------------------------------------------------------------------------------
constexpr char32_t kBad = 0xFFFFFFFF;

// Decodes one character at s[i] and advances i. A malformed sequence (bad lead byte, missing
// continuation, overlong form, surrogate, beyond U+10FFFF) yields kBad and advances past its
// longest valid-looking prefix, at least one byte.
char32_t DecodeOne(std::string_view s, std::size_t& i) {
  // Lead bytes 0x80..0xC1 and 0xF5..0xFF fail at once, consuming one byte. 0xC0 and 0xC1 could
  // only start overlong forms, and 0xF5 and above could only start values beyond U+10FFFF.
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int extra;
  char32_t cp, min;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3, cp = b & 0x07, min = 0x10000;
  } else {
    ++i;
    return kBad;
  }
  ++i;
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so it is decoded afresh as the start of the next
    // character.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return kBad;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    ++i;
  }
  // Example: E0 80 80 assembles 0, below the 0x800 minimum for three bytes, so it is rejected as
  // overlong.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBad;
  return cp;
}

// Example: U+0416 gives 0xD0 0x96 (0xC0 | 0x10, then 0x80 | 0x16).
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

AnsiString Translate(std::string_view s, const Table& t) {
  // Output has the same length as the input, which StringReplace relies on when it finds matches
  // in an upper-cased copy.
  AnsiString r(s.size(), '\0');
  for (std::size_t i = 0; i < s.size(); ++i) r[i] = static_cast<char>(t[static_cast<unsigned char>(s[i])]);
  return r;
}

void TranslateBuffer(const char* src, char* dst, std::size_t length, const Table& t) {
  for (std::size_t i = 0; i < length; ++i) dst[i] = static_cast<char>(t[static_cast<unsigned char>(src[i])]);
}

std::size_t TranslateZ(const char* src, char* dst, const Table& t) {
  std::size_t i = 0;
  // Each byte is read before the same index is written, so src and dst may be one buffer. dst
  // needs room for the terminator, which the returned length does not count.
  for (; src[i] != 0; ++i) dst[i] = static_cast<char>(t[static_cast<unsigned char>(src[i])]);
  dst[i] = 0;
  return i;
}

}  // namespace

// ---- Code pages -------------------------------------------------------------------------------

AnsiString CharToOem(std::string_view ansi) { return Translate(ansi, kAnsiToOem); }
AnsiString OemToChar(std::string_view oem) { return Translate(oem, kOemToAnsi); }
void CharToOemBuffA(const char* src, char* dst, std::size_t length) {
  TranslateBuffer(src, dst, length, kAnsiToOem);
}
void OemToCharBuffA(const char* src, char* dst, std::size_t length) {
  TranslateBuffer(src, dst, length, kOemToAnsi);
}
void CharToOemA(const char* src, char* dst) { TranslateZ(src, dst, kAnsiToOem); }
void OemToCharA(const char* src, char* dst) { TranslateZ(src, dst, kOemToAnsi); }
std::size_t CharToOemZ(const char* src, char* dst) { return TranslateZ(src, dst, kAnsiToOem); }
std::size_t OemToCharZ(const char* src, char* dst) { return TranslateZ(src, dst, kOemToAnsi); }
char AnsiToOemChar(char c) { return static_cast<char>(kAnsiToOem[static_cast<unsigned char>(c)]); }
char OemToAnsiChar(char c) { return static_cast<char>(kOemToAnsi[static_cast<unsigned char>(c)]); }

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() * 2);
  for (unsigned char c : ansi) {
    char32_t cp = CodePoint(c);
    // A 1251 byte without a character becomes U+FFFD; byte 0 stays a NUL.
    AppendUtf8(out, cp == 0 && c != 0 ? 0xFFFD : cp);
  }
  return out;
}

AnsiString Utf8ToAnsi(std::string_view utf8, char replacement) {
  AnsiString out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // One replacement byte stands for each malformed sequence and for each well-formed character
    // that 1251 lacks.
    char32_t cp = DecodeOne(utf8, i);
    int b = cp == kBad ? -1 : cp1251::FromCodePoint(cp);
    out += b < 0 ? replacement : static_cast<char>(b);
  }
  return out;
}

// On failure, out keeps its old value and *badOffset gets the offset where the failing sequence
// starts. On success the whole conversion replaces out at once.
bool TryUtf8ToAnsi(std::string_view utf8, AnsiString& out, std::size_t* badOffset) {
  AnsiString r;
  r.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t at = i;
    char32_t cp = DecodeOne(utf8, i);
    int b = cp == kBad ? -1 : cp1251::FromCodePoint(cp);
    if (b < 0) {
      if (badOffset) *badOffset = at;
      return false;
    }
    r += static_cast<char>(b);
  }
  out = std::move(r);
  return true;
}

char32_t OemCodePoint(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x80 ? static_cast<char32_t>(b) : kOemHighHalf[b - 0x80];
}

char32_t AnsiCodePoint(char c) {
  const auto b = static_cast<unsigned char>(c);
  // Yields 0 for a 1251 byte with no character, which AnsiCharacterName uses to spot such bytes.
  return b < 0x80 ? static_cast<char32_t>(b) : cp1251::kHighHalf[b - 0x80];
}

namespace {

// The letters characters with marks are made of (their canonical decomposition followed to its
// first character), a character a position from the start of each block: a blank where the
// character is none such or page 1251 holds it.
struct TMarkedBlock {
  // Code point of the first character of Letters. The character at position i belongs to code
  // point First + i.
  char32_t First;
  const char* Letters;  // UTF-8
};
// Blocks must be listed in ascending order of First, since BaseLetterOf tries them in sequence.
const TMarkedBlock kMarkedBlocks[] = {
    // U+00C0..U+024F: Latin-1 Supplement (from À), Latin Extended-A and -B
    {0x00C0,
     "AAAAAA CEEEEIIII NOOOOO  UUUUY  aaaaaa ceeeeiiii nooooo  uuuuy y"
     "AaAaAaCcCcCcCcDd  EeEeEeEeEeGgGgGgGgHh  IiIiIiIiI   JjKk LlLlLl "
     "   NnNnNn   OoOoOo  RrRrRrSsSsSsSsTtTt  UuUuUuUuUuUuWwYyYZzZzZz "
     "                                Oo             Uu               "
     "             AaIiOoUuUuUuUuUu AaAa    GgKkOoOo  j   Gg  NnAa    "
     "AaAaEeEeIiIiOoOoRrRrUuUuSsTt  Hh      AaEeOoOoOoOoYy            "
     "                "},
    // U+0400..U+04FF: Cyrillic
    {0x0400,
     "Е            И                                                  "
     "                е            и                                  "
     "                                                                "
     " Жж             АаАа  Ее    ЖжЗз  ИиИиОо    ЭэУуУуУуЧч  Ыы      "},
    // U+1E00..U+1EFF: Latin Extended Additional
    {0x1E00,
     "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"
     "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"
     "WwWwWwWwWwXxXxYyZzZzZzhtwy      AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
     "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy      "},
};

}  // namespace

char BaseLetterOf(char32_t codePoint) {
  for (const TMarkedBlock& block : kMarkedBlocks) {
    // Blocks starting above the code point are skipped. A code point past a block's last entry
    // runs the loop out and the next block is tried.
    if (codePoint < block.First) continue;
    const std::string_view letters = block.Letters;
    std::size_t i = 0;
    for (char32_t cp = block.First; i < letters.size(); ++cp) {
      // Decodes one Letters character per step, in step with cp, so each character lines up with
      // its code point.
      const char32_t letter = cp1251::DecodeUtf8(letters.data(), letters.size(), i);
      if (cp != codePoint) continue;
      if (letter == U' ') return 0;
      const int b = cp1251::FromCodePoint(letter);
      // Returns 0 for a blank entry, for a letter 1251 lacks, and for a code point in no block.
      return b > 0 ? static_cast<char>(b) : 0;
    }
  }
  return 0;
}

namespace {

// Whether a character shows nothing when it stands alone between quotes: controls, spaces, the
// soft hyphen, zero-width characters, marks of direction and joining, the byte-order mark.
bool ShowsNothing(char32_t cp) {
  // These would print as nothing or as mere space between quotes, so CharacterName names them by
  // code instead.
  return cp <= 0x20 || (cp >= 0x7F && cp <= 0xA0) || cp == 0xAD || cp == 0x034F || cp == 0x061C ||
         cp == 0x115F || cp == 0x1160 || cp == 0x180E || (cp >= 0x2000 && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x205F && cp <= 0x206F) || cp == 0x3000 || cp == 0x3164 ||
         (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF || cp == 0xFFA0 || (cp >= 0xFFF0 && cp <= 0xFFFB);
}

}  // namespace

AnsiString CharacterName(char32_t codePoint) {
  const int b = cp1251::FromCodePoint(codePoint);
  // Example: a visible character 1251 holds comes back quoted, as in "'x'". A space, or one 1251
  // lacks, comes back as "U+0020"-style code, followed by the base letter when BaseLetterOf finds
  // one.
  if (b >= 0 && !ShowsNothing(codePoint)) return "'" + AnsiString(1, static_cast<char>(b)) + "'";
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codePoint));
  AnsiString name = code;
  if (const char letter = BaseLetterOf(codePoint))
    name += " ('" + AnsiString(1, letter) + "' с диакритическим знаком)"_a;
  return name;
}

AnsiString AnsiCharacterName(char c) {
  const char32_t cp = AnsiCodePoint(c);
  // A 1251 byte with no character cannot go through CharacterName, so it is named "0xNN" by its
  // byte value.
  if (cp == 0 && c != '\0') {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", unsigned(static_cast<unsigned char>(c)));
    return code;
  }
  return CharacterName(cp);
}

AnsiString UnheldCharMessage(char32_t codePoint) {
  return "Символ "_a + CharacterName(codePoint) + " недопустим: в кодировке программы (Windows-1251) его нет"_a;
}

// ---- Character classes and case ---------------------------------------------------------------

char AnsiUpperChar(char c) { return static_cast<char>(kUpper[static_cast<unsigned char>(c)]); }
char AnsiLowerChar(char c) { return static_cast<char>(kLower[static_cast<unsigned char>(c)]); }
// Digits are not letters here; IsCharAlphaNumeric adds them separately.
bool IsCharAlpha(char c) { return IsLetterByte(static_cast<unsigned char>(c)); }
bool IsCharAlphaNumeric(char c) { return IsCharAlpha(c) || (c >= '0' && c <= '9'); }
// Only letters qualify, so a digit or symbol is neither upper nor lower case.
bool IsCharUpper(char c) { return IsCharAlpha(c) && AnsiUpperChar(c) == c; }
bool IsCharLower(char c) { return IsCharAlpha(c) && AnsiLowerChar(c) == c; }

AnsiString AnsiUpperCase(std::string_view s) { return Translate(s, kUpper); }
AnsiString AnsiLowerCase(std::string_view s) { return Translate(s, kLower); }

// Folds ASCII only, leaving Cyrillic as it is, unlike AnsiUpperCase.
AnsiString UpperCase(std::string_view s) {
  AnsiString r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return r;
}

AnsiString LowerCase(std::string_view s) {
  AnsiString r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return r;
}

// ---- Comparison ---------------------------------------------------------------------------------

int AnsiCompareStr(std::string_view a, std::string_view b) {
  // Each level runs only when the ones before it find the strings equal.
  if (int d = ComparePrimary(a, b)) return d;
  if (int d = CompareIgnorables(a, b)) return d;
  if (int d = CompareCase(a, b)) return d;
  return CompareBytes(a, b);
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  // Case and raw bytes are ignored, so "Ab" equals "ab", while "a-b" and "ab" still differ at the
  // second level.
  if (int d = ComparePrimary(a, b)) return d;
  return CompareIgnorables(a, b);
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

std::string AnsiPrimaryKey(std::string_view s) {
  std::string key(s.size(), '\0');
  // The key is never longer than the source because only ignorable bytes are dropped. Ranks keep
  // the weight order, and std::string compares as unsigned bytes, so comparing two keys orders
  // them as ComparePrimary does.
  key.resize(AnsiPrimaryKeyTo(s, key.data()));
  return key;
}

// out must have room for s.size() bytes.
std::size_t AnsiPrimaryKeyTo(std::string_view s, char* out) {
  char* p = out;
  for (char ch : s)
    if (unsigned char r = kPrimaryRank[static_cast<unsigned char>(ch)]) *p++ = static_cast<char>(r);
  return static_cast<std::size_t>(p - out);
}
bool AnsiSameStr(std::string_view a, std::string_view b) { return a == b; }

int CompareStr(std::string_view a, std::string_view b) {
  // Byte-wise as unsigned bytes (string_view::compare uses char_traits<char>, which compares as
  // unsigned char).
  return CompareBytes(a, b);
}

// Folds ASCII only; all other bytes compare by their values.
int CompareText(std::string_view a, std::string_view b) { return CompareBytes(UpperCase(a), UpperCase(b)); }
bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

int CompareStringA(unsigned /*locale*/, unsigned flags, const char* a, int lengthA, const char* b,
                   int lengthB) {
  // The locale is ignored, and only the NORM_IGNORECASE flag is read. A null pointer counts as an
  // empty string, and a negative length means a NUL-terminated string.
  std::string_view sa(a ? a : "", a == nullptr  ? 0
                                  : lengthA < 0 ? std::strlen(a)
                                                : static_cast<std::size_t>(lengthA));
  std::string_view sb(b ? b : "", b == nullptr  ? 0
                                  : lengthB < 0 ? std::strlen(b)
                                                : static_cast<std::size_t>(lengthB));
  int d = (flags & NORM_IGNORECASE) ? AnsiCompareText(sa, sb) : AnsiCompareStr(sa, sb);
  return d < 0 ? CSTR_LESS_THAN : d > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

// ---- Trimming, quoting, positions ---------------------------------------------------------------

namespace {
// Every control byte counts as blank, but no byte from 0x80 up does, so a 0xA0 byte is never
// trimmed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

AnsiString Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

AnsiString TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return AnsiString(s.substr(i));
}

AnsiString TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return AnsiString(s.substr(0, n));
}

AnsiString ShortValue(std::string_view s) {
  // At most kQuotedValueLimit bytes are kept, and the single byte 0x85 is appended to mark the
  // cut.
  if (s.size() <= kQuotedValueLimit) return AnsiString(s);
  AnsiString r(s.substr(0, kQuotedValueLimit));
  r += '\x85';
  return r;
}

AnsiString AnsiQuotedStr(std::string_view s, char quote) {
  AnsiString r;
  r.reserve(s.size() + 2);
  r += quote;
  for (char c : s) {
    r += c;
    // Doubles each quote. Example: "it's" with '\'' gives "'it''s'".
    if (c == quote) r += c;
  }
  r += quote;
  return r;
}

AnsiString QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

AnsiString AnsiExtractQuotedStr(const char*& p, char quote) {
  // p must point at the opening quote. Otherwise the result is empty and p stays put.
  if (p == nullptr || *p != quote || quote == 0) return AnsiString();
  AnsiString r;
  const char* q = p + 1;
  while (*q != 0) {
    if (*q == quote) {
      if (q[1] == quote) {
        r += quote;
        q += 2;
        continue;
      }
      ++q;  // past the closing quote
      // Example: with p at "'a''b' x", the result is "a'b" and p is left at " x".
      p = q;
      return r;
    }
    r += *q++;
  }
  p = q;  // unterminated: stop at the end
  return r;
}

AnsiString AnsiDequotedStr(std::string_view s, char quote) {
  if (s.size() < 2 || s.front() != quote || s.back() != quote) return AnsiString(s);
  // Quoted only when the first single quote after the opening one is the last byte: "'a'b" and
  // "'''" (an opening quote and a doubled one) are not quoted strings.
  AnsiString content;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] != quote) {
      content += s[i];
    } else if (i + 1 < s.size() && s[i + 1] == quote) {
      content += quote;
      ++i;
    } else {
      // Example: "'a''b'" gives "a'b", and "''" gives an empty string.
      return i + 1 == s.size() ? content : AnsiString(s);
    }
  }
  return AnsiString(s);
}

int Pos(std::string_view sub, std::string_view s) {
  // Positions are 1-based, with 0 for no match or an empty sub. Example: Pos("b", "abc") is 2.
  if (sub.empty()) return 0;
  std::size_t at = s.find(sub);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int AnsiPos(std::string_view sub, std::string_view s) { return Pos(sub, s); }

AnsiString Copy(std::string_view s, int index, int count) {
  // An index below 1 is raised to 1, and a count past the end is clamped by substr. Example:
  // Copy("abcdef", 2, 3) gives "bcd".
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<std::size_t>(index) > s.size()) return AnsiString();
  return AnsiString(s.substr(static_cast<std::size_t>(index) - 1, static_cast<std::size_t>(count)));
}

void Delete(AnsiString& s, int index, int count) {
  // Unlike Copy, an index below 1 makes this do nothing. A count past the end removes through the
  // end.
  if (index < 1 || count <= 0 || static_cast<std::size_t>(index) > s.size()) return;
  s.erase(static_cast<std::size_t>(index) - 1, static_cast<std::size_t>(count));
}

void Insert(std::string_view sub, AnsiString& s, int index) {
  if (index < 1) index = 1;
  // An index past the end appends, and one below 1 inserts at the start.
  std::size_t at = std::min(static_cast<std::size_t>(index) - 1, s.size());
  s.insert(at, sub);
}

AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags) {
  if (oldPattern.empty()) return AnsiString(s);
  bool ignoreCase = flags.Contains(rfIgnoreCase);
  AnsiString hay = ignoreCase ? AnsiUpperCase(s) : AnsiString(s);
  AnsiString needle = ignoreCase ? AnsiUpperCase(oldPattern) : AnsiString(oldPattern);
  AnsiString r;
  std::size_t from = 0;
  for (;;) {
    // Matches are found in the upper-cased copy while the pieces copied come from s; this works
    // because AnsiUpperCase keeps the length. Inserted text is never searched again, since the
    // search resumes past the match.
    std::size_t at = hay.find(needle, from);
    if (at == AnsiString::npos) break;
    r.append(s.substr(from, at - from));
    r.append(newPattern);
    from = at + needle.size();
    if (!flags.Contains(rfReplaceAll)) break;
  }
  r.append(s.substr(from));
  return r;
}

AnsiString StringOfChar(char c, int count) {
  return count > 0 ? AnsiString(static_cast<std::size_t>(count), c) : AnsiString();
}

AnsiString DupeString(std::string_view s, int count) {
  AnsiString r;
  if (count <= 0) return r;
  r.reserve(s.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) r.append(s);
  return r;
}

bool StartsText(std::string_view sub, std::string_view s) {
  // Case is folded with AnsiUpperCase, so 1251 Cyrillic letters match across case too.
  return sub.size() <= s.size() && AnsiUpperCase(s.substr(0, sub.size())) == AnsiUpperCase(sub);
}

bool EndsText(std::string_view sub, std::string_view s) {
  return sub.size() <= s.size() && AnsiUpperCase(s.substr(s.size() - sub.size())) == AnsiUpperCase(sub);
}

AnsiString AdjustLineBreaks(std::string_view s) {
  AnsiString r;
  r.reserve(s.size() + s.size() / 16);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r' || c == '\n') {
      r += "\r\n";
      char pair = c == '\r' ? '\n' : '\r';
      // A CR LF or LF CR pair makes one break, while "\n\n" makes two. Example: "a\n\nb" gives
      // "a\r\n\r\nb".
      if (i + 1 < s.size() && s[i + 1] == pair) ++i;
    } else {
      r += c;
    }
  }
  return r;
}
