// The engine's tool buttons: TfrSpeedButton (a flat or raised push button with a glyph and a
// caption that can latch down in a group, and shows its glyph in grey tones until the mouse is
// over it when GrayedInactive), TfrTBButton (a flat one that aligns itself to its tool bar) and
// TfrTBSeparator.
//
// The images of a glyph's states are made once and kept in image lists shared by every button
// with glyphs of the same size: the one TGlyphCache holds a TGlyphList per size; each button
// draws through its TButtonGlyph.
//
// A glyph bitmap holds 1 to 4 images side by side: up, disabled, down, exclusive (latched). Its
// transparent colour is olive (008080) until the bitmap gives its own (the bottom-left pixel).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/ui/Buttons.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/ImgList.h"

// The button states; the fifth one shows the glyph in grey tones.
constexpr int frStateCount = 5;
constexpr int bsGrey = 4;

// An image list of one image size whose slots are taken and freed one by one: adding takes the
// first free slot (the list grows by one slot when none is free).
class TGlyphList : public TImageList {
 public:
  TGlyphList(int AWidth, int AHeight);
  // Puts the image into a free slot with the pixels of MaskColor transparent (clDefault: the
  // bottom-left pixel's colour); the slot's index.
  int AddMasked(TBitmap* Image, TColor MaskColor);
  // Frees the slot.
  void Delete(int Index);
  // Slots in use.
  int Count() const { return FCount; }

 private:
  std::vector<bool> FUsed;
  int FCount = 0;
};

// The glyph lists by size.
class TGlyphCache {
 public:
  // The last list of that size, made when there is none.
  TGlyphList* GetList(int AWidth, int AHeight);
  // A list with no slot in use is freed.
  void ReturnList(TGlyphList* List);
  bool Empty() const { return FLists.empty(); }
  int ListCount() const { return static_cast<int>(FLists.size()); }

 private:
  std::vector<std::unique_ptr<TGlyphList>> FLists;
};

// The one cache of the program's glyphs (nullptr while no TButtonGlyph exists).
TGlyphCache* frGlyphCache();

// The grey of a pixel in the grey state: the transparent colour and the button face stay, any
// other colour becomes the grey of its luminance (77 R + 150 G + 29 B) / 256.
TColor frGreyPixel(TColor Pixel, TColor Transparent, TColor Face);
// The number of glyphs a bitmap holds: its width over its height when that is a whole number
// from 1 to 4, else 1 (also for a bitmap without height).
int frGlyphCountOf(int Width, int Height);

// Where the glyph and the caption go in a button's client rectangle. Sizes of 0 mean no glyph
// or no caption; Margin and Spacing -1 mean automatic.
struct TfrButtonLayoutResult {
  TPoint GlyphPos;
  TRect TextBounds;
};
TfrButtonLayoutResult frCalcButtonLayout(const TRect& Client, TPoint Offset, TSize Glyph, TSize Text,
                                         TButtonLayout Layout, int Margin, int Spacing);

class TButtonGlyph {
 public:
  TButtonGlyph();
  ~TButtonGlyph();
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  TBitmap* Glyph() const { return FOriginal.get(); }
  // Takes a copy of the bitmap: drops the images made, takes its transparent colour and the
  // number of glyphs it holds (frGlyphCountOf).
  void SetGlyph(TBitmap* Value);
  int NumGlyphs() const { return FNumGlyphs; }
  // 1 to 4; above 4 is 4, 0 or less is ignored.
  void SetNumGlyphs(int Value);
  TColor TransparentColor() const { return FTransparentColor; }

  // The image of a state (bsUp, bsDisabled, bsDown, bsExclusive, bsGrey) in the glyph list,
  // made when first asked for; -1 for a bitmap without width or height.
  int ImageIndex(int State);
  TGlyphList* GlyphList() const { return FGlyphList; }
  // Drops the images made (a change of the bitmap or of the system colours).
  void Invalidate();

  // Draws glyph and caption into Client by the layout; returns where the caption went.
  TRect Draw(TCanvas* Canvas, const TRect& Client, TPoint Offset, const AnsiString& Caption,
             TButtonLayout Layout, int Margin, int Spacing, int State, bool Transparent);

  // Runs when the bitmap changes (the button repaints).
  std::function<void()> OnChange;

 private:
  void DrawGlyph(TCanvas* Canvas, TPoint Pos, int State, bool Transparent);
  void DrawCaption(TCanvas* Canvas, const AnsiString& Caption, const TRect& Bounds, int State);
  std::unique_ptr<TBitmap> FOriginal;
  TGlyphList* FGlyphList = nullptr;
  int FIndexes[frStateCount] = {-1, -1, -1, -1, -1};
  TColor FTransparentColor = clOlive;
  int FNumGlyphs = 1;
};

class TfrSpeedButton : public TGraphicControl {
 public:
  explicit TfrSpeedButton(TComponent* AOwner);
  ~TfrSpeedButton() override;

  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool Down() const { return FDown; }
  // Refused (stays false) without a group; a down button goes up only with AllowAllUp.
  void SetDown(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TBitmap* Glyph() const { return FGlyph.Glyph(); }
  void SetGlyph(TBitmap* Value) { FGlyph.SetGlyph(Value); }
  int NumGlyphs() const { return FGlyph.NumGlyphs(); }
  void SetNumGlyphs(int Value) { FGlyph.SetNumGlyphs(Value); }
  bool GrayedInactive() const { return FGrayedInactive; }
  void SetGrayedInactive(bool Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  // Values below -1 are refused.
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  // The state the button is in and the one the last paint used.
  int State() const { return FState; }
  int PaintedState() const { return FPaintedState; }
  bool MouseInControl() const { return FMouseInControl; }
  TButtonGlyph& GlyphObject() { return FGlyph; }
  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Dispatch(TMessage& Message) override;

 private:
  void UpdateExclusive();
  void UpdateTracking();
  void PaintOn(TCanvas* Canvas, const TRect& Client);
  TButtonGlyph FGlyph;
  int FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;
  bool FFlat = false;
  bool FGrayedInactive = true;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  int FState = bsUp;
  int FPaintedState = bsUp;
  bool FDragging = false;
  bool FMouseInControl = false;
};

// A flat speed button of a tool bar.
class TfrTBButton : public TfrSpeedButton {
 public:
  explicit TfrTBButton(TComponent* AOwner);
  void SetParent(TWinControl* AParent) override;
};

// A gap between tool-bar buttons, with a groove when DrawBevel.
class TfrTBSeparator : public TGraphicControl {
 public:
  explicit TfrTBSeparator(TComponent* AOwner);
  bool DrawBevel() const { return FDrawBevel; }
  void SetDrawBevel(bool Value);
  void SetParent(TWinControl* AParent) override;

 protected:
  void Paint() override;

 private:
  bool FDrawBevel = true;
};

// The alignment a tool-bar control takes on a panel: top when the panel's own parent is aligned
// left or right (a vertical tool bar), left otherwise.
TAlign frToolBarAlign(TWinControl* Panel);
