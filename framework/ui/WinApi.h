// Window-level functions: messages to windows (send, post, peek), window timers, focus and
// capture, keyboard state, window placement and visibility, invalidation, window scroll bars,
// cursors, monitors and system metrics. Handles come from TWinControl::Handle().
#pragma once

#include <cstdint>
#include <functional>

#include "framework/ui/Graphics.h"
#include "framework/ui/Messages.h"
#include "framework/base/Types.h"

// ---- Messages ---------------------------------------------------------------------------------------
// Sends synchronously to the window's control (0 for a window that no longer exists).
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message on the event loop; it is delivered after the current handler returns and
// after the messages posted before it. Messages to a window destroyed meanwhile are dropped.
// A null window posts to the application (only WM_QUIT means something there).
bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Looks at the posted messages of wnd (nullptr: any window) with numbers in [first, last]
// (0, 0: any) and, with PM_REMOVE, takes the first one off the queue.
bool PeekMessage(TMsg& msg, HWND wnd, UINT first, UINT last, UINT remove);
// Ends the event loop (Application->Terminate) once the current message is handled.
void PostQuitMessage(int exitCode);

// ---- Timers ----------------------------------------------------------------------------------------------
// Starts (or restarts, for an id already running) a window timer: WM_TIMER with WParam = id
// every `elapse` ms (at least 10) until KillTimer. Returns id, 0 on failure.
std::uintptr_t SetTimer(HWND wnd, std::uintptr_t id, UINT elapse);
bool KillTimer(HWND wnd, std::uintptr_t id);
// GetTickCount and its replaceable source are framework/base/Services.h's.

// ---- Focus, capture, keyboard
// ------------------------------------------------------------------------------
HWND GetFocus();
// Moves the window focus (the controls' exit and enter handling follows from WM_KILLFOCUS and
// WM_SETFOCUS); returns the window that had it.
HWND SetFocus(HWND wnd);
HWND GetActiveWindow();
HWND GetCapture();
HWND SetCapture(HWND wnd);
bool ReleaseCapture();
// Bit 15 set while the key is down (VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_RBUTTON,
// VK_MBUTTON), as the last input events left the keyboard.
short GetKeyState(int virtualKey);
short GetAsyncKeyState(int virtualKey);
bool GetCursorPos(TPoint& p);
UINT GetDoubleClickTime();

// ---- Windows -------------------------------------------------------------------------------------------
bool IsWindow(HWND wnd);
bool IsWindowVisible(HWND wnd);
bool IsWindowEnabled(HWND wnd);
bool EnableWindow(HWND wnd, bool enable);
HWND GetParent(HWND wnd);
// The styles the window was made with (GWL_STYLE: WS_, GWL_EXSTYLE: WS_EX_); 0 for a window that
// does not exist or another index.
enum : int { GWL_STYLE = -16, GWL_EXSTYLE = -20 };
long GetWindowLong(HWND wnd, int index);
// Changes the window's styles (GWL_STYLE or GWL_EXSTYLE); the window's control hears of it by
// WM_STYLECHANGED (WParam: the index) and shows the new styles. Returns the previous value.
long SetWindowLong(HWND wnd, int index, long value);
// Window rectangle in screen coordinates; client rectangle at (0, 0).
bool GetWindowRect(HWND wnd, TRect& r);
bool GetClientRect(HWND wnd, TRect& r);
bool ClientToScreen(HWND wnd, TPoint& p);
bool ScreenToClient(HWND wnd, TPoint& p);
// Maps points between the client coordinates of two windows (nullptr: the screen).
int MapWindowPoints(HWND from, HWND to, TPoint* points, int count);
HWND WindowFromPoint(TPoint screenPoint);

inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
// Moves, sizes, reorders, shows or hides a window (SWP_ flags). The control learns its new
// bounds through WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE; WM_WINDOWPOSCHANGING comes first
// with LParam pointing to a TWindowPos it may change.
bool SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
bool MoveWindow(HWND wnd, int x, int y, int width, int height, bool repaint);
// SW_HIDE, SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE, SW_SHOWNORMAL, ... Returns whether it was visible.
bool ShowWindow(HWND wnd, int cmd);
bool SetWindowText(HWND wnd, std::string_view text);
// Gives the window a shape (rgn in window coordinates, taken over); nullptr removes it.
int SetWindowRgn(HWND wnd, HRGN rgn, bool redraw);

// Where a top-level window is and where it goes when restored: showCmd SW_SHOWNORMAL,
// SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED; rcNormalPosition the restored bounds in screen
// coordinates. Setting the placement of a maximized or minimized window changes only where it
// goes back to.
struct TWindowPlacement {
  UINT showCmd = 0;
  TRect rcNormalPosition;
};
bool GetWindowPlacement(HWND wnd, TWindowPlacement& placement);
bool SetWindowPlacement(HWND wnd, const TWindowPlacement& placement);

struct TWindowPos {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};

// ---- Painting -----------------------------------------------------------------------------------------
// Marks a part of the client area (nullptr: all of it) for the next paint; erase asks for
// WM_ERASEBKGND before WM_PAINT.
bool InvalidateRect(HWND wnd, const TRect* r, bool erase);
bool ValidateRect(HWND wnd, const TRect* r);
// Paints what is invalid now.
bool UpdateWindow(HWND wnd);
// Scrolls the client area's content (clip: nullptr for all); the uncovered part is invalidated.
bool ScrollWindow(HWND wnd, int dx, int dy, const TRect* r, const TRect* clip);
// ScrollWindow with the part it uncovers: `update` (when given) receives that part as a region
// of client coordinates and `updateRect` its bounds. The part is invalidated as ScrollWindow
// does, whatever the flags say (repainting more is harmless); children do not move
// (SW_SCROLLCHILDREN is not honoured).
// Returns the kind of the uncovered region (NULLREGION, SIMPLEREGION, COMPLEXREGION) or
// RGN_ERROR for a window that does not exist.
enum : UINT { SW_SCROLLCHILDREN = 0x0001, SW_INVALIDATE = 0x0002, SW_ERASE = 0x0004 };
int ScrollWindowEx(HWND wnd, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update,
                   TRect* updateRect, UINT flags);
// A context on the whole window (non-client area included), for WM_NCPAINT.
HDC GetWindowDC(HWND wnd);

// ---- Window scroll bars ---------------------------------------------------------------------------------
struct TScrollInfo {
  UINT fMask = 0;  // SIF_ flags
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};
// Scroll bars in the non-client area of a window (SB_HORZ, SB_VERT). Using them sends
// WM_HSCROLL/WM_VSCROLL (code in the low word, thumb position in the high word); the position
// changes only when the control sets it.
int SetScrollInfo(HWND wnd, int bar, const TScrollInfo& info, bool redraw);
bool GetScrollInfo(HWND wnd, int bar, TScrollInfo& info);
int SetScrollPos(HWND wnd, int bar, int pos, bool redraw);
int GetScrollPos(HWND wnd, int bar);
bool SetScrollRange(HWND wnd, int bar, int minPos, int maxPos, bool redraw);
bool ShowScrollBar(HWND wnd, int bar, bool show);
bool EnableScrollBar(HWND wnd, int bar, UINT arrows);

// ---- Cursors ---------------------------------------------------------------------------------------------
// Standard cursors (IDC_ ids).
HCURSOR LoadCursor(void* instance, int id);
// A cursor drawn from a bitmap (its transparent colour, when Transparent, lets the screen show).
HCURSOR CreateBitmapCursor(TBitmap* image, int hotX, int hotY);
// Shows cursor over the window under the mouse (for WM_SETCURSOR handlers); returns the previous.
HCURSOR SetCursor(HCURSOR cursor);
bool DestroyCursor(HCURSOR cursor);

// ---- Monitors and system metrics
// ---------------------------------------------------------------------------
struct TMonitorInfo {
  TRect rcMonitor;
  TRect rcWork;
  DWORD dwFlags = 0;  // MONITORINFOF_PRIMARY
};
HMONITOR MonitorFromRect(const TRect& r, DWORD flags);
HMONITOR MonitorFromPoint(TPoint p, DWORD flags);
HMONITOR MonitorFromWindow(HWND wnd, DWORD flags);
bool GetMonitorInfo(HMONITOR monitor, TMonitorInfo& info);
// SPI_GETWORKAREA: the primary monitor's work area into *(TRect*)param.
bool SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni);
// The classic metrics (scroll bars 16, edges 2, borders 1, double-click area 4, ...), screen
// sizes from the primary monitor.
int GetSystemMetrics(int index);

// ---- Caret -------------------------------------------------------------------------------------
// Hide and show the text cursor of an edit window; each HideCaret needs its ShowCaret. False for a
// window without a text cursor, or ShowCaret without a HideCaret before it.
bool HideCaret(HWND wnd);
bool ShowCaret(HWND wnd);

// ---- Sound ----------------------------------------------------------------------------------------------
// Through the replaceable beep service (UiServices.h).
bool MessageBeep(UINT type);
