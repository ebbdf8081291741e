// The metafile player's clip: a region of whole pixels of the painter's device, made of the
// rectangles and regions the records give and of paths filled into pixels. Rectangle records
// (the commonest, and the ones a picture may hold by the hundred thousand) are gathered and
// combined with the clip at once when something is drawn: the intersections into one
// rectangle, the excluded rectangles into one union taken out in one go. The painter is given
// the clip only when it changed and something is drawn.
#include <algorithm>
#include <cmath>

#include "framework/ui/MetafileDc.h"

namespace qtui::mf {

namespace {

// A coordinate of the painter's device as a pixel edge: pixels whose centres lie past it are
// inside (the painter's own rule for filling without smoothing). Kept where the distance
// between two edges fits an int.
int Edge(double v) {
  if (!std::isfinite(v)) return 0;
  constexpr double kFar = 1 << 29;
  return static_cast<int>(std::ceil(std::clamp(v, -kFar, kFar) - 0.5));
}

// A rectangle mapped onto the painter's device as whole pixels; false when the mapping turns it.
bool PixelRect(const QTransform& t, const QRectF& r, QRect& out) {
  if (t.type() > QTransform::TxScale) return false;
  const QRectF m = t.mapRect(r.normalized());
  const int x0 = Edge(m.left()), x1 = Edge(m.right()), y0 = Edge(m.top()), y1 = Edge(m.bottom());
  out = x1 > x0 && y1 > y0 ? QRect(x0, y0, x1 - x0, y1 - y0) : QRect();
  return true;
}

RectRegion::Op OpOf(std::uint32_t mode) {
  switch (mode) {
    case 1:
      return RectRegion::kAnd;
    case 2:
      return RectRegion::kOr;
    case 3:
      return RectRegion::kXor;
    default:
      return RectRegion::kDiff;
  }
}

}  // namespace

QRect Player::ClipBounds() const {
  QRect r = S.Clip ? S.Clip->Bounds() : Universe.Bounds();
  if (PendingAnd) r &= *PendingAnd;
  return r;
}

void Player::SetClip(std::optional<RectRegion> region) {
  if (!region) return;
  const std::size_t n = region->RectCount();
  // A clip too large to keep beside the ones the saved states hold is not made.
  if (*HeldRects + n > kMostHeldRects) return;
  *HeldRects += n;
  S.Clip = std::shared_ptr<const RectRegion>(new RectRegion(std::move(*region)),
                                             [held = HeldRects, n](const RectRegion* r) {
                                               *held -= n;
                                               delete r;
                                             });
}

void Player::FlushClip() {
  if (!PendingAnd && PendingDiff.empty()) return;
  const RectRegion& current = S.Clip ? *S.Clip : Universe;
  std::optional<RectRegion> next;
  if (PendingAnd)
    next = RectRegion::Combine(current, RectRegion(*PendingAnd), RectRegion::kAnd, kMostClipRects, ClipWork);
  const RectRegion& cut = next ? *next : current;
  if (!PendingDiff.empty() && !cut.IsEmpty()) {
    // Only the rectangles that reach into the clip count.
    const QRect bounds = cut.Bounds();
    std::vector<QRect>& holes = PendingDiff;
    std::size_t kept = 0;
    for (const QRect& r : holes)
      if (r.intersects(bounds)) holes[kept++] = r & bounds;
    holes.resize(kept);
    if (!holes.empty()) {
      const std::optional<RectRegion> all = RectRegion::Union(holes, kMostClipRects, ClipWork);
      if (all) {
        std::optional<RectRegion> rest =
            RectRegion::Combine(cut, *all, RectRegion::kDiff, kMostClipRects, ClipWork);
        if (rest) next = std::move(rest);
      }
    }
  }
  PendingAnd.reset();
  PendingDiff.clear();
  SetClip(std::move(next));
}

void Player::Ready() {
  FlushClip();
  ApplyClip();
}

void Player::ApplyClip() {
  if (Applied == S.Clip) return;
  // Handing the painter a region costs about as much as making it: it counts in the work.
  ClipWork -= static_cast<long long>(S.Clip ? S.Clip->RectCount() : 1);
  const QTransform keep = P.transform();
  P.resetTransform();
  P.setClipRegion(S.Clip ? S.Clip->ToQRegion() : UniverseRegion, Qt::ReplaceClip);
  P.setTransform(keep);
  Applied = S.Clip;
}

void Player::IntersectClip(const QRectF& logical) {
  if (!MappingOk) return;
  QRect r;
  if (!PixelRect(LogicalToPainter(), logical, r)) {
    CombineClip({logical}, true, 1);
    return;
  }
  PendingAnd = PendingAnd ? *PendingAnd & r : r;
}

void Player::ExcludeClip(const QRectF& logical) {
  if (!MappingOk) return;
  QRect r;
  if (!PixelRect(LogicalToPainter(), logical, r)) {
    CombineClip({logical}, true, 4);
    return;
  }
  if (r.isEmpty()) return;
  PendingDiff.push_back(r);
  // Long runs are combined in batches, so that the rectangles waiting stay few.
  if (PendingDiff.size() >= kExcludeBatch) FlushClip();
}

std::optional<RectRegion> Player::RegionOf(const std::vector<QRectF>& rects, const QTransform& toPainter) {
  const QRect within = Universe.Bounds();
  std::vector<QRect> pixels;
  pixels.reserve(rects.size());
  QPainterPath turned;  // the rectangles a turning mapping makes into polygons
  for (const QRectF& r : rects) {
    QRect p;
    if (PixelRect(toPainter, r, p)) {
      p &= within;
      if (!p.isEmpty()) pixels.push_back(p);
    } else {
      turned.addPolygon(toPainter.map(QPolygonF(r.normalized())));
      turned.closeSubpath();
    }
  }
  std::optional<RectRegion> out = RectRegion::Union(pixels, kMostClipRects, ClipWork);
  if (out && !turned.isEmpty()) {
    turned.setFillRule(Qt::WindingFill);
    const std::optional<RectRegion> more = RectRegion::FromPath(turned, within, kMostClipRects, ClipWork);
    out = more ? RectRegion::Combine(*out, *more, RectRegion::kOr, kMostClipRects, ClipWork) : std::nullopt;
  }
  return out;
}

void Player::CombineClip(const std::vector<QRectF>& rects, bool logical, std::uint32_t mode, bool empty) {
  if (mode < 1 || mode > 5) return;
  FlushClip();
  if (mode == 5 && empty) {
    S.Clip.reset();
    return;
  }
  if (logical && !MappingOk) return;
  const std::optional<RectRegion> region = RegionOf(rects, logical ? LogicalToPainter() : DeviceToPainter());
  if (region) CombineRegion(*region, mode);
}

void Player::CombineRegion(const RectRegion& region, std::uint32_t mode) {
  // The region lies within the universe: a copy is the region itself.
  if (mode == 5) {
    SetClip(RectRegion::Combine(region, Universe, RectRegion::kAnd, kMostClipRects, ClipWork));
    return;
  }
  const RectRegion& current = S.Clip ? *S.Clip : Universe;
  std::optional<RectRegion> next = RectRegion::Combine(current, region, OpOf(mode), kMostClipRects, ClipWork);
  if (next && (mode == 2 || mode == 3))  // nothing outside what the painter allows
    next = RectRegion::Combine(*next, Universe, RectRegion::kAnd, kMostClipRects, ClipWork);
  SetClip(std::move(next));
}

void Player::ClipToPath(std::uint32_t mode) {
  if (!Path) return;
  QPainterPath device = *Path;
  Path.reset();
  if (mode < 1 || mode > 5) return;
  FlushClip();
  device.setFillRule(S.FillRule);
  const std::optional<RectRegion> region =
      RectRegion::FromPath(DeviceToPainter().map(device), Universe.Bounds(), kMostClipRects, ClipWork);
  if (region) CombineRegion(*region, mode);
}

void Player::OffsetClip(QPointF logical) {
  if (!MappingOk) return;
  FlushClip();
  if (!S.Clip) return;  // no clip region: nothing to move
  // The offset in device pixels: the mapping's scale without its translation.
  const QTransform m = LogicalToPainter();
  const QPointF d = m.map(logical) - m.map(QPointF(0, 0));
  const int dx = static_cast<int>(std::lround(std::clamp(d.x(), -1e8, 1e8))),
            dy = static_cast<int>(std::lround(std::clamp(d.y(), -1e8, 1e8)));
  ClipWork -= static_cast<long long>(S.Clip->RectCount());
  if (ClipWork < 0) return;
  SetClip(
      RectRegion::Combine(S.Clip->Translated(dx, dy), Universe, RectRegion::kAnd, kMostClipRects, ClipWork));
}

}  // namespace qtui::mf
