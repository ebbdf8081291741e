// Keyboard and mouse input fed to the windows the way the window system delivers it, for tests
// (and any code that drives the interface) outside framework/: a key press travels the same
// road as a real one (short cuts and dialog keys, WM_KEYDOWN, WM_CHAR, WM_KEYUP), a click the
// same as the mouse's (capture, graphic children, cancel-mode, double clicks).
#pragma once

#include <functional>
#include <string_view>

#include "framework/ui/Controls.h"

// Presses and releases a key in the window that has the keyboard focus (or the active form).
// key is a virtual-key code; text is what the key types in 1251 (empty: what the US keyboard
// types for key and shift, e.g. 'A' with ssShift types "A", VK_RETURN "\r"). Typing a Cyrillic
// letter is its key's code with the letter as text: KeyClick('A', {}, "ф"_a).
void KeyClick(Word key, TShiftState shift = {}, std::string_view text = {});
void KeyDownInput(Word key, TShiftState shift = {}, std::string_view text = {});
void KeyUpInput(Word key, TShiftState shift = {});

enum TMouseInputKind { miDown, miUp, miDoubleClick, miMove };
// A mouse event at a client point of a windowed control (for a graphic control, give its
// parent and the point in the parent's client area). buttons are the buttons held after the
// event (ssLeft, ssRight, ssMiddle in shift).
void MouseInput(TWinControl* control, TMouseInputKind kind, TMouseButton button, TPoint client,
                TShiftState shift = {});
void MouseClick(TWinControl* control, TPoint client, TMouseButton button = mbLeft, TShiftState shift = {});
// A click as the platform delivers it to a control that stands on a native widget made of parts
// (a calendar's day grid and title buttons): the part under the point gets the press and the
// release; the control sees messages only where the framework routes the part's events to it.
// Without a part there, the same as MouseClick.
void NativeMouseClick(TWinControl* control, TPoint client, TMouseButton button = mbLeft);
// Press, release, double click, release: what a double click gives a window.
void MouseDoubleClick(TWinControl* control, TPoint client);
void MouseWheelInput(TWinControl* control, TPoint client, int delta, TShiftState shift = {});

// Runs the event loop until done() holds or ms milliseconds pass; the last value of done().
bool WaitUntil(const std::function<bool()>& done, int ms = 3000);

// ---- The real display (tests under a display server) -----------------------------------------------
// Whether the window is mapped and drawn on the screen (a display server answers only after it
// has shown it).
bool WindowExposed(HWND wnd);
// What the screen shows in a rectangle of screen coordinates, windows over one another as they
// appear, into bitmap (resized to the rectangle), and as a PNG picture into pngFile when one is
// named. False when the platform cannot read its screen (or the picture cannot be written).
bool GrabScreen(const TRect& rect, TBitmap& bitmap, const AnsiString& pngFile = {});
