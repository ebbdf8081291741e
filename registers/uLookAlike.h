// Latin letters that look like Cyrillic ones in the texts of a record the receiving body reads.
// A keyboard left in the Latin layout for a letter, or a text recognised from a scan, gives
// «Гусевa» with a Latin «a»: it shows as «Гусева», it is another name to every program that
// reads it. The rule here finds the words that mix the two alphabets, replaces the look-alikes
// by the Cyrillic letters where that is safe, and folds texts for comparing; the windows ask
// the operator about what it finds (uLookAlikeAsk.h).
//
// The table pairs each of the Latin letters A B C E H K M O P T X Y with the Cyrillic letter it
// looks like, А В С Е Н К М О Р Т Х У, in both cases. A lower-case Latin letter stands for the
// lower-case Cyrillic one also where only the capitals look alike (b h k m t): the name rule
// lower-cases what was typed in capitals, «НИHА» becomes «Ниhа». No other Latin letter looks
// like a Russian one in the fonts the program shows.
//
// A word is a run of letters, Latin or Cyrillic (the letters of code page 1251); anything else
// (a blank, a digit, a hyphen, a dot) ends it. A word is mixed when it holds letters of both.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "framework/base/System.h"

// The Cyrillic letter the Latin letter `c` looks like (the table above); 0 for any other byte.
char CyrillicLookAlike(char c);
// The Latin letter the Cyrillic letter `c` looks like; 0 for any other byte.
char LatinLookAlike(char c);
bool IsLatinLetter(char c);
bool IsCyrillicLetter(char c);

// A text as it is compared with another ("already in the register"): every Latin letter of the
// table read as its Cyrillic letter, wherever it stands.
AnsiString FoldLookAlikes(std::string_view text);

// How the words of a text are read.
enum TTextKind {
  // Names, an address: Russian words. A mixed word is a Russian word with Latin letters in it.
  tkWords,
  // A document's series or number, which may be Latin or Russian: a mixed word is Russian only
  // when it holds a Russian letter that looks like no Latin one. A Roman numeral of Latin
  // capitals I V X L C before Russian letters is a word of its own: «IVАБ», a birth
  // certificate's series stored without its blank, mixes nothing.
  tkDocument,
};

// A word that mixes Latin and Cyrillic letters.
struct TMixedWord {
  AnsiString Word;   // as the text holds it
  AnsiString Latin;  // its Latin letters, each once, in the order met
  // Whether replacing its Latin letters that look like Cyrillic ones by those is safe: the word
  // is surely Russian and holds such a letter.
  bool Replaceable = false;
};

// The mixed words of a text, in order.
std::vector<TMixedWord> MixedWords(std::string_view text, TTextKind kind);
// The text with the look-alikes of its replaceable mixed words replaced by the Cyrillic letters;
// every other character as it is.
AnsiString ReplaceLookAlikes(std::string_view text, TTextKind kind);

// A text of a register's record that the receiving body reads (the allowance register's file is
// handed over whole, the maternity document carries these attributes): its field, how the
// checks name it, how its words are read.
struct TReadText {
  std::string_view Field;
  std::string_view Name;
  TTextKind Kind;
};
// Every such text of both registers, in the order the card shows them.
const std::vector<TReadText>& ReadTexts();
// The one of `field` (its case ignored); nullptr for a field the rule does not look at.
const TReadText* FindReadText(std::string_view field);

// The mixed words of one field of a record.
struct TMixedField {
  const TReadText* Text = nullptr;
  std::vector<TMixedWord> Words;
};
// The fields of a record's values (field name, text) that hold mixed words, in ReadTexts' order;
// a field given twice is looked at in its last text.
std::vector<TMixedField> MixedFields(const std::vector<std::pair<AnsiString, AnsiString>>& values);
