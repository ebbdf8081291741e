// TfrMemoView: the text object of a report. Its Memo holds template text in which bracketed
// expressions such as "[Sum #N##0.00]" stand for values. When a band prints, the memo expands
// the brackets, applies its highlight, wraps the result to its width (optionally hyphenating
// Russian words), tells the band how tall it must be and writes the finished lines into the
// prepared page, where they are drawn with the memo's font, alignment, spacing and rotation.
//
// Wrapped lines that end a paragraph carry the end-of-paragraph mark (the character 1) at their
// end. A text holding a mark is pre-wrapped: it is drawn line by line as it stands. Marks never
// reach the paper or the measurer.
//
// Fonts are measured at 96 pixels to the inch (point size x 96 / 72) on the engine's measurer,
// independently of any drawing scale; the line pitch is LineSpacing plus the font's text height.
//
// Files: FR_MemoProps.cpp (construction, properties, record), FR_MemoText.cpp (brackets,
// expansion, highlight, wrapping, hyphenation), FR_MemoPaint.cpp (heights, prepared writing,
// drawing).
#pragma once

#include <vector>

#include "reports/FR_ViewBase.h"

// Memo flag bits (besides flStretched).
constexpr Word flWordWrap = 2;
constexpr Word flWordBreak = 4;
constexpr Word flAutoWidth = 8;
constexpr Word flTextOnly = 16;
constexpr Word flSuppress = 32;
constexpr Word flHideZeros = 64;
constexpr Word flUnderlines = 128;
constexpr Word flRTLReading = 256;

// Alignment bits: the two low bits place the text horizontally, bit 4 turns it by 90 degrees
// (read from bottom to top), bits 8 and 16 place the text block vertically.
enum : int {
  frtaLeft = 0,
  frtaRight = 1,
  frtaCenter = 2,
  frtaJustify = 3,
  frtaVertical = 4,
  frtaMiddle = 8,
  frtaDown = 16,
};

// The end-of-paragraph mark.
constexpr char frParagraphMark = '\x01';

struct TfrHighlightAttr {
  Word FontStyle = 2;  // 1 italic, 2 bold, 4 underline, 8 strike-out
  TColor FontColor = clBlack;
  TColor FillColor = clWhite;
};

class TfrMemoView : public TfrStretcheable {
 public:
  TfrMemoView();
  ~TfrMemoView() override;

  // ---- Properties and records ----
  void SetProperty(const AnsiString& Name, const Variant& Value) override;
  Variant GetProperty(const AnsiString& Name) override;
  Variant CallMethod(const AnsiString& Name, const Variant& p1, const Variant& p2,
                     const Variant& p3) override;
  void BuildPropertyList() override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;

  // ---- Text ----
  // Rebuilds ExpandedMemo from Memo (brackets expanded unless TextOnly).
  void ExpandMemo();
  // Wraps ExpandedMemo into WrappedLines(), setting LastTextHeight() and LinePitch.
  void WrapText();
  // The break positions (1-based, "after position k") of a word, in increasing order.
  static std::vector<int> HyphenBreaks(std::string_view Word);
  // The lines of the last wrap (shared by all memos; valid until the next wrap).
  static TStringList& WrappedLines();
  // Pixels from the first wrapped line's top to the last one's bottom plus the vertical gaps.
  static int LastTextHeight();

  // ---- Heights, writing, drawing ----
  int ContentHeight() override;
  int OneLineHeight() override;
  int LeftoverHeight() override;
  void WriteToPreparedPage(TStream& Stream) override;
  void Draw(TCanvas* Canvas) override;
  void ExportObject() override;
  void LoadFromBlobField(TField* Field) override;
  // The width the text needs (for AutoWidth and CALCWIDTH).
  int TextWidth();

  // ---- Fields ----
  TFont Font;
  int Alignment = frtaLeft;
  TfrHighlightAttr Highlight;
  AnsiString HighlightStr;  // the highlight condition
  int LineSpacing = 2;
  int CharSpacing = 0;

  // ---- Working state ----
  int LinePitch = 0;
  AnsiString LastText;  // the text last written (Suppress)
  bool ExportMode = false;
  int LineIndex = 0;  // lines painted so far
  bool StopAtBottom = false;
  bool Prewrapped = false;

 private:
  friend class TfrMemoPainter;
  // Breaks one source line into WrappedLines().
  void WrapLine(const AnsiString& Line, int MaxWidth, int& Position);
  void OutputLine(std::string_view Text, bool Paragraph, int& Position);
  // The measurer's font for wrapping: the memo font at 96 pixels to the inch.
  void SetMeasureFont(bool rotated);
  // Evaluates the highlight condition and takes the highlight look; RestoreLook puts it back.
  void ApplyHighlight();
  void SaveLook();
  void RestoreLook();
  // Vertical placement, line painting and underlines with the geometry set.
  void PaintText();
  void PaintLines(int& y, int pitch, const TRect& clip);
  void PaintUnderlines();
  void SetCanvasFont();
  // How many wrapped lines fit above the inner bottom (for a split between pages).
  int LinesThatFit(int Count);

  TFont FSavedFont;
  TColor FSavedFill = clNone;
};
