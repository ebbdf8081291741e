// The column's construction, its field, its settings with their defaults, and its widths.
#include "grid/DBGridEhColumns.h"

#include "controls/EditButtonsEh.h"
#include "controls/ToolCtrlsEh.h"
#include "framework/base/Format.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/Menus.h"
#include "grid/DBGridEh.h"
#include "grid/DBLookupGridsEh.h"

// The parameters own their font, which is freed with them.
TColCellParamsEh::TColCellParamsEh() : FFont(std::make_unique<TFont>()) {}
TColCellParamsEh::~TColCellParamsEh() = default;

namespace {
// The grid of a collection, with its layout locked while a column is made in it.
TCollection* LockGridLayout(TCollection* collection) {
  // Runs in the constructor's initializer, before the base constructor adds the item, so the
  // grid's layout is locked while the column is built. The EndLayout at the end of the constructor
  // balances it. A collection that is not TDBGridColumnsEh gets no lock, and Grid() is then null,
  // so EndLayout is not called.
  if (auto* columns = dynamic_cast<TDBGridColumnsEh*>(collection))
    if (columns->Grid()) columns->Grid()->BeginLayout();
  return collection;
}

// Text metrics of a font on a screen context (the grid's canvas may have no window).
struct TFontMeasure {
  HDC DC;
  TCanvas Canvas;
  // Takes a screen device context, which the destructor releases.
  explicit TFontMeasure(TFont* font) : DC(GetDC(nullptr)) {
    Canvas.SetHandle(DC);
    Canvas.Font()->Assign(font);
  }
  ~TFontMeasure() {
    // The canvas lets go of the handle before the context is released, so it never holds a
    // released handle.
    Canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, DC);
  }
  TTextMetric Metrics() {
    TTextMetric tm;
    GetTextMetrics(Canvas.Handle(), tm);
    return tm;
  }
};
}  // namespace

TColumnEh::TColumnEh(TCollection* Collection)
    : TCollectionItem(LockGridLayout(Collection)), FFont(std::make_unique<TFont>()) {
  // The default font is copied before OnChange is connected, so the copy does not mark the font as
  // assigned.
  RefreshDefaultFont();
  // Any later change to the font marks it as the column's own through FontChanged.
  FFont->OnChange = [this](TObject* sender) { FontChanged(sender); };
  FImeMode = imDontCare;
  FTitle.reset(CreateTitle());
  FEditButtons = CreateEditButtons();
  FFooter = CreateFooter();
  FFooters = CreateFooters();
  FSTFilter = CreateSTFilter();
  FDropDownSpecRow = std::make_unique<TSpecRowEh>(this);
  FDropDownSpecRow->OnChanged = [this](TObject* sender) { SpecRowChanged(sender); };
  FImageChangeLink.OnChange = [this](TObject*) { InvalidateGrid(); };
  FDropDownBox = std::make_unique<TColumnDropDownBoxEh>(this);
  FMRUList = std::make_unique<TMRUListEh>(this);
  // Takes its default width after the title, buttons and lists exist, because DefaultWidth may
  // need the field and the font.
  FStoredWidth = DefaultWidth();
  // Balances the BeginLayout made in LockGridLayout.
  if (TCustomDBGridEh* grid = Grid()) grid->EndLayout();
}

TColumnEh::~TColumnEh() {
  // While the grid lives, the column takes itself out of the grid's sort-marked and visible lists
  // and clears the leaf nodes that point to it, so the grid keeps no pointer to a freed column.
  if (TCustomDBGridEh* grid = Grid(); grid && !grid->ComponentState().Contains(csDestroying)) {
    grid->SortMarkedColumns()->Remove(this);
    grid->VisibleColumns()->Remove(this);
    for (THeadTreeNode* leaf : grid->FLeafFieldArr)
      if (leaf && leaf->Column == this) leaf->Column = nullptr;
  }
  delete FSTFilter;
  delete FFooters;
  delete FFooter;
  // The handler is detached first, so deleting the buttons cannot call Changed on a column being
  // destroyed.
  if (FEditButtons) FEditButtons->OnChanged = nullptr;
  delete FEditButtons;
  delete FDataList;
}

TEditButtonsEh* TColumnEh::CreateEditButtons() {
  // The buttons have no owner; the destructor deletes them.
  auto* buttons = new TEditButtonsEh(nullptr, ItemClassOf<TVisibleEditButtonEh>());
  // A button added, removed or changed changes the cell's button strip.
  buttons->OnChanged = [this](TObject*) { Changed(false); };
  return buttons;
}
TColumnFooterEh* TColumnEh::CreateFooter() { return new TColumnFooterEh(this); }
TColumnFootersEh* TColumnEh::CreateFooters() { return new TColumnFootersEh(this); }
TSTColumnFilterEh* TColumnEh::CreateSTFilter() { return new TSTColumnFilterEh(this); }
TColumnTitleEh* TColumnEh::CreateTitle() { return new TColumnTitleEh(this); }

TCustomDBGridEh* TColumnEh::Grid() const {
  // Null when the column's collection is not a grid's column collection.
  auto* columns = dynamic_cast<TDBGridColumnsEh*>(Collection());
  return columns ? columns->Grid() : nullptr;
}

// For a column built from a field while the link is active, moving the column also moves its field
// in the data set to the position of the field under the target column, so the fields' order
// follows. Moving column 0 to 2 gives its field the index of column 2's field.
void TColumnEh::SetIndex(int Value) {
  TCustomDBGridEh* grid = Grid();
  if (!FStored && grid && grid->DataLink()->Active() && Value >= 0 && Value < Collection()->Count() &&
      Value != Index()) {
    auto* target = static_cast<TColumnEh*>(Collection()->Items(Value));
    TField* own = Field();
    TField* place = target->Field();
    if (own && place && own != place) own->SetIndex(place->Index());
  }
  TCollectionItem::SetIndex(Value);
}

TDataSource* TColumnEh::GridDataSource() const {
  TCustomDBGridEh* grid = Grid();
  return grid ? grid->DataLink()->DataSource() : nullptr;
}

bool TColumnEh::DrawMemoText() const {
  TCustomDBGridEh* grid = Grid();
  return grid && grid->DrawMemoText();
}

void TColumnEh::InvalidateGrid() {
  if (TCustomDBGridEh* grid = Grid()) grid->Invalidate();
}

AnsiString TColumnEh::DisplayName() const {
  return FFieldName.empty() ? TCollectionItem::DisplayName() : FFieldName;
}

void TColumnEh::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TColumnEh*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The update bracket makes the many setters below produce one collection update.
  if (Collection()) Collection()->BeginUpdate();
  try {
    // Own flags are cleared first, so only the values the source had assigned become assigned
    // here. The rest keep following the grid and field defaults.
    RestoreDefaults();
    SetFieldName(src->FieldName());
    const TColumnEhValues v = src->AssignedValues();
    if (v.Contains(cvColor)) SetColor(src->Color());
    if (v.Contains(cvWidth)) SetWidth(src->Width());
    if (v.Contains(cvFont)) SetFont(src->Font());
    if (v.Contains(cvImeMode)) SetImeMode(src->ImeMode());
    if (v.Contains(cvImeName)) SetImeName(src->ImeName());
    if (v.Contains(cvAlignment)) SetAlignment(src->Alignment());
    if (v.Contains(cvReadOnly)) SetReadOnly(src->ReadOnly());
    if (v.Contains(cvWordWrap)) SetWordWrap(src->WordWrap());
    if (v.Contains(cvLookupDisplayFields)) SetLookupDisplayFields(src->LookupDisplayFields());
    if (v.Contains(cvCheckboxes)) SetCheckboxes(src->Checkboxes());
    // The other values are copied as they stand (the copy keeps them whatever its grid's
    // defaults do later).
    SetAlwaysShowEditButton(src->AlwaysShowEditButton());
    SetEndEllipsis(src->EndEllipsis());
    SetAutoDropDown(src->AutoDropDown());
    SetDblClickNextVal(src->DblClickNextVal());
    SetToolTips(src->ToolTips());
    SetDropDownSizing(src->DropDownSizing());
    SetDropDownShowTitles(src->DropDownShowTitles());
    SetLayout(src->Layout());
    SetHighlightRequired(src->HighlightRequired());
    SetBiDiMode(src->BiDiMode());
    FTitle->Assign(src->Title());
    SetAutoFitColWidth(src->AutoFitColWidth());
    SetButtonStyle(src->ButtonStyle());
    SetCanShowEditor(src->CanShowEditor());
    SetDisplayFormat(src->DisplayFormat());
    SetDropDownRows(src->DropDownRows());
    SetDropDownWidth(src->DropDownWidth());
    SetEditMask(src->EditMask());
    SetHideDuplicates(src->HideDuplicates());
    SetImageList(src->ImageList());
    // A missing list is not copied; RestoreDefaults has already dropped this column's own.
    if (src->FKeyList) SetKeyList(src->FKeyList.get());
    if (src->FPickList) SetPickList(src->FPickList.get());
    SetNotInKeyListIndex(src->NotInKeyListIndex());
    SetMaxWidth(src->MaxWidth());
    SetMinWidth(src->MinWidth());
    SetPopupMenu(src->PopupMenu());
    SetShowImageAndText(src->ShowImageAndText());
    SetTranparanceImage(src->TranparanceImage());
    SetTag(src->Tag());
    SetVisible(src->FVisible);
    FDropDownSpecRow->Assign(src->DropDownSpecRow());
    FDropDownBox->Assign(src->DropDownBox());
    FMRUList->Assign(src->MRUList());
    if (FEditButtons && src->FEditButtons) FEditButtons->Assign(src->FEditButtons);
    OnCheckDrawRequiredState = src->OnCheckDrawRequiredState;
    OnCloseUp = src->OnCloseUp;
    OnEditButtonClick = src->OnEditButtonClick;
    OnEditButtonDown = src->OnEditButtonDown;
    OnGetCellParams = src->OnGetCellParams;
    OnNotInList = src->OnNotInList;
    OnUpdateData = src->OnUpdateData;
    FStoredWidth = src->StoredWidth();
    FIncrement = src->Increment();
  } catch (...) {
    // The update count is kept balanced when a setter throws.
    if (Collection()) Collection()->EndUpdate();
    throw;
  }
  if (Collection()) Collection()->EndUpdate();
}

void TColumnEh::RestoreDefaults() {
  // Read before the flags are cleared. Changed(true) asks for an update of the whole collection
  // only when a user font gives way to the default.
  const bool fontAssigned = FAssignedValues.Contains(cvFont);
  FTitle->RestoreDefaults();
  FAssignedValues.Clear();
  RefreshDefaultFont();
  FPickList.reset();
  FKeyList.reset();
  FButtonStyle = cbsAuto;
  Changed(fontAssigned);
}

// ---- Field ------------------------------------------------------------------------------------------
TField* TColumnEh::Field() {
  // The field is looked up lazily and then cached. It is null with no name, and null while an
  // inactive data set still has only default fields.
  if (FField || FFieldName.empty()) return FField;
  TCustomDBGridEh* grid = Grid();
  if (!grid) return nullptr;
  TDataSet* ds = grid->DataLink()->DataSet();
  if (!ds || (!ds->Active() && ds->DefaultFields())) return nullptr;
  if (TField* f = ds->FindField(FFieldName)) {
    FField = f;
    // The name is taken from the field found, so it matches the field's own spelling.
    FFieldName = f->FieldName();
    // The grid is told when the field is freed.
    f->FreeNotification(grid);
    // The footers recompute their sums once the field is known.
    if (FFooter) FFooter->EnsureSumValue();
    if (FFooters)
      for (int i = 0; i < FFooters->Count(); ++i) FFooters->Items(i)->EnsureSumValue();
  }
  return FField;
}

void TColumnEh::SetField(TField* Value) {
  if (FField == Value) return;
  FField = Value;
  if (Value) {
    FFieldName = Value->FieldName();
    if (TCustomDBGridEh* grid = Grid()) Value->FreeNotification(grid);
  }
  // A column built from a field resets its settings to the new field's defaults and keeps its
  // width as the stored width.
  if (!FStored) {
    if (!Value) FFieldName.clear();
    RestoreDefaults();
    FStoredWidth = Width();
  }
  if (FFooter) FFooter->EnsureSumValue();
  if (FFooters)
    for (int i = 0; i < FFooters->Count(); ++i) FFooters->Items(i)->EnsureSumValue();
  Changed(false);
}

void TColumnEh::SetFieldName(const AnsiString& Value) {
  TField* field = nullptr;
  TCustomDBGridEh* grid = Grid();
  // No lookup while the grid loads; the field is found later by Field().
  if (grid && !grid->ComponentState().Contains(csLoading))
    if (TDataSet* ds = grid->DataLink()->DataSet(); ds && !Value.empty() && (ds->Active() || !ds->DefaultFields()))
      field = ds->FindField(Value);
  FFieldName = Value;
  // Cleared so that SetField sees a change whenever a field was found.
  FField = nullptr;
  FCachedLookupDataSet = nullptr;
  SetField(field);
  // The name ends as the field's own spelling when found, else as given.
  FFieldName = field ? field->FieldName() : Value;
  FStoredWidth = Width();
  Changed(false);
}

void TColumnEh::ResetCachedState() {
  FField = nullptr;
  FCachedLookupDataSet = nullptr;
}

// The drop-down box's list source wins. Otherwise the lookup field's data set is cached, and that
// cached value stays until ResetCachedState clears it.
TDataSet* TColumnEh::LookupDataSet() {
  if (FDropDownBox->ListSource() && FDropDownBox->ListSource()->DataSet())
    return FDropDownBox->ListSource()->DataSet();
  TField* field = Field();
  if (field && field->Lookup()) FCachedLookupDataSet = field->LookupDataSet();
  return FCachedLookupDataSet;
}

// ---- Defaults ----------------------------------------------------------------------------------------
TAlignment TColumnEh::DefaultAlignment() {
  TField* field = Field();
  return field ? field->Alignment() : taLeftJustify;
}

TColor TColumnEh::DefaultColor() const {
  TCustomDBGridEh* grid = Grid();
  return grid ? grid->Color() : clWindow;
}

TFont* TColumnEh::DefaultFont() const {
  TCustomDBGridEh* grid = Grid();
  return grid ? grid->Font() : FFont.get();
}

TTextLayout TColumnEh::DefaultLayout() const {
  TCustomDBGridEh* grid = Grid();
  return grid ? grid->ColumnDefValues()->Layout() : tlTop;
}

// Read-only by default when the grid or the field is read-only.
bool TColumnEh::DefaultReadOnly() {
  TCustomDBGridEh* grid = Grid();
  TField* field = Field();
  return (grid && grid->ReadOnly()) || (field && field->ReadOnly());
}

bool TColumnEh::DefaultWordWrap() {
  TField* field = Field();
  if (!field) return false;
  switch (field->DataType()) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftWideString:
      return true;
    default:
      return false;
  }
}

bool TColumnEh::DefaultCheckboxes() {
  TField* field = Field();
  return field && field->DataType() == ftBoolean;
}

// Each default is false without a grid, and otherwise comes from the grid's ColumnDefValues.
#define BR_GRID_DEFAULT(Name)                                  \
  bool TColumnEh::Default##Name() const {                      \
    TCustomDBGridEh* grid = Grid();                            \
    return grid && grid->ColumnDefValues()->Name();            \
  }
BR_GRID_DEFAULT(AlwaysShowEditButton)
BR_GRID_DEFAULT(AutoDropDown)
BR_GRID_DEFAULT(DblClickNextVal)
BR_GRID_DEFAULT(DropDownShowTitles)
BR_GRID_DEFAULT(DropDownSizing)
BR_GRID_DEFAULT(EndEllipsis)
BR_GRID_DEFAULT(HighlightRequired)
BR_GRID_DEFAULT(ToolTips)
#undef BR_GRID_DEFAULT

TImeMode TColumnEh::DefaultImeMode() const {
  TCustomDBGridEh* grid = Grid();
  return grid ? grid->ImeMode() : imDontCare;
}

TImeName TColumnEh::DefaultImeName() const {
  TCustomDBGridEh* grid = Grid();
  return grid ? grid->ImeName() : TImeName();
}

AnsiString TColumnEh::DefaultLookupDisplayFields() {
  TField* field = Field();
  return field && field->Lookup() ? field->LookupResultField() : AnsiString();
}

TBiDiMode TColumnEh::DefaultBiDiMode() const {
  TCustomDBGridEh* grid = Grid();
  return grid ? grid->BiDiMode() : bdLeftToRight;
}

// ---- Values -------------------------------------------------------------------------------------------
#define BR_FLAGGED_GET(Type, Name, Flag, Own) \
  Type TColumnEh::Name() const { return FAssignedValues.Contains(Flag) ? Own : Default##Name(); }
// An unassigned value is read from its default on each call, so it follows later changes to the
// grid and field.
BR_FLAGGED_GET(TColor, Color, cvColor, FColor)
BR_FLAGGED_GET(TTextLayout, Layout, cvLayout, FLayout)
BR_FLAGGED_GET(bool, EndEllipsis, cvEndEllipsis, FEndEllipsis)
BR_FLAGGED_GET(bool, ToolTips, cvToolTips, FToolTips)
BR_FLAGGED_GET(bool, HighlightRequired, cvHighlightRequired, FHighlightRequired)
BR_FLAGGED_GET(TBiDiMode, BiDiMode, cvBiDiMode, FBiDiMode)
BR_FLAGGED_GET(bool, AlwaysShowEditButton, cvAlwaysShowEditButton, FAlwaysShowEditButton)
BR_FLAGGED_GET(bool, AutoDropDown, cvAutoDropDown, FAutoDropDown)
BR_FLAGGED_GET(bool, DblClickNextVal, cvDblClickNextVal, FDblClickNextVal)
BR_FLAGGED_GET(bool, DropDownShowTitles, cvDropDownShowTitles, FDropDownShowTitles)
BR_FLAGGED_GET(bool, DropDownSizing, cvDropDownSizing, FDropDownSizing)
BR_FLAGGED_GET(TImeMode, ImeMode, cvImeMode, FImeMode)
BR_FLAGGED_GET(TImeName, ImeName, cvImeName, FImeName)
#undef BR_FLAGGED_GET

TAlignment TColumnEh::Alignment() {
  return FAssignedValues.Contains(cvAlignment) ? FAlignment : DefaultAlignment();
}

// A column built from a field writes the alignment to the field while the link is active, and
// stays unassigned. With no active link the value is dropped.
void TColumnEh::SetAlignment(TAlignment Value) {
  if (!FStored) {
    TCustomDBGridEh* grid = Grid();
    if (grid && grid->DataLink()->Active())
      if (TField* field = Field()) field->SetAlignment(Value);
    return;
  }
  SetFlagged(cvAlignment, FAlignment, Value);
}

bool TColumnEh::ReadOnly() { return FAssignedValues.Contains(cvReadOnly) ? FReadOnly : DefaultReadOnly(); }

// Same rule as SetAlignment: the value goes to the field while the link is active, and is dropped
// otherwise.
void TColumnEh::SetReadOnly(bool Value) {
  if (!FStored) {
    TCustomDBGridEh* grid = Grid();
    if (grid && grid->DataLink()->Active())
      if (TField* field = Field()) field->SetReadOnly(Value);
    return;
  }
  SetFlagged(cvReadOnly, FReadOnly, Value);
}

bool TColumnEh::WordWrap() { return FAssignedValues.Contains(cvWordWrap) ? FWordWrap : DefaultWordWrap(); }

void TColumnEh::SetWordWrap(bool Value) {
  TCustomDBGridEh* grid = Grid();
  // While the grid loads, the value and its flag are stored directly, not through SetFlagged.
  if (grid && grid->ComponentState().Contains(csLoading)) {
    FWordWrap = Value;
    FAssignedValues << cvWordWrap;
    return;
  }
  SetFlagged(cvWordWrap, FWordWrap, Value);
}

bool TColumnEh::Checkboxes() {
  return FAssignedValues.Contains(cvCheckboxes) ? FCheckboxes : DefaultCheckboxes();
}

AnsiString TColumnEh::LookupDisplayFields() const {
  return FAssignedValues.Contains(cvLookupDisplayFields) ? FLookupDisplayFields
                                                          : const_cast<TColumnEh*>(this)->DefaultLookupDisplayFields();
}

void TColumnEh::SetColor(TColor Value) { SetFlagged(cvColor, FColor, Value); }
void TColumnEh::SetLayout(TTextLayout Value) { SetFlagged(cvLayout, FLayout, Value); }
void TColumnEh::SetEndEllipsis(bool Value) { SetFlagged(cvEndEllipsis, FEndEllipsis, Value); }
void TColumnEh::SetHighlightRequired(bool Value) { SetFlagged(cvHighlightRequired, FHighlightRequired, Value); }
void TColumnEh::SetBiDiMode(TBiDiMode Value) { SetFlagged(cvBiDiMode, FBiDiMode, Value); }
void TColumnEh::SetCheckboxes(bool Value) { SetFlagged(cvCheckboxes, FCheckboxes, Value); }
void TColumnEh::SetAlwaysShowEditButton(bool Value) {
  SetFlagged(cvAlwaysShowEditButton, FAlwaysShowEditButton, Value);
}
void TColumnEh::SetDblClickNextVal(bool Value) { SetFlagged(cvDblClickNextVal, FDblClickNextVal, Value); }
void TColumnEh::SetDropDownShowTitles(bool Value) { SetFlagged(cvDropDownShowTitles, FDropDownShowTitles, Value); }
void TColumnEh::SetDropDownSizing(bool Value) { SetFlagged(cvDropDownSizing, FDropDownSizing, Value); }
void TColumnEh::SetImeMode(TImeMode Value) { SetFlagged(cvImeMode, FImeMode, Value); }
void TColumnEh::SetImeName(const TImeName& Value) { SetFlagged(cvImeName, FImeName, Value); }
void TColumnEh::SetLookupDisplayFields(const AnsiString& Value) {
  SetFlagged(cvLookupDisplayFields, FLookupDisplayFields, Value);
  // An open data list gets the new list field too.
  if (FDataList) FDataList->SetListField(Value);
}

// Sets the flag without calling Changed, so no grid update follows.
void TColumnEh::SetAutoDropDown(bool Value) {
  FAutoDropDown = Value;
  FAssignedValues << cvAutoDropDown;
}

void TColumnEh::SetToolTips(bool Value) {
  FToolTips = Value;
  FAssignedValues << cvToolTips;
}

bool TColumnEh::UseRightToLeftAlignment() const { return false; }

// True only when the value differed. The setters below call Changed only then.
template <typename T>
static bool StoreChanged(T& own, const T& value) {
  if (own == value) return false;
  own = value;
  return true;
}

void TColumnEh::SetButtonStyle(TColumnButtonStyleEh Value) {
  if (StoreChanged(FButtonStyle, Value)) Changed(false);
}
void TColumnEh::SetDropDownWidth(int Value) {
  if (StoreChanged(FDropDownWidth, Value)) Changed(false);
}
void TColumnEh::SetDisplayFormat(const AnsiString& Value) {
  if (StoreChanged(FDisplayFormat, Value)) Changed(false);
}
void TColumnEh::SetEditMask(const AnsiString& Value) {
  if (StoreChanged(FEditMask, Value)) Changed(false);
}
void TColumnEh::SetHideDuplicates(bool Value) {
  if (StoreChanged(FHideDuplicates, Value)) Changed(false);
}
void TColumnEh::SetShowImageAndText(bool Value) {
  if (StoreChanged(FShowImageAndText, Value)) Changed(false);
}
void TColumnEh::SetTranparanceImage(bool Value) {
  if (StoreChanged(FTranparanceImage, Value)) Changed(false);
}

// Only a repaint follows; no Changed.
void TColumnEh::SetNotInKeyListIndex(int Value) {
  FNotInKeyListIndex = Value;
  InvalidateGrid();
}

// Created on first use, so this never returns null.
TStrings* TColumnEh::PickList() {
  if (!FPickList) FPickList = std::make_unique<TStringList>();
  return FPickList.get();
}

void TColumnEh::SetPickList(TStrings* Value) {
  // A null value removes the list.
  if (!Value) {
    FPickList.reset();
    return;
  }
  PickList()->Assign(Value);
}

TStrings* TColumnEh::KeyList() {
  if (!FKeyList) FKeyList = std::make_unique<TStringList>();
  return FKeyList.get();
}

void TColumnEh::SetKeyList(TStrings* Value) {
  if (!Value)
    FKeyList.reset();
  else
    KeyList()->Assign(Value);
  InvalidateGrid();
}

void TColumnEh::SetImageList(TCustomImageList* Value) {
  if (FImageList == Value) return;
  // The column follows the list's changes through a link of its own (columns may share a list).
  FImageList = Value;
  // Columns may share a list, so each follows the list's changes through its own link; the link's
  // handler repaints the grid.
  FImageChangeLink.SetSender(Value);
  if (Value)
    if (TCustomDBGridEh* grid = Grid()) Value->FreeNotification(grid);
  InvalidateGrid();
}

void TColumnEh::SetPopupMenu(TPopupMenu* Value) {
  FPopupMenu = Value;
  if (Value)
    if (TCustomDBGridEh* grid = Grid()) Value->FreeNotification(grid);
}

void TColumnEh::SetOnGetCellParams(TGetColCellParamsEventEh Value) {
  OnGetCellParams = std::move(Value);
  InvalidateGrid();
}

void TColumnEh::SetDropDownBox(TColumnDropDownBoxEh* Value) { FDropDownBox->Assign(Value); }
void TColumnEh::SetEditButtons(TEditButtonsEh* Value) {
  if (FEditButtons) FEditButtons->Assign(Value);
}

void TColumnEh::SpecRowChanged(TObject* /*Sender*/) {
  Changed(false);
  // An open data list gets the changed special row.
  if (FDataList) FDataList->SetSpecRow(FDropDownSpecRow.get());
}

void TColumnEh::CloseUp(AnsiString& Value) {
  if (OnCloseUp) OnCloseUp(this, Value);
}

// Row 1 with 3 footers gives item 1. Row 5, or a negative row, gives the single FFooter.
TColumnFooterEh* TColumnEh::UsedFooter(int Row) const {
  if (FFooters && Row >= 0 && Row < FFooters->Count()) return FFooters->Items(Row);
  return FFooter;
}

// ---- Font -------------------------------------------------------------------------------------------
TFont* TColumnEh::Font() {
  // An unassigned font is refreshed whenever the default differs, including in pixels per inch.
  if (!FAssignedValues.Contains(cvFont)) {
    TFont* def = DefaultFont();
    if (def != FFont.get() && (!FFont->SameAs(*def) || FFont->PixelsPerInch() != def->PixelsPerInch()))
      RefreshDefaultFont();
  }
  return FFont.get();
}

void TColumnEh::RefreshDefaultFont() {
  if (FAssignedValues.Contains(cvFont)) return;
  TFont* def = DefaultFont();
  if (def == FFont.get()) return;
  // OnChange is detached during the copy, so the copy does not mark the font as assigned.
  TNotifyEvent saved = std::move(FFont->OnChange);
  FFont->OnChange = nullptr;
  FFont->Assign(def);
  FFont->OnChange = std::move(saved);
}

void TColumnEh::FontChanged(TObject* /*Sender*/) {
  FAssignedValues << cvFont;
  // Without a grid the title follows the column's font.
  if (FTitle && !Grid()) FTitle->RefreshDefaultFont();
  Changed(false);
}

// ---- Sizes --------------------------------------------------------------------------------------------
int TColumnEh::DefaultWidth() {
  TCustomDBGridEh* grid = Grid();
  if (!grid) return 64;
  TField* field = Field();
  if (!field) return grid->DefaultColWidth();
  TFontMeasure m(Font());
  const TTextMetric tm = m.Metrics();
  return (m.Canvas.TextWidth("0") - tm.tmOverhang) * field->DisplayWidth() + tm.tmOverhang + 4;
}

int TColumnEh::Width() { return FAssignedValues.Contains(cvWidth) ? FWidth : DefaultWidth(); }

void TColumnEh::SetWidth(int Value) {
  TCustomDBGridEh* grid = Grid();
  if (!FStored && grid && grid->HandleAllocated() && grid->KeepFieldWidths()) {
    if (TField* field = Field()) {
      TFontMeasure m(Font());
      const TTextMetric tm = m.Metrics();
      const int zero = m.Canvas.TextWidth("0");
      // A font whose "0" measures nothing gives no display width to derive.
      if (zero > 0) field->SetDisplayWidth((tm.tmAveCharWidth / 2 + Value - tm.tmOverhang - 3) / zero);
      // During a data layout change an unassigned width keeps following the field's display width.
      if (!FAssignedValues.Contains(cvWidth) && grid->InDataLayoutChange()) return;
    }
  }
  // A value equal to the default leaves the width unassigned, so it keeps following the default.
  if (!FAssignedValues.Contains(cvWidth) && Value == DefaultWidth()) {
    Changed(false);
    return;
  }
  if (Value == -1) return;
  FWidth = Value;
  FAssignedValues << cvWidth;
  // The maximum applies only when at least 1, and the minimum comes after it, so the minimum wins.
  // With Max 50, Min 80 and Value 100, the width ends at 80.
  if (FMaxWidth >= 1 && FMaxWidth < FWidth) FWidth = FMaxWidth;
  if (FMinWidth > FWidth) FWidth = FMinWidth;
  Changed(false);
}

void TColumnEh::SetMinWidth(int Value) {
  FMinWidth = Value;
  // Widens the column when it is now narrower than the minimum.
  if (Value > 0 && Width() < Value) SetWidth(Value);
}

void TColumnEh::SetMaxWidth(int Value) {
  FMaxWidth = Value;
  if (Value > 0 && Width() > Value) SetWidth(Value);
}

int TColumnEh::LimitWidth(int W) const {
  // The minimum is tested first. With Min 80, Max 50 and W 60, the result is 80.
  if (FMinWidth > 0 && FMinWidth > W) return FMinWidth;
  if (FMaxWidth > 0 && FMaxWidth < W) return FMaxWidth;
  return W;
}

void TColumnEh::SetAutoFitColWidth(bool Value) {
  if (FAutoFitColWidth == Value) return;
  FAutoFitColWidth = Value;
  TCustomDBGridEh* grid = Grid();
  // Outside loading and design time, with auto-fit on the grid, the width goes back to the stored
  // width.
  if (grid && grid->AutoFitColWidths() && !grid->ComponentState().Contains(csLoading) &&
      !grid->ComponentState().Contains(csDesigning))
    SetWidth(FStoredWidth);
  Changed(false);
}

bool TColumnEh::Visible() {
  if (!FVisible) return false;
  TCustomDBGridEh* grid = Grid();
  // Outside design time, a hidden field hides the column as well.
  if (grid && !grid->ComponentState().Contains(csDesigning))
    if (TField* field = Field()) return field->Visible();
  return true;
}

void TColumnEh::SetVisible(bool Value) {
  FVisible = Value;
  if (TCustomDBGridEh* grid = Grid(); grid && grid->OnColumnSetVisible) grid->OnColumnSetVisible(this);
  // Changed(true) updates the whole collection, since hiding a column shifts the others.
  Changed(true);
}

void TColumnEh::OptimizeWidth() {
  // The grid computes the width. Without a grid nothing happens.
  if (TCustomDBGridEh* grid = Grid()) grid->OptimizeColsWidth(this);
}
