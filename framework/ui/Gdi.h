// Device-context functions: the drawing interface beneath TCanvas, for code that draws on
// Canvas->Handle() directly (text with DrawText flags, clip regions, edges, blits).
//
// Coordinates given to these functions are logical: device = logical - window origin +
// viewport origin. Clip regions are kept in device coordinates, as the window system keeps
// them. Text is code page 1251.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/ui/Graphics.h"
#include "framework/ui/Messages.h"
#include "framework/base/Types.h"

struct TTextMetric {
  int tmHeight = 0;  // ascent + descent
  int tmAscent = 0;
  int tmDescent = 0;
  int tmInternalLeading = 0;
  int tmExternalLeading = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  int tmWeight = 400;
  int tmOverhang = 0;
  Byte tmItalic = 0;
  Byte tmUnderlined = 0;
  Byte tmStruckOut = 0;
  Byte tmPitchAndFamily = 0;  // bit 0 set: variable pitch
  Byte tmCharSet = 0;
};

struct TDrawTextParams {
  int iTabLength = 0;  // tab stops every iTabLength average character widths (0: 8)
  int iLeftMargin = 0;
  int iRightMargin = 0;
  unsigned uiLengthDrawn = 0;  // out: characters processed
};

// The metrics of the selected font that outline fonts add to TTextMetric (in pixels; the
// underline and strike-out positions are above the base line).
struct TOutlineTextMetric {
  unsigned otmSize = sizeof(TOutlineTextMetric);
  TTextMetric otmTextMetrics;
  int otmAscent = 0;
  int otmDescent = 0;
  unsigned otmLineGap = 0;
  unsigned otmEMSquare = 0;
  unsigned otmsCapEmHeight = 0;
  unsigned otmsXHeight = 0;
  unsigned otmsUnderscoreSize = 0;
  int otmsUnderscorePosition = 0;
  unsigned otmsStrikeoutSize = 0;
  int otmsStrikeoutPosition = 0;
};

// ---- Fonts -------------------------------------------------------------------------------------------
// The face a font of this name is drawn with. The names the program's windows and reports use
// ("MS Sans Serif", "Arial", "Tahoma", "Times New Roman", "Courier New" and their kin) map to the
// metric-compatible faces the program ships (Liberation Sans, Serif and Mono), so that a text
// has the same width on every machine; any other name is kept.
AnsiString FontFaceName(const AnsiString& name);

// ---- Text ------------------------------------------------------------------------------------------
bool GetTextMetrics(HDC dc, TTextMetric& tm);
// Fills `metrics` (when given) and returns the bytes it holds; 0 without a context. With a null
// `metrics` it returns the size needed, as the platform's call does.
unsigned GetOutlineTextMetrics(HDC dc, unsigned size, TOutlineTextMetric* metrics);
bool GetTextExtentPoint32(HDC dc, std::string_view text, TSize& size);
// Draws (or with DT_CALCRECT measures, adjusting rect's right and bottom) formatted text and
// returns its height; with DT_VCENTER or DT_BOTTOM the offset from rect.Top to the bottom of
// the drawn text. Understands DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM (single line),
// DT_SINGLELINE, DT_WORDBREAK (DT_EDITCONTROL also breaks words longer than a line),
// DT_EXPANDTABS (and DT_TABSTOP with the tab length in bits 8..15), DT_NOPREFIX and
// DT_HIDEPREFIX ('&' marks the next character, "&&" is '&'), DT_END_ELLIPSIS and its
// path/word kin, DT_NOCLIP, DT_EXTERNALLEADING and DT_CALCRECT. DT_RTLREADING is ignored.
int DrawText(HDC dc, std::string_view text, TRect& rect, unsigned format);
int DrawTextEx(HDC dc, std::string_view text, TRect& rect, unsigned format, TDrawTextParams* params);
bool TextOut(HDC dc, int x, int y, std::string_view text);
// Pixels added after every character by text output and measuring (GetTextExtentPoint32,
// DrawText) on dc; returns the previous amount.
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
// Spreads breakExtra pixels over the first breakCount blanks of each following text output (and
// its measure by GetTextExtentPoint32): every blank gets breakExtra / breakCount, the first ones
// one pixel more until the remainder is used. SetTextJustification(dc, 0, 0) ends it.
bool SetTextJustification(HDC dc, int breakExtra, int breakCount);
// ETO_OPAQUE fills rect with the background colour, ETO_CLIPPED clips the text to rect,
// ETO_RTLREADING lays the text out in right-to-left reading order (the line as one run: its
// justification spaces are not spread).
bool ExtTextOut(HDC dc, int x, int y, unsigned options, const TRect* rect, std::string_view text);
unsigned SetTextAlign(HDC dc, unsigned align);
unsigned GetTextAlign(HDC dc);
TColor SetTextColor(HDC dc, TColor color);
TColor GetTextColor(HDC dc);
TColor SetBkColor(HDC dc, TColor color);
TColor GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
HFONT SelectObject(HDC dc, HFONT font);
HBRUSH SelectObject(HDC dc, HBRUSH brush);

// ---- Drawing modes and coordinates ----------------------------------------------------------------
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* old);
bool GetWindowOrgEx(HDC dc, TPoint* origin);
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old);
bool GetViewportOrgEx(HDC dc, TPoint* origin);
// Logical to device coordinates (device = logical - window origin + viewport origin).
bool LPtoDP(HDC dc, TPoint* points, int count);
// Moves the window origin by (-dx, -dy), so that (dx, dy) of the old system becomes (0, 0).
void MoveWindowOrg(HDC dc, int dx, int dy);
// Saves the whole state (objects, colours, modes, origins, clip); RestoreDC(dc, -1) restores
// the last saved state, a positive id the state SaveDC returned.
int SaveDC(HDC dc);
bool RestoreDC(HDC dc, int savedDC);
int GetDeviceCaps(HDC dc, int index);

// ---- Regions and clipping ---------------------------------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const TRect& r);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, TRect& r);
bool PtInRegion(HRGN rgn, int x, int y);
bool EqualRgn(HRGN a, HRGN b);
bool DeleteObject(HRGN rgn);
// A copy of rgn (device coordinates) becomes the clip region; nullptr removes the clip.
int SelectClipRgn(HDC dc, HRGN rgn);
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
// 1 and a copy of the clip in rgn when the context has a clip region, 0 when it has none.
int GetClipRgn(HDC dc, HRGN rgn);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// The bounds of what can be drawn, in logical coordinates.
int GetClipBox(HDC dc, TRect& r);
bool RectVisible(HDC dc, const TRect& r);
bool PtVisible(HDC dc, int x, int y);

// ---- Pens --------------------------------------------------------------------------------------------
struct TLogBrush {
  unsigned lbStyle = BS_SOLID;  // BS_SOLID or BS_NULL
  TColor lbColor = clBlack;
  std::uintptr_t lbHatch = 0;
};
// A cosmetic pen (PS_SOLID .. PS_INSIDEFRAME); lines wider than one pixel get round ends and
// joins.
HPEN CreatePen(int style, int width, TColor color);
// PS_GEOMETRIC pens keep their width and the end caps (PS_ENDCAP_ROUND, _SQUARE, _FLAT) and joins
// (PS_JOIN_ROUND, _BEVEL, _MITER) given; PS_COSMETIC pens are one pixel wide. The colour is the
// brush's (BS_NULL: an invisible pen). User dash patterns are not supported.
HPEN ExtCreatePen(unsigned style, unsigned width, const TLogBrush& brush, unsigned styleCount,
                  const DWORD* styles);
// Pens live for the whole run (equal descriptions share a handle); DeleteObject does nothing.
HPEN SelectObject(HDC dc, HPEN pen);
bool DeleteObject(HPEN pen);

// The colour the device shows for color (system colours resolved); CLR_INVALID without a device.
constexpr TColor CLR_INVALID = static_cast<TColor>(0xFFFFFFFFu);
TColor GetNearestColor(HDC dc, TColor color);

// ---- Brushes ---------------------------------------------------------------------------------------
HBRUSH CreateSolidBrush(TColor color);
HBRUSH CreateHatchBrush(int style, TColor color);  // style: bsHorizontal..bsDiagCross - 2
// The brush of a system colour; shared, never deleted.
HBRUSH GetSysColorBrush(int index);
bool DeleteObject(HBRUSH brush);

// ---- Drawing -----------------------------------------------------------------------------------------
bool MoveToEx(HDC dc, int x, int y, TPoint* old);
bool LineTo(HDC dc, int x, int y);
bool Polyline(HDC dc, const TPoint* points, int count);
bool PolyPolyline(HDC dc, const TPoint* points, const DWORD* counts, int polylines);
bool Polygon(HDC dc, const TPoint* points, int count);
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
bool RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
bool Ellipse(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const TRect& r, HBRUSH brush);
int FrameRect(HDC dc, const TRect& r, HBRUSH brush);
bool InvertRect(HDC dc, const TRect& r);
bool DrawFocusRect(HDC dc, const TRect& r);
// Fills with the selected brush combined by rop (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS,
// WHITENESS).
bool PatBlt(HDC dc, int x, int y, int width, int height, unsigned rop);
TColor GetPixel(HDC dc, int x, int y);  // clNone outside the surface or on a device that cannot be read
TColor SetPixel(HDC dc, int x, int y, TColor color);
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, unsigned rop);
bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sWidth,
                int sHeight, unsigned rop);
// Three-dimensional edges in the system colours (BDR_/EDGE_ kinds, BF_ sides and options).
bool DrawEdge(HDC dc, TRect& r, unsigned edge, unsigned flags);
// Push buttons, check boxes, radio buttons and scroll arrows in the classic look (DFC_/DFCS_).
bool DrawFrameControl(HDC dc, TRect& r, unsigned type, unsigned state);

// Paints a system bitmap into `bitmap` (OBM_CHECKBOXES: the twelve check-box and radio-button
// images, 4 across and 3 down). False for an unknown id.
bool LoadSystemBitmap(int id, TBitmap& bitmap);

// ---- Contexts of windows -----------------------------------------------------------------------------
// A context that draws on the window's client area outside painting (nullptr: a context of the
// screen, for measuring text). Release it with ReleaseDC.
HDC GetDC(HWND wnd);
int ReleaseDC(HWND wnd, HDC dc);
