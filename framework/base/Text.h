// Code page 1251 text: conversions to the OEM page 866 and to UTF-8, case mapping, the Russian
// locale comparison, trimming, quoting and the 1-based position helpers the program uses.
//
// All tables are our own and fixed: nothing here depends on the host's locale.
#pragma once

#include <cstddef>
#include <string_view>

#include "framework/base/Set.h"
#include "framework/base/System.h"

// ---- Code pages -------------------------------------------------------------------------------
// 1251 -> 866. Characters both pages have round-trip exactly (Ё/ё, №, °, ·, NBSP, Ў/ў, Є/є, Ї/ї);
// the rest map through one fallback table to a close ASCII character (typographic quotes '"',
// single quotes '\'', dashes '-', І/і 'I'/'i', € 'E', ‰ '%', ™ 'T', anything else '?').
AnsiString CharToOem(std::string_view ansi);
// 866 -> 1251. 866 characters 1251 lacks (box drawing, shades) become '?'.
AnsiString OemToChar(std::string_view oem);
// In-place capable buffer forms of the two above (the stand-ins of the platform calls): convert
// `length` bytes from src to dst; src and dst may be the same buffer. The zero-terminated forms
// stop at the first zero byte and terminate dst.
void CharToOemBuffA(const char* src, char* dst, std::size_t length);
void OemToCharBuffA(const char* src, char* dst, std::size_t length);
void CharToOemA(const char* src, char* dst);
void OemToCharA(const char* src, char* dst);
// The zero-terminated forms, answering the length converted (one pass over the text).
std::size_t CharToOemZ(const char* src, char* dst);
std::size_t OemToCharZ(const char* src, char* dst);
// One byte of each table.
char AnsiToOemChar(char c);
char OemToAnsiChar(char c);

// 1251 -> UTF-8 (every 1251 byte has a code point; the undefined byte 0x98 becomes U+FFFD).
std::string AnsiToUtf8(std::string_view ansi);
// UTF-8 -> 1251. A character 1251 lacks, or a malformed sequence, becomes `replacement`.
AnsiString Utf8ToAnsi(std::string_view utf8, char replacement = '?');
// Strict UTF-8 -> 1251: false on the first character 1251 lacks or a malformed sequence; then
// `badOffset` (when given) is the byte offset of that character in the input.
bool TryUtf8ToAnsi(std::string_view utf8, AnsiString& out, std::size_t* badOffset = nullptr);

// The Unicode code point of one byte of page 866 (OEM) or of page 1251 (0 for 1251's undefined
// byte 0x98).
char32_t OemCodePoint(char c);
char32_t AnsiCodePoint(char c);
// The letter of code page 1251 a character with marks is made of ('u' of 'ü', 'A' of 'Ắ', 'Ж'
// of 'Ӂ'); 0 when the character is none such (it is no letter with marks, or 1251 holds it).
char BaseLetterOf(char32_t codePoint);
// How a message names one character. One that shows, between quotes ('€', 'Ё'); one that shows
// nothing between quotes (a control, a space, the soft hyphen U+00AD, a zero-width or direction
// mark) or that the program's page 1251 lacks, by its code, "U+00AD", with its letter for a
// letter with marks: "U+00FC ('u' с диакритическим знаком)".
AnsiString CharacterName(char32_t codePoint);
// The same for one byte of page 1251; its byte 0x98, no character of the page, as "0x98".
AnsiString AnsiCharacterName(char c);
// The message that refuses a character the program's page 1251 lacks, wherever it comes from (a
// paste, a key, a document): the character by its code and, for a letter with a mark ('ü',
// 'Ç'), by its letter: "Символ U+00FC ('u' с диакритическим знаком) недопустим: в кодировке
// программы (Windows-1251) его нет".
AnsiString UnheldCharMessage(char32_t codePoint);

// ---- Character classes and case (code page 1251) ----------------------------------------------
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
bool IsCharAlpha(char c);         // Latin and Cyrillic letters, Ё/ё and the other 1251 letters
bool IsCharAlphaNumeric(char c);  // letters and '0'..'9'
bool IsCharUpper(char c);
bool IsCharLower(char c);
AnsiString AnsiUpperCase(std::string_view s);
AnsiString AnsiLowerCase(std::string_view s);
AnsiString UpperCase(std::string_view s);  // ASCII letters only
AnsiString LowerCase(std::string_view s);  // ASCII letters only

// ---- Comparison ---------------------------------------------------------------------------------
// The Russian word sort: without regard to case first, hyphen and apostrophe ignored, symbols
// before digits before letters, Latin before Cyrillic, Cyrillic in alphabet order with Ё right
// after Е; strings equal so far are told apart by hyphens and apostrophes, then by case (lower
// before upper), then byte-wise, so that only identical strings compare equal.
// Results are <0, 0, >0.
int AnsiCompareStr(std::string_view a, std::string_view b);   // the locale order, case counts
int AnsiCompareText(std::string_view a, std::string_view b);  // the locale order, case ignored
bool AnsiSameText(std::string_view a, std::string_view b);
// The first level of that sort as a key, for sorting many texts: one byte per weighted byte,
// hyphens and apostrophes left out. Keys compared byte-wise (as std::string compares) order texts
// as AnsiCompareText does before it looks at hyphens and apostrophes; equal keys mean texts equal
// at that level.
std::string AnsiPrimaryKey(std::string_view s);
// The same key written to `out` (room for s.size() bytes; one buffer may take the keys of many
// texts); returns its length.
std::size_t AnsiPrimaryKeyTo(std::string_view s, char* out);
bool AnsiSameStr(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);   // byte-wise
int CompareText(std::string_view a, std::string_view b);  // byte-wise after ASCII upper case
bool SameText(std::string_view a, std::string_view b);    // ASCII case ignored

// Stand-in for the platform's CompareStringA: flags NORM_IGNORECASE (and the others accepted and
// ignored); a length of -1 means "up to the zero byte". Returns CSTR_LESS_THAN, CSTR_EQUAL or
// CSTR_GREATER_THAN.
enum : unsigned {
  NORM_IGNORECASE = 0x1,
  NORM_IGNORENONSPACE = 0x2,
  NORM_IGNORESYMBOLS = 0x4,
  SORT_STRINGSORT = 0x1000,
};
enum : int { CSTR_LESS_THAN = 1, CSTR_EQUAL = 2, CSTR_GREATER_THAN = 3 };
constexpr unsigned LOCALE_USER_DEFAULT = 0x400;
constexpr unsigned LOCALE_SYSTEM_DEFAULT = 0x800;
int CompareStringA(unsigned locale, unsigned flags, const char* a, int lengthA, const char* b, int lengthB);

// ---- Trimming, quoting, positions ---------------------------------------------------------------
// Trim removes bytes <= ' ' at both ends (TrimLeft/TrimRight at one end).
AnsiString Trim(std::string_view s);
AnsiString TrimLeft(std::string_view s);
AnsiString TrimRight(std::string_view s);

// A value as an error message quotes it: its first kQuotedValueLimit characters, then "…"
// (0x85) when it is longer. A document or a field can hold a value of many megabytes, and a
// message that carried it whole would take minutes to show and say nothing more.
constexpr std::size_t kQuotedValueLimit = 100;
AnsiString ShortValue(std::string_view s);

// s with every `quote` doubled, enclosed in `quote`.
AnsiString AnsiQuotedStr(std::string_view s, char quote);
AnsiString QuotedStr(std::string_view s);  // with '\''
// Reads a quoted string at p: when *p is `quote`, returns its content with doubled quotes
// undoubled and advances p past the closing quote (or to the end when unterminated); otherwise
// returns "" and leaves p. p must point into a zero-terminated buffer.
AnsiString AnsiExtractQuotedStr(const char*& p, char quote);
// The content of s when s is quoted with `quote`, else s unchanged.
AnsiString AnsiDequotedStr(std::string_view s, char quote);

// 1-based position of sub in s, 0 when absent (an empty sub is absent).
int Pos(std::string_view sub, std::string_view s);
int AnsiPos(std::string_view sub, std::string_view s);
// Copy(s, index, count): count bytes from 1-based index, clipped to s; index < 1 counts from 1.
AnsiString Copy(std::string_view s, int index, int count);
// Delete(s, index, count) removes up to count bytes from 1-based index; an index outside 1..length
// (for instance the 0 of a failed Pos) or a count < 1 leaves s as it is.
void Delete(AnsiString& s, int index, int count);
// Insert(sub, s, index) puts sub before the 1-based index; index < 1 inserts at the start, an index
// beyond the end appends.
void Insert(std::string_view sub, AnsiString& s, int index);

enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = Set<TReplaceFlag>;
AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags);
AnsiString StringOfChar(char c, int count);
AnsiString DupeString(std::string_view s, int count);
bool StartsText(std::string_view sub, std::string_view s);  // 1251 case ignored (AnsiUpperChar)
bool EndsText(std::string_view sub, std::string_view s);    // 1251 case ignored
// Every line break (CR, LF, CR LF or LF CR) made CR LF.
AnsiString AdjustLineBreaks(std::string_view s);
