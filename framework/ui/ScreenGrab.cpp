/*
 * Reads a control's client area back as pixels and moves images between QImage and TBitmap by way
 * of PNG bytes. GrabWindow finds the screen of the control's top-level window and works out the
 * client rectangle in that window's coordinates. It then asks the screen for those pixels, or on
 * the offscreen platform has the widget paint itself. ImageToBitmap encodes the shot as PNG for
 * the bitmap to load. SaveBitmapToPng goes the other way: Qt decodes the bytes the bitmap saves
 * and writes them as PNG.
 */
#include "framework/ui/ScreenGrab.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "framework/base/Text.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/QtBackend.h"

namespace {

// The image is encoded into an in-memory buffer and the bitmap loads those bytes. A failed encode
// returns false and leaves the bitmap untouched.
bool ImageToBitmap(const QImage& image, TBitmap& bitmap) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return false;
  bitmap.LoadFromBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

}  // namespace

bool GrabWindow(TWinControl* control, TBitmap& bitmap) {
  // A control without a window, or one not showing, has nothing on the screen to copy.
  if (!control || !control->HandleAllocated() || !control->Showing()) return false;
  QWidget* widget = control->WindowHandle()->Widget;
  QWidget* top = widget->window();
  QWindow* window = top->windowHandle();
  QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return false;
  // The client area of the control, in the top-level window's coordinates.
  const QPoint origin = widget->mapTo(top, QPoint(0, 0));
  const HWND h = control->WindowHandle();
  const QRect area(origin.x() + h->NC.left(), origin.y() + h->NC.top(), control->ClientWidth(),
                   control->ClientHeight());
  QImage shot;
  // The offscreen platform has no screen to read, so the widget renders itself. Its rectangle is
  // in the widget's own coordinates, so it takes the NC offsets without the origin.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    shot = widget->grab(QRect(h->NC.left(), h->NC.top(), area.width(), area.height())).toImage();
  } else {
    shot = screen->grabWindow(top->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
  }
  if (shot.isNull()) return false;
  // RGB32 makes every pixel opaque before encoding.
  return ImageToBitmap(shot.convertToFormat(QImage::Format_RGB32), bitmap);
}

bool SaveBitmapToPng(TBitmap& bitmap, const AnsiString& fileName) {
  const std::string bmp = bitmap.SaveToBytes();
  QImage image;
  // Qt picks the format from the bytes' content. Bytes it cannot read give false, and no file is
  // written.
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<int>(bmp.size()))) return false;
  return image.save(QString::fromStdString(AnsiToUtf8(fileName)), "PNG");
}
