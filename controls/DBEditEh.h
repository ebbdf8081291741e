// TCustomDBEditEh, the data-aware single-line edit on which the combo box, the number edit, the
// lookup combo box and the grid's filter-row editor are built, and TDBEditEh that the register
// cards place. It shows a field through a TFieldDataLinkEh, or keeps its own value when bound to
// nothing, on the framework's masked edit.
//
// Data flow:
//   - reading: an unfocused edit shows the field's display text, a focused one (that may
//     modify) its edit text; entering and leaving the edit make the link read again;
//   - typing first asks the link to edit (the data set goes into edit state and the window
//     becomes writable before the character reaches it);
//   - writing: before a post the link asks the edit to write (UpdateData); leaving the edit
//     validates the mask, runs OnExit, then writes; an error there keeps the focus in the edit
//     with its text selected, and goes on;
//   - Text and Value written from code put the data set into edit state and write at once; on
//     an error the edit shows the field's value again and the error goes on. A bound edit
//     without a data set refuses them with an error naming the edit.
// Escape in a modified edit restores the field's text and is claimed from the form; the next
// Escape goes to the form.
//
// The buttons at the right edge, the drop-downs, the recently-used drop-down and the tool tips
// are declared here with their base behaviour; the button and drop-down classes fill them in.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/DropDownsEh.h"
#include "controls/EditButtonsEh.h"
#include "controls/FieldDataLinkEh.h"
#include "controls/MRUListEh.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Mask.h"

// Posted by an edit to itself after a button's menu closed (WParam: the button's index), so that
// the press that closed the menu does not open it again.
constexpr Cardinal WM_BUTTONMENUCLOSEDEH = WM_USER + 102;  // 1126

// Pops Menu up under Control, a button control of Edit (its Tag the button's index), at the
// side the menu's alignment names; then posts WM_BUTTONMENUCLOSEDEH for it to Edit and raises
// the button again without a click.
void PopupButtonMenuEh(TWinControl* Edit, TControl* Control, TPopupMenu* Menu);
// Whether a press on button control Index of Edit is the one that closed that button's menu
// (its WM_BUTTONMENUCLOSEDEH waiting in Edit's queue): the message is taken then, and the press
// is no press.
bool ButtonMenuClosingPressEh(TWinControl* Edit, int Index);
// The start of a press on one of Edit's button controls (Sender): the edit takes the focus and
// Handled is cleared. Returns the pressed control, or nullptr when Sender is no button control
// or the press is the one that closed the button's menu.
TEditButtonControlEh* BeginButtonPressEh(TWinControl* Edit, TObject* Sender, bool& Handled);
// The required-field marker: a red dotted line along the bottom of the client area (ClientHeight
// high), under the text area EditRect.
void DrawRequiredLineEh(TCanvas* Canvas, const TRect& EditRect, int ClientHeight);

// The hint window of an edit's tool tip: the text in the font passed as the hint's data.
class TToolTipsWindow : public THintWindow {
 public:
  using THintWindow::THintWindow;
  TRect CalcHintRect(int MaxWidth, const AnsiString& Hint, void* Data) override;
};

// What a grid gives an edit it owns and positions (in-place mode).
class IInplaceEditHolderEh {
 public:
  virtual ~IInplaceEditHolderEh() = default;
  virtual bool InplaceEditCanModify(TWinControl* Control) = 0;
  // Screen position and message time of the click that opened the editor.
  virtual void GetMouseDownInfo(TPoint& Pos, long& Time) = 0;
  // Sees every message of the editor first; setting Message.Msg to WM_NULL takes it.
  virtual void InplaceEditWndProc(TWinControl* Control, TMessage& Message) = 0;
  virtual void InplaceEditKeyDown(TWinControl* Control, Word& Key, TShiftState Shift) = 0;
  virtual void InplaceEditKeyPress(TWinControl* Control, char& Key) = 0;
  virtual void InplaceEditKeyUp(TWinControl* Control, Word& Key, TShiftState Shift) = 0;
};

using TUpdateDataEventEh = std::function<void(TObject* Sender, bool& Handled)>;
using TOnCheckDrawRequiredStateEventEh = std::function<void(TObject* Sender, bool& DrawState)>;
using TGetImageIndexEventEh = std::function<void(TObject* Sender, int& ImageIndex)>;
using TCloseUpEventEh = std::function<void(TObject* Sender, bool Accept)>;

// ---- What the data-aware controls (the edits, the check box) do alike around their link ----------
// Runs a control's OnUpdateData (when set) with InEvent set meanwhile, so that a value written
// from code inside the handler is not written again; true when the handler wrote the value.
bool RunUpdateDataEventEh(const TUpdateDataEventEh& Event, TObject* Sender, bool& InEvent);
// A value written from code into a data-aware control: a bound control first puts its data set
// (Source's) into edit state, and without a data set refuses with an error naming Control; Set
// shows the value, Write writes it at once, and an error there makes Link show the field's value
// again and goes on. At design time a bound control takes no value.
void WriteFromCodeEh(TComponent* Control, bool DataIndependent, TDataSource* Source, TFieldDataLinkEh* Link,
                     const std::function<void()>& Set, const std::function<void()>& Write);

class TCustomDBEditEh : public TCustomMaskEdit, public IDropDownOwnerEh {
 public:
  explicit TCustomDBEditEh(TComponent* AOwner);
  ~TCustomDBEditEh() override;

  // ---- Data -----------------------------------------------------------------------------------
  AnsiString DataField() const { return GetDataField(); }
  void SetDataField(const AnsiString& Value);
  TDataSource* DataSource() const { return GetDataSource(); }
  void SetDataSource(TDataSource* Value);
  TField* Field() const { return FDataLink->Field(); }
  TFieldDataLinkEh* DataLink() const { return FDataLink.get(); }
  // The text as a string value (descendants give numbers, keys, ...); writing works as Text.
  Variant Value() { return GetVariantValue(); }
  void SetValue(const Variant& Value) { SetValueImpl(Value); }
  // The edit's own read-only flag (the window may be read-only for other reasons too).
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) override;

  // ---- Appearance -----------------------------------------------------------------------------
  // The explicit alignment, else the field's.
  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);
  const AnsiString& EditMask() const { return TCustomMaskEdit::EditMask(); }
  void SetEditMask(const AnsiString& Value);
  bool AlwaysShowBorder() const { return FAlwaysShowBorder; }
  void SetAlwaysShowBorder(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  bool HighlightRequired() const { return FHighlightRequired; }
  void SetHighlightRequired(bool Value);
  TEditImageEh* EditImage() const { return FEditImage.get(); }
  void SetEditImage(TEditImageEh* Value) { FEditImage->Assign(Value); }
  // The edit image's list; setting one also shows the image.
  TCustomImageList* Images() const { return FEditImage->Images(); }
  void SetImages(TCustomImageList* Value);
  TMRUListEh* MRUList() const { return FMRUList.get(); }
  void SetMRUList(TMRUListEh* Value) { FMRUList->Assign(Value); }
  void SetPasswordChar(char Value);
  // Re-cases the shown text without writing it into the field.
  void SetCharCase(TEditCharCase Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool Tooltips() const { return FTooltips; }
  void SetTooltips(bool Value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value);
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  void SetAutoSize(bool Value) override;
  TEditButtonEh* EditButton() const { return FEditButton; }
  TEditButtonsEh* EditButtons() const { return FEditButtons; }
  // The character of the key being handled ("" otherwise).
  const AnsiString& TypedChars() const { return FTypedChars; }

  // Which properties are stored with a form: Alignment and EditMask only when set explicitly,
  // Text only for a data-independent edit with text.
  bool IsAlignmentStored() const { return FAlignmentExplicit; }
  bool IsEditMaskStored() const { return FEditMaskExplicit; }
  bool IsTextStored();

  // ---- In-place mode --------------------------------------------------------------------------
  // The grid that owns and places the edit; it must implement IInplaceEditHolderEh ("
  // InplaceEditHolder have to support IInplaceEditHolderEh interface" otherwise). nullptr
  // leaves in-place mode.
  TComponent* InplaceEditHolder() const { return FInplaceEditHolder; }
  void SetInplaceEditHolder(TComponent* Value);
  bool InplaceMode() const { return FInplaceEditHolder != nullptr; }
  // In place, Visible is the window's; hiding gives the focus back to the holder.
  bool Visible();
  void SetVisible(bool Value);
  // In place: an empty rectangle hides the edit, any other moves and shows it there.
  void SetInplaceBounds(const TRect& Loc);
  void SetFocus() override;

  // ---- State the painting and the buttons read --------------------------------------------------
  // Focused in this library's sense (set on entry, cleared on exit).
  bool EditFocused() const { return FFocused; }
  // Focused, under the mouse or AlwaysShowBorder.
  bool BorderActive() const { return FBorderActive; }
  int ButtonsWidth() const { return FButtonWidth; }
  int ButtonHeight() const { return FButtonHeight; }
  // The button controls: entry 0 shows EditButton, entry i EditButtons[i - 1]; each has a
  // separator left of it (1 pixel wide for a visible button of a flat edit, else 0).
  int ButtonControlCount() const { return static_cast<int>(FButtonControls.size()); }
  TEditButtonControlEh* ButtonControl(int Index) const { return FButtonControls.at(Index).Control; }
  TShape* ButtonSeparator(int Index) const { return FButtonControls.at(Index).Separator; }
  // The area the buttons stand in: the client area inside the edit's frame (a further pixel in
  // when a single border is drawn without the 3-D look).
  TRect ButtonsRect();
  // The width of the frame the edit's window draws inside its client area.
  int FrameWidth() const;
  // The recently-used drop-down (nullptr until first used).
  TMRUListboxEh* MRUListbox() const { return FMRUListbox; }
  int ImageWidth() const { return FImageWidth; }
  bool DroppedDown() const { return FDroppedDown; }
  // Whether the required-field marker shows now.
  bool RequiredStateDrawn();

  // Closes the open drop-down (taking its choice when Accept); nothing when none is open. The
  // drop-down windows call it through IDropDownOwnerEh.
  void CloseUp(bool Accept) override;

  // An action the edit does not take itself goes to its data link (a data-set action works on
  // the edit's data source).
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;
  // Mirrored alignment follows the field (DBUseRightToLeftAlignment): a right-aligned field keeps
  // to the right in right-to-left reading too.
  bool UseRightToLeftAlignment() const override;

  TButtonClickEventEh OnButtonClick;
  TButtonDownEventEh OnButtonDown;
  TOnCheckDrawRequiredStateEventEh OnCheckDrawRequiredState;
  TGetImageIndexEventEh OnGetImageIndex;
  TUpdateDataEventEh OnUpdateData;

 protected:
  // ---- Virtual operations ---------------------------------------------------------------------
  virtual bool DataLinkReady();
  virtual TFieldDataLinkEh* CreateDataLink();
  virtual TEditButtonEh* CreateEditButton();
  virtual TEditButtonControlEh* CreateEditButtonControl();
  virtual TEditButtonsEh* CreateEditButtons();
  virtual TEditImageEh* CreateEditImage();
  virtual TMRUListboxEh* CreateMRUListbox();
  virtual bool IsDataIndependent() const { return FDataLink->DataIndependent(); }
  virtual TAlignment DefaultAlignment() const;
  virtual AnsiString DefaultEditMask() const;
  virtual int DefaultImageIndex() { return -1; }
  virtual AnsiString GetDataField() const { return FDataLink->FieldName(); }
  virtual TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  // The text the edit paints itself (the edit text).
  virtual AnsiString GetDisplayText();
  virtual Variant GetVariantValue();
  virtual bool IsValidChar(char Key);
  virtual void UpdateButtonsState();
  virtual void AdjustHeight();
  virtual void EditButtonClick(bool IsDownButton);
  // The text area: the client area less the buttons (right) and the image (left).
  virtual TRect GetEditRect();
  virtual void DataChanged();
  virtual void DropDown();
  virtual void ButtonControlClick(TObject* Sender);
  virtual void ButtonControlDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled);
  virtual void ButtonControlMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  virtual void ButtonControlMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void EditingChanged();
  virtual void FilterMRUItem(const AnsiString& Item, bool& Accept);
  // The masked edit's text, without touching the link.
  virtual void InternalSetText(const AnsiString& AText);
  virtual void InternalSetValue(const Variant& AValue);
  // Writes the text into the link.
  virtual void UpdateLinkData();
  virtual void MRUListboxResized();
  virtual void DrawRequiredState(TCanvas* ACanvas);
  // Lets MaxLength follow a string field again when it was copied from the field's size.
  virtual void ResetMaxLength();
  // Focus entry (true) and exit (false) as this library keeps them; the link reads again.
  virtual void SetLinkOption(bool Value);
  virtual void SetValueImpl(const Variant& Value);
  // The window's read-only state from ReadOnly, the link's editing and the in-place holder.
  virtual void UpdateEditReadOnly();
  virtual void UpdateFixedHeight();
  virtual void UpdateHintState();
  virtual void UpdateImageIndex();
  virtual void UpdateMRUDropDown();
  // Called by the link before a post: validates, OnUpdateData, UpdateLinkData, MRU list.
  virtual void UpdateData();

  // The buttons, their short cuts, the flat border and the recently-used drop-down.
  void LayoutEditButtonControls();
  void UpdateEditButtonControls();
  void EditButtonsChanged();
  // The button whose short cut this is: EditButton first, then EditButtons in order.
  TEditButtonEh* FindButtonByShortCut(TShortCut ShortCut);
  void DrawFlatBorder(HDC DC, bool Active);
  // Whether a flat border replaces the window's own (flat, single border, 3-D look).
  bool FlatBorderDrawn() const;
  void MRUDropDown();
  void MRUCloseUp(TObject* Sender, bool Accept);
  // Pops up a button's menu under its control and notes that its closing press is no press.
  void DropDownButtonMenu(TEditButtonEh* Button, TEditButtonControlEh* Control);
  // Mouse buttons over the text of an edit whose value is only chosen from its drop-down (the
  // buttons' area keeps its own): the left press opens the drop-down, focusing the edit first,
  // or closes it when it was open before the press; the right release asks for the context menu.
  // ListShown: whether the drop-down is open. True when the message was a mouse button message
  // there, which is then taken.
  bool DropDownListMouse(TMessage& Message, bool ListShown);
  // Whether a CM_CANCELMODE from Sender comes from outside the edit and its drop-down (neither of
  // them, nor a control placed on either): the drop-down closes then.
  bool CancelModeFromOutside(TControl* Sender, TControl* DropDown) const;
  // CM_WANTSPECIALKEY with the edit's drop-down open (ListShown): Enter and Escape are the
  // drop-down's, and the edit claims them from the form; true when claimed.
  bool ClaimDropDownKey(TMessage& Message, bool ListShown);
  // Whether a turn of the wheel with Shift steps the value: no Shift, Ctrl or Alt held, and the
  // edit may change (not read-only, its link goes into editing).
  bool WheelMayStep(TShiftState Shift);
  // The button described by entry Index (0: EditButton).
  TEditButtonEh* ButtonOfEntry(int Index) const;
  // Keys, the wheel, the focus leaving and cancel-mode while the recently-used list is open;
  // true when the message was taken.
  bool MRUListWndProc(TMessage& Message);
  // The tool tip: the whole text at the edit's bottom-left when it does not fit.
  void HintShow(THintInfo& Info);

  // ---- Class-library overrides ----------------------------------------------------------------
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  bool EditCanModify() override;
  void Reset() override;
  void SetTextImpl(const AnsiString& Value) override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoEnter() override;
  void DoExit() override;
  void Resize() override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  // The window's own painting or, for an unfocused right-aligned or centred edit (which the
  // single-line window cannot align), the edit's own painting of background and text; over it
  // the edit image, the flat border and the required marker.
  void PaintWindow(HDC DC) override;
  // The canvas of the edit's own painting (bound to the paint's device context meanwhile).
  TCanvas* EditCanvas();

  // Makes the field link again through CreateDataLink: the edit made its link before a
  // descendant's class was there, so a descendant with a link of its own calls this from its
  // constructor.
  void RecreateDataLink();
  // Sets the edit's window text without the link (for the masked edit's own re-entry).
  void SetTextInternally(const std::function<void()>& action);
  void UpdateBorderState();
  // The extended styles of right-to-left reading (none in left-to-right reading): reading order,
  // scroll bar at the left, and WS_EX_RIGHT where the text keeps to the right edge.
  unsigned RightToLeftExStyles() const;
  // The text area given to the window (EM_SETRECTNP).
  void UpdateEditRect();
  int ComputedHeight();

  bool FDroppedDown = false;
  bool FJustDroppedDown = false;
  bool FMouseAboveControl = false;
  TEditButtonEh* FEditButton = nullptr;
  TEditButtonsEh* FEditButtons = nullptr;
  TMRUListboxEh* FMRUListbox = nullptr;
  struct TButtonControlEntryEh {
    TShape* Separator = nullptr;
    TEditButtonControlEh* Control = nullptr;
  };
  std::vector<TButtonControlEntryEh> FButtonControls;
  // Set when Enter or Escape closed the recently-used list: the character that follows is no
  // typing.
  char FMRUClosingChar = 0;

 private:
  void SetLinkEvents(TFieldDataLinkEh* link);
  // Text and Value from code: the data set into edit state, Set, then the write at once (a
  // failure shows the field's value again and goes on).
  void WriteFromCode(const std::function<void()>& Set);

  void PaintEditImage(TCanvas* ACanvas);
  void PaintText(TCanvas* ACanvas);

  std::unique_ptr<TFieldDataLinkEh> FDataLink;
  std::unique_ptr<TControlCanvas> FCanvas;
  std::unique_ptr<TEditImageEh> FEditImage;
  std::unique_ptr<TMRUListEh> FMRUList;
  bool FAlwaysShowBorder = false;
  bool FAlignmentExplicit = false;
  bool FEditMaskExplicit = false;
  TAlignment FAlignment = taLeftJustify;
  AnsiString FTypedChars;
  bool FFlat = false;
  bool FHighlightRequired = false;
  bool FReadOnly = false;
  bool FShowHint = false;
  bool FTooltips = false;
  bool FWantReturns = false;
  bool FWantTabs = false;
  bool FWordWrap = false;
  bool FBorderActive = false;
  int FButtonHeight = 0;
  int FButtonWidth = 0;
  bool FInUpdateData = false;
  bool FFocused = false;
  int FImageWidth = 0;
  TComponent* FInplaceEditHolder = nullptr;
  IInplaceEditHolderEh* FInplaceEditHolderIntf = nullptr;
  int FInternalSetting = 0;
};

// The edit the register cards place.
class TDBEditEh : public TCustomDBEditEh {
 public:
  using TCustomDBEditEh::TCustomDBEditEh;
};
