// PlatformEh: the thin layer through which the edit controls and the grid reach the window
// system and the data-set model: string-taking wrappers of drawing and message calls, the
// locale comparison and case routines, a few record and rectangle routines, and
// TMemoryStreamEh, a memory stream that grows in coarser steps.
//
// Every routine is a free function that keeps no state; the wrappers pass their arguments
// through unchanged and return the call's result.
#pragma once

#include <functional>
#include <string_view>

#include "framework/base/Streams.h"
#include "framework/base/Variant.h"
#include "framework/data/DB.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

// ---- Text and records ------------------------------------------------------------------------------
// The text of a zero-terminated buffer ("" for a null one).
AnsiString StrFromPCharEh(const char* buffer);
// The data set's bookmark order: < 0, 0, > 0.
int CompareBookmarksEh(TDataSet* DataSet, const TBookmarkStr& Bookmark1, const TBookmarkStr& Bookmark2);

// What a class says of one of its published properties: its name, whether it holds an object,
// and how to read that object from an instance.
struct TPropInfoEh {
  AnsiString Name;
  bool IsClass = false;
  std::function<TObject*(TObject* Instance)> GetObject;
};
// The data set of the data source that the property holds; nullptr when the property does not
// hold an object or holds none. An object that is not a data source raises EInvalidCast
// "Invalid class typecast".
TDataSet* GetMasterDataSetEh(TObject* Instance, const TPropInfoEh& PropInfo);

// ---- Drawing and messages --------------------------------------------------------------------------
// Len counts the bytes of Text to use (-1: all of it).
int DrawTextEh(HDC DC, const AnsiString& Text, int Len, TRect& Rect, unsigned Format);
// DrawTextEx with a copy of Params (nullptr: none); the call's uiLengthDrawn goes back into Params.
int DrawTextExEh(HDC DC, const AnsiString& Text, int Len, TRect& Rect, unsigned Format,
                 TDrawTextParams* Params);
bool ExtTextOutEh(HDC DC, int X, int Y, unsigned Options, const TRect* Rect, const AnsiString& Text,
                  int Len);
unsigned GetOutlineTextMetricsEh(HDC DC, unsigned Size, TOutlineTextMetric* Metrics);
// SendMessage with the address of a record as LParam.
LRESULT SendStructMessageEh(HWND Wnd, UINT Msg, WPARAM WParam, void* Struct);
// SendMessage with the characters of a zero-terminated text as LParam.
LRESULT SendTextMessageEh(HWND Wnd, UINT Msg, WPARAM WParam, const AnsiString& Text);
bool SystemParametersInfoEh(UINT Action, UINT UiParam, void* Param, UINT WinIni);
bool InvalidateRectEh(HWND Wnd, const TRect* Rect, bool Erase);
bool ValidateRectEh(HWND Wnd, const TRect* Rect);
int ScrollWindowExEh(HWND Wnd, int DX, int DY, const TRect* Scroll, const TRect* Clip, HRGN Update,
                     UINT Flags);
// The rectangle's two corners from logical to device coordinates.
bool LPtoDPEh(HDC DC, TRect& Rect);
HRGN CreatePolygonRgnEh(const TPoint* Points, int Count, int FillMode);
// The selection of an edit window (EM_GETSEL): its start and end.
void GetEditSelEh(HWND Wnd, int& SelStart, int& SelEnd);

// A window message copied into another message record type with the same four fields.
template <typename T>
void CopyMessageRecToEh(const TMessage& Source, T& Dest) {
  Dest.Msg = Source.Msg;
  Dest.WParam = Source.WParam;
  Dest.LParam = Source.LParam;
  Dest.Result = Source.Result;
}
template <typename T>
TMessage CopyMessageRecEh(const T& Source) {
  TMessage m;
  m.Msg = Source.Msg;
  m.WParam = Source.WParam;
  m.LParam = Source.LParam;
  m.Result = Source.Result;
  return m;
}
inline std::intptr_t PointerToIntEh(const void* P) { return reinterpret_cast<std::intptr_t>(P); }

// ---- Locale ------------------------------------------------------------------------------------------
// The user's locale order, case counting (Str) or not (Text): strictly -1, 0 or 1.
int NlsCompareStrEh(std::string_view S1, std::string_view S2);
int NlsCompareTextEh(std::string_view S1, std::string_view S2);
AnsiString NlsUpperCaseEh(std::string_view S);
AnsiString NlsLowerCaseEh(std::string_view S);

// ---- Bitmaps ------------------------------------------------------------------------------------------
// The program's bitmaps are found by name (framework/ui/Resources.h); a numeric resource id is
// the name "#<id>" in the same store. Module is kept for the callers' sake: there is one store.
// A bitmap nobody registered raises Exception "Resource %s not found" and leaves Bitmap as it is.
void LoadBitmapFromResourceIDEh(TBitmap* Bitmap, void* Module, const AnsiString& Name);
void LoadBitmapFromResourceIDEh(TBitmap* Bitmap, void* Module, int ResID);
// The LoadBitmap wrapper: false (Bitmap unchanged) when there is no such bitmap.
bool LoadBitmapEh(void* Module, int ResID, TBitmap& Bitmap);

// ---- Values and rectangles -------------------------------------------------------------------------
void VarArrayRedimEh(Variant& A, int HighBound);
inline TRect EmptyRectEh() { return TRect{0, 0, 0, 0}; }

// ---- TMemoryStreamEh ---------------------------------------------------------------------------------
// A memory stream that grows in granules of twice CapacityStep bytes (8192 by default), so that
// writing many small pieces reallocates seldom. The grid's exports set a larger step.
class TMemoryStreamEh : public TMemoryStream {
 public:
  TMemoryStreamEh() = default;
  int CapacityStep = 4096;

 protected:
  void* Realloc(Int64& NewCapacity) override;
};
