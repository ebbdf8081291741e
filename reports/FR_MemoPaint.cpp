// Memo heights for the band loop, writing into a prepared page, and drawing.
#include <cmath>

#include "framework/base/Format.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinConsts.h"
#include "reports/FR_Band.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Report.h"
#include "reports/FR_TextMeasure.h"
#include "reports/FR_Utils.h"
#include "reports/FR_Views.h"

namespace {

// Rounds through Round and converts to int; used wherever scaled or fractional sizes such as
// FrameWidth become pixels.
int R(double v) { return static_cast<int>(Round(v)); }

// True when any line holds the paragraph mark anywhere, not only at its end; Draw uses it to set
// Prewrapped, and a split uses it to decide whether to add a lone mark line.
bool HasMark(const TStrings& list) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.Get(i).find(frParagraphMark) != AnsiString::npos) return true;
  return false;
}

// The text a line paints: without its end-of-paragraph mark; Paragraph tells whether it had one.
AnsiString LineText(const AnsiString& line, bool& Paragraph) {
  // Every mark is removed, but Paragraph is set only by a mark in the last place: "ab\x01" gives
  // "ab" with Paragraph true, and "\x01" gives "" with Paragraph true.
  Paragraph = !line.empty() && line.back() == frParagraphMark;
  AnsiString t;
  for (char c : line)
    if (c != frParagraphMark) t += c;
  return t;
}

// Thin wrappers over the GDI calls on the canvas handle; SetJustification(canvas, 0, 0) clears the
// spacing a justified line set.
void SetCharacterExtra(TCanvas* canvas, int extra) { SetTextCharacterExtra(canvas->Handle(), extra); }
void SetJustification(TCanvas* canvas, int extra, int blanks) {
  SetTextJustification(canvas->Handle(), extra, blanks);
}

}  // namespace

// ---- Heights -----------------------------------------------------------------------------------------

int TfrMemoView::ContentHeight() {
  // Pass 1 tells the next WriteToPreparedPage to skip the script and the expansion and to reuse
  // the wrapped lines this method leaves in ExpandedMemo.
  PreparePass = 1;
  AlignInBand(frMeasureCanvas());
  RunScript();
  if (!IsVisible()) return 0;
  // The before-print handler may replace the text; brackets are expanded only when it left the
  // text unchanged, so a handler's own text is taken literally.
  ExpandedMemo.Assign(&Memo);
  const AnsiString before = ExpandedMemo.Text();
  if (CurReport) CurReport->DoBeforePrint(&ExpandedMemo, this);
  if (ExpandedMemo.Text() == before) ExpandMemo();
  // The highlight look is applied while measuring because its font style can change the widths,
  // and it is restored before returning.
  SaveLook();
  ApplyHighlight();
  BeginGeometry();
  int h = 0;
  // An empty text measures 0, with no frame or gaps; otherwise ExpandedMemo becomes the wrapped
  // lines.
  if (!ExpandedMemo.Text().empty()) {
    WrapText();
    ExpandedMemo.Assign(&WrappedLines());
    h = LastTextHeight();
  }
  EndGeometry();
  RestoreLook();
  return h;
}

// Frame on both sides plus both gaps plus one pitch: FrameWidth 1, GapY 2, LineSpacing 2 and font
// height 16 give 2 + 4 + 18 = 24.
int TfrMemoView::OneLineHeight() {
  SetMeasureFont(false);
  LinePitch = LineSpacing + frMeasurer()->FontHeight();
  return R(2 * FrameWidth) + 2 * GapY + LinePitch;
}

// The height left over below the last whole line: Height 100, frame 2, GapY 2 and pitch 18 give
// (94 % 18) + 4 + 2 = 10. A pitch of zero or less returns frame plus gaps, which avoids a modulo
// by zero.
int TfrMemoView::LeftoverHeight() {
  SetMeasureFont(false);
  LinePitch = LineSpacing + frMeasurer()->FontHeight();
  const int frame = R(2 * FrameWidth);
  if (LinePitch <= 0) return frame + 2 * GapY;
  return ((Height - frame - 2 * GapY) % LinePitch) + 2 * GapY + frame;
}

// ---- Prepared pages --------------------------------------------------------------------------------

int TfrMemoView::LinesThatFit(int Count) {
  // Lines are painted from the inner top while a whole line fits above the clipped bottom.
  const int bottom = InnerRect.Bottom - 1;
  int y = Top + GapY, n = 0;
  // Top 0, GapY 2, InnerRect.Bottom 60 and pitch 18: y runs 2, 20, 38, 56, and 56 + 18 passes 59,
  // so 3 lines fit.
  while (n < Count && y + LinePitch <= bottom) {
    y += LinePitch;
    ++n;
  }
  return n;
}

void TfrMemoView::WriteToPreparedPage(TStream& Stream) {
  AlignInBand(frMeasureCanvas());
  StopAtBottom = true;
  // Only a write with no height pass before it runs the script and expands the text itself.
  if (PreparePass == 0) {
    RunScript();
    ExpandedMemo.Assign(&Memo);
    const AnsiString before = ExpandedMemo.Text();
    if (CurReport) CurReport->DoBeforePrint(&ExpandedMemo, this);
    if (ExpandedMemo.Text() == before) ExpandMemo();
  }
  if (IsVisible()) {
    SaveLook();
    ApplyHighlight();
    TStringList full;
    int written = 0;
    if (PreparePass == 2) {
      // A split: this part keeps the lines that fit; the rest waits for the next page.
      BeginGeometry();
      full.Assign(&ExpandedMemo);
      // LinePitch is measured here when no wrap has set it yet.
      if (LinePitch <= 0) {
        SetMeasureFont(false);
        LinePitch = LineSpacing + frMeasurer()->FontHeight();
      }
      written = LinesThatFit(full.Count());
      while (ExpandedMemo.Count() > written) ExpandedMemo.Delete(ExpandedMemo.Count() - 1);
      // The lone mark makes this part pre-wrapped, so Draw paints its lines as they stand and then
      // drops the mark line.
      if (!HasMark(ExpandedMemo)) ExpandedMemo.Add(AnsiString(1, frParagraphMark));
      EndGeometry();
    }
    // Bracketed values in Tag are expanded with Format cleared; Tag itself is restored after the
    // record is written.
    const AnsiString savedTag = Tag;
    const int savedFormat = Format;
    Format = 0;
    try {
      if (Tag.find('[') != AnsiString::npos) ExpandTag(Tag);
    } catch (...) {
      Format = savedFormat;
      Tag = savedTag;
      RestoreLook();
      throw;
    }
    Format = savedFormat;
    const Byte savedAlign = BandAlign;
    AlignToCurrentBand();
    // Width alignment is dropped for memos in bands from btCrossHeader to btCrossFooter.
    if (BandAlign == baWidth && CurBand && CurBand->BandType >= btCrossHeader &&
        CurBand->BandType <= btCrossFooter)
      BandAlign = baNone;
    auto restore = [&] {
      RestoreLook();
      Tag = savedTag;
      BandAlign = savedAlign;
    };
    try {
      const AnsiString text = ExpandedMemo.Text();
      // With Suppress, a text equal to the one last written is skipped: rows "A", "A", "B" write
      // "A" and "B".
      if (!((Flags & flSuppress) && text == LastText)) {
        WritePreparedRecord(Stream);
        if (Flags & flSuppress) LastText = text;
      }
    } catch (...) {
      // A failed write restores the look, Tag and alignment and resets the pass, so the next write
      // starts anew.
      restore();
      PreparePass = 0;
      throw;
    }
    // After a split, ExpandedMemo keeps the lines from index written on; the lone mark added above
    // is not among them.
    if (PreparePass == 2) {
      ExpandedMemo.Clear();
      for (int i = written; i < full.Count(); ++i) ExpandedMemo.Add(full.Get(i));
    }
    restore();
  }
  PreparePass = 0;
}

void TfrMemoView::ExportObject() {
  TfrView::ExportObject();
  ExportMode = true;
  try {
    // With ExportMode set, Draw skips fill, frame and underlines, and PaintLines hands each line
    // to the report's ExportText instead of drawing it; the flag is cleared on both paths.
    Draw(frMeasureCanvas());
  } catch (...) {
    ExportMode = false;
    throw;
  }
  ExportMode = false;
}

// ---- Drawing ----------------------------------------------------------------------------------------

int TfrMemoView::TextWidth() {
  // Measures the unexpanded template lines, marks removed, at 96 pixels to the inch: widest 80,
  // FrameWidth 1, GapX 2 give 80 + 1 + 4 + 1 = 86.
  SetMeasureFont(false);
  TfrTextMeasurer* m = frMeasurer();
  TStringList lines;
  for (int i = 0; i < Memo.Count(); ++i) {
    bool paragraph = false;
    lines.Add(LineText(Memo.Get(i), paragraph));
  }
  int widest = 0;
  for (int i = 0; i < lines.Count(); ++i) widest = std::max(widest, m->TextWidth(lines.Get(i)));
  return R(widest + FrameWidth + 2 * GapX + 1);
}

void TfrMemoView::SetCanvasFont() {
  TFont* f = Canvas->Font();
  f->Assign(&Font);
  // Printers take the point size. The screen takes a pixel height scaled by VScale, rounded at
  // scale 1 and truncated otherwise: 10 points at VScale 1.5 give 13.33 x 1.5 = 20.
  if (ToPrinter) {
    f->SetSize(Font.Size());
  } else {
    const double h = Font.Size() * 96.0 / 72.0 * VScale;
    f->SetHeight(-static_cast<int>(VScale == 1 ? Round(h) : Trunc(h)));
  }
  if (Alignment & frtaVertical) f->SetOrientation(900);
  // A clear brush and transparent mode keep the text from painting a background over the fill.
  Canvas->Brush()->SetStyle(bsClear);
  SetBkMode(Canvas->Handle(), TRANSPARENT);
}

void TfrMemoView::Draw(TCanvas* ACanvas) {
  const bool designing = frDocMode == dmDesigning;
  const bool vertical = (Alignment & frtaVertical) != 0;
  if ((Flags & flAutoWidth) && !designing && !Memo.Text().empty()) {
    const int w = TextWidth();
    if (!vertical) {
      // Alignment bit 1 is set for right and justified text, which keep their right edge: Left
      // 100, Width 50 and a text width of 30 give Left 120 and Width 30. Vertical text puts the
      // width into Height.
      if (Alignment & 1) Left = Left + Width - w;
      Width = w;
    } else {
      Height = w;
    }
  }
  AlignInBand(ACanvas);
  StopAtBottom = false;
  // Drawing always wraps Memo afresh, whatever ExpandedMemo held before.
  ExpandedMemo.Assign(&Memo);
  if (ExpandedMemo.Count() > 0) {
    Prewrapped = HasMark(ExpandedMemo);
    if (ExpandedMemo.Get(ExpandedMemo.Count() - 1) == AnsiString(1, frParagraphMark))
      ExpandedMemo.Delete(ExpandedMemo.Count() - 1);
    // The wrap runs at scale 1, so its lines match the 96-pixel measurement at any zoom; the
    // scales are put back before EndGeometry.
    const double hs = HScale, vs = VScale;
    HScale = VScale = 1;
    BeginGeometry();
    // The wrap gets 100 extra pixels, so lines no wider than TextWidth's measure stay unbroken.
    if ((Flags & flAutoWidth) && !designing) Width += 100;
    WrapText();
    HScale = hs;
    VScale = vs;
    EndGeometry();
    ExpandedMemo.Assign(&WrappedLines());
  }
  BeginGeometry();
  if (!ExportMode) {
    PaintFill();
    PaintFrame();
    if (Flags & flUnderlines) PaintUnderlines();
  }
  if (ExpandedMemo.Count() > 0) PaintText();
  // The character spacing set by PaintText is reset, so later text on the same canvas is not
  // spaced.
  SetCharacterExtra(Canvas, 0);
  EndGeometry();
}

void TfrMemoView::PaintUnderlines() {
  SetCanvasFont();
  const int fontHeight = frCanvasFontHeight(Canvas);
  const int p = R(LineSpacing * VScale) + fontHeight;
  const int offset = R(2 * VScale) + fontHeight;
  // A pitch of zero or less would divide by zero in the loop count.
  if (p <= 0) return;
  Canvas->Pen()->SetColor(FrameColor);
  Canvas->Pen()->SetWidth(R(FrameWidth));
  Canvas->Pen()->SetStyle(psSolid);
  // Draws Height / p rules, each a font height plus 2 scaled pixels below a line's top; Height 60
  // with p 18 gives 3 rules.
  for (int i = 1; i <= Height / p; ++i) {
    const int y = Top + GapY + p * (i - 1) + offset;
    Canvas->MoveTo(Left, y);
    Canvas->LineTo(Left + Width - 1, y);
  }
}

void TfrMemoView::PaintText() {
  SetCanvasFont();
  SetCharacterExtra(Canvas, R(CharSpacing * HScale));
  const TRect clip{InnerRect.Left + 1, InnerRect.Top, InnerRect.Right - 2, InnerRect.Bottom - 1};
  // The wrap was measured at scale 1, so its height is scaled here to place the block.
  const int textHeight = R(LastTextHeight() * VScale);
  const int savedTop = Top, savedLeft = Left, savedAlignment = Alignment;
  const int innerW = InnerRect.Right - InnerRect.Left;
  const int innerH = InnerRect.Bottom - InnerRect.Top;
  const bool vertical = (Alignment & frtaVertical) != 0;
  // The placement bits are cleared while painting and restored at the end. Middle, for example,
  // with innerH 100 and textHeight 40 moves Top down by 30.
  const int place = Alignment & (frtaMiddle | frtaDown);
  Alignment &= ~(frtaMiddle | frtaDown);
  if (!vertical) {
    if (place == frtaMiddle)
      Top += (innerH - textHeight) / 2;
    else if (place == frtaDown && !StopAtBottom)
      Top = InnerRect.Bottom - textHeight - 1;
  } else {
    if (place == frtaMiddle)
      Left += (innerW - textHeight) / 2;
    else if (place == frtaDown)
      Left = InnerRect.Right - textHeight;
  }
  LineIndex = 0;
  int y = Top + GapY;
  // Vertical lines advance across the width, so their spacing scales with HScale.
  const int pitch = R(LineSpacing * (vertical ? HScale : VScale)) + frCanvasFontHeight(Canvas);
  PaintLines(y, pitch, clip);
  Top = savedTop;
  Left = savedLeft;
  Alignment = savedAlignment;
}

void TfrMemoView::PaintLines(int& y, int pitch, const TRect& clip) {
  const bool vertical = (Alignment & frtaVertical) != 0;
  const int innerW = InnerRect.Right - InnerRect.Left;
  const int innerH = InnerRect.Bottom - InnerRect.Top;
  // In the designer, a single bracket line wider than the clip is set flush right, so the clip
  // leaves its end visible.
  const bool designWide = frDocMode == dmDesigning && ExpandedMemo.Count() == 1 &&
                          !ExpandedMemo.Get(0).empty() && ExpandedMemo.Get(0)[0] == '[';
  int x = Left + GapX;
  for (int i = 0; i < ExpandedMemo.Count(); ++i) {
    bool paragraph = false;
    const AnsiString text = LineText(ExpandedMemo.Get(i), paragraph);
    const int tw = Canvas->TextWidth(text);
    const int hAlign = Alignment & 3;
    const int blanks = static_cast<int>(std::count(text.begin(), text.end(), ' '));
    if (!vertical) {
      // With StopAtBottom, a line that would cross the clip bottom ends painting.
      if (StopAtBottom && y + pitch > clip.Bottom) {
        y += pitch;
        break;
      }
      int lx = Left + GapX;
      if (designWide && tw > clip.Right - clip.Left)
        lx = Left + innerW - 1 - GapX - tw;
      else if (hAlign == frtaRight)
        lx = Left + innerW - 1 - GapX - tw;
      else if (hAlign == frtaCenter)
        lx = Left + GapX + (innerW - 2 * GapX - tw) / 2;
      // Justification spreads the spare width over the blanks: innerW 100, GapX 2, tw 80 and 4
      // blanks give 16 pixels. Lines ending a paragraph stay unjustified.
      const bool justify = hAlign == frtaJustify && !paragraph && blanks > 0;
      if (justify) SetJustification(Canvas, innerW - 2 * GapX - tw, blanks);
      if (!ExportMode) {
        const unsigned options = (Flags & flRTLReading) ? ETO_CLIPPED | ETO_RTLREADING : unsigned(ETO_CLIPPED);
        ExtTextOut(Canvas->Handle(), lx, y, options, &clip, text);
      } else if (CurReport) {
        // For a text of several lines, the first line drops its bottom side, the last its top and
        // the middle ones both, so the exported pieces share one frame.
        int sides = FrameTyp;
        if (ExpandedMemo.Count() > 1) {
          if (i == 0)
            sides &= ~frftBottom;
          else if (i == ExpandedMemo.Count() - 1)
            sides &= ~frftTop;
          else
            sides &= ~(frftTop | frftBottom);
        }
        CurReport->ExportText(InnerRect, lx, y, text, sides, this);
      }
      if (justify) SetJustification(Canvas, 0, 0);
      ++LineIndex;
      y += pitch;
    } else {
      int ly;
      // Rotated text runs from bottom to top, so ly is where each line starts, measured up from
      // the bottom.
      switch (Alignment & 3) {
        case frtaRight:
          ly = Top + GapY + tw;
          break;
        case frtaCenter:
          ly = InnerRect.Bottom - 1 - GapY - (innerH - 2 * GapY - tw) / 2;
          break;
        case frtaJustify:
          ly = Top + innerH - GapY;
          break;
        default:
          ly = InnerRect.Bottom - GapY;
          break;
      }
      const bool justify = hAlign == frtaJustify && !paragraph && blanks > 0;
      if (justify) SetJustification(Canvas, innerH - 2 * GapY - tw, blanks);
      if (!ExportMode)
        ExtTextOut(Canvas->Handle(), x, ly, ETO_CLIPPED, &clip, text);
      else if (CurReport)
        CurReport->ExportText(InnerRect, x, ly, text, FrameTyp, this);
      if (justify) SetJustification(Canvas, 0, 0);
      ++LineIndex;
      x += pitch;
    }
  }
}
