/*
 * Implements the platform layer mostly as one-line forwards to window-system and framework calls.
 * The code that does more than forward cuts a text to Len bytes before drawing and copies
 * DrawTextEx parameters so that only uiLengthDrawn returns to the caller. It also maps locale
 * comparisons onto -1, 0 and 1, turns numeric bitmap ids into "#<id>" names, and rounds
 * memory-stream capacities up to granules.
 */
#include "controls/PlatformEh.h"

#include <cstdlib>

#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "framework/ui/Resources.h"

AnsiString StrFromPCharEh(const char* buffer) { return buffer ? AnsiString(buffer) : AnsiString(); }

int CompareBookmarksEh(TDataSet* DataSet, const TBookmarkStr& Bookmark1, const TBookmarkStr& Bookmark2) {
  return DataSet->CompareBookmarks(Bookmark1, Bookmark2);
}

TDataSet* GetMasterDataSetEh(TObject* Instance, const TPropInfoEh& PropInfo) {
  // No instance, a property that is not an object, or no reader each give nullptr before the
  // property is read.
  if (!Instance || !PropInfo.IsClass || !PropInfo.GetObject) return nullptr;
  TObject* value = PropInfo.GetObject(Instance);
  if (!value) return nullptr;
  auto* source = dynamic_cast<TDataSource*>(value);
  // An object of the wrong type raises rather than returning nullptr, so callers can tell it apart
  // from an empty property.
  if (!source) throw EInvalidCast("Invalid class typecast");
  return source->DataSet();
}

namespace {
std::string_view Part(const AnsiString& text, int len) {
  std::string_view s(text);
  // A negative Len, or one at or past the text's size, uses the whole text. "hello" with Len 3
  // gives "hel".
  if (len >= 0 && static_cast<std::size_t>(len) < s.size()) s = s.substr(0, static_cast<std::size_t>(len));
  return s;
}
}  // namespace

int DrawTextEh(HDC DC, const AnsiString& Text, int Len, TRect& Rect, unsigned Format) {
  return DrawText(DC, Part(Text, Len), Rect, Format);
}

int DrawTextExEh(HDC DC, const AnsiString& Text, int Len, TRect& Rect, unsigned Format,
                 TDrawTextParams* Params) {
  if (!Params) return DrawTextEx(DC, Part(Text, Len), Rect, Format, nullptr);
  // Only uiLengthDrawn is written back; the other fields of Params stay as the caller set them.
  TDrawTextParams copy = *Params;
  int result = DrawTextEx(DC, Part(Text, Len), Rect, Format, &copy);
  Params->uiLengthDrawn = copy.uiLengthDrawn;
  return result;
}

bool ExtTextOutEh(HDC DC, int X, int Y, unsigned Options, const TRect* Rect, const AnsiString& Text,
                  int Len) {
  return ExtTextOut(DC, X, Y, Options, Rect, Part(Text, Len));
}

unsigned GetOutlineTextMetricsEh(HDC DC, unsigned Size, TOutlineTextMetric* Metrics) {
  return GetOutlineTextMetrics(DC, Size, Metrics);
}

LRESULT SendStructMessageEh(HWND Wnd, UINT Msg, WPARAM WParam, void* Struct) {
  return SendMessage(Wnd, Msg, WParam, reinterpret_cast<LPARAM>(Struct));
}

LRESULT SendTextMessageEh(HWND Wnd, UINT Msg, WPARAM WParam, const AnsiString& Text) {
  return SendMessage(Wnd, Msg, WParam, reinterpret_cast<LPARAM>(Text.c_str()));
}

bool SystemParametersInfoEh(UINT Action, UINT UiParam, void* Param, UINT WinIni) {
  return SystemParametersInfo(Action, UiParam, Param, WinIni);
}

bool InvalidateRectEh(HWND Wnd, const TRect* Rect, bool Erase) { return InvalidateRect(Wnd, Rect, Erase); }
bool ValidateRectEh(HWND Wnd, const TRect* Rect) { return ValidateRect(Wnd, Rect); }

int ScrollWindowExEh(HWND Wnd, int DX, int DY, const TRect* Scroll, const TRect* Clip, HRGN Update,
                     UINT Flags) {
  // The update-rectangle output is passed as nullptr, so callers get no rectangle of the area that
  // was invalidated.
  return ScrollWindowEx(Wnd, DX, DY, Scroll, Clip, Update, nullptr, Flags);
}

bool LPtoDPEh(HDC DC, TRect& Rect) {
  TPoint corners[2] = {Rect.TopLeft(), Rect.BottomRight()};
  if (!LPtoDP(DC, corners, 2)) return false;
  Rect = TRect{corners[0].X, corners[0].Y, corners[1].X, corners[1].Y};
  return true;
}

HRGN CreatePolygonRgnEh(const TPoint* Points, int Count, int FillMode) {
  return CreatePolygonRgn(Points, Count, FillMode);
}

void GetEditSelEh(HWND Wnd, int& SelStart, int& SelEnd) {
  LRESULT r = SendMessage(Wnd, EM_GETSEL, 0, 0);
  // EM_GETSEL packs the start in the low word and the end in the high word of its result.
  SelStart = LoWord(static_cast<std::uintptr_t>(r));
  SelEnd = HiWord(static_cast<std::uintptr_t>(r));
}

namespace {
int Compare(unsigned flags, std::string_view a, std::string_view b) {
  int r = CompareStringA(LOCALE_USER_DEFAULT, flags, a.data(), static_cast<int>(a.size()), b.data(),
                         static_cast<int>(b.size()));
  // The platform answers 0 on failure; callers expect only -1, 0 or 1.
  return r < CSTR_EQUAL ? -1 : r == CSTR_EQUAL ? 0 : 1;
}
}  // namespace

int NlsCompareStrEh(std::string_view S1, std::string_view S2) { return Compare(0, S1, S2); }
int NlsCompareTextEh(std::string_view S1, std::string_view S2) { return Compare(NORM_IGNORECASE, S1, S2); }
AnsiString NlsUpperCaseEh(std::string_view S) { return AnsiUpperCase(S); }
AnsiString NlsLowerCaseEh(std::string_view S) { return AnsiLowerCase(S); }

namespace {
// Id 12 becomes the name "#12".
AnsiString ResourceName(int id) { return "#" + IntToStr(id); }
}  // namespace

void LoadBitmapFromResourceIDEh(TBitmap* Bitmap, void*, const AnsiString& Name) {
  if (!LoadResourceBitmap(Name, *Bitmap)) throw Exception(Format("Resource %s not found", Name));
}

void LoadBitmapFromResourceIDEh(TBitmap* Bitmap, void* Module, int ResID) {
  LoadBitmapFromResourceIDEh(Bitmap, Module, ResourceName(ResID));
}

bool LoadBitmapEh(void*, int ResID, TBitmap& Bitmap) { return LoadResourceBitmap(ResourceName(ResID), Bitmap); }

void VarArrayRedimEh(Variant& A, int HighBound) { VarArrayRedim(A, HighBound); }

void* TMemoryStreamEh::Realloc(Int64& NewCapacity) {
  // The mask rounds up to a multiple of the granule when the granule is a power of two: with the
  // default 8192, a request for 10000 becomes 16384. A request equal to Size, or zero, is not
  // rounded, so capacity can shrink exactly to the data.
  const Int64 granule = 2 * static_cast<Int64>(CapacityStep);
  if (NewCapacity > 0 && NewCapacity != Size() && granule > 0)
    NewCapacity = (NewCapacity + granule - 1) & ~(granule - 1);
  if (NewCapacity == Capacity()) return Memory();
  // A zero capacity frees the block and returns nullptr for the stream to keep.
  if (NewCapacity == 0) {
    std::free(Memory());
    return nullptr;
  }
  // malloc serves the first block and realloc every later one. A failed realloc leaves the old
  // block in place before the raise.
  void* block = Capacity() == 0 && !Memory() ? std::malloc(static_cast<std::size_t>(NewCapacity))
                                             : std::realloc(Memory(), static_cast<std::size_t>(NewCapacity));
  if (!block) throw EStreamError("Out of memory while expanding memory stream");
  return block;
}
