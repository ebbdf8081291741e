// Private to the metafile player (MetafilePlayer.cpp and the Metafile*.cpp files beside it): the
// device-context model both record readers feed, and the helpers they share.
//
// Coordinates pass through four systems, as on the platform that wrote the files:
//   logical (the records' own numbers) -> world transform -> page space
//   page -> device: the map mode (window origin and extent onto viewport origin and extent)
//   device -> target: the reference device's frame stretched over the rectangle drawn into
//   target -> the painter's device: the painter's transform when playing began.
// For an enhanced metafile the device is the reference device of the header (its pixels); for
// a Windows metafile it is the picture's frame in the units of its placeable header (or of the
// first window it sets), so that its window, mapped onto the initial viewport, fills the target.
// A path being recorded is kept in device coordinates. The clip is kept as a region of whole
// pixels of the painter's device (MetafileRegion.cpp): the pixels the platform's region would
// hold, at the resolution drawn into.
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace qtui::mf {

// ---- Bytes ---------------------------------------------------------------------------------------------

// A bounded view of bytes; reads outside it give 0.
struct Bytes {
  const unsigned char* P = nullptr;
  std::size_t N = 0;
  bool Has(std::size_t off, std::size_t len) const { return off <= N && len <= N - off; }
  std::uint8_t U8(std::size_t off) const { return Has(off, 1) ? P[off] : 0; }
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
  // A 32-bit float; 0 for infinities and NaNs.
  float F32(std::size_t off) const {
    std::uint32_t v = U32(off);
    float f;
    std::memcpy(&f, &v, 4);
    return std::isfinite(f) ? f : 0.0f;
  }
  // The part at off, len bytes long; empty when it does not lie inside.
  Bytes Sub(std::size_t off, std::size_t len) const {
    if (!Has(off, len)) return {};
    return {P + off, len};
  }
  // From off to the end.
  Bytes From(std::size_t off) const { return off <= N ? Bytes{P + off, N - off} : Bytes{}; }
};

inline QColor ColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// ---- Device-independent bitmaps (MetafileDib.cpp) -------------------------------------------------------

using Palette = QList<QRgb>;  // shared, so that saved states and objects copy no colours

// The 20 colours of the platform's default logical palette.
const Palette& DefaultPalette();

// The colour-table entries of a bitmap info block are colours (0) or indices into the selected
// logical palette (1).
constexpr std::uint32_t kDibRgbColors = 0, kDibPalColors = 1;

struct DibHeader {
  bool Valid = false;
  int Width = 0, Height = 0;  // Height is positive; TopDown tells the row order
  bool TopDown = false;
  int BitCount = 0;
  std::uint32_t Compression = 0;
  std::uint32_t HeaderSize = 0;
};
DibHeader ReadDibHeader(Bytes info);

// The length of the info block (header, colour masks and colour table) at the start of a packed
// bitmap; 0 when it is no bitmap.
std::size_t DibInfoSize(Bytes packed, std::uint32_t usage);

// Which pixels of a bitmap to decode: a rectangle of them counted from its top-left (pixels
// outside the bitmap come out 0), taking one pixel of every StepX columns and StepY rows (the
// middle one of each step), for a bitmap drawn smaller than its pixels.
struct DibWindow {
  QRect Rect;
  int StepX = 1, StepY = 1;
  // The size of the image decoded.
  QSize Size() const;
  // The bitmap column of result column i, the bitmap row of result row j.
  long long X(int i) const { return Pick(Rect.left(), Rect.width(), StepX, i); }
  long long Y(int j) const { return Pick(Rect.top(), Rect.height(), StepY, j); }
  // The result column of bitmap column x, the result row of bitmap row y: -1 when not taken.
  int Column(long long x) const { return Taken(Rect.left(), Rect.width(), StepX, x); }
  int Row(long long y) const { return Taken(Rect.top(), Rect.height(), StepY, y); }

 private:
  static long long Pick(int origin, int extent, int step, int i);
  static int Taken(int origin, int extent, int step, long long v);
};

// A bitmap a record carries, read no further than its size: the pixels are decoded for the part
// drawn, as a top-down ARGB32 image of the window's size.
struct Bitmap {
  QSize Size;  // rows counted from the top
  std::function<QImage(const DibWindow&)> Decode;
  bool IsNull() const { return !Decode || Size.isEmpty(); }
};

// A device-independent bitmap of every bit depth and compression the layout allows (1, 4, 8,
// 16, 24 and 32 bits; plain, run-length, colour masks, JPEG and PNG). The fourth byte of 32-bit
// pixels is kept in the alpha channel (the blend records use it; others draw the image opaque).
// A colour table too short for the pixels gives the default palette's colours for the rest;
// pixels a run-length bitmap leaves out take its first colour. Null when the bytes are no
// bitmap, too few for its rows (uncompressed) or it would be unreasonably large. The pixels
// decoded are taken from the budget (which must outlive the bitmap): a window larger than what
// is left of it is not decoded. A run-length bitmap is read no further than its runs reach.
Bitmap DibBitmap(Bytes info, Bytes bits, std::uint32_t usage, const Palette& palette, long long& budget);
// A packed bitmap (info block followed by the bits).
Bitmap PackedDibBitmap(Bytes packed, std::uint32_t usage, const Palette& palette, long long& budget);
// The whole of a bitmap (at most `most` pixels a side from its top-left), for a brush's pattern.
QImage Pattern(const Bitmap& bitmap, int most = 2048);

// ---- Regions (MetafileRegion.cpp) ---------------------------------------------------------------------

// A set of whole pixels as bands: each band a run of rows [Top, Bottom) holding the same
// ascending, disjoint and untouching spans [x0, x1); bands ascend without overlapping, and two
// touching bands never hold the same spans.
class RectRegion {
 public:
  enum Op { kAnd, kOr, kXor, kDiff };
  RectRegion() = default;
  explicit RectRegion(const QRect& r);
  static RectRegion FromQRegion(const QRegion& region);

  bool IsEmpty() const { return Bands.empty(); }
  std::size_t RectCount() const { return Edges.size() / 2; }
  QRect Bounds() const;
  std::vector<QRect> Rects() const;
  QRegion ToQRegion() const;
  RectRegion Translated(int dx, int dy) const;

  // a op b; nothing when the result would hold more than `most` rectangles or when the steps
  // it takes (a step per span visited) exhaust `work`, which loses them either way.
  static std::optional<RectRegion> Combine(const RectRegion& a, const RectRegion& b, Op op, std::size_t most,
                                           long long& work);
  // The union of the rectangles; where it would grow too large or the work runs out, the union
  // of the earlier ones (nothing when not even the first can be had).
  static std::optional<RectRegion> Union(const std::vector<QRect>& rects, std::size_t most, long long& work);
  // The pixels inside `within` whose centres the path (in the region's coordinates) covers.
  static std::optional<RectRegion> FromPath(const QPainterPath& path, const QRect& within, std::size_t most,
                                            long long& work);

 private:
  struct Band {
    int Top, Bottom;
    std::uint32_t First, Count;  // the edges in Edges
  };
  static std::optional<RectRegion> Swept(const std::vector<QRect>& rects, const QRect& bounds,
                                         std::size_t most, long long& work);
  void AddBand(int top, int bottom, const std::vector<int>& edges);
  void AddBand(int top, int bottom, const int* edges, std::size_t count);
  std::vector<Band> Bands;
  std::vector<int> Edges;
};

// ---- The device context --------------------------------------------------------------------------------

struct LogFont {
  int Height = 0, Width = 0, Escapement = 0, Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  int CharSet = 1;
  QString Face;
};

struct GdiObject {
  enum Kinds { kNone, kPen, kBrush, kFont, kPalette, kRegion, kOther } Kind = kNone;
  QPen Pen;
  QBrush Brush;
  LogFont Font;
  Palette Colors;
  std::vector<QRectF> Region;  // the region's rectangles in logical units (Windows metafiles)
};

// The background mode in which the gaps of hatched brushes, styled pens and text cells take the
// background colour (the other, transparent, leaves them).
constexpr int kOpaque = 2;
inline bool Hatched(const QBrush& b) {
  return b.style() >= Qt::HorPattern && b.style() <= Qt::DiagCrossPattern;
}
inline bool Styled(const QPen& p) { return p.style() != Qt::SolidLine && p.style() != Qt::NoPen; }

struct DcState {
  QPen Pen{QColor(0, 0, 0), 0};
  QBrush Brush{QColor(255, 255, 255)};
  LogFont Font;
  QColor TextColor{0, 0, 0}, BkColor{255, 255, 255};
  int BkMode = kOpaque;
  std::uint32_t TextAlign = 0;
  int Rop2 = 13;    // R2_COPYPEN
  int MapMode = 1;  // MM_TEXT
  QPointF WinOrg, VpOrg;
  QSizeF WinExt{1, 1}, VpExt{1, 1};
  QTransform World;
  Qt::FillRule FillRule = Qt::OddEvenFill;
  QPointF Current;
  bool Clockwise = false;  // the arc direction
  Palette Colors = DefaultPalette();
  int TextCharExtra = 0;  // logical units after every character (Windows metafiles)
  // The clip in the painter's device pixels; none: the whole of what the painter allows.
  // Shared: saving the state copies no rectangles.
  std::shared_ptr<const RectRegion> Clip;
};

constexpr std::uint32_t kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;
constexpr std::uint32_t kEtoOpaque = 2, kEtoClipped = 4, kEtoGlyphIndex = 0x10, kEtoNoRect = 0x100,
                        kEtoSmallChars = 0x200, kEtoPdy = 0x2000;

// Text as the records hold it: characters, or glyph indices of the selected font.
struct TextRun {
  QString Chars;
  std::vector<std::uint32_t> Glyphs;
  bool ByGlyph = false;
  std::size_t Size() const { return ByGlyph ? Glyphs.size() : static_cast<std::size_t>(Chars.size()); }
};

class Player {
 public:
  Player(QPainter& painter, const QRectF& target) : P(painter), Target(target), Outer(painter.transform()) {}

  // The frame in device coordinates: it is stretched over the target.
  void SetFrame(const QRectF& frame) { Frame = frame; }
  void SetPixelsPerMm(double x, double y) {
    PxPerMmX = x > 0 && std::isfinite(x) ? x : 96 / 25.4;
    PxPerMmY = y > 0 && std::isfinite(y) ? y : 96 / 25.4;
  }
  void Begin();
  void End();

  DcState S;
  std::optional<QPainterPath> Path;  // a path being recorded, in device coordinates
  // The pixels one playing may decode or shade one by one: a damaged file whose bitmaps or
  // gradients would run to billions of them draws the rest without them.
  long long Budget = 1LL << 25;
  // The points lines, polygons, curves, boxes, ellipses, arcs and filled regions may still take
  // in one playing, and the pixels they may still cost on the painter's device: a line its
  // length times its pen's width, a filled figure besides its area and the rows its edges
  // cross. A record that would go past either is drawn as far as they reach; the rest of it is
  // passed over, as are such records after it.
  long long ShapePoints = 1 << 18;
  long long ShapePixels = 1LL << 26;
  // The most points a record may still bring: its reader reads no more.
  std::size_t PointsLeft() const { return ShapePoints > 0 ? static_cast<std::size_t>(ShapePoints) : 0; }

  // ---- Objects (MetafileDc.cpp) ----
  void Put(std::uint32_t index, GdiObject object) { Objects[index] = std::move(object); }
  void Delete(std::uint32_t index);
  // Windows metafiles: the object goes into the lowest free slot.
  void PutInFreeSlot(GdiObject object);
  const GdiObject* Object(std::uint32_t index) const {
    auto it = Objects.find(index);
    return it == Objects.end() ? nullptr : &it->second;
  }
  void Select(std::uint32_t index);
  void SelectStock(std::uint32_t stock);
  static QPen MakePen(std::uint32_t style, double width, std::uint32_t color, bool geometric);
  static QBrush MakeBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch);

  // ---- States ----
  void Save();
  void Restore(int which);

  // ---- Mapping ----
  void SetMapMode(int mode);
  void SetWindowExt(double cx, double cy);
  void SetViewportExt(double cx, double cy);
  void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
  void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
  void SetWindowOrg(QPointF p) {
    S.WinOrg = p;
    Apply();
  }
  void SetViewportOrg(QPointF p) {
    S.VpOrg = p;
    Apply();
  }
  void SetWorld(const QTransform& t) {
    S.World = t;
    Apply();
  }
  // The window onto the viewport.
  QTransform PageToDevice() const;
  QTransform LogicalToDevice() const { return S.World * PageToDevice(); }
  // The frame onto the target rectangle.
  QTransform DeviceToTarget() const;
  // Sets the painter's transform for logical coordinates.
  void Apply();
  // Sets the painter's transform for device coordinates (Apply goes back).
  void UseDevice() { P.setTransform(DeviceToTarget() * Outer); }
  // False while the mapping is degenerate or beyond reason: nothing is drawn then.
  bool Drawable() const { return MappingOk; }

  // Logical and device coordinates onto the painter's device pixels.
  QTransform LogicalToPainter() const { return LogicalToDevice() * DeviceToTarget() * Outer; }
  QTransform DeviceToPainter() const { return DeviceToTarget() * Outer; }

  // ---- Clipping (MetafileClip.cpp) ----
  // The clip is a region of whole device pixels. A clip more complex than kMostClipRects
  // rectangles is not made (the record that would make it is passed over), and the work spent
  // on clipping in one playing is bounded: past it, records that would need more are passed
  // over. Runs of rectangle records are combined all at once when something is drawn.
  static constexpr std::size_t kMostClipRects = 1 << 18, kExcludeBatch = 1 << 16;
  long long ClipWork = 1LL << 26;  // spans the clip operations may still visit
  void IntersectClip(const QRectF& logical);
  void ExcludeClip(const QRectF& logical);
  // Combines a region (rectangles in logical or device coordinates) with the clip: 1 and, 2 or,
  // 3 xor, 4 difference, 5 copy (an empty region with 5 takes the clip away).
  void CombineClip(const std::vector<QRectF>& rects, bool logical, std::uint32_t mode, bool empty = false);
  void OffsetClip(QPointF logical);
  // The painter's device pixels the clip lets through (at most).
  QRect ClipBounds() const;
  // Gets the painter ready to draw: the clip records since the last drawing combined and the
  // clip set. Every drawing calls it first.
  void Ready();

  // ---- Shapes (MetafileShapes.cpp) ----
  void Shape(const QPainterPath& logical, bool fill, bool stroke = true);
  QRectF Inner(QRectF r) const;
  void Rectangle(QRectF r);
  void Ellipse(QRectF r);
  void RoundRect(QRectF r, double w, double h);
  void MoveTo(QPointF p);
  void LineTo(QPointF p);
  void Polyline(const QPolygonF& pts, bool fromCurrent);
  void Polygons(const std::vector<QPolygonF>& polys);
  void Beziers(const QPolygonF& pts, bool fromCurrent);
  void PolyDraw(const QPolygonF& pts, const std::vector<std::uint8_t>& types);
  enum class ArcKind { kArc, kArcTo, kChord, kPie };
  void Arc(ArcKind kind, QRectF box, QPointF start, QPointF end);
  void AngleArc(QPointF center, double radius, double startDeg, double sweepDeg);
  void SetPixel(QPointF logical, QColor color);
  void EndPathDrawing(bool fill, bool stroke);
  void WidenPath();
  void ClipToPath(std::uint32_t mode);
  // Regions: rectangles in logical coordinates filled, framed or inverted.
  void FillRegion(const std::vector<QRectF>& logical, const QBrush& brush);
  void FrameRegion(const std::vector<QRectF>& logical, const QBrush& brush, double w, double h);
  void InvertRegion(const std::vector<QRectF>& logical);

  // ---- Bitmaps (MetafileBlit.cpp) ----
  // Draws image (the source part already cut out) onto the parallelogram whose top-left,
  // top-right and bottom-left corners are the three logical points, combined with what lies
  // beneath by the raster operation. With a mask (a 1-bit image of the same size) the high
  // byte of rop4 is the operation where the mask is 0. Without an image the operation may use
  // only the brush and the destination.
  void Blit(const QPointF corners[3], const QImage& image, std::uint32_t rop, const QImage* mask = nullptr);
  // The same onto a logical rectangle (negative sizes mirror).
  void Blit(const QRectF& dest, const QImage& image, std::uint32_t rop);
  // A bitmap set to the device unstretched: its top-left at the logical point moved by a device
  // offset, one bitmap pixel per device pixel.
  // Device offsets from the logical point give the rectangle (the image is stretched over it
  // when it was decoded at a coarser step).
  void SetToDevice(QPointF logical, const QRectF& deviceRect, const QImage& image);
  // The part of the bitmap under the source rectangle (its pixels from the top; negative sizes
  // mirror) that can show when the rectangle is drawn onto dest, whose coordinates toPainter
  // maps onto the painter's device: decoded no finer than the device shows it, dest shrunk to
  // the part. Null when nothing of it shows. `taken` tells which pixels were decoded.
  QImage Cut(const Bitmap& bitmap, QRectF source, QRectF& dest, const QTransform& toPainter,
             DibWindow* taken = nullptr) const;
  // Source blended by its own alpha (premultiplied) and a constant alpha (0..255).
  void AlphaBlend(const QRectF& dest, const QImage& image, int constantAlpha, bool sourceAlpha);
  // Source pixels of the transparent colour are left out.
  void TransparentBlit(const QRectF& dest, const QImage& image, QRgb transparent);
  struct Vertex {
    QPointF At;
    QColor Color;
  };
  // Gradients shade their pixels out of Budget; false when it is spent, drawing nothing (the
  // rest of the record is passed over).
  bool GradientRect(const Vertex& a, const Vertex& b, bool vertical);
  bool GradientTriangle(const Vertex& a, const Vertex& b, const Vertex& c);

  // ---- Text (MetafileText.cpp) ----
  // Text at a logical reference point; advances (and with ETO_PDY vertical advances) in logical
  // units, may be empty.
  void Text(QPointF ref, const TextRun& text, const std::vector<double>& dx, const std::vector<double>& dy,
            std::uint32_t options, const QRectF& box);

  // A pen and brush setting for drawing under the binary raster mode; false when nothing is to
  // be drawn.
  bool BeginRop2();
  void EndRop2();
  QColor Gap;  // the background colour under the binary raster mode (BeginRop2 sets it)
  // True when the painter's device combines pixels with what lies beneath (screens, bitmaps).
  bool RasterOps() const;

  QPainter& P;

 private:
  void FillWith(const QRectF& logical, const QBrush& brush);
  // Clipping: the pending rectangle records combined with the clip; a region combined with it.
  void FlushClip();
  // The clip handed to the painter, when it has not got it yet.
  void ApplyClip();
  void CombineRegion(const RectRegion& region, std::uint32_t mode);
  void SetClip(std::optional<RectRegion> region);
  // A region in painter pixels of rectangles in coordinates toPainter maps (nothing when it is
  // too large).
  std::optional<RectRegion> RegionOf(const std::vector<QRectF>& rects, const QTransform& toPainter);
  void AddToPath(const QPainterPath& logical, bool connect);
  // How many of the points (a figure going on from *before when given) the shape budgets let
  // be drawn: those are taken from them; when not all, the budgets are spent.
  qsizetype Afford(const QPolygonF& pts, const QPointF* before, bool fill);
  // The same for a box, ellipse or arc in the logical rectangle: false when it is passed over.
  bool AffordBox(const QRectF& logical, bool fill);
  // The same for the rectangles of a region filled: how many of them.
  std::size_t AffordRects(const std::vector<QRectF>& logical);
  // The pen's width in the painter's device pixels (1 at least).
  double PenWidth(const QTransform& toPainter) const;

  QRectF Target;
  QTransform Outer;
  QRectF Frame;
  double PxPerMmX = 96 / 25.4, PxPerMmY = 96 / 25.4;
  bool MappingOk = true;
  // The painter's clip when playing began, in its device pixels: no clip is more than it.
  RectRegion Universe;
  QRegion UniverseRegion;
  // Rectangle records not yet combined with the clip: the clip is to be cut to PendingAnd and
  // then have the union of PendingDiff taken out (the two kinds commute).
  std::optional<QRect> PendingAnd;
  std::vector<QRect> PendingDiff;
  std::shared_ptr<const RectRegion> Applied;  // the clip the painter has
  // The rectangles all the clips alive hold together, and the most they may.
  std::shared_ptr<std::size_t> HeldRects = std::make_shared<std::size_t>(0);
  static constexpr std::size_t kMostHeldRects = 1 << 20;
  std::map<std::uint32_t, GdiObject> Objects;
  std::set<std::uint32_t> FreeSlots;
  std::uint32_t NextSlot = 0;
  // The saved states, each with a painter state saved beside it, and the clip that painter
  // state holds.
  std::vector<DcState> Saved;
  std::vector<std::shared_ptr<const RectRegion>> SavedApplied;
  QPen SavedPen;
  QBrush SavedBrush;
};

// ---- Shared readers --------------------------------------------------------------------------------------

// Text bytes of a font's character set: the program's code page 1251 serves every set but the
// symbol set, whose bytes are taken as they are.
QString DecodeAnsi(std::string_view bytes, int charSet);
LogFont ReadLogFont(Bytes b, bool wide);
// Rectangles of region data (a header of 32 bytes and 16-byte rectangles), at most 20,000 of
// them (more than any picture needs).
std::vector<QRectF> RegionRects(Bytes data, bool* empty = nullptr);

void PlayEmf(Player& pl, Bytes b);
void PlayWmf(Player& pl, Bytes b, std::size_t pos);

}  // namespace qtui::mf
