// The pixels of a window as the screen shows them, for checks of what reaches the display (a
// test under a real X server) and pictures of windows.
#pragma once

#include "framework/base/System.h"

class TWinControl;
class TBitmap;

// Copies what the screen shows of the control's window (a form, or a control inside one: its
// client area) into bitmap, sized to it. False when the window is not shown or the platform
// cannot read the screen (the offscreen platform gives the window's own painting instead).
bool GrabWindow(TWinControl* control, TBitmap& bitmap);

// Writes the bitmap as a PNG file; false when it cannot be written.
bool SaveBitmapToPng(TBitmap& bitmap, const AnsiString& fileName);
