// Memo text: bracket expansion, the highlight, wrapping to the memo's width and the
// hyphenation of Russian words.
#include <algorithm>
#include <cmath>

#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Pars.h"
#include "reports/FR_Report.h"
#include "reports/FR_TextMeasure.h"
#include "reports/FR_Utils.h"

namespace {

TStringList gWrapped;
int gTextHeight = 0;
// The running position of the wrap being made.
int gPitch = 0;

bool IsBreak(char c) { return c == '\n' || c == '\r'; }
bool IsDelimiter(char c) { return c == ' ' || c == ',' || c == '-' || c == '.' || c == '/'; }

// Whether the bracket group the scanner found from `start` to `finish` is closed: an unclosed
// group runs to the last character, so scanning the text with one more character shows it.
bool BracketClosed(std::string_view s, int start, int finish) {
  if (finish < static_cast<int>(s.size()) - 1) return true;
  if (s.empty() || s.back() != ']') return false;
  AnsiString longer(s);
  longer += ' ';
  int st = start, fin = start;
  GetBracketedText(longer, st, fin);
  return fin == finish;
}

AnsiString WithoutMarks(std::string_view s) {
  AnsiString r;
  r.reserve(s.size());
  for (char c : s)
    if (c != frParagraphMark) r += c;
  return r;
}

}  // namespace

// ---- Brackets --------------------------------------------------------------------------------------

void TfrView::ExpandTag(AnsiString& Text) {
  std::size_t p = 0;
  while ((p = Text.find('[', p)) != AnsiString::npos) {
    int start = static_cast<int>(p), finish = start;
    const AnsiString expr = GetBracketedText(Text, start, finish);
    // An unclosed "[" (and everything after it) is text.
    if (finish == start || !BracketClosed(Text, start, finish)) return;
    AnsiString value;
    if (CurReport) CurReport->InternalGetValue(expr, value);
    Text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(finish - start + 1), value);
    p = static_cast<std::size_t>(start) + value.size();
  }
}

void TfrMemoView::ExpandMemo() {
  ExpandedMemo.Clear();
  TStringList pieces;
  for (int i = 0; i < Memo.Count(); ++i) {
    AnsiString line = Memo.Get(i);
    if (line.empty()) {
      ExpandedMemo.Add(AnsiString());
      continue;
    }
    if (!(Flags & flTextOnly)) ExpandTag(line);
    // The line joins the list's text: a value holding line breaks makes several lines, and a line
    // that expanded to nothing adds none.
    pieces.SetText(line);
    ExpandedMemo.AddStrings(pieces);
  }
}

// ---- Highlight ---------------------------------------------------------------------------------------

void TfrMemoView::SaveLook() {
  FSavedFont.Assign(&Font);
  FSavedFill = FillColor;
}

void TfrMemoView::RestoreLook() {
  Font.Assign(&FSavedFont);
  FillColor = FSavedFill;
}

void TfrMemoView::ApplyHighlight() {
  if (Trim(HighlightStr).empty()) return;
  const Variant v = CurReport ? CurReport->Calc(HighlightStr) : frParser().Calc(HighlightStr);
  if (frIsZero(v)) return;
  Font.SetStyle(IntToFontStyle(Highlight.FontStyle));
  Font.SetColor(Highlight.FontColor);
  FillColor = Highlight.FillColor;
}

// ---- Wrapping ----------------------------------------------------------------------------------------

TStringList& TfrMemoView::WrappedLines() { return gWrapped; }

int TfrMemoView::LastTextHeight() { return gTextHeight; }

void TfrMemoView::SetMeasureFont(bool rotated) {
  TFont f;
  f.Assign(&Font);
  f.SetHeight(-static_cast<int>(Round(Font.Size() * 96.0 / 72.0)));
  if (rotated) f.SetOrientation(900);
  frMeasurer()->SetFont(f, CharSpacing);
}

void TfrMemoView::OutputLine(std::string_view Text, bool Paragraph, int& Position) {
  AnsiString line(Text);
  if (Paragraph) line += frParagraphMark;
  gWrapped.Add(line);
  Position += gPitch;
}

void TfrMemoView::WrapText() {
  const bool vertical = (Alignment & frtaVertical) != 0;
  SetMeasureFont(vertical);
  TfrTextMeasurer* m = frMeasurer();
  gWrapped.Clear();
  gPitch = LineSpacing + m->FontHeight();
  const int maxWidth = vertical ? Height - 2 * GapY : Width - 2 * GapX;
  int position = vertical ? Left + GapX : Top + GapY;
  const bool oneExpression = frDocMode == dmDesigning && !vertical && ExpandedMemo.Count() == 1 &&
                             !ExpandedMemo.Get(0).empty() && ExpandedMemo.Get(0)[0] == '[' &&
                             m->TextWidth(WithoutMarks(ExpandedMemo.Get(0))) > maxWidth;
  if (oneExpression) {
    OutputLine(ExpandedMemo.Get(0), true, position);
  } else {
    for (int i = 0; i < ExpandedMemo.Count(); ++i) {
      const AnsiString line = ExpandedMemo.Get(i);
      if (Prewrapped) {
        gWrapped.Add(line);
        position += gPitch;
      } else if (Flags & flWordWrap) {
        WrapLine(line, maxWidth, position);
      } else {
        OutputLine(line, true, position);
      }
    }
  }
  gTextHeight = vertical ? position - Left + GapX : position - Top + GapY;
  LinePitch = gPitch;
}

void TfrMemoView::WrapLine(const AnsiString& Line, int MaxWidth, int& Position) {
  TfrTextMeasurer* m = frMeasurer();
  const int len = static_cast<int>(Line.size());
  // 1-based access, as the positions below count.
  auto at = [&](int i) { return Line[static_cast<std::size_t>(i - 1)]; };
  auto part = [&](int from, int to) {  // characters from..to inclusive
    if (to < from) return std::string_view();
    return std::string_view(Line).substr(static_cast<std::size_t>(from - 1),
                                         static_cast<std::size_t>(to - from + 1));
  };
  auto width = [&](std::string_view t) { return m->TextWidth(t); };
  const bool oneParagraph = Line.find_first_of("\r\n") == AnsiString::npos;
  if (oneParagraph && (len <= 1 || width(Line) <= MaxWidth)) {
    OutputLine(Line, true, Position);
    return;
  }
  int s = 1, b = 1, i = 1;
  while (i <= len) {
    bool tooWide = false;  // the segment s..i is known to be too wide
    // The segment grows character by character until it is too wide. Widths grow with the
    // segment, so the first character that makes it too wide is found without measuring every
    // longer segment.
    if (!IsBreak(at(i))) {
      int limit = i;
      while (limit < len && !IsBreak(at(limit + 1))) ++limit;
      const int first = std::min(std::max(i, s + 1), limit + 1);
      // The first position too wide, or limit + 1: guessed from the widths of the characters,
      // then settled by measuring the segments on both sides of it.
      int lo = limit + 1;
      // (A line of one paragraph was measured whole and found too wide already.)
      const bool wholeLine = oneParagraph && s == 1 && limit == len;
      if (first <= limit && (wholeLine || width(part(s, limit)) > MaxWidth)) {
        int guess = 0, j = s;
        for (; j < first; ++j) guess += m->CharWidth(static_cast<unsigned char>(at(j)));
        for (; j <= limit; ++j) {
          guess += m->CharWidth(static_cast<unsigned char>(at(j)));
          if (guess > MaxWidth) break;
        }
        lo = std::clamp(j, first, limit);
        if (width(part(s, lo)) > MaxWidth) {
          while (lo > first && width(part(s, lo - 1)) > MaxWidth) --lo;
        } else {
          do ++lo;
          while (lo < limit && width(part(s, lo)) <= MaxWidth);
          // limit itself is too wide (measured above)
        }
      }
      while (lo <= limit && at(lo) == ' ') ++lo;  // only a character that is no blank ends it
      for (; i < lo; ++i)
        if (at(i) == ' ') b = i;
      if (i > len) break;
      tooWide = i <= limit;
    }
    const char c = at(i);
    if (IsBreak(c)) {
      OutputLine(part(s, i - 1), true, Position);
      while (i <= len && IsBreak(at(i))) ++i;
      s = b = i;
      if (i > len) return;  // the text ends in line breaks
      continue;
    }
    if (c != ' ' && i > s && (tooWide || width(part(s, i)) > MaxWidth)) {
      // The segment s..i is too wide: end it before i. (A single character stays on its line
      // however wide it is, so every line takes at least one character.)
      bool hyphenated = false;
      if (Flags & flWordBreak) {
        const int wordStart = at(b) == ' ' ? b + 1 : b;
        int wordEnd = wordStart;
        while (wordEnd <= len && !IsDelimiter(at(wordEnd)) && !IsBreak(at(wordEnd))) ++wordEnd;
        int accepted = -1;
        for (int k : HyphenBreaks(part(wordStart, wordEnd - 1))) {
          const int end = wordStart + k - 1;
          if (end < s) continue;
          if (width(AnsiString(part(s, end)) + "-") > MaxWidth) break;
          accepted = end;
        }
        if (accepted >= 0) {
          b = accepted;
          OutputLine(AnsiString(part(s, b)) + "-", false, Position);
          hyphenated = true;
        }
      }
      if (!hyphenated) {
        if (b == s && at(b) != ' ') {
          // No blank in the segment: break after the last delimiter, else before i.
          int j = i;
          while (j > s + 1 && !IsDelimiter(at(j - 1))) --j;
          b = (j > s + 1 || (j == s + 1 && IsDelimiter(at(s)))) ? j : i;
        }
        // A blank at b is dropped; otherwise the next segment starts at b.
        if (b - 1 >= s) OutputLine(part(s, b - 1), false, Position);
        if (at(b) != ' ') --b;
      }
      s = b + 1;
      b = s;
    }
    if (i <= len && at(i) == ' ') b = i;
    ++i;
  }
  if (s <= len) OutputLine(part(s, len), true, Position);
}

std::vector<int> TfrMemoView::HyphenBreaks(std::string_view Word) {
  std::vector<int> breaks;
  const AnsiString w = AnsiUpperCase(Word);
  const int n = static_cast<int>(w.size());
  if (n < 4) return breaks;
  static const AnsiString vowels = "АЕЁИОУЫЭЮЯЪЬ"_a;
  static const AnsiString signs = "ЪЬ"_a;
  auto at = [&](int k) { return w[static_cast<std::size_t>(k - 1)]; };
  auto V = [&](int k) { return vowels.find(at(k)) != AnsiString::npos; };
  auto S = [&](int k) { return signs.find(at(k)) != AnsiString::npos; };
  for (int k = 2; k <= n - 2; ++k) {
    const bool ok = (V(k) && V(k + 1)) || (V(k) && !V(k + 1) && V(k + 2)) ||
                    (!V(k) && !V(k + 1) && !S(k + 1) && V(k + 2));
    if (ok) breaks.push_back(k);
  }
  return breaks;
}
