// The metafile player: recognises the two layouts, sets up the device context for the frame
// and hands the records to their reader (MetafileEmf.cpp, MetafileWmf.cpp). The device context
// (MetafileDc.cpp) draws through the shapes, bitmap and text parts beside it.
#include "framework/ui/MetafilePlayer.h"

#include "framework/ui/MetafileDc.h"

namespace qtui {

namespace {

using mf::Bytes;

// The window a Windows metafile without a placeable header sets first (with the origin it has
// then): its picture's frame. Empty when it sets none.
QRectF FirstWindow(Bytes b, std::size_t pos) {
  QPointF origin;
  while (pos + 6 <= b.N) {
    const std::uint32_t words = b.U32(pos);
    const std::uint16_t fn = b.U16(pos + 4);
    if (words < 3 || words > (b.N - pos) / 2 || fn == 0) break;
    const Bytes r = b.Sub(pos, words * 2);
    pos += words * 2;
    if (fn == 0x020B) origin = QPointF(r.I16(8), r.I16(6));
    if (fn == 0x020F) origin += QPointF(r.I16(8), r.I16(6));
    if (fn == 0x020C) return QRectF(origin, QSizeF(r.I16(8), r.I16(6))).normalized();
  }
  return {};
}

}  // namespace

bool PlayMetafile(QPainter& Painter, std::string_view Data, const QRectF& Target) {
  const Bytes b{reinterpret_cast<const unsigned char*>(Data.data()), Data.size()};
  if (!(Target.width() > 0 && Target.height() > 0)) return false;
  mf::Player pl(Painter, Target);
  if (b.N >= 88 && b.U32(0) == 1 && b.U32(40) == 0x464D4520) {
    // The frame (0.01 mm) in reference-device pixels.
    const double devW = b.I32(72), devH = b.I32(76), mmW = b.I32(80), mmH = b.I32(84);
    const double pxX = mmW > 0 && devW > 0 ? devW / mmW : 96 / 25.4;
    const double pxY = mmH > 0 && devH > 0 ? devH / mmH : 96 / 25.4;
    pl.SetPixelsPerMm(pxX, pxY);
    QRectF frame(QPointF(b.I32(24) * pxX / 100, b.I32(28) * pxY / 100),
                 QPointF((b.I32(32) + 1.0) * pxX / 100, (b.I32(36) + 1.0) * pxY / 100));
    if (!(frame.width() > 0 && frame.height() > 0))
      frame = QRectF(QPointF(b.I32(8), b.I32(12)), QPointF(b.I32(16) + 1.0, b.I32(20) + 1.0));
    pl.SetFrame(frame);
    pl.Begin();
    mf::PlayEmf(pl, b);
    pl.End();
    return true;
  }
  std::size_t start = 0;
  QRectF box;
  double unitsPerInch = 0;
  if (b.N >= 22 && b.U32(0) == 0x9AC6CDD7) {
    box = QRectF(QPointF(b.I16(6), b.I16(8)), QPointF(b.I16(10), b.I16(12))).normalized();
    unitsPerInch = b.U16(14);
    start = 22;
  }
  const std::uint16_t type = b.U16(start), headerWords = b.U16(start + 2);
  if (!b.Has(start, 18) || (type != 1 && type != 2) || headerWords != 9) return false;
  // The device is the picture's frame in its own units: the placeable box, else the first window
  // the file sets, else the target's own units. The initial window and viewport are the frame,
  // as a program sets them up before playing such a file.
  QRectF frame = box.width() > 0 && box.height() > 0 ? box : FirstWindow(b, start + 18);
  if (!(frame.width() > 0 && frame.height() > 0)) frame = QRectF(QPointF(0, 0), Target.size());
  if (unitsPerInch > 0) pl.SetPixelsPerMm(unitsPerInch / 25.4, unitsPerInch / 25.4);
  pl.SetFrame(frame);
  pl.S.MapMode = 8;
  pl.S.WinOrg = pl.S.VpOrg = frame.topLeft();
  pl.S.WinExt = pl.S.VpExt = frame.size();
  pl.Begin();
  mf::PlayWmf(pl, b, start + 18);
  pl.End();
  return true;
}

}  // namespace qtui
