// The Windows metafile's records: 16-bit words, parameters in the reverse order of the call's
// arguments (so coordinates come y first), objects in the lowest free slot of the object table.
#include <algorithm>
#include <cstdlib>

#include "framework/ui/MetafileDc.h"

namespace qtui::mf {

namespace {

QPointF Point(Bytes r, std::size_t at) { return QPointF(r.I16(at + 2), r.I16(at)); }  // y, x

// Rectangles are stored bottom, right, top, left.
QRectF Rect(Bytes r, std::size_t at) {
  return QRectF(QPointF(r.I16(at + 6), r.I16(at + 4)), QPointF(r.I16(at + 2), r.I16(at)));
}

// A device-dependent bitmap of the older blit records: type, width, height, bytes per row, planes,
// bits per pixel, then the rows from the top. One bit per pixel takes the text colour for 0 and
// the background colour for 1, as a monochrome bitmap does on a colour device.
Bitmap Bitmap16(Player& pl, Bytes header, Bytes bits) {
  const int w = header.I16(2), h = header.I16(4), stride = header.I16(6), planes = header.U8(8),
            bpp = header.U8(9);
  if (w <= 0 || h <= 0 || stride <= 0 || planes != 1) return {};
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return {};
  if (static_cast<long long>(stride) * 8 < static_cast<long long>(w) * bpp) return {};
  if (bits.N / static_cast<std::size_t>(stride) < static_cast<std::size_t>(h)) return {};  // cut short
  Bitmap out;
  out.Size = QSize(w, h);
  out.Decode = [w, h, stride, bpp, bits, fore = pl.S.TextColor.rgb(), back = pl.S.BkColor.rgb(),
                budget = &pl.Budget](const DibWindow& win) -> QImage {
    const QSize size = win.Size();
    const long long pixels = static_cast<long long>(size.width()) * size.height();
    if (pixels <= 0 || pixels > *budget) return {};
    *budget -= pixels;
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    image.fill(0);
    for (int j = 0; j < size.height(); ++j) {
      const long long y = win.Y(j);
      if (y < 0 || y >= h) continue;
      const unsigned char* src = bits.P + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(j));
      for (int i = 0; i < size.width(); ++i) {
        const long long at = win.X(i);
        if (at < 0 || at >= w) continue;
        const int x = static_cast<int>(at);
        if (bpp == 1) {
          line[i] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? back : fore;
        } else if (bpp == 4 || bpp == 8) {
          const int index = bpp == 4 ? (src[x >> 1] >> (x & 1 ? 0 : 4)) & 0x0F : src[x];
          line[i] = DefaultPalette()[index % DefaultPalette().size()];
        } else {
          const unsigned char* p = src + static_cast<std::size_t>(bpp / 8) * static_cast<std::size_t>(x);
          line[i] = qRgb(p[2], p[1], p[0]);
        }
      }
    }
    return image;
  };
  return out;
}

// The region of a CREATEREGION record: a header, then bands of rows each holding pairs of left and
// right edges. A region without bands is its bounding box.
std::vector<QRectF> Region(Bytes r) {
  std::vector<QRectF> rects;
  const int scans = std::min<int>(r.I16(16), 20000);
  std::size_t at = 28;
  for (int i = 0; i < scans && r.Has(at, 8); ++i) {
    const int count = r.U16(at), top = r.I16(at + 2), bottom = r.I16(at + 4);
    if (!r.Has(at + 6, 2u * static_cast<std::size_t>(count) + 2)) break;
    for (int k = 0; k + 1 < count; k += 2) {
      const int left = r.I16(at + 6 + 2u * static_cast<std::size_t>(k)),
                right = r.I16(at + 8 + 2u * static_cast<std::size_t>(k));
      rects.push_back(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
    }
    at += 8 + 2u * static_cast<std::size_t>(count);
  }
  if (scans == 0) {
    const QRectF bounds(QPointF(r.I16(20), r.I16(22)), QPointF(r.I16(24), r.I16(26)));
    if (!bounds.normalized().isEmpty()) rects.push_back(bounds.normalized());
  }
  return rects;
}

const GdiObject* ObjectOf(Player& pl, Bytes r, std::size_t at, GdiObject::Kinds kind) {
  const GdiObject* o = pl.Object(r.U16(at));
  return o && o->Kind == kind ? o : nullptr;
}

bool BottomUp(Bytes dib) {
  const DibHeader h = ReadDibHeader(dib);
  return h.Valid && !h.TopDown && h.Compression != 4 && h.Compression != 5;
}

}  // namespace

void PlayWmf(Player& pl, Bytes b, std::size_t pos) {
  while (pos + 6 <= b.N) {
    const std::uint32_t words = b.U32(pos);
    const std::uint16_t fn = b.U16(pos + 4);
    if (words < 3 || words > (b.N - pos) / 2) break;
    const Bytes r = b.Sub(pos, words * 2);
    pos += words * 2;
    // The blit records hold no bitmap when they are no longer than their parameters.
    const bool noBitmap = words == static_cast<std::uint32_t>(fn >> 8) + 3;
    switch (fn) {
      case 0x0000:  // EOF
        return;
      case 0x0201:  // SETBKCOLOR
        pl.S.BkColor = ColorRef(r.U32(6));
        break;
      case 0x0102:  // SETBKMODE
        pl.S.BkMode = r.U16(6);
        break;
      case 0x0103:  // SETMAPMODE
        pl.SetMapMode(r.I16(6));
        break;
      case 0x0104:  // SETROP2
        pl.S.Rop2 = r.I16(6);
        break;
      case 0x0106:  // SETPOLYFILLMODE
        pl.S.FillRule = r.U16(6) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
      case 0x0108:  // SETTEXTCHAREXTRA
        pl.S.TextCharExtra = r.I16(6);
        break;
      case 0x0209:  // SETTEXTCOLOR
        pl.S.TextColor = ColorRef(r.U32(6));
        break;
      case 0x012E:  // SETTEXTALIGN
        pl.S.TextAlign = r.U16(6);
        break;
      case 0x020B:  // SETWINDOWORG
        pl.SetWindowOrg(Point(r, 6));
        break;
      case 0x020C:  // SETWINDOWEXT
        pl.SetWindowExt(r.I16(8), r.I16(6));
        break;
      case 0x020D:  // SETVIEWPORTORG
        pl.SetViewportOrg(Point(r, 6));
        break;
      case 0x020E:  // SETVIEWPORTEXT
        pl.SetViewportExt(r.I16(8), r.I16(6));
        break;
      case 0x020F:  // OFFSETWINDOWORG
        pl.SetWindowOrg(pl.S.WinOrg + Point(r, 6));
        break;
      case 0x0211:  // OFFSETVIEWPORTORG
        pl.SetViewportOrg(pl.S.VpOrg + Point(r, 6));
        break;
      case 0x0410:  // SCALEWINDOWEXT: y denominator, y numerator, x denominator, x numerator
        pl.ScaleWindowExt(r.I16(12), r.I16(10), r.I16(8), r.I16(6));
        break;
      case 0x0412:  // SCALEVIEWPORTEXT
        pl.ScaleViewportExt(r.I16(12), r.I16(10), r.I16(8), r.I16(6));
        break;
      case 0x001E:  // SAVEDC
        pl.Save();
        break;
      case 0x0127:  // RESTOREDC
        pl.Restore(r.I16(6));
        break;
      case 0x0416:  // INTERSECTCLIPRECT
        pl.IntersectClip(Rect(r, 6));
        break;
      case 0x0415:  // EXCLUDECLIPRECT
        pl.ExcludeClip(Rect(r, 6));
        break;
      case 0x0220:  // OFFSETCLIPRGN
        pl.OffsetClip(Point(r, 6));
        break;
      case 0x012D:  // SELECTOBJECT
      case 0x0234:  // SELECTPALETTE
        pl.Select(r.U16(6));
        break;
      case 0x012C: {  // SELECTCLIPREGION: no region takes the clip away
        const GdiObject* o = ObjectOf(pl, r, 6, GdiObject::kRegion);
        if (o)
          pl.CombineClip(o->Region, true, 5, o->Region.empty());
        else
          pl.CombineClip({}, true, 5, true);
        break;
      }
      case 0x01F0:  // DELETEOBJECT
        pl.Delete(r.U16(6));
        break;
      case 0x02FA: {  // CREATEPENINDIRECT: style, width (x, y), colour
        GdiObject o;
        o.Kind = GdiObject::kPen;
        o.Pen = Player::MakePen(r.U16(6), r.I16(8), r.U32(12), false);
        pl.PutInFreeSlot(o);
        break;
      }
      case 0x02FC: {  // CREATEBRUSHINDIRECT: style, colour, hatch
        GdiObject o;
        o.Kind = GdiObject::kBrush;
        o.Brush = Player::MakeBrush(r.U16(6), r.U32(8), r.U16(12));
        pl.PutInFreeSlot(o);
        break;
      }
      case 0x0142: {  // DIBCREATEPATTERNBRUSH: style, usage, packed bitmap
        GdiObject o;
        o.Kind = GdiObject::kBrush;
        const QImage image = Pattern(PackedDibBitmap(r.From(10), r.U16(8), pl.S.Colors, pl.Budget));
        o.Brush = image.isNull() ? QBrush(Qt::gray) : QBrush(image.convertToFormat(QImage::Format_RGB32));
        pl.PutInFreeSlot(o);
        break;
      }
      case 0x01F9: {  // CREATEPATTERNBRUSH: a bitmap header, 18 bytes unused, the bits
        GdiObject o;
        o.Kind = GdiObject::kBrush;
        const QImage image = Pattern(Bitmap16(pl, r.From(6), r.From(38)));
        o.Brush = image.isNull() ? QBrush(Qt::gray) : QBrush(image.convertToFormat(QImage::Format_RGB32));
        pl.PutInFreeSlot(o);
        break;
      }
      case 0x02FB: {  // CREATEFONTINDIRECT
        GdiObject o;
        o.Kind = GdiObject::kFont;
        o.Font = ReadLogFont(r.From(6), false);
        pl.PutInFreeSlot(o);
        break;
      }
      case 0x00F7: {  // CREATEPALETTE: start, count, the entries (red, green, blue, flags)
        GdiObject o;
        o.Kind = GdiObject::kPalette;
        const std::uint16_t n = r.U16(8);
        for (std::uint16_t i = 0; i < n && r.Has(10 + 4u * i, 4); ++i)
          o.Colors.push_back(qRgb(r.U8(10 + 4u * i), r.U8(11 + 4u * i), r.U8(12 + 4u * i)));
        pl.PutInFreeSlot(o);
        break;
      }
      case 0x06FF: {  // CREATEREGION
        GdiObject o;
        o.Kind = GdiObject::kRegion;
        o.Region = Region(r);
        pl.PutInFreeSlot(o);
        break;
      }
      case 0x0228: {  // FILLREGION: region, brush
        const GdiObject *rgn = ObjectOf(pl, r, 6, GdiObject::kRegion),
                        *brush = ObjectOf(pl, r, 8, GdiObject::kBrush);
        if (rgn && brush) pl.FillRegion(rgn->Region, brush->Brush);
        break;
      }
      case 0x0429: {  // FRAMEREGION: region, brush, height, width
        const GdiObject *rgn = ObjectOf(pl, r, 6, GdiObject::kRegion),
                        *brush = ObjectOf(pl, r, 8, GdiObject::kBrush);
        if (rgn && brush) pl.FrameRegion(rgn->Region, brush->Brush, r.I16(12), r.I16(10));
        break;
      }
      case 0x012A:    // INVERTREGION
      case 0x012B: {  // PAINTREGION
        const GdiObject* rgn = ObjectOf(pl, r, 6, GdiObject::kRegion);
        if (rgn && fn == 0x012A)
          pl.InvertRegion(rgn->Region);
        else if (rgn)
          pl.FillRegion(rgn->Region, pl.S.Brush);
        break;
      }
      case 0x0213:  // LINETO
        pl.LineTo(Point(r, 6));
        break;
      case 0x0214:  // MOVETO
        pl.MoveTo(Point(r, 6));
        break;
      case 0x041F:  // SETPIXEL: colour, y, x
        pl.SetPixel(Point(r, 10), ColorRef(r.U32(6)));
        break;
      case 0x041B:  // RECTANGLE
        pl.Rectangle(Rect(r, 6));
        break;
      case 0x0418:  // ELLIPSE
        pl.Ellipse(Rect(r, 6));
        break;
      case 0x061C:  // ROUNDRECT: height, width, rectangle
        pl.RoundRect(Rect(r, 10), r.I16(8), r.I16(6));
        break;
      case 0x0817:    // ARC: end point, start point, rectangle
      case 0x0830:    // CHORD
      case 0x081A: {  // PIE
        using K = Player::ArcKind;
        pl.Arc(fn == 0x0817   ? K::kArc
               : fn == 0x0830 ? K::kChord
                              : K::kPie,
               Rect(r, 14), Point(r, 10), Point(r, 6));
        break;
      }
      case 0x0324:    // POLYGON
      case 0x0325: {  // POLYLINE
        const std::uint16_t n = r.U16(6);
        QPolygonF pts;
        for (std::uint16_t i = 0; i < n && i <= pl.PointsLeft() && r.Has(8 + 4u * i, 4); ++i)
          pts << QPointF(r.I16(8 + 4u * i), r.I16(10 + 4u * i));
        if (fn == 0x0324)
          pl.Polygons({pts});
        else
          pl.Polyline(pts, false);
        break;
      }
      case 0x0538: {  // POLYPOLYGON: count, the counts, the points
        const std::uint16_t n = r.U16(6);
        std::vector<QPolygonF> polys;
        std::size_t at = 8 + 2u * n, read = 0;
        for (std::uint16_t i = 0; i < n && read <= pl.PointsLeft() && r.Has(8 + 2u * i, 2); ++i) {
          QPolygonF poly;
          for (std::uint16_t j = 0, c = r.U16(8 + 2u * i); j < c && read <= pl.PointsLeft() && r.Has(at, 4);
               ++j, at += 4, ++read)
            poly << QPointF(r.I16(at), r.I16(at + 2));
          polys.push_back(poly);
        }
        pl.Polygons(polys);
        break;
      }
      case 0x0521: {  // TEXTOUT: length, bytes (padded), y, x
        const std::uint16_t n = r.U16(6);
        const std::size_t after = 8 + ((n + 1u) & ~1u);
        if (!r.Has(8, n) || !r.Has(after, 4)) break;
        TextRun run;
        run.Chars =
            DecodeAnsi(std::string_view(reinterpret_cast<const char*>(r.P + 8), n), pl.S.Font.CharSet);
        pl.Text(Point(r, after), run, {}, {}, 0, QRectF());
        break;
      }
      case 0x0A32: {  // EXTTEXTOUT: y, x, length, options, [rectangle], bytes (padded), [advances]
        const QPointF ref = Point(r, 6);
        const std::uint16_t n = r.U16(10), options = r.U16(12);
        std::size_t at = 14;
        QRectF box;
        if (options & (kEtoOpaque | kEtoClipped)) {
          box = QRectF(QPointF(r.I16(14), r.I16(16)), QPointF(r.I16(18), r.I16(20)));
          at += 8;
        }
        if (!r.Has(at, n)) break;
        TextRun run;
        run.Chars =
            DecodeAnsi(std::string_view(reinterpret_cast<const char*>(r.P + at), n), pl.S.Font.CharSet);
        const std::size_t dxAt = at + ((n + 1u) & ~1u);
        std::vector<double> advances;
        if (r.Has(dxAt, 2u * n))
          for (std::uint16_t i = 0; i < n; ++i) advances.push_back(r.I16(dxAt + 2u * i));
        pl.Text(ref, run, advances, {}, options & ~kEtoGlyphIndex, box);
        break;
      }
      case 0x061D:  // PATBLT: rop, height, width, y, x
        pl.Blit(QRectF(r.I16(16), r.I16(14), r.I16(12), r.I16(10)), QImage(), r.U32(6));
        break;
      case 0x0922:    // BITBLT: rop, source y, x, [unused], height, width, destination y, x, [bitmap]
      case 0x0940: {  // DIBBITBLT
        const std::size_t d = noBitmap ? 2 : 0;
        QRectF dest(r.I16(20 + d), r.I16(18 + d), r.I16(16 + d), r.I16(14 + d));
        if (noBitmap) {
          pl.Blit(dest, QImage(), r.U32(6));
          break;
        }
        const Bitmap image = fn == 0x0940 ? PackedDibBitmap(r.From(22), kDibRgbColors, pl.S.Colors, pl.Budget)
                                          : Bitmap16(pl, r.From(22), r.From(32));
        const QImage part = pl.Cut(image, QRectF(r.I16(12), r.I16(10), dest.width(), dest.height()), dest,
                                   pl.LogicalToPainter());
        if (!part.isNull()) pl.Blit(dest, part, r.U32(6));
        break;
      }
      case 0x0B23:    // STRETCHBLT: rop, source h, w, y, x, [unused], destination h, w, y, x, [bitmap]
      case 0x0B41: {  // DIBSTRETCHBLT
        const std::size_t d = noBitmap ? 2 : 0;
        QRectF dest(r.I16(24 + d), r.I16(22 + d), r.I16(20 + d), r.I16(18 + d));
        if (noBitmap) {
          pl.Blit(dest, QImage(), r.U32(6));
          break;
        }
        const Bitmap image = fn == 0x0B41 ? PackedDibBitmap(r.From(26), kDibRgbColors, pl.S.Colors, pl.Budget)
                                          : Bitmap16(pl, r.From(26), r.From(36));
        const QImage part =
            pl.Cut(image, QRectF(r.I16(16), r.I16(14), r.I16(12), r.I16(10)), dest, pl.LogicalToPainter());
        if (!part.isNull()) pl.Blit(dest, part, r.U32(6));
        break;
      }
      case 0x0F43: {  // STRETCHDIB: rop, usage, source h, w, y, x, destination h, w, y, x, bitmap
        const Bytes dib = r.From(28);
        const Bitmap image = PackedDibBitmap(dib, r.U16(10), pl.S.Colors, pl.Budget);
        QRectF dest(r.I16(26), r.I16(24), r.I16(22), r.I16(20));
        if (image.IsNull()) {
          pl.Blit(dest, QImage(), r.U32(6));
          break;
        }
        // Source rows count from the bitmap's lower edge in a bottom-up bitmap.
        const double srcH = r.I16(12), srcY = r.I16(16);
        const double ySrc = BottomUp(dib) ? image.Size.height() - srcY - srcH : srcY;
        const QImage part =
            pl.Cut(image, QRectF(r.I16(18), ySrc, r.I16(14), srcH), dest, pl.LogicalToPainter());
        if (!part.isNull()) pl.Blit(dest, part, r.U32(6));
        break;
      }
      case 0x0D33: {  // SETDIBTODEV: usage, scans, first scan, source y, x, height, width, destination y, x,
                      // bitmap
        const Bytes dib = r.From(24);
        const Bitmap image = PackedDibBitmap(dib, r.U16(6), pl.S.Colors, pl.Budget);
        if (image.IsNull() || !pl.Drawable()) break;
        const double h = r.I16(16), w = r.I16(18);
        const double top = BottomUp(dib) ? image.Size.height() - r.I16(12) - h : r.I16(12);
        // The rectangle in device pixels from the destination's point.
        QRectF dest(0, 0, w, h);
        const QPointF at = pl.LogicalToDevice().map(Point(r, 20));
        const QImage part = pl.Cut(image, QRectF(r.I16(14), top, w, h), dest,
                                   QTransform::fromTranslate(at.x(), at.y()) * pl.DeviceToPainter());
        if (!part.isNull()) pl.SetToDevice(Point(r, 20), dest, part);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace qtui::mf
