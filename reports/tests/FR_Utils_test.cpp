/*
 * Checks the report engine's low-level helpers: how strings, words, integers and memos are encoded
 * in streams, how font styles map to integers, and how components are found by dotted path. The
 * stream encoding has a current form, an older zero-terminated form chosen by the global
 * frVersion, refusals to write, and read errors. Stream tests write into a TStringStream, compare
 * the raw bytes, rewind and read back, so each reader must consume exactly what its writer
 * produced. Tests that change frVersion or the global component finder restore them before ending,
 * because both are shared by every later test.
 */
#include "reports/FR_Utils.h"

#include <gtest/gtest.h>

#include "framework/base/Text.h"
#include "reports/FR_Intf.h"

namespace {

// Builds a byte string from small integers so expected stream contents can be written literally,
// including zero bytes that would end a C string literal.
AnsiString Bytes(std::initializer_list<int> b) {
  AnsiString s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// Refills the caller's list and returns it, so a memo can be built inline inside a write call.
TStringList* Lines(std::initializer_list<const char*> lines, TStringList& list) {
  list.Clear();
  for (const char* l : lines) list.Add(l);
  return &list;
}

// Restores the stream version after a test that reads old streams.
struct VersionGuard {
  ~VersionGuard() { frVersion = frCurrentVersion; }
};

TEST(StreamEncoding, StringsAreLengthPrefixedAndZeroTerminated) {
  TStringStream s;
  frWriteString(s, "abc");
  frWriteString(s, "");
  frWriteString(s, "Ёж"_a);
  // Each string is a two-byte little-endian length, the bytes, then a zero: "abc" gives 3, 0, the
  // letters, 0, and the empty string still takes three bytes.
  EXPECT_EQ(s.DataString(), Bytes({3, 0, 'a', 'b', 'c', 0, 0, 0, 0, 2, 0, 0xA8, 0xE6, 0}));
  s.SetPosition(0);
  EXPECT_EQ(frReadString(s), "abc");
  EXPECT_EQ(frReadString(s), "");
  EXPECT_EQ(frReadString(s), "Ёж"_a);
  EXPECT_EQ(s.Position(), s.Size());

  TStringStream n;
  frWriteWord(n, 0x1234);
  frWriteInt(n, -2);
  // Words and integers are little-endian, and -2 as a 32-bit integer is FE FF FF FF.
  EXPECT_EQ(n.DataString(), Bytes({0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF}));
  n.SetPosition(0);
  EXPECT_EQ(frReadWord(n), 0x1234);
}

TEST(StreamEncoding, MemosCountLinesAndTerminateEachLine) {
  TStringList memo, back;
  TStringStream s;
  frWriteMemo(s, *Lines({"a", "bc"}, memo));
  frWriteMemo(s, *Lines({}, memo));
  frWriteMemo(s, *Lines({"x", ""}, memo));
  // A memo is a two-byte line count, then each line as a length-prefixed string that ends in 13,
  // except the last line, which ends in 0. An empty memo is the count 0 followed by a single 0.
  EXPECT_EQ(s.DataString(), Bytes({2, 0, 1, 0, 'a', 13, 2, 0, 'b', 'c', 0,  //
                                   0, 0, 0,                                 //
                                   2, 0, 1, 0, 'x', 13, 0, 0, 0}));
  s.SetPosition(0);
  back.Add("old line");  // reading replaces the lines
  frReadMemo(s, back);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[0], "a");
  EXPECT_EQ(back[1], "bc");
  frReadMemo(s, back);
  EXPECT_EQ(back.Count(), 0);
  frReadMemo(s, back);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[1], "");
  EXPECT_EQ(s.Position(), s.Size());
}

TEST(StreamEncoding, OlderStreamsAreZeroTerminated) {
  VersionGuard guard;
  TStringList memo;
  // The older form has no lengths: a string ends at 0, memo lines end at 13 and a memo ends at 0.
  // So 13, 13, 0 reads as two empty lines, and a lone 0 reads as an empty memo.
  TStringStream s(Bytes({'a', 'b', 0, 'l', '1', 13, 'l', '2', 13, 0, 13, 13, 0, 0, 'n', 'e', 'x', 't', 0}));
  // Set after the stream is built, since the plain readers choose their format from frVersion at
  // each call.
  frVersion = 22;
  EXPECT_EQ(frReadString(s), "ab");
  frReadMemo(s, memo);  // the empty last line is not a line
  ASSERT_EQ(memo.Count(), 2);
  EXPECT_EQ(memo[0], "l1");
  EXPECT_EQ(memo[1], "l2");
  frReadMemo(s, memo);
  EXPECT_EQ(memo.Count(), 2);
  frReadMemo(s, memo);
  EXPECT_EQ(memo.Count(), 0);
  EXPECT_EQ(frReadString22(s), "next");
  // The forms can also be asked for by name whatever the version.
  TStringStream c(Bytes({1, 0, 'z', 0}));
  EXPECT_EQ(frReadString23(c), "z");
  // Old string readers grow past any buffer step.
  AnsiString longText(10000, 'q');
  TStringStream l(longText + '\0');
  EXPECT_EQ(frReadString22(l), longText);
}

TEST(StreamEncoding, WritersRefuseWhatSixteenBitsCannotSay) {
  TStringStream s;
  // 65536 bytes do not fit the two-byte length; 65535, written below, still does.
  EXPECT_THROW(frWriteString(s, AnsiString(65536, 'x')), EWriteError);
  TStringList memo;
  memo.Add("short");
  memo.Add(AnsiString(70000, 'y'));
  EXPECT_THROW(frWriteMemo(s, memo), EWriteError);
  memo.Clear();
  for (int k = 0; k < 65536; ++k) memo.Add("");
  EXPECT_THROW(frWriteMemo(s, memo), EWriteError);
  // Each refusal throws before any byte reaches the stream, whether the overflow is one long line
  // or a line count above 65535.
  EXPECT_EQ(s.Size(), 0);  // nothing half-written
  frWriteString(s, AnsiString(65535, 'x'));
  s.SetPosition(0);
  EXPECT_EQ(frReadString(s).size(), 65535u);
}

TEST(StreamEncoding, DamagedStreamsAreErrors) {
  TStringList memo;
  // Each stream breaks one rule of the memo form: a non-last line ending in 0, a last line ending
  // in 13, an empty memo not closed by 0, or a length longer than the bytes left. Each one throws
  // EReadError.
  TStringStream wrongEnd(Bytes({2, 0, 1, 0, 'a', 0, 1, 0, 'b', 0}));  // line 1 ends with 0
  EXPECT_THROW(frReadMemo(wrongEnd, memo), EReadError);
  TStringStream lastNotZero(Bytes({1, 0, 1, 0, 'a', 13}));
  EXPECT_THROW(frReadMemo(lastNotZero, memo), EReadError);
  TStringStream emptyNotZero(Bytes({0, 0, 13}));
  EXPECT_THROW(frReadMemo(emptyNotZero, memo), EReadError);
  TStringStream shortLine(Bytes({1, 0, 9, 0, 'a'}));
  EXPECT_THROW(frReadMemo(shortLine, memo), EReadError);
  TStringStream shortString(Bytes({5, 0, 'a', 'b'}));
  EXPECT_THROW(frReadString(shortString), EReadError);
  TStringStream noZero("abc");
  EXPECT_THROW(frReadString22(noZero), EReadError);
  EXPECT_THROW(frReadMemo22(noZero, memo), EReadError);
}

TEST(FontStyle, BoldAndItalicSwapTheirBits) {
  // Italic gives 1, bold gives 2, and underline with strikeout gives 12; the loop shows the two
  // functions invert each other for every value from 0 to 15.
  EXPECT_EQ(FontStyleToInt({fsItalic}), 1);
  EXPECT_EQ(FontStyleToInt({fsBold}), 2);
  EXPECT_EQ(FontStyleToInt({fsUnderline, fsStrikeOut}), 12);
  EXPECT_EQ(IntToFontStyle(2), TFontStyles({fsBold}));
  EXPECT_EQ(IntToFontStyle(1), TFontStyles({fsItalic}));
  for (int v = 0; v < 16; ++v) EXPECT_EQ(FontStyleToInt(IntToFontStyle(v)), v);
}

TEST(ComponentPath, FindsOwnerAndTopLevelComponents) {
  TComponent owner(nullptr), form(nullptr);
  form.SetName("Form1");
  auto* a = new TComponent(&owner);
  a->SetName("dsA");
  auto* b = new TComponent(&form);
  b->SetName("Panel");
  auto* c = new TComponent(b);
  c->SetName("dsC");
  // A name without a dot is matched among the owner's own components, ignoring case.
  EXPECT_EQ(FindComponentPath(&owner, "dsa"), a);
  // A dotted path starts from a top-level component that only the global finder supplies, so with
  // no finder installed the lookup fails.
  EXPECT_EQ(FindComponentPath(&owner, "Form1.Panel"), nullptr);  // no top-level finder yet
  frSetGlobalComponentFinder(
      [&](std::string_view name) -> TComponent* { return SameText(name, "Form1") ? &form : nullptr; });
  // Once the finder yields the form, each later segment is looked up among the components owned by
  // the previous one, ignoring case. A missing segment, an unknown first name or an extra trailing
  // segment gives nullptr.
  EXPECT_EQ(FindComponentPath(&owner, "Form1.Panel"), b);
  EXPECT_EQ(FindComponentPath(&owner, "form1.panel.dsC"), c);
  EXPECT_EQ(FindComponentPath(&owner, "Form1.Nothing.dsC"), nullptr);
  EXPECT_EQ(FindComponentPath(&owner, "Form2.Panel"), nullptr);
  EXPECT_EQ(FindComponentPath(&owner, "Form1.Panel.dsC.x"), nullptr);
  EXPECT_EQ(FindComponentPath(nullptr, "dsA"), nullptr);
  // The finder is global and refers to a form destroyed at the end of this test, so it is cleared
  // here.
  frSetGlobalComponentFinder(nullptr);
}

}  // namespace
