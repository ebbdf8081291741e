// Shared by the screenshot tests, which look at a real X server (CTest runs them under Xvfb):
// waiting for a shown window to reach the screen, grabbing it and keeping the picture, and
// counting the dark pixels (text, black lines) of a part of it.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWindow>
#include <cstdlib>

#include "framework/ui/tests/UiTestSupport.h"

namespace uitest {

// Whether the window reaches the screen within 5 seconds.
inline bool WaitExposed(QWidget* window) {
  return WaitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000);
}

// The window as the screen shows it, 32-bit RGB. Where BR_UI_SCREENSHOT_PNG names a file the
// picture is saved there, with suffix (e.g. "-grid") put before the name's ".png".
inline QImage GrabWindow(QWidget* window, const char* suffix = "") {
  QImage shot = QGuiApplication::primaryScreen()
                    ->grabWindow(window->winId())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
  if (const char* png = std::getenv("BR_UI_SCREENSHOT_PNG")) {
    QString name = QString::fromLocal8Bit(png);
    if (*suffix) name.replace(QStringLiteral(".png"), QString::fromLatin1(suffix) + QStringLiteral(".png"));
    shot.save(name);
  }
  return shot;
}

// The pixels of r in the picture whose red, green and blue are all below 90.
inline int DarkPixels(const QImage& shot, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const TColor c = qtui::FromQRgb(shot.pixel(QPoint(x, y)));
      n += GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
    }
  return n;
}

}  // namespace uitest
