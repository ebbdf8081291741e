/*
 * Tests an edit mask read from a mask string of positions and directives, a save-literals flag and
 * a blank character, each part after a ';'. Keys go through InputChar one by one, and each test
 * checks the resulting edit text and caret. It also checks the round trip between stored text and
 * edit text through TextOf and EditTextOf, and the index Validate reports. The '/' and ':' in a
 * mask take the separators found in the format settings when the mask is built. So tests that
 * depend on the date separator set it through DateSeparatorScope first.
 */
#include <gtest/gtest.h>

#include "framework/base/Format.h"
#include "framework/base/MaskUtils.h"

namespace {

// Types every character of keys into an edit text as a masked edit does.
void Type(const TEditMask& mask, AnsiString& text, int& caret, std::string_view keys) {
  // Each call starts with no selection, and InputChar's result is ignored, so a refused key leaves
  // text and caret as they were.
  int sel = 0;
  for (char c : keys) mask.InputChar(text, caret, sel, c);
}

// Sets the global date separator for one test and puts the old one back when the scope ends, even
// if an assertion leaves early.
class DateSeparatorScope {
 public:
  // The old separator is read in the initializer, before the body overwrites it.
  explicit DateSeparatorScope(char sep) : FOld(FormatSettings().DateSeparator) {
    FormatSettings().DateSeparator = sep;
  }
  ~DateSeparatorScope() { FormatSettings().DateSeparator = FOld; }

 private:
  char FOld;
};

}  // namespace

TEST(EditMask, DateMaskWithBlankSpacesShowsSeparatorsAndGivesTheTypedDate) {
  DateSeparatorScope dot('.');
  TEditMask mask("!99/99/9999;1; ");
  EXPECT_TRUE(mask.SaveLiterals());
  EXPECT_EQ(mask.Blank(), ' ');
  // Two digits, a separator, two digits, a separator and four digits make 2+1+2+1+4 = 10
  // positions.
  EXPECT_EQ(mask.Length(), 10);
  EXPECT_EQ(mask.EmptyEditText(), "  .  .    ");
  EXPECT_EQ(mask.TextOf(mask.EmptyEditText()), "  .  .    ");
  // Validate gives -1 when the text passes, otherwise the index of the first position that fails.
  EXPECT_EQ(mask.Validate(mask.EmptyEditText()), -1) << "optional digits may stay blank";

  AnsiString text = mask.EmptyEditText();
  int caret = 0;
  Type(mask, text, caret, "01");
  EXPECT_EQ(text, "01.  .    ");
  EXPECT_EQ(caret, 3) << "the caret skips the separator after a full section";
  Type(mask, text, caret, "022008");
  EXPECT_EQ(text, "01.02.2008");
  EXPECT_EQ(mask.TextOf(text), "01.02.2008");
  EXPECT_EQ(caret, 10);
  int sel = 0;
  // The caret stands at Length(), so there is no position left for the key.
  EXPECT_FALSE(mask.InputChar(text, caret, sel, '9')) << "nothing is typed past the end";
  EXPECT_EQ(text, "01.02.2008");

  // The text of a date goes back in, also with another separator typed.
  EXPECT_EQ(mask.EditTextOf("15.06.2007"), "15.06.2007");
  // A '/' typed in place of the settings' '.' is still taken as the separator.
  EXPECT_EQ(mask.EditTextOf("15/06/2007"), "15.06.2007");
  EXPECT_EQ(mask.EditTextOf(""), "  .  .    ");
}

TEST(EditMask, SeparatorsFollowTheSettingsWhenTheMaskIsRead) {
  DateSeparatorScope slash('/');
  TEditMask mask("!99/99/9999;1;_");
  EXPECT_EQ(mask.EmptyEditText(), "__/__/____");
  // TextOf turns the mask's blank character into spaces, while the literals stay.
  EXPECT_EQ(mask.TextOf("__/__/____"), "  /  /    ");
  FormatSettings().TimeSeparator = ':';
  EXPECT_EQ(TEditMask("!90:00;1;_").EmptyEditText(), "__:__");
}

TEST(EditMask, MissingCharactersAreBlanksAtTheSectionEndOrStartWithBang) {
  DateSeparatorScope dot('.');
  // With '!' a short section is padded at its start, so "1" gives "_1"; without it the blank goes
  // at the end, giving "1_".
  EXPECT_EQ(TEditMask("!99/99/9999;1;_").EditTextOf("1.2.2008"), "_1._2.2008");
  EXPECT_EQ(TEditMask("99/99/9999;1;_").EditTextOf("1.2.2008"), "1_.2_.2008");
  EXPECT_EQ(FormatMaskText("99/99/9999;1;_", "1.2.2008"), "1_.2_.2008");
}

TEST(EditMask, LiteralsLeftOutOfTheText) {
  // With save-literals 0, TextOf drops the literals and trailing blanks, and EditTextOf fills the
  // non-literal positions from the left: "12345" fills three then two of them.
  TEditMask mask("(000)000-00;0;_");
  EXPECT_FALSE(mask.SaveLiterals());
  EXPECT_EQ(mask.EmptyEditText(), "(___)___-__");
  EXPECT_EQ(mask.EditTextOf("12345"), "(123)45_-__");
  EXPECT_EQ(mask.TextOf("(123)45_-__"), "12345");
  EXPECT_EQ(mask.TextOf(mask.EmptyEditText()), "");
  EXPECT_EQ(TEditMask("!999;0;_").EditTextOf("7"), "__7");
}

TEST(EditMask, RequiredPositionsAndCharacterClassesAreValidated) {
  DateSeparatorScope dot('.');
  TEditMask mask("00/00/0000;1;_");
  EXPECT_EQ(mask.Validate("12.__.____"), 3) << "the first required blank";
  EXPECT_EQ(mask.Validate("12.03.2008"), -1);
  // Index 5 is the literal '.', so the first required digit the five-character text lacks is at 6.
  EXPECT_EQ(mask.Validate("12.03"), 6) << "a short text misses positions";
  TEditMask letters("LL-aa;1;_");
  EXPECT_EQ(letters.Validate("AB-__"), -1);
  // Position 1 is an 'L' position and gets the digit '1'.
  EXPECT_EQ(letters.Validate("A1-__"), 1);
  AnsiString text = letters.EmptyEditText();
  int caret = 0, sel = 0;
  EXPECT_FALSE(letters.InputChar(text, caret, sel, '7')) << "a digit where a letter must go";
  EXPECT_TRUE(letters.InputChar(text, caret, sel, "Я"_a[0])) << "Cyrillic letters are letters";
  EXPECT_EQ(text, "Я_-__"_a);
  TEditMask sign("#99;1;_");
  // Only the '#' position takes a sign; position 1 is a '9' digit position.
  EXPECT_TRUE(sign.Accepts(0, '-'));
  EXPECT_FALSE(sign.Accepts(1, '-'));
}

TEST(EditMask, CaseDirectivesAndEscapedLiterals) {
  // Worked: '>' upper-cases "ab" to "AB", '<' lower-cases "CD" to "cd", and '<>' leaves the last
  // "e" as typed.
  TEditMask mask(">LL<ll<>L;1;_");
  AnsiString text = mask.EmptyEditText();
  int caret = 0;
  Type(mask, text, caret, "abCDe");
  EXPECT_EQ(text, "ABcde");
  Type(mask, text = mask.EmptyEditText(), caret = 0, "абвгД"_a);
  EXPECT_EQ(text, "АБвгД"_a) << "1251 letters change case too";

  TEditMask escaped("\\L00\\;;1;_");
  EXPECT_EQ(escaped.EmptyEditText(), "L__;");
  EXPECT_TRUE(escaped.IsLiteral(0));
  EXPECT_EQ(MaskGetMaskBlank("\\L00\\;;1;_"), '_');
  EXPECT_TRUE(MaskGetMaskSave("\\L00\\;;1;_"));
  // The backslash escapes the ';' at index 5, so the first unescaped ';' is at index 6.
  EXPECT_EQ(MaskGetFldSeparator("\\L00\\;;1;_"), 6);
  EXPECT_FALSE(MaskGetMaskSave("000;0"));
  EXPECT_EQ(MaskGetMaskBlank("000;0"), '_');
  EXPECT_EQ(MaskGetMaskBlank("000"), '_');
  EXPECT_EQ(TEditMask("0_0;1;*").EmptyEditText(), "* *") << "'_' is a blank of the mask itself";
}

// Deleting writes the blank character into digit positions instead of shifting text, so every
// literal keeps its index.
TEST(EditMask, DeletingBlanksWithoutMovingTheLiterals) {
  DateSeparatorScope dot('.');
  TEditMask mask("!99/99/9999;1; ");
  AnsiString text = "01.02.2008";
  int caret = 3, sel = 0;
  mask.Backspace(text, caret, sel);
  EXPECT_EQ(text, "0 .02.2008") << "backspace after a separator blanks the digit before it";
  EXPECT_EQ(caret, 1);
  caret = 2;
  mask.DeleteChar(text, caret, sel);
  EXPECT_EQ(text, "0 . 2.2008") << "delete on a separator blanks the next digit";
  caret = 1;
  sel = 5;
  mask.Backspace(text, caret, sel);
  EXPECT_EQ(text, "0 .  .2008") << "a selection is blanked, literals stay";
  EXPECT_EQ(sel, 0);
  // A typed character replaces a selection.
  text = "01.02.2008";
  caret = 0;
  sel = 10;
  // The whole selection is blanked first, then the '3' goes in at the caret.
  EXPECT_TRUE(mask.InputChar(text, caret, sel, '3'));
  EXPECT_EQ(text, "3 .  .    ");
  EXPECT_EQ(caret, 1);
  // Typing the separator jumps to the next section.
  caret = 1;
  EXPECT_TRUE(mask.InputChar(text, caret, sel, '.'));
  EXPECT_EQ(caret, 3);
  // A letter is refused at a digit position, and the text stays the same.
  EXPECT_FALSE(mask.InputChar(text, caret, sel, 'x'));
  EXPECT_EQ(text, "3 .  .    ");
}

// A date typed as it is written, its points included: a point where the section ends, or right
// after the auto-advance passed the separator, steps over that one separator only.
TEST(EditMask, DatesTypedWithTheirSeparators) {
  DateSeparatorScope dot('.');
  TEditMask mask("!99/99/9999;1; ");
  AnsiString text = mask.EmptyEditText();
  int caret = 0;
  Type(mask, text, caret, "15.12.2026");
  EXPECT_EQ(text, "15.12.2026");
  EXPECT_EQ(caret, 10);
  // Short sections closed by their point; the blanks left in them read as no digit.
  Type(mask, text = mask.EmptyEditText(), caret = 0, "1.3.2008");
  EXPECT_EQ(text, "1 .3 .2008");
  // A point typed twice does not pass over the next section.
  Type(mask, text = mask.EmptyEditText(), caret = 0, "15..12.2026");
  EXPECT_EQ(text, "15.12.2026");
  // After the last separator there is none to step over.
  int sel = 0;
  // Index 7 lies in the year, past the last separator.
  caret = 7;
  EXPECT_FALSE(mask.InputChar(text, caret, sel, '.'));
  EXPECT_EQ(caret, 7);
}
