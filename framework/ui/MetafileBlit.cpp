// The metafile player's bitmaps: block transfers under ternary raster operations (with an
// optional mask), parallelograms, bitmaps set to the device, alpha and transparent blends and
// gradient fills.
//
// A raster operation gives each bit of the result from the bits of the pattern (the brush), the
// source and the destination. Whatever the operation, per pixel the result is
// (destination AND k) XOR m, where k and m follow from the pattern and the source alone: the
// player works them out per source pixel. Pixels that keep the destination are left out, pixels
// that do not depend on it are drawn as they are; the rest is combined with what lies beneath
// where the device can (screens and bitmaps), and otherwise taken over white paper (or, for the
// operations under which a black source keeps the destination, black).
#include <QPolygonF>
#include <algorithm>

#include "framework/ui/MetafileDc.h"

namespace qtui::mf {

namespace {

// The result bit of a raster operation's index for pattern, source and destination bits.
bool Rop(int index, int p, int s, int d) { return (index >> (p * 4 + s * 2 + d)) & 1; }

bool UsesSource(int index) {
  for (int p = 0; p < 2; ++p)
    for (int d = 0; d < 2; ++d)
      if (Rop(index, p, 0, d) != Rop(index, p, 1, d)) return true;
  return false;
}

// One operation with the pattern fixed: for each source bit, whether the result keeps the
// destination bit (k) and what it sets (m), as all-ones or zero masks of the colour's 24 bits.
struct RopTable {
  std::uint32_t K0 = 0, K1 = 0, M0 = 0, M1 = 0;  // for a source bit of 0 and of 1
  RopTable(int index, std::uint32_t pat) {
    for (int p = 0; p < 2; ++p)
      for (int s = 0; s < 2; ++s) {
        const std::uint32_t where = (p ? pat : ~pat) & 0xFFFFFF;
        const bool d0 = Rop(index, p, s, 0), d1 = Rop(index, p, s, 1);
        (s ? K1 : K0) |= d0 != d1 ? where : 0;
        (s ? M1 : M0) |= d0 ? where : 0;
      }
  }
  // k and m for a source colour (24 bits).
  void Apply(std::uint32_t src, std::uint32_t& k, std::uint32_t& m) const {
    k = (K0 & ~src) | (K1 & src);
    m = ((M0 & ~src) | (M1 & src)) & 0xFFFFFF;
    k &= 0xFFFFFF;
  }
};

void KeepAndSet(int index, std::uint32_t pat, std::uint32_t src, std::uint32_t& k, std::uint32_t& m) {
  RopTable(index, pat).Apply(src, k, m);
}

// Operations under which a black source leaves the destination as it is (SRCPAINT, SRCINVERT).
bool BlackSourceKeeps(int index) {
  for (int p = 0; p < 2; ++p)
    for (int d = 0; d < 2; ++d)
      if (Rop(index, p, 0, d) != static_cast<bool>(d)) return false;
  return true;
}

constexpr std::uint32_t kAll = 0xFFFFFF;

}  // namespace

void Player::Blit(const QPointF corners[3], const QImage& image, std::uint32_t rop, const QImage* mask) {
  if (!MappingOk) return;
  Ready();
  if (mask && (image.isNull() || mask->size() != image.size())) mask = nullptr;
  const int fore = static_cast<int>((rop >> 16) & 0xFF);
  const int back = mask ? static_cast<int>(rop >> 24) : fore;
  const QPolygonF area({corners[0], corners[1], corners[1] + (corners[2] - corners[0]), corners[2]});
  const std::uint32_t pat = S.Brush.color().rgb() & kAll;
  const bool raster = RasterOps();

  if (image.isNull()) {
    if (UsesSource(fore)) return;  // nothing to take the source from
    std::uint32_t k, m;
    KeepAndSet(fore, pat, 0, k, m);
    P.setPen(Qt::NoPen);
    if (k == kAll && m == 0) return;
    if (k == 0) {
      // The brush itself when the operation copies it: its hatch or pattern stays, the hatch's
      // gaps in the background colour in the opaque mode.
      if (fore == 0xF0 && Hatched(S.Brush) && S.BkMode == kOpaque) {
        P.setBrush(S.BkColor);
        P.drawPolygon(area);
      }
      P.setBrush(fore == 0xF0 ? S.Brush : QBrush(QColor::fromRgb(m | 0xFF000000u)));
      P.drawPolygon(area);
    } else if (raster) {
      P.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      P.setBrush(QColor::fromRgb(k | 0xFF000000u));
      P.drawPolygon(area);
      P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      P.setBrush(QColor::fromRgb(m | 0xFF000000u));
      P.drawPolygon(area);
      P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
      P.setBrush(QColor::fromRgb(((kAll & k) ^ m) | 0xFF000000u));
      P.drawPolygon(area);
    }
    return;
  }

  const int w = image.width(), h = image.height();
  const QTransform saved = P.transform();
  const QTransform toArea(QLineF(corners[0], corners[1]).dx() / w, QLineF(corners[0], corners[1]).dy() / w,
                          QLineF(corners[0], corners[2]).dx() / h, QLineF(corners[0], corners[2]).dy() / h,
                          corners[0].x(), corners[0].y());
  if (!mask && fore == 0xCC) {  // a plain copy
    P.setTransform(toArea * saved);
    P.drawImage(QPointF(0, 0), image.convertToFormat(QImage::Format_RGB32));
    P.setTransform(saved);
    return;
  }
  // Each pixel's operation is worked out: the pixels count against the budget.
  if (static_cast<long long>(w) * h > Budget) return;
  Budget -= static_cast<long long>(w) * h;
  const RopTable foreTable(fore, pat), backTable(back, pat);
  auto indexAt = [&](int x, int y) {
    return mask && qGray(reinterpret_cast<const QRgb*>(mask->constScanLine(y))[x]) < 128 ? back : fore;
  };
  auto tableAt = [&](int x, int y) -> const RopTable& {
    return indexAt(x, y) == back ? backTable : foreTable;
  };
  // First what the pixels come to on their own; the parts that keep or set bits only when the
  // device combines them.
  QImage once(w, h, QImage::Format_ARGB32);
  if (once.isNull()) return;
  bool partial = false;
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    auto* ol = reinterpret_cast<QRgb*>(once.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int index = indexAt(x, y);
      std::uint32_t k, m;
      (index == back ? backTable : foreTable).Apply(src[x] & kAll, k, m);
      if (k == kAll && m == 0) {
        ol[x] = 0;  // the destination stays
      } else if (k == 0) {
        ol[x] = m | 0xFF000000u;
      } else {
        partial = true;
        const std::uint32_t under = BlackSourceKeeps(index) ? 0 : kAll;
        ol[x] = ((under & k) ^ m) | 0xFF000000u;
      }
    }
  }
  QImage keep, set;
  if (partial && raster) {
    keep = QImage(w, h, QImage::Format_RGB32);
    set = QImage(w, h, QImage::Format_RGB32);
    if (keep.isNull() || set.isNull()) return;
    for (int y = 0; y < h; ++y) {
      const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      auto* kl = reinterpret_cast<QRgb*>(keep.scanLine(y));
      auto* ml = reinterpret_cast<QRgb*>(set.scanLine(y));
      for (int x = 0; x < w; ++x) {
        std::uint32_t k, m;
        tableAt(x, y).Apply(src[x] & kAll, k, m);
        kl[x] = k | 0xFF000000u;
        ml[x] = m | 0xFF000000u;
      }
    }
  }
  P.setTransform(toArea * saved);
  if (partial && raster) {
    P.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    P.drawImage(QPointF(0, 0), keep);
    P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    P.drawImage(QPointF(0, 0), set);
    P.setCompositionMode(QPainter::CompositionMode_SourceOver);
  } else {
    P.drawImage(QPointF(0, 0), once);
  }
  P.setTransform(saved);
}

void Player::Blit(const QRectF& dest, const QImage& image, std::uint32_t rop) {
  const QPointF corners[3] = {dest.topLeft(), dest.topLeft() + QPointF(dest.width(), 0),
                              dest.topLeft() + QPointF(0, dest.height())};
  Blit(corners, image, rop);
}

void Player::SetToDevice(QPointF logical, const QRectF& deviceRect, const QImage& image) {
  if (!MappingOk || image.isNull()) return;
  Ready();
  const QRectF d = deviceRect.translated(LogicalToDevice().map(logical));
  UseDevice();
  P.drawImage(d, image.convertToFormat(QImage::Format_RGB32));
  Apply();
}

QImage Player::Cut(const Bitmap& bitmap, QRectF source, QRectF& dest, const QTransform& toPainter,
                   DibWindow* taken) const {
  if (bitmap.IsNull() || source.width() == 0 || source.height() == 0) return {};
  const QRectF src = source.normalized();
  QRectF inside = src.intersected(QRectF(QPointF(0, 0), QSizeF(bitmap.Size)));
  if (inside.isEmpty()) return {};
  const bool mx = source.width() < 0, my = source.height() < 0;
  // Source pixels onto dest (mirrored where the source's size is negative), then onto the
  // painter's device.
  const double sx = dest.width() / src.width(), sy = dest.height() / src.height();
  const QTransform toDest(mx ? -sx : sx, 0, 0, my ? -sy : sy,
                          mx ? dest.left() + sx * src.right() : dest.left() - sx * src.left(),
                          my ? dest.top() + sy * src.bottom() : dest.top() - sy * src.top());
  const QTransform onto = toDest * toPainter;
  if (!onto.isInvertible()) return {};
  // Only the source pixels whose place the painter may still draw on are decoded.
  const QRect seen = ClipBounds();
  if (seen.isEmpty()) return {};
  const QRectF back = onto.inverted().mapRect(QRectF(seen)).adjusted(-1, -1, 1, 1);
  inside = inside.intersected(back);
  if (inside.isEmpty()) return {};
  // One source pixel in every step, where the source's pixels are smaller than the device's.
  auto step = [](double perPixel) {
    return perPixel > 0 && perPixel < 1 ? static_cast<int>(std::min(1 / perPixel, 1e9)) : 1;
  };
  DibWindow w;
  w.Rect = inside.toAlignedRect().intersected(QRect(QPoint(0, 0), bitmap.Size));
  w.StepX = step(std::hypot(onto.m11(), onto.m12()));
  w.StepY = step(std::hypot(onto.m21(), onto.m22()));
  if (w.Rect.isEmpty()) return {};
  QImage part = bitmap.Decode(w);
  if (part.isNull()) return {};
  // Where the part lies inside the destination, as fractions of the source.
  const QRectF got(w.Rect);
  const double fx0 = (got.left() - src.left()) / src.width(), fx1 = (got.right() - src.left()) / src.width();
  const double fy0 = (got.top() - src.top()) / src.height(), fy1 = (got.bottom() - src.top()) / src.height();
  const double x0 = mx ? 1 - fx1 : fx0, x1 = mx ? 1 - fx0 : fx1, y0 = my ? 1 - fy1 : fy0,
               y1 = my ? 1 - fy0 : fy1;
  const QRectF d = dest;
  dest = QRectF(QPointF(d.left() + d.width() * x0, d.top() + d.height() * y0),
                QPointF(d.left() + d.width() * x1, d.top() + d.height() * y1));
  if (mx || my) part = part.mirrored(mx, my);
  if (taken) *taken = w;
  return part;
}

namespace {

void DrawOnto(QPainter& p, const QRectF& dest, const QImage& image) {
  const QTransform saved = p.transform();
  const QTransform toDest(dest.width() / image.width(), 0, 0, dest.height() / image.height(), dest.left(),
                          dest.top());
  p.setTransform(toDest * saved);
  p.drawImage(QPointF(0, 0), image);
  p.setTransform(saved);
}

}  // namespace

void Player::AlphaBlend(const QRectF& dest, const QImage& image, int constantAlpha, bool sourceAlpha) {
  if (!MappingOk || image.isNull()) return;
  Ready();
  QImage blend;
  if (sourceAlpha) {
    // The source's colours are premultiplied by its alpha: none may exceed it.
    blend = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
      const auto* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      auto* t = reinterpret_cast<QRgb*>(blend.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int a = qAlpha(s[x]);
        t[x] = qRgba(std::min(qRed(s[x]), a), std::min(qGreen(s[x]), a), std::min(qBlue(s[x]), a), a);
      }
    }
  } else {
    blend = image.convertToFormat(QImage::Format_RGB32);
  }
  P.setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
  DrawOnto(P, dest, blend);
  P.setOpacity(1);
}

void Player::TransparentBlit(const QRectF& dest, const QImage& image, QRgb transparent) {
  if (!MappingOk || image.isNull()) return;
  Ready();
  QImage copy = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < copy.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x)
      line[x] = (line[x] & kAll) == (transparent & kAll) ? 0 : line[x] | 0xFF000000u;
  }
  DrawOnto(P, dest, copy);
}

namespace {

// What a gradient's part costs besides its pixels, so that parts by the million come to an end
// however small they are.
constexpr long long kGradientPart = 64;

}  // namespace

bool Player::GradientRect(const Vertex& a, const Vertex& b, bool vertical) {
  if (Budget < kGradientPart) return false;
  Budget -= kGradientPart;
  if (!MappingOk) return true;
  const QRectF r = QRectF(a.At, b.At).normalized();
  if (r.isEmpty()) return true;
  const QRectF device = LogicalToPainter().mapRect(r) & QRectF(Universe.Bounds());
  const long long area = static_cast<long long>(std::ceil(device.width() * device.height()));
  if (area > Budget) {
    Budget = 0;
    return false;
  }
  Budget -= area;
  Ready();
  QLinearGradient g(a.At, vertical ? QPointF(a.At.x(), b.At.y()) : QPointF(b.At.x(), a.At.y()));
  g.setColorAt(0, a.Color);
  g.setColorAt(1, b.Color);
  P.setPen(Qt::NoPen);
  P.setBrush(g);
  P.drawRect(r);
  return true;
}

bool Player::GradientTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  if (Budget < kGradientPart) return false;
  Budget -= kGradientPart;
  if (!MappingOk) return true;
  Ready();
  // Shaded pixel by pixel at the painter's own resolution (at most 2048 on a side).
  const QTransform t = P.transform();
  const QPointF p0 = t.map(a.At), p1 = t.map(b.At), p2 = t.map(c.At);
  const double det = (p1.y() - p2.y()) * (p0.x() - p2.x()) + (p2.x() - p1.x()) * (p0.y() - p2.y());
  if (std::fabs(det) < 1e-9) return true;
  QRectF box = QPolygonF({p0, p1, p2}).boundingRect();
  box = box.intersected(t.mapRect(P.clipBoundingRect().isEmpty() ? box : P.clipBoundingRect()));
  if (box.isEmpty()) return true;
  const int w = static_cast<int>(std::ceil(std::clamp(box.width(), 1.0, 2048.0)));
  const int h = static_cast<int>(std::ceil(std::clamp(box.height(), 1.0, 2048.0)));
  if (static_cast<long long>(w) * h > Budget) {
    Budget = 0;
    return false;
  }
  Budget -= static_cast<long long>(w) * h;
  QImage image(w, h, QImage::Format_ARGB32);
  if (image.isNull()) return true;
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double py = box.top() + (y + 0.5) * box.height() / h;
    for (int x = 0; x < w; ++x) {
      const double px = box.left() + (x + 0.5) * box.width() / w;
      const double l0 = ((p1.y() - p2.y()) * (px - p2.x()) + (p2.x() - p1.x()) * (py - p2.y())) / det;
      const double l1 = ((p2.y() - p0.y()) * (px - p2.x()) + (p0.x() - p2.x()) * (py - p2.y())) / det;
      const double l2 = 1 - l0 - l1;
      const double e = -1e-9;
      if (l0 < e || l1 < e || l2 < e) {
        line[x] = 0;
        continue;
      }
      auto mix = [&](int ca, int cb, int cc) {
        return std::clamp(static_cast<int>(l0 * ca + l1 * cb + l2 * cc + 0.5), 0, 255);
      };
      line[x] = qRgb(mix(a.Color.red(), b.Color.red(), c.Color.red()),
                     mix(a.Color.green(), b.Color.green(), c.Color.green()),
                     mix(a.Color.blue(), b.Color.blue(), c.Color.blue()));
    }
  }
  P.save();
  P.resetTransform();
  P.drawImage(box, image);
  P.restore();
  return true;
}

}  // namespace qtui::mf
