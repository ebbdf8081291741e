// TDBGridInplaceEdit: the one editor window the grid makes for its current cell (CreateEditor).
// Each time the grid moves it to a cell it is fitted to that cell's column: which drop-down and
// buttons it offers, its font, colour, read-only state, mask, length, word wrap and text.
//
// While the user types, the editor keeps two values in the grid: the text of the cell (the grid's
// EditText, through the base editor's change report) and, for lookup and key-list cells, the key
// that text stands for (the grid's EditKeyValue). The grid writes both when the row is posted.
//
//   kind            drop-down                                   button
//   ekSimple        -                                           -
//   ekEllipsis      - (the column's OnEditButtonClick)          ellipsis
//   ekPickList      pick list box (PickList)                    drop-down
//   ekDataList      the column's lookup grid (DataList)         drop-down
//   ekDateCalendar  month calendar                              drop-down
//   ekUpDown        - (the halves step the value)               up-down
//   ekDropDown      calculator over a numeric field, else -     drop-down
//
// A drop-down shown never takes the focus: the editor keeps it and forwards the keys the list
// needs. Moving through the list changes the editor's text only, not the pending text or key:
// Escape brings the cell back as it was, Enter (or a click) takes the row.
#pragma once

#include <memory>
#include <vector>

#include "controls/CalculatorEh.h"
#include "controls/DropDownsEh.h"
#include "controls/EditButtonsEh.h"
#include "framework/ui/Grids.h"
#include "grid/DBGridEh.h"
#include "grid/DBLookupGridsEh.h"

enum TDBGridEditKindEh { ekSimple, ekEllipsis, ekPickList, ekDataList, ekDateCalendar, ekUpDown, ekDropDown };

class TDBGridInplaceEdit : public TInplaceEdit, public IDropDownOwnerEh {
 public:
  explicit TDBGridInplaceEdit(TComponent* AOwner);
  ~TDBGridInplaceEdit() override;

  TCustomDBGridEh* DBGrid() const;
  TDBGridEditKindEh EditKind() const { return FEditKind; }
  // The kind a column's cells get (the grid draws a cell's button by it without an editor).
  static TDBGridEditKindEh GetColumnEditKind(TColumnEh* Column);
  // A drop-down is open.
  bool ListVisible() const { return FListVisible; }
  // The window the drop-down button opens for the current kind (nullptr for none).
  TWinControl* ActiveList() const { return FActiveList; }
  TPopupListboxEh* PickListBox() const { return FPickList; }
  TPopupMonthCalendarEh* Calendar() const { return FCalendar; }
  TPopupCalculatorEh* Calculator() const { return FCalculator; }
  TPopupDataGridEh* LookupGrid() const { return FDataList; }
  TMRUListboxEh* MRUListbox() const { return FMRUListbox; }
  bool MRUListVisible() const { return FMRUListVisible; }
  int ButtonWidth() const { return FButtonWidth; }
  int ImageIndex() const { return FImageIndex; }
  bool ReadOnlyChanged() const { return FReadOnlyChanged; }
  int ButtonControlCount() const { return static_cast<int>(FButtonControls.size()); }
  TEditButtonControlEh* ButtonControl(int Index) const { return FButtonControls.at(Index); }
  // Whether the red dotted mark of an empty required field shows now.
  bool RequiredStateDrawn();

  // Opens the drop-down of the current kind; closes it (taking its value when Accept).
  void DropDown();
  void CloseUp(bool Accept) override;
  // The pending text and key again from the text (after a deletion in a list cell).
  void UpdateKeyFromText();
  // While set (the grid reloading the editor from its cell), an open drop-down stays open: the
  // editor reads its cell again but leaves the list as it is.
  bool KeepListOnRefresh() const { return FKeepList; }
  void SetKeepListOnRefresh(bool Value) { FKeepList = Value; }
  // The text area: the client area inside the margins, less the buttons and the image.
  virtual TRect GetEditRect();

 protected:
  // ---- Added virtual operations ----------------------------------------------------------------
  virtual void UpdateImageIndex();
  virtual TEditButtonControlEh* CreateEditButtonControl();
  virtual TMRUListboxEh* CreateMRUListbox();
  virtual TPopupCalculatorEh* GetCalculator();
  virtual void DropDownButtonDown(bool IsDownButton);
  // Completes a typed text in list cells; S comes back empty when the key is taken.
  virtual void ProcessEditChars(AnsiString& S);
  virtual void ButtonControlClick(TObject* Sender);
  virtual void ButtonControlDown(TObject* Sender, bool TopHalf, bool& AutoRepeat, bool& Handled);
  virtual void ButtonControlMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  virtual void ButtonControlMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void FilterMRUItem(const AnsiString& Item, bool& Accept);
  virtual void MRUListboxResized();
  virtual void DrawRequiredState(TCanvas* ACanvas);
  virtual void DataValueChanged();

  // ---- Overrides --------------------------------------------------------------------------------
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  void PaintWindow(HDC DC) override;
  void BoundsChanged() override;
  void UpdateContents() override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void DblClick() override;
  // A left press on the row's check box (the first column of a grid showing them) toggles the
  // record's check.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

 private:
  void SetEditKind(TDBGridEditKindEh Kind);
  // A paste into a cell of a number field (not a list cell): put in as a number (blanks and
  // thousand separators dropped, ',' and '.' the decimal separator of a fractional field); a
  // text that is no number for the field is refused with the field's message. False for other
  // cells, whose paste is the edit's own.
  bool PasteNumber();
  TColumnEh* Column() const;
  TField* CellField() const;
  // The keys of the drop-downs and the MRU list (WndProc's first look); true when taken.
  bool DropDownKeys(TMessage& Message);
  // The editor's own text change that is not the cell's (the list being walked).
  void SetTextQuietly(const AnsiString& Value);
  // The editor writes into the grid's pending values and marks the link modified.
  void MarkModified();
  void SetPending(const AnsiString& Text, const Variant& Key);
  void LayoutButtons();
  void StepValue(bool IsDownButton);
  void SelectTailFrom(int From);
  // The grid may change this cell now (the column can be modified and the grid edits).
  bool GridCanEditCell();
  void ShowMRUList();
  void CloseMRUList(bool Accept);
  TEditButtonEh* ButtonOf(int Index) const;

  std::unique_ptr<TControlCanvas> FCanvas;
  TWinControl* FActiveList = nullptr;
  int FButtonWidth = 0;
  TPopupDataGridEh* FDataList = nullptr;  // the column's
  bool FTracking = false;
  bool FListVisible = false;
  std::vector<TEditButtonControlEh*> FButtonControls;
  TDBGridEditKindEh FEditKind = ekSimple;
  bool FListColumnChanged = false;
  bool FClosing = false;
  std::unique_ptr<TDataSource> FInternalListSource;
  TMRUListEh* FMRUList = nullptr;
  TMRUListboxEh* FMRUListbox = nullptr;
  bool FMRUListVisible = false;
  bool FOpenedByButton = false;
  bool FKeepList = false;
  TPopupListboxEh* FPickList = nullptr;
  TPopupCalculatorEh* FCalculator = nullptr;
  TPopupMonthCalendarEh* FCalendar = nullptr;
  bool FReadOnlyChanged = false;
  bool FDataChanged = false;
  int FImageIndex = -1;
  int FSetupCount = 0;
  AnsiString FTypedChars;
  int FQuietText = 0;
  // Enter or Escape closed a drop-down on its key press: the character that follows is no typing.
  char FSwallowChar = 0;
  int FButtonsWidth = 0;
};
