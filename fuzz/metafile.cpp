// The metafile player: the input loaded as a metafile (enhanced or Windows, with or without the
// placeable header) and drawn onto a bitmap stretched and shrunk, as a picture view draws it. A
// damaged file draws what it can and never crashes or hangs; afterwards the canvas is whole: a
// fill drawn on it lands where it is drawn, whatever clip, transform or saved states the file
// left behind.
#include <cstdlib>

#include "fuzz/FuzzSupport.h"

#include "framework/ui/Graphics.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);  // no display for the bitmaps' painters
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMetafile mf;
  try {
    mf.LoadFromBytes(data, size);
  } catch (const Exception&) {
    return 0;  // no metafile
  }
  FUZZ_CHECK(mf.Width() >= 0 && mf.Height() >= 0);
  static TBitmap* sheet = new TBitmap(96, 64);
  TCanvas* c = sheet->Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 96, 64));
  c->StretchDraw(Rect(4, 4, 92, 60), &mf);    // stretched over most of the sheet
  c->StretchDraw(Rect(80, 50, 93, 61), &mf);  // and shrunk into a corner
  c->Brush()->SetColor(clLime);
  c->FillRect(Rect(0, 0, 2, 2));
  FUZZ_CHECK(c->Pixels(1, 1) == clLime);
  FUZZ_CHECK(c->Pixels(95, 63) == clWhite);
  return 0;
}
