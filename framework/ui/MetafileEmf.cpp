// The enhanced metafile's records: 32-bit records with explicit object indices, each read
// against its own size. Comments (and the EMF+ records dual files keep in them) are passed over:
// the ordinary records after them draw the picture.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/ui/MetafileDc.h"

namespace qtui::mf {

namespace {

QRectF RectL(Bytes r, std::size_t off) {
  return QRectF(QPointF(r.I32(off), r.I32(off + 4)), QPointF(r.I32(off + 8), r.I32(off + 12)));
}
QPointF PointL(Bytes r, std::size_t off) { return QPointF(r.I32(off), r.I32(off + 4)); }

// Points of a poly record: count at countAt, then the points (16 or 32 bits per coordinate); no
// more than `most` of them are read.
QPolygonF Points(Bytes r, std::size_t countAt, bool small, std::size_t most, std::size_t* end = nullptr) {
  const std::uint32_t count = r.U32(countAt);
  const std::size_t unit = small ? 4 : 8;
  QPolygonF pts;
  const std::size_t start = countAt + 4;
  if (!r.Has(start, 0) || count > (r.N - start) / unit) return pts;
  const std::size_t read = std::min<std::size_t>(count, most);
  pts.reserve(static_cast<qsizetype>(read));
  for (std::uint32_t i = 0; i < read; ++i) {
    const std::size_t at = start + i * unit;
    pts << (small ? QPointF(r.I16(at), r.I16(at + 2)) : QPointF(r.I32(at), r.I32(at + 4)));
  }
  if (end) *end = start + count * unit;
  return pts;
}

std::vector<QPolygonF> PolyPolygons(Bytes r, bool small, std::size_t most) {
  // bounds, number of polygons, total points, the counts, the points; no more than `most` of
  // them read
  std::vector<QPolygonF> out;
  const std::uint32_t polys = r.U32(24), total = r.U32(28);
  const std::size_t unit = small ? 4 : 8;
  if (r.N < 32 || polys > (r.N - 32) / 4) return out;
  const std::size_t pointsAt = 32 + 4u * polys;
  if (!r.Has(pointsAt, 0) || total > (r.N - pointsAt) / unit) return out;
  std::size_t k = 0;
  for (std::uint32_t i = 0; i < polys; ++i) {
    const std::uint32_t n = r.U32(32 + 4 * i);
    if (n > total - k || k >= most) break;
    QPolygonF poly;
    for (std::uint32_t j = 0; j < n && k < most; ++j, ++k) {
      const std::size_t at = pointsAt + k * unit;
      poly << (small ? QPointF(r.I16(at), r.I16(at + 2)) : QPointF(r.I32(at), r.I32(at + 4)));
    }
    out.push_back(poly);
  }
  return out;
}

// The bitmap a record carries: offsets and sizes of its info block and bits at offBmiAt.
Bitmap RecordImage(Player& pl, Bytes r, std::size_t offBmiAt, std::uint32_t usage) {
  const std::uint32_t offBmi = r.U32(offBmiAt), cbBmi = r.U32(offBmiAt + 4);
  const std::uint32_t offBits = r.U32(offBmiAt + 8), cbBits = r.U32(offBmiAt + 12);
  if (!cbBmi || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return {};
  return DibBitmap(r.Sub(offBmi, cbBmi), r.Sub(offBits, cbBits), usage, pl.S.Colors, pl.Budget);
}

bool RecordBottomUp(Bytes r, std::size_t offBmiAt) {
  const Bytes info = r.From(r.U32(offBmiAt));
  const DibHeader h = ReadDibHeader(info.Sub(0, std::min<std::size_t>(info.N, r.U32(offBmiAt + 4))));
  return h.Valid && !h.TopDown && h.Compression != 4 && h.Compression != 5;
}

// A bitmap of the blit records (BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND, TRANSPARENTBLT), whose
// source coordinates count from the bitmap's top, drawn onto a logical rectangle.
QImage BlitSource(Player& pl, Bytes r, std::size_t offBmiAt, std::uint32_t usage, QRectF source,
                  QRectF& dest) {
  return pl.Cut(RecordImage(pl, r, offBmiAt, usage), source, dest, pl.LogicalToPainter());
}

// Text of an EMRTEXT block at `at` (offsets count from the record's start).
void EmrText(Player& pl, Bytes r, std::size_t at, bool wide) {
  const QPointF ref = PointL(r, at);
  const std::uint32_t chars = r.U32(at + 8), offString = r.U32(at + 12), options = r.U32(at + 16);
  const std::uint32_t offDx = r.U32(at + 36);
  const std::size_t unit = wide ? 2 : 1;
  if (offString > r.N || chars > (r.N - offString) / unit) return;
  TextRun run;
  if (options & kEtoGlyphIndex) {
    run.ByGlyph = true;
    for (std::uint32_t i = 0; i < chars; ++i)
      run.Glyphs.push_back(wide ? r.U16(offString + 2 * i) : r.U8(offString + i));
  } else if (wide) {
    for (std::uint32_t i = 0; i < chars; ++i)
      run.Chars += QChar(static_cast<char16_t>(r.U16(offString + 2 * i)));
  } else {
    run.Chars = DecodeAnsi(std::string_view(reinterpret_cast<const char*>(r.P + offString), chars),
                           pl.S.Font.CharSet);
  }
  std::vector<double> dx, dy;
  const std::size_t per = options & kEtoPdy ? 8 : 4;
  if (offDx && offDx <= r.N && chars <= (r.N - offDx) / per)
    for (std::uint32_t i = 0; i < chars; ++i) {
      dx.push_back(r.I32(offDx + per * i));
      if (per == 8) dy.push_back(r.I32(offDx + per * i + 4));
    }
  pl.Text(ref, run, dx, dy, options, RectL(r, at + 20));
}

Player::Vertex TriVertex(Bytes r, std::size_t at) {
  // x, y, then red, green, blue and alpha in 16 bits each
  return {PointL(r, at), QColor(r.U16(at + 8) >> 8, r.U16(at + 10) >> 8, r.U16(at + 12) >> 8)};
}

void GradientFill(Player& pl, Bytes r) {
  const std::uint32_t nVer = r.U32(24), nObj = r.U32(28), mode = r.U32(32);
  const std::size_t vAt = 36;
  if (nVer > (r.N - std::min<std::size_t>(r.N, vAt)) / 16) return;
  const std::size_t oAt = vAt + 16 * static_cast<std::size_t>(nVer);
  const std::size_t objSize = mode == 2 ? 12 : 8;
  for (std::uint32_t i = 0; i < nObj && r.Has(oAt + objSize * i, objSize); ++i) {
    const std::size_t at = oAt + objSize * i;
    const std::uint32_t a = r.U32(at), b = r.U32(at + 4), c = mode == 2 ? r.U32(at + 8) : 0;
    if (a >= nVer || b >= nVer || c >= nVer) continue;
    // Past the budget of shaded pixels the rest of the record is passed over.
    if (mode == 2) {
      if (!pl.GradientTriangle(TriVertex(r, vAt + 16 * a), TriVertex(r, vAt + 16 * b), TriVertex(r, vAt + 16 * c)))
        return;
    } else if (mode <= 1) {
      if (!pl.GradientRect(TriVertex(r, vAt + 16 * a), TriVertex(r, vAt + 16 * b), mode == 1)) return;
    }
  }
}

// The mask of a MASKBLT or PLGBLT record (its origin at xAt, its usage and bitmap at usageAt)
// for the source pixels `taken`, the source's origin lying at `origin`: a null image without one.
// Mask pixels outside the mask's bitmap are 0.
QImage MaskOf(Player& pl, Bytes r, std::size_t xAt, std::size_t usageAt, const DibWindow& taken,
              QPoint origin) {
  if (!r.U32(usageAt + 8)) return {};  // no mask bitmap
  const Bitmap mask = RecordImage(pl, r, usageAt + 4, r.U32(usageAt));
  if (mask.IsNull()) return {};
  auto keep = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -(1 << 30), 1 << 30)); };
  DibWindow w = taken;
  w.Rect.moveTopLeft(QPoint(keep(taken.Rect.left() + static_cast<long long>(r.I32(xAt)) - origin.x()),
                            keep(taken.Rect.top() + static_cast<long long>(r.I32(xAt + 4)) - origin.y())));
  return mask.Decode(w);
}

int Span(std::int32_t v) {
  return static_cast<int>(std::min<long long>(std::llabs(static_cast<long long>(v)), 1 << 30));
}

QPoint Origin(Bytes r, std::size_t at) {
  return QPoint(std::clamp(r.I32(at), -(1 << 30), 1 << 30), std::clamp(r.I32(at + 4), -(1 << 30), 1 << 30));
}

void MaskBlt(Player& pl, Bytes r) {
  // bounds, destination, rop, source origin, transform, colour, usage, bitmap, then the mask's
  // origin, usage and bitmap; the source and the mask are as large as the destination.
  const QRectF whole(r.I32(24), r.I32(28), Span(r.I32(32)), Span(r.I32(36)));
  const std::uint32_t rop = r.U32(40);
  Bitmap image = r.U32(88) ? RecordImage(pl, r, 84, r.U32(80)) : Bitmap();
  if (r.U32(88) && image.IsNull()) return;
  QRectF source(r.I32(44), r.I32(48), whole.width(), whole.height());
  QRectF dest = whole;
  QPoint origin = Origin(r, 44);
  if (image.IsNull()) {
    // An operation of the brush alone: the mask decides where. The source is blank, as large as
    // the mask and the destination both allow.
    const Bitmap mask = r.U32(124) ? RecordImage(pl, r, 112, r.U32(108)) : Bitmap();
    if (mask.IsNull()) {
      pl.Blit(whole, QImage(), rop & 0x00FFFFFF);
      return;
    }
    const QSize size(std::min(mask.Size.width(), Span(r.I32(32))),
                     std::min(mask.Size.height(), Span(r.I32(36))));
    image.Size = size;
    image.Decode = [](const DibWindow& w) {
      QImage blank(w.Size(), QImage::Format_ARGB32);
      if (!blank.isNull()) blank.fill(0);
      return blank;
    };
    source = QRectF(QPointF(0, 0), QSizeF(size));
    dest = QRectF(whole.topLeft(), QSizeF(size));
    origin = QPoint(0, 0);
  }
  DibWindow taken;
  const QImage part = pl.Cut(image, source, dest, pl.LogicalToPainter(), &taken);
  if (part.isNull()) return;
  const QImage mask = MaskOf(pl, r, 100, 108, taken, origin);
  const QPointF corners[3] = {dest.topLeft(), dest.topRight(), dest.bottomLeft()};
  pl.Blit(corners, part, mask.isNull() ? rop & 0x00FFFFFF : rop, mask.isNull() ? nullptr : &mask);
}

void PlgBlt(Player& pl, Bytes r) {
  // bounds, three corners, source rectangle, transform, colour, usage, bitmap, mask
  const QPointF c0 = PointL(r, 24), c1 = PointL(r, 32), c2 = PointL(r, 40);
  const QRectF source(r.I32(48), r.I32(52), r.I32(56), r.I32(60));
  // The unit square onto the parallelogram.
  const QTransform onto(c1.x() - c0.x(), c1.y() - c0.y(), c2.x() - c0.x(), c2.y() - c0.y(), c0.x(), c0.y());
  QRectF unit(0, 0, 1, 1);
  DibWindow taken;
  const QImage image =
      pl.Cut(RecordImage(pl, r, 96, r.U32(92)), source, unit, onto * pl.LogicalToPainter(), &taken);
  if (image.isNull()) return;
  // The corners of the part of the parallelogram the source's pixels cover.
  auto at = [&](double u, double v) { return c0 + (c1 - c0) * u + (c2 - c0) * v; };
  const QPointF corners[3] = {at(unit.left(), unit.top()), at(unit.right(), unit.top()),
                              at(unit.left(), unit.bottom())};
  const QRectF from = source.normalized();
  auto keep = [](double v) { return static_cast<int>(std::clamp(v, -1073741824.0, 1073741824.0)); };
  const QImage mask = MaskOf(pl, r, 112, 120, taken, QPoint(keep(from.left()), keep(from.top())));
  // The mask draws the source where it is set and leaves the rest.
  pl.Blit(corners, image, mask.isNull() ? 0x00CC0020 : 0xAACC0020, mask.isNull() ? nullptr : &mask);
}

// SETDIBITSTODEVICE: bounds, destination, source rectangle, bitmap, usage, first scan, scans.
// The bits hold only the scans given; the source's y counts from the bitmap's lower edge when
// its rows go upwards.
void SetDibToDevice(Player& pl, Bytes r) {
  const std::uint32_t offBmi = r.U32(48), cbBmi = r.U32(52);
  if (!cbBmi || !r.Has(offBmi, cbBmi) || !r.Has(r.U32(56), r.U32(60))) return;
  const Bytes info = r.Sub(offBmi, cbBmi);
  const DibHeader h = ReadDibHeader(info);
  if (!h.Valid) return;
  const long long scans = std::min<long long>(r.U32(72), h.Height),
                  start = std::min<std::uint32_t>(r.U32(68), 1u << 30);
  if (scans <= 0) return;
  std::string band(reinterpret_cast<const char*>(info.P), info.N);
  auto put = [&band](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      band[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  if (h.HeaderSize == 12)
    put(6, static_cast<std::uint32_t>(scans), 2);
  else
    put(8, static_cast<std::uint32_t>(h.TopDown ? -scans : scans), 4);
  const Bytes bandInfo{reinterpret_cast<const unsigned char*>(band.data()), band.size()};
  const Bitmap image = DibBitmap(bandInfo, r.Sub(r.U32(56), r.U32(60)), r.U32(64), pl.S.Colors, pl.Budget);
  if (image.IsNull() || !pl.Drawable()) return;
  const double cx = r.I32(40), cy = r.I32(44);
  const double top = h.TopDown ? r.I32(36) - static_cast<double>(start)
                               : static_cast<double>(start) + static_cast<double>(scans) - r.I32(36) - cy;
  // The rectangle in device pixels from the destination's point.
  QRectF dest(0, 0, cx, cy);
  const QPointF at = pl.LogicalToDevice().map(PointL(r, 24));
  const QImage part = pl.Cut(image, QRectF(r.I32(32), top, cx, cy), dest,
                             QTransform::fromTranslate(at.x(), at.y()) * pl.DeviceToPainter());
  if (!part.isNull()) pl.SetToDevice(PointL(r, 24), dest, part);
}

}  // namespace

void PlayEmf(Player& pl, Bytes b) {
  std::size_t pos = 0;
  while (pos + 8 <= b.N) {
    const std::uint32_t type = b.U32(pos), size = b.U32(pos + 4);
    if (size < 8 || size % 4 != 0 || size > b.N - pos) break;
    const Bytes r = b.Sub(pos, size);
    pos += size;
    switch (type) {
      case 14:  // EOF
        return;
      case 2:  // POLYBEZIER
      case 85:
        pl.Beziers(Points(r, 24, type == 85, pl.PointsLeft() + 1), false);
        break;
      case 5:  // POLYBEZIERTO
      case 88:
        pl.Beziers(Points(r, 24, type == 88, pl.PointsLeft() + 1), true);
        break;
      case 3:  // POLYGON
      case 86:
        pl.Polygons({Points(r, 24, type == 86, pl.PointsLeft() + 1)});
        break;
      case 4:  // POLYLINE
      case 87:
        pl.Polyline(Points(r, 24, type == 87, pl.PointsLeft() + 1), false);
        break;
      case 6:  // POLYLINETO
      case 89:
        pl.Polyline(Points(r, 24, type == 89, pl.PointsLeft() + 1), true);
        break;
      case 7:  // POLYPOLYLINE
      case 90:
        for (const QPolygonF& poly : PolyPolygons(r, type == 90, pl.PointsLeft() + 1)) pl.Polyline(poly, false);
        break;
      case 8:  // POLYPOLYGON
      case 91:
        pl.Polygons(PolyPolygons(r, type == 91, pl.PointsLeft() + 1));
        break;
      case 56:    // POLYDRAW: bounds, count, the points, one kind byte per point
      case 92: {  // POLYDRAW16
        std::size_t end = 0;
        const QPolygonF pts = Points(r, 24, type == 92, pl.PointsLeft() + 1, &end);
        std::vector<std::uint8_t> kinds;
        for (qsizetype i = 0; i < pts.size() && r.Has(end + static_cast<std::size_t>(i), 1); ++i)
          kinds.push_back(r.P[end + static_cast<std::size_t>(i)]);
        pl.PolyDraw(pts, kinds);
        break;
      }
      case 9:  // SETWINDOWEXTEX
        pl.SetWindowExt(r.I32(8), r.I32(12));
        break;
      case 10:  // SETWINDOWORGEX
        pl.SetWindowOrg(PointL(r, 8));
        break;
      case 11:  // SETVIEWPORTEXTEX
        pl.SetViewportExt(r.I32(8), r.I32(12));
        break;
      case 12:  // SETVIEWPORTORGEX
        pl.SetViewportOrg(PointL(r, 8));
        break;
      case 31:  // SCALEVIEWPORTEXTEX: x numerator, x denominator, y numerator, y denominator
        pl.ScaleViewportExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
        break;
      case 32:  // SCALEWINDOWEXTEX
        pl.ScaleWindowExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
        break;
      case 15:  // SETPIXELV
        pl.SetPixel(PointL(r, 8), ColorRef(r.U32(16)));
        break;
      case 17:  // SETMAPMODE
        pl.SetMapMode(r.I32(8));
        break;
      case 18:  // SETBKMODE
        pl.S.BkMode = static_cast<int>(r.U32(8));
        break;
      case 19:  // SETPOLYFILLMODE
        pl.S.FillRule = r.U32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
      case 20:  // SETROP2
        pl.S.Rop2 = r.I32(8);
        break;
      case 22:  // SETTEXTALIGN
        pl.S.TextAlign = r.U32(8);
        break;
      case 24:  // SETTEXTCOLOR
        pl.S.TextColor = ColorRef(r.U32(8));
        break;
      case 25:  // SETBKCOLOR
        pl.S.BkColor = ColorRef(r.U32(8));
        break;
      case 26:  // OFFSETCLIPRGN
        pl.OffsetClip(PointL(r, 8));
        break;
      case 27:  // MOVETOEX
        pl.MoveTo(PointL(r, 8));
        break;
      case 29:  // EXCLUDECLIPRECT
        pl.ExcludeClip(RectL(r, 8));
        break;
      case 30:  // INTERSECTCLIPRECT
        pl.IntersectClip(RectL(r, 8));
        break;
      case 33:  // SAVEDC
        pl.Save();
        break;
      case 34:  // RESTOREDC
        pl.Restore(r.I32(8));
        break;
      case 35:  // SETWORLDTRANSFORM
        pl.SetWorld(QTransform(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)));
        break;
      case 36: {  // MODIFYWORLDTRANSFORM: the transform, then how it combines
        const QTransform x(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
        switch (r.U32(32)) {
          case 1:
            pl.SetWorld(QTransform());
            break;
          case 2:  // the new one first, then the old
            pl.SetWorld(x * pl.S.World);
            break;
          case 3:
            pl.SetWorld(pl.S.World * x);
            break;
          case 4:
            pl.SetWorld(x);
            break;
          default:
            break;
        }
        break;
      }
      case 37:  // SELECTOBJECT
        pl.Select(r.U32(8));
        break;
      case 38: {  // CREATEPEN: index, style, width (x), colour
        GdiObject o;
        o.Kind = GdiObject::kPen;
        o.Pen = Player::MakePen(r.U32(12), r.I32(16), r.U32(24), false);
        pl.Put(r.U32(8), o);
        break;
      }
      case 95: {  // EXTCREATEPEN: index, bitmap offsets, then style, width, brush style, colour
        GdiObject o;
        o.Kind = GdiObject::kPen;
        const std::uint32_t style = r.U32(28);
        o.Pen = r.U32(36) == 1 ? QPen(Qt::NoPen)
                               : Player::MakePen(style, r.U32(32), r.U32(40), (style & 0x00010000) != 0);
        pl.Put(r.U32(8), o);
        break;
      }
      case 39: {  // CREATEBRUSHINDIRECT: index, style, colour, hatch
        GdiObject o;
        o.Kind = GdiObject::kBrush;
        o.Brush = Player::MakeBrush(r.U32(12), r.U32(16), r.U32(20));
        pl.Put(r.U32(8), o);
        break;
      }
      case 93:    // CREATEMONOBRUSH
      case 94: {  // CREATEDIBPATTERNBRUSHPT: index, usage, bitmap offsets
        GdiObject o;
        o.Kind = GdiObject::kBrush;
        const QImage image = Pattern(RecordImage(pl, r, 16, r.U32(12)));
        o.Brush = image.isNull() ? QBrush(Qt::gray) : QBrush(image.convertToFormat(QImage::Format_RGB32));
        pl.Put(r.U32(8), o);
        break;
      }
      case 49: {  // CREATEPALETTE: index, version, count, the entries (red, green, blue, flags)
        GdiObject o;
        o.Kind = GdiObject::kPalette;
        const std::uint16_t n = r.U16(14);
        for (std::uint16_t i = 0; i < n && r.Has(16 + 4u * i, 4); ++i)
          o.Colors.push_back(qRgb(r.U8(16 + 4u * i), r.U8(17 + 4u * i), r.U8(18 + 4u * i)));
        pl.Put(r.U32(8), o);
        break;
      }
      case 48:  // SELECTPALETTE
        pl.Select(r.U32(8));
        break;
      case 82: {  // EXTCREATEFONTINDIRECTW
        GdiObject o;
        o.Kind = GdiObject::kFont;
        o.Font = ReadLogFont(r.From(12), true);
        pl.Put(r.U32(8), o);
        break;
      }
      case 40:  // DELETEOBJECT
        pl.Delete(r.U32(8));
        break;
      case 42:  // ELLIPSE
        pl.Ellipse(RectL(r, 8));
        break;
      case 43:  // RECTANGLE
        pl.Rectangle(RectL(r, 8));
        break;
      case 44:  // ROUNDRECT
        pl.RoundRect(RectL(r, 8), r.I32(24), r.I32(28));
        break;
      case 45:    // ARC: box, start, end
      case 46:    // CHORD
      case 47:    // PIE
      case 55: {  // ARCTO
        using K = Player::ArcKind;
        const K kind = type == 45 ? K::kArc : type == 46 ? K::kChord : type == 47 ? K::kPie : K::kArcTo;
        pl.Arc(kind, RectL(r, 8), PointL(r, 24), PointL(r, 32));
        break;
      }
      case 41:  // ANGLEARC: centre, radius, start and sweep angles
        pl.AngleArc(PointL(r, 8), r.U32(16), r.F32(20), r.F32(24));
        break;
      case 57:  // SETARCDIRECTION
        pl.S.Clockwise = r.U32(8) == 2;
        break;
      case 54:  // LINETO
        pl.LineTo(PointL(r, 8));
        break;
      case 59:  // BEGINPATH
        pl.Path = QPainterPath();
        break;
      case 60:  // ENDPATH
      case 65:  // FLATTENPATH: curves stay curves here
        break;
      case 61:  // CLOSEFIGURE
        if (pl.Path) pl.Path->closeSubpath();
        break;
      case 62:  // FILLPATH
      case 63:  // STROKEANDFILLPATH
      case 64:  // STROKEPATH
        pl.EndPathDrawing(type != 64, type != 62);
        break;
      case 66:  // WIDENPATH
        pl.WidenPath();
        break;
      case 67:  // SELECTCLIPPATH
        pl.ClipToPath(r.U32(8));
        break;
      case 68:  // ABORTPATH
        pl.Path.reset();
        break;
      case 71:    // FILLRGN: bounds, data size, brush, region
      case 72: {  // FRAMERGN: bounds, data size, brush, stroke width and height, region
        const std::uint32_t cb = r.U32(24);
        const std::size_t at = type == 71 ? 32 : 40;
        const GdiObject* o = pl.Object(r.U32(28));
        QBrush brush = o && o->Kind == GdiObject::kBrush ? o->Brush : QBrush();
        if (r.U32(28) & 0x80000000u) {
          const DcState keep = pl.S;
          pl.SelectStock(r.U32(28) & 0x7FFFFFFFu);
          brush = pl.S.Brush;
          pl.S = keep;
        }
        const std::vector<QRectF> region =
            RegionRects(r.Sub(at, std::min<std::size_t>(cb, r.N - std::min(r.N, at))));
        if (type == 71)
          pl.FillRegion(region, brush);
        else
          pl.FrameRegion(region, brush, r.I32(32), r.I32(36));
        break;
      }
      case 73:    // INVERTRGN: bounds, data size, region
      case 74: {  // PAINTRGN
        const std::vector<QRectF> region =
            RegionRects(r.Sub(28, std::min<std::size_t>(r.U32(24), r.N - std::min<std::size_t>(r.N, 28))));
        if (type == 73)
          pl.InvertRegion(region);
        else
          pl.FillRegion(region, pl.S.Brush);
        break;
      }
      case 75: {  // EXTSELECTCLIPRGN: data size, mode, region (device coordinates)
        const std::uint32_t cb = r.U32(8);
        bool empty = true;
        const std::vector<QRectF> region =
            RegionRects(r.Sub(16, std::min<std::size_t>(cb, r.N - 16)), &empty);
        pl.CombineClip(region, false, r.U32(12), empty || cb < 32);
        break;
      }
      case 76:    // BITBLT
      case 77: {  // STRETCHBLT
        // bounds, destination, rop, source origin, transform, colour, usage, bitmap, source size
        QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
        const std::uint32_t rop = r.U32(40);
        QRectF source(r.I32(44), r.I32(48), dest.width(), dest.height());
        if (type == 77) source.setSize(QSizeF(r.I32(100), r.I32(104)));
        if (r.U32(88)) {
          const QImage image = BlitSource(pl, r, 84, r.U32(80), source, dest);
          if (!image.isNull()) pl.Blit(dest, image, rop);
        } else {
          pl.Blit(dest, QImage(), rop);
        }
        break;
      }
      case 78:  // MASKBLT
        MaskBlt(pl, r);
        break;
      case 79:  // PLGBLT
        PlgBlt(pl, r);
        break;
      case 80:  // SETDIBITSTODEVICE
        SetDibToDevice(pl, r);
        break;
      case 81: {  // STRETCHDIBITS
        QRectF dest(r.I32(24), r.I32(28), r.I32(72), r.I32(76));
        const Bitmap image = RecordImage(pl, r, 48, r.U32(64));
        const double cySrc = r.I32(44);
        if (image.IsNull()) {
          pl.Blit(dest, QImage(), r.U32(68));
          break;
        }
        // Source rows count from the bitmap's lower edge in a bottom-up bitmap.
        const double ySrc =
            RecordBottomUp(r, 48) ? static_cast<double>(image.Size.height()) - r.I32(36) - cySrc : r.I32(36);
        const QImage part =
            pl.Cut(image, QRectF(r.I32(32), ySrc, r.I32(40), cySrc), dest, pl.LogicalToPainter());
        if (!part.isNull()) pl.Blit(dest, part, r.U32(68));
        break;
      }
      case 114: {  // ALPHABLEND: as STRETCHBLT with the blend function for the rop
        QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
        const std::uint32_t blend = r.U32(40);
        const QImage image =
            BlitSource(pl, r, 84, r.U32(80), QRectF(r.I32(44), r.I32(48), r.I32(100), r.I32(104)), dest);
        pl.AlphaBlend(dest, image, static_cast<int>((blend >> 16) & 0xFF), ((blend >> 24) & 0xFF) == 1);
        break;
      }
      case 116: {  // TRANSPARENTBLT: as STRETCHBLT with the transparent colour for the rop
        QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
        const QImage image =
            BlitSource(pl, r, 84, r.U32(80), QRectF(r.I32(44), r.I32(48), r.I32(100), r.I32(104)), dest);
        pl.TransparentBlit(dest, image, ColorRef(r.U32(40)).rgb());
        break;
      }
      case 118:  // GRADIENTFILL
        GradientFill(pl, r);
        break;
      case 83:  // EXTTEXTOUTA: bounds, graphics mode, scales, the text block
      case 84:  // EXTTEXTOUTW
        if (r.N >= 76) EmrText(pl, r, 36, type == 84);
        break;
      case 96:    // POLYTEXTOUTA: bounds, graphics mode, scales, count, the text blocks
      case 97: {  // POLYTEXTOUTW
        const std::uint32_t n = r.U32(36);
        for (std::uint32_t i = 0; i < n && r.Has(40 + 40 * static_cast<std::size_t>(i), 40); ++i)
          EmrText(pl, r, 40 + 40 * static_cast<std::size_t>(i), type == 97);
        break;
      }
      case 108: {  // SMALLTEXTOUT: point, count, options, graphics mode, scales, [box], the text
        const std::uint32_t chars = r.U32(16), options = r.U32(20);
        const bool small = options & kEtoSmallChars;
        QRectF box;
        std::size_t at = 36;
        if (!(options & kEtoNoRect)) {
          box = RectL(r, 36);
          at += 16;
        }
        if (chars > (r.N - std::min(r.N, at)) / (small ? 1 : 2)) break;
        TextRun run;
        if (options & kEtoGlyphIndex) {
          run.ByGlyph = true;
          for (std::uint32_t i = 0; i < chars; ++i)
            run.Glyphs.push_back(small ? r.U8(at + i) : r.U16(at + 2 * i));
        } else if (small) {
          run.Chars =
              DecodeAnsi(std::string_view(reinterpret_cast<const char*>(r.P + at), chars), pl.S.Font.CharSet);
        } else {
          for (std::uint32_t i = 0; i < chars; ++i)
            run.Chars += QChar(static_cast<char16_t>(r.U16(at + 2 * i)));
        }
        pl.Text(PointL(r, 8), run, {}, {},
                options & ~kEtoNoRect & (box.isNull() ? ~(kEtoOpaque | kEtoClipped) : ~0u), box);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace qtui::mf
