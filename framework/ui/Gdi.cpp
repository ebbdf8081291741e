/*
 * Provides a GDI-style drawing layer on top of Qt. Device contexts (HDC__) hold the drawing state:
 * font, pen, brush, colours, origins and clip. They draw through a QPainter that their TSurface
 * begins lazily on its device. Every drawing call gets the painter through HDC__::P(), which
 * reapplies the context's translation and clip only when another context drew last or the state
 * changed; after drawing it calls AfterDraw so surfaces touched outside a paint are registered.
 * Fonts and pens are interned for the whole run so their handles never dangle, while brushes and
 * regions are heap objects the caller deletes.
 */
#include "framework/ui/Gdi.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygon>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <tuple>

#include "framework/base/Text.h"
#include "framework/ui/FontText.h"
#include "framework/ui/QtBackend.h"

// ---- Surfaces and contexts ----------------------------------------------------------------------------

QPainter* TSurface::Begin() {
  // A painter already begun is handed out again, so repeated calls are cheap and keep whatever
  // state the last context applied to it.
  if (Painter) return Painter;
  // An external surface draws only through the painter it was given, so once that is gone this
  // returns null; a surface without a device has nothing to paint on.
  if (External || !Device) return nullptr;
  // A null image cannot be painted on, so no painter is attempted for it.
  if (Image && Image->isNull()) return nullptr;
  Painter = new QPainter(Device);
  // QPainter can fail to become active on a device; the surface then stays without a painter, and
  // every caller of P() skips its drawing.
  if (!Painter->isActive()) {
    delete Painter;
    Painter = nullptr;
    return nullptr;
  }
  // Antialiasing and smooth scaling are off so that lines, fills and blits land on whole pixels.
  Painter->setRenderHint(QPainter::Antialiasing, false);
  Painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  // A fresh painter carries no context's transform or clip, so no context may count as already
  // applied.
  User = nullptr;
  return Painter;
}

void TSurface::End() {
  // Only a painter this surface made is ended and deleted; an external painter belongs to whoever
  // created the context.
  if (Painter && !External) {
    Painter->end();
    delete Painter;
    Painter = nullptr;
  }
  // Cleared in both cases so the next context that draws reapplies its own transform and clip.
  User = nullptr;
}

TSurface::~TSurface() {
  // The painter is ended before the backend forgets the surface, so no open painter outlives it.
  End();
  qtui::ForgetSurface(this);
}

HDC__::~HDC__() {
  // Keeps the surface from naming a destroyed context as the one whose transform and clip are
  // applied.
  if (Surface && Surface->User == this) Surface->User = nullptr;
}

// Every change that affects translation or clipping calls this, so the next P() rebuilds them on
// the painter.
void HDC__::StateChanged() { FApplied = false; }

// The clip drawing obeys is the system clip intersected with the clip selected into the context.
// When only one is set, that one applies; when neither is set, there is no clip. Regions are kept
// in device coordinates.
std::optional<QRegion> HDC__::EffectiveClip() const {
  if (SystemClip && S.Clip) return *SystemClip & *S.Clip;
  if (SystemClip) return SystemClip;
  return S.Clip;
}

QPainter* HDC__::P() {
  // Returns null when the context has no surface or the surface cannot begin painting. Drawing
  // functions then skip the painting but still update state such as the pen position.
  if (!Surface) return nullptr;
  QPainter* p = Surface->Begin();
  if (!p) return nullptr;
  // Several contexts may share one surface (CreateSurfaceDC). The transform and clip are set again
  // when another context drew last or when this context's state changed.
  if (Surface->User != this || !FApplied) {
    p->resetTransform();
    QPoint off = Offset();
    // Logical coordinates map to device ones by adding Offset(); with an offset of (10, 20),
    // logical (0, 0) is drawn at device (10, 20).
    p->setTransform(QTransform::fromTranslate(off.x(), off.y()));
    // The stored clip is in device coordinates while the painter now translates by off, so the
    // clip is shifted by -off to cover the same device pixels.
    auto clip = EffectiveClip();
    if (clip)
      p->setClipRegion(clip->translated(-off));
    else
      p->setClipping(false);
    Surface->User = this;
    FApplied = true;
  }
  // Set only when they differ: each change makes the painter prepare its fills again.
  if (p->compositionMode() != QPainter::CompositionMode_SourceOver)
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The brush origin -Offset in logical coordinates is device (0, 0), so hatches and checker
  // patterns stay anchored to the device whatever the origins.
  if (p->brushOrigin() != -Offset()) p->setBrushOrigin(-Offset());
  return p;
}

void HDC__::AfterDraw() {
  // Only draws made outside a paint cycle register their surface, and only when the surface was
  // marked Touched.
  if (!InPaint && Surface && Surface->Touched) qtui::RegisterTouchedSurface(Surface);
}

namespace {

// Every creation parameter is part of the key, so requests that differ in any of them get distinct
// handles; std::tie supplies the strict ordering the map needs.
struct FontKey {
  AnsiString Name;
  int Height, Style, Charset, Pitch, Orientation;
  bool operator<(const FontKey& o) const {
    return std::tie(Name, Height, Style, Charset, Pitch, Orientation) <
           std::tie(o.Name, o.Height, o.Style, o.Charset, o.Pitch, o.Orientation);
  }
};

// Fonts are interned: a handle stays valid for the whole run, so a context never holds a font
// that was freed under it.
std::map<FontKey, std::unique_ptr<HFONT__>>& FontCache() {
  // Kept for the whole run (never destroyed at exit, when the platform is already gone).
  static auto& cache = *new std::map<FontKey, std::unique_ptr<HFONT__>>;
  return cache;
}

// The faces the program's fonts are drawn with: every name the forms and reports use maps to a
// face with the same character widths that ships with the program (Debian's fonts-liberation2),
// so that text measures alike on every machine.
struct TFontFace {
  std::string_view Name;
  std::string_view Face;
};
// Searched by FontFaceName with case-insensitive matching; a name not listed is handed to Qt as it
// stands.
constexpr TFontFace kFontFaces[] = {
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Arial Cyr", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times New Roman Cyr", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier New Cyr", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

// Returns the interned handle for these parameters and builds it on the first request. Style bits
// are read as 1 bold, 2 italic, 4 underline and 8 strike-out.
HFONT MakeFont(const AnsiString& name, int height, int style, int charset, int pitch, int orientation) {
  FontKey key{name, height, style, charset, pitch, orientation};
  auto& cache = FontCache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  // Measuring the QFont below needs the application object, so it is ensured before a new font is
  // built.
  qtui::EnsureApplication();
  auto f = std::make_unique<HFONT__>();
  QFont& q = f->Font;
  q.setFamily(qtui::ToQ(FontFaceName(name)));
  // With kerning off, a string's width is the sum of its characters' advances.
  q.setKerning(false);
  q.setHintingPreference(QFont::PreferFullHinting);
  q.setBold((style & 1) != 0);
  q.setItalic((style & 2) != 0);
  q.setUnderline((style & 4) != 0);
  q.setStrikeOut((style & 8) != 0);
  if (pitch == fpFixed) {
    q.setFixedPitch(true);
    q.setStyleHint(QFont::TypeWriter);
  }
  // A height of 0 means the default of 11 pixels. A negative height is the character height in
  // pixels and is used directly.
  int h = height == 0 ? -11 : height;
  if (h < 0) {
    q.setPixelSize(-h);
  } else {
    // A positive height is the cell height: scale the character size until the cell fits.
    q.setPixelSize(h);
    // Worked case: height 16 whose metrics report a cell of 19 gives pixel size 16 * 16 / 19 = 13.
    // The shrink is proportional, made in one pass, and never goes below 1.
    int cell = QFontMetrics(q).height();
    if (cell > h && cell > 0) q.setPixelSize(std::max(1, h * h / cell));
  }
  f->Orientation = orientation;
  f->Charset = charset;
  f->FixedPitch = pitch == fpFixed;
  // The raw pointer is taken before the unique_ptr moves into the map; the map node keeps the
  // object at that address for the whole run.
  HFONT result = f.get();
  cache.emplace(key, std::move(f));
  return result;
}

}  // namespace

// Maps a name through kFontFaces without regard to case, so "arial" gives Liberation Sans; a name
// not listed comes back unchanged.
AnsiString FontFaceName(const AnsiString& name) {
  for (const TFontFace& f : kFontFaces)
    if (SameText(name, AnsiString(f.Name))) return AnsiString(f.Face);
  return name;
}

namespace {

HFONT DefaultFont() {
  // Built once, on first use, through the same cache; -11 gives the size MakeFont also uses for
  // height 0.
  static HFONT font = MakeFont("MS Sans Serif", -11, 0, DEFAULT_CHARSET, fpDefault, 0);
  return font;
}

// Maps the binary raster operations onto Qt's raster-op composition modes. Any mode not listed,
// R2_COPYPEN included, draws as a plain source copy.
QPainter::CompositionMode Rop2Mode(int rop2) {
  switch (rop2) {
    case R2_XORPEN:
      return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
      return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT:
      return QPainter::RasterOp_NotDestination;
    case R2_MASKPEN:
      return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN:
      return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTCOPYPEN:
      return QPainter::RasterOp_NotSource;
    case R2_NOTMERGEPEN:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN:
      return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MASKPENNOT:
      return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOTMASKPEN:
      return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MERGENOTPEN:
      return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT:
      return QPainter::RasterOp_SourceOrNotDestination;
    case R2_BLACK:
      return QPainter::RasterOp_ClearDestination;
    case R2_WHITE:
      return QPainter::RasterOp_SetDestination;
    default:
      return QPainter::CompositionMode_Source;
  }
}

// The brush of a context as Qt fills with it (hatches leave their background alone; the caller
// fills it first in opaque mode).
QBrush QtBrush(const HBRUSH__& b, const HDC__& dc) {
  // A solid brush made from a pattern image fills with that image. Hatched brushes give only their
  // lines, in the brush colour.
  switch (b.Style) {
    case bsClear:
      return Qt::NoBrush;
    case bsSolid:
      if (!b.Pattern.isNull()) return QBrush(b.Pattern);
      return QBrush(qtui::ToQColor(b.Color));
    case bsHorizontal:
      return QBrush(qtui::ToQColor(b.Color), Qt::HorPattern);
    case bsVertical:
      return QBrush(qtui::ToQColor(b.Color), Qt::VerPattern);
    case bsFDiagonal:
      return QBrush(qtui::ToQColor(b.Color), Qt::BDiagPattern);
    case bsBDiagonal:
      return QBrush(qtui::ToQColor(b.Color), Qt::FDiagPattern);
    case bsCross:
      return QBrush(qtui::ToQColor(b.Color), Qt::CrossPattern);
    case bsDiagCross:
      return QBrush(qtui::ToQColor(b.Color), Qt::DiagCrossPattern);
  }
  (void)dc;
  return Qt::NoBrush;
}

// The hatch styles follow bsHorizontal in the enumeration, so any style at or past it counts as a
// hatch.
bool IsHatch(const HBRUSH__& b) { return b.Style >= bsHorizontal; }

// Fills a path with a brush, as Rectangle/Ellipse/Polygon fill: ROP2 applies, a hatch gets its
// background in opaque mode.
void FillWith(HDC dc, QPainter* p, const HBRUSH__& brush, const std::function<void(QPainter*)>& shape,
              bool applyRop) {
  // A clear brush fills nothing, not even a background.
  if (brush.Style == bsClear) return;
  p->setPen(Qt::NoPen);
  // A hatch leaves its gaps alone (over): copying would write them as transparent black.
  p->setCompositionMode(applyRop && dc->S.Rop2 != R2_COPYPEN ? Rop2Mode(dc->S.Rop2)
                                                             : QPainter::CompositionMode_SourceOver);
  // Opaque hatch: the shape is first filled with the context's background colour, and the hatch
  // lines are drawn over it in a second pass.
  if (IsHatch(brush) && dc->S.BkMode == OPAQUE) {
    p->setBrush(qtui::ToQColor(dc->S.BkColor));
    shape(p);
  }
  p->setBrush(QtBrush(brush, *dc));
  shape(p);
}

// Dash patterns of cosmetic pens (on, off, ... in pixels).
std::vector<int> DashPattern(int style) {
  // The lengths are counted pixel by pixel along the line by StrokePolyline's advance(); psDash,
  // for example, draws 18 pixels, skips 6 and repeats.
  switch (style) {
    case psDash:
      return {18, 6};
    case psDot:
      return {3, 3};
    case psDashDot:
      return {9, 6, 3, 6};
    case psDashDotDot:
      return {9, 3, 3, 3, 3, 3};
    default:
      return {};
  }
}

// Strokes a polyline with the context's pen. Thin pens are drawn pixel by pixel as the window
// system draws them: each segment without its end point, dashes continuing across segments, so
// that XOR drawing touches every pixel once. In the opaque background mode the gaps between the
// dashes take the background colour.
void StrokePolyline(HDC dc, QPainter* p, const std::vector<QPoint>& pts) {
  const TDcPen& pen = dc->S.Pen;
  // Nothing is drawn for a clear pen, for fewer than two points or for R2_NOP; callers update the
  // pen position themselves.
  if (pen.Style == psClear || pts.size() < 2 || dc->S.Rop2 == R2_NOP) return;
  QColor color = qtui::ToQColor(pen.Color);
  // Qt strokes wide pens as one path, with caps and joins taken from the pen; the pixel-exact
  // rules below apply only to 1-pixel pens.
  if (pen.Width > 1) {
    Qt::PenCapStyle cap = pen.EndCap == PS_ENDCAP_FLAT     ? Qt::FlatCap
                          : pen.EndCap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                                                           : Qt::RoundCap;
    Qt::PenJoinStyle join = pen.Join == PS_JOIN_MITER   ? Qt::MiterJoin
                            : pen.Join == PS_JOIN_BEVEL ? Qt::BevelJoin
                                                        : Qt::RoundJoin;
    QPen q(color, pen.Width, Qt::SolidLine, cap, join);
    p->setPen(q);
    p->setBrush(Qt::NoBrush);
    p->setCompositionMode(Rop2Mode(dc->S.Rop2));
    QPainterPath path(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
    p->drawPath(path);
    return;
  }
  p->setCompositionMode(Rop2Mode(dc->S.Rop2));
  std::vector<int> dash = DashPattern(pen.Style);
  size_t dashIndex = 0;
  // dashLeft counts the pixels left in the current pattern entry. The pattern state carries over
  // between segments, so a dash can bend round a corner of the polyline.
  int dashLeft = dash.empty() ? 0 : dash[0];
  auto on = [&]() { return dash.empty() || dashIndex % 2 == 0; };
  auto advance = [&]() {
    if (dash.empty()) return;
    // When an entry runs out the next one starts; entries at even indices are drawn and those at
    // odd indices are gaps.
    if (--dashLeft <= 0) {
      dashIndex = (dashIndex + 1) % dash.size();
      dashLeft = dash[dashIndex];
    }
  };
  p->setPen(Qt::NoPen);
  p->setBrush(color);
  // Gap pixels are collected only for a dashed pen in opaque mode. They are painted in the
  // background colour before the dash pixels.
  const bool fillGaps = !dash.empty() && dc->S.BkMode == OPAQUE;
  QVector<QPoint> points, gaps;
  for (size_t i = 1; i < pts.size(); ++i) {
    QPoint a = pts[i - 1], b = pts[i];
    // A zero-length segment adds no pixels and does not advance the dash pattern.
    if (a == b) continue;
    if (dash.empty() && (a.x() == b.x() || a.y() == b.y())) {
      // Solid axis-parallel segment: one rectangle, end point excluded.
      QRect r;
      // Worked case: (2,5) to (6,5) fills x 2..5, and (6,5) to (2,5) fills x 3..6. In both
      // directions the segment starts at a and leaves out b.
      if (a.y() == b.y())
        r = a.x() < b.x() ? QRect(a.x(), a.y(), b.x() - a.x(), 1) : QRect(b.x() + 1, a.y(), a.x() - b.x(), 1);
      else
        r = a.y() < b.y() ? QRect(a.x(), a.y(), 1, b.y() - a.y()) : QRect(a.x(), b.y() + 1, 1, a.y() - b.y());
      p->drawRect(r);
      continue;
    }
    // Bresenham's line: err tracks how far the plotted pixels stray from the ideal line, and each
    // step moves in x, in y or in both. The loop stops on reaching b, so b is never plotted; the
    // next segment starts there.
    int dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
    int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    int err = dx - dy;
    int x = a.x(), y = a.y();
    while (x != b.x() || y != b.y()) {
      if (on())
        points.append(QPoint(x, y));
      else if (fillGaps)
        gaps.append(QPoint(x, y));
      advance();
      int e2 = 2 * err;
      if (e2 > -dy) {
        err -= dy;
        x += sx;
      }
      if (e2 < dx) {
        err += dx;
        y += sy;
      }
    }
  }
  // Gaps are painted first and dash pixels after, each as a 1x1 rectangle, so every pixel of the
  // line passes through the ROP exactly once.
  if (!gaps.isEmpty()) {
    p->setBrush(qtui::ToQColor(dc->S.BkColor));
    for (const QPoint& q : gaps) p->drawRect(QRect(q, QSize(1, 1)));
    p->setBrush(color);
  }
  for (const QPoint& q : points) p->drawRect(QRect(q, QSize(1, 1)));
}

// The device bounds in device pixels: the image's, else the surface's recorded size, else the
// paint device's. A context with none of these gets a 2^20-pixel square, so "no clip" is
// effectively unbounded.
QRect DeviceRect(HDC dc) {
  if (dc->Surface && dc->Surface->Image) return dc->Surface->Image->rect();
  if (dc->Surface && dc->Surface->Size.isValid()) return QRect(QPoint(0, 0), dc->Surface->Size);
  if (dc->Surface && dc->Surface->Device)
    return QRect(0, 0, dc->Surface->Device->width(), dc->Surface->Device->height());
  return QRect(0, 0, 1 << 20, 1 << 20);
}

// Classifies a region by its rectangle count: empty, one rectangle, or several.
int RegionKind(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Moves a logical rectangle into device coordinates by adding the context's offset.
QRect LogicalToDevice(HDC dc, const TRect& r) { return qtui::ToQ(r).translated(dc->Offset()); }

// Holds copies of brushes replaced by SelectObject so that the handle it returns stays valid.
// std::deque keeps existing elements in place when it grows at the back or drops its front.
std::deque<HBRUSH__>& ReturnedBrushes() {
  static std::deque<HBRUSH__> brushes;
  return brushes;
}

}  // namespace

// The context owns its surface (OwnSurface), which paints on image; one dpi value serves both axes
// for GetDeviceCaps.
HDC CreateImageDC(QImage* image, int dpi) {
  auto* dc = new HDC__;
  dc->OwnSurface = std::make_unique<TSurface>();
  dc->OwnSurface->Image = image;
  dc->OwnSurface->Device = image;
  dc->OwnSurface->DpiX = dc->OwnSurface->DpiY = dpi;
  dc->Surface = dc->OwnSurface.get();
  dc->S.Font = DefaultFont();
  return dc;
}

// Wraps a painter someone else has begun. The surface is external, so Begin hands out this painter
// and End never ends it; device gives DeviceRect its size.
HDC CreatePainterDC(QPainter* painter, QPaintDevice* device, int dpiX, int dpiY) {
  auto* dc = new HDC__;
  dc->OwnSurface = std::make_unique<TSurface>();
  dc->OwnSurface->Painter = painter;
  dc->OwnSurface->External = true;
  dc->OwnSurface->Device = device;
  dc->OwnSurface->DpiX = dpiX;
  dc->OwnSurface->DpiY = dpiY;
  dc->Surface = dc->OwnSurface.get();
  dc->S.Font = DefaultFont();
  return dc;
}

// The context shares surface without owning it. Contexts on one surface take turns, with P()
// reapplying each one's transform and clip.
HDC CreateSurfaceDC(TSurface* surface) {
  auto* dc = new HDC__;
  dc->Surface = surface;
  dc->S.Font = DefaultFont();
  return dc;
}

// Deleting the context frees only a surface it owns (OwnSurface), not a shared one.
void DeleteDC(HDC dc) { delete dc; }

QImage* DcImage(HDC dc) { return dc && dc->Surface ? dc->Surface->Image : nullptr; }

// The character extra becomes absolute letter spacing on a copy of the font, so
// SetTextCharacterExtra needs no new interned font.
QFont HDC__::CurrentFont() const {
  QFont f = (S.Font ? S.Font : DefaultFont())->Font;
  if (S.CharExtra != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, S.CharExtra);
  return f;
}
int HDC__::CurrentOrientation() const { return S.Font ? S.Font->Orientation : 0; }

// Font handles for TFont (Graphics.cpp).
HFONT InternFont(const AnsiString& name, int height, int style, int charset, int pitch, int orientation) {
  return MakeFont(name, height, style, charset, pitch, orientation);
}

// ---- Text ----------------------------------------------------------------------------------------------

namespace {

// The measuring and drawing data for the context's font, combined with its character extra.
const TFontText& FontText(const HDC__& dc) {
  return FontText(dc.S.Font ? dc.S.Font : DefaultFont(), dc.S.CharExtra);
}

}  // namespace

// Filled from Qt's metrics of the context's font with a character extra of 0, so the widths are
// those of the bare font.
bool GetTextMetrics(HDC dc, TTextMetric& tm) {
  if (!dc) return false;
  const TFontText& t = FontText(dc->S.Font ? dc->S.Font : DefaultFont(), 0);
  const QFont& f = t.Font;
  const QFontMetrics& fm = t.Metrics;
  tm = TTextMetric{};
  tm.tmAscent = fm.ascent();
  tm.tmDescent = fm.descent();
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  // Internal leading is the line height beyond the pixel size: ascent 11 plus descent 3 with pixel
  // size 11 gives 3.
  tm.tmInternalLeading = std::max(0, tm.tmHeight - f.pixelSize());
  tm.tmExternalLeading = std::max(0, fm.leading());
  tm.tmAveCharWidth = fm.averageCharWidth();
  tm.tmMaxCharWidth = fm.maxWidth();
  tm.tmWeight = f.bold() ? 700 : 400;
  tm.tmItalic = f.italic();
  tm.tmUnderlined = f.underline();
  tm.tmStruckOut = f.strikeOut();
  tm.tmPitchAndFamily = f.fixedPitch() ? 0 : 1;
  tm.tmCharSet = static_cast<Byte>(dc->S.Font ? dc->S.Font->Charset : DEFAULT_CHARSET);
  return true;
}

// Size protocol: a null buffer asks for the size needed, and a buffer smaller than that gets 0 and
// is left untouched.
unsigned GetOutlineTextMetrics(HDC dc, unsigned size, TOutlineTextMetric* metrics) {
  if (!dc) return 0;
  if (!metrics) return sizeof(TOutlineTextMetric);
  if (size < sizeof(TOutlineTextMetric)) return 0;
  TOutlineTextMetric m;
  GetTextMetrics(dc, m.otmTextMetrics);
  const TFontText& t = FontText(*dc);
  const QFont& f = t.Font;
  const QFontMetrics& fm = t.Metrics;
  m.otmAscent = fm.ascent();
  m.otmDescent = fm.descent();
  m.otmLineGap = static_cast<unsigned>(std::max(0, fm.leading()));
  // The em square is the pixel size; when the font has none it falls back to the line height, and
  // it is never below 1.
  m.otmEMSquare = static_cast<unsigned>(std::max(1, f.pixelSize() > 0 ? f.pixelSize() : fm.height()));
  m.otmsCapEmHeight = static_cast<unsigned>(std::max(0, static_cast<int>(fm.capHeight())));
  m.otmsXHeight = static_cast<unsigned>(std::max(0, fm.xHeight()));
  m.otmsUnderscoreSize = static_cast<unsigned>(std::max(1, fm.lineWidth()));
  m.otmsUnderscorePosition = -fm.underlinePos();
  m.otmsStrikeoutSize = m.otmsUnderscoreSize;
  m.otmsStrikeoutPosition = fm.strikeOutPos();
  *metrics = m;
  return sizeof(TOutlineTextMetric);
}

namespace {

// A line of text laid out for output. Without justification one piece holds the whole text;
// when the context spreads extra pixels over its breaks (SetTextJustification) each word is a
// piece and each blank gets BreakExtra / BreakCount, the first ones one pixel more until the
// remainder is used up. Direct lines are made of plain characters only (see TFontText).
struct TTextPiece {
  int Start, Length;  // characters of the text
  int X;              // from the start of the line
};

struct TLaidOutLine {
  bool Direct = false;
  QString Text;  // the text for the shaper (not made for direct lines)
  QVarLengthArray<TTextPiece, 4> Pieces;
  int Width = 0;
};

// Without justification the whole text is one piece at x 0. With justification the text is split
// at each blank. Each piece then starts where the previous word ended, plus a blank's width, plus
// that blank's share of the extra.
TLaidOutLine LayOutText(const HDC__& dc, const TFontText& t, std::string_view text) {
  TLaidOutLine out;
  out.Direct = t.IsPlain(text);
  // Direct lines never build a QString; their widths come from PlainWidth over the bytes.
  if (!out.Direct) out.Text = qtui::ToQ(text);
  auto width = [&](int start, int length) {
    return out.Direct ? t.PlainWidth(text.substr(start, length))
                      : t.Metrics.horizontalAdvance(out.Text.mid(start, length));
  };
  int size = static_cast<int>(text.size());
  int count = dc.S.BreakCount, extra = dc.S.BreakExtra;
  // No justification applies when no breaks are set, when the extra is zero, or when the text has
  // no blank to stretch.
  if (count <= 0 || extra == 0 || text.find(' ') == std::string_view::npos) {
    out.Width = out.Direct ? t.PlainWidth(text) : t.Metrics.horizontalAdvance(out.Text);
    out.Pieces.push_back({0, size, 0});
    return out;
  }
  // Worked case: BreakExtra 5 over BreakCount 2 gives share 2 and rest 1, so the first blank gets
  // 3 extra pixels and the second 2. A negative extra shrinks the same way: -5 gives -3, then -2.
  int share = extra / count, rest = extra % count;
  int x = 0, start = 0, breaks = 0;
  // i runs one past the end so that the last word is closed as a piece. Consecutive blanks give
  // zero-length pieces, which DrawTextLine skips.
  for (int i = 0; i <= size; ++i) {
    if (i < size && text[i] != ' ') continue;
    out.Pieces.push_back({start, i - start, x});
    x += width(start, i - start);
    if (i < size) {
      x += t.BlankWidth;
      // Only the first BreakCount blanks get extra pixels; any further blanks keep their plain
      // width.
      if (breaks < count) {
        x += share;
        if (rest != 0) {
          x += rest > 0 ? 1 : -1;
          rest += rest > 0 ? -1 : 1;
        }
        ++breaks;
      }
    }
    start = i + 1;
  }
  // The width includes the spread extra, so alignment and opaque backgrounds cover the whole
  // justified line.
  out.Width = x;
  return out;
}

// Draws the pieces of a line whose top left is (x, y), on its background in opaque mode (clipped
// to clip when given).
void DrawTextLine(HDC dc, QPainter* p, const TFontText& t, std::string_view text, const TLaidOutLine& line,
                  int x, int y, bool opaque, const QRect* clip, bool rightToLeft = false) {
  // The background spans the line's full width and the font's height, trimmed to clip when one is
  // given.
  if (opaque) {
    QRect back(x, y, line.Width, t.Height);
    if (clip) back &= *clip;
    if (!back.isEmpty()) p->fillRect(back, qtui::ToQColor(dc->S.BkColor));
  }
  // Glyphs take only the pen's colour: a solid pen of that colour already set (a frame's, say) is
  // kept, so that a printer's output does not switch pens between every text and line.
  const QColor color = qtui::ToQColor(dc->S.TextColor);
  const QPen& pen = p->pen();
  if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.color() != color)
    p->setPen(color);
  // Right-to-left text is drawn as one shaped string over the line's width; the justification
  // pieces are not used.
  if (rightToLeft) {
    // The shaper orders the runs for a right-to-left paragraph within the line's width.
    p->drawText(QRectF(x, y, line.Width, t.Height),
                Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop | Qt::TextForceRightToLeft | Qt::TextDontClip,
                line.Text);
    return;
  }
  for (const TTextPiece& piece : line.Pieces) {
    if (piece.Length == 0) continue;
    // Each piece sits on the baseline, which is the line's top plus the ascent.
    QPointF origin(x + piece.X, y + t.Ascent);
    if (line.Direct) {
      // Direct lines bypass shaping: each byte indexes the font's glyph and advance tables.
      // Advances are in 64ths of a pixel and are summed exactly before being converted to pixels.
      QVarLengthArray<quint32, 64> glyphs(piece.Length);
      QVarLengthArray<QPointF, 64> positions(piece.Length);
      qint64 advance = 0;
      for (int i = 0; i < piece.Length; ++i) {
        auto c = static_cast<unsigned char>(text[piece.Start + i]);
        glyphs[i] = t.Glyph[c];
        positions[i] = QPointF(advance / 64.0, 0);
        advance += t.Advance[c];
      }
      QGlyphRun run;
      run.setRawFont(t.Raw);
      run.setRawData(glyphs.constData(), positions.constData(), piece.Length);
      p->drawGlyphRun(origin, run);
    } else {
      p->drawText(origin, line.Text.mid(piece.Start, piece.Length));
    }
  }
}

}  // namespace

// Returns the width of the laid-out line, justification included, and the font's line height;
// nothing is drawn.
bool GetTextExtentPoint32(HDC dc, std::string_view text, TSize& size) {
  if (!dc) return false;
  const TFontText& t = FontText(*dc);
  size.cx = LayOutText(*dc, t, text).Width;
  size.cy = t.Height;
  return true;
}

int SetTextCharacterExtra(HDC dc, int extra) {
  if (!dc) return 0x80000000;
  int old = dc->S.CharExtra;
  dc->S.CharExtra = extra;
  return old;
}

int GetTextCharacterExtra(HDC dc) { return dc ? dc->S.CharExtra : 0x80000000; }

// The extra is dropped when there are no breaks, and a negative count is stored as zero.
bool SetTextJustification(HDC dc, int breakExtra, int breakCount) {
  if (!dc) return false;
  dc->S.BreakExtra = breakCount > 0 ? breakExtra : 0;
  dc->S.BreakCount = std::max(0, breakCount);
  return true;
}

// Draws one line of text at (x, y) as read through the context's text alignment. It can fill rect
// (ETO_OPAQUE) and clip to it (ETO_CLIPPED). The text is still laid out and recorded when the
// surface cannot paint.
bool ExtTextOut(HDC dc, int x, int y, unsigned options, const TRect* rect, std::string_view text) {
  if (!dc) return false;
  QPainter* p = dc->P();
  const TFontText& t = FontText(*dc);
  TLaidOutLine line = LayOutText(*dc, t, text);
  const bool rightToLeft = (options & ETO_RTLREADING) != 0;
  // Right-to-left reading drops justification: the whole text becomes one piece, shaped and
  // measured by Qt.
  if (rightToLeft) {
    line.Text = qtui::ToQ(text);
    line.Direct = false;
    line.Width = t.Metrics.horizontalAdvance(line.Text);
    line.Pieces.clear();
    line.Pieces.push_back({0, static_cast<int>(text.size()), 0});
  }
  int w = line.Width;
  unsigned align = dc->S.TextAlign;
  // With TA_UPDATECP the current pen position replaces x and y.
  if (align & TA_UPDATECP) {
    x = dc->S.PenPos.X;
    y = dc->S.PenPos.Y;
  }
  // Masking with TA_CENTER keeps just the horizontal alignment bits. Worked case: with x 100 and
  // width 40, drawX is 100 left-aligned, 80 centred and 60 right-aligned.
  int hAlign = align & TA_CENTER;
  int drawX = x;
  if (hAlign == TA_CENTER)
    drawX = x - w / 2;
  else if (hAlign == TA_RIGHT)
    drawX = x - w;
  int drawY = y;
  // TA_BASELINE is tested as a whole because it shares a bit with TA_BOTTOM. Baseline alignment
  // puts y an ascent below the top; bottom alignment puts it a full line height below.
  if ((align & TA_BASELINE) == TA_BASELINE)
    drawY = y - t.Ascent;
  else if (align & TA_BOTTOM)
    drawY = y - t.Height;
  // The pen position moves past the text, to the right by its width or to the left for
  // right-aligned text, so repeated calls continue the run.
  if (align & TA_UPDATECP) dc->S.PenPos.X = (hAlign == TA_RIGHT) ? x - w : x + w;
  // The recorder gets the text's box in device coordinates, trimmed to rect when ETO_CLIPPED is
  // set.
  if (dc->TextRecorder) {
    QRect box(drawX, drawY, w, t.Height);
    if (rect && (options & ETO_CLIPPED)) box &= qtui::ToQ(*rect);
    dc->TextRecorder(box.translated(dc->Offset()), text);
  }
  // Without a painter the state has been updated and the text recorded, and that counts as
  // success.
  if (!p) return true;
  bool opaque = dc->S.BkMode == OPAQUE;
  int orientation = dc->CurrentOrientation();
  // Rotated text: orientation is in tenths of a degree, counter-clockwise. 900 becomes rotate(-90)
  // in Qt's clockwise-positive degrees, so the text runs upward. The rotation is about (x, y), and
  // save/restore keeps the changes off the context.
  if (orientation != 0) {
    p->save();
    p->setFont(t.Font);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (rect && (options & ETO_OPAQUE)) p->fillRect(qtui::ToQ(*rect), qtui::ToQColor(dc->S.BkColor));
    if (rect && (options & ETO_CLIPPED)) p->setClipRect(qtui::ToQ(*rect), Qt::IntersectClip);
    p->translate(x, y);
    p->rotate(-orientation / 10.0);
    // Glyph runs are not used for rotated text; the line is drawn as a string through Qt's shaper.
    if (line.Direct) {
      line.Direct = false;
      line.Text = qtui::ToQ(text);
    }
    DrawTextLine(dc, p, t, text, line, drawX - x, drawY - y, opaque, nullptr, rightToLeft);
    p->restore();
    dc->AfterDraw();
    return true;
  }
  // Level text sets the painter's pen and font (whoever draws next sets its own) and clips only
  // when its glyphs may reach beyond the rectangle, the clip going back when the context is next
  // drawn on.
  QRect box;
  if (rect) box = qtui::ToQ(*rect);
  if (rect && (options & ETO_OPAQUE)) p->fillRect(box, qtui::ToQColor(dc->S.BkColor));
  // Glyph runs go to the raster engine (small glyphs) and to the PDF writer, which embeds the
  // same glyphs of the same face either way, with their characters for selection and search.
  const QPaintEngine* engine = p->paintEngine();
  // A painter without an engine is treated as a User engine, which never gets glyph runs.
  const QPaintEngine::Type type = engine ? engine->type() : QPaintEngine::User;
  bool direct = line.Direct && ((type == QPaintEngine::Raster && t.RasterDirect()) || type == QPaintEngine::Pdf);
  if (line.Direct && !direct) {
    line.Direct = false;
    line.Text = qtui::ToQ(text);
  }
  // The clip is skipped only when every piece's ink lies inside the box. Only direct lines are
  // checked, so other lines always clip when ETO_CLIPPED is set.
  bool clipped = rect && (options & ETO_CLIPPED);
  bool clipSet = false;
  if (clipped) {
    bool inside = direct;
    for (const TTextPiece& piece : line.Pieces) {
      if (!inside) break;
      QRect ink = t.InkBox(text.substr(piece.Start, piece.Length));
      // Ink boxes are relative to the piece's baseline origin. An empty ink box, as for blanks,
      // never forces a clip.
      inside = ink.isEmpty() || box.contains(ink.translated(drawX + piece.X, drawY + t.Ascent));
    }
    if (!inside) {
      p->setClipRect(box, Qt::IntersectClip);
      clipSet = true;
    }
  }
  if (!direct) p->setFont(t.Font);
  if (rightToLeft && clipped && !clipSet) {
    p->setClipRect(box, Qt::IntersectClip);
    clipSet = true;
  }
  // When no clip was set, the box is still passed so that the opaque background is trimmed to it.
  DrawTextLine(dc, p, t, text, line, drawX, drawY, opaque, clipped && !clipSet ? &box : nullptr, rightToLeft);
  // The intersected clip stays on the painter; StateChanged makes the next P() put back the
  // context's own clip.
  if (clipSet) dc->StateChanged();
  dc->AfterDraw();
  return true;
}

bool TextOut(HDC dc, int x, int y, std::string_view text) { return ExtTextOut(dc, x, y, 0, nullptr, text); }

namespace {

struct TTextLine {
  QString Text;
  int Underline = -1;  // index of the character marked by '&'
};

// Measures s with tab stops every tabWidth pixels from its start; with tabWidth 0, tabs are
// measured like other characters. Worked case: with tabWidth 32 and "ab" 14 pixels wide, x jumps
// to 32 at the tab, then the rest is added.
int TabbedWidth(const QString& s, const QFontMetrics& fm, int tabWidth) {
  if (tabWidth <= 0) return fm.horizontalAdvance(s);
  int x = 0;
  int start = 0;
  for (int i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\t') {
      x += fm.horizontalAdvance(s.mid(start, i - start));
      // A tab always moves to the next stop, even when x already lies on one: x 32 goes to 64.
      if (i < s.size()) x = (x / tabWidth + 1) * tabWidth;
      start = i + 1;
    }
  }
  return x;
}

// Cuts s to fit width with "..." appended.
QString Ellipsize(const QString& s, int width, const QFontMetrics& fm, int tabWidth) {
  const QString dots = QStringLiteral("...");
  if (TabbedWidth(s, fm, tabWidth) <= width) return s;
  // Characters are dropped from the end one at a time until the shortened text plus the dots fits.
  // When nothing fits, the result is the dots alone.
  int n = s.size();
  while (n > 0 && TabbedWidth(s.left(n) + dots, fm, tabWidth) > width) --n;
  return s.left(n) + dots;
}

// Greedy word wrap: a token (a word with its trailing blanks) joins the line when the word without
// those blanks still fits. Otherwise the line is closed with its trailing blanks trimmed, and the
// token starts the next line. The first token of a line is always taken, however wide it is.
std::vector<QString> WrapParagraph(const QString& para, int width, const QFontMetrics& fm, int tabWidth,
                                   bool breakWords) {
  std::vector<QString> out;
  QString line;
  int i = 0;
  auto width_of = [&](const QString& s) { return TabbedWidth(s, fm, tabWidth); };
  auto trimRight = [](QString s) {
    while (!s.isEmpty() && s.back() == ' ') s.chop(1);
    return s;
  };
  while (i < para.size()) {
    // A token: a word and the blanks after it.
    int j = i;
    while (j < para.size() && para[j] != ' ' && para[j] != '\t') ++j;
    while (j < para.size() && (para[j] == ' ' || para[j] == '\t')) ++j;
    QString token = para.mid(i, j - i);
    i = j;
    QString word = trimRight(token);
    if (line.isEmpty() || width_of(line + word) <= width) {
      line += token;
    } else {
      out.push_back(trimRight(line));
      line = token;
    }
    if (breakWords) {
      // A word longer than the line is broken at the last character that fits.
      while (width_of(trimRight(line)) > width && trimRight(line).size() > 1) {
        int n = trimRight(line).size();
        while (n > 1 && width_of(line.left(n)) > width) --n;
        out.push_back(line.left(n));
        line = line.mid(n);
      }
    }
  }
  // An empty paragraph yields one empty line, so blank lines keep their height.
  if (!line.isEmpty() || out.empty()) out.push_back(trimRight(line));
  return out;
}

}  // namespace

// Prefix handling, line splitting and wrapping, and ellipses come first. Then each line is either
// measured (DT_CALCRECT) or drawn. The return value is the height of the text.
int DrawTextEx(HDC dc, std::string_view text, TRect& rect, unsigned format, TDrawTextParams* params) {
  if (!dc) return 0;
  int tabChars = params && params->iTabLength > 0 ? params->iTabLength : 8;
  // DT_TABSTOP keeps the tab length in bits 8..15 of format; those bits are removed so they are
  // not read as other flags.
  if (format & DT_TABSTOP) {
    tabChars = (format >> 8) & 0xFF;
    format &= ~0xFF00u;
  }
  const TFontText& metrics = FontText(*dc);
  const QFont& font = metrics.Font;
  const QFontMetrics& fm = metrics.Metrics;
  // DT_EXTERNALLEADING adds the font's leading to every line.
  int lineHeight = fm.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
  // Tab stops are tabChars average character widths apart: 8 characters of average width 5 give a
  // stop every 40 pixels.
  int tabWidth = (format & DT_EXPANDTABS) ? std::max(1, tabChars) * std::max(1, fm.averageCharWidth()) : 0;
  // The margins from params narrow the width lines wrap, cut and align in.
  int left = rect.Left + (params ? params->iLeftMargin : 0);
  int right = rect.Right - (params ? params->iRightMargin : 0);
  int avail = right - left;

  // Prefix characters.
  QString all = qtui::ToQ(text);
  int underlineAt = -1;
  // Prefix processing: "&x" keeps x and marks it for underlining (only the first such character,
  // and none with DT_HIDEPREFIX). "&&" keeps a single '&', and a lone '&' at the end is dropped.
  // Worked case: "Sa&ve" becomes "Save", underlined at index 2.
  if (!(format & DT_NOPREFIX)) {
    QString s;
    for (int i = 0; i < all.size(); ++i) {
      if (all[i] == '&' && i + 1 < all.size()) {
        ++i;
        if (all[i] != '&' && underlineAt < 0 && !(format & DT_HIDEPREFIX)) underlineAt = s.size();
      } else if (all[i] == '&') {
        continue;
      }
      s += all[i];
    }
    all = s;
  }
  // The whole text is reported as drawn, whatever is later cut or ellipsized.
  if (params) params->uiLengthDrawn = static_cast<unsigned>(text.size());

  // Lines.
  std::vector<TTextLine> lines;
  // On a single line, line breaks become blanks.
  if (format & DT_SINGLELINE) {
    QString s = all;
    s.replace('\r', ' ').replace('\n', ' ');
    lines.push_back({s, underlineAt});
  } else {
    int pos = 0;
    int start = 0;
    std::vector<std::pair<QString, int>> paragraphs;  // text and its start offset
    // Splits at CR, LF or CR LF. Each paragraph keeps its offset in the prefix-stripped text so
    // that the underline index can be mapped into its line.
    for (pos = 0; pos <= all.size(); ++pos) {
      if (pos == all.size() || all[pos] == '\r' || all[pos] == '\n') {
        paragraphs.emplace_back(all.mid(start, pos - start), start);
        if (pos < all.size() && all[pos] == '\r' && pos + 1 < all.size() && all[pos + 1] == '\n') ++pos;
        start = pos + 1;
      }
    }
    for (auto& [para, offset] : paragraphs) {
      if (format & DT_WORDBREAK) {
        int consumed = offset;
        for (const QString& l : WrapParagraph(para, avail, fm, tabWidth, (format & DT_EDITCONTROL) != 0)) {
          // Moves the underline index from the whole text into this line, or -1 when the marked
          // character lies elsewhere.
          int u = underlineAt >= consumed && underlineAt < consumed + l.size() ? underlineAt - consumed : -1;
          lines.push_back({l, u});
          // Blanks trimmed off the end of the line are skipped in the count, so the next line's
          // offset stays aligned with the paragraph.
          consumed += l.size();
          while (consumed < offset + para.size() && para[consumed - offset] == ' ') ++consumed;
        }
      } else {
        int u = underlineAt >= offset && underlineAt < offset + para.size() ? underlineAt - offset : -1;
        lines.push_back({para, u});
      }
    }
  }
  // All three ellipsis styles cut each line at its end.
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    for (auto& l : lines) {
      QString e = Ellipsize(l.Text, avail, fm, tabWidth);
      if (e != l.Text) {
        // An underline on a character that was cut off, or that now falls under the dots, is
        // dropped.
        if (l.Underline >= e.size() - 3) l.Underline = -1;
        l.Text = e;
      }
    }
  }

  int total = static_cast<int>(lines.size()) * lineHeight;
  // Measure only: rect gets the widest line plus the margins and the total height, and nothing is
  // drawn.
  if (format & DT_CALCRECT) {
    int maxWidth = 0;
    for (auto& l : lines) maxWidth = std::max(maxWidth, TabbedWidth(l.Text, fm, tabWidth));
    rect.Right = rect.Left + maxWidth + (params ? params->iLeftMargin + params->iRightMargin : 0);
    rect.Bottom = rect.Top + total;
    return total;
  }

  int y = rect.Top;
  // Vertical centring and bottom alignment apply to single lines only. Worked case: rect height 20
  // and line height 13 put y 3 below the top when centred, so the result is 3 + 13 = 16.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect.Top + (rect.Height() - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rect.Bottom - lineHeight;
  }
  int result =
      (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - rect.Top + lineHeight : total;

  QPainter* p = dc->P();
  if (!p) return result;
  p->save();
  p->setFont(font);
  // The clip to rect is undone, with the rest of the painter state, by restore() below.
  if (!(format & DT_NOCLIP)) p->setClipRect(qtui::ToQ(rect), Qt::IntersectClip);
  QColor textColor = qtui::ToQColor(dc->S.TextColor);
  bool opaque = dc->S.BkMode == OPAQUE;
  for (auto& l : lines) {
    int w = TabbedWidth(l.Text, fm, tabWidth);
    int x = left;
    // Each line is aligned within the margins. A line wider than avail starts left of left when
    // centred or right-aligned.
    if (format & DT_CENTER)
      x = left + (avail - w) / 2;
    else if (format & DT_RIGHT)
      x = right - w;
    if (opaque) p->fillRect(QRect(x, y, w, lineHeight), qtui::ToQColor(dc->S.BkColor));
    if (dc->TextRecorder && !l.Text.isEmpty()) {
      QRect box = QRect(x, y, w, lineHeight);
      if (!(format & DT_NOCLIP)) box &= qtui::ToQ(rect);
      dc->TextRecorder(box.translated(dc->Offset()), qtui::FromQ(l.Text));
    }
    p->setPen(textColor);
    // Draw tab-separated chunks at their stops.
    int cx = x;
    int startIdx = 0;
    for (int i = 0; i <= l.Text.size(); ++i) {
      // Each chunk between tabs is drawn at cx. Without DT_EXPANDTABS (tabWidth 0) the tabs stay
      // in the chunk and are drawn as characters.
      if (i == l.Text.size() || (tabWidth > 0 && l.Text[i] == '\t')) {
        QString chunk = l.Text.mid(startIdx, i - startIdx);
        p->drawText(QPoint(cx, y + fm.ascent()), chunk);
        if (l.Underline >= startIdx && l.Underline < i) {
          int ux = cx + fm.horizontalAdvance(chunk.left(l.Underline - startIdx));
          int uw = fm.horizontalAdvance(chunk.mid(l.Underline - startIdx, 1));
          // The underline is one pixel high, one pixel below the baseline, and as wide as the
          // marked character.
          p->fillRect(QRect(ux, y + fm.ascent() + 1, std::max(1, uw), 1), textColor);
        }
        cx += fm.horizontalAdvance(chunk);
        // Stops are measured from the line's own x, matching TabbedWidth.
        if (i < l.Text.size()) cx = x + ((cx - x) / tabWidth + 1) * tabWidth;
        startIdx = i + 1;
      }
    }
    y += lineHeight;
  }
  p->restore();
  dc->AfterDraw();
  return result;
}

int DrawText(HDC dc, std::string_view text, TRect& rect, unsigned format) {
  return DrawTextEx(dc, text, rect, format, nullptr);
}

unsigned SetTextAlign(HDC dc, unsigned align) {
  if (!dc) return 0;
  unsigned old = dc->S.TextAlign;
  dc->S.TextAlign = align;
  return old;
}
unsigned GetTextAlign(HDC dc) { return dc ? dc->S.TextAlign : 0; }

TColor SetTextColor(HDC dc, TColor color) {
  if (!dc) return clNone;
  TColor old = dc->S.TextColor;
  // ColorToRGB resolves the colour when it is set, not each time text is drawn.
  dc->S.TextColor = ColorToRGB(color);
  return old;
}
TColor GetTextColor(HDC dc) { return dc ? dc->S.TextColor : clNone; }
TColor SetBkColor(HDC dc, TColor color) {
  if (!dc) return clNone;
  TColor old = dc->S.BkColor;
  dc->S.BkColor = ColorToRGB(color);
  return old;
}
TColor GetBkColor(HDC dc) { return dc ? dc->S.BkColor : clNone; }
int SetBkMode(HDC dc, int mode) {
  if (!dc) return 0;
  int old = dc->S.BkMode;
  dc->S.BkMode = mode;
  return old;
}
int GetBkMode(HDC dc) { return dc ? dc->S.BkMode : 0; }

// Fonts are interned, so the old handle returned stays valid. A null font leaves the context
// unchanged and returns null.
HFONT SelectObject(HDC dc, HFONT font) {
  if (!dc || !font) return nullptr;
  HFONT old = dc->S.Font;
  dc->S.Font = font;
  return old;
}

// The context holds its brush by value. The replaced brush is copied into a ring of the last 64
// and its address returned, so the handle stays valid until 64 more selections push it out.
// Selecting it back restores the brush; Stock is cleared on the context's copy.
HBRUSH SelectObject(HDC dc, HBRUSH brush) {
  if (!dc || !brush) return nullptr;
  auto& keep = ReturnedBrushes();
  keep.push_back(dc->S.Brush);
  if (keep.size() > 64) keep.pop_front();
  dc->S.Brush = *brush;
  dc->S.Brush.Stock = false;
  return &keep.back();
}

// ---- Modes and coordinates ----------------------------------------------------------------------------

int SetROP2(HDC dc, int mode) {
  if (!dc) return 0;
  int old = dc->S.Rop2;
  dc->S.Rop2 = mode;
  return old;
}
int GetROP2(HDC dc) { return dc ? dc->S.Rop2 : 0; }

// Changing either origin moves the offset between logical and device coordinates, so StateChanged
// makes the next P() reapply the translation and clip.
bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* old) {
  if (!dc) return false;
  if (old) *old = qtui::FromQ(dc->S.WindowOrg);
  dc->S.WindowOrg = QPoint(x, y);
  dc->StateChanged();
  return true;
}
bool GetWindowOrgEx(HDC dc, TPoint* origin) {
  if (!dc || !origin) return false;
  *origin = qtui::FromQ(dc->S.WindowOrg);
  return true;
}
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old) {
  if (!dc) return false;
  if (old) *old = qtui::FromQ(dc->S.ViewportOrg);
  dc->S.ViewportOrg = QPoint(x, y);
  dc->StateChanged();
  return true;
}
bool GetViewportOrgEx(HDC dc, TPoint* origin) {
  if (!dc || !origin) return false;
  *origin = qtui::FromQ(dc->S.ViewportOrg);
  return true;
}
// Translation only, no scaling: device = logical + ViewportOrg - WindowOrg. A window origin of
// (10, 0) maps logical (10, 5) to (0, 5).
bool LPtoDP(HDC dc, TPoint* points, int count) {
  if (!dc || (!points && count > 0)) return false;
  QPoint shift = dc->S.ViewportOrg - dc->S.WindowOrg;
  for (int k = 0; k < count; ++k) {
    points[k].X += shift.x();
    points[k].Y += shift.y();
  }
  return true;
}
// Subtracting from the window origin shifts later drawing by (dx, dy) on the device.
void MoveWindowOrg(HDC dc, int dx, int dy) {
  if (!dc) return;
  dc->S.WindowOrg -= QPoint(dx, dy);
  dc->StateChanged();
}

// Returns the new depth, which RestoreDC accepts as the level to go back to.
int SaveDC(HDC dc) {
  if (!dc) return 0;
  dc->Saved.push_back(dc->S);
  return static_cast<int>(dc->Saved.size());
}

bool RestoreDC(HDC dc, int savedDC) {
  if (!dc || dc->Saved.empty()) return false;
  int n = static_cast<int>(dc->Saved.size());
  // A negative level counts back from the newest: with 3 saved, -1 restores the third and leaves
  // 2. A positive n restores the nth state and discards it along with every later one.
  int index = savedDC < 0 ? n + savedDC : savedDC - 1;
  if (index < 0 || index >= n) return false;
  dc->S = dc->Saved[index];
  dc->Saved.resize(index);
  dc->StateChanged();
  return true;
}

// HORZSIZE and VERTSIZE are in millimetres, pixels * 25.4 / dpi; 960 pixels at 96 dpi give 254.
int GetDeviceCaps(HDC dc, int index) {
  if (!dc || !dc->Surface) return 0;
  TSurface* s = dc->Surface;
  QRect r = DeviceRect(dc);
  switch (index) {
    case LOGPIXELSX:
      return s->DpiX;
    case LOGPIXELSY:
      return s->DpiY;
    case HORZRES:
      return r.width();
    case PHYSICALWIDTH:
      // Physical sizes come from the surface when it has them and otherwise fall back to the
      // device size.
      return s->Physical.isValid() ? s->Physical.width() : r.width();
    case VERTRES:
      return r.height();
    case PHYSICALHEIGHT:
      return s->Physical.isValid() ? s->Physical.height() : r.height();
    case HORZSIZE:
      return s->DpiX > 0 ? r.width() * 254 / (s->DpiX * 10) : 0;
    case VERTSIZE:
      return s->DpiY > 0 ? r.height() * 254 / (s->DpiY * 10) : 0;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case PHYSICALOFFSETX:
      return s->PhysicalOffset.x();
    case PHYSICALOFFSETY:
      return s->PhysicalOffset.y();
  }
  return 0;
}

// ---- Regions and clipping -------------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  // An empty or inverted rectangle gives an empty region rather than failing.
  auto* r = new HRGN__;
  if (right > left && bottom > top) r->Region = QRegion(left, top, right - left, bottom - top);
  return r;
}
HRGN CreateRectRgnIndirect(const TRect& r) { return CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom); }
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  auto* r = new HRGN__;
  if (right > left && bottom > top)
    r->Region = QRegion(left, top, right - left, bottom - top, QRegion::Ellipse);
  return r;
}
HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode) {
  auto* r = new HRGN__;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << qtui::ToQ(points[i]);
  // Fewer than three points give an empty region; only WINDING selects winding fill, and anything
  // else fills odd-even.
  if (count >= 3) r->Region = QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  return r;
}
// The result is computed before it is stored, so dest may be a or b. b may be null only for
// RGN_COPY.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  if (!dest || !a) return RGN_ERROR;
  QRegion result;
  switch (mode) {
    case RGN_COPY:
      result = a->Region;
      break;
    case RGN_AND:
      if (!b) return RGN_ERROR;
      result = a->Region & b->Region;
      break;
    case RGN_OR:
      if (!b) return RGN_ERROR;
      result = a->Region | b->Region;
      break;
    case RGN_XOR:
      if (!b) return RGN_ERROR;
      result = a->Region ^ b->Region;
      break;
    case RGN_DIFF:
      if (!b) return RGN_ERROR;
      result = a->Region - b->Region;
      break;
    default:
      return RGN_ERROR;
  }
  dest->Region = result;
  return RegionKind(result);
}
int OffsetRgn(HRGN rgn, int dx, int dy) {
  if (!rgn) return RGN_ERROR;
  rgn->Region.translate(dx, dy);
  return RegionKind(rgn->Region);
}
int GetRgnBox(HRGN rgn, TRect& r) {
  if (!rgn) return RGN_ERROR;
  r = rgn->Region.isEmpty() ? TRect{} : qtui::FromQ(rgn->Region.boundingRect());
  return RegionKind(rgn->Region);
}
bool PtInRegion(HRGN rgn, int x, int y) { return rgn && rgn->Region.contains(QPoint(x, y)); }
bool EqualRgn(HRGN a, HRGN b) { return a && b && a->Region == b->Region; }
// Returns false only for a null handle.
bool DeleteObject(HRGN rgn) {
  delete rgn;
  return rgn != nullptr;
}

// The region is copied into the context, so the caller may delete rgn afterwards. A null rgn
// removes the selected clip, and with no clip at all the result is SIMPLEREGION.
int SelectClipRgn(HDC dc, HRGN rgn) {
  if (!dc) return RGN_ERROR;
  if (rgn)
    dc->S.Clip = rgn->Region;
  else
    dc->S.Clip.reset();
  dc->StateChanged();
  auto eff = dc->EffectiveClip();
  return eff ? RegionKind(*eff) : SIMPLEREGION;
}

int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode) {
  if (!dc) return RGN_ERROR;
  // RGN_COPY may take null to clear the clip; every other mode needs a region.
  if (mode == RGN_COPY) return SelectClipRgn(dc, rgn);
  if (!rgn) return RGN_ERROR;
  // With no clip selected, the combination starts from the whole device.
  QRegion current = dc->S.Clip ? *dc->S.Clip : QRegion(DeviceRect(dc));
  switch (mode) {
    case RGN_AND:
      current &= rgn->Region;
      break;
    case RGN_OR:
      current |= rgn->Region;
      break;
    case RGN_XOR:
      current ^= rgn->Region;
      break;
    case RGN_DIFF:
      current -= rgn->Region;
      break;
    default:
      return RGN_ERROR;
  }
  dc->S.Clip = current;
  dc->StateChanged();
  return RegionKind(current);
}

// Returns 0 when no clip is selected, 1 when the region was copied and -1 for bad arguments; the
// system clip is not included.
int GetClipRgn(HDC dc, HRGN rgn) {
  if (!dc || !rgn) return -1;
  if (!dc->S.Clip) return 0;
  rgn->Region = *dc->S.Clip;
  return 1;
}

// The rectangle is in logical coordinates and the clip is kept in device coordinates, so the
// rectangle is shifted by the offset first.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return RGN_ERROR;
  QRect r = LogicalToDevice(dc, Rect(left, top, right, bottom));
  QRegion current = dc->S.Clip ? *dc->S.Clip : QRegion(DeviceRect(dc));
  dc->S.Clip = current & QRegion(r);
  dc->StateChanged();
  return RegionKind(*dc->S.Clip);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return RGN_ERROR;
  QRect r = LogicalToDevice(dc, Rect(left, top, right, bottom));
  QRegion current = dc->S.Clip ? *dc->S.Clip : QRegion(DeviceRect(dc));
  dc->S.Clip = current - QRegion(r);
  dc->StateChanged();
  return RegionKind(*dc->S.Clip);
}

// Reports the bounding box, in logical coordinates, of the effective clip or, without one, of the
// whole device.
int GetClipBox(HDC dc, TRect& r) {
  if (!dc) return RGN_ERROR;
  auto clip = dc->EffectiveClip();
  QRegion region = clip ? *clip : QRegion(DeviceRect(dc));
  r = region.isEmpty() ? TRect{} : qtui::FromQ(region.boundingRect().translated(-dc->Offset()));
  return RegionKind(region);
}

// Tests in device coordinates against the effective clip, or against the device bounds when there
// is no clip.
bool RectVisible(HDC dc, const TRect& r) {
  if (!dc) return false;
  auto clip = dc->EffectiveClip();
  QRect d = LogicalToDevice(dc, r);
  return clip ? clip->intersects(d) : DeviceRect(dc).intersects(d);
}

bool PtVisible(HDC dc, int x, int y) {
  if (!dc) return false;
  QPoint d = QPoint(x, y) + dc->Offset();
  auto clip = dc->EffectiveClip();
  return clip ? clip->contains(d) : DeviceRect(dc).contains(d);
}

// ---- Brushes ----------------------------------------------------------------------------------------------

HBRUSH CreateSolidBrush(TColor color) {
  // A new solid brush on the heap; the caller deletes it with DeleteObject.
  auto* b = new HBRUSH__;
  b->Color = ColorToRGB(color);
  return b;
}

HBRUSH CreateHatchBrush(int style, TColor color) {
  auto* b = new HBRUSH__;
  b->Color = ColorToRGB(color);
  // Hatch index 0 maps to bsHorizontal and the rest follow in order; out-of-range indices are
  // clamped to the first or last hatch.
  b->Style = std::clamp(style + bsHorizontal, static_cast<int>(bsHorizontal), static_cast<int>(bsDiagCross));
  return b;
}

// One stock brush per index is kept for the run. Its colour is refreshed from GetSysColor on every
// call, and DeleteObject refuses to free it.
HBRUSH GetSysColorBrush(int index) {
  static auto& brushes = *new std::map<int, HBRUSH__>;
  auto& b = brushes[index];
  b.Color = static_cast<TColor>(GetSysColor(index));
  b.Style = bsSolid;
  b.Stock = true;
  return &b;
}

bool DeleteObject(HBRUSH brush) {
  if (!brush || brush->Stock) return false;
  delete brush;
  return true;
}

// ---- Drawing
// ------------------------------------------------------------------------------------------------

// ---- Pens ----------------------------------------------------------------------------------------------

namespace {

// Pens are interned like fonts: a handle stays valid for the whole run.
HPEN InternPen(const TDcPen& pen) {
  using TKey = std::tuple<TColor, int, int, unsigned, unsigned>;
  // Pens with the same colour, width, style, cap and join share one handle, kept for the run;
  // DeleteObject on a pen therefore frees nothing.
  static auto& cache = *new std::map<TKey, std::unique_ptr<HPEN__>>;
  TKey key{pen.Color, pen.Width, pen.Style, pen.EndCap, pen.Join};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  auto h = std::make_unique<HPEN__>();
  h->Pen = pen;
  HPEN result = h.get();
  cache.emplace(key, std::move(h));
  return result;
}

int PenStyleOf(unsigned style) {
  // Style values past PS_INSIDEFRAME fall back to solid.
  unsigned s = style & PS_STYLE_MASK;
  return s <= PS_INSIDEFRAME ? static_cast<int>(s) : psSolid;
}

}  // namespace

HPEN CreatePen(int style, int width, TColor color) {
  TDcPen pen;
  pen.Color = ColorToRGB(color);
  // A width of 0 or less gives a 1-pixel pen.
  pen.Width = std::max(1, width);
  pen.Style = PenStyleOf(static_cast<unsigned>(style));
  return InternPen(pen);
}

HPEN ExtCreatePen(unsigned style, unsigned width, const TLogBrush& brush, unsigned styleCount,
                  const DWORD* styles) {
  (void)styleCount;
  (void)styles;
  TDcPen pen;
  pen.Color = ColorToRGB(brush.lbColor);
  // A brush of BS_NULL gives a clear pen. Only geometric pens take the width, cap and join;
  // cosmetic pens keep TDcPen's defaults.
  pen.Style = brush.lbStyle == BS_NULL ? psClear : PenStyleOf(style);
  if ((style & PS_TYPE_MASK) == PS_GEOMETRIC) {
    pen.Width = std::max(1, static_cast<int>(width));
    pen.EndCap = style & PS_ENDCAP_MASK;
    pen.Join = style & PS_JOIN_MASK;
  }
  return InternPen(pen);
}

HPEN SelectObject(HDC dc, HPEN pen) {
  if (!dc || !pen) return nullptr;
  // The context holds its pen by value. The old pen is interned so that the handle returned stays
  // valid.
  HPEN old = InternPen(dc->S.Pen);
  dc->S.Pen = pen->Pen;
  return old;
}

bool DeleteObject(HPEN pen) { return pen != nullptr; }

TColor GetNearestColor(HDC dc, TColor color) {
  // Every surface the program draws on holds 24-bit colour: each colour is its own nearest.
  if (!dc) return static_cast<TColor>(CLR_INVALID);
  return ColorToRGB(color) & 0xFFFFFF;
}

bool MoveToEx(HDC dc, int x, int y, TPoint* old) {
  if (!dc) return false;
  if (old) *old = dc->S.PenPos;
  dc->S.PenPos = {x, y};
  return true;
}

bool LineTo(HDC dc, int x, int y) {
  if (!dc) return false;
  QPainter* p = dc->P();
  // The pen position moves even when nothing can be painted.
  if (p) StrokePolyline(dc, p, {qtui::ToQ(dc->S.PenPos), QPoint(x, y)});
  dc->S.PenPos = {x, y};
  dc->AfterDraw();
  return true;
}

bool Polyline(HDC dc, const TPoint* points, int count) {
  if (!dc || count < 2) return false;
  std::vector<QPoint> pts;
  for (int i = 0; i < count; ++i) pts.push_back(qtui::ToQ(points[i]));
  if (QPainter* p = dc->P()) StrokePolyline(dc, p, pts);
  dc->AfterDraw();
  return true;
}

bool PolyPolyline(HDC dc, const TPoint* points, const DWORD* counts, int polylines) {
  if (!dc) return false;
  QPainter* p = dc->P();
  int k = 0;
  for (int i = 0; i < polylines; ++i) {
    std::vector<QPoint> pts;
    // points holds all the polylines back to back, and k walks through it across them.
    for (DWORD j = 0; j < counts[i]; ++j) pts.push_back(qtui::ToQ(points[k++]));
    if (p) StrokePolyline(dc, p, pts);
  }
  dc->AfterDraw();
  return true;
}

bool Polygon(HDC dc, const TPoint* points, int count) {
  if (!dc || count < 2) return false;
  QPainter* p = dc->P();
  if (!p) return true;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << qtui::ToQ(points[i]);
  // The polygon is filled with the odd-even rule, then outlined with the pen, including the
  // closing segment back to the first point.
  FillWith(
      dc, p, dc->S.Brush, [&](QPainter* q) { q->drawPolygon(poly, Qt::OddEvenFill); }, true);
  std::vector<QPoint> outline(poly.begin(), poly.end());
  outline.push_back(poly.first());
  StrokePolyline(dc, p, outline);
  dc->AfterDraw();
  return true;
}

bool Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return false;
  // Corners given in either order are normalised.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  QPainter* p = dc->P();
  if (!p || right - left < 1 || bottom - top < 1) return true;
  const TDcPen& pen = dc->S.Pen;
  bool outline = pen.Style != psClear;
  // The outline takes the rectangle's outer ring and the fill goes inside it. Worked case: left 0
  // and right 10 with a 1-pixel pen fill x 1..8 and outline x 0 and 9.
  int inset = outline ? 1 : 0;
  // An inside-frame pen wider than 1 takes its whole width from the interior.
  if (outline && pen.Style == psInsideFrame && pen.Width > 1) inset = pen.Width;
  QRect fill = outline ? QRect(left + inset, top + inset, right - left - 2 * inset, bottom - top - 2 * inset)
                       : QRect(left, top, right - left - 1, bottom - top - 1);
  if (fill.isValid())
    FillWith(
        dc, p, dc->S.Brush, [&](QPainter* q) { q->drawRect(fill); }, true);
  if (outline) {
    if (pen.Width > 1) {
      int w = pen.Width;
      // Wide outlines are stroked centred on their path. An inside-frame pen's path is moved in by
      // half its width so the stroke stays within the bounds.
      int half = pen.Style == psInsideFrame ? w / 2 : 0;
      p->setCompositionMode(Rop2Mode(dc->S.Rop2));
      p->setPen(QPen(qtui::ToQColor(pen.Color), w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      p->setBrush(Qt::NoBrush);
      p->drawRect(QRectF(left + half, top + half, right - left - 1 - 2 * half, bottom - top - 1 - 2 * half));
    } else {
      // Thin outlines go through StrokePolyline so that dashes and XOR follow its pixel rules; the
      // last point repeats the first to close the frame.
      StrokePolyline(dc, p,
                     {QPoint(left, top), QPoint(right - 1, top), QPoint(right - 1, bottom - 1),
                      QPoint(left, bottom - 1), QPoint(left, top)});
    }
  }
  dc->AfterDraw();
  return true;
}

// Fills a closed shape with the current brush, then outlines it with the current pen (solid).
static bool FillAndOutline(HDC dc, const std::function<void(QPainter*)>& shape) {
  QPainter* p = dc->P();
  if (!p) return true;
  FillWith(dc, p, dc->S.Brush, shape, true);
  if (dc->S.Pen.Style != psClear) {
    // The outline ignores the pen's style and is stroked solid, at least 1 pixel wide.
    p->setCompositionMode(Rop2Mode(dc->S.Rop2));
    p->setPen(QPen(qtui::ToQColor(dc->S.Pen.Color), std::max(1, dc->S.Pen.Width)));
    p->setBrush(Qt::NoBrush);
    shape(p);
  }
  dc->AfterDraw();
  return true;
}

bool RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  if (!dc) return false;
  // Right and bottom are exclusive, so the shape's rectangle is right - left - 1 wide from the top
  // left corner; the corner radii are half of width and height.
  QRect r(left, top, right - left - 1, bottom - top - 1);
  return FillAndOutline(dc, [&](QPainter* q) { q->drawRoundedRect(r, width / 2.0, height / 2.0); });
}

bool Ellipse(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return false;
  QRect r(left, top, right - left - 1, bottom - top - 1);
  return FillAndOutline(dc, [&](QPainter* q) { q->drawEllipse(r); });
}

int FillRect(HDC dc, const TRect& r, HBRUSH brush) {
  if (!dc || !brush) return 0;
  QPainter* p = dc->P();
  if (!p || IsRectEmpty(r)) return 1;
  QRect q = qtui::ToQ(r);
  // A plain solid brush fills directly. Both this path and FillWith with applyRop false leave ROP2
  // out.
  if (brush->Style == bsSolid && brush->Pattern.isNull())
    p->fillRect(q, qtui::ToQColor(brush->Color));  // the same pixels, without the pen and brush
  else
    FillWith(
        dc, p, *brush, [&](QPainter* pp) { pp->drawRect(q); }, false);
  dc->AfterDraw();
  return 1;
}

int FrameRect(HDC dc, const TRect& r, HBRUSH brush) {
  if (!dc || !brush || IsRectEmpty(r)) return 0;
  // The top and bottom strips take the full width; the side strips leave out the corner pixels so
  // none is painted twice.
  FillRect(dc, Rect(r.Left, r.Top, r.Right, r.Top + 1), brush);
  FillRect(dc, Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), brush);
  FillRect(dc, Rect(r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1), brush);
  FillRect(dc, Rect(r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1), brush);
  return 1;
}

bool InvertRect(HDC dc, const TRect& r) {
  if (!dc) return false;
  QPainter* p = dc->P();
  if (!p || IsRectEmpty(r)) return true;
  // NotDestination ignores the fill colour: each pixel becomes its complement.
  p->setCompositionMode(QPainter::RasterOp_NotDestination);
  p->fillRect(qtui::ToQ(r), Qt::black);
  dc->AfterDraw();
  return true;
}

bool DrawFocusRect(HDC dc, const TRect& r) {
  if (!dc) return false;
  QPainter* p = dc->P();
  if (!p || IsRectEmpty(r)) return true;
  // Every other pixel of the frame is inverted (checkered by device position), so that a
  // second call restores the frame.
  static const QImage& checker = *[] {
    auto* img = new QImage(2, 2, kImageFormat);
    img->setPixel(0, 0, 0xFFFFFFFF);
    img->setPixel(1, 1, 0xFFFFFFFF);
    img->setPixel(1, 0, 0xFF000000);
    img->setPixel(0, 1, 0xFF000000);
    return img;
  }();
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QBrush brush(checker);
  p->setPen(Qt::NoPen);
  p->setBrush(brush);
  // The checker is anchored at device (0, 0), so a second call on the same rectangle XORs the same
  // pixels and restores them.
  p->setBrushOrigin(-dc->Offset());
  int w = r.Width(), h = r.Height();
  p->drawRect(QRect(r.Left, r.Top, w, 1));
  // Rows and columns that coincide in a rectangle 1 or 2 pixels high or wide are drawn only once.
  if (h > 1) p->drawRect(QRect(r.Left, r.Bottom - 1, w, 1));
  if (h > 2) {
    p->drawRect(QRect(r.Left, r.Top + 1, 1, h - 2));
    if (w > 1) p->drawRect(QRect(r.Right - 1, r.Top + 1, 1, h - 2));
  }
  dc->AfterDraw();
  return true;
}

bool PatBlt(HDC dc, int x, int y, int width, int height, unsigned rop) {
  if (!dc) return false;
  QPainter* p = dc->P();
  if (!p || width == 0 || height == 0) return true;
  QRect r(x, y, width, height);
  // A negative width or height draws to the left of or above (x, y).
  r = r.normalized();
  p->setPen(Qt::NoPen);
  switch (rop) {
    case BLACKNESS:
      p->setCompositionMode(QPainter::CompositionMode_Source);
      p->fillRect(r, Qt::black);
      break;
    case WHITENESS:
      p->setCompositionMode(QPainter::CompositionMode_Source);
      p->fillRect(r, Qt::white);
      break;
    case DSTINVERT:
      p->setCompositionMode(QPainter::RasterOp_NotDestination);
      p->fillRect(r, Qt::black);
      break;
    case PATINVERT:
      p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p->setBrush(QtBrush(dc->S.Brush, *dc));
      p->drawRect(r);
      break;
    // Any other raster code is treated as a pattern copy with the context's brush, ROP2 not
    // applied.
    default:  // PATCOPY
      FillWith(
          dc, p, dc->S.Brush, [&](QPainter* q) { q->drawRect(r); }, false);
      break;
  }
  dc->AfterDraw();
  return true;
}

TColor GetPixel(HDC dc, int x, int y) {
  // Only image surfaces can be read. The coordinates are logical and get the offset, and a pixel
  // outside the image gives clNone.
  QImage* img = DcImage(dc);
  if (!img) return clNone;
  QPoint d = QPoint(x, y) + dc->Offset();
  if (!img->rect().contains(d)) return clNone;
  return qtui::FromQRgb(img->pixel(d));
}

TColor SetPixel(HDC dc, int x, int y, TColor color) {
  if (!dc) return clNone;
  QPainter* p = dc->P();
  if (!p) return clNone;
  // Source mode replaces the pixel, alpha included, whatever ROP2 is set.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->fillRect(QRect(x, y, 1, 1), qtui::ToQColor(color));
  dc->AfterDraw();
  return ColorToRGB(color);
}

namespace {

// Maps BitBlt's raster codes to Qt's raster-op modes; SRCCOPY and any code not listed copy.
QPainter::CompositionMode BlitMode(unsigned rop) {
  switch (rop) {
    case SRCPAINT:
      return QPainter::RasterOp_SourceOrDestination;
    case SRCAND:
      return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT:
      return QPainter::RasterOp_SourceXorDestination;
    case SRCERASE:
      return QPainter::RasterOp_SourceAndNotDestination;
    case NOTSRCCOPY:
      return QPainter::RasterOp_NotSource;
    case NOTSRCERASE:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT:
      return QPainter::RasterOp_NotSourceOrDestination;
    default:
      return QPainter::CompositionMode_Source;
  }
}

}  // namespace

bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sWidth,
                int sHeight, unsigned rop) {
  if (!dest) return false;
  // Codes that use no source are pattern operations handled by PatBlt, so source may be null for
  // them.
  if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY || rop == PATINVERT)
    return PatBlt(dest, x, y, width, height, rop);
  QImage* src = DcImage(source);
  if (!src) return false;
  QPainter* p = dest->P();
  if (!p) return false;
  // The source rectangle is taken in the source context's device coordinates, while the
  // destination rectangle stays logical for the painter's translation.
  QRect from = QRect(sx, sy, sWidth, sHeight).normalized().translated(source->Offset());
  QImage chunk = src->copy(from);  // a copy: source and destination may be the same surface
  // A plain copy of an image with alpha blends over the destination. Raster operations convert the
  // chunk to kImageFormat and work on its pixels.
  if (chunk.hasAlphaChannel() && rop == SRCCOPY) {
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  } else {
    if (chunk.format() != kImageFormat) chunk = chunk.convertToFormat(kImageFormat);
    p->setCompositionMode(BlitMode(rop));
  }
  // drawImage scales the chunk when the two rectangles differ in size.
  p->drawImage(QRect(x, y, width, height).normalized(), chunk);
  dest->AfterDraw();
  return true;
}

bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, unsigned rop) {
  return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

// ---- Edges and frame controls
// -------------------------------------------------------------------------------

namespace {

// Fills a logical rectangle with a system colour, replacing its pixels whatever ROP2 is set.
void FillSys(HDC dc, const TRect& r, int colorIndex) {
  if (IsRectEmpty(r)) return;
  QPainter* p = dc->P();
  if (!p) return;
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->fillRect(qtui::ToQ(r), qtui::ToQColor(SysColor(colorIndex)));
}

// One ring of an edge: top and left lines in tl (without the corner pixels they share with the
// bottom and right lines), bottom and right in br.
void EdgeRing(HDC dc, TRect& r, int tl, int br, unsigned flags) {
  // Worked case: r (0,0,10,10) with all four sides draws the top at x 0..8 and the left at y 0..8
  // in tl; the bottom and right take their full length in br. r then shrinks to (1,1,9,9) for the
  // next ring.
  if (flags & BF_TOP) FillSys(dc, Rect(r.Left, r.Top, r.Right - 1, r.Top + 1), tl);
  if (flags & BF_LEFT) FillSys(dc, Rect(r.Left, r.Top, r.Left + 1, r.Bottom - 1), tl);
  if (flags & BF_BOTTOM) FillSys(dc, Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), br);
  if (flags & BF_RIGHT) FillSys(dc, Rect(r.Right - 1, r.Top, r.Right, r.Bottom), br);
  if (flags & BF_LEFT) ++r.Left;
  if (flags & BF_TOP) ++r.Top;
  if (flags & BF_RIGHT) --r.Right;
  if (flags & BF_BOTTOM) --r.Bottom;
}

}  // namespace

bool DrawEdge(HDC dc, TRect& r, unsigned edge, unsigned flags) {
  if (!dc) return false;
  TRect inner = r;
  // Rings are drawn from the outside in, and each one shrinks inner by a pixel on every flagged
  // side.
  unsigned outer = edge & BDR_OUTER, in = edge & BDR_INNER;
  if (flags & BF_MONO) {
    // Mono draws a single frame-coloured ring for either edge or both.
    if (outer || in) EdgeRing(dc, inner, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, flags);
  } else if (flags & BF_FLAT) {
    if (outer) EdgeRing(dc, inner, COLOR_BTNSHADOW, COLOR_BTNSHADOW, flags);
    if (in) EdgeRing(dc, inner, COLOR_BTNFACE, COLOR_BTNFACE, flags);
  } else {
    bool soft = (flags & BF_SOFT) != 0;
    // Raised rings are light at the top left and dark at the bottom right, and sunken rings the
    // reverse. BF_SOFT changes which shade of the pair the top left gets.
    if (outer == BDR_RAISEDOUTER)
      EdgeRing(dc, inner, soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW, flags);
    else if (outer == BDR_SUNKENOUTER)
      EdgeRing(dc, inner, soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, flags);
    if (in == BDR_RAISEDINNER)
      EdgeRing(dc, inner, soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, flags);
    else if (in == BDR_SUNKENINNER)
      EdgeRing(dc, inner, soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT, flags);
  }
  // The middle is what remains inside the rings.
  if (flags & BF_MIDDLE) FillSys(dc, inner, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  // With BF_ADJUST the caller's rectangle becomes the interior.
  if (flags & BF_ADJUST) r = inner;
  dc->AfterDraw();
  return true;
}

namespace {

// A triangle arrow centred in r pointing in dir (0 up, 1 down, 2 left, 3 right).
void Arrow(HDC dc, const TRect& r, int dir, int colorIndex) {
  QPainter* p = dc->P();
  if (!p) return;
  // A third of the face, but at least two lines (1 and 3 pixels wide) when the face has room for
  // them, as the half of an up-down button in an edit of the normal height does.
  const int room = std::min(r.Width(), r.Height());
  int size = std::max({1, std::min(2, room), room / 3});
  // Subtracting size / 2 from the centre centres the triangle's depth on the face.
  int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  p->setCompositionMode(QPainter::CompositionMode_Source);
  QColor c = qtui::ToQColor(SysColor(colorIndex));
  // Line i of the triangle from its point: one pixel at the point, two more each line after.
  for (int i = 0; i < size; ++i) {
    switch (dir) {
      case 0:  // up: the point at the top
        p->fillRect(QRect(cx - i, cy - size / 2 + i, 2 * i + 1, 1), c);
        break;
      case 1:  // down
        p->fillRect(QRect(cx - i, cy - size / 2 + (size - 1 - i), 2 * i + 1, 1), c);
        break;
      case 2:  // left
        p->fillRect(QRect(cx - size / 2 + i, cy - i, 1, 2 * i + 1), c);
        break;
      default:  // right
        p->fillRect(QRect(cx - size / 2 + (size - 1 - i), cy - i, 1, 2 * i + 1), c);
        break;
    }
  }
}

void CheckMark(HDC dc, const TRect& box, int colorIndex) {
  QPainter* p = dc->P();
  if (!p) return;
  // The classic 7x7 tick, three pixels thick, scaled to the box.
  static const int rows[7] = {2, 3, 4, 3, 2, 1, 0};
  // The scale is a ninth of the box's smaller side and at least 1. A 13-pixel box gives scale 1
  // and a 7x7 tick set 3 pixels in from each side.
  int scale = std::max(1, std::min(box.Width(), box.Height()) / 9);
  int w = 7 * scale, h = 7 * scale;
  int x0 = box.Left + (box.Width() - w) / 2, y0 = box.Top + (box.Height() - h) / 2;
  QColor c = qtui::ToQColor(SysColor(colorIndex));
  p->setCompositionMode(QPainter::CompositionMode_Source);
  // Column i is a strip 3 * scale high that starts rows[i] * scale below the tick's top.
  for (int i = 0; i < 7; ++i) p->fillRect(QRect(x0 + i * scale, y0 + rows[i] * scale, scale, 3 * scale), c);
}

}  // namespace

bool DrawFrameControl(HDC dc, TRect& r, unsigned type, unsigned state) {
  if (!dc) return false;
  // Pushed and inactive change the face colours, and flat replaces 3D edges with flat ones.
  bool pushed = state & DFCS_PUSHED, flat = state & DFCS_FLAT, inactive = state & DFCS_INACTIVE;
  TRect face = r;
  if (type == DFC_BUTTON) {
    // The low byte of state carries the kind of control.
    unsigned kind = state & 0xFF;
    if (kind & DFCS_BUTTONPUSH) {
      if (flat)
        DrawEdge(dc, face, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST | BF_MIDDLE);
      else
        DrawEdge(dc, face, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
    } else if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE)) {
      // Radio buttons are a shadow-coloured ellipse, filled with the window colour or, when pushed
      // or inactive, the face colour. A checked one gets a dot over the middle third.
      QPainter* p = dc->P();
      if (p) {
        QRect q = qtui::ToQ(face).adjusted(0, 0, -1, -1);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->setPen(qtui::ToQColor(clBtnShadow));
        p->setBrush(qtui::ToQColor(pushed || inactive ? clBtnFace : clWindow));
        p->drawEllipse(q);
        if (state & DFCS_CHECKED) {
          p->setPen(Qt::NoPen);
          p->setBrush(qtui::ToQColor(inactive ? clBtnShadow : clWindowText));
          p->drawEllipse(q.adjusted(q.width() / 3, q.height() / 3, -q.width() / 3, -q.height() / 3));
        }
      }
    } else {
      // Check box: a sunken square, white inside, with the tick.
      if (flat || (state & DFCS_MONO))
        DrawEdge(dc, face, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | ((state & DFCS_MONO) ? BF_MONO : BF_FLAT));
      else
        DrawEdge(dc, face, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      // A checked three-state box shows the grayed look: a face-coloured background and a
      // shadow-coloured tick.
      bool grayed = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
      FillSys(dc, face, pushed || inactive || grayed ? COLOR_BTNFACE : COLOR_WINDOW);
      if (state & DFCS_CHECKED) CheckMark(dc, face, inactive || grayed ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
    }
  } else if (type == DFC_SCROLL) {
    unsigned kind = state & 0xFF;
    // Size grip: pairs of diagonal lines, highlight then shadow, every 4 pixels out from the
    // bottom right corner.
    if (kind == DFCS_SCROLLSIZEGRIP) {
      FillSys(dc, face, COLOR_BTNFACE);
      QPainter* p = dc->P();
      if (p) {
        int n = std::min(face.Width(), face.Height());
        for (int i = 1; i < n; i += 4) {
          p->setPen(qtui::ToQColor(clBtnHighlight));
          p->drawLine(face.Right - i, face.Bottom - 1, face.Right - 1, face.Bottom - i);
          p->setPen(qtui::ToQColor(clBtnShadow));
          p->drawLine(face.Right - i - 1, face.Bottom - 1, face.Right - 1, face.Bottom - i - 1);
        }
      }
    } else {
      if (flat)
        DrawEdge(dc, face, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST | BF_MIDDLE);
      else if (pushed)
        DrawEdge(dc, face, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST | BF_MIDDLE);
      else
        DrawEdge(dc, face, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
      TRect glyph = face;
      // A pushed arrow moves one pixel down and right.
      if (pushed) OffsetRect(glyph, 1, 1);
      // Scroll parts other than up, left and right get a down arrow.
      int dir = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
      // Inactive arrows are embossed: a highlight copy one pixel down and right sits under a
      // shadow-coloured one.
      if (inactive) {
        TRect shadow = glyph;
        OffsetRect(shadow, 1, 1);
        Arrow(dc, shadow, dir, COLOR_BTNHIGHLIGHT);
        Arrow(dc, glyph, dir, COLOR_BTNSHADOW);
      } else {
        Arrow(dc, glyph, dir, COLOR_BTNTEXT);
      }
    }
  } else {
    // Captions and menu glyphs: a raised button with a cross.
    DrawEdge(dc, face, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
    QPainter* p = dc->P();
    if (p) {
      p->setPen(qtui::ToQColor(inactive ? clBtnShadow : clBtnText));
      // The cross is inset 3 pixels from the face's top and left and 4 from its right and bottom.
      QRect q = qtui::ToQ(face).adjusted(3, 3, -4, -4);
      p->drawLine(q.topLeft(), q.bottomRight());
      p->drawLine(q.topRight(), q.bottomLeft());
    }
  }
  // DFCS_ADJUSTRECT hands back the area inside the frame.
  if (state & DFCS_ADJUSTRECT) r = face;
  dc->AfterDraw();
  return true;
}

// Draws the check-box strip as a grid of 4 columns by 3 rows of 13-pixel cells. Columns 1 and 3
// are checked and columns 2 and 3 pushed. Row 0 holds check boxes, row 1 radio buttons and row 2
// three-state boxes; every other id returns false.
bool LoadSystemBitmap(int id, TBitmap& bitmap) {
  if (id != OBM_CHECKBOXES) return false;
  const int cell = 13;
  bitmap.SetSize(4 * cell, 3 * cell);
  // Draws through the bitmap's own canvas context, sized first so the context covers the whole
  // grid.
  HDC dc = bitmap.Canvas()->Handle();
  FillSys(dc, Rect(0, 0, 4 * cell, 3 * cell), COLOR_BTNFACE);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      TRect r = Bounds(col * cell, row * cell, cell, cell);
      unsigned state = (col & 1 ? unsigned(DFCS_CHECKED) : 0u) | (col >= 2 ? unsigned(DFCS_PUSHED) : 0u);
      if (row == 1) state |= DFCS_BUTTONRADIO;
      if (row == 2) state |= DFCS_BUTTON3STATE;
      DrawFrameControl(dc, r, DFC_BUTTON, state);
    }
  }
  return true;
}
