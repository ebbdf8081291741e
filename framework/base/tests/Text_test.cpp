/*
 * Tests the text routines of the program's single-byte page (Windows-1251): conversion to and from
 * OEM page 866 and UTF-8, naming characters the page lacks, case mapping, the Russian collation
 * and its primary keys, and string helpers. The "_a" literals turn UTF-8 source text into page
 * bytes, so every expected value here is in page bytes. Each test builds its own values; none
 * depends on state left by another.
 */
#include "framework/base/Text.h"

#include <gtest/gtest.h>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"

#include <algorithm>
#include <string>
#include <vector>

// Converts out and back over characters both pages hold. A character that fell back to an ASCII
// sign on the way out could not come back, so the list holds only shared ones.
TEST(OemPage, CharactersBothPagesHaveRoundTripExactly) {
  // Letters, Ё/ё, the national letters 866 has, signs and the non-breaking space.
  const AnsiString shared =
      "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя№°·ЎўЄєЇї¤"_a + "\xA0";
  EXPECT_EQ(OemToChar(CharToOem(shared)), shared);
  // The OEM bytes themselves are the page's own positions.
  EXPECT_EQ(CharToOem("АПапряЁё"_a), "\x80\x8F\xA0\xAF\xE0\xEF\xF0\xF1");
  // Eleven characters give eleven bytes in the same order, so the conversion neither widens nor
  // drops a character.
  EXPECT_EQ(CharToOem("ЄєЇїЎў°·№¤"_a + "\xA0"), "\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xFA\xFC\xFD\xFF");
  // ASCII passes unchanged, zero byte included.
  std::string ascii;
  // The string holds byte zero as an ordinary element, so both conversions must go by the string's
  // size and not stop at a terminator.
  for (int b = 0; b < 0x80; ++b) ascii += static_cast<char>(b);
  EXPECT_EQ(CharToOem(ascii), ascii);
  EXPECT_EQ(OemToChar(ascii), ascii);
  // Every 1251 byte that does not fall back to an ASCII character returns to itself.
  for (int b = 0x80; b < 0x100; ++b) {
    // Bytes whose OEM form falls below 0x80 became an ASCII fallback and cannot be told apart on
    // the way back. Only the others have to return to themselves.
    char oem = AnsiToOemChar(static_cast<char>(b));
    if (static_cast<unsigned char>(oem) >= 0x80) {
      EXPECT_EQ(OemToAnsiChar(oem), static_cast<char>(b)) << b;
    }
  }
}

TEST(OemPage, CharactersOemLacksUseTheFallbackTable) {
  // Each character here has no OEM byte and is replaced by one ASCII sign, so the output is as
  // long as the input: five quotes give five.
  EXPECT_EQ(CharToOem("«»„“”"_a), "\"\"\"\"\"");
  EXPECT_EQ(CharToOem("‘’‚‹›"_a), "'''''");
  EXPECT_EQ(CharToOem("–—"_a), "--");
  EXPECT_EQ(CharToOem("Ііх"_a), "Ii\xE5");
  EXPECT_EQ(CharToOem("€‰™"_a), "E%T");
  // All 27 characters have no near ASCII form and each becomes '?', checked as a run of 27
  // question marks.
  EXPECT_EQ(CharToOem("ЂЉЊЋЏђљњћџЃѓЌќҐґЈјЅѕ©®§±…†•"_a), std::string(27, '?'));
  EXPECT_EQ(AnsiToOemChar('\x98'), '?');  // the byte 1251 leaves undefined
  // Exactly the 1251 bytes that 866 lacks fall back: count them over the whole upper half.
  int fallen = 0;
  for (int b = 0x80; b < 0x100; ++b)
    if (static_cast<unsigned char>(AnsiToOemChar(static_cast<char>(b))) < 0x80) ++fallen;
  // The 128 upper-half bytes, less the 64 letters and the 13 other characters 866 holds, leave 51
  // that must fall back. A table change that gains or loses a fallback changes this count.
  EXPECT_EQ(fallen, 128 - 64 /*А..я*/ - 13 /*Ёё Єє Її Ўў ° · № ¤ NBSP*/);
}

TEST(OemPage, OemOnlyCharactersBecomeQuestionMarks) {
  // All 48 OEM bytes from 0xB0 to 0xDF have no page byte and each becomes '?'.
  for (int b = 0xB0; b <= 0xDF; ++b) EXPECT_EQ(OemToAnsiChar(static_cast<char>(b)), '?') << b;
  EXPECT_EQ(OemToChar("\xF9\xFB\xFE"), "???");  // ∙ √ ■
  EXPECT_EQ(OemToChar("\x8F\xE0\xE3\xA6\xAE\xA2"), "Пружов"_a);
}

TEST(OemPage, BufferFormsConvertInPlaceAndStopAtZero) {
  AnsiString s = "Ёлка"_a;
  // Source and destination are the same buffer and the length is given, so the conversion runs in
  // place. The round trip after it must restore the original text.
  CharToOemBuffA(s.data(), s.data(), s.size());
  EXPECT_EQ(s, "\xF0\xAB\xAA\xA0");
  OemToCharBuffA(s.data(), s.data(), s.size());
  EXPECT_EQ(s, "Ёлка"_a);

  char buf[8] = "\xC0\xC1\0\xC2";  // "АБ", zero, "В"
  // CharToOemA takes no length and stops at the first zero byte.
  CharToOemA(buf, buf);
  EXPECT_EQ(std::string(buf), "\x80\x81");
  EXPECT_EQ(buf[3], '\xC2');  // past the zero nothing is touched
  char out[8];
  // out starts uninitialised and is then read as a zero-ended string, so the check also relies on
  // the zero byte being copied across.
  OemToCharA(buf, out);
  EXPECT_EQ(std::string(out), "АБ"_a);
}

TEST(Utf8, EveryCp1251ByteRoundTrips) {
  std::string all;
  // Byte zero is left out here and checked on its own below. 0x98 is left out because the page
  // does not define it, and it comes back from UTF-8 as something else.
  for (int b = 1; b < 0x100; ++b)
    if (b != 0x98) all += static_cast<char>(b);
  std::string utf8 = AnsiToUtf8(all);
  EXPECT_EQ(Utf8ToAnsi(utf8), all);
  AnsiString strict;
  // The strict form succeeds on the same text and gives the same bytes, since nothing in it needs
  // replacing.
  EXPECT_TRUE(TryUtf8ToAnsi(utf8, strict));
  EXPECT_EQ(strict, all);
  EXPECT_EQ(AnsiToUtf8("Ёж №"_a), "Ёж №");
  EXPECT_EQ(AnsiToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(AnsiToUtf8("\x98"), "\xEF\xBF\xBD");  // U+FFFD
}

TEST(Utf8, MalformedSequencesAndForeignCharactersAreReplaced) {
  EXPECT_EQ(Utf8ToAnsi("a\x80z"), "a?z");                 // stray continuation byte
  EXPECT_EQ(Utf8ToAnsi("a\xD0"), "a?");                   // truncated at the end
  EXPECT_EQ(Utf8ToAnsi("\xD0z"), "?z");                   // continuation missing
  EXPECT_EQ(Utf8ToAnsi("\xE2\x84z"), "?z");               // three-byte form cut short
  // A byte that can never start a sequence is replaced on its own, and the continuation after it
  // then counts as stray, giving two marks. The well-formed but disallowed forms below give one
  // mark each.
  EXPECT_EQ(Utf8ToAnsi("\xC0\x80"), "??");                // overlong zero
  EXPECT_EQ(Utf8ToAnsi("\xE0\x80\xAF"), "?");             // overlong '/'
  EXPECT_EQ(Utf8ToAnsi("\xED\xA0\x80"), "?");             // surrogate
  EXPECT_EQ(Utf8ToAnsi("\xF4\x90\x80\x80"), "?");         // beyond U+10FFFF
  EXPECT_EQ(Utf8ToAnsi("\xF5\xFF"), "??");                // never-valid bytes
  // The second argument replaces the default mark. The count goes by characters, not bytes: two
  // three-byte characters give two underscores.
  EXPECT_EQ(Utf8ToAnsi("日本", '_'), "__");               // characters 1251 lacks
  EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80!", '_'), "_!");  // a four-byte character is one

  AnsiString out = "kept";
  std::size_t bad = 99;
  // On failure the output keeps its old value, and `bad` gets the byte offset of the first
  // offending character: 2 + 2 + 2 = 6 for the three letters before the check mark.
  EXPECT_FALSE(TryUtf8ToAnsi("Жук✓", out, &bad));
  EXPECT_EQ(bad, 6u);  // after three two-byte letters
  EXPECT_EQ(out, "kept");
  // A sequence cut off by the end of the text is reported at the offset where it starts.
  EXPECT_FALSE(TryUtf8ToAnsi("ab\xC3", out, &bad));
  EXPECT_EQ(bad, 2u);
}

// A character the program cannot hold is named by its code, and a letter with marks by its
// letter too, whichever way it came (a key, a paste, a document): the one message for all.
TEST(Utf8, ACharacterThePageLacksIsNamedByItsCodeAndLetter) {
  // The base letter in parentheses is added only when BaseLetterOf finds one. U+00FC has one; the
  // minus sign and the four-byte character below have none.
  EXPECT_EQ(
      UnheldCharMessage(U'\u00FC'),
      "Символ U+00FC ('u' с диакритическим знаком) недопустим: в кодировке программы (Windows-1251) его нет"_a);
  EXPECT_EQ(UnheldCharMessage(U'\u2212'),
            "Символ U+2212 недопустим: в кодировке программы (Windows-1251) его нет"_a);
  EXPECT_EQ(UnheldCharMessage(U'\U0001F600'),
            "Символ U+1F600 недопустим: в кодировке программы (Windows-1251) его нет"_a);
  // Characters that show nothing between quotes are named by their code, the others between quotes.
  EXPECT_EQ(CharacterName(U'\u00AD'), "U+00AD");
  // Each of these would show as nothing or as a blank between quotes. So each is given as U+ and
  // four hex digits, the plain space included.
  EXPECT_EQ(CharacterName(U'\u200B'), "U+200B");
  EXPECT_EQ(CharacterName(U'\uFEFF'), "U+FEFF");
  EXPECT_EQ(CharacterName(U'\u00A0'), "U+00A0");
  EXPECT_EQ(CharacterName(U'\v'), "U+000B");
  EXPECT_EQ(CharacterName(U' '), "U+0020");
  // A character the page holds and that shows a glyph is quoted as its page byte, whether it is
  // Latin or Cyrillic.
  EXPECT_EQ(CharacterName(U'\u20AC'), "'" + "€"_a + "'");
  EXPECT_EQ(CharacterName(U'\u0401'), "'" + "Ё"_a + "'");
  EXPECT_EQ(CharacterName(U'\u00FC'), "U+00FC ('u' с диакритическим знаком)"_a);
  // AnsiCharacterName starts from a page byte. The byte with no code point is named by its raw hex
  // value; the others are named as CharacterName names their code point.
  EXPECT_EQ(AnsiCharacterName('\xAD'), "U+00AD");
  EXPECT_EQ(AnsiCharacterName('\x98'), "0x98");
  EXPECT_EQ(AnsiCharacterName('\x88'), "'" + "€"_a + "'");
  EXPECT_EQ(UnheldCharMessage(U'\u200B'),
            "Символ U+200B недопустим: в кодировке программы (Windows-1251) его нет"_a);
  // Marks on marks go down to the letter; Cyrillic letters with marks name a Cyrillic letter.
  EXPECT_EQ(BaseLetterOf(U'\u1EAE'), 'A');       // Ắ
  // BaseLetterOf returns the page byte of the letter under all the marks, going through several
  // layers, and 0 when there is no letter to name.
  EXPECT_EQ(BaseLetterOf(U'\u01D6'), 'u');       // ǖ
  EXPECT_EQ(BaseLetterOf(U'\u00C7'), 'C');       // Ç
  EXPECT_EQ(BaseLetterOf(U'\u0177'), 'y');       // ŷ
  EXPECT_EQ(BaseLetterOf(U'\u04C1'), "Ж"_a[0]);  // Ӂ
  EXPECT_EQ(BaseLetterOf(U'\u04F9'), "ы"_a[0]);  // ӹ
  // A Cyrillic letter with marks maps to a plain Cyrillic page letter, not to a Latin one.
  EXPECT_EQ(BaseLetterOf(U'\u0450'), "е"_a[0]);  // ѐ
  // No letter: letters without marks, letters page 1251 holds, signs.
  for (char32_t cp : {U'\u00DF', U'\u00C6', U'\u0141', U'\u0419', U'\u0451', U'\u2212', U'\u00D7', U'A'})
    EXPECT_EQ(BaseLetterOf(cp), 0) << std::hex << unsigned(cp);
  // The pages' own bytes by their code points.
  EXPECT_EQ(OemCodePoint('\x80'), U'\u0410');
  // OemCodePoint and AnsiCodePoint map a page byte to its Unicode code point. ASCII maps to
  // itself, and the page byte with no character gives 0.
  EXPECT_EQ(OemCodePoint('\xC5'), U'\u253C');
  EXPECT_EQ(OemCodePoint('A'), U'A');
  EXPECT_EQ(AnsiCodePoint('\xC0'), U'\u0410');
  EXPECT_EQ(AnsiCodePoint('\xB9'), U'\u2116');
  EXPECT_EQ(AnsiCodePoint('\x98'), 0u);
}

TEST(Case, EveryCp1251LetterHasItsPair) {
  const AnsiString upper = "ABCXYZАБВЭЮЯЁЂЃЉЊЌЋЏЎЈҐЄЇІЅ"_a;
  const AnsiString lower = "abcxyzабвэюяёђѓљњќћџўјґєїіѕ"_a;
  EXPECT_EQ(AnsiUpperCase(lower), upper);
  EXPECT_EQ(AnsiLowerCase(upper), lower);
  // Over all 256 byte values, a letter must come back to itself after a trip through the other
  // case. A byte that is not a letter must pass both mappings unchanged.
  for (int b = 0; b < 0x100; ++b) {
    char c = static_cast<char>(b);
    if (IsCharUpper(c)) {
      EXPECT_EQ(AnsiUpperChar(AnsiLowerChar(c)), c) << b;
    }
    if (IsCharLower(c)) {
      EXPECT_EQ(AnsiLowerChar(AnsiUpperChar(c)), c) << b;
    }
    if (!IsCharAlpha(c)) {
      EXPECT_TRUE(AnsiUpperChar(c) == c && AnsiLowerChar(c) == c) << b;
    }
  }
  // Signs among the letters keep their bytes while the letters around them change case.
  EXPECT_EQ(AnsiUpperCase("№ 1-й «ок»"_a), "№ 1-Й «ОК»"_a);
  // UpperCase and LowerCase change only ASCII letters; Cyrillic letters keep their case.
  EXPECT_EQ(UpperCase("abc где"_a), "ABC где"_a);
  EXPECT_EQ(LowerCase("ABC ГДЕ"_a), "abc ГДЕ"_a);
  EXPECT_TRUE(IsCharAlpha("ё"_a[0]));
  EXPECT_TRUE(IsCharAlphaNumeric('7'));
  EXPECT_FALSE(IsCharAlpha('7'));
  EXPECT_FALSE(IsCharAlpha("№"_a[0]));
  // The non-breaking space lies in the upper half with the letters but is not a letter.
  EXPECT_FALSE(IsCharAlpha('\xA0'));
}

TEST(Collation, RussianWordSort) {
  // Ё words sort between the Е and Ж words, in either comparison, whatever Ё's byte value.
  EXPECT_LT(AnsiCompareStr("Ежов"_a, "Ёлкина"_a), 0);
  EXPECT_LT(AnsiCompareStr("Ёлкина"_a, "Жуков"_a), 0);
  EXPECT_LT(AnsiCompareText("ежов"_a, "ЁЛКИНА"_a), 0);
  EXPECT_LT(AnsiCompareStr("ёж"_a, "Ёж"_a), 0);    // lower before upper
  EXPECT_LT(AnsiCompareStr("ЕЖ"_a, "ежик"_a), 0);  // case only after the letters
  EXPECT_EQ(AnsiCompareText("ёж"_a, "ЁЖ"_a), 0);
  EXPECT_EQ(AnsiCompareText("Иванов"_a, "иВАНОВ"_a), 0);
  EXPECT_TRUE(AnsiSameText("абв"_a, "АБВ"_a));
  EXPECT_FALSE(AnsiSameStr("абв"_a, "АБВ"_a));
  // Hyphen and apostrophe are ignored at first, then break the tie.
  EXPECT_LT(AnsiCompareStr("Диана"_a, "Ди-Анна"_a), 0);
  EXPECT_LT(AnsiCompareStr("Дария"_a, "Д'Артаньян"_a), 0);
  // The letters are the same, so the hyphen breaks the tie and the form without it comes first.
  EXPECT_LT(AnsiCompareStr("ИвановаПетрова"_a, "Иванова-Петрова"_a), 0);
  EXPECT_LT(AnsiCompareStr("coop", "co-op"), 0);
  // Even the case-blind comparison keeps the hyphen as the last tie-breaker, so these two are not
  // equal.
  EXPECT_NE(AnsiCompareText("co-op", "coop"), 0);
  // Symbols before digits before Latin before Cyrillic.
  EXPECT_LT(AnsiCompareStr("#1", "1"), 0);
  EXPECT_LT(AnsiCompareStr("9", "a"), 0);
  EXPECT_LT(AnsiCompareStr("Z", "а"_a), 0);
  EXPECT_LT(AnsiCompareStr("z", "А"_a), 0);
  // The empty string and "-" are equal at the first level, since the hyphen is passed over. The
  // hyphen's presence then puts "-" second.
  EXPECT_LT(AnsiCompareStr("", "-"), 0);
  EXPECT_LT(AnsiCompareStr("Аб"_a, "Абв"_a), 0);
  // Letters are compared before case, so the shorter "Я" comes first even though upper case sorts
  // after lower.
  EXPECT_LT(AnsiCompareStr("Я"_a, "я1"_a), 0);

  std::vector<AnsiString> names = {"Жуков"_a, "ёж"_a,      "Ёлкина"_a,  "Smith",     "Ежов"_a, "12",
                                   "Ёж"_a,    "ЯКОВЛЕВ"_a, "абрамов"_a, "Абрамов"_a, "(ИП)"_a};
  // std::sort needs the comparator to be a strict weak order; the next test checks that
  // AnsiCompareStr is one.
  std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return AnsiCompareStr(a, b) < 0; });
  // The expected order shows all levels at once: sign, digits, Latin, then Cyrillic. Lower case
  // comes before upper for equal letters, and Ё words come after Е words.
  std::vector<AnsiString> want = {"(ИП)"_a, "12",   "Smith",    "абрамов"_a, "Абрамов"_a, "Ежов"_a,
                                  "ёж"_a,   "Ёж"_a, "Ёлкина"_a, "Жуков"_a,   "ЯКОВЛЕВ"_a};
  EXPECT_EQ(names, want);
}

TEST(Collation, IsATotalOrderWhereOnlyIdenticalStringsAreEqual) {
  std::vector<AnsiString> s = {"",      "-",   "'",  "a",  "A",    "a-",  "-a",  "a'",  "ab",
                               "a-b",   "a'b", "Ab", "aB", "ё"_a,  "Ё"_a, "е"_a, "Е"_a, "ее"_a,
                               "е-е"_a, "1",   "01", " ",  "\xA0", "Ґ"_a, "ґ"_a, "г"_a, "д"_a};
  // Over all 27 × 27 pairs and 27³ = 19 683 triples, the comparison must be antisymmetric, return
  // 0 only for byte-identical strings, and be transitive.
  for (auto& a : s)
    for (auto& b : s) {
      int ab = AnsiCompareStr(a, b), ba = AnsiCompareStr(b, a);
      EXPECT_EQ(ab, -ba) << a << " / " << b;
      EXPECT_EQ(ab == 0, a == b) << a << " / " << b;
      for (auto& c : s) {
        if (ab < 0 && AnsiCompareStr(b, c) < 0) {
          EXPECT_LT(AnsiCompareStr(a, c), 0) << a << " " << b << " " << c;
        }
      }
    }
}

TEST(Collation, PrimaryKeysOrderTextsAsTheCaseBlindSortDoes) {
  // Every byte value, including the hyphen and apostrophe the first level passes over.
  std::vector<AnsiString> s;
  // Single characters 1 to 255 go in first, then the listed texts converted from the UTF-8 source
  // into page bytes.
  for (int b = 1; b < 256; ++b) s.push_back(AnsiString(1, static_cast<char>(b)));
  for (const char* t : {"", "Ёлкина", "елкина", "Еловая", "ёж", "Ёж", "е-ж", "Ґанна", "ганна",
                        "Иванов 12", "иванов 2", "O'Neil", "oneil", "Zorro", "Ёё", "ЕЕ"})
    s.push_back(Utf8ToAnsi(t));
  // sign folds any negative or positive result of compare to -1, 0 or 1, so it can be matched
  // against AnsiCompareText.
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  // plain strips the hyphen and the apostrophe, the marks the primary key may pass over.
  const auto plain = [](const AnsiString& t) {
    AnsiString r;
    for (char c : t)
      if (c != '-' && c != '\'') r += c;
    return r;
  };
  for (const AnsiString& a : s)
    for (const AnsiString& b : s) {
      // The check covers all 271 × 271 pairs (255 bytes and 16 texts). Keys that differ must order
      // the texts as the case-blind comparison does. Equal keys are allowed only when the texts
      // match case-blind once the marks are stripped.
      const std::string ka = AnsiPrimaryKey(a), kb = AnsiPrimaryKey(b);
      if (ka != kb) {
        EXPECT_EQ(sign(ka.compare(kb)), sign(AnsiCompareText(a, b))) << a << " / " << b;
      } else {
        EXPECT_EQ(AnsiCompareText(plain(a), plain(b)), 0) << "equal keys, equal but for marks: " << a << " / " << b;
      }
    }
}

TEST(Collation, CompareStringAStandIn) {
  // CompareStringA returns CSTR_ constants rather than a signed number. A length of -1 reads up to
  // the zero byte, and NORM_IGNORECASE makes the Cyrillic pair equal.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "абв"_a.c_str(), -1, "АБВ"_a.c_str(), -1),
            CSTR_EQUAL);
  // Without the flag the same pair orders lower case first, as AnsiCompareStr does.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "абв"_a.c_str(), -1, "АБВ"_a.c_str(), -1), CSTR_LESS_THAN);
  // With explicit lengths only the first two bytes of each string are compared, so "ab" meets
  // "ab".
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "abcd", 2, "abzz", 2), CSTR_EQUAL);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "b", 1, "a", -1), CSTR_GREATER_THAN);
  // CompareStr compares raw bytes and returns exactly 1 or -1. Lower-case 'a' (0x61) lies above
  // 'B' (0x42), and the byte 0xE0 lies above both.
  EXPECT_EQ(CompareStr("a", "B"), 1);  // byte-wise
  EXPECT_EQ(CompareStr("\xE0", "a"), 1);
  EXPECT_EQ(CompareText("abc", "ABD"), -1);
  EXPECT_TRUE(SameText("Lpu", "LPU"));
  EXPECT_FALSE(SameText("где"_a, "ГДЕ"_a));  // ASCII only
}

TEST(Strings, TrimQuoteAndPositions) {
  // Trim removes control bytes as well as blanks from both ends, and keeps the inner space.
  EXPECT_EQ(Trim(" \t\r\n x y \x01"), "x y");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x "), "  x");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // NBSP is a character, not a blank

  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  const char* text = "'a''b' rest";
  const char* p = text;
  // Each doubled quote becomes one, and p is left just after the closing quote.
  EXPECT_EQ(AnsiExtractQuotedStr(p, '\''), "a'b");
  EXPECT_STREQ(p, " rest");
  p = text + 6;
  // p points at the space after the closing quote, so there is nothing to extract.
  EXPECT_EQ(AnsiExtractQuotedStr(p, '\''), "");
  EXPECT_EQ(p, text + 6);  // not at a quote: unchanged
  const char* open = "'abc";
  p = open;
  // With no closing quote the rest of the text is taken, and p ends at its zero byte.
  EXPECT_EQ(AnsiExtractQuotedStr(p, '\''), "abc");
  EXPECT_EQ(*p, '\0');
  EXPECT_EQ(AnsiDequotedStr("'a''b'", '\''), "a'b");
  EXPECT_EQ(AnsiDequotedStr("''", '\''), "");
  // Text that is not exactly one quoted string comes back as given. That covers an inner quote
  // left single, a lone run of three quotes, and text with no quotes.
  EXPECT_EQ(AnsiDequotedStr("'a'b'", '\''), "'a'b'");
  EXPECT_EQ(AnsiDequotedStr("'''", '\''), "'''");
  EXPECT_EQ(AnsiDequotedStr("abc", '\''), "abc");

  // Positions count from 1, and 0 means no match; an empty pattern also gives 0.
  EXPECT_EQ(Pos("b", "abcb"), 2);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("x", "abc"), 0);
  // Copy takes a 1-based start and a count: 2, 3 gives "bcd". A start of 0 acts as 1, and a count
  // past the end stops at the end. A start past the end or a negative count gives "".
  EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
  EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
  EXPECT_EQ(Copy("abcdef", 7, 1), "");
  EXPECT_EQ(Copy("abcdef", 2, -1), "");
  AnsiString s = "abcdef";
  // Delete treats index 0 as no position at all, unlike Copy, so the 0 from a failed Pos can be
  // passed straight in.
  Delete(s, Pos("x", s), 2);  // a failed search deletes nothing
  EXPECT_EQ(s, "abcdef");
  // A count past the end deletes to the end: from position 5 of "abcdef" only "ef" goes.
  Delete(s, 5, 10);
  EXPECT_EQ(s, "abcd");
  Delete(s, 2, 1);
  EXPECT_EQ(s, "acd");
  // Insert puts the text before the given 1-based position. A position before the start or past
  // the end puts it at the front or at the back.
  Insert("XY", s, 2);
  EXPECT_EQ(s, "aXYcd");
  Insert("<", s, -3);
  Insert(">", s, 100);
  EXPECT_EQ(s, "<aXYcd>");
}

// Conversion errors quote the text they refused by at most its first 100 characters.
TEST(Strings, ErrorMessagesQuoteAtMostAHundredCharacters) {
  EXPECT_EQ(ShortValue("abc"), "abc");
  EXPECT_EQ(ShortValue(AnsiString(100, 'a')), AnsiString(100, 'a'));
  // Past 100 characters the text is cut to 100, and one marker byte is appended.
  EXPECT_EQ(ShortValue(AnsiString(101, 'a')), AnsiString(100, 'a') + "\x85");
  // The input is "12" plus 5 000 000 letters. The quote is its first 100 characters, "12" and 98
  // z's, then the marker, all between single quotes, so the message stays short however long the
  // input.
  const AnsiString huge = "12" + AnsiString(5'000'000, 'z');
  const AnsiString quoted = "'12" + AnsiString(98, 'z') + "\x85'";
  // messageOf returns the message of an EConvertError, or "no error" so that a conversion that
  // succeeds fails the comparison.
  auto messageOf = [](auto&& convert) -> AnsiString {
    try {
      convert();
    } catch (const EConvertError& e) {
      return e.Message();
    }
    return "no error";
  };
  // The same cut applies to each converter, integer, float and date, and each puts its own wording
  // after the quote.
  EXPECT_EQ(messageOf([&] { StrToInt(huge); }), quoted + " не является целым числом"_a);
  EXPECT_EQ(messageOf([&] { StrToFloat(huge); }), quoted + " не является числом"_a);
  EXPECT_EQ(messageOf([&] { StrToDate(huge); }), quoted + " не является датой"_a);
}

TEST(Strings, ReplaceRepeatAndLineBreaks) {
  // The flags come as a set; without rfReplaceAll only the first match is replaced.
  EXPECT_EQ(StringReplace("a.b.c", ".", "::", {rfReplaceAll}), "a::b::c");
  EXPECT_EQ(StringReplace("a.b.c", ".", "", {}), "ab.c");
  // rfIgnoreCase also covers Cyrillic case, Ё and ё included.
  EXPECT_EQ(StringReplace("Ёж ЁЖ ёж"_a, "ёж"_a, "-", {rfReplaceAll, rfIgnoreCase}), "- - -");
  // After a match the search resumes after the matched text. "aa" at the start becomes "a", and
  // the search goes on at the third "a", which alone cannot match "aa".
  EXPECT_EQ(StringReplace("aaa", "aa", "a", {rfReplaceAll}), "aa");  // no rescanning of the result
  // An empty pattern replaces nothing and returns the text unchanged.
  EXPECT_EQ(StringReplace("abc", "", "x", {rfReplaceAll}), "abc");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', -1), "");
  EXPECT_EQ(DupeString("ab", 3), "ababab");
  EXPECT_TRUE(StartsText("иван"_a, "Иванов"_a));
  EXPECT_TRUE(EndsText(".DBF", "sobes.dbf"));
  // A suffix longer than the text is no match.
  EXPECT_FALSE(EndsText("long.dbf", "a.dbf"));
  // Each \n, \r, \r\n and \n\r counts as one break and becomes \r\n, while two \n in a row are two
  // breaks.
  EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd\n\re\n\nf"), "a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf");
}
