#include "reports/FR_TextMeasure.h"

#include "framework/ui/Gdi.h"
#include "framework/ui/Graphics.h"

void TfrCanvasMeasurer::SetFont(const TFont& Font, int CharExtra) {
  FCanvas->Font()->Assign(const_cast<TFont*>(&Font));
  SetTextCharacterExtra(FCanvas->Handle(), CharExtra);
}

int TfrCanvasMeasurer::TextWidth(std::string_view Text) { return FCanvas->TextWidth(Text); }

int TfrCanvasMeasurer::FontHeight() { return frCanvasFontHeight(FCanvas); }

int frCanvasFontHeight(TCanvas* Canvas) {
  Canvas->TextExtent(" ");  // selects the canvas's font into its context
  TTextMetric tm;
  GetTextMetrics(Canvas->Handle(), tm);
  return tm.tmHeight;
}

namespace {

TfrTextMeasurer* gMeasurer = nullptr;

TBitmap& MeasureBitmap() {
  // Made once and kept: every memo measures on it until the program ends.
  static TBitmap* bitmap = [] {
    auto* b = new TBitmap;
    b->SetSize(16, 16);
    return b;
  }();
  return *bitmap;
}

}  // namespace

TCanvas* frMeasureCanvas() { return MeasureBitmap().Canvas(); }

TfrTextMeasurer* frMeasurer() {
  if (gMeasurer) return gMeasurer;
  static TfrCanvasMeasurer* own = new TfrCanvasMeasurer(frMeasureCanvas());
  return own;
}

TfrTextMeasurer* frSetMeasurer(TfrTextMeasurer* Measurer) {
  TfrTextMeasurer* previous = gMeasurer;
  gMeasurer = Measurer;
  return previous;
}
