// Memo text: values and their formats, bracket expansion, wrapping and hyphenation, heights, and
// writing into prepared pages.
#include "framework/base/DateTime.h"
#include "framework/base/Text.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/WinConsts.h"
#include "reports/tests/FrTestSupport.h"

namespace {

using namespace frtest;

// Fixture for item values: the report answers each name from `values`, and the memo on its one
// page is the current view, so tests that set the memo's Format or Flags change what
// InternalGetValue returns.
class MemoValues : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CurReport = &report;
    // The asked name is upper-cased before the look-up, so keys in `values` must be upper case; an
    // unknown name leaves `v` untouched.
    report.OnGetValue = [this](const AnsiString& name, Variant& v) {
      auto it = values.find(AnsiUpperCase(name));
      if (it != values.end()) v = it->second;
    };
    report.Pages().Add()->Add(memo = new TfrMemoView);
    memo->Name = "Memo1";
    CurView = memo;
  }
  AnsiString Item(const AnsiString& item) {
    AnsiString r;
    // `r` starts empty, so an item that yields nothing comes back as "".
    report.InternalGetValue(item, r);
    return r;
  }
  // Replaces the memo's lines, expands them and returns the expanded text with every line ended by
  // "\r\n".
  AnsiString Expanded(std::initializer_list<const char*> lines) {
    memo->Memo.Clear();
    for (const char* l : lines) memo->Memo.Add(l);
    memo->ExpandMemo();
    return memo->ExpandedMemo.Text();
  }
  TfrReport report{nullptr};
  TfrMemoView* memo = nullptr;
  std::map<AnsiString, Variant> values;
};

TEST_F(MemoValues, InlineFormatsOfNumbers) {
  values["X"] = 1234.5;
  // "#10,2" is kind 1 with two decimals and a comma: 1234.5 becomes "1234,50".
  EXPECT_EQ(Item("X #10,2"), "1234,50");
  // After "#N" the digits past the separator give the decimals: "00" spells 0, so 1234.5 rounds to
  // "1235".
  EXPECT_EQ(Item("X #N0,00"), "1235") << "decimals are the number the digits spell";
  EXPECT_EQ(Item("X #N0.00"), "1235");
  EXPECT_EQ(Item("X #N##0.00"), "1234.50");
  EXPECT_EQ(Item("X #N#,##0.00"),
            "1\xA0"
            "234.50");
  EXPECT_EQ(Item("X #N"), "1235") << "a lone N: kind 0, no decimals";
  EXPECT_EQ(Item("X #3-1"), "1234-5");
  EXPECT_EQ(Item("X"), "1234.5") << "the memo's own format is text";
  EXPECT_EQ(Item("X #Q"), "1234.5") << "an unknown letter keeps the memo's format";
  // Kind 1 with three decimals and a comma; "#Q" is not a known letter, so it falls back to this
  // format too.
  memo->Format = frMakeFormat(fcNumber, 1, 3, ',');
  EXPECT_EQ(Item("X"), "1234,500");
  EXPECT_EQ(Item("X #Q"), "1234,500");
  // Formatting with ',' must not leave the comma in the shared settings.
  EXPECT_EQ(FormatSettings().DecimalSeparator, '.') << "the program-wide separator is untouched";
}

TEST_F(MemoValues, InlineFormatsOfDatesBooleansAndQuotes) {
  values["D"] = Variant::FromDate(EncodeDate(2024, 3, 9));
  values["B"] = 1;
  values["Z"] = 0;
  EXPECT_EQ(Item("D #Ddd.mm.yyyy"), "09.03.2024");
  EXPECT_EQ(Item("D #D dd.mm.yyyy"), " 09.03.2024") << "everything after the letter is the pattern";
  // With "#B" a true value takes the text after ';' and a false one the text before it; lower-case
  // "b" works the same.
  EXPECT_EQ(Item("B #Bno;yes"), "yes");
  EXPECT_EQ(Item("Z #bno;yes"), "no");
  // " #" inside quotes belongs to the expression.
  EXPECT_EQ(Item("'a #1'"), "a #1");
  EXPECT_EQ(Item("'a #1' + 'b' #Q"), "a #1b");
  values["S"] = "not a date";
  // A date pattern on a value that is not a date returns the value unchanged.
  EXPECT_EQ(Item("S #Ddd.mm.yyyy"), "not a date");
}

TEST_F(MemoValues, FormatNumbersByKindAndCategory) {
  const Variant v = 1234.567;
  // Kinds 0 and 1 give plain decimals with '.' or the chosen separator, kind 2 groups thousands
  // with no decimals, and kind 3 groups with decimals.
  EXPECT_EQ(frFormatValue(v, frMakeFormat(fcNumber, 0, 2, '.'), ""), "1234.57");
  EXPECT_EQ(frFormatValue(v, frMakeFormat(fcNumber, 1, 1, ','), ""), "1234,6");
  EXPECT_EQ(frFormatValue(v, frMakeFormat(fcNumber, 2, 0, '.'), ""),
            "1\xA0"
            "235");
  EXPECT_EQ(frFormatValue(v, frMakeFormat(fcNumber, 3, 2, ','), ""),
            "1\xA0"
            "234,57");
  // Null, blank text and kinds above 4 all format to an empty string, while text that is not a
  // number passes through as it is.
  EXPECT_EQ(frFormatValue(v, frMakeFormat(fcNumber, 5, 2, '.'), ""), "") << "kinds above 4 give nothing";
  EXPECT_EQ(frFormatValue(Null(), frMakeFormat(fcNumber, 1, 2, '.'), ""), "");
  EXPECT_EQ(frFormatValue("  ", 0, ""), "");
  EXPECT_EQ(frFormatValue(true, frMakeFormat(fcBoolean, 1, 0, 0), ""), "Yes");
  EXPECT_EQ(frFormatValue(0, frMakeFormat(fcBoolean, 3, 0, 0), ""), "False");
  EXPECT_EQ(frFormatValue(Variant::FromDate(EncodeDate(2024, 3, 9)), frMakeFormat(fcDate, 1, 0, 0), ""),
            "03.09.2024");
  EXPECT_EQ(frFormatValue(Variant::FromDate(EncodeTime(7, 5, 3, 0)), frMakeFormat(fcTime, 1, 0, 0), ""),
            "7:05:03");
  EXPECT_EQ(frFormatValue("abc", frMakeFormat(fcNumber, 1, 2, '.'), ""), "abc");
}

TEST_F(MemoValues, HideZerosBlanksNumbersOnly) {
  // Only numeric zeros are blanked: 0 and 0.0 (even with "#N0.00") give "", the string "0" stays.
  memo->Flags |= flHideZeros;
  values["N"] = 0;
  values["S"] = "0";
  values["F"] = 0.0;
  EXPECT_EQ(Item("N"), "");
  EXPECT_EQ(Item("F #N0.00"), "");
  EXPECT_EQ(Item("S"), "0");
  // While aggregates are collected nothing is formatted.
  frNoFormatting = true;
  AnsiString r = "kept";
  report.InternalGetValue("S", r);
  EXPECT_EQ(r, "kept");
}

TEST_F(MemoValues, BracketsExpandOnceAndQuotesProtectThem) {
  values["A"] = 1;
  values["B"] = 2;
  values["L"] = "[A]";
  values[" 'A]B' "] = "Q";
  values["M"] = "one\r\ntwo";
  values["E"] = "";
  EXPECT_EQ(Expanded({"[A] and [B]"}), "1 and 2\r\n");
  // L's value "[A]" is inserted as is and not expanded a second time.
  EXPECT_EQ(Expanded({"x [L] y"}), "x [A] y\r\n") << "inserted values are not scanned again";
  EXPECT_EQ(Expanded({"x [ 'a]b' ] y"}), "x Q y\r\n");
  EXPECT_EQ(Expanded({"a [b", "[A] [B"}), "a [b\r\n1 [B\r\n") << "an unclosed bracket is text";
  // Four lines in, four out: the first empty line stays, [M] splits into two lines, and the line
  // holding only the empty [E] is dropped.
  EXPECT_EQ(Expanded({"", "[M]", "[E]", "z"}), "\r\none\r\ntwo\r\nz\r\n");
  // The outer brackets take "[A] + [B]" as one expression, 1 + 2 = 3.
  EXPECT_EQ(Expanded({"[[A] + [B]]"}), "3\r\n") << "inner brackets belong to the expression";
  // flTextOnly switches expansion off, so brackets stay as text.
  memo->Flags |= flTextOnly;
  EXPECT_EQ(Expanded({"[A]"}), "[A]\r\n");
  AnsiString tag = "p[A]q[B]";
  // ExpandTag runs the same expansion on a string in place.
  memo->ExpandTag(tag);
  EXPECT_EQ(tag, "p1q2");
}

class MemoLayout : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    memo.SetBounds(0, 0, 0, 100);
  }
  // Wraps one line into a memo whose text area is `chars` characters of 7 pixels.
  std::vector<AnsiString> Wrap(const AnsiString& text, int chars, Word flags = flWordWrap) {
    memo.Flags = flags;
    memo.Width = chars * 7 + 2 * memo.GapX;
    memo.ExpandedMemo.Clear();
    memo.ExpandedMemo.Add(text);
    memo.WrapText();
    std::vector<AnsiString> lines;
    // WrappedLines is static, so the lines are copied out before the next wrap overwrites them.
    for (int i = 0; i < TfrMemoView::WrappedLines().Count(); ++i) {
      AnsiString l = TfrMemoView::WrappedLines().Get(i);
      for (char& c : l)
        if (c == frParagraphMark) c = '|';
      lines.push_back(l);
    }
    return lines;
  }
  FixedMeasurer measurer;
  TfrMemoView memo;
};

using Lines = std::vector<AnsiString>;

TEST_F(MemoLayout, WordWrapBreaksAtBlanksDelimitersOrCharacters) {
  // At 7 characters "aaa bbb" fits exactly and the blank before "ccc" is where the line breaks.
  EXPECT_EQ(Wrap("aaa bbb ccc", 7), (Lines{"aaa bbb", "ccc|"}));
  EXPECT_EQ(Wrap("aaa bbb ccc", 20), (Lines{"aaa bbb ccc|"}));
  // No blank: the break comes after the comma; "defghij" has none, so it is cut at five
  // characters.
  EXPECT_EQ(Wrap("abc,defghij", 5), (Lines{"abc,", "defgh", "ij|"})) << "after the delimiter, else cut";
  EXPECT_EQ(Wrap("abcdefghij", 4), (Lines{"abcd", "efgh", "ij|"}));
  EXPECT_EQ(Wrap("one\r\ntwo\r\n", 20), (Lines{"one|", "two|"}));
  EXPECT_EQ(Wrap("aaa bbb ccc", 7, 0), (Lines{"aaa bbb ccc|"})) << "without WordWrap nothing breaks";
  // Narrower than one character: every character stands alone, and no line is empty.
  const Lines narrow = Wrap("abc de", 0);
  EXPECT_EQ(narrow, (Lines{"a", "b", "c", "d", "e|"}));
}

// Wrapping guesses where to measure from the widths of single characters; a wrong guess costs
// measurements, never a different break.
TEST_F(MemoLayout, WrappingDoesNotDependOnTheCharacterWidthGuess) {
  class Misguessing : public FixedMeasurer {
   public:
    explicit Misguessing(int guess) : FGuess(guess) {}
    // Every character is claimed to be `guess` pixels wide, while the true widths stay 7.
    int CharWidth(unsigned char) override { return FGuess; }

   private:
    int FGuess;
  };
  const AnsiString text = "g. Gomel, ul. Sovetskaya, d. 123, kv. 45; abcdefghijklmnopqrstuvwxyz end";
  for (int chars : {1, 4, 9, 17, 30}) {
    // The breaks found with the true widths are the reference for each guess.
    const Lines expected = Wrap(text, chars);
    for (int guess : {0, 1, 3, 7, 20, 500}) {
      Misguessing m(guess);
      EXPECT_EQ(Wrap(text, chars), expected) << chars << " characters, guess " << guess;
    }
  }
}

TEST_F(MemoLayout, WordBreakHyphenatesRussianWords) {
  // Each number is a position after which a hyphen may go: 4 gives "ПРОГ-", 7 gives "ПРОГРАМ-".
  EXPECT_EQ(TfrMemoView::HyphenBreaks("ПРОГРАММА"_a), (std::vector<int>{4, 7}));
  EXPECT_EQ(TfrMemoView::HyphenBreaks("программа"_a), (std::vector<int>{4, 7}));
  EXPECT_EQ(TfrMemoView::HyphenBreaks("ДОМ"_a), std::vector<int>{});
  EXPECT_EQ(TfrMemoView::HyphenBreaks("ОБЪЕКТ"_a), (std::vector<int>{3}));
  // "ПРОГ-" fits five characters, "ПРОГРАМ-" does not.
  EXPECT_EQ(Wrap("ПРОГРАММА"_a, 5, flWordWrap | flWordBreak), (Lines{"ПРОГ-"_a, "РАММА|"_a}));
  EXPECT_EQ(Wrap("ПРОГРАММА"_a, 8, flWordWrap | flWordBreak), (Lines{"ПРОГРАМ-"_a, "МА|"_a}));
  // A word without breaks is cut before the character that does not fit.
  EXPECT_EQ(Wrap("ШШШШШШ"_a, 4, flWordWrap | flWordBreak), (Lines{"ШШШШ"_a, "ШШ|"_a}));
  const Lines one = Wrap("ПРОГРАММА"_a, 0, flWordWrap | flWordBreak);
  // At zero width the nine letters stand one per line.
  EXPECT_EQ(one.size(), 9u);
}

TEST_F(MemoLayout, HeightsFollowPitchAndGaps) {
  memo.Flags = 0;
  memo.Memo.SetText("1\r\n2\r\n3\r\n4\r\n5");
  memo.Width = 200;
  // Five lines of pitch 16 plus 2 come to 82.
  EXPECT_EQ(memo.ContentHeight(), 5 * 16 + 2);
  EXPECT_EQ(memo.LinePitch, 16);
  EXPECT_EQ(memo.ExpandedMemo.Count(), 5);
  memo.Height = 100;
  EXPECT_EQ(memo.LeftoverHeight(), 4);
  EXPECT_EQ(memo.OneLineHeight(), 2 + 2 + 16);
  // The measurer sees the font at 96 pixels to the inch whatever the scale.
  EXPECT_EQ(measurer.LastFontHeight, -13);
  memo.Visible = 0;
  EXPECT_EQ(memo.ContentHeight(), 0);
  // An empty text needs no height.
  memo.Visible = 0xFFFF;
  memo.Memo.Clear();
  EXPECT_EQ(memo.ContentHeight(), 0);
}

TEST_F(MemoLayout, SuppressAndSplitWhenWritingPreparedPages) {
  TfrReport report(nullptr);
  CurReport = &report;
  std::map<AnsiString, Variant> values;
  report.OnGetValue = [&](const AnsiString& n, Variant& v) {
    if (values.count(n)) v = values[n];
  };
  memo.Memo.SetText("[V]");
  memo.Flags = flSuppress;
  memo.Width = 200;
  TMemoryStream page;
  int records = 0;
  // With flSuppress a value equal to the one written before adds nothing: A, A, B, A writes three
  // records.
  for (const char* v : {"A", "A", "B", "A"}) {
    values["V"] = v;
    const Int64 before = page.Size();
    memo.WriteToPreparedPage(page);
    records += page.Size() > before;
  }
  EXPECT_EQ(records, 3);

  // A split: ten lines, four fit; the part written ends with a mark, the rest waits.
  memo.Flags = flWordWrap;
  memo.Memo.SetText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
  // 4 * 16 + 2 + 1 = 67 pixels hold four of the ten lines.
  memo.Height = 4 * 16 + 2 + 1;
  ASSERT_EQ(memo.ContentHeight(), 10 * 16 + 2);
  memo.PreparePass = 2;
  TMemoryStream split;
  memo.WriteToPreparedPage(split);
  // The write resets PreparePass to 0, and the six lines that did not fit stay in ExpandedMemo,
  // the first ending with the mark byte.
  EXPECT_EQ(memo.PreparePass, 0);
  ASSERT_EQ(memo.ExpandedMemo.Count(), 6);
  EXPECT_EQ(memo.ExpandedMemo.Get(0), "5\x01");
  split.SetPosition(0);
  EXPECT_EQ(frReadByte(split), gtMemo);
  TfrMemoView part;
  // Prepared must be set before loading so the record is read in its prepared-page form.
  part.Prepared = true;
  part.LoadFromStream(split);
  EXPECT_EQ(part.Memo.Count(), 4);
  EXPECT_EQ(part.Memo.Get(3), "4\x01");
}

}  // namespace

namespace {

class MemoFonts : public frtest::EngineTest {};

TEST_F(MemoFonts, ArialIsMeasuredAlikeEverywhere) {
  // "Arial" 10 pt is drawn with its metric-compatible face: 13 pixels, 15 from top to bottom.
  TfrMemoView m;
  m.SetBounds(0, 0, 500, 100);
  // At 10 points the line is 21 high and the pitch 17, 2 above the 15 of the face.
  EXPECT_EQ(m.OneLineHeight(), 2 + 2 + 17);
  EXPECT_EQ(m.LinePitch, 2 + 15);
  EXPECT_EQ(frMeasurer()->TextWidth("Итого по реестру"_a), 104);
  m.CharSpacing = 3;
  m.Memo.Add("Итого по реестру"_a);
  // "Итого по реестру" has 16 characters, and each gets the 3 pixels of CharSpacing.
  EXPECT_EQ(m.TextWidth(), 104 + 3 * 16 + 1 + 4 + 1) << "the extra pixels follow every character";
}

TEST_F(MemoFonts, JustifiedLinesFillTheWidthButParagraphEndsDoNot) {
  frDocMode = dmPrinting;
  TfrMemoView m;
  m.SetBounds(0, 0, 200, 100);
  m.Alignment = frtaJustify;
  m.Memo.Add("один два три четыре пять шесть семь восемь"_a);
  TMetafile mf;
  mf.SetWidth(300);
  mf.SetHeight(200);
  {
    // The canvas ends at the closing brace, before the records are read.
    TMetafileCanvas c(&mf, nullptr);
    m.Draw(&c);
  }
  std::vector<TMetafileRecord> texts;
  for (const TMetafileRecord& r : mf.Records())
    if (r.Type == EMR_EXTTEXTOUTW) texts.push_back(r);
  ASSERT_GE(texts.size(), 2u);
  // The first line starts at the left gap of 2 and, being wrapped, stretches to 199; the
  // paragraph's last line is not stretched, and consecutive lines are 17 apart, the pitch.
  EXPECT_EQ(texts[0].Bounds.Left, 2);
  EXPECT_EQ(texts[0].Bounds.Right, 200 + 1 - 2) << "a wrapped line reaches the right gap";
  EXPECT_LT(texts.back().Bounds.Right, 150) << "the paragraph's last line keeps its width";
  EXPECT_EQ(texts[1].Bounds.Top - texts[0].Bounds.Top, 17);
}

}  // namespace
