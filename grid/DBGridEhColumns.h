// TColumnEh: one column of the data-aware grid: which field it shows, how the field's value
// becomes cell text, an image or a check box, how the column is edited (pick list, key list,
// lookup drop-down, edit buttons, recently-used list) and how it is sized. TDBGridColumnEh is the
// class the grid's collection makes. Every look-and-feel value that the user has not set follows
// a default of the grid or of the bound field, so a column set up once keeps following later
// changes of both; a value set is flagged in AssignedValues and only then stored.
//
// Widths. Width is what the grid shows; StoredWidth is the base from which fitting to the
// grid's width (AutoFitColWidths) scales it; SavedWidth keeps the width set while fitting is
// on, and comes back when fitting is turned off.
#pragma once

#include <memory>

#include "controls/MRUListEh.h"
#include "controls/SpecRowEh.h"
#include "framework/base/Classes.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/StdCtrls.h"
#include "grid/DBGridEhShares.h"
#include "grid/DBGridEhTitle.h"

class TEditButtonsEh;
class TPopupDataGridEh;
class TColumnDropDownBoxEh;
class TPopupMenu;

// Input-method and reading-order settings are kept and passed on; this program runs with
// neither input methods nor right-to-left reading.
enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese,
                imSHanguel, imHanguel };
using TImeName = AnsiString;

// The column's values that follow a default until set, in the order of their flags.
enum TColumnEhValue {
  cvColor,
  cvWidth,
  cvFont,
  cvAlignment,
  cvReadOnly,
  cvTitleColor,
  cvTitleCaption,
  cvTitleAlignment,
  cvTitleFont,
  cvTitleButton,
  cvTitleEndEllipsis,
  cvTitleToolTips,
  cvTitleOrientation,
  cvImeMode,
  cvImeName,
  cvWordWrap,
  cvLookupDisplayFields,
  cvCheckboxes,
  cvAlwaysShowEditButton,
  cvEndEllipsis,
  cvAutoDropDown,
  cvDblClickNextVal,
  cvToolTips,
  cvDropDownSizing,
  cvDropDownShowTitles,
  cvLayout,
  cvHighlightRequired,
  cvBiDiMode
};
using TColumnEhValues = Set<TColumnEhValue>;

// The parameters of one cell handed to the cell-parameter events; the grid reuses one object.
class TColCellParamsEh : public TObject {
 public:
  TColCellParamsEh();
  ~TColCellParamsEh() override;
  TColor Background() const { return FBackground; }
  void SetBackground(TColor Value) { FBackground = Value; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  TCheckBoxState CheckboxState() const { return FCheckboxState; }
  void SetCheckboxState(TCheckBoxState Value) { FCheckboxState = Value; }
  int Col() const { return FCol; }
  void SetCol(int Value) { FCol = Value; }
  int Row() const { return FRow; }
  void SetRow(int Value) { FRow = Value; }
  // The cell's font (owned; assigned from the column's or the grid's).
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { FImageIndex = Value; }
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  TGridDrawState State() const { return FState; }
  void SetState(TGridDrawState Value) { FState = Value; }
  const AnsiString& Text() const { return FText; }
  void SetText(const AnsiString& Value) { FText = Value; }

 private:
  TColor FBackground = clWindow;
  TAlignment FAlignment = taLeftJustify;
  TCheckBoxState FCheckboxState = cbUnchecked;
  int FCol = -1;
  int FRow = -1;
  std::unique_ptr<TFont> FFont;
  int FImageIndex = -1;
  int FMaxLength = 0;
  bool FReadOnly = false;
  TGridDrawState FState;
  AnsiString FText;
};

// ---- Events --------------------------------------------------------------------------------------
using TOnColumnCheckDrawRequiredStateEventEh =
    std::function<void(TObject* Sender, const AnsiString& Text, bool& DrawState)>;
using TOnCloseUpEh = std::function<void(TObject* Sender, AnsiString& Value)>;
using TCheckTitleEhBtnEvent = std::function<void(TObject* Sender, int ACol, TColumnEh* Column, bool& Enabled)>;
using TDrawColumnEhCellEvent =
    std::function<void(TObject* Sender, TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State)>;
using TGetCellEhParamsEvent =
    std::function<void(TObject* Sender, TColumnEh* Column, TFont* AFont, TColor& Background, TGridDrawState State)>;
using TTitleEhClickEvent = std::function<void(TObject* Sender, int ACol, TColumnEh* Column)>;
using TGetColCellParamsEventEh = std::function<void(TObject* Sender, bool EditMode, TColCellParamsEh* Params)>;
using TNotInListEventEh = std::function<void(TObject* Sender, const AnsiString& NewText, bool& RecheckInList)>;
using TColCellUpdateDataEventEh =
    std::function<void(TObject* Sender, AnsiString& Text, Variant& Value, bool& UseText, bool& Handled)>;
using TColumnButtonClickEventEh = std::function<void(TObject* Sender, bool& Handled)>;
using TColumnButtonDownEventEh =
    std::function<void(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled)>;

// ---- TColumnEh -------------------------------------------------------------------------------------
class TColumnEh : public TCollectionItem {
 public:
  // Inside a grid's collection the grid's layout is locked while the column is made.
  explicit TColumnEh(TCollection* Collection);
  // Leaves the grid's sort-marked columns and frees what it owns.
  ~TColumnEh() override;

  // From another column, inside one update of the collection: the defaults first, FieldName,
  // the flagged values where the source set them, then every other value as it stands.
  void Assign(TPersistent* Source) override;
  AnsiString DisplayName() const override;
  // The settings kept in a component stream: FieldName first, each value that follows a default
  // only where it is set, the others where they differ from their initial value, and the
  // title's under "Title.", the footer's under "Footer." and the footer rows as "Footers".
  // Component references (ImageList, PopupMenu) and the other owned parts (edit buttons,
  // drop-down box, special row, MRU list) are not kept.
  void DefineProperties(TFiler* Filer) override;
  // Clears every flag, follows the default font again, drops the pick and key lists, ButtonStyle
  // cbsAuto; the title's defaults too.
  virtual void RestoreDefaults();
  // True for a column the grid made from the data set's fields (one that is not Stored).
  virtual bool IsDataColumn() const { return !FStored; }
  // The grid of the collection; nullptr outside a grid's collection.
  TCustomDBGridEh* Grid() const;
  // Tells the collection that this column (or, with AllItems, every column) changed.
  void Changed(bool AllItems) { TCollectionItem::Changed(AllItems); }
  // Moves the column. A column made from the fields moves its field to the place of the target
  // column's field first (while the grid's link is active), since the layout orders such columns
  // by their fields.
  void SetIndex(int Value);

  // ---- Field ------------------------------------------------------------------------------------
  // The bound field: found by FieldName in the grid's data set on first need and cached (not
  // while the data set is closed and keeps default fields); the column then takes the field's
  // own spelling of the name.
  TField* Field();
  virtual void SetField(TField* Value);
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& Value);
  // Whether the column holds this field now (without looking it up).
  bool BoundTo(const TField* AField) const { return FField == AField; }
  // The same by address, for a field being destroyed (a field is a component at its start).
  bool BoundToObject(const TComponent* Object) const {
    return FField && static_cast<const void*>(FField) == static_cast<const void*>(Object);
  }
  // Forgets the cached field (and the cached lookup data set).
  void ResetCachedState();
  // The data set a lookup cell picks from: the drop-down box's ListSource when set, else the
  // field's lookup data set.
  TDataSet* LookupDataSet();

  // ---- Look -------------------------------------------------------------------------------------
  TAlignment Alignment();
  virtual void SetAlignment(TAlignment Value);
  TColor Color() const;
  void SetColor(TColor Value);
  TFont* Font();
  void SetFont(TFont* Value) { Font()->Assign(Value); }
  TColumnTitleEh* Title() const { return FTitle.get(); }
  void SetTitle(TColumnTitleEh* Value) { FTitle->Assign(Value); }
  TTextLayout Layout() const;
  void SetLayout(TTextLayout Value);
  bool WordWrap();
  virtual void SetWordWrap(bool Value);
  bool EndEllipsis() const;
  void SetEndEllipsis(bool Value);
  bool ToolTips() const;
  void SetToolTips(bool Value);
  bool HighlightRequired() const;
  virtual void SetHighlightRequired(bool Value);
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& Value);
  bool HideDuplicates() const { return FHideDuplicates; }
  virtual void SetHideDuplicates(bool Value);
  TBiDiMode BiDiMode() const;
  void SetBiDiMode(TBiDiMode Value);
  // Only on a Middle-Eastern system with right-to-left reading: never here.
  virtual bool UseRightToLeftAlignment() const;

  // ---- Images and check boxes --------------------------------------------------------------------
  TCustomImageList* ImageList() const { return FImageList; }
  void SetImageList(TCustomImageList* Value);
  bool ShowImageAndText() const { return FShowImageAndText; }
  void SetShowImageAndText(bool Value);
  bool TranparanceImage() const { return FTranparanceImage; }
  void SetTranparanceImage(bool Value);
  bool Checkboxes();
  void SetCheckboxes(bool Value);
  // The image of the current record: its index in KeyList or PickList, or the integer value;
  // -1 gives NotInKeyListIndex.
  int GetImageIndex();
  // Check box of the current record: line 0 of KeyList lists the checked values and line 1 the
  // unchecked ones (';'-separated); Null and anything else is grayed.
  TCheckBoxState CheckboxState();
  void SetCheckboxState(TCheckBoxState Value);

  // ---- Sizes ------------------------------------------------------------------------------------
  int Width();
  virtual void SetWidth(int Value);
  int DefaultWidth();
  int MinWidth() const { return FMinWidth; }
  void SetMinWidth(int Value);
  int MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int Value);
  // W kept inside MinWidth and MaxWidth (the minimum wins).
  int LimitWidth(int W) const;
  int StoredWidth() const { return FStoredWidth; }
  void SetStoredWidth(int Value) { FStoredWidth = Value; }
  int SavedWidth() const { return FSavedWidth; }
  void SetSavedWidth(int Value) { FSavedWidth = Value; }
  bool AutoFitColWidth() const { return FAutoFitColWidth; }
  virtual void SetAutoFitColWidth(bool Value);
  bool Visible();
  void SetVisible(bool Value);
  // Asks the grid to fit this column's width to its content.
  virtual void OptimizeWidth();

  // ---- Editing ----------------------------------------------------------------------------------
  bool ReadOnly();
  virtual void SetReadOnly(bool Value);
  bool CanShowEditor() const { return FCanShowEditor; }
  void SetCanShowEditor(bool Value) { FCanShowEditor = Value; }
  TColumnButtonStyleEh ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TColumnButtonStyleEh Value);
  bool AlwaysShowEditButton() const;
  void SetAlwaysShowEditButton(bool Value);
  bool AutoDropDown() const;
  void SetAutoDropDown(bool Value);
  bool DblClickNextVal() const;
  void SetDblClickNextVal(bool Value);
  bool DropDownShowTitles() const;
  void SetDropDownShowTitles(bool Value);
  bool DropDownSizing() const;
  void SetDropDownSizing(bool Value);
  unsigned DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(unsigned Value) { FDropDownRows = Value; }
  int DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int Value);
  const AnsiString& EditMask() const { return FEditMask; }
  void SetEditMask(const AnsiString& Value);
  double Increment() const { return FIncrement; }
  void SetIncrement(double Value) { FIncrement = Value; }
  TImeMode ImeMode() const;
  virtual void SetImeMode(TImeMode Value);
  TImeName ImeName() const;
  virtual void SetImeName(const TImeName& Value);
  // The pick list and the key list are made on first use; SetPickList(nullptr) frees the list.
  TStrings* PickList();
  void SetPickList(TStrings* Value);
  TStrings* KeyList();
  void SetKeyList(TStrings* Value);
  bool HasPickList() const { return FPickList && FPickList->Count() > 0; }
  bool HasKeyList() const { return FKeyList && FKeyList->Count() > 0; }
  int NotInKeyListIndex() const { return FNotInKeyListIndex; }
  void SetNotInKeyListIndex(int Value);
  AnsiString LookupDisplayFields() const;
  virtual void SetLookupDisplayFields(const AnsiString& Value);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }
  bool Stored() const { return FStored; }
  void SetStored(bool Value) { FStored = Value; }

  // The cell kind, decided in the order check box, lookup, pick list, images, key pick list.
  TColumnCellKindEh GetColumnType();
  // A lookup cell of the current record shows the drop-down's special row: its key is the
  // row's, or the list lacks the key while the row stands for such keys.
  bool IsLookupSpecRowCell();
  // The text of the current record's cell (drawing, tool tips, the editor).
  AnsiString DisplayText();
  // Whether the column can be modified now; with TryEdit the data set is also put into edit
  // state and the answer is whether that worked.
  bool CanModify(bool TryEdit);
  // Writes a value: OnUpdateData first; unless handled, with UseText the field's text (a memo
  // under DrawMemoText its AsString), else its value (a lookup field's key fields).
  void UpdateDataValues(const AnsiString& Text, const Variant& Value, bool UseText);
  // Steps to the next value (Increment above 0) or the previous one (below 0); 0 steps nowhere.
  void SetNextFieldValue(double Increment);
  // The width the column's own and extra edit buttons take.
  int EditButtonsWidth();
  // The width of the column's own button (0 when its style shows none), and of extra button
  // Index (0 when hidden).
  int OwnEditButtonWidth();
  int ExtraEditButtonWidth(int Index);
  // Fills the cell parameters of the current record (Row and Col -1, State empty).
  void FillColCellParams(TColCellParamsEh* ColCellParamsEh);
  // Runs OnGetCellParams when set.
  virtual void GetCellParams(bool EditMode, TColCellParamsEh* ColCellParams);
  // The column reports a change and passes the special row on.
  virtual void SpecRowChanged(TObject* Sender);
  // The grid's edit text closes up: OnCloseUp with the column as Sender.
  void CloseUp(AnsiString& Value);

  // ---- Owned parts ------------------------------------------------------------------------------
  // The extra buttons of the cell (TVisibleEditButtonEh items); a change repaints the grid.
  TEditButtonsEh* EditButtons() const { return FEditButtons; }
  void SetEditButtons(TEditButtonsEh* Value);
  TColumnFooterEh* Footer() const { return FFooter; }
  TColumnFootersEh* Footers() const { return FFooters; }
  // Footers[Row] while Row is below their count, else Footer.
  TColumnFooterEh* UsedFooter(int Row) const;
  TSpecRowEh* DropDownSpecRow() const { return FDropDownSpecRow.get(); }
  void SetDropDownSpecRow(TSpecRowEh* Value) { FDropDownSpecRow->Assign(Value); }
  TColumnDropDownBoxEh* DropDownBox() const { return FDropDownBox.get(); }
  void SetDropDownBox(TColumnDropDownBoxEh* Value);
  TMRUListEh* MRUList() const { return FMRUList.get(); }
  void SetMRUList(TMRUListEh* Value) { FMRUList->Assign(Value); }
  TSTColumnFilterEh* STFilter() const { return FSTFilter; }
  // The lookup drop-down of the column's cells, "DataList" (made on first need, owned by the
  // column).
  TPopupDataGridEh* DataList();
  bool HasDataList() const { return FDataList != nullptr; }

  TColumnEhValues AssignedValues() const { return FAssignedValues; }
  // What the grid stores: values assigned and different from their default.
  bool IsWidthStored() const { return FAssignedValues.Contains(cvWidth); }
  bool IsColorStored() const { return FAssignedValues.Contains(cvColor) && FColor != DefaultColor(); }
  bool IsFontStored() const { return FAssignedValues.Contains(cvFont); }

  // Defaults.
  TAlignment DefaultAlignment();
  TColor DefaultColor() const;
  TFont* DefaultFont() const;
  TTextLayout DefaultLayout() const;
  bool DefaultReadOnly();
  bool DefaultWordWrap();
  bool DefaultCheckboxes();
  bool DefaultAlwaysShowEditButton() const;
  bool DefaultAutoDropDown() const;
  bool DefaultDblClickNextVal() const;
  bool DefaultDropDownShowTitles() const;
  bool DefaultDropDownSizing() const;
  bool DefaultEndEllipsis() const;
  bool DefaultHighlightRequired() const;
  bool DefaultToolTips() const;
  TImeMode DefaultImeMode() const;
  TImeName DefaultImeName() const;
  AnsiString DefaultLookupDisplayFields();
  TBiDiMode DefaultBiDiMode() const;

  // ---- Events -----------------------------------------------------------------------------------
  TOnColumnCheckDrawRequiredStateEventEh OnCheckDrawRequiredState;
  TOnCloseUpEh OnCloseUp;
  TColumnButtonClickEventEh OnEditButtonClick;
  TColumnButtonDownEventEh OnEditButtonDown;
  TGetColCellParamsEventEh OnGetCellParams;
  TNotInListEventEh OnNotInList;
  TColCellUpdateDataEventEh OnUpdateData;
  // Repaints the grid (the handler is called with the cell of every paint).
  void SetOnGetCellParams(TGetColCellParamsEventEh Value);

 protected:
  friend class TColumnTitleEh;
  friend class TDBGridColumnsEh;
  // Factories of the owned parts (descendants make their own classes).
  virtual TEditButtonsEh* CreateEditButtons();
  virtual TColumnFooterEh* CreateFooter();
  virtual TColumnFootersEh* CreateFooters();
  virtual TSTColumnFilterEh* CreateSTFilter();
  virtual TColumnTitleEh* CreateTitle();
  // Sets a flagged value: compares only while the flag is set, then stores, flags and reports.
  template <typename T>
  void SetFlagged(TColumnEhValue Flag, T& Own, const T& Value) {
    if (FAssignedValues.Contains(Flag) && Own == Value) return;
    Own = Value;
    FAssignedValues << Flag;
    Changed(false);
  }
  // Asks the grid (when there is one) to repaint.
  void InvalidateGrid();
  TColumnEhValues FAssignedValues;

 private:
  void FontChanged(TObject* Sender);
  void RefreshDefaultFont();
  TDataSource* GridDataSource() const;
  bool DrawMemoText() const;
  void StepList(TStrings* List, int Direction, bool WriteKey);
  void StepLookup(int Direction);

  TAlignment FAlignment = taLeftJustify;
  bool FAlwaysShowEditButton = false;
  bool FAutoDropDown = false;
  bool FAutoFitColWidth = true;
  TBiDiMode FBiDiMode = bdLeftToRight;
  TColumnButtonStyleEh FButtonStyle = cbsAuto;
  bool FCanShowEditor = true;
  bool FCheckboxes = false;
  TColor FColor = clWindow;
  bool FDblClickNextVal = false;
  AnsiString FDisplayFormat;
  unsigned FDropDownRows = 7;
  bool FDropDownShowTitles = false;
  bool FDropDownSizing = false;
  int FDropDownWidth = 0;
  AnsiString FEditMask;
  bool FEndEllipsis = false;
  TField* FField = nullptr;
  AnsiString FFieldName;
  std::unique_ptr<TFont> FFont;
  bool FHideDuplicates = false;
  bool FHighlightRequired = false;
  TCustomImageList* FImageList = nullptr;
  TChangeLink FImageChangeLink;  // repaints the grid when the list's images change
  TImeMode FImeMode = imDontCare;
  TImeName FImeName;
  double FIncrement = 1.0;
  std::unique_ptr<TStringList> FKeyList;
  std::unique_ptr<TStringList> FPickList;
  TTextLayout FLayout = tlTop;
  AnsiString FLookupDisplayFields;
  int FMaxWidth = 0;
  int FMinWidth = 0;
  int FNotInKeyListIndex = -1;
  TPopupMenu* FPopupMenu = nullptr;
  bool FReadOnly = false;
  bool FShowImageAndText = false;
  bool FStored = true;
  int FStoredWidth = 0;
  int FSavedWidth = 0;
  int FTag = 0;
  bool FToolTips = false;
  bool FTranparanceImage = false;
  bool FVisible = true;
  int FWidth = 0;
  bool FWordWrap = false;
  TDataSet* FCachedLookupDataSet = nullptr;

  std::unique_ptr<TColumnTitleEh> FTitle;
  TEditButtonsEh* FEditButtons = nullptr;
  TColumnFooterEh* FFooter = nullptr;
  TColumnFootersEh* FFooters = nullptr;
  TSTColumnFilterEh* FSTFilter = nullptr;
  std::unique_ptr<TSpecRowEh> FDropDownSpecRow;
  std::unique_ptr<TColumnDropDownBoxEh> FDropDownBox;
  std::unique_ptr<TMRUListEh> FMRUList;
  TPopupDataGridEh* FDataList = nullptr;
};

// The column class of the grid's collection (adds only what the grid stores).
class TDBGridColumnEh : public TColumnEh {
 public:
  using TColumnEh::TColumnEh;
};
