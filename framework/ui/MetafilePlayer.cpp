// The metafile player: one device-context model (objects, pen, brush, font, colours, modes,
// mapping, clipping, saved states) fed by two record readers, the enhanced layout (32-bit records
// with explicit object indices) and the Windows layout (16-bit words, objects in the lowest free
// slot). Every read is checked against the record's own size and the bytes' end.
#include "framework/ui/MetafilePlayer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "framework/ui/Gdi.h"
#include "framework/ui/QtBackend.h"

namespace qtui {
namespace {

// ---- Bytes ---------------------------------------------------------------------------------------------

// A bounded view of bytes; reads outside it give 0.
struct Bytes {
  const unsigned char* P = nullptr;
  std::size_t N = 0;
  bool Has(std::size_t off, std::size_t len) const { return off <= N && len <= N - off; }
  std::uint32_t U32(std::size_t off) const {
    if (!Has(off, 4)) return 0;
    return static_cast<std::uint32_t>(P[off]) | (static_cast<std::uint32_t>(P[off + 1]) << 8) |
           (static_cast<std::uint32_t>(P[off + 2]) << 16) | (static_cast<std::uint32_t>(P[off + 3]) << 24);
  }
  std::int32_t I32(std::size_t off) const { return static_cast<std::int32_t>(U32(off)); }
  std::uint16_t U16(std::size_t off) const {
    if (!Has(off, 2)) return 0;
    return static_cast<std::uint16_t>(P[off] | (P[off + 1] << 8));
  }
  std::int16_t I16(std::size_t off) const { return static_cast<std::int16_t>(U16(off)); }
  float F32(std::size_t off) const {
    std::uint32_t v = U32(off);
    float f;
    std::memcpy(&f, &v, 4);
    return std::isfinite(f) ? f : 0.0f;
  }
  Bytes Sub(std::size_t off, std::size_t len) const {
    if (!Has(off, len)) return {};
    return {P + off, len};
  }
};

QColor ColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A device-independent bitmap (its info block and bits) as an image; null when unreadable.
QImage DibImage(Bytes info, Bytes bits) {
  if (info.N < 12) return {};
  const std::uint32_t headerSize = info.U32(0);
  if (headerSize < 12 || headerSize > info.N) return {};
  // A bitmap file around the block lets the image reader decode every depth and compression.
  QByteArray file;
  const std::uint32_t total = static_cast<std::uint32_t>(14 + info.N + bits.N);
  file.reserve(static_cast<qsizetype>(total));
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  file.append("BM", 2);
  put32(total);
  put32(0);
  put32(static_cast<std::uint32_t>(14 + info.N));
  file.append(reinterpret_cast<const char*>(info.P), static_cast<qsizetype>(info.N));
  if (bits.N) file.append(reinterpret_cast<const char*>(bits.P), static_cast<qsizetype>(bits.N));
  QImage image;
  image.loadFromData(file, "BMP");
  return image;
}

// The length of a bitmap info block (header and colour table) at the start of a packed DIB.
std::size_t DibInfoSize(Bytes dib) {
  const std::uint32_t headerSize = dib.U32(0);
  if (headerSize < 12 || headerSize > dib.N) return 0;
  if (headerSize == 12) {  // the old core header: 3-byte colour entries
    const int bitCount = dib.U16(10);
    return 12 + (bitCount <= 8 ? 3u << bitCount : 0u);
  }
  const int bitCount = dib.U16(14);
  const std::uint32_t compression = dib.U32(16);
  std::uint32_t colours = dib.U32(32);
  if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
  if (colours > 65536) return 0;
  std::size_t size = headerSize + 4u * colours;
  if (compression == 3 && headerSize == 40) size += 12;  // the three colour masks
  return size <= dib.N ? size : 0;
}

// ---- The device context --------------------------------------------------------------------------------

struct LogFont {
  int Height = 0, Width = 0, Escapement = 0, Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  int CharSet = 1;
  QString Face;
};

struct GdiObject {
  enum Kind { kNone, kPen, kBrush, kFont, kOther } Kind = kNone;
  QPen Pen;
  QBrush Brush;
  LogFont Font;
};

struct DcState {
  QPen Pen{QColor(0, 0, 0), 0};
  QBrush Brush{QColor(255, 255, 255)};
  LogFont Font;
  QColor TextColor{0, 0, 0}, BkColor{255, 255, 255};
  int BkMode = 2;  // OPAQUE
  std::uint32_t TextAlign = 0;
  int MapMode = 1;  // MM_TEXT
  QPointF WinOrg, VpOrg;
  QSizeF WinExt{1, 1}, VpExt{1, 1};
  bool WinExtSet = false;
  QTransform World;
  Qt::FillRule FillRule = Qt::OddEvenFill;
  QPointF Current;
};

constexpr std::uint32_t kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;
constexpr std::uint32_t kEtoOpaque = 2, kEtoClipped = 4;

class Player {
 public:
  Player(QPainter& painter, const QRectF& target) : P(painter), Target(target), Outer(painter.transform()) {}

  // Where the reference device's pixels (EMF) or the logical window (WMF) go.
  void SetFrame(const QRectF& frame, bool windowMapped) {
    Frame = frame;
    WindowMapped = windowMapped;
  }
  void SetPixelsPerMm(double x, double y) {
    PxPerMmX = x > 0 ? x : 96 / 25.4;
    PxPerMmY = y > 0 ? y : 96 / 25.4;
  }

  void Begin() {
    P.save();
    P.setClipRect(Target, Qt::IntersectClip);
    P.setRenderHint(QPainter::Antialiasing, false);
    P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Apply();
  }
  void End() {
    while (!Saved.empty()) Restore(-1);
    P.restore();
  }

  DcState S;

  // ---- Objects ----
  void Put(std::uint32_t index, GdiObject object) { Objects[index] = std::move(object); }
  void Delete(std::uint32_t index) { Objects.erase(index); }
  // WMF: the lowest free slot.
  std::uint32_t FreeSlot() const {
    std::uint32_t i = 0;
    while (Objects.count(i)) ++i;
    return i;
  }
  void Select(std::uint32_t index) {
    if (index & 0x80000000u) {
      SelectStock(index & 0x7FFFFFFFu);
      return;
    }
    auto it = Objects.find(index);
    if (it == Objects.end()) return;
    const GdiObject& o = it->second;
    if (o.Kind == GdiObject::kPen)
      S.Pen = o.Pen;
    else if (o.Kind == GdiObject::kBrush)
      S.Brush = o.Brush;
    else if (o.Kind == GdiObject::kFont)
      S.Font = o.Font;
  }
  void SelectStock(std::uint32_t stock) {
    static const int greys[] = {255, 192, 128, 64, 0};
    if (stock <= 4)
      S.Brush = QBrush(QColor(greys[stock], greys[stock], greys[stock]));
    else if (stock == 5)
      S.Brush = Qt::NoBrush;
    else if (stock == 6 || stock == 7)
      S.Pen = QPen(stock == 6 ? Qt::white : Qt::black, 0);
    else if (stock == 8)
      S.Pen = Qt::NoPen;
    else if (stock >= 10 && stock <= 17 && stock != 15)
      S.Font = LogFont();
  }

  static QPen MakePen(std::uint32_t style, double width, std::uint32_t color, bool geometric) {
    const std::uint32_t kind = style & 0x0F;
    if (kind == 5) return QPen(Qt::NoPen);  // PS_NULL
    QPen pen(ColorRef(color));
    width = std::isfinite(width) ? std::clamp(width, 0.0, 10000.0) : 0.0;
    pen.setWidthF(geometric || width > 1 ? width : 0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    switch (kind) {
      case 1:
        pen.setStyle(Qt::DashLine);
        break;
      case 2:
        pen.setStyle(Qt::DotLine);
        break;
      case 3:
        pen.setStyle(Qt::DashDotLine);
        break;
      case 4:
        pen.setStyle(Qt::DashDotDotLine);
        break;
      default:
        break;
    }
    if (geometric) {
      const std::uint32_t cap = style & 0x0F00, join = style & 0xF000;
      pen.setCapStyle(cap == 0x0100 ? Qt::SquareCap : cap == 0x0200 ? Qt::FlatCap : Qt::RoundCap);
      pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
    }
    return pen;
  }
  static QBrush MakeBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch) {
    if (style == 1) return QBrush(Qt::NoBrush);  // BS_NULL
    if (style == 2) {                            // BS_HATCHED
      static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                               Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      return QBrush(ColorRef(color), hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
    }
    return QBrush(ColorRef(color));
  }

  // ---- States ----
  void Save() {
    Saved.push_back(S);
    P.save();
  }
  void Restore(int which) {
    // Negative: that many states back; positive: the state of that number (1 the first saved).
    std::size_t keep;
    if (which < 0) {
      const std::size_t back = static_cast<std::size_t>(-static_cast<long long>(which));
      if (back > Saved.size()) return;
      keep = Saved.size() - back;
    } else {
      if (which == 0 || static_cast<std::size_t>(which) > Saved.size()) return;
      keep = static_cast<std::size_t>(which) - 1;
    }
    while (Saved.size() > keep) {
      S = Saved.back();
      Saved.pop_back();
      P.restore();
    }
    Apply();
  }

  // ---- Mapping ----
  QTransform Mapping() const {
    if (WindowMapped) {
      // WMF: the window (or the placeable box) is stretched over the target.
      QRectF window = S.WinExtSet ? QRectF(S.WinOrg, S.WinExt) : Frame;
      if (window.width() == 0 || window.height() == 0) return QTransform::fromTranslate(Target.left(), Target.top());
      const double sx = Target.width() / window.width(), sy = Target.height() / window.height();
      return QTransform(sx, 0, 0, sy, Target.left() - window.left() * sx, Target.top() - window.top() * sy);
    }
    double sx = 1, sy = 1;
    switch (S.MapMode) {
      case 2:  // 0.1 mm
        sx = PxPerMmX * 0.1, sy = -PxPerMmY * 0.1;
        break;
      case 3:  // 0.01 mm
        sx = PxPerMmX * 0.01, sy = -PxPerMmY * 0.01;
        break;
      case 4:  // 0.01 inch
        sx = PxPerMmX * 0.254, sy = -PxPerMmY * 0.254;
        break;
      case 5:  // 0.001 inch
        sx = PxPerMmX * 0.0254, sy = -PxPerMmY * 0.0254;
        break;
      case 6:  // twips
        sx = PxPerMmX * 25.4 / 1440, sy = -PxPerMmY * 25.4 / 1440;
        break;
      case 7:  // isotropic
      case 8:  // anisotropic
        if (S.WinExt.width() != 0 && S.WinExt.height() != 0) {
          sx = S.VpExt.width() / S.WinExt.width();
          sy = S.VpExt.height() / S.WinExt.height();
          if (S.MapMode == 7) {
            const double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = sx < 0 ? -m : m;
            sy = sy < 0 ? -m : m;
          }
        }
        break;
      default:
        break;
    }
    QTransform toDevice(sx, 0, 0, sy, S.VpOrg.x() - S.WinOrg.x() * sx, S.VpOrg.y() - S.WinOrg.y() * sy);
    // Reference-device pixels to the target.
    const double fx = Frame.width() > 0 ? Target.width() / Frame.width() : 1;
    const double fy = Frame.height() > 0 ? Target.height() / Frame.height() : 1;
    QTransform toTarget(fx, 0, 0, fy, Target.left() - Frame.left() * fx, Target.top() - Frame.top() * fy);
    return toDevice * toTarget;
  }
  void Apply() { P.setTransform(S.World * Mapping() * Outer); }

  // ---- Clipping ----
  void IntersectClip(const QRectF& r) { P.setClipRect(r.normalized(), Qt::IntersectClip); }
  void ExcludeClip(const QRectF& r) {
    QPainterPath clip;
    if (P.hasClipping())
      clip = P.clipPath();
    else
      clip.addRect(P.transform().inverted().mapRect(QRectF(Outer.mapRect(Target))));
    QPainterPath hole;
    hole.addRect(r.normalized());
    P.setClipPath(clip.subtracted(hole), Qt::ReplaceClip);
  }
  // Region rectangles in reference-device pixels; mode 5 copies, 1 intersects.
  void SelectClipRects(const std::vector<QRectF>& rects, std::uint32_t mode) {
    const QTransform saved = P.transform();
    QTransform device = Mapping();
    if (!WindowMapped) {
      const double fx = Frame.width() > 0 ? Target.width() / Frame.width() : 1;
      const double fy = Frame.height() > 0 ? Target.height() / Frame.height() : 1;
      device = QTransform(fx, 0, 0, fy, Target.left() - Frame.left() * fx, Target.top() - Frame.top() * fy);
    }
    P.setTransform(Outer);
    if (mode == 5) {
      P.setClipRect(Target, Qt::ReplaceClip);
      if (!rects.empty()) {
        QPainterPath path;
        for (const QRectF& r : rects) path.addRect(device.mapRect(r));
        P.setClipPath(path, Qt::IntersectClip);
      }
    } else if (mode == 1 && !rects.empty()) {
      QPainterPath path;
      for (const QRectF& r : rects) path.addRect(device.mapRect(r));
      P.setClipPath(path, Qt::IntersectClip);
    }
    P.setTransform(saved);
  }

  // ---- Drawing ----
  std::optional<QPainterPath> Path;  // a path being recorded (EMF BEGINPATH)

  void Shape(const QPainterPath& shape, bool fill) {
    if (Path) {
      Path->addPath(shape);
      return;
    }
    P.setPen(S.Pen);
    P.setBrush(fill ? S.Brush : QBrush(Qt::NoBrush));
    P.drawPath(shape);
  }
  // A box as the platform draws it: its right and bottom device pixels left out.
  QRectF Inner(QRectF r) const {
    r = r.normalized();
    const QTransform t = P.transform();
    const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
    return QRectF(r.left(), r.top(), std::max(0.0, r.width() - (sx > 0 ? 1 / sx : 1)),
                  std::max(0.0, r.height() - (sy > 0 ? 1 / sy : 1)));
  }
  void Rectangle(QRectF r) {
    r = r.normalized();
    QPainterPath path;
    path.addRect(Inner(r));
    Shape(path, true);
  }
  void Ellipse(QRectF r) {
    r = r.normalized();
    QPainterPath path;
    path.addEllipse(Inner(r));
    Shape(path, true);
  }
  void RoundRect(QRectF r, double w, double h) {
    r = r.normalized();
    QPainterPath path;
    path.addRoundedRect(Inner(r), w / 2, h / 2);
    Shape(path, true);
  }
  void MoveTo(QPointF p) {
    S.Current = p;
    if (Path) Path->moveTo(p);
  }
  void LineTo(QPointF p) {
    if (Path) {
      Path->lineTo(p);
    } else {
      P.setPen(S.Pen);
      P.drawLine(S.Current, p);
    }
    S.Current = p;
  }
  void Polyline(const QPolygonF& pts, bool fromCurrent) {
    if (pts.isEmpty()) return;
    QPolygonF all = pts;
    if (fromCurrent) all.prepend(S.Current);
    if (Path) {
      if (!fromCurrent) Path->moveTo(all.front());
      for (int i = 1; i < all.size(); ++i) Path->lineTo(all[i]);
    } else {
      P.setPen(S.Pen);
      P.drawPolyline(all);
    }
    if (fromCurrent) S.Current = all.back();
  }
  void Polygons(const std::vector<QPolygonF>& polys) {
    QPainterPath path;
    path.setFillRule(S.FillRule);
    for (const QPolygonF& poly : polys)
      if (!poly.isEmpty()) {
        path.addPolygon(poly);
        path.closeSubpath();
      }
    Shape(path, true);
  }
  void Beziers(const QPolygonF& pts, bool fromCurrent) {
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
      Path->addPath(path);
      return;
    }
    P.setPen(S.Pen);
    P.setBrush(Qt::NoBrush);
    P.drawPath(path);
  }
  void EndPathDrawing(bool fill, bool stroke) {
    if (!Path) return;
    QPainterPath path = *Path;
    Path.reset();
    path.setFillRule(S.FillRule);
    P.setPen(stroke ? S.Pen : QPen(Qt::NoPen));
    P.setBrush(fill ? S.Brush : QBrush(Qt::NoBrush));
    P.drawPath(path);
  }
  void FillWith(const QRectF& r, const QBrush& brush) {
    P.setPen(Qt::NoPen);
    P.setBrush(brush);
    P.drawRect(r.normalized());
  }
  // A bitmap block transfer: source image part into the destination rectangle; without an image
  // the raster operation's pattern or constant fills the destination.
  void Blit(const QRectF& dest, const QImage& image, const QRectF& source, std::uint32_t rop) {
    if (image.isNull()) {
      if (rop == 0x00000042)
        FillWith(dest, QBrush(Qt::black));
      else if (rop == 0x00FF0062)
        FillWith(dest, QBrush(Qt::white));
      else if (rop == 0x00F00021)
        FillWith(dest, S.Brush);
      return;
    }
    P.drawImage(dest.normalized(), image, source);
  }

  // Text at a logical reference point; advances in logical units (may be empty).
  void Text(QPointF ref, const QString& text, const std::vector<double>& advances, std::uint32_t options,
            const QRectF& box) {
    if (S.TextAlign & kTaUpdateCp) ref = S.Current;
    if (options & kEtoOpaque) FillWith(box, QBrush(S.BkColor));
    P.save();
    if (options & kEtoClipped) IntersectClip(box);
    const QTransform t = P.transform();
    // Font height in device pixels along the logical y axis; the text itself is drawn unscaled
    // and unmirrored at the mapped reference point.
    const double sy = std::hypot(t.m21(), t.m22()), sx = std::hypot(t.m11(), t.m12());
    // Face names go through the framework's table, so a face the machine lacks measures like
    // the shipped one that stands for it.
    QFont font(ToQ(FontFaceName(S.Font.Face.isEmpty() ? AnsiString("Arial") : FromQ(S.Font.Face))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(S.Font.Weight ? S.Font.Weight : 400, 1, 1000)));
    font.setItalic(S.Font.Italic);
    font.setUnderline(S.Font.Underline);
    font.setStrikeOut(S.Font.StrikeOut);
    double em = std::fabs(static_cast<double>(S.Font.Height));
    if (em == 0) em = 12;
    if (S.Font.Height > 0) {  // a cell height: take the em that gives that cell
      QFont probe = font;
      probe.setPixelSize(100);
      const double cell = QFontMetricsF(probe).height();
      if (cell > 0) em = em * 100 / cell;
    }
    const double px = em * sy;
    if (px < 0.5 || px > 10000) {
      P.restore();
      return;
    }
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    QFontMetricsF fm(font);
    std::vector<double> dx;  // device advances
    double width = 0;
    for (int i = 0; i < text.size(); ++i) {
      const double a = i < static_cast<int>(advances.size()) ? advances[i] * sx : fm.horizontalAdvance(text[i]);
      dx.push_back(a);
      width += a;
    }
    const QPointF origin = t.map(ref);
    const double angle = -static_cast<double>(S.Font.Escapement) / 10.0;
    QTransform at = QTransform::fromTranslate(origin.x(), origin.y());
    at.rotate(angle);
    P.setTransform(at);
    double x = 0, y = fm.ascent();
    const std::uint32_t h = S.TextAlign & kTaCenter;
    if (h == kTaCenter)
      x = -width / 2;
    else if (h == kTaRight)
      x = -width;
    const std::uint32_t v = S.TextAlign & kTaBaseline;
    if (v == kTaBaseline)
      y = 0;
    else if (v == kTaBottom)
      y = -fm.descent();
    if (S.BkMode == 2 && !(options & kEtoOpaque))
      P.fillRect(QRectF(x, y - fm.ascent(), width, fm.height()), S.BkColor);
    P.setFont(font);
    P.setPen(S.TextColor);
    if (advances.empty()) {
      P.drawText(QPointF(x, y), text);
    } else {
      double cx = x;
      for (int i = 0; i < text.size(); ++i) {
        P.drawText(QPointF(cx, y), QString(text[i]));
        cx += dx[static_cast<std::size_t>(i)];
      }
    }
    P.restore();
    if (S.TextAlign & kTaUpdateCp) {
      double total = 0;
      for (double a : advances) total += a;
      if (advances.empty() && sx > 0) total = width / sx;
      S.Current = ref + QPointF(h == kTaRight ? -total : h == kTaCenter ? 0 : total, 0);
    }
  }

 private:
  QPainter& P;
  QRectF Target;
  QTransform Outer;
  QRectF Frame;
  bool WindowMapped = false;
  double PxPerMmX = 96 / 25.4, PxPerMmY = 96 / 25.4;
  std::map<std::uint32_t, GdiObject> Objects;
  std::vector<DcState> Saved;
};

// Text bytes of a font's character set: the program's code page 1251 serves every set but the
// symbol set, whose bytes are taken as they are.
QString DecodeAnsi(std::string_view bytes, int charSet) {
  if (charSet == 2) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return ToQ(bytes);
}

LogFont ReadLogFont(Bytes b, bool wide) {
  // height, width, escapement, orientation, weight; italic, underline, strike-out, char set,
  // three precisions and the pitch; the face name.
  LogFont f;
  const bool emf = wide;
  const std::size_t fixed = emf ? 28 : 18;
  if (emf) {
    f.Height = b.I32(0);
    f.Width = b.I32(4);
    f.Escapement = b.I32(8);
    f.Weight = b.I32(16);
  } else {
    f.Height = b.I16(0);
    f.Width = b.I16(2);
    f.Escapement = b.I16(4);
    f.Weight = b.I16(8);
  }
  const std::size_t flags = emf ? 20 : 10;
  if (b.Has(flags, 4)) {
    f.Italic = b.P[flags] != 0;
    f.Underline = b.P[flags + 1] != 0;
    f.StrikeOut = b.P[flags + 2] != 0;
    f.CharSet = b.P[flags + 3];
  }
  if (emf) {
    for (std::size_t i = 0; i < 32 && b.Has(fixed + 2 * i, 2); ++i) {
      const char16_t c = b.U16(fixed + 2 * i);
      if (!c) break;
      f.Face += QChar(c);
    }
  } else {
    std::string face;
    for (std::size_t i = 0; i < 32 && b.Has(fixed + i, 1); ++i) {
      if (!b.P[fixed + i]) break;
      face += static_cast<char>(b.P[fixed + i]);
    }
    f.Face = DecodeAnsi(face, f.CharSet);
  }
  return f;
}

// ---- Enhanced metafiles ----------------------------------------------------------------------------------

QRectF RectL(Bytes r, std::size_t off) {
  return QRectF(QPointF(r.I32(off), r.I32(off + 4)), QPointF(r.I32(off + 8), r.I32(off + 12)));
}

// Points of a poly record: count at countAt, then the points (16 or 32 bits per coordinate).
QPolygonF Points(Bytes r, std::size_t countAt, bool small, std::size_t* end = nullptr) {
  const std::uint32_t count = r.U32(countAt);
  const std::size_t unit = small ? 4 : 8;
  QPolygonF pts;
  const std::size_t start = countAt + 4;
  if (!r.Has(start, 0) || count > (r.N - start) / unit) return pts;
  pts.reserve(static_cast<qsizetype>(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = start + i * unit;
    pts << (small ? QPointF(r.I16(at), r.I16(at + 2)) : QPointF(r.I32(at), r.I32(at + 4)));
  }
  if (end) *end = start + count * unit;
  return pts;
}

std::vector<QPolygonF> PolyPolygons(Bytes r, bool small) {
  // bounds, number of polygons, total points, the counts, the points
  std::vector<QPolygonF> out;
  const std::uint32_t polys = r.U32(24), total = r.U32(28);
  const std::size_t unit = small ? 4 : 8;
  if (polys > (r.N - 32) / 4) return out;
  const std::size_t pointsAt = 32 + 4u * polys;
  if (!r.Has(pointsAt, 0) || total > (r.N - pointsAt) / unit) return out;
  std::size_t k = 0;
  for (std::uint32_t i = 0; i < polys; ++i) {
    const std::uint32_t n = r.U32(32 + 4 * i);
    if (n > total - k) break;
    QPolygonF poly;
    for (std::uint32_t j = 0; j < n; ++j, ++k) {
      const std::size_t at = pointsAt + k * unit;
      poly << (small ? QPointF(r.I16(at), r.I16(at + 2)) : QPointF(r.I32(at), r.I32(at + 4)));
    }
    out.push_back(poly);
  }
  return out;
}

QImage RecordImage(Bytes r, std::size_t offBmiAt) {
  const std::uint32_t offBmi = r.U32(offBmiAt), cbBmi = r.U32(offBmiAt + 4);
  const std::uint32_t offBits = r.U32(offBmiAt + 8), cbBits = r.U32(offBmiAt + 12);
  if (!cbBmi || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return {};
  return DibImage(r.Sub(offBmi, cbBmi), r.Sub(offBits, cbBits));
}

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
        pl.Beziers(Points(r, 24, type == 85), false);
        break;
      case 5:  // POLYBEZIERTO
      case 88:
        pl.Beziers(Points(r, 24, type == 88), true);
        break;
      case 3:  // POLYGON
      case 86:
        pl.Polygons({Points(r, 24, type == 86)});
        break;
      case 4:  // POLYLINE
      case 87:
        pl.Polyline(Points(r, 24, type == 87), false);
        break;
      case 6:  // POLYLINETO
      case 89:
        pl.Polyline(Points(r, 24, type == 89), true);
        break;
      case 7:  // POLYPOLYLINE
      case 90:
        for (const QPolygonF& poly : PolyPolygons(r, type == 90)) pl.Polyline(poly, false);
        break;
      case 8:  // POLYPOLYGON
      case 91:
        pl.Polygons(PolyPolygons(r, type == 91));
        break;
      case 9:  // SETWINDOWEXTEX
        pl.S.WinExt = QSizeF(r.I32(8), r.I32(12));
        pl.S.WinExtSet = true;
        pl.Apply();
        break;
      case 10:  // SETWINDOWORGEX
        pl.S.WinOrg = QPointF(r.I32(8), r.I32(12));
        pl.Apply();
        break;
      case 11:  // SETVIEWPORTEXTEX
        pl.S.VpExt = QSizeF(r.I32(8), r.I32(12));
        pl.Apply();
        break;
      case 12:  // SETVIEWPORTORGEX
        pl.S.VpOrg = QPointF(r.I32(8), r.I32(12));
        pl.Apply();
        break;
      case 17:  // SETMAPMODE
        pl.S.MapMode = static_cast<int>(r.U32(8));
        pl.Apply();
        break;
      case 18:  // SETBKMODE
        pl.S.BkMode = static_cast<int>(r.U32(8));
        break;
      case 19:  // SETPOLYFILLMODE
        pl.S.FillRule = r.U32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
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
      case 27:  // MOVETOEX
        pl.MoveTo(QPointF(r.I32(8), r.I32(12)));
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
        pl.S.World = QTransform(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
        pl.Apply();
        break;
      case 36: {  // MODIFYWORLDTRANSFORM
        const QTransform x(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
        switch (r.U32(32)) {
          case 1:
            pl.S.World = QTransform();
            break;
          case 2:
            pl.S.World = x * pl.S.World;
            break;
          case 3:
            pl.S.World = pl.S.World * x;
            break;
          case 4:
            pl.S.World = x;
            break;
          default:
            break;
        }
        pl.Apply();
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
        const QImage image = RecordImage(r, 16);
        o.Brush = image.isNull() ? QBrush(Qt::gray) : QBrush(image);
        pl.Put(r.U32(8), o);
        break;
      }
      case 82: {  // EXTCREATEFONTINDIRECTW
        GdiObject o;
        o.Kind = GdiObject::kFont;
        o.Font = ReadLogFont(r.Sub(12, r.N - 12), true);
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
      case 54:  // LINETO
        pl.LineTo(QPointF(r.I32(8), r.I32(12)));
        break;
      case 59:  // BEGINPATH
        pl.Path = QPainterPath();
        break;
      case 60:  // ENDPATH
      case 61:  // CLOSEFIGURE
        if (type == 61 && pl.Path) pl.Path->closeSubpath();
        break;
      case 62:  // FILLPATH
      case 63:  // STROKEANDFILLPATH
      case 64:  // STROKEPATH
        pl.EndPathDrawing(type != 64, type != 62);
        break;
      case 68:  // ABORTPATH
        pl.Path.reset();
        break;
      case 75: {  // EXTSELECTCLIPRGN: data size, mode, region data (header, rectangles)
        const std::uint32_t cb = r.U32(8), mode = r.U32(12);
        std::vector<QRectF> rects;
        if (cb >= 32 && r.Has(16, cb)) {
          const std::uint32_t n = r.U32(16 + 8);
          for (std::uint32_t i = 0; i < n && r.Has(48 + 16 * i, 16) && 32 + 16 * (i + 1) <= cb; ++i)
            rects.push_back(RectL(r, 48 + 16 * i));
        }
        pl.SelectClipRects(rects, mode);
        break;
      }
      case 76:    // BITBLT
      case 77: {  // STRETCHBLT
        // bounds, xDest, yDest, cxDest, cyDest, rop, xSrc, ySrc, transform, colour, usage, bitmap
        const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
        const std::uint32_t rop = r.U32(40);
        const QImage image = r.U32(88) ? RecordImage(r, 84) : QImage();
        QRectF source(r.I32(44), r.I32(48), dest.width(), dest.height());
        if (type == 77) source.setSize(QSizeF(r.I32(100), r.I32(104)));
        pl.Blit(dest, image, source, rop);
        break;
      }
      case 81: {  // STRETCHDIBITS
        const QRectF dest(r.I32(24), r.I32(28), r.I32(72), r.I32(76));
        const QImage image = RecordImage(r, 48);
        const double cySrc = r.I32(44);
        // Source rows count from the bitmap's lower edge in a bottom-up bitmap.
        const bool bottomUp = r.I32(r.U32(48) + 8) > 0;
        const double ySrc = bottomUp && !image.isNull() ? static_cast<double>(image.height()) - r.I32(36) - cySrc : r.I32(36);
        pl.Blit(dest, image, QRectF(r.I32(32), ySrc, r.I32(40), cySrc), r.U32(68));
        break;
      }
      case 83:    // EXTTEXTOUTA
      case 84: {  // EXTTEXTOUTW
        if (r.N < 76) break;
        const QPointF ref(r.I32(36), r.I32(40));
        const std::uint32_t chars = r.U32(44), offString = r.U32(48), options = r.U32(52), offDx = r.U32(72);
        const std::size_t unit = type == 84 ? 2 : 1;
        if (offString > r.N || chars > (r.N - offString) / unit) break;
        QString text;
        if (unit == 2) {
          for (std::uint32_t i = 0; i < chars; ++i) text += QChar(static_cast<char16_t>(r.U16(offString + 2 * i)));
        } else {
          text = DecodeAnsi(std::string_view(reinterpret_cast<const char*>(r.P + offString), chars),
                            pl.S.Font.CharSet);
        }
        std::vector<double> advances;
        if (offDx && offDx <= r.N && chars <= (r.N - offDx) / 4)
          for (std::uint32_t i = 0; i < chars; ++i) advances.push_back(r.I32(offDx + 4 * i));
        pl.Text(ref, text, advances, options, RectL(r, 56));
        break;
      }
      default:
        break;
    }
  }
}

// ---- Windows metafiles -----------------------------------------------------------------------------------

void PlayWmf(Player& pl, Bytes b, std::size_t pos) {
  auto point = [](Bytes r, std::size_t at) { return QPointF(r.I16(at), r.I16(at + 2)); };
  // Rectangles are stored bottom, right, top, left.
  auto rect = [](Bytes r, std::size_t at) {
    return QRectF(QPointF(r.I16(at + 6), r.I16(at + 4)), QPointF(r.I16(at + 2), r.I16(at)));
  };
  auto newObject = [&](GdiObject o) { pl.Put(pl.FreeSlot(), std::move(o)); };
  auto dibAt = [](Bytes r, std::size_t at) {
    const Bytes dib = r.Sub(at, r.N - at);
    const std::size_t info = DibInfoSize(dib);
    return info ? DibImage(dib.Sub(0, info), dib.Sub(info, dib.N - info)) : QImage();
  };
  while (pos + 6 <= b.N) {
    const std::uint32_t words = b.U32(pos);
    const std::uint16_t fn = b.U16(pos + 4);
    if (words < 3 || words > (b.N - pos) / 2) break;
    const Bytes r = b.Sub(pos, words * 2);
    pos += words * 2;
    // Parameters start at byte 6; coordinates come y first.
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
        pl.S.MapMode = r.U16(6);
        break;
      case 0x0106:  // SETPOLYFILLMODE
        pl.S.FillRule = r.U16(6) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
      case 0x0209:  // SETTEXTCOLOR
        pl.S.TextColor = ColorRef(r.U32(6));
        break;
      case 0x012E:  // SETTEXTALIGN
        pl.S.TextAlign = r.U16(6);
        break;
      case 0x020B:  // SETWINDOWORG
        pl.S.WinOrg = QPointF(r.I16(8), r.I16(6));
        pl.Apply();
        break;
      case 0x020C:  // SETWINDOWEXT
        pl.S.WinExt = QSizeF(r.I16(8), r.I16(6));
        pl.S.WinExtSet = true;
        pl.Apply();
        break;
      case 0x001E:  // SAVEDC
        pl.Save();
        break;
      case 0x0127:  // RESTOREDC
        pl.Restore(r.I16(6));
        break;
      case 0x0416:  // INTERSECTCLIPRECT
        pl.IntersectClip(rect(r, 6));
        break;
      case 0x0415:  // EXCLUDECLIPRECT
        pl.ExcludeClip(rect(r, 6));
        break;
      case 0x012D:  // SELECTOBJECT
        pl.Select(r.U16(6));
        break;
      case 0x01F0:  // DELETEOBJECT
        pl.Delete(r.U16(6));
        break;
      case 0x02FA: {  // CREATEPENINDIRECT: style, width (x, y), colour
        GdiObject o;
        o.Kind = GdiObject::kPen;
        o.Pen = Player::MakePen(r.U16(6), r.I16(8), r.U32(12), false);
        newObject(o);
        break;
      }
      case 0x02FC: {  // CREATEBRUSHINDIRECT: style, colour, hatch
        GdiObject o;
        o.Kind = GdiObject::kBrush;
        o.Brush = Player::MakeBrush(r.U16(6), r.U32(8), r.U16(12));
        newObject(o);
        break;
      }
      case 0x0142: {  // DIBCREATEPATTERNBRUSH: style, usage, packed bitmap
        GdiObject o;
        o.Kind = GdiObject::kBrush;
        const QImage image = dibAt(r, 10);
        o.Brush = image.isNull() ? QBrush(Qt::gray) : QBrush(image);
        newObject(o);
        break;
      }
      case 0x02FB: {  // CREATEFONTINDIRECT
        GdiObject o;
        o.Kind = GdiObject::kFont;
        o.Font = ReadLogFont(r.Sub(6, r.N - 6), false);
        newObject(o);
        break;
      }
      case 0x00F7:  // CREATEPALETTE
      case 0x01F9:  // CREATEPATTERNBRUSH
      case 0x06FF: {  // CREATEREGION: each takes a slot
        GdiObject o;
        o.Kind = GdiObject::kOther;
        newObject(o);
        break;
      }
      case 0x0213:  // LINETO
        pl.LineTo(QPointF(r.I16(8), r.I16(6)));
        break;
      case 0x0214:  // MOVETO
        pl.MoveTo(QPointF(r.I16(8), r.I16(6)));
        break;
      case 0x041B:  // RECTANGLE
        pl.Rectangle(rect(r, 6));
        break;
      case 0x0418:  // ELLIPSE
        pl.Ellipse(rect(r, 6));
        break;
      case 0x061C:  // ROUNDRECT: height, width, rectangle
        pl.RoundRect(rect(r, 10), r.I16(8), r.I16(6));
        break;
      case 0x0324:    // POLYGON
      case 0x0325: {  // POLYLINE
        const std::uint16_t n = r.U16(6);
        QPolygonF pts;
        for (std::uint16_t i = 0; i < n && r.Has(8 + 4u * i, 4); ++i) pts << point(r, 8 + 4u * i);
        if (fn == 0x0324)
          pl.Polygons({pts});
        else
          pl.Polyline(pts, false);
        break;
      }
      case 0x0538: {  // POLYPOLYGON: count, the counts, the points
        const std::uint16_t n = r.U16(6);
        std::vector<QPolygonF> polys;
        std::size_t at = 8 + 2u * n;
        for (std::uint16_t i = 0; i < n && r.Has(8 + 2u * i, 2); ++i) {
          QPolygonF poly;
          for (std::uint16_t j = 0, c = r.U16(8 + 2u * i); j < c && r.Has(at, 4); ++j, at += 4)
            poly << point(r, at);
          polys.push_back(poly);
        }
        pl.Polygons(polys);
        break;
      }
      case 0x0521: {  // TEXTOUT: length, bytes (padded), y, x
        const std::uint16_t n = r.U16(6);
        const std::size_t after = 8 + ((n + 1u) & ~1u);
        if (!r.Has(8, n) || !r.Has(after, 4)) break;
        const QString text = DecodeAnsi(std::string_view(reinterpret_cast<const char*>(r.P + 8), n), pl.S.Font.CharSet);
        pl.Text(QPointF(r.I16(after + 2), r.I16(after)), text, {}, 0, QRectF());
        break;
      }
      case 0x0A32: {  // EXTTEXTOUT: y, x, length, options, [rectangle], bytes (padded), [advances]
        const QPointF ref(r.I16(8), r.I16(6));
        const std::uint16_t n = r.U16(10), options = r.U16(12);
        std::size_t at = 14;
        QRectF box;
        if (options & (kEtoOpaque | kEtoClipped)) {
          box = QRectF(QPointF(r.I16(14), r.I16(16)), QPointF(r.I16(18), r.I16(20)));
          at += 8;
        }
        if (!r.Has(at, n)) break;
        const QString text = DecodeAnsi(std::string_view(reinterpret_cast<const char*>(r.P + at), n), pl.S.Font.CharSet);
        const std::size_t dxAt = at + ((n + 1u) & ~1u);
        std::vector<double> advances;
        if (r.Has(dxAt, 2u * n))
          for (std::uint16_t i = 0; i < n; ++i) advances.push_back(r.I16(dxAt + 2u * i));
        pl.Text(ref, text, advances, options, box);
        break;
      }
      case 0x061D: {  // PATBLT: rop, height, width, y, x
        pl.Blit(QRectF(r.I16(16), r.I16(14), r.I16(12), r.I16(10)), QImage(), QRectF(), r.U32(6));
        break;
      }
      case 0x0F43: {  // STRETCHDIB: rop, usage, source h, w, y, x, destination h, w, y, x, bitmap
        const QImage image = dibAt(r, 28);
        const double srcH = r.I16(12), srcY = r.I16(16);
        const double ySrc = image.isNull() ? srcY : image.height() - srcY - srcH;
        pl.Blit(QRectF(r.I16(26), r.I16(24), r.I16(22), r.I16(20)), image, QRectF(r.I16(18), ySrc, r.I16(14), srcH),
                r.U32(6));
        break;
      }
      case 0x0B41: {  // DIBSTRETCHBLT: rop, source h, w, y, x, destination h, w, y, x, bitmap
        const QImage image = dibAt(r, 26);
        pl.Blit(QRectF(r.I16(24), r.I16(22), r.I16(20), r.I16(18)), image,
                QRectF(r.I16(16), r.I16(14), r.I16(12), r.I16(10)), r.U32(6));
        break;
      }
      case 0x0940: {  // DIBBITBLT: rop, source y, x, height, width, destination y, x, bitmap
        const QImage image = dibAt(r, 22);
        const QRectF dest(r.I16(20), r.I16(18), r.I16(16), r.I16(14));
        pl.Blit(dest, image, QRectF(r.I16(12), r.I16(10), dest.width(), dest.height()), r.U32(6));
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

bool PlayMetafile(QPainter& Painter, std::string_view Data, const QRectF& Target) {
  const Bytes b{reinterpret_cast<const unsigned char*>(Data.data()), Data.size()};
  if (Target.width() <= 0 || Target.height() <= 0) return false;
  Player pl(Painter, Target);
  if (b.N >= 88 && b.U32(0) == 1 && b.U32(40) == 0x464D4520) {
    // The frame (0.01 mm) in reference-device pixels.
    const double devW = b.I32(72), devH = b.I32(76), mmW = b.I32(80), mmH = b.I32(84);
    const double pxX = mmW > 0 && devW > 0 ? devW / mmW : 96 / 25.4;
    const double pxY = mmH > 0 && devH > 0 ? devH / mmH : 96 / 25.4;
    pl.SetPixelsPerMm(pxX, pxY);
    QRectF frame(QPointF(b.I32(24) * pxX / 100, b.I32(28) * pxY / 100),
                 QPointF((b.I32(32) + 1.0) * pxX / 100, (b.I32(36) + 1.0) * pxY / 100));
    if (frame.width() <= 0 || frame.height() <= 0)
      frame = QRectF(QPointF(b.I32(8), b.I32(12)), QPointF(b.I32(16) + 1.0, b.I32(20) + 1.0));
    pl.SetFrame(frame, false);
    pl.Begin();
    PlayEmf(pl, b);
    pl.End();
    return true;
  }
  std::size_t start = 0;
  QRectF box;
  if (b.N >= 22 && b.U32(0) == 0x9AC6CDD7) {
    box = QRectF(QPointF(b.I16(6), b.I16(8)), QPointF(b.I16(10), b.I16(12)));
    start = 22;
  }
  const std::uint16_t type = b.U16(start), headerWords = b.U16(start + 2);
  if (!b.Has(start, 18) || (type != 1 && type != 2) || headerWords != 9) return false;
  pl.SetFrame(box, true);
  pl.Begin();
  PlayWmf(pl, b, start + 18);
  pl.End();
  return true;
}

}  // namespace qtui
