// Buttons with pictures: TBitBtn (a push button with a glyph and standard kinds) and
// TSpeedButton (a flat tool-style button without a window, which can stay down alone or in a
// group).
#pragma once

#include <memory>

#include "framework/ui/StdCtrls.h"

enum TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// A glyph is a strip of NumGlyphs images (up, disabled, down, exclusive) whose bottom-left
// pixel's colour is transparent.
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* value);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int value);
  // A standard kind sets the caption, the modal result, Default or Cancel and a standard glyph.
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout value);
  int Margin() const { return FMargin; }
  void SetMargin(int value) { FMargin = value; }
  int Spacing() const { return FSpacing; }
  void SetSpacing(int value) { FSpacing = value; }
  void Click() override;

 protected:
  void UpdateLook() override;

 private:
  std::unique_ptr<TBitmap> FGlyph;
  int FNumGlyphs = 1;
  TBitBtnKind FKind = bkCustom;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
};

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* value);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int value);
  // Buttons of one GroupIndex (> 0) on a parent: pressing one puts it down and the others up.
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int value);
  bool Down() const { return FDown; }
  // In a group, a button cannot be put up while no other is down unless AllowAllUp.
  void SetDown(bool value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout value);
  int Margin() const { return FMargin; }
  void SetMargin(int value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int value);
  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Dispatch(TMessage& Message) override;
  // How the button is drawn: bsDown while the left button holds it with the mouse over it,
  // bsExclusive while Down, bsUp otherwise, bsDisabled when disabled (Paint settles that one).
  // Derived buttons may change it (to release the pressed look early); a release with the mouse
  // over the button still clicks.
  TButtonState FState = bsUp;
  bool FDragging = false;  // the left button went down on it and is not released yet
  bool FMouseInControl = false;

 private:
  void UpdateExclusive();
  std::unique_ptr<TBitmap> FGlyph;
  int FNumGlyphs = 1;
  int FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;
  bool FFlat = false;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
};

// Draws one glyph of a strip (index 0 up, 1 disabled, 2 down, 3 exclusive; a missing one falls
// back to the up image, drawn embossed when disabled) with its transparent colour left out.
void DrawButtonGlyph(TCanvas* canvas, TBitmap* glyph, int numGlyphs, TButtonState state, int x, int y);
// Lays out a glyph of glyphSize and a caption of textSize in client: where each goes.
void CalcButtonLayout(const TRect& client, TSize glyphSize, TSize textSize, TButtonLayout layout, int margin,
                      int spacing, TPoint& glyphPos, TRect& textRect);
