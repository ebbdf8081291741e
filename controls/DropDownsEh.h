// Drop-down windows: the small top-level windows that edits and grid cells open under (or above)
// themselves: a month calendar, a list box, the recently-used list, the calculator
// (CalculatorEh.h). This unit holds their shared rules: where a drop-down goes on the screen,
// the resize grip in its corner, how it closes.
//
// A drop-down is created hidden by its owner (the edit, or the grid's editor), placed by
// DropDownWindowEh or CalcDropDownBoundsEh, shown without activation, and hidden again by the
// owner's CloseUp. It never takes the focus: the owner keeps it and forwards the keys the
// drop-down needs. A drop-down that wants to close (Enter, Escape, a click, the focus leaving)
// asks its Owner's IDropDownOwnerEh and does nothing when the owner does not offer it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/ui/ComCtrls.h"
#include "framework/ui/Controls.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/StdCtrls.h"

// What the owner of a drop-down window offers it.
class IDropDownOwnerEh {
 public:
  virtual ~IDropDownOwnerEh() = default;
  virtual void CloseUp(bool Accept) = 0;
};

// Sent to a drop-down after it was placed: WParam is the side the window opened on or moved to
// (0 left, 1 right, 2 top, 3 bottom), for the grip to move to the free corner.
constexpr Cardinal WM_SIZEGRIPSIDEEH = WM_USER + 100;  // 1124
// Posted by a drop-down to itself when the focus went elsewhere: it closes without accepting.
constexpr Cardinal WM_POPUPCLOSEUPEH = WM_USER + 101;  // 1125

enum TDropDownAlign { daLeft, daRight, daCenter };

// ---- Placement ---------------------------------------------------------------------------------------
// Where a drop-down goes and what it is told.
struct TDropDownBoundsEh {
  TPoint Pos;     // top-left in screen coordinates
  int Width = 0;  // the drop-down's new width and height
  int Height = 0;
  std::vector<int> Sides;  // the WM_SIZEGRIPSIDEEH sides, in the order they are sent
};

// Places a drop-down of Size beside OwnerRect (screen coordinates) within WorkArea: below when
// it fits, else above when it fits there, else on the larger side, shortened to the space
// there but never below MinHeight; aligned to the owner's left edge, right edge or centre; never
// wider than the work area and moved back inside it sideways.
TDropDownBoundsEh CalcDropDownBoundsEh(const TRect& OwnerRect, TSize Size, TDropDownAlign Align,
                                       const TRect& WorkArea, int MinHeight = 1);
// The work area of the monitor nearest a rectangle; tests replace it (an empty function restores
// the monitors'). Returns the previous one.
using TDropDownWorkAreaEh = std::function<TRect(const TRect& OwnerRect)>;
TDropDownWorkAreaEh SetDropDownWorkAreaEh(TDropDownWorkAreaEh WorkArea);
TRect DropDownWorkAreaEh(const TRect& OwnerRect);
// Applies the placement to a drop-down: its Width and Height may change, it receives the side
// messages; returns the top-left point. MinHeight as above.
TPoint CalcDropDownBoundsEh(const TRect& OwnerRect, TWinControl* DropDown, TDropDownAlign Align,
                            int MinHeight = 1);
// The same beside Control (its bounds through its parent to the screen).
TPoint DropDownWindowEh(TControl* Control, TWinControl* DropDown, TDropDownAlign Align, int MinHeight = 1);

// Shows a drop-down with its top-left at Pos (screen coordinates) over the other windows, without
// activating it; its windowed children show with it.
void ShowDropDownEh(TWinControl* DropDown, TPoint Pos);
// Hides a drop-down and lets go of the mouse when the drop-down or one of its parts holds it.
void HideDropDownEh(TWinControl* DropDown);

// ---- The drop-down's window ------------------------------------------------------------------------------
// A window of its own on the screen (its Left and Top are screen coordinates) that does not show
// in the task bar and saves what it covers; a single border when not 3-D (the 3-D frame is
// painted by the drop-down in its non-client area).
void SetDropDownWindowParamsEh(TCreateParams& Params, bool Ctl3D);
// WM_NCCALCSIZE: the client rectangle R (nullptr: nothing) inset by the frame's BorderWidth on
// every side, never turned inside out.
void InsetDropDownClientEh(TRect* R, int BorderWidth);
// WM_NCPAINT: DrawBorder paints the frame on DC, or on the window's own device context when the
// message brought none (nothing before the window exists).
void PaintDropDownFrameEh(TWinControl* DropDown, HDC DC, const std::function<void(HDC)>& DrawBorder);

// ---- Size grip ---------------------------------------------------------------------------------------
// The triangle in a corner of a drop-down that resizes it; dragging keeps the drop-down within
// the work area.
class TSizeGripEh : public TCustomControl {
 public:
  explicit TSizeGripEh(TComponent* AOwner);
  // The corner: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  // The grip is a triangle (else its whole square).
  bool TriangleWindow() const { return FTriangleWindow; }
  void SetTriangleWindow(bool Value);
  // Whether the grip's window shows; writing shows or hides it.
  bool Visible() const;
  void SetVisible(bool Value);
  // Moves to the corner of the parent's client area.
  void UpdatePosition();
  // The corner after the drop-down opened on or moved to a side (WM_SIZEGRIPSIDEEH).
  void ChangePosition(int Side);
  // The corner a grip at Position goes to for Side.
  static int PositionForSide(int Position, int Side);
  // The corners of the triangle for a grip of W x H at Position.
  static std::vector<TPoint> TrianglePoints(int Position, int W, int H);

  // After the user resized the parent.
  TNotifyEvent OnParentResized;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void Dispatch(TMessage& Message) override;
  virtual void ParentResized();

 private:
  void UpdateWindowRegion();
  TPoint FInitScreenMousePos;
  TPoint FOldMouseMovePos;
  int FParentRect[4] = {0, 0, 0, 0};  // width, height, client width, client height at the press
  bool FInternalMove = false;
  int FPosition = 2;
  bool FTriangleWindow = true;
};

// ---- Calendar ------------------------------------------------------------------------------------------
// A month calendar that drops down under a date edit. A click on a date accepts it; Enter
// accepts, Escape does not; a click outside it, or the focus leaving for another window, closes
// it without accepting.
class TPopupMonthCalendarEh : public TMonthCalendar {
 public:
  explicit TPopupMonthCalendarEh(TComponent* AOwner);
  int BorderWidth() const { return FBorderWidth; }
  // The size the calendar needs to show a whole month, with its border.
  TSize RequiredSize();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void Dispatch(TMessage& Message) override;
  virtual void DrawBorder(HDC DC);
  void CloseUp(bool Accept);

 private:
  int FBorderWidth = 0;
};

using TListGetImageIndexEventEh = std::function<void(TObject* Sender, int ItemIndex, int& ImageIndex)>;

// ---- List box --------------------------------------------------------------------------------------------
// The list a combo box drops down: whole rows only, an optional image column, a size grip, an
// incremental search on typed characters, the row under the mouse selected as it moves. It never
// takes the focus.
class TPopupListboxEh : public TCustomListBox {
 public:
  explicit TPopupListboxEh(TComponent* AOwner);
  ~TPopupListboxEh() override;
  bool CanFocus() const override { return false; }
  // Heights: whole rows (at least one) plus the border.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  int RowCount() const { return FRowCount; }
  void SetRowCount(int Value);
  // The frame's height (both sides).
  int BorderHeight();
  // The line height of the list's font on the screen.
  int TextHeight();
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value) { FImages = Value; }
  // Rows taken from another list (not owned; nullptr: the list's own Items).
  TStrings* ListItems() const { return FListItems; }
  void SetListItems(TStrings* Value);
  TSizeGripEh* SizeGrip() const { return FSizeGrip; }
  // Set when the list was resized while open (by its grip).
  bool SizeGripResized() const { return FSizeGripResized; }
  void SetSizeGripResized(bool Value) { FSizeGripResized = Value; }
  // The text typed for the incremental search.
  const AnsiString& SearchText() const { return FSearchText; }

  TListGetImageIndexEventEh OnGetImageIndex;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void KeyPress(char& Key) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void Dispatch(TMessage& Message) override;
  virtual void DrawBorder(HDC DC);
  void GetItemData(TWinControl* Control, int Index, AnsiString& Data);

  int FBorderWidth = 0;

 private:
  TCustomImageList* FImages = nullptr;
  TSizeGripEh* FSizeGrip;
  bool FSizeGripResized = false;
  int FRowCount = 0;
  TPoint FMousePos{-1, -1};
  AnsiString FSearchText;
  DWORD FSearchTickCount = 0;
  TStrings* FListItems = nullptr;
};

// ---- Recently-used list ------------------------------------------------------------------------------
// The list of remembered texts that an edit drops down while the user types; its own scroll bar
// stands beside the grip (the list's window scroll bars never show).
class TMRUListboxEh : public TPopupListboxEh {
 public:
  explicit TMRUListboxEh(TComponent* AOwner);
  TScrollBar* ScrollBar() const { return FScrollBar; }
  // Places the scroll bar beside the grip and shows it when there are more items than rows.
  void UpdateScrollBar();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

 private:
  void ScrollBarWndProc(TMessage& Message);
  TScrollBar* FScrollBar;
  std::function<void(TMessage&)> FScrollBarWndProc;
  bool FUpdating = false;
};

// The owner a drop-down reports to (nullptr when its Owner does not offer it).
IDropDownOwnerEh* DropDownOwnerEh(TComponent* DropDown);
