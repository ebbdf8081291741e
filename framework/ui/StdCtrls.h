// The standard controls: labels, group boxes, buttons, check boxes, radio buttons, single- and
// multi-line edits, combo boxes, list boxes and scroll bars.
//
// Labels and group boxes paint themselves; the list box paints itself too (so that its items
// can be drawn by the program, or asked for on demand when it is virtual). The others stand on
// the platform's own widgets, which do the typing, clicking and drawing, while the control
// keeps the state the program reads and raises its events.
//
// Text is code page 1251 throughout; MaxLength and selections count its characters.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/ui/Controls.h"
#include "framework/ui/Graphics.h"

class TBasicAction;
class TBasicActionLink;

// Window styles of edits and buttons (CreateParams) and EM_SETMARGINS flags.
enum : unsigned {
  ES_LEFT = 0x0000,
  ES_CENTER = 0x0001,
  ES_RIGHT = 0x0002,
  ES_MULTILINE = 0x0004,
  ES_UPPERCASE = 0x0008,
  ES_LOWERCASE = 0x0010,
  ES_PASSWORD = 0x0020,
  ES_AUTOVSCROLL = 0x0040,
  ES_AUTOHSCROLL = 0x0080,
  ES_NOHIDESEL = 0x0100,
  ES_READONLY = 0x0800,
  ES_WANTRETURN = 0x1000,
  BS_PUSHBUTTON = 0x0000,
  BS_DEFPUSHBUTTON = 0x0001,
  EC_LEFTMARGIN = 0x0001,
  EC_RIGHTMARGIN = 0x0002,
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };
enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll
};

enum TOwnerDrawStateItem {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect,
  odReserved1,
  odReserved2,
  odComboBoxEdit
};
using TOwnerDrawState = Set<TOwnerDrawStateItem>;

using TDrawItemEvent =
    std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;
using TLBGetDataEvent = std::function<void(TWinControl* Control, int Index, AnsiString& Data)>;
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// ---- Label ----------------------------------------------------------------------------------------------
class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* AOwner);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  // Paints the parent's background when true (default false: the label's Color).
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  // '&' marks the next character as the accelerator that focuses FocusControl.
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool value);
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* value);
  void SetAutoSize(bool value) override;

 protected:
  void Paint() override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Dispatch(TMessage& Message) override;
  unsigned DrawTextFlags() const;

 private:
  void Adjust();
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;
  bool FTransparent = false;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
 public:
  using TCustomLabel::TCustomLabel;
};

// ---- Group box
// ----------------------------------------------------------------------------------------------
class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* AOwner);

 protected:
  void Paint() override;
  void AdjustClientRect(TRect& Rect) override;
  void Dispatch(TMessage& Message) override;
};

class TGroupBox : public TCustomGroupBox {
 public:
  using TCustomGroupBox::TCustomGroupBox;
};

// ---- Buttons
// ------------------------------------------------------------------------------------------------- A
// windowed control that an action can drive: its caption, hint, enabled state, visibility and (for check
// boxes) checked state follow the action, and a click executes it.
class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* AOwner);
  ~TButtonControl() override;
  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);
  // Performs a click as the user would (OnClick, or the action).
  virtual void Click() override;

 protected:
  friend class TButtonActionLink;
  virtual bool GetChecked() const { return false; }
  virtual void SetChecked(bool) {}
  void Notification(TComponent* AComponent, TOperation Operation) override;
  std::unique_ptr<TBasicActionLink> FActionLink;
  bool FClicksDisabled = false;
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* AOwner);
  // Enter anywhere on the form clicks it (unless another button has the focus).
  bool Default() const { return FDefault; }
  void SetDefault(bool value);
  // Escape anywhere on the form clicks it.
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value) { FCancel = value; }
  // Clicking sets the form's ModalResult to it.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult value) { FModalResult = value; }
  void Click() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  HWND CreateWindowHandle(const TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void SetTextImpl(const AnsiString& value) override;
  virtual void UpdateLook();
  bool FDefault = false;
  bool FCancel = false;
  bool FActive = false;  // the button Enter clicks now
  TModalResult FModalResult = mrNone;
};

class TCustomCheckBox : public TButtonControl {
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  TCheckBoxState State() const { return FState; }
  // Changing the state clicks (OnClick), as the platform's check box does.
  void SetState(TCheckBoxState value);
  bool Checked() const { return FState == cbChecked; }
  void SetCheckedState(bool value) { SetState(value ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool value);
  // Which side the text is on (taLeftJustify: the box at the right).
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);

 protected:
  // The user's click: unchecked -> checked (-> grayed when allowed) -> unchecked.
  virtual void Toggle();
  bool GetChecked() const override { return Checked(); }
  void SetChecked(bool value) override { SetCheckedState(value); }
  HWND CreateWindowHandle(const TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void SetTextImpl(const AnsiString& value) override;
  void UpdateWidget();
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  TAlignment FAlignment = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
 public:
  using TCustomCheckBox::TCustomCheckBox;
};

// Checking one radio button unchecks the other radio buttons of its parent.
class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  bool Checked() const { return FChecked; }
  void SetChecked(bool value) override;
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value) { FAlignment = value; }

 protected:
  bool GetChecked() const override { return FChecked; }
  HWND CreateWindowHandle(const TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void SetTextImpl(const AnsiString& value) override;
  bool FChecked = false;
  TAlignment FAlignment = taRightJustify;
};

// ---- Edits
// -----------------------------------------------------------------------------------------------------
// What a key pastes, if it pastes: Ctrl+V, Shift+Insert, the keyboard's Paste key and whatever
// else the platform binds to paste take the clipboard; Ctrl+Shift+Insert takes the desktop's
// selection where the desktop keeps one (X does), else the clipboard.
enum class TPasteKey { None, Clipboard, Selection };
TPasteKey PasteKeyOf(Word Key, TShiftState Shift);

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* AOwner);
  ~TCustomEdit() override;

  // 0: no limit. Text typed or pasted beyond it is refused; text set by the program is not cut.
  int MaxLength() const { return FMaxLength; }
  virtual void SetMaxLength(int value);
  bool ReadOnly() const { return FReadOnly; }
  virtual void SetReadOnly(bool value);
  // Set when the user changes the text; cleared when the program sets it.
  bool Modified() const;
  void SetModified(bool value);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase value);
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char value);
  // Select everything when the focus enters (not when it enters by a click).
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool value) { FAutoSelect = value; }
  // The selection stays when the focus leaves (SelStart and SelLength give it); HideSelection
  // hides it until the focus returns.
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  void SetAutoSize(bool value) override;
  // Where the text lies in the window: CreateParams adds ES_RIGHT or ES_CENTER for it, and the
  // window aligns its text by the style it has (a derived control that paints its text itself
  // may leave the style out).
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);

  // The caret and selection (SelLength < 0: selected backwards, the caret at its start).
  int SelStart();
  void SetSelStart(int value);
  int SelLength();
  void SetSelLength(int value);
  AnsiString SelText();
  void SetSelText(const AnsiString& value);
  void SelectAll();
  void ClearSelection();
  void Clear();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // Pastes Text as a paste of the clipboard would be (WM_PASTE with the clipboard holding Text
  // for the while), so that a derived control's handling of a paste holds: for text that comes
  // another way (the desktop's selection under the middle button, a drop).
  void PasteText(const AnsiString& Text);
  // The paste a key asks for (PasteKeyOf), through WM_PASTE as every other paste.
  void PasteByKey(TPasteKey Paste);
  void Undo();
  bool CanUndo();

  // Blank space kept free inside the text area at the left and right (for buttons and images
  // that a control places inside its edit); also set by EM_SETMARGINS, and with the top and
  // bottom by EM_SETRECT/EM_SETRECTNP (a rectangle of the client area; EM_GETRECT reads it).
  // A window made with ES_MULTILINE and without ES_AUTOHSCROLL wraps its text over lines.
  void SetMargins(int left, int right);
  int LeftMargin() const { return FLeftMargin; }
  int RightMargin() const { return FRightMargin; }

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  HWND CreateWindowHandle(const TCreateParams& Params) override;
  // The window's text, selection and modified state stay with the control while it has no
  // window, so that a window made again (a changed style) shows what the person typed.
  void DestroyWnd() override;
  // Gives a new multi-line window h the kept selection and modified state.
  void RestoreKeptState(HWND h);
  void Dispatch(TMessage& Message) override;
  AnsiString GetText() const override;
  void SetTextImpl(const AnsiString& value) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoEnter() override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  // The text changed (by the user or the program).
  virtual void Change();
  // Keeps the widget's look in step with the properties.
  virtual void UpdateWidget();
  // Lets the widget apply a key the control let through.
  void ApplyMargins();
  // The alignment of the window's style (Alignment while there is no window).
  TAlignment WindowAlignment() const;
  // Lines of the text as the window shows them (wrapped lines count), and the line holding a
  // character position of the program's text.
  int LineCount() const;
  int LineFromChar(int pos);
  bool FMultiLine = false;
  bool FSettingText = false;

 private:
  int FMaxLength = 0;
  bool FReadOnly = false;
  bool FModified = false;
  TEditCharCase FCharCase = ecNormal;
  char FPasswordChar = 0;
  bool FAutoSelect = true;
  bool FHideSelection = true;
  TBorderStyle FBorderStyle = bsSingle;
  TAlignment FAlignment = taLeftJustify;
  int FLeftMargin = 0, FRightMargin = 0, FTopMargin = 0, FBottomMargin = 0;
  int FSelStart = 0, FSelLength = 0;  // kept while there is no window
  // A line editor drops its selection when the focus leaves it: the selection as the focus
  // left, put back once the widget is done with the loss.
  struct TLeftSelection {
    bool Valid = false;
    int Anchor = 0, Caret = 0;
  } FLeftSelection;
  // Shows the selection in the highlight colours, or hides it (the focus is elsewhere and
  // HideSelection holds).
  void ShowSelection();
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
};

class TMemoStrings;

class TCustomMemo : public TCustomEdit {
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  // The lines of the text (CR LF between them in Text).
  TStrings* Lines() const;
  void SetLines(TStrings* value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle value);
  // Enter makes a new line (else it reaches the form's default button).
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool value) { FWantReturns = value; }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool value) { FWantTabs = value; }

 protected:
  HWND CreateWindowHandle(const TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void UpdateWidget() override;

 private:
  std::unique_ptr<TMemoStrings> FLines;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  bool FWantReturns = true;
  bool FWantTabs = false;
};

class TMemo : public TCustomMemo {
 public:
  using TCustomMemo::TCustomMemo;
};

// ---- Combo box
// ------------------------------------------------------------------------------------------------
class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* value) { FItems->Assign(value); }
  int ItemIndex();
  void SetItemIndex(int value);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int value);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int value);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int value) { FItemHeight = value; }
  bool DroppedDown();
  void SetDroppedDown(bool value);
  int SelStart();
  void SetSelStart(int value);
  int SelLength();
  void SetSelLength(int value);
  void SelectAll();
  void Clear();

  // Drawing owner-drawn items (csOwnerDrawFixed, csOwnerDrawVariable): the canvas DrawItem draws
  // on, bound while an item is drawn.
  TCanvas* Canvas() const;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  // Owner-drawn styles: draws an item of the list, or the chosen item in the closed box (odComboBoxEdit
  // in State); Index -1 for an empty box. The canvas comes with the control's font and colour, or
  // the highlight colours when the item is selected.
  TDrawItemEvent OnDrawItem;
  // csOwnerDrawVariable: the height of an item of the list (it starts as ItemHeight).
  TMeasureItemEvent OnMeasureItem;

 protected:
  HWND CreateWindowHandle(const TCreateParams& Params) override;
  // The typed text stays with the control while it has no window.
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  void PaintWindow(HDC DC) override;
  // OnDrawItem, else the item's text over a filled rectangle.
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  // OnMeasureItem; the height starts as ItemHeight.
  virtual void MeasureItem(int Index, int& Height);
  bool IsOwnerDrawn() const { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }
  AnsiString GetText() const override;
  void SetTextImpl(const AnsiString& value) override;
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  void ItemsChanged(TObject* Sender);
  void FillWidget();

 private:
  friend class TComboPopupWatcher;
  friend class TComboItemDelegate;
  // Binds the canvas to dc with the item colours and runs DrawItem (then the focus rectangle).
  void DrawItemOn(HDC dc, int index, TRect rect, TOwnerDrawState state);
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TStringList> FItems;
  int FItemIndex = -1;
  TComboBoxStyle FStyle = csDropDown;
  bool FSorted = false;
  int FDropDownCount = 8;
  int FMaxLength = 0;
  int FItemHeight = 16;
  bool FFilling = false;
};

class TComboBox : public TCustomComboBox {
 public:
  using TCustomComboBox::TCustomComboBox;
};

// ---- List box
// -------------------------------------------------------------------------------------------------- Rows of
// equal height drawn by the control: the item text, or what OnDrawItem draws on Canvas for owner-drawn
// styles. A virtual list box (lbVirtual, lbVirtualOwnerDraw) holds no strings: Count says how many rows there
// are and OnData gives a row's text when it is needed.
class TCustomListBox : public TCustomControl {
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* value) { FItems->Assign(value); }
  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle value);
  // The number of rows (Items' count unless virtual).
  int Count() const;
  void SetCount(int value);
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int value);
  // Owner-drawn styles: as set; the others: the font's line height.
  int ItemHeight() const;
  void SetItemHeight(int value);
  int TopIndex() const { return FTopIndex; }
  void SetTopIndex(int value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool value);
  bool Selected(int index) const;
  void SetSelected(int index, bool value);
  int SelCount() const;
  void ClearSelection();
  void SelectAll();
  // The row at a client point: with existing, -1 when no row is there; else the row the point
  // would fall on (Count for points below the last row).
  int ItemAtPos(TPoint pos, bool existing) const;
  TRect ItemRect(int index) const;
  // Rows that fit whole in the client area.
  int VisibleRows() const;
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  void Clear();
  // The text of a row (OnData for virtual lists).
  AnsiString ItemText(int index) const;
  // Selects the first row after start (wrapping round; start -1 or past the end: from the top)
  // whose text begins with prefix, case ignored (LB_SELECTSTRING); its index, or LB_ERR when none
  // does or the list allows several selected rows.
  int SelectString(int start, std::string_view prefix);

  TDrawItemEvent OnDrawItem;
  TLBGetDataEvent OnData;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void Resize() override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  // Draws row index: OnDrawItem for owner-drawn styles, else its text on the canvas's brush.
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  void ItemsChanged(TObject* Sender);
  void UpdateScrollBar();
  void MakeVisible(int index);
  void SelectByUser(int index, TShiftState shift);

 private:
  std::unique_ptr<TStringList> FItems;
  TListBoxStyle FStyle = lbStandard;
  int FCount = 0;  // virtual lists
  int FItemIndex = -1;
  int FItemHeight = 16;
  int FTopIndex = 0;
  int FAnchor = -1;
  bool FSorted = false;
  bool FMultiSelect = false;
  std::vector<bool> FSelected;
  TBorderStyle FBorderStyle = bsSingle;
  AnsiString FSearch;
  DWORD FSearchTime = 0;
};

class TListBox : public TCustomListBox {
 public:
  using TCustomListBox::TCustomListBox;
};

// ---- Scroll bar
// ------------------------------------------------------------------------------------------------
class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* AOwner);
  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind value);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  int PageSize() const { return FPageSize; }
  void SetMin(int value) { SetParams(FPosition, value, FMax); }
  void SetMax(int value) { SetParams(FPosition, FMin, value); }
  // Clamped into Min..Max - PageSize + 1 (Min..Max without a page); OnChange when it moves.
  void SetPosition(int value) { SetParams(value, FMin, FMax); }
  void SetPageSize(int value);
  void SetParams(int position, int min, int max);
  int SmallChange() const { return FSmallChange; }
  void SetSmallChange(int value);
  int LargeChange() const { return FLargeChange; }
  void SetLargeChange(int value);

  TNotifyEvent OnChange;
  // The user moves the bar: ScrollPos is where it goes and may be changed.
  TScrollEvent OnScroll;

 protected:
  HWND CreateWindowHandle(const TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  virtual void Change();
  virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos);
  void UpdateWidget();

 private:
  friend class TScrollBarWatcher;
  void UserScroll(TScrollCode code, int pos);
  TScrollBarKind FKind = sbHorizontal;
  int FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0;
  int FSmallChange = 1, FLargeChange = 1;
};
