// Shared by the metafile player's tests: a metafile's bytes drawn onto a white bitmap through
// the canvas, the same drawing made directly on another bitmap's canvas or painter, and the
// pixels of the two compared.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/ui/Graphics.h"
#include "framework/ui/tests/MetafileWriter.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace mftest {

class MetafileTest : public uitest::UiTest {
 protected:
  // The bytes drawn through a metafile into (0, 0, w, h) of a white bitmap.
  static std::unique_ptr<TBitmap> Draw(const std::string& bytes, int w, int h) {
    TMetafile mf;
    mf.LoadFromBytes(bytes.data(), bytes.size());
    auto b = std::make_unique<TBitmap>(w, h);
    b->Canvas()->StretchDraw(Rect(0, 0, w, h), &mf);
    return b;
  }
  // A white bitmap drawn on by the canvas.
  static std::unique_ptr<TBitmap> Direct(int w, int h, const std::function<void(TCanvas&)>& draw) {
    auto b = std::make_unique<TBitmap>(w, h);
    draw(*b->Canvas());
    return b;
  }
  // A white bitmap drawn on by its painter, without smoothing, as the canvas draws.
  static std::unique_ptr<TBitmap> Painted(int w, int h, const std::function<void(QPainter&)>& draw) {
    auto b = std::make_unique<TBitmap>(w, h);
    HDC dc = b->Canvas()->Handle();
    QPainter* p = dc->P();
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    draw(*p);
    p->restore();
    dc->StateChanged();
    dc->AfterDraw();
    return b;
  }
  static int Count(TBitmap& b, TRect r, TColor colour) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += b.Canvas()->Pixels(x, y) == colour;
    return n;
  }
  static bool SamePixels(TBitmap& a, TBitmap& b) { return Differing(a, b) == 0; }
  // The pixels whose colours differ by more than `tolerance` in a channel.
  static int Differing(TBitmap& a, TBitmap& b, int tolerance = 0) {
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) {
        const TColor p = a.Canvas()->Pixels(x, y), q = b.Canvas()->Pixels(x, y);
        for (int shift : {0, 8, 16})
          if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) >
              tolerance) {
            ++n;
            break;
          }
      }
    return n;
  }
  // A channel of a pixel: 0 red, 1 green, 2 blue.
  static int Channel(TBitmap& b, int x, int y, int channel) {
    return static_cast<int>((b.Canvas()->Pixels(x, y) >> (8 * channel)) & 0xFF);
  }
};

}  // namespace mftest
