// What wrapping and measuring ask of a font: the width of a text and the height of a line. All
// memos measure on one engine-wide measurer; a test puts in one with fixed widths so that text
// layout is checked without fonts.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "framework/base/System.h"
#include <memory>
#include <vector>

#include "framework/ui/Graphics.h"

class TfrTextMeasurer {
 public:
  virtual ~TfrTextMeasurer() = default;
  // The font to measure with (its Height in pixels already set) and the extra pixels added after
  // every character.
  virtual void SetFont(const TFont& Font, int CharExtra) = 0;
  // Width of the text in the current font, the extra pixels included.
  virtual int TextWidth(std::string_view Text) = 0;
  // The font's text height (ascent plus descent).
  virtual int FontHeight() = 0;
  // The width of one character alone; a text is about as wide as its characters together, which
  // lets wrapping find where to measure.
  virtual int CharWidth(unsigned char C) {
    const char c = static_cast<char>(C);
    return TextWidth(std::string_view(&c, 1));
  }
};

// Measures on a canvas (the engine's measuring bitmap by default). A canvas font with the same
// name, height, style, character set and orientation is kept, its text height remembered, and
// the widths of single characters and of the texts measured kept per font (a register repeats
// its names, dates and amounts on thousands of rows; a kept width is what measuring again gives).
class TfrCanvasMeasurer : public TfrTextMeasurer {
 public:
  explicit TfrCanvasMeasurer(TCanvas* Canvas) : FCanvas(Canvas) {}
  void SetFont(const TFont& Font, int CharExtra) override;
  int TextWidth(std::string_view Text) override;
  int FontHeight() override;
  int CharWidth(unsigned char C) override;

 private:
  struct CharWidths {
    TFont Font;
    int CharExtra = 0;
    std::array<int, 256> Widths;
    std::unordered_map<std::string, int> Texts;
  };
  // The widths of the canvas's current font and character extra, made when first asked for.
  CharWidths& Table();
  TCanvas* FCanvas;
  int FCharExtra = 0;
  TFont FHeightFont;  // the font FFontHeight belongs to
  int FFontHeight = -1;
  std::vector<std::unique_ptr<CharWidths>> FCharWidths;  // a few fonts, the last used first
};

// The text height of the canvas's font (ascent plus descent), the font selected first.
int frCanvasFontHeight(TCanvas* Canvas);

// The engine's measurer. Set replaces it (the caller keeps what it sets; nullptr goes back to the
// measuring bitmap's) and returns the previous one.
TfrTextMeasurer* frMeasurer();
TfrTextMeasurer* frSetMeasurer(TfrTextMeasurer* Measurer);
// The engine's measuring canvas (an off-screen bitmap): views are aligned and pre-drawn on it.
TCanvas* frMeasureCanvas();
