// Edit buttons: the buttons at the right edge of an edit (and of a grid cell's editor). Each is
// described by a collection item (TEditButtonEh: its style, glyph, width, short cut, menu and
// events) and shown by a button control (TEditButtonControlEh) that the edit creates and lays
// out. The control paints itself through PaintButtonEh, tells which half of an up-down button
// is pressed, and repeats the press while it is held:
//
//   press ---- OnDown at once ----> held 400 ms ---- OnDown ----> every 100 ms ---- OnDown ...
//     (only up-down buttons repeat; a handler that clears AutoRepeat stops the repetition; the
//      release stops it too)
//
// Dragging from one half of an up-down button to the other releases its pressed look, and the
// release that follows is no click.
//
// TSpeedButtonEh is the same control for forms (the calculator places 23 of them).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/ToolCtrlsEh.h"
#include "framework/base/Classes.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/Menus.h"
#include "framework/ui/Timer.h"

using TButtonClickEventEh = std::function<void(TObject* Sender, bool& Handled)>;
using TButtonDownEventEh =
    std::function<void(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled)>;
using TEditButtonDownEventEh = std::function<void(TObject* Sender, bool TopButton, bool& AutoRepeat)>;

// Alt+Down, the short cut that opens a drop-down.
constexpr TShortCut DropDownShortCutEh = scAlt | 0x28;  // 32808

class TEditButtonControlEh : public TSpeedButton {
 public:
  explicit TEditButtonControlEh(TComponent* AOwner);
  ~TEditButtonControlEh() override;

  // Flat buttons show their edge while active (the edit's border is active).
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  // Held down while the edit's drop-down is open.
  bool AlwaysDown() const { return FAlwaysDown; }
  void SetAlwaysDown(bool Value);
  // Which part is pressed: 0 none, 1 the whole button or the upper half, 2 the lower half.
  int ButtonNum() const { return FButtonNum; }
  TEditButtonStyleEh Style() const { return FStyle; }
  void SetStyle(TEditButtonStyleEh Value);
  // Whether the button is drawn pressed (held by the mouse, or down).
  bool StateDown() const { return FDrawState == bsDown || FDrawState == bsExclusive || Down(); }
  // The timer that repeats presses (made on first use).
  TTimer* RepeatTimer();
  void Click() override;

  // A press of the mouse (TopButton: the upper half, or the whole button); AutoRepeat may be
  // cleared to stop the repetition.
  TEditButtonDownEventEh OnDown;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void UpdateButtonNum(int X, int Y);
  void ResetTimer(Cardinal Interval);
  void TimerTick();

  bool FActive = false;
  bool FAlwaysDown = false;
  int FButtonNum = 0;
  bool FNoClick = false;
  TEditButtonStyleEh FStyle = ebsDropDownEh;
  std::unique_ptr<TTimer> FRepeatTimer;

 private:
  // The look of the press, kept here: held (bsDown) while the mouse presses it and stays over
  // the pressed part, else up; a button that is Down is drawn exclusive.
  TButtonState FDrawState = bsUp;
  bool FTracking = false;
};

// The edit button for forms.
class TSpeedButtonEh : public TEditButtonControlEh {
 public:
  explicit TSpeedButtonEh(TComponent* AOwner);
};

// One edit button as the edit describes it. An item of an edit's EditButtons, or the edit's own
// EditButton (a stand-alone item that remembers its edit).
class TEditButtonEh : public TCollectionItem {
 public:
  explicit TEditButtonEh(TCollection* Collection);
  // A stand-alone button of EditControl.
  explicit TEditButtonEh(TWinControl* EditControl);
  ~TEditButtonEh() override;
  // Copies the menu, glyph, hint, NumGlyphs, short cut, style, visibility, width and events.
  void Assign(TPersistent* Source) override;

  TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* Value);
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* Value);
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& Value);
  // 1 to 4 (other values are brought into that range).
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  TEditButtonStyleEh Style() const { return FStyle; }
  void SetStyle(TEditButtonStyleEh Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // 0 (or less): the default width.
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  // The edit the button belongs to (its collection's edit for an item).
  TWinControl* EditControl() const;

  // A new button control for this button, owned by and placed on the edit.
  virtual TEditButtonControlEh* CreateEditButtonControl();

  TButtonClickEventEh OnClick;
  TButtonDownEventEh OnDown;
  // Set by the edit: a change of the button is reported here instead of to the collection.
  TNotifyEvent OnInternalChange;

 protected:
  void Changed();

 private:
  void Init();
  TWinControl* FEditControl = nullptr;
  TPopupMenu* FDropdownMenu = nullptr;
  std::unique_ptr<TBitmap> FGlyph;
  AnsiString FHint;
  int FNumGlyphs = 1;
  TShortCut FShortCut = 0;
  TEditButtonStyleEh FStyle = ebsDropDownEh;
  bool FVisible = false;
  int FWidth = 0;
};

// A button whose short cut opens a drop-down (Alt+Down).
class TDropDownEditButtonEh : public TEditButtonEh {
 public:
  explicit TDropDownEditButtonEh(TCollection* Collection);
  explicit TDropDownEditButtonEh(TWinControl* EditControl);
};

// A drop-down button that shows by default.
class TVisibleEditButtonEh : public TEditButtonEh {
 public:
  explicit TVisibleEditButtonEh(TCollection* Collection);
  explicit TVisibleEditButtonEh(TWinControl* EditControl);
};

// The extra buttons of an edit.
class TEditButtonsEh : public TCollection {
 public:
  TEditButtonsEh(TWinControl* EditControl, TCollectionItemClass ItemClass = ItemClassOf<TEditButtonEh>());
  TEditButtonEh* Items(int Index) const { return static_cast<TEditButtonEh*>(TCollection::Items(Index)); }
  TEditButtonEh* Add() { return static_cast<TEditButtonEh*>(TCollection::Add()); }
  TWinControl* EditControl() const { return FEditControl; }
  // After every change of the buttons.
  TNotifyEvent OnChanged;

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TWinControl* FEditControl;
};

// ---- Layout --------------------------------------------------------------------------------------------
// What the layout needs of one button.
struct TEditButtonSpecEh {
  bool Visible = false;
  int Width = 0;  // below 1: DefaultWidth
};
// Where the buttons of an edit go, and the row's width and common height.
struct TEditButtonsLayoutEh {
  std::vector<TRect> Controls;
  std::vector<TRect> Separators;
  int ButtonsWidth = 0;
  int ButtonHeight = 0;
};
// Lays the buttons out right to left from Area's right edge, each after a separator (1 pixel
// for a visible button of a flat edit, else none), all as high as the lowest of them: a button
// is as high as the area, or, where the area is higher than one and a half times its width, as
// high as it is wide (flat: one and a half times). Without a visible button the height is the
// area's.
TEditButtonsLayoutEh LayoutEditButtonsEh(const std::vector<TEditButtonSpecEh>& Buttons, bool Flat,
                                         const TRect& Area, int DefaultWidth);
