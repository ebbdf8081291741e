// Window messages: the record every control's message dispatch passes around, the handle types
// of windows, device contexts and other window-system objects, and the helpers that pack and
// unpack message parameters.
//
// A control receives every event of the window system as a TMessage through its WindowProc:
// keys, mouse, painting, focus, timers, and the library's own numbered messages. Handles are
// opaque pointers; only the framework looks inside them.
#pragma once

#include <cstdint>

#include "framework/base/System.h"
#include "framework/base/Types.h"
#include "framework/ui/WinConsts.h"

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT = unsigned;
using DWORD = std::uint32_t;
using COLORREF = std::uint32_t;

// Opaque handles. A null handle means "none".
struct HWND__;
using HWND = HWND__*;  // a window (the widget behind a windowed control)
struct HDC__;
using HDC = HDC__*;  // a device context: a painter with its selected objects and clip
struct HRGN__;
using HRGN = HRGN__*;  // a region
struct HFONT__;
using HFONT = HFONT__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HPEN__;
using HPEN = HPEN__*;

struct TMessage {
  Cardinal Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// A queued message as PeekMessage returns it.
struct TMsg {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  TPoint pt;
};

constexpr Word LoWord(std::uintptr_t v) { return static_cast<Word>(v & 0xFFFF); }
constexpr Word HiWord(std::uintptr_t v) { return static_cast<Word>((v >> 16) & 0xFFFF); }
constexpr LPARAM MakeLParam(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr WPARAM MakeWParam(int lo, int hi) {
  return static_cast<WPARAM>(static_cast<std::uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// Mouse positions travel as two signed 16-bit halves (x low, y high).
constexpr TPoint SmallPointToPoint(LPARAM v) {
  return {static_cast<std::int16_t>(v & 0xFFFF), static_cast<std::int16_t>((v >> 16) & 0xFFFF)};
}
constexpr LPARAM PointToLParam(TPoint p) { return MakeLParam(p.X, p.Y); }

// Pointers and integers through message parameters (a control passes itself as LParam of
// CM_CANCELMODE, a record's address as LParam of CM_HINTSHOW, ...).
template <typename T>
LPARAM PtrToLParam(T* p) {
  return reinterpret_cast<LPARAM>(p);
}
template <typename T>
T* LParamToPtr(LPARAM v) {
  return reinterpret_cast<T*>(v);
}

// What CN_DRAWITEM passes (by address in LParam) to a control whose items its owner draws:
// the item's number and state (ODS_), the context to draw on and the item's rectangle in it.
// The context is not clipped to the rectangle.
struct TDrawItemStruct {
  UINT CtlType = 0;  // ODT_
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;  // ODA_
  UINT itemState = 0;   // ODS_
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  TRect rcItem;
  std::uintptr_t itemData = 0;
};
