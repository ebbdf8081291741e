// Latin letters that look like Cyrillic ones: the table, the folding for comparing, the words
// that mix the two alphabets and the replacement offered for them. The Latin letters are written
// apart ("Гусев"_a + "a") so that the source shows which they are.
#include "registers/uLookAlike.h"

#include <gtest/gtest.h>

#include "framework/base/Text.h"

namespace {

std::vector<std::string> Words(const std::vector<TMixedWord>& words) {
  std::vector<std::string> out;
  for (const TMixedWord& w : words)
    out.push_back(AnsiToUtf8(w.Word) + "|" + w.Latin + (w.Replaceable ? "|replaced" : "|kept"));
  return out;
}

TEST(LookAlike, TheTablePairsTwelveLettersInBothCasesAndNothingElse) {
  const AnsiString latin = "ABCEHKMOPTXYabcehkmoptxy";
  const AnsiString cyrillic = "АВСЕНКМОРТХУавсенкмортху"_a;
  for (std::size_t i = 0; i < latin.size(); ++i) {
    EXPECT_EQ(CyrillicLookAlike(latin[i]), cyrillic[i]) << latin[i];
    EXPECT_EQ(LatinLookAlike(cyrillic[i]), latin[i]) << latin[i];
    EXPECT_TRUE(IsLatinLetter(latin[i]));
    EXPECT_TRUE(IsCyrillicLetter(cyrillic[i]));
  }
  int latinPaired = 0, cyrillicPaired = 0;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (CyrillicLookAlike(c)) {
      ++latinPaired;
      EXPECT_TRUE(IsLatinLetter(c)) << b;
      EXPECT_TRUE(IsCyrillicLetter(CyrillicLookAlike(c))) << b;
    }
    if (LatinLookAlike(c)) ++cyrillicPaired;
  }
  EXPECT_EQ(latinPaired, 24);
  EXPECT_EQ(cyrillicPaired, 24);
  for (char c : AnsiString("DFGIJLNQRSUVWZdfgijlnqrsuvwz019 -.")) EXPECT_EQ(CyrillicLookAlike(c), 0) << c;
  for (char c : "БГДЁЖЗИЙЛПФЦЧШЩЪЫЬЭЮЯбгдёжзийлпфцчшщъыьэюя"_a) EXPECT_EQ(LatinLookAlike(c), 0);
  // Ё and the letters of the other Cyrillic alphabets of the page are Cyrillic letters too.
  for (char c : "ЁёІіЇїЄєЎўҐґ"_a) EXPECT_TRUE(IsCyrillicLetter(c));
  for (char c : "09 -.№_"_a) EXPECT_FALSE(IsCyrillicLetter(c) || IsLatinLetter(c)) << c;
}

TEST(LookAlike, FoldingReadsEveryLookAlikeAsItsCyrillicLetter) {
  const AnsiString typed = "Гусев"_a + "a M" + "ария Петр"_a + "o" + "вна, 4506"_a;
  EXPECT_EQ(FoldLookAlikes(typed), "Гусева Мария Петровна, 4506"_a);
  EXPECT_EQ(FoldLookAlikes("Гусева Мария Петровна"_a), "Гусева Мария Петровна"_a);
  // Capitals typed then lower-cased by the name rule fold as the capitals would.
  EXPECT_EQ(FoldLookAlikes("Ни"_a + "h" + "а"_a), "Нина"_a);
  // Words wholly Latin fold too: the two sides of a comparison fold alike.
  EXPECT_EQ(FoldLookAlikes("Smith"), "Sм"_a + "i" + "тн"_a);
  EXPECT_EQ(FoldLookAlikes(""), "");
}

TEST(LookAlike, AMixedNameWordIsFoundWithItsLatinLettersAndReplacedWordByWord) {
  const AnsiString names = "Гусев"_a + "a M" + "ария Петр"_a + "o" + "вна"_a;
  EXPECT_EQ(Words(MixedWords(names, tkWords)),
            (std::vector<std::string>{"Гусевa|a|replaced", "Mария|M|replaced", "Петрoвна|o|replaced"}));
  EXPECT_EQ(ReplaceLookAlikes(names, tkWords), "Гусева Мария Петровна"_a);
  // Each Latin letter once, in the order met.
  EXPECT_EQ(Words(MixedWords("П"_a + "e" + "тр"_a + "o" + "вн"_a + "ao", tkWords)),
            std::vector<std::string>{"Пeтрoвнao|eoa|replaced"});

  // Words wholly Latin or wholly Cyrillic ask nothing and stay as they are.
  const AnsiString plain = "John Smith, ул. Ленина, д. 5A, кв. 7б, CAXAP"_a;
  EXPECT_TRUE(MixedWords(plain, tkWords).empty());
  EXPECT_EQ(ReplaceLookAlikes(plain, tkWords), plain);
  // A hyphen, a blank, a digit or a dot ends a word: only the part that mixes is replaced.
  const AnsiString address = "ул.Smith-Л"_a + "e" + "нина,5C"_a + " 1-я Mайская"_a;
  EXPECT_EQ(Words(MixedWords(address, tkWords)),
            (std::vector<std::string>{"Лeнина|e|replaced", "Mайская|M|replaced"}));
  EXPECT_EQ(ReplaceLookAlikes(address, tkWords), "ул.Smith-Ленина,5C 1-я Майская"_a);

  // A Latin letter that looks like no Cyrillic one is named, and cannot be replaced; in a word
  // with look-alikes as well, the look-alikes are.
  EXPECT_EQ(Words(MixedWords("Гусе"_a + "v" + "а"_a, tkWords)), std::vector<std::string>{"Гусеvа|v|kept"});
  EXPECT_EQ(ReplaceLookAlikes("Гусе"_a + "v" + "а"_a, tkWords), "Гусе"_a + "v" + "а"_a);
  EXPECT_EQ(ReplaceLookAlikes("Г"_a + "y" + "ce" + "в"_a + "q", tkWords), "Гусев"_a + "q");
  // What the name rule makes of a capital typed in the Latin layout is replaced as the capital.
  EXPECT_EQ(ReplaceLookAlikes("Ни"_a + "h" + "а"_a, tkWords), "Нина"_a);
}

TEST(LookAlike, ADocumentsWordIsReplacedOnlyWhenItCannotBeLatinAndARomanNumeralStandsApart) {
  // A birth certificate's series, with and without its hyphen or blank: a Roman numeral of
  // Latin capitals before Russian letters mixes nothing.
  for (const AnsiString& series : {"IV-АБ"_a, "IVАБ"_a, "XIIЮЖ"_a, "LXIVМЮ"_a, "AB"_a, "АВ"_a})
    EXPECT_TRUE(MixedWords(series, tkDocument).empty()) << AnsiToUtf8(series);
  // Read as words, the same series is one word that mixes.
  EXPECT_EQ(Words(MixedWords("IVАБ"_a, tkWords)), std::vector<std::string>{"IVАБ|IV|kept"});
  // «Б» is no Latin letter: the series is Russian, its «A» is replaced.
  EXPECT_EQ(Words(MixedWords("A"_a + "Б 123456"_a, tkDocument)), std::vector<std::string>{"AБ|A|replaced"});
  EXPECT_EQ(ReplaceLookAlikes("A"_a + "Б 123456"_a, tkDocument), "АБ 123456"_a);
  // Every letter has a look-alike in the other alphabet: a foreign document's Latin series
  // with a Cyrillic letter in it is as likely, and nothing is replaced.
  EXPECT_EQ(Words(MixedWords("А"_a + "B", tkDocument)), std::vector<std::string>{"АB|B|kept"});
  EXPECT_EQ(ReplaceLookAlikes("А"_a + "B", tkDocument), "А"_a + "B");
  // A Roman numeral begun with a Cyrillic «Х» is one mixed word, not replaced.
  EXPECT_EQ(Words(MixedWords("Х"_a + "IV" + "АБ"_a, tkDocument)), std::vector<std::string>{"ХIVАБ|IV|kept"});
  EXPECT_TRUE(MixedWords("1234 567890", tkDocument).empty());
}

TEST(LookAlike, TheTextsReadAreTheNamesTheAddressAndTheDocumentsOfBothRegisters) {
  std::vector<std::string> fields;
  for (const TReadText& t : ReadTexts()) fields.push_back(std::string(t.Field));
  EXPECT_EQ(fields, (std::vector<std::string>{"LNAME", "FNAME", "MNAME", "ADDRESS", "SDOC", "NDOC", "CHLNAME",
                                              "CHFNAME", "CHMNAME", "CHNDOC", "CHSDOC", "BSDOC", "BNDOC"}));
  ASSERT_NE(FindReadText("chlname"), nullptr);
  EXPECT_EQ(AnsiString(FindReadText("chlname")->Name), "фамилия ребенка"_a);
  EXPECT_EQ(FindReadText("CHNDOC")->Kind, tkDocument);
  EXPECT_EQ(FindReadText("ADDRESS")->Kind, tkWords);
  EXPECT_EQ(FindReadText("FIO"), nullptr);
  EXPECT_EQ(FindReadText("SUM"), nullptr);

  // A record's fields with mixed words, in the card's order; the last text given for a field
  // counts; fields the rule does not read are passed over.
  const std::vector<std::pair<AnsiString, AnsiString>> values = {
      {"MNAME", "Петр"_a + "o" + "вна"_a}, {"LNAME", "Гусев"_a + "a"}, {"FIO", "Гусев"_a + "a"},
      {"FNAME", "M" + "ария"_a},           {"FNAME", "Мария"_a},       {"SDOC", "4506"},
      {"chndoc", "I-"_a + "A" + "Б"_a}};
  std::vector<std::string> found;
  for (const TMixedField& f : MixedFields(values))
    found.push_back(std::string(f.Text->Field) + ":" + Words(f.Words).front());
  EXPECT_EQ(found, (std::vector<std::string>{"LNAME:Гусевa|a|replaced", "MNAME:Петрoвна|o|replaced",
                                             "CHNDOC:AБ|A|replaced"}));
  EXPECT_TRUE(MixedFields({{"LNAME", "Гусева"_a}, {"SDOC", "AB"}}).empty());
}

}  // namespace
