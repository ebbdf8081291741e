// The metafile player's device context: objects, saved states and the mapping from logical to
// device to target coordinates (clipping is in MetafileClip.cpp).
#include <QPaintEngine>
#include <algorithm>

#include "framework/ui/MetafileDc.h"

namespace qtui::mf {

void Player::Begin() {
  P.save();
  P.setClipRect(Target, Qt::IntersectClip);
  P.setRenderHint(QPainter::Antialiasing, false);
  P.setRenderHint(QPainter::SmoothPixmapTransform, false);
  P.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The clip as it stands, in the painter's device pixels: every clip of the picture lies in it.
  P.resetTransform();
  UniverseRegion = P.clipRegion();
  Universe = RectRegion::FromQRegion(UniverseRegion);
  P.setTransform(Outer);
  Apply();
}

void Player::End() {
  for (std::size_t i = 0; i < Saved.size(); ++i) P.restore();
  Saved.clear();
  SavedApplied.clear();
  P.restore();
}

// ---- Objects ---------------------------------------------------------------------------------------------

void Player::Delete(std::uint32_t index) {
  if (Objects.erase(index) && index < NextSlot) FreeSlots.insert(index);
}

void Player::PutInFreeSlot(GdiObject object) {
  std::uint32_t slot;
  if (!FreeSlots.empty()) {
    slot = *FreeSlots.begin();
    FreeSlots.erase(FreeSlots.begin());
  } else {
    if (NextSlot > 0xFFFF) return;  // a 16-bit index reaches no further
    slot = NextSlot++;
  }
  Objects[slot] = std::move(object);
}

void Player::Select(std::uint32_t index) {
  if (index & 0x80000000u) {
    SelectStock(index & 0x7FFFFFFFu);
    return;
  }
  const GdiObject* o = Object(index);
  if (!o) return;
  switch (o->Kind) {
    case GdiObject::kPen:
      S.Pen = o->Pen;
      break;
    case GdiObject::kBrush:
      S.Brush = o->Brush;
      break;
    case GdiObject::kFont:
      S.Font = o->Font;
      break;
    case GdiObject::kPalette:
      S.Colors = o->Colors;
      break;
    case GdiObject::kRegion:  // a region selected is the new clip
      CombineClip(o->Region, true, 5);
      break;
    default:
      break;
  }
}

void Player::SelectStock(std::uint32_t stock) {
  static const int greys[] = {255, 192, 128, 64, 0};
  if (stock <= 4)
    S.Brush = QBrush(QColor(greys[stock], greys[stock], greys[stock]));
  else if (stock == 5)
    S.Brush = Qt::NoBrush;
  else if (stock == 6 || stock == 7)
    S.Pen = QPen(stock == 6 ? Qt::white : Qt::black, 0);
  else if (stock == 8)
    S.Pen = Qt::NoPen;
  else if (stock == 15)
    S.Colors = DefaultPalette();
  else if (stock >= 10 && stock <= 17)
    S.Font = LogFont();
}

QPen Player::MakePen(std::uint32_t style, double width, std::uint32_t color, bool geometric) {
  const std::uint32_t kind = style & 0x0F;
  if (kind == 5) return QPen(Qt::NoPen);  // PS_NULL
  QPen pen(ColorRef(color));
  width = std::isfinite(width) ? std::clamp(width, 0.0, 10000.0) : 0.0;
  pen.setWidthF(geometric || width > 1 ? width : 0);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  static const Qt::PenStyle dashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                        Qt::DashDotDotLine};
  if (kind < 5) pen.setStyle(dashes[kind]);
  if (geometric) {
    const std::uint32_t cap = style & 0x0F00, join = style & 0xF000;
    pen.setCapStyle(cap == 0x0100 ? Qt::SquareCap : cap == 0x0200 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
  }
  return pen;
}

QBrush Player::MakeBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch) {
  if (style == 1) return QBrush(Qt::NoBrush);  // BS_NULL
  if (style == 2) {                            // BS_HATCHED
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return QBrush(ColorRef(color), hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
  }
  return QBrush(ColorRef(color));
}

// ---- States ----------------------------------------------------------------------------------------------

void Player::Save() {
  if (Saved.size() >= 10000) return;  // deeper than any drawing needs
  // The painter's state is saved with the clip it has, so that restoring gives the painter back
  // the clip as it was made for it rather than making it anew.
  FlushClip();
  ApplyClip();
  P.save();
  Saved.push_back(S);
  SavedApplied.push_back(Applied);
}

void Player::Restore(int which) {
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
  // Clip records since the state was saved go with it.
  PendingAnd.reset();
  PendingDiff.clear();
  S = Saved[keep];
  for (std::size_t i = keep; i < Saved.size(); ++i) P.restore();
  Applied = SavedApplied[keep];
  Saved.resize(keep);
  SavedApplied.resize(keep);
  Apply();
}

// ---- Mapping ---------------------------------------------------------------------------------------------

namespace {

// Millimetres per logical unit of the fixed map modes (MM_LOMETRIC .. MM_TWIPS).
double FixedModeMm(int mode) {
  switch (mode) {
    case 2:
      return 0.1;
    case 3:
      return 0.01;
    case 4:
      return 0.254;
    case 5:
      return 0.0254;
    case 6:
      return 25.4 / 1440;
    default:
      return 0;
  }
}

bool Scalable(int mode) { return mode == 7 || mode == 8; }

bool Sane(const QTransform& t) {
  const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  for (double x : v)
    if (!std::isfinite(x) || std::fabs(x) > 1e12) return false;
  return std::fabs(t.determinant()) > 1e-18;
}

}  // namespace

void Player::SetMapMode(int mode) {
  if (mode < 1 || mode > 8) return;
  S.MapMode = mode;
  if (mode == 1) {
    S.WinExt = S.VpExt = QSizeF(1, 1);
  } else if (mode != 8) {
    // The fixed modes (and the isotropic mode, which starts from MM_LOMETRIC): y grows upwards.
    const double mm = mode == 7 ? 0.1 : FixedModeMm(mode);
    S.WinExt = QSizeF(1000, 1000);
    S.VpExt = QSizeF(1000 * mm * PxPerMmX, -1000 * mm * PxPerMmY);
  }
  Apply();
}

namespace {

// In the isotropic mode the viewport extent gives way so that a unit is as long on both axes.
void Isotropic(DcState& s) {
  if (s.MapMode != 7 || s.WinExt.width() == 0 || s.WinExt.height() == 0) return;
  const double rx = std::fabs(s.VpExt.width() / s.WinExt.width()),
               ry = std::fabs(s.VpExt.height() / s.WinExt.height());
  if (rx > ry)
    s.VpExt.setWidth(std::copysign(std::fabs(s.WinExt.width()) * ry, s.VpExt.width()));
  else if (ry > rx)
    s.VpExt.setHeight(std::copysign(std::fabs(s.WinExt.height()) * rx, s.VpExt.height()));
}

}  // namespace

void Player::SetWindowExt(double cx, double cy) {
  if (!Scalable(S.MapMode) || cx == 0 || cy == 0) return;
  S.WinExt = QSizeF(cx, cy);
  Isotropic(S);
  Apply();
}

void Player::SetViewportExt(double cx, double cy) {
  if (!Scalable(S.MapMode) || cx == 0 || cy == 0) return;
  S.VpExt = QSizeF(cx, cy);
  Isotropic(S);
  Apply();
}

void Player::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
  if (!Scalable(S.MapMode) || xDenom == 0 || yDenom == 0 || xNum == 0 || yNum == 0) return;
  S.WinExt = QSizeF(S.WinExt.width() * xNum / xDenom, S.WinExt.height() * yNum / yDenom);
  Isotropic(S);
  Apply();
}

void Player::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
  if (!Scalable(S.MapMode) || xDenom == 0 || yDenom == 0 || xNum == 0 || yNum == 0) return;
  S.VpExt = QSizeF(S.VpExt.width() * xNum / xDenom, S.VpExt.height() * yNum / yDenom);
  Isotropic(S);
  Apply();
}

QTransform Player::PageToDevice() const {
  const double sx = S.WinExt.width() != 0 ? S.VpExt.width() / S.WinExt.width() : 1;
  const double sy = S.WinExt.height() != 0 ? S.VpExt.height() / S.WinExt.height() : 1;
  return QTransform(sx, 0, 0, sy, S.VpOrg.x() - S.WinOrg.x() * sx, S.VpOrg.y() - S.WinOrg.y() * sy);
}

QTransform Player::DeviceToTarget() const {
  const double fx = Frame.width() > 0 ? Target.width() / Frame.width() : 1;
  const double fy = Frame.height() > 0 ? Target.height() / Frame.height() : 1;
  return QTransform(fx, 0, 0, fy, Target.left() - Frame.left() * fx, Target.top() - Frame.top() * fy);
}

void Player::Apply() {
  const QTransform t = LogicalToDevice() * DeviceToTarget() * Outer;
  MappingOk = Sane(t);
  if (MappingOk) P.setTransform(t);
}

// ---- Binary raster modes ---------------------------------------------------------------------------------

bool Player::RasterOps() const {
  return P.paintEngine() && P.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

bool Player::BeginRop2() {
  SavedPen = S.Pen;
  SavedBrush = S.Brush;
  P.setCompositionMode(QPainter::CompositionMode_SourceOver);
  Gap = S.BkColor;
  auto recolour = [this](const QColor& c) {
    S.Pen.setColor(c);
    if (S.Brush.style() != Qt::NoBrush) S.Brush.setColor(c);
    Gap = c;
  };
  switch (S.Rop2) {
    case 13:  // the pen as it is
      return true;
    case 11:  // R2_NOP
      return false;
    case 1:  // R2_BLACK
      recolour(Qt::black);
      return true;
    case 16:  // R2_WHITE
      recolour(Qt::white);
      return true;
    case 4:  // R2_NOTCOPYPEN
      recolour(QColor(~S.Pen.color().rgb() | 0xFF000000u));
      Gap = QColor(~S.BkColor.rgb() | 0xFF000000u);
      return true;
    default:
      break;
  }
  static const std::map<int, QPainter::CompositionMode> modes = {
      {2, QPainter::RasterOp_NotSourceAndNotDestination}, {3, QPainter::RasterOp_NotSourceAndDestination},
      {5, QPainter::RasterOp_SourceAndNotDestination},    {6, QPainter::RasterOp_NotDestination},
      {7, QPainter::RasterOp_SourceXorDestination},       {8, QPainter::RasterOp_NotSourceOrNotDestination},
      {9, QPainter::RasterOp_SourceAndDestination},       {10, QPainter::RasterOp_NotSourceXorDestination},
      {12, QPainter::RasterOp_NotSourceOrDestination},    {14, QPainter::RasterOp_SourceOrNotDestination},
      {15, QPainter::RasterOp_SourceOrDestination}};
  auto it = modes.find(S.Rop2);
  // A device that cannot combine with what lies beneath draws the pen as it is.
  if (it != modes.end() && RasterOps()) P.setCompositionMode(it->second);
  return true;
}

void Player::EndRop2() {
  S.Pen = SavedPen;
  S.Brush = SavedBrush;
  P.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace qtui::mf
