/*
 * Keeps the program's fixed colour scheme and notifies forms and registered handlers when it
 * changes, and implements the font, pen and brush descriptions, the canvas that draws with them,
 * and the bitmap and picture image classes. Font, pen and brush report each change through
 * OnChange; the canvas listens and clears that object's validity bit, so its next drawing call
 * selects only the changed object into the device context again. Each canvas drawing call runs
 * Changing, then RequiredState (which creates the device context on demand), then the
 * device-context function, then Changed. A bitmap holds a QImage behind a surface that its own
 * canvas draws on. A picture owns one graphic, whose kind is chosen from the bytes loaded.
 */
#include "framework/ui/Graphics.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "framework/base/FileRefusal.h"
#include "framework/base/Filer.h"
#include "framework/base/Text.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/QtBackend.h"

// TFont::Handle calls this with the style packed as bits: bold 1, italic 2, underline 4, strikeout
// 8.
HFONT InternFont(const AnsiString& name, int height, int style, int charset, int pitch, int orientation);
// What kind of file some bytes hold (Metafiles.cpp).
bool IsMetafileData(const void* data, std::size_t size);
// TPicture::LoadFromBytes tests for a metafile before an icon, so bytes that pass both tests load
// as a metafile.
bool IsIconData(const void* data, std::size_t size);

namespace {

// a * b / c rounded half away from zero.
int ScaleInt(int a, int b, int c) {
  // A zero divisor gives -1 instead of a division fault; callers negate the result, so TFont::Size
  // would then read 1.
  if (c == 0) return -1;
  // The product is taken in 64 bits, so two large ints cannot overflow before the division.
  long long n = static_cast<long long>(a) * b;
  long long q = n / c, r = n % c;
  // The truncated quotient is moved one step away from zero when the remainder is at least half
  // the divisor. Example: ScaleInt(8, 96, 72) gives n 768, q 10 and r 48; 96 >= 72, so the result
  // is 11. ScaleInt(-11, 72, 96) gives n -792, q -8 and r -24; 48 < 96, so the result stays -8.
  if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c))) q += ((n < 0) != (c < 0)) ? -1 : 1;
  return static_cast<int>(q);
}

// The colour scheme, the classic one until SetSysColors changes it: index -> 0x00BBGGRR.
COLORREF gSysColors[] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25 (unused)
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

// Maps each TPenMode to its binary raster operation, which RequiredState sets on the device
// context along with the pen.
int PenModeToRop2(TPenMode mode) {
  switch (mode) {
    case pmBlack:
      return R2_BLACK;
    case pmWhite:
      return R2_WHITE;
    case pmNop:
      return R2_NOP;
    case pmNot:
      return R2_NOT;
    case pmCopy:
      return R2_COPYPEN;
    case pmNotCopy:
      return R2_NOTCOPYPEN;
    case pmMergePenNot:
      return R2_MERGEPENNOT;
    case pmMaskPenNot:
      return R2_MASKPENNOT;
    case pmMergeNotPen:
      return R2_MERGENOTPEN;
    case pmMaskNotPen:
      return R2_MASKNOTPEN;
    case pmMerge:
      return R2_MERGEPEN;
    case pmNotMerge:
      return R2_NOTMERGEPEN;
    case pmMask:
      return R2_MASKPEN;
    case pmNotMask:
      return R2_NOTMASKPEN;
    case pmXor:
      return R2_XORPEN;
    case pmNotXor:
      return R2_NOTXORPEN;
  }
  // A value outside the enum falls back to plain copy-pen drawing.
  return R2_COPYPEN;
}

// A picture file, read through the file service; a refusal names the file and its cause in the
// operator's words.
std::string ReadWholeFile(const AnsiString& fileName) {
  AnsiString bytes;
  if (!ReadFileContents(fileName, bytes)) throw EFOpenError(FileRefusal(fileName));
  return bytes;
}

// Written beside the file and put in its place whole, so that a failure leaves the old one.
void WriteWholeFile(const AnsiString& fileName, const std::string& bytes) {
  if (ReplaceFileContents(fileName, bytes)) return;
  // A file that cannot be made for want of its folder: the folder is what is missing.
  const DWORD code = GetLastError();
  // The error code is read before FileRefusal runs, because later calls may overwrite the
  // last-error value.
  throw EFCreateError(FileRefusal(fileName, code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code));
}

}  // namespace

COLORREF GetSysColor(int index) {
  // The table has 31 entries (indexes 0 to 30); any other index reads as black.
  if (index < 0 || index >= static_cast<int>(std::size(gSysColors))) return 0;
  return gSysColors[index];
}

namespace {

// The id lets RemoveSysColorChangeHandler find an entry, because std::function values cannot be
// compared.
struct TSysColorHandler {
  int Id;
  std::function<void()> Handler;
};
std::vector<TSysColorHandler>& SysColorHandlers() {
  // The vector is allocated once and never destroyed, so it stays valid for calls made while other
  // statics are being destroyed.
  static auto& handlers = *new std::vector<TSysColorHandler>;
  return handlers;
}

}  // namespace

bool SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  // A negative count, or missing arrays with a positive count, fails before anything changes. A
  // count of 0 succeeds and still sends the notices.
  if (count < 0 || (count > 0 && (!indexes || !colors))) return false;
  // Out-of-range indexes are skipped. Colours are masked to 24 bits, so a value carrying a
  // system-colour high byte cannot enter the table.
  for (int i = 0; i < count; ++i)
    if (indexes[i] >= 0 && indexes[i] < static_cast<int>(std::size(gSysColors)))
      gSysColors[indexes[i]] = colors[i] & 0xFFFFFF;
  // Every form hears of it (and passes it to its controls), then the process-wide objects.
  for (int i = Screen->FormCount() - 1; i >= 0; --i) {
    // The count is checked again on each pass because a form's message handler may close forms and
    // shorten the list.
    if (i >= Screen->FormCount()) continue;
    TCustomForm* form = Screen->Forms(i);
    // Forms that have a Parent are skipped; only top-level forms are sent the message.
    if (!form->Parent()) form->Perform(WM_SYSCOLORCHANGE, 0, 0);
  }
  // A copy is iterated, so a handler that adds or removes handlers cannot invalidate the loop.
  auto handlers = SysColorHandlers();
  for (const TSysColorHandler& h : handlers) {
    const auto& live = SysColorHandlers();
    // A handler removed by one that ran earlier in this round is not called. Handlers added during
    // the round do not run until the next change.
    bool still =
        std::any_of(live.begin(), live.end(), [&](const TSysColorHandler& x) { return x.Id == h.Id; });
    if (still && h.Handler) h.Handler();
  }
  return true;
}

// Ids start at 1 and only increase, so 0 is never returned and an id is never reused.
int AddSysColorChangeHandler(std::function<void()> handler) {
  static int next = 1;
  SysColorHandlers().push_back({next, std::move(handler)});
  // The current id is returned, and the counter then moves to the next one.
  return next++;
}

void RemoveSysColorChangeHandler(int id) {
  auto& handlers = SysColorHandlers();
  // Removing an id that is unknown or already removed does nothing.
  handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                [id](const TSysColorHandler& h) { return h.Id == id; }),
                 handlers.end());
}

TColor ColorToRGB(TColor color) {
  // Only the low byte becomes the index. For example, clBtnFace is 0xFF00000F, which reads entry
  // 15, RGB(212, 208, 200). clNone and clDefault lack the 0xFF high byte and pass through
  // unchanged.
  if ((static_cast<std::uint32_t>(color) & 0xFF000000u) == 0xFF000000u)
    return static_cast<TColor>(GetSysColor(color & 0xFF));
  return color;
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TFont ------------------------------------------------------------------------------------------

TFont::TFont() = default;
TFont::~TFont() = default;

void TFont::Assign(TPersistent* source) {
  if (auto* f = dynamic_cast<TFont*>(source)) {
    // Self-assignment returns at once; without this check, the handle reset would still fire
    // OnChange.
    if (f == this) return;
    FName = f->FName;
    // Keep the size in points when the densities differ, as a font moved between devices does.
    FHeight = f->FPixelsPerInch == FPixelsPerInch ? f->FHeight : -ScaleInt(f->Size(), FPixelsPerInch, 72);
    FStyle = f->FStyle;
    FColor = f->FColor;
    FCharset = f->FCharset;
    FPitch = f->FPitch;
    FOrientation = f->FOrientation;
    FHandle = nullptr;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// Every change drops the cached font handle, so the next Handle call interns the new description.
void TFont::Changed() {
  FHandle = nullptr;
  TGraphicsObject::Changed();
}

void TFont::SetName(const AnsiString& value) {
  // An empty name is ignored, and the font keeps its old one.
  if (value.empty() || value == FName) return;
  FName = value;
  Changed();
}

// Example: Height -11 at 96 per inch gives -ScaleInt(-11, 72, 96), which is 8. A positive (cell)
// height gives a negative Size.
int TFont::Size() const { return -ScaleInt(FHeight, 72, FPixelsPerInch); }

// Example: SetSize(10) at 96 per inch gives 960/72, which is 13.33 and rounds to 13, so Height
// becomes -13.
void TFont::SetSize(int value) { SetHeight(-ScaleInt(value, FPixelsPerInch, 72)); }

void TFont::SetHeight(int value) {
  // Setting an equal value sends no notice, so a canvas reselects its font only after a real
  // change.
  if (value == FHeight) return;
  FHeight = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

void TFont::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  Changed();
}

void TFont::SetCharset(TFontCharset value) {
  if (value == FCharset) return;
  FCharset = value;
  Changed();
}

void TFont::SetPitch(TFontPitch value) {
  if (value == FPitch) return;
  FPitch = value;
  Changed();
}

void TFont::SetOrientation(int value) {
  if (value == FOrientation) return;
  FOrientation = value;
  Changed();
}

HFONT TFont::Handle() const {
  if (!FHandle) {
    int style = (FStyle.Contains(fsBold) ? 1 : 0) | (FStyle.Contains(fsItalic) ? 2 : 0) |
                (FStyle.Contains(fsUnderline) ? 4 : 0) | (FStyle.Contains(fsStrikeOut) ? 8 : 0);
    // The handle is cached in a mutable field, so a const font can create it on first use.
    FHandle = InternFont(FName, FHeight, style, FCharset, FPitch, FOrientation);
  }
  return FHandle;
}

// PixelsPerInch and the cached handle are left out of the comparison.
bool TFont::SameAs(const TFont& o) const {
  return FName == o.FName && FHeight == o.FHeight && FStyle == o.FStyle && FColor == o.FColor &&
         FCharset == o.FCharset && FPitch == o.FPitch && FOrientation == o.FOrientation;
}

// ---- TPen, TBrush --------------------------------------------------------------------------------------

void TPen::Assign(TPersistent* source) {
  // The mode and the geometric end caps and joins are copied as well, and a notice is always sent,
  // even when the values are equal.
  if (auto* p = dynamic_cast<TPen*>(source)) {
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    FEndCap = p->FEndCap;
    FJoin = p->FJoin;
    FGeometric = p->FGeometric;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}
// A changed colour, width or style makes a plain pen again, as a new pen object would be.
void TPen::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  // Example: a pen given flat ends by SetHandle loses them on SetColor and draws with round caps
  // and joins again.
  MakeCosmetic();
  Changed();
}
void TPen::SetWidth(int value) {
  // A negative width is ignored. A width of 0 is kept; a geometric pen draws it 1 pixel wide.
  if (value < 0 || value == FWidth) return;
  FWidth = value;
  MakeCosmetic();
  Changed();
}
void TPen::SetStyle(TPenStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  MakeCosmetic();
  Changed();
}
void TPen::MakeCosmetic() {
  FGeometric = false;
  FEndCap = PS_ENDCAP_ROUND;
  FJoin = PS_JOIN_ROUND;
}
HPEN TPen::Handle() const {
  // A cosmetic pen ignores the end cap and join fields and is built from colour, width and style
  // alone.
  if (!FGeometric) return CreatePen(FStyle, FWidth, FColor);
  TLogBrush brush;
  brush.lbColor = FColor;
  // With psClear, the geometric pen gets a null brush, so it draws nothing.
  brush.lbStyle = FStyle == psClear ? BS_NULL : BS_SOLID;
  return ExtCreatePen(PS_GEOMETRIC | static_cast<unsigned>(FStyle) | FEndCap | FJoin,
                      static_cast<unsigned>(std::max(1, FWidth)), brush, 0, nullptr);
}
void TPen::SetHandle(HPEN value) {
  if (!value) return;
  const TDcPen& pen = value->Pen;
  FColor = pen.Color;
  FWidth = pen.Width;
  FStyle = static_cast<TPenStyle>(pen.Style);
  FEndCap = pen.EndCap;
  FJoin = pen.Join;
  // Geometric is inferred from the caps and joins, so a geometric pen with round caps and round
  // joins comes back as a plain pen.
  FGeometric = pen.EndCap != PS_ENDCAP_ROUND || pen.Join != PS_JOIN_ROUND;
  Changed();
}
void TPen::SetMode(TPenMode value) {
  if (value == FMode) return;
  FMode = value;
  Changed();
}

void TBrush::Assign(TPersistent* source) {
  if (auto* b = dynamic_cast<TBrush*>(source)) {
    FColor = b->FColor;
    FStyle = b->FStyle;
    FBitmap = b->FBitmap;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}
void TBrush::SetColor(TColor value) {
  // On a bsClear brush, setting any colour (even the same one) switches the style to bsSolid and
  // sends a notice.
  if (value == FColor && FStyle != bsClear) return;
  FColor = value;
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}
void TBrush::SetBitmap(TBitmap* value) {
  // The bitmap is only pointed to, and every call notifies, even with the same bitmap.
  FBitmap = value;
  Changed();
}

// ---- TCanvas -------------------------------------------------------------------------------------------

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()),
      FCopyMode(SRCCOPY) {
  // Each object's change clears only its own validity bit, so the next operation reselects that
  // object alone.
  FFont->OnChange = [this](TObject*) { ObjectChanged(FontValid); };
  FPen->OnChange = [this](TObject*) { ObjectChanged(PenValid); };
  FBrush->OnChange = [this](TObject*) { ObjectChanged(BrushValid); };
}

TCanvas::~TCanvas() { FreeOwnedHandle(); }

void TCanvas::ObjectChanged(StateItem which) { FState.Exclude(which); }

// Unlike RequiredState, this returns nullptr rather than throwing when the canvas cannot create a
// device context.
HDC TCanvas::Handle() {
  if (!FHandle) CreateHandle();
  // Whoever draws through the device context itself (DrawText, DrawEdge, ...) finds the
  // canvas's font, text colour, pen and brush selected into it, as the canvas's own drawing does.
  if (FHandle) RequiredState({FontValid, PenValid, BrushValid});
  return FHandle;
}

void TCanvas::SetHandle(HDC value) {
  // Setting the same handle keeps the selection state, so nothing is reselected.
  if (FHandle == value) return;
  // A device context this canvas created is deleted before it is replaced.
  if (FOwnsHandle) FreeOwnedHandle();
  FHandle = value;
  FOwnsHandle = false;
  // The new device context holds none of the canvas's objects, so all three are selected again on
  // next use.
  FState.Clear();
}

void TCanvas::SetOwnedHandle(HDC value) {
  // SetHandle clears FOwnsHandle, so ownership has to be set after it, never before.
  SetHandle(value);
  FOwnsHandle = value != nullptr;
}

void TCanvas::FreeOwnedHandle() {
  if (FHandle && FOwnsHandle) DeleteDC(FHandle);
  // An adopted device context is left in place; only an owned one is cleared along with the state.
  if (FOwnsHandle) {
    FHandle = nullptr;
    FOwnsHandle = false;
    FState.Clear();
  }
}

void TCanvas::RequiredState(Set<StateItem> required) {
  if (!FHandle) {
    CreateHandle();
    // A canvas whose kind creates no device context fails here on its first drawing call.
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
  }
  if (required.Contains(FontValid) && !FState.Contains(FontValid)) {
    SelectObject(FHandle, FFont->Handle());
    // The text colour goes through ColorToRGB, so a system-colour font colour reaches the device
    // context as RGB.
    SetTextColor(FHandle, ColorToRGB(FFont->Color()));
    FState << FontValid;
  }
  if (required.Contains(PenValid) && !FState.Contains(PenValid)) {
    SelectObject(FHandle, FPen->Handle());
    SetROP2(FHandle, PenModeToRop2(FPen->Mode()));
    FState << PenValid;
  }
  if (required.Contains(BrushValid) && !FState.Contains(BrushValid)) {
    // The brush is written straight into the device context's state rather than selected as a
    // brush object.
    HBRUSH__ b;
    b.Color = ColorToRGB(FBrush->Color());
    b.Style = FBrush->Style();
    // A non-empty pattern bitmap is deep-copied and drawn as a solid style. Later drawing on that
    // bitmap is not seen until the brush is selected again (through SetBitmap, another brush
    // change or Refresh).
    if (FBrush->Bitmap() && !FBrush->Bitmap()->Empty()) {
      b.Pattern = qtui::BitmapImage(FBrush->Bitmap()).copy();
      b.Style = bsSolid;
    }
    FHandle->S.Brush = b;
    // The choice uses the brush's own style, not b.Style. Only bsSolid gets an opaque background
    // in the brush colour. Other styles get a transparent background, with the background colour
    // set to the colour's complement; for example, white gives 0x000000.
    if (FBrush->Style() == bsSolid) {
      SetBkColor(FHandle, b.Color);
      SetBkMode(FHandle, OPAQUE);
    } else {
      SetBkColor(FHandle, ~b.Color & 0xFFFFFF);
      SetBkMode(FHandle, TRANSPARENT);
    }
    FState << BrushValid;
  }
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}
void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

// All three validity bits are cleared, so each operation selects its objects again.
void TCanvas::Refresh() { FState.Clear(); }

TPoint TCanvas::PenPos() {
  // An empty set only ensures that a device context exists, and throws when none can be made.
  RequiredState({});
  return FHandle->S.PenPos;
}

TRect TCanvas::ClipRect() {
  RequiredState({});
  TRect r;
  GetClipBox(FHandle, r);
  return r;
}

TColor TCanvas::Pixels(int x, int y) {
  // Reading a pixel selects no objects and sends no change notices.
  RequiredState({});
  return GetPixel(FHandle, x, y);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  // Each drawing call is bracketed by Changing and Changed, so OnChanging listeners see the pixels
  // before the change.
  Changing();
  RequiredState({PenValid});
  ::SetPixel(FHandle, x, y, color);
  Changed();
}

void TCanvas::MoveTo(int x, int y) {
  // Moving the pen changes no pixels, so no notices are sent.
  RequiredState({});
  MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  Changing();
  // The brush is required as well as the pen, so the background mode and colour are set for styled
  // lines.
  RequiredState({PenValid, BrushValid});
  ::LineTo(FHandle, x, y);
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  Changing();
  RequiredState({PenValid, BrushValid});
  ::Polyline(FHandle, points.data(), static_cast<int>(points.size()));
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  Changing();
  RequiredState({PenValid, BrushValid});
  ::Polygon(FHandle, points.data(), static_cast<int>(points.size()));
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Changing();
  RequiredState({PenValid, BrushValid});
  ::Rectangle(FHandle, x1, y1, x2, y2);
  Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  Changing();
  RequiredState({PenValid, BrushValid});
  ::RoundRect(FHandle, x1, y1, x2, y2, x3, y3);
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Changing();
  RequiredState({PenValid, BrushValid});
  ::Ellipse(FHandle, x1, y1, x2, y2);
  Changed();
}

void TCanvas::FillRect(const TRect& r) {
  Changing();
  RequiredState({BrushValid});
  ::FillRect(FHandle, r, &FHandle->S.Brush);
  Changed();
}

void TCanvas::FrameRect(const TRect& r) {
  Changing();
  RequiredState({BrushValid});
  ::FrameRect(FHandle, r, &FHandle->S.Brush);
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& r) {
  Changing();
  RequiredState({BrushValid});
  ::DrawFocusRect(FHandle, r);
  Changed();
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  Changing();
  RequiredState({FontValid, BrushValid});
  ::ExtTextOut(FHandle, x, y, 0, nullptr, text);
  // When the device context does not move the current position itself, the pen is moved to the end
  // of the text. Example: TextOut(10, 5, "abc") with a text width of 18 leaves PenPos at (28, 5).
  if (!(FHandle->S.TextAlign & TA_UPDATECP)) MoveToEx(FHandle, x + TextWidth(text), y, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
  Changing();
  RequiredState({FontValid, BrushValid});
  // The text is always clipped to r, and r is filled first unless the brush is bsClear.
  unsigned options = ETO_CLIPPED | (FBrush->Style() != bsClear ? ETO_OPAQUE : 0u);
  ::ExtTextOut(FHandle, x, y, options, &r, text);
  Changed();
}

TSize TCanvas::TextExtent(std::string_view text) {
  RequiredState({FontValid});
  TSize s;
  GetTextExtentPoint32(FHandle, text, s);
  return s;
}

int TCanvas::TextWidth(std::string_view text) { return TextExtent(text).cx; }
int TCanvas::TextHeight(std::string_view text) { return TextExtent(text).cy; }

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  // A null or empty graphic returns before Changing, so no notices are sent.
  if (!graphic || graphic->Empty()) return;
  Changing();
  RequiredState({});
  // The graphic is drawn at its natural size, with its top-left corner at (x, y).
  graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  Changing();
  RequiredState({});
  graphic->Draw(this, r);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
  // A null source does nothing and sends no notices.
  if (!source) return;
  Changing();
  RequiredState({BrushValid});
  // This gives the source canvas a device context, and throws when the source cannot have one.
  source->RequiredState({});
  StretchBlt(FHandle, dest.Left, dest.Top, dest.Width(), dest.Height(), source->FHandle, sourceRect.Left,
             sourceRect.Top, sourceRect.Width(), sourceRect.Height(), FCopyMode);
  Changed();
}

// ---- TGraphic, TBitmap, TPicture --------------------------------------------------------------------------

void TGraphic::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Changed();
}

void TGraphic::Changed() {
  if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const AnsiString& fileName) {
  // A file that cannot be read throws before the graphic is touched; bytes that fail to parse
  // throw from the subclass's LoadFromBytes.
  std::string bytes = ReadWholeFile(fileName);
  LoadFromBytes(bytes.data(), bytes.size());
}

// The bytes are built in full before the file is touched, so a failed conversion leaves the file
// as it was.
void TGraphic::SaveToFile(const AnsiString& fileName) const { WriteWholeFile(fileName, SaveToBytes()); }

struct TBitmap::TImpl {
  QImage Image;
  TSurface Surface;
  // The surface points at the image both as its image and as its paint device, so drawing through
  // the surface lands in the image.
  TImpl() {
    Surface.Image = &Image;
    Surface.Device = &Image;
  }
};

namespace {

class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}

 protected:
  void CreateHandle() override {
    // The Qt application is ensured before the surface device context is made, because painting
    // needs it.
    qtui::EnsureApplication();
    SetOwnedHandle(CreateSurfaceDC(&FBitmap->Impl()->Surface));
  }

 private:
  TBitmap* FBitmap;
};

// A new image starts all white, which is why enlarged bitmaps show white in the new area.
QImage NewImage(int w, int h) {
  QImage img(w, h, kImageFormat);
  img.fill(Qt::white);
  // 3780 dots per metre is about 96 per inch, the density that TFont assumes by default.
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  return img;
}

}  // namespace

TBitmap::TBitmap() : FImpl(std::make_unique<TImpl>()) {}
TBitmap::TBitmap(int width, int height) : TBitmap() { SetSize(width, height); }
TBitmap::~TBitmap() {
  // The canvas, and with it its owned device context on the surface, goes before the surface is
  // ended.
  FCanvas.reset();
  FImpl->Surface.End();
}

TCanvas* TBitmap::Canvas() {
  // The canvas is made on first use; its device context is made only when it first draws.
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

bool TBitmap::Empty() const { return FImpl->Image.isNull(); }
int TBitmap::Width() const { return FImpl->Image.width(); }
int TBitmap::Height() const { return FImpl->Image.height(); }
void TBitmap::SetWidth(int value) { SetSize(value, Height()); }
void TBitmap::SetHeight(int value) { SetSize(Width(), value); }

void TBitmap::SetSize(int width, int height) {
  // Negative sizes are clamped to 0.
  width = std::max(0, width);
  height = std::max(0, height);
  // An unchanged size returns early, without ending the surface or sending a notice.
  if (width == Width() && height == Height()) return;
  // The surface is ended before its image is replaced, so nothing still paints on the old image.
  FImpl->Surface.End();
  // A zero in either dimension gives a null image. For example, after SetSize(5, 0), Width and
  // Height both read 0 and Empty is true.
  if (width == 0 || height == 0) {
    FImpl->Image = QImage();
  } else {
    QImage img = NewImage(width, height);
    // The old pixels are copied to the top-left corner exactly, alpha included, because of the
    // Source mode. A larger size shows white beyond them; a smaller size crops them.
    if (!FImpl->Image.isNull()) {
      QPainter p(&img);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, FImpl->Image);
    }
    FImpl->Image = img;
  }
  Changed();
}

void TBitmap::Assign(TPersistent* source) {
  if (auto* b = dynamic_cast<TBitmap*>(source)) {
    // Without this check, a bitmap assigned to itself would end its surface and copy its image for
    // nothing.
    if (b == this) return;
    FImpl->Surface.End();
    // The copy is deep, so later drawing on either bitmap does not reach the other.
    FImpl->Image = b->FImpl->Image.copy();
    FPixelFormat = b->FPixelFormat;
    FTransparentMode = b->FTransparentMode;
    FTransparentColor = b->FTransparentColor;
    TGraphic::SetTransparent(b->Transparent());
    Changed();
    return;
  }
  // Assigning nullptr empties the bitmap.
  if (source == nullptr) {
    SetSize(0, 0);
    return;
  }
  TGraphic::Assign(source);
}

TColor TBitmap::TransparentColor() const {
  // In tmFixed mode with clDefault set, the auto rule below applies.
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (Empty()) return clDefault;
  // The pixel is read at x 0 on the last row, which is the bottom-left corner.
  return qtui::FromQRgb(FImpl->Image.pixel(0, FImpl->Image.height() - 1));
}

void TBitmap::SetTransparentColor(TColor value) {
  FTransparentColor = value;
  // Setting clDefault reverts to automatic mode; any other colour fixes it.
  FTransparentMode = value == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
  FTransparentMode = value;
  Changed();
}

void TBitmap::LoadFromBytes(const void* data, std::size_t size) {
  qtui::EnsureApplication();
  QImage img;
  // The format is detected from the bytes. On failure this throws while the bitmap is still
  // unchanged.
  if (!img.loadFromData(static_cast<const uchar*>(data), static_cast<int>(size)))
    throw EInvalidGraphic("Bitmap image is not valid");
  // Images with alpha are kept as premultiplied ARGB; all others are converted to the canvas's own
  // format.
  img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : kImageFormat);
  FImpl->Surface.End();
  FImpl->Image = img;
  Changed();
}

std::string TBitmap::SaveToBytes() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // An empty bitmap saves as an empty byte string.
  if (!FImpl->Image.isNull()) {
    QImageWriter writer(&buffer, "BMP");
    // Alpha is dropped for the BMP output by converting to the format without alpha.
    writer.write(FImpl->Image.hasAlphaChannel() ? FImpl->Image.convertToFormat(kImageFormat) : FImpl->Image);
  }
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
  if (Empty()) return;
  // Handle creates the destination device context and selects the canvas's objects into it before
  // painting.
  HDC dc = canvas->Handle();
  if (!dc) return;
  QPainter* p = dc->P();
  // A device context without a painter draws nothing.
  if (!p) return;
  const QImage& src = FImpl->Image;
  QImage chunk;
  if (Transparent()) {
    // Leave the transparent colour's pixels out.
    QRgb key = qtui::ToQColor(TransparentColor()).rgb() | 0xFF000000u;
    chunk = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < chunk.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(chunk.scanLine(y));
      for (int x = 0; x < chunk.width(); ++x)
        if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  } else if (src.hasAlphaChannel()) {
    // Images with alpha blend over the destination, and CopyMode is ignored.
    chunk = src;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  } else {
    chunk = src.copy();  // the destination may be this bitmap's own canvas
    // Only the four copy modes listed map to raster operations; every other mode copies the pixels
    // as they are.
    unsigned mode = canvas->CopyMode();
    p->setCompositionMode(mode == SRCCOPY     ? QPainter::CompositionMode_Source
                          : mode == SRCAND    ? QPainter::RasterOp_SourceAndDestination
                          : mode == SRCPAINT  ? QPainter::RasterOp_SourceOrDestination
                          : mode == SRCINVERT ? QPainter::RasterOp_SourceXorDestination
                                              : QPainter::CompositionMode_Source);
  }
  // The image is stretched to fill the whole target rectangle.
  p->drawImage(qtui::ToQ(rect), chunk);
  dc->AfterDraw();
}

void TBitmap::Changed() { TGraphic::Changed(); }

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto b = std::make_unique<TBitmap>();
  // Assign does not change its source, so removing const here keeps Clone const.
  b->Assign(const_cast<TBitmap*>(this));
  return b;
}

QImage& qtui::BitmapImage(TBitmap* bitmap) { return bitmap->Impl()->Image; }
TSurface& qtui::BitmapSurface(TBitmap* bitmap) { return bitmap->Impl()->Surface; }

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Assign(TPersistent* source) {
  // A picture's graphic is copied; a picture that is empty empties this one.
  if (auto* p = dynamic_cast<TPicture*>(source)) {
    SetGraphic(p->Graphic());
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(g);
    return;
  }
  // Assigning nullptr empties the picture.
  if (!source) {
    SetGraphic(nullptr);
    return;
  }
  TPersistent::Assign(source);
}

void TPicture::SetGraphic(TGraphic* value) {
  if (!value) {
    FGraphic.reset();
    GraphicChanged(this);
    return;
  }
  // The picture always holds its own copy, never the caller's graphic.
  std::unique_ptr<TGraphic> copy = value->Clone();
  // A kind that cannot clone itself is held as a bitmap that TBitmap::Assign builds from it.
  if (!copy) {
    auto b = std::make_unique<TBitmap>();
    b->Assign(value);
    copy = std::move(b);
  }
  Take(std::move(copy));
}

void TPicture::Take(std::unique_ptr<TGraphic> graphic) {
  // The graphic's changes are forwarded as the picture's OnChange.
  graphic->OnChange = [this](TObject* s) { GraphicChanged(s); };
  FGraphic = std::move(graphic);
  GraphicChanged(this);
}

template <class T>
T* TPicture::As() {
  auto* g = dynamic_cast<T*>(FGraphic.get());
  // A graphic of another kind is destroyed and replaced by a new empty one without an OnChange
  // notice.
  if (!g) {
    auto made = std::make_unique<T>();
    made->OnChange = [this](TObject* s) { GraphicChanged(s); };
    g = made.get();
    FGraphic = std::move(made);
  }
  return g;
}

TBitmap* TPicture::Bitmap() { return As<TBitmap>(); }
TMetafile* TPicture::Metafile() { return As<TMetafile>(); }
TIcon* TPicture::Icon() { return As<TIcon>(); }

void TPicture::LoadFromFile(const AnsiString& fileName) {
  std::string bytes = ReadWholeFile(fileName);
  LoadFromBytes(bytes.data(), bytes.size());
}

// An empty picture writes no file at all.
void TPicture::SaveToFile(const AnsiString& fileName) const {
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::LoadFromBytes(const void* data, std::size_t size) {
  // The kind comes from the bytes themselves, not from a file name.
  std::unique_ptr<TGraphic> g;
  // The kind is chosen from the bytes before loading.
  if (IsMetafileData(data, size))
    g = std::make_unique<TMetafile>();
  else if (IsIconData(data, size))
    g = std::make_unique<TIcon>();
  else
    g = std::make_unique<TBitmap>();
  // If loading throws, Take is never reached, so the previous graphic stays in place.
  g->LoadFromBytes(data, size);
  Take(std::move(g));
}

void TPicture::GraphicChanged(TObject*) {
  if (OnChange) OnChange(this);
}

// ---- TFont in a component stream -----------------------------------------------------------------------

void TFont::DefineProperties(TFiler* Filer) {
  // The names follow TFontPitch's order, so the enum value serves as the index.
  static const char* const kPitches[] = {"fpDefault", "fpVariable", "fpFixed"};
  // Each reader goes through its setter, so a loaded value drops the cached handle and notifies
  // the font's listeners.
  Filer->DefineProperty(
      "Charset", [this](TReader* r) { SetCharset(static_cast<TFontCharset>(r->ReadInt())); },
      [this](TWriter* w) { w->WriteInteger(FCharset); }, true);
  Filer->DefineProperty(
      "Color", [this](TReader* r) { SetColor(static_cast<TColor>(r->ReadInt())); },
      [this](TWriter* w) { w->WriteInteger(static_cast<int>(FColor)); }, true);
  Filer->DefineProperty(
      "Height", [this](TReader* r) { SetHeight(r->ReadInt()); }, [this](TWriter* w) { w->WriteInteger(FHeight); },
      true);
  Filer->DefineProperty(
      "Name", [this](TReader* r) { SetName(r->ReadString()); }, [this](TWriter* w) { w->WriteString(FName); }, true);
  // The pitch is written only when it is not fpDefault; the other properties are always written.
  Filer->DefineProperty(
      "Pitch",
      [this](TReader* r) { SetPitch(static_cast<TFontPitch>(r->ReadEnum(kPitches))); },
      [this](TWriter* w) { w->WriteEnum(FPitch, kPitches); }, FPitch != fpDefault);
  static const char* const kStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
  Filer->DefineProperty(
      "Style",
      [this](TReader* r) {
        TFontStyles styles;
        // Names match case-insensitively, and a name that is not a style aborts the read with
        // EReadError.
        for (const AnsiString& m : r->ReadSet()) {
          int found = -1;
          for (int i = 0; i < 4; ++i)
            if (SameText(m, kStyles[i])) found = i;
          if (found < 0) throw EReadError("Invalid property value");
          styles << static_cast<TFontStyle>(found);
        }
        SetStyle(styles);
      },
      [this](TWriter* w) {
        std::vector<AnsiString> members;
        // Members are written in enum order, so reading and writing again gives the same text.
        for (int i = 0; i < 4; ++i)
          if (FStyle.Contains(static_cast<TFontStyle>(i))) members.push_back(kStyles[i]);
        w->WriteSet(members);
      },
      true);
}
