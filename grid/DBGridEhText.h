// The grid unit's routines that put text and images into a cell: the end ellipsis, the
// multi-line text call with its vertical layout, the cell text writer, the text turned by 90
// degrees for vertical titles, and the image clipped to its cell. They keep no state but one
// off-screen bitmap shared by every grid of the program (counted by the grids' construction).
#pragma once

#include <memory>

#include "framework/ui/Controls.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/ImgList.h"

// The shared bitmap: the first acquisition makes it, the last release frees it. It only grows.
void AcquireDrawBitmap();
void ReleaseDrawBitmap();
// nullptr while no grid holds it.
TBitmap* SharedDrawBitmap();
int SharedDrawBitmapUsers();

// The longest beginning of S that fits MaxWidth on Canvas followed by "..." (S itself when it
// fits; "..." alone when not even one letter does).
void EllipsisText(const AnsiString& S, TCanvas* Canvas, int MaxWidth, AnsiString& Result);

// What DrawTextEhEx draws: the text in Rect less DX and DY, laid out vertically by Layout.
struct TDrawTextEhParams {
  TRect Rect;
  bool RightToLeft = false;
  int RightMargin = 0;
  int LeftMargin = 0;
  bool EndEllipsis = false;
  bool WordWrap = false;
  TTextLayout Layout = tlTop;
  TAlignment Alignment = taLeftJustify;
  AnsiString Text;
  int DY = 0;
  int DX = 0;
};
// Draws the text; the height DrawTextEx gives.
int DrawTextEhEx(TCanvas* Canvas, const TDrawTextEhParams& P);

// One cell's text. Multi-line text goes through DrawTextEhEx; a single line is placed by the
// alignment and layout and written with TextRect (cut with an end ellipsis when asked). The
// rectangle is filled first with FillRect, else the text goes over what is there.
void WriteCellTextEh(TCanvas* ACanvas, TRect ARect, bool FillRect, int DX, int DY, const AnsiString& Text,
                     TAlignment Alignment, TTextLayout Layout, bool MultyL, bool EndEllipsis, int LeftMarg,
                     int RightMarg, bool RightToLeft);

// A copy of Font turned by 90 degrees (reading bottom to top); the caller owns it.
std::unique_ptr<TFont> CreateVerticalFont(TFont* Font);
// The text turned by 90 degrees in the cell; with CalcTextExtent nothing is drawn. Returns the
// text's length along the turned axis.
int WriteCellTextVertEh(TCanvas* ACanvas, TRect ARect, bool FillRect, int DX, int DY, const AnsiString& Text,
                        TAlignment Alignment, TTextLayout Layout, bool CalcTextExtent);

// An image of Images (or Graphic when Images is nullptr) in Rect: aligned horizontally, centred
// vertically, clipped to Rect when it does not fit (the canvas's clip region comes back after).
void DrawImageEh(TCustomImageList* Images, TGraphic* Graphic, TCanvas* Canvas, TRect Rect, TAlignment Alignment,
                 int DX, int Index);

inline void SwapInt(int& A, int& B) {
  const int t = A;
  A = B;
  B = t;
}
