#include "reports/FR_TextMeasure.h"

#include "framework/ui/Gdi.h"
#include "framework/ui/Graphics.h"

namespace {

bool SameMetrics(const TFont& a, const TFont& b) {
  return a.Name() == b.Name() && a.Height() == b.Height() && a.Style() == b.Style() &&
         a.Charset() == b.Charset() && a.Orientation() == b.Orientation();
}

}  // namespace

void TfrCanvasMeasurer::SetFont(const TFont& Font, int CharExtra) {
  // Memos ask for the same few fonts over and over: a canvas font that measures alike stays.
  if (!SameMetrics(*FCanvas->Font(), Font)) FCanvas->Font()->Assign(const_cast<TFont*>(&Font));
  SetTextCharacterExtra(FCanvas->Handle(), CharExtra);
  FCharExtra = CharExtra;
}

TfrCanvasMeasurer::CharWidths& TfrCanvasMeasurer::Table() {
  const TFont& font = *FCanvas->Font();
  std::size_t k = 0;
  while (k < FCharWidths.size() &&
         !(FCharWidths[k]->CharExtra == FCharExtra && SameMetrics(FCharWidths[k]->Font, font)))
    ++k;
  if (k == FCharWidths.size()) {
    if (FCharWidths.size() >= 8) FCharWidths.pop_back();
    auto table = std::make_unique<CharWidths>();
    table->Font.Assign(const_cast<TFont*>(&font));
    table->CharExtra = FCharExtra;
    table->Widths.fill(-1);
    FCharWidths.insert(FCharWidths.begin(), std::move(table));
    k = 0;
  } else if (k > 0) {
    std::swap(FCharWidths[0], FCharWidths[k]);
  }
  return *FCharWidths[0];
}

int TfrCanvasMeasurer::CharWidth(unsigned char C) {
  int& w = Table().Widths[C];
  if (w < 0) {
    const char c = static_cast<char>(C);
    w = FCanvas->TextWidth(std::string_view(&c, 1));
  }
  return w;
}

int TfrCanvasMeasurer::TextWidth(std::string_view Text) {
  // Short texts only: long ones rarely come again whole.
  if (Text.size() > 200) return FCanvas->TextWidth(Text);
  auto& texts = Table().Texts;
  std::string key(Text);
  if (auto it = texts.find(key); it != texts.end()) return it->second;
  if (texts.size() >= 50000) texts.clear();
  const int w = FCanvas->TextWidth(Text);
  texts.emplace(std::move(key), w);
  return w;
}

int TfrCanvasMeasurer::FontHeight() {
  // Others draw on the measuring canvas too: the height is kept for the font it was taken of.
  if (FFontHeight < 0 || !SameMetrics(*FCanvas->Font(), FHeightFont)) {
    FFontHeight = frCanvasFontHeight(FCanvas);
    FHeightFont.Assign(FCanvas->Font());
  }
  return FFontHeight;
}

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
