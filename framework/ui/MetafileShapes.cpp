// The metafile player's shapes: lines, curves, polygons, boxes, arcs, chords and pies, single
// pixels, paths and regions, drawn with the selected pen and brush under the binary raster mode.
#include <QPainterPathStroker>
#include <algorithm>
#include <numbers>

#include "framework/ui/MetafileDc.h"

namespace qtui::mf {

void Player::AddToPath(const QPainterPath& logical, bool connect) {
  if (!MappingOk) return;
  const QPainterPath device = LogicalToDevice().map(logical);
  if (connect && Path->elementCount() > 0)
    Path->connectPath(device);
  else
    Path->addPath(device);
}

namespace {

// A filled pixel costs less than a pixel of a line; an edge of a filled figure costs the
// rasterizer more per row it crosses than a line per pixel.
constexpr double kFilledPerPixel = 4, kEdgeRow = 4;
// The points the outline of a wide pen's stroke holds at a join, and per pixel of a styled wide
// pen's length for each pixel of its width (its dashes are a few widths long).
constexpr double kJoinPoints = 15, kDashPoints = 4;

}  // namespace

double Player::PenWidth(const QTransform& toPainter) const {
  if (S.Pen.style() == Qt::NoPen || S.Pen.widthF() <= 0) return 1;
  return std::max(1.0, S.Pen.widthF() * std::sqrt(std::fabs(toPainter.determinant())));
}

bool Player::AffordBox(const QRectF& logical, bool fill) {
  if (!MappingOk) return true;  // nothing is drawn
  if (ShapePoints <= 0 || ShapePixels <= 0) return false;
  const QTransform t = LogicalToPainter();
  const QRect page = Universe.Bounds();
  const double reach = std::max(page.width(), page.height()) + 2.0;
  const QRectF d = t.mapRect(logical.normalized());
  const QRectF in = d & QRectF(page);
  double cost = 2 * (std::min(d.width(), reach) + std::min(d.height(), reach)) * PenWidth(t) + 1;
  if (fill) cost += in.width() * in.height() / kFilledPerPixel;
  if (!std::isfinite(cost) || ShapePoints < 4 || cost > static_cast<double>(ShapePixels)) {
    ShapePoints = ShapePixels = 0;
    return false;
  }
  ShapePoints -= 4;
  ShapePixels -= static_cast<long long>(std::ceil(cost));
  return true;
}

std::size_t Player::AffordRects(const std::vector<QRectF>& logical) {
  if (!MappingOk) return logical.size();  // nothing is drawn
  const QTransform t = LogicalToPainter();
  const QRectF page(Universe.Bounds());
  const double rows = page.height() + 2.0;
  double points = 0, pixels = 0;
  std::size_t k = 0;
  for (; k < logical.size(); ++k) {
    // A rectangle of a region is filled as a figure of four points and two edges that cross
    // its rows.
    const QRectF d = t.mapRect(logical[k]);
    const QRectF in = d & page;
    const double cost = in.width() * in.height() / kFilledPerPixel + 2 * kEdgeRow * (std::min(d.height(), rows) + 1);
    if (!std::isfinite(cost) || points + 4 > static_cast<double>(ShapePoints) ||
        pixels + cost > static_cast<double>(ShapePixels))
      break;
    points += 4;
    pixels += cost;
  }
  if (k < logical.size()) {
    ShapePoints = ShapePixels = 0;
  } else {
    ShapePoints -= static_cast<long long>(points);
    ShapePixels -= static_cast<long long>(std::ceil(pixels));
  }
  return k;
}

qsizetype Player::Afford(const QPolygonF& pts, const QPointF* before, bool fill) {
  if (!MappingOk) return pts.size();  // nothing is drawn, but the current point moves
  if (pts.isEmpty() || ShapePoints <= 0 || ShapePixels <= 0) return 0;
  const QTransform t = LogicalToPainter();
  // No segment crosses more of the painter's device than its longer side, nor an edge more
  // rows than it has.
  const QRect page = Universe.Bounds();
  const double reach = std::max(page.width(), page.height()) + 2.0, rows = page.height() + 2.0;
  const double width = PenWidth(t);
  double pixels = 0;
  if (fill) {
    const QRectF box = t.map(pts).boundingRect() & QRectF(page);
    pixels += box.width() * box.height() / kFilledPerPixel;
  }
  // A pen wider than a pixel is drawn as the outline of its stroke, which holds points of its own
  // at every join and, for a styled pen, at every dash.
  const bool outlined = width > 1.5, dashed = outlined && Styled(S.Pen);
  QPointF prev = t.map(before ? *before : pts[0]);
  qsizetype k = 0;
  double points = 0;
  for (; k < pts.size(); ++k) {
    const QPointF q = t.map(pts[k]);
    double dx = std::fabs(q.x() - prev.x()), dy = std::fabs(q.y() - prev.y());
    if (!std::isfinite(dx) || !std::isfinite(dy)) dx = dy = reach;
    const double length = std::min(std::max(dx, dy), reach);
    double cost = length * width + 1;
    if (fill) cost += kEdgeRow * (std::min(dy, rows) + 1);
    const double more = 1 + (outlined ? kJoinPoints : 0) + (dashed ? length * kDashPoints / width : 0);
    if (points + more > static_cast<double>(ShapePoints) || pixels + cost > static_cast<double>(ShapePixels))
      break;
    pixels += cost;
    points += more;
    prev = q;
  }
  if (k < pts.size()) {
    ShapePoints = ShapePixels = 0;
  } else {
    ShapePoints -= static_cast<long long>(std::ceil(points));
    ShapePixels -= static_cast<long long>(std::ceil(pixels));
  }
  return k;
}

void Player::Shape(const QPainterPath& shape, bool fill, bool stroke) {
  if (Path) {
    AddToPath(shape, false);
    return;
  }
  if (!MappingOk) return;
  Ready();
  if (BeginRop2()) {
    // In the opaque background mode a hatched brush's and a styled pen's gaps take the
    // background colour: beneath the hatch, and beneath the pen's dashes.
    const bool opaque = S.BkMode == kOpaque;
    const bool penGaps = opaque && stroke && Styled(S.Pen);
    if (opaque && fill && Hatched(S.Brush)) {
      P.setPen(Qt::NoPen);
      P.setBrush(Gap);
      P.drawPath(shape);
    }
    if (penGaps) {
      if (fill) {
        P.setPen(Qt::NoPen);
        P.setBrush(S.Brush);
        P.drawPath(shape);
      }
      QPen gaps = S.Pen;
      gaps.setStyle(Qt::SolidLine);
      gaps.setColor(Gap);
      P.setPen(gaps);
      P.setBrush(Qt::NoBrush);
      P.drawPath(shape);
      P.setPen(S.Pen);
    } else {
      P.setPen(stroke ? S.Pen : QPen(Qt::NoPen));
      P.setBrush(fill ? S.Brush : QBrush(Qt::NoBrush));
    }
    P.drawPath(shape);
  }
  EndRop2();
}

// A box as the platform draws it: its right and bottom pixels on the device left out, whichever
// way the mapping turns the logical axes.
QRectF Player::Inner(QRectF r) const {
  r = r.normalized();
  const QTransform t = P.transform();
  if (t.type() > QTransform::TxScale || !t.isInvertible()) return r;  // turned: no edge is right or bottom
  QRectF d = t.mapRect(r);
  d.setWidth(std::max(0.0, d.width() - 1));
  d.setHeight(std::max(0.0, d.height() - 1));
  return t.inverted().mapRect(d);
}

void Player::Rectangle(QRectF r) {
  if (!AffordBox(r, true)) return;
  QPainterPath path;
  path.addRect(Inner(r));
  Shape(path, true);
}

void Player::Ellipse(QRectF r) {
  if (!AffordBox(r, true)) return;
  QPainterPath path;
  path.addEllipse(Inner(r));
  Shape(path, true);
}

void Player::RoundRect(QRectF r, double w, double h) {
  if (!AffordBox(r, true)) return;
  QPainterPath path;
  path.addRoundedRect(Inner(r), std::fabs(w) / 2, std::fabs(h) / 2);
  Shape(path, true);
}

void Player::MoveTo(QPointF p) {
  S.Current = p;
  if (Path && MappingOk) Path->moveTo(LogicalToDevice().map(p));
}

void Player::LineTo(QPointF p) {
  if (Afford(QPolygonF({p}), &S.Current, false) == 0) return;
  QPainterPath path;
  path.moveTo(S.Current);
  path.lineTo(p);
  S.Current = p;
  if (Path) {
    AddToPath(path, true);
    return;
  }
  Shape(path, false);
}

void Player::Polyline(const QPolygonF& all, bool fromCurrent) {
  const QPolygonF pts = all.first(Afford(all, fromCurrent ? &S.Current : nullptr, false));
  if (pts.isEmpty()) return;
  QPainterPath path;
  path.moveTo(fromCurrent ? S.Current : pts[0]);
  for (int i = fromCurrent ? 0 : 1; i < pts.size(); ++i) path.lineTo(pts[i]);
  if (fromCurrent) S.Current = pts.back();
  if (Path) {
    AddToPath(path, fromCurrent);
    return;
  }
  Shape(path, false);
}

void Player::Polygons(const std::vector<QPolygonF>& polys) {
  QPainterPath path;
  path.setFillRule(S.FillRule);
  for (const QPolygonF& poly : polys) {
    const qsizetype n = Afford(poly, nullptr, true);
    if (n > 0) {
      path.addPolygon(poly.first(n));
      path.closeSubpath();
    }
    if (n < poly.size()) break;
  }
  if (!path.isEmpty()) Shape(path, true);
}

void Player::Beziers(const QPolygonF& all, bool fromCurrent) {
  // The control points cost as a line through them: no curve is longer.
  const qsizetype k = Afford(all, fromCurrent ? &S.Current : nullptr, false);
  const QPolygonF pts = all.first(fromCurrent ? k - k % 3 : k == 0 ? 0 : k - (k - 1) % 3);
  if (pts.isEmpty()) return;
  QPainterPath path;
  int i = 0;
  if (fromCurrent) {
    path.moveTo(S.Current);
  } else {
    path.moveTo(pts[0]);
    i = 1;
  }
  for (; i + 2 < pts.size(); i += 3) path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
  if (fromCurrent) S.Current = path.currentPosition();
  if (Path) {
    AddToPath(path, fromCurrent);
    return;
  }
  Shape(path, false);
}

void Player::PolyDraw(const QPolygonF& pts, const std::vector<std::uint8_t>& types) {
  // Point kinds: move (6), line (2), the three points of a curve (4); bit 1 closes the figure.
  QPainterPath path;
  path.moveTo(S.Current);
  const int n = static_cast<int>(
      std::min({pts.size(), static_cast<qsizetype>(types.size()), Afford(pts, &S.Current, false)}));
  for (int i = 0; i < n; ++i) {
    const int kind = types[static_cast<std::size_t>(i)] & ~1;
    int last = i;
    if (kind == 6) {
      path.moveTo(pts[i]);
    } else if (kind == 2) {
      path.lineTo(pts[i]);
    } else if (kind == 4 && i + 2 < n && (types[static_cast<std::size_t>(i) + 1] & ~1) == 4 &&
               (types[static_cast<std::size_t>(i) + 2] & ~1) == 4) {
      path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
      last = i += 2;
    } else {
      break;  // a point of no known kind ends the drawing, as it fails the whole call there
    }
    S.Current = pts[last];
    if (types[static_cast<std::size_t>(last)] & 1) path.closeSubpath();
  }
  if (Path) {
    AddToPath(path, true);
    return;
  }
  Shape(path, false);
}

void Player::Arc(ArcKind kind, QRectF box, QPointF start, QPointF end) {
  if (!AffordBox(box, kind == ArcKind::kChord || kind == ArcKind::kPie)) return;
  const QRectF r = Inner(box);
  if (r.width() <= 0 || r.height() <= 0) return;
  const QPointF c = r.center();
  const double rx = r.width() / 2, ry = r.height() / 2;
  // The angle (counter-clockwise on a page whose y grows downwards) at which the line from the
  // centre through p meets the ellipse.
  auto angle = [&](QPointF p) {
    const double dx = (p.x() - c.x()) / rx, dy = (p.y() - c.y()) / ry;
    return dx == 0 && dy == 0 ? 0.0 : std::atan2(-dy, dx) * 180 / std::numbers::pi;
  };
  const double a0 = angle(start), a1 = angle(end);
  // Counter-clockwise as seen on the page unless the arc direction says otherwise; a mapping
  // that mirrors the page turns the logical direction round.
  const bool mirrored = LogicalToDevice().determinant() < 0;
  const bool positive = S.Clockwise == mirrored;
  double sweep = a1 - a0;
  if (positive) {
    while (sweep <= 0) sweep += 360;  // the same angle twice: the whole ellipse
  } else {
    while (sweep >= 0) sweep -= 360;
  }
  QPainterPath path;
  if (kind == ArcKind::kPie) {
    path.moveTo(c);
    path.arcTo(r, a0, sweep);
    path.closeSubpath();
  } else if (kind == ArcKind::kArcTo) {
    path.moveTo(S.Current);
    path.arcTo(r, a0, sweep);
    S.Current = path.currentPosition();
  } else {
    path.arcMoveTo(r, a0);
    path.arcTo(r, a0, sweep);
    if (kind == ArcKind::kChord) path.closeSubpath();
  }
  if (Path) {
    AddToPath(path, kind == ArcKind::kArcTo);
    return;
  }
  Shape(path, kind == ArcKind::kChord || kind == ArcKind::kPie);
}

void Player::AngleArc(QPointF center, double radius, double startDeg, double sweepDeg) {
  if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg)) return;
  sweepDeg = std::clamp(sweepDeg, -720.0, 720.0);
  startDeg = std::fmod(startDeg, 360.0);
  const QRectF r(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
  QPainterPath path;
  path.moveTo(S.Current);
  path.arcTo(r, startDeg, sweepDeg);
  S.Current = path.currentPosition();
  if (Path) {
    AddToPath(path, true);
    return;
  }
  Shape(path, false);
}

void Player::SetPixel(QPointF logical, QColor color) {
  if (!MappingOk) return;
  const QPointF d = LogicalToDevice().map(logical);
  if (std::fabs(d.x()) > 1e9 || std::fabs(d.y()) > 1e9) return;
  Ready();
  UseDevice();
  P.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), color);
  Apply();
}

void Player::EndPathDrawing(bool fill, bool stroke) {
  if (!Path) return;
  QPainterPath device = *Path;
  Path.reset();
  if (!MappingOk) return;
  // Drawn back in logical units, so that the pen keeps its logical width.
  const QTransform m = LogicalToDevice();
  if (!m.isInvertible()) return;
  QPainterPath logical = m.inverted().map(device);
  logical.setFillRule(S.FillRule);
  Shape(logical, fill, stroke);
}

void Player::WidenPath() {
  if (!Path || !MappingOk) return;
  // The outline holds points of its own at every join: past the budget nothing is left to draw.
  const double points = (1 + kJoinPoints) * static_cast<double>(Path->elementCount());
  if (points > static_cast<double>(ShapePoints)) {
    ShapePoints = ShapePixels = 0;
    Path = QPainterPath();
    return;
  }
  ShapePoints -= static_cast<long long>(points);
  const QTransform m = LogicalToDevice();
  if (!m.isInvertible()) return;
  QPainterPathStroker stroker(S.Pen);
  if (S.Pen.widthF() <= 0) stroker.setWidth(1);
  *Path = m.map(stroker.createStroke(m.inverted().map(*Path)));
}

// ---- Regions ---------------------------------------------------------------------------------------------

std::vector<QRectF> RegionRects(Bytes data, bool* empty) {
  // The header: its size, the kind, the number of rectangles, their bytes, the bounds.
  std::vector<QRectF> rects;
  const std::uint32_t n = std::min<std::uint32_t>(data.U32(8), 20000);
  for (std::uint32_t i = 0; i < n && data.Has(32 + 16 * static_cast<std::size_t>(i), 16); ++i) {
    const std::size_t at = 32 + 16 * static_cast<std::size_t>(i);
    rects.push_back(
        QRectF(QPointF(data.I32(at), data.I32(at + 4)), QPointF(data.I32(at + 8), data.I32(at + 12)))
            .normalized());
  }
  if (empty) *empty = rects.empty();
  return rects;
}

namespace {

// The first n of the rectangles as one figure.
QPainterPath PathOf(const std::vector<QRectF>& rects, std::size_t n) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (std::size_t i = 0; i < n && i < rects.size(); ++i) path.addRect(rects[i]);
  return path;
}

// A logical rectangle of a region as whole units, its coordinates kept where sums and
// differences of them stay within an int.
QRect Units(const QRectF& r) {
  auto keep = [](double v) { return static_cast<int>(std::clamp(std::round(v), -536870912.0, 536870912.0)); };
  const int x0 = keep(r.left()), y0 = keep(r.top()), x1 = keep(r.right()), y1 = keep(r.bottom());
  return x1 > x0 && y1 > y0 ? QRect(x0, y0, x1 - x0, y1 - y0) : QRect();
}

}  // namespace

void Player::FillRegion(const std::vector<QRectF>& logical, const QBrush& brush) {
  if (!MappingOk) return;
  const std::size_t n = AffordRects(logical);
  if (n == 0) return;
  Ready();
  const QPainterPath path = PathOf(logical, n);
  P.setPen(Qt::NoPen);
  if (S.BkMode == kOpaque && Hatched(brush)) {  // the hatch's gaps in the background colour
    P.setBrush(S.BkColor);
    P.drawPath(path);
  }
  P.setBrush(brush);
  P.drawPath(path);
}

void Player::FrameRegion(const std::vector<QRectF>& logical, const QBrush& brush, double w, double h) {
  // The band of the region that a w x h box reaches from outside it: the region less what is
  // left of it after moving it by the box's size each way. Worked on whole logical units (the
  // records' rectangles and sizes are whole numbers) as the clip is.
  const int dx = static_cast<int>(std::clamp(std::fabs(w), 0.0, 1e6)),
            dy = static_cast<int>(std::clamp(std::fabs(h), 0.0, 1e6));
  std::vector<QRect> units;
  for (const QRectF& r : logical) {
    const QRect u = Units(r);
    if (!u.isEmpty()) units.push_back(u);
  }
  const std::optional<RectRegion> region = RectRegion::Union(units, kMostClipRects, ClipWork);
  if (!region) return;
  std::optional<RectRegion> inner = *region;
  for (const QPoint d : {QPoint(dx, 0), QPoint(-dx, 0), QPoint(0, dy), QPoint(0, -dy)}) {
    if (!inner) return;
    inner = RectRegion::Combine(*inner, region->Translated(d.x(), d.y()), RectRegion::kAnd, kMostClipRects,
                                ClipWork);
  }
  if (!inner) return;
  const std::optional<RectRegion> band =
      RectRegion::Combine(*region, *inner, RectRegion::kDiff, kMostClipRects, ClipWork);
  if (!band) return;
  std::vector<QRectF> rects;
  for (const QRect& r : band->Rects()) rects.emplace_back(r);
  FillRegion(rects, brush);
}

void Player::InvertRegion(const std::vector<QRectF>& logical) {
  if (!MappingOk) return;
  const std::size_t n = AffordRects(logical);
  if (n == 0) return;
  Ready();
  const QPainterPath path = PathOf(logical, n);
  P.setPen(Qt::NoPen);
  if (RasterOps()) {
    P.setCompositionMode(QPainter::RasterOp_NotDestination);
    P.setBrush(Qt::black);
  } else {
    P.setBrush(Qt::black);  // white paper inverted
  }
  P.drawPath(path);
  P.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace qtui::mf
