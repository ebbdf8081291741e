// Colours, fonts, pens, brushes, the drawing surface TCanvas, and raster images (TBitmap,
// TPicture).
//
// A TCanvas draws through a device context (HDC): a painter with the objects selected into it
// (font, pen, brush), text and background colours, background mode, drawing mode, origin and
// clip region. The canvas selects its Font, Pen and Brush into its device context when an
// operation needs them, so code may mix canvas calls with the device-context functions of
// framework/Gdi.h on Canvas->Handle(). Coordinates are pixels; rectangles exclude their right
// and bottom edges; a line drawn by LineTo excludes its end point.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/ui/Messages.h"
#include "framework/base/Set.h"
#include "framework/base/Types.h"

// ---- Colours ---------------------------------------------------------------------------------------
// A TColor is 0x00BBGGRR, or 0xFF000000 + a system colour index, or one of the special values.
using TColor = std::int32_t;

constexpr TColor SysColor(int index) {
  return static_cast<TColor>(0xFF000000u | static_cast<unsigned>(index));
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SysColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SysColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SysColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SysColor(COLOR_MENU);
constexpr TColor clWindow = SysColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SysColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SysColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SysColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SysColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SysColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SysColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SysColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SysColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SysColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SysColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SysColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SysColor(COLOR_INFOBK);
constexpr TColor clHotLight = SysColor(COLOR_HOTLIGHT);

constexpr TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

// The colour of a system colour index in the fixed classic scheme the program paints with (the
// same on every machine, so that layouts and comparisons of colours do not vary); 0 for an
// unknown index.
COLORREF GetSysColor(int index);
// A system colour resolved to its RGB value; any other colour (clNone, clDefault included)
// unchanged.
TColor ColorToRGB(TColor color);
// Changes colours of the scheme (count pairs of index and 0x00BBGGRR value) and sends the change
// notice: every top-level form gets WM_SYSCOLORCHANGE, which reaches each of its controls as
// CM_SYSCOLORCHANGE (and repaints them); then the handlers added below run, in the order added.
bool SetSysColors(int count, const int* indexes, const COLORREF* colors);
// For process-wide objects that keep things drawn in system colours (bitmap caches): handler runs
// on every change until removed by the id returned.
int AddSysColorChangeHandler(std::function<void()> handler);
void RemoveSysColorChangeHandler(int id);

// ---- Graphics objects ------------------------------------------------------------------------------
class TCanvas;
class TBitmap;

class TGraphicsObject : public TPersistent {
 public:
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = Byte;

// A font by name, size and style. Size is in points and Height in pixels (negative: the
// character height without internal leading; positive: the cell height); the two are tied by
// PixelsPerInch (Height = -Size * PixelsPerInch / 72, rounded). Orientation turns text drawn
// with TextOut/ExtTextOut by tenths of a degree, counter-clockwise.
class TFont : public TGraphicsObject {
 public:
  TFont();
  ~TFont() override;
  void Assign(TPersistent* source) override;

  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& value);
  int Size() const;
  void SetSize(int value);
  int Height() const { return FHeight; }
  void SetHeight(int value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch value);
  int Orientation() const { return FOrientation; }
  void SetOrientation(int value);
  // Changing the density keeps Height (and so changes Size), as a font moved to a printer does.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int value) { FPixelsPerInch = value > 0 ? value : 96; }
  // The font object of this description; valid until the font changes.
  HFONT Handle() const;
  // Same description (name, height, style, charset, pitch, orientation) and colour.
  bool SameAs(const TFont& other) const;
  // Kept in a component stream: Charset, Color, Height, Name, Pitch, Style.
  void DefineProperties(TFiler* Filer) override;

 protected:
  void Changed() override;

 private:
  AnsiString FName = "MS Sans Serif";
  int FHeight = -11;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  int FOrientation = 0;
  int FPixelsPerInch = 96;
  mutable HFONT FHandle = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};

class TPen : public TGraphicsObject {
 public:
  void Assign(TPersistent* source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  int Width() const { return FWidth; }
  void SetWidth(int value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode value);
  // The pen object of this description. SetHandle takes over a pen made by CreatePen or
  // ExtCreatePen, with its end caps and joins (a geometric pen with flat ends and mitre joins for
  // wide grid lines); setting Color, Width or Style afterwards makes a plain pen again.
  HPEN Handle() const;
  void SetHandle(HPEN value);

 private:
  void MakeCosmetic();
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
  bool FGeometric = false;
  unsigned FEndCap = PS_ENDCAP_ROUND;
  unsigned FJoin = PS_JOIN_ROUND;
};

enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

// A fill: a colour with a hatch style, or a pattern bitmap (not owned) tiled from the origin.
class TBrush : public TGraphicsObject {
 public:
  void Assign(TPersistent* source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle value);
  TBitmap* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* value);

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  TBitmap* FBitmap = nullptr;
};

// ---- Canvas ------------------------------------------------------------------------------------------
class TGraphic;

class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;

  // The device context, created on demand by the kind of canvas (a bitmap's, a control's);
  // nullptr when this canvas cannot create one. SetHandle adopts a device context owned by
  // someone else (nullptr releases it); the canvas then selects its objects into it on use.
  HDC Handle();
  void SetHandle(HDC value);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* value) { FFont->Assign(value); }
  TPen* Pen() const { return FPen.get(); }
  void SetPen(TPen* value) { FPen->Assign(value); }
  TBrush* Brush() const { return FBrush.get(); }
  void SetBrush(TBrush* value) { FBrush->Assign(value); }
  TPoint PenPos();
  void SetPenPos(TPoint value) { MoveTo(value.X, value.Y); }
  // A ternary raster operation (SRCCOPY, SRCPAINT, ...) used by CopyRect and Draw.
  unsigned CopyMode() const { return FCopyMode; }
  void SetCopyMode(unsigned value) { FCopyMode = value; }
  // The bounds of the current clip region, in logical coordinates.
  TRect ClipRect();

  TColor Pixels(int x, int y);
  void SetPixel(int x, int y, TColor color);

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const std::vector<TPoint>& points);
  void Polygon(const std::vector<TPoint>& points);  // outlined with the pen, filled with the brush
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  // Inverts a dotted frame; drawing it twice restores the pixels.
  void DrawFocusRect(const TRect& r);

  // Text in 1251. TextOut paints the text's background with the brush colour unless the brush
  // is bsClear, and moves PenPos to the end of the text. TextRect clips to the rectangle and
  // fills it with the brush unless the brush is bsClear.
  void TextOut(int x, int y, std::string_view text);
  void TextRect(const TRect& r, int x, int y, std::string_view text);
  int TextWidth(std::string_view text);
  int TextHeight(std::string_view text);
  TSize TextExtent(std::string_view text);

  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& r, TGraphic* graphic);
  // Copies (stretching when the sizes differ) with CopyMode.
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);

  // Deselects the objects from the device context, so that the next operation selects them again.
  void Refresh();

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Makes FHandle for canvases that own their device context (bitmap, control outside painting).
  virtual void CreateHandle() {}
  // Releases a device context this canvas created; called by the owner when it must go.
  void FreeOwnedHandle();
  void SetOwnedHandle(HDC value);
  virtual void Changing();
  virtual void Changed();

 private:
  enum StateItem { HandleValid, FontValid, PenValid, BrushValid };
  void RequiredState(Set<StateItem> required);
  void ObjectChanged(StateItem which);

  HDC FHandle = nullptr;
  bool FOwnsHandle = false;
  Set<StateItem> FState;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  unsigned FCopyMode;
};

// ---- Images ------------------------------------------------------------------------------------------
class TGraphic : public TPersistent {
 public:
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int value) = 0;
  virtual void SetHeight(int value) = 0;
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool value);

  // Files and memory in any raster format the platform reads (BMP, PNG, JPEG, GIF, ICO);
  // EInvalidGraphic "Invalid graphic format" when the bytes are none of them, EFOpenError when
  // the file cannot be read.
  void LoadFromFile(const AnsiString& fileName);
  virtual void SaveToFile(const AnsiString& fileName) const;
  virtual void LoadFromBytes(const void* data, std::size_t size) = 0;
  // The image as a BMP file's bytes.
  virtual std::string SaveToBytes() const = 0;

  TNotifyEvent OnChange;

  // A new graphic of the same kind holding a copy of this one (TPicture keeps its own copy);
  // nullptr for a kind that cannot copy itself, which a picture then holds as a bitmap.
  virtual std::unique_ptr<TGraphic> Clone() const { return nullptr; }

 protected:
  friend class TCanvas;
  virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
  virtual void Changed();

 private:
  bool FTransparent = false;
};

BR_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
BR_DECLARE_EXCEPTION(EOutOfResources, Exception)

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };
enum TTransparentMode { tmAuto, tmFixed };

// A raster image in memory with its own canvas. A new or enlarged bitmap is white. When
// Transparent, Draw leaves the pixels of TransparentColor out (tmAuto: the colour of the
// bottom-left pixel).
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;
  void Assign(TPersistent* source) override;

  TCanvas* Canvas();
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  void SetSize(int width, int height);
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat value) { FPixelFormat = value; }
  bool Monochrome() const { return FPixelFormat == pf1bit; }
  TColor TransparentColor() const;
  void SetTransparentColor(TColor value);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode value);

  void LoadFromBytes(const void* data, std::size_t size) override;
  std::string SaveToBytes() const override;
  std::unique_ptr<TGraphic> Clone() const override;

  // For the framework's own painting code.
  struct TImpl;
  TImpl* Impl() const { return FImpl.get(); }

 protected:
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void Changed() override;

 private:
  std::unique_ptr<TImpl> FImpl;
  std::unique_ptr<TCanvas> FCanvas;
  TPixelFormat FPixelFormat = pfDevice;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = clDefault;
};

// ---- Metafiles and icons -----------------------------------------------------------------------------

// One record of an enhanced metafile, as TMetafile::Records lists them.
struct TMetafileRecord {
  DWORD Type = 0;   // EMR_ record type
  TRect Bounds;     // text output (EMR_EXTTEXTOUTA/W): the text's rectangle in device pixels
  AnsiString Text;  // text output: the text, in 1251
};

// A vector picture. It keeps the bytes it was loaded from (an enhanced metafile, or a Windows
// metafile with or without its placeable header) and gives them back unchanged; drawing plays
// their records into the target rectangle (MetafilePlayer.h). What a TMetafileCanvas recorded
// into it in this run is drawn from the recording itself.
class TMetafile : public TGraphic {
 public:
  TMetafile();
  ~TMetafile() override;
  void Assign(TPersistent* source) override;
  std::unique_ptr<TGraphic> Clone() const override;

  bool Empty() const override;
  // Pixels at 96 per inch: from the file's header (enhanced: its frame; placeable Windows
  // metafile: its box and units per inch), from a recording, or as set.
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  // An enhanced metafile (EMF) rather than a Windows metafile (WMF).
  bool Enhanced() const { return FEnhanced; }
  void Clear();

  // EInvalidGraphic "Invalid metafile" when the bytes are neither kind.
  void LoadFromBytes(const void* data, std::size_t size) override;
  std::string SaveToBytes() const override;
  // The records of an enhanced metafile in file order (empty for a Windows metafile); a damaged
  // record ends the list.
  std::vector<TMetafileRecord> Records() const;

  struct TImpl;

 protected:
  friend class TMetafileCanvas;
  void Draw(TCanvas* canvas, const TRect& rect) override;

 private:
  std::unique_ptr<TImpl> FImpl;  // what a recording left to draw
  std::string FData;
  bool FEnhanced = true;
  int FWidth = 0, FHeight = 0;
};

// A canvas that records into a metafile. Drawing on it goes into a recording measured like the
// reference device (nullptr: the screen) and sized like the metafile (when it has a size); freeing
// the canvas hands the recording to the metafile, replacing what it held. Text output (TextOut,
// TextRect, ExtTextOut and each line of DrawText) is written as EMR_EXTTEXTOUTW records with the
// text's rectangle, after an EMR_HEADER record and before EMR_EOF.
class TMetafileCanvas : public TCanvas {
 public:
  TMetafileCanvas(TMetafile* metafile, HDC referenceDevice);
  ~TMetafileCanvas() override;

 private:
  struct TRecording;
  std::unique_ptr<TRecording> FRecording;
  TMetafile* FMetafile;
};

// An icon. It keeps the bytes of its icon file and gives them back unchanged; drawing shows the
// file's first image, stretched to the rectangle, with its transparent parts left out.
class TIcon : public TGraphic {
 public:
  TIcon();
  ~TIcon() override;
  void Assign(TPersistent* source) override;
  std::unique_ptr<TGraphic> Clone() const override;
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  // EInvalidGraphic "Cannot change the size of an icon".
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  // EInvalidGraphic "Icon image is not valid" for bytes that are no icon file.
  void LoadFromBytes(const void* data, std::size_t size) override;
  std::string SaveToBytes() const override;

  struct TImpl;

 protected:
  void Draw(TCanvas* canvas, const TRect& rect) override;

 private:
  std::unique_ptr<TImpl> FImpl;
  std::string FData;
};

// Holds one graphic: a TMetafile for metafile bytes, a TIcon for icon files, a TBitmap for every
// raster format.
class TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;
  void Assign(TPersistent* source) override;

  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(TGraphic* value);  // copies the graphic; nullptr empties the picture
  // The picture as a bitmap, metafile or icon; a picture holding another kind (or none) is
  // emptied into a new empty graphic of the kind asked for.
  TBitmap* Bitmap();
  TMetafile* Metafile();
  TIcon* Icon();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName) const;
  void LoadFromBytes(const void* data, std::size_t size);

  TNotifyEvent OnChange;

 private:
  void GraphicChanged(TObject* sender);
  void Take(std::unique_ptr<TGraphic> graphic);
  template <class T>
  T* As();
  std::unique_ptr<TGraphic> FGraphic;
};
