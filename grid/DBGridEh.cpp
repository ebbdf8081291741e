// The grid's construction with its defaults, its owned parts, its settings, the layout lock,
// the column-index mapping, the field map and the style.
#include "grid/DBGridEh.h"

#include "framework/ui/Menus.h"
#include "framework/ui/WinApi.h"

TCustomDBGridEh::TCustomDBGridEh(TComponent* AOwner) : TCustomGrid(AOwner) {
  // FUpdateLock is held from here to EndUpdate at the end, so any LayoutChanged the setup below
  // reaches finds AcquireLayoutLock false and lays nothing out; the grid leaves the constructor
  // with the lock back at 0.
  BeginUpdate();
  FOptions = {dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgConfirmDelete,
              dgCancelOnExit};
  FOptionsEh = {dghFixed3D, dghHighlightFocus, dghClearSelection, dghDialogFind};
  FAllowedOperations = {alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh};
  FAllowedSelections = {gstRecordBookmarks, gstRectangle, gstColumns, gstAll};
  // These base options are exactly what SetOptions derives from the FOptions above: dgColLines
  // gives the vertical lines, dgRowLines the horizontal ones, dgColumnResize sizing and moving,
  // plus dgEditing and dgTabs; goRowSizing stays off because FRowSizingAllowed starts false.
  TCustomGrid::SetOptions(
      {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving, goEditing, goTabs});
  SetRowCount(2);
  SetColCount(2);
  // The vertical bar is the grid's own (it follows the records, not the rows).
  SetScrollBars(ssHorizontal);
  // The factories are virtual, but called from this constructor they run this class's versions,
  // not a descendant's overrides.
  FColumnDefValues.reset(CreateColumnDefValues());
  FDataLink = std::make_unique<TGridDataLinkEh>(this);
  FColumns.reset(CreateColumns());
  FVisibleColumns = std::make_unique<TColumnsEhList>();
  FSortMarkedColumns = std::make_unique<TColumnsEhList>();
  FTitleFont = std::make_unique<TFont>();
  FTitleFont->Assign(Font());
  // The hook is attached after the copy, so copying the grid's font cannot reach TitleFontChanged
  // and clear ParentFont; the footer font below follows the same order.
  FTitleFont->OnChange = [this](TObject* sender) { TitleFontChanged(sender); };
  FFooterFont = std::make_unique<TFont>();
  FFooterFont->Assign(Font());
  FFooterFont->OnChange = [this](TObject* sender) { FooterFontChanged(sender); };
  FBookmarks = std::make_unique<TBookmarkListEh>(this);
  FHeadTree = std::make_unique<THeadTreeNode>("Root", 100, 10);
  FSumList = new TDBGridEhSumList(this);
  FSumList->OnRecalcAll = [this](TObject*) {
    if (OnSumListRecalcAll) OnSumListRecalcAll(this);
  };
  FSumList->OnAfterRecalcAll = [this](TObject*) {
    if (OnSumListAfterRecalcAll) OnSumListAfterRecalcAll(this);
  };
  // A change in the sums repaints only the footer rows; no layout is needed.
  FSumList->SumListChanged = [this](TObject*) { InvalidateFooter(); };
  FHorzScrollBar.reset(CreateScrollBarSettings(sbHorizontal));
  FVertScrollBar.reset(CreateScrollBarSettings(sbVertical));
  FSelection = std::make_unique<TDBGridEhSelection>(this);
  FColCellParams = std::make_unique<TColCellParamsEh>();
  FSTFilter = std::make_unique<TSTDBGridEhFilter>(this);
  FTitleImagesLink.OnChange = [this](TObject* sender) { TitleImagesChanged(sender); };
  SetColor(clWindow);
  SetParentColor(false);
  // With the defaults this gives FIndicatorOffset 1 (dgIndicator) and FTitleOffset 1 (the title
  // row) plus the filter rows.
  CalcTitleOffset();
  // nullptr takes DefaultDBGridEhStyle() and registers the grid with it.
  SetStyle(nullptr);
  AcquireDrawBitmap();
  EndUpdate();
}

TCustomDBGridEh::~TCustomDBGridEh() {
  // Destroying comes first, so an EndLayout reached during teardown skips InternalLayout.
  Destroying();
  if (FStyle) FStyle->RemoveGrid(this);
  FStyle = nullptr;
  // The data source is detached while the columns still exist; FColumns is reset after it.
  FDataLink->SetDataSource(nullptr);
  // With FColumns null, Notification returns at once for any removal that arrives later.
  FColumns.reset();
  // The leaf array holds pointers into the head tree, so it is emptied before the tree is freed.
  FLeafFieldArr.clear();
  FHeadTree.reset();
  FHorzScrollBar.reset();
  FVertScrollBar.reset();
  // The sum list is a raw pointer; it is deleted here and nulled.
  delete FSumList;
  FSumList = nullptr;
  ReleaseDrawBitmap();
}

TDBGridColumnsEh* TCustomDBGridEh::CreateColumns() {
  return new TDBGridColumnsEh(this, ItemClassOf<TDBGridColumnEh>());
}

TDBGridEhColumnDefValuesEh* TCustomDBGridEh::CreateColumnDefValues() { return new TDBGridEhColumnDefValuesEh(this); }

TDBGridEhScrollBar* TCustomDBGridEh::CreateScrollBarSettings(TScrollBarKind Kind) {
  // Only the vertical bar gets its own settings class; every other kind gets the plain one.
  if (Kind == sbVertical) return new TVertDBGridEhScrollBar(this, Kind);
  return new TDBGridEhScrollBar(this, Kind);
}

// ---- Data -------------------------------------------------------------------------------------------
TDataSource* TCustomDBGridEh::DataSource() const { return FDataLink->DataSource(); }

void TCustomDBGridEh::SetDataSource(TDataSource* Value) {
  // Setting the same source returns early, so the selected bookmarks survive it.
  if (Value == FDataLink->DataSource()) return;
  // Bookmarks belong to the old data set and are cleared before the link switches.
  FBookmarks->Clear();
  FDataLink->SetDataSource(Value);
  // FreeNotification makes Notification receive opRemove when the source is freed.
  if (Value) Value->FreeNotification(this);
  UpdateDirectAccess();
  LinkActive(FDataLink->Active());
}

void TCustomDBGridEh::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomGrid::Notification(AComponent, Operation);
  // Only removals matter here, and none once the columns are gone.
  if (Operation != opRemove || !FColumns) return;
  if (AComponent == FTitleImages) FTitleImages = nullptr;
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEh* column = FColumns->Items(i);
    if (column->ImageList() == AComponent) column->SetImageList(nullptr);
    if (column->PopupMenu() && column->PopupMenu() == AComponent)
      column->SetPopupMenu(nullptr);
    if (column->DropDownBox()->ListSource() == AComponent) column->DropDownBox()->SetListSource(nullptr);
  }
  if (FHorzScrollBar) FHorzScrollBar->BarFreed(AComponent);
  if (FVertScrollBar) FVertScrollBar->BarFreed(AComponent);
  // Losing the data source detaches it through SetDataSource, which also clears the bookmarks and
  // resets the link.
  if (AComponent == FDataLink->DataSource()) {
    SetDataSource(nullptr);
    return;
  }
  // A field that tells of its end is no longer a TField (its own destructor has run): the
  // columns bound to it are found by its address.
  bool bound = false;
  // The scan stops at the first column bound to the component.
  for (int i = 0; i < FColumns->Count() && !bound; ++i) bound = FColumns->Items(i)->BoundToObject(AComponent);
  if (bound) {
    BeginLayout();
    for (int i = 0; i < FColumns->Count(); ++i)
      if (FColumns->Items(i)->BoundToObject(AComponent)) FColumns->Items(i)->ResetCachedState();
    // The field has left its data set's list by now: while the controls follow the data set
    // the grid is laid out without it at once, else when the deferred layout comes.
    TDataSet* ds = FDataLink->DataSet();
    // EndLayout runs InternalLayout only when this is the outermost lock; otherwise the lock is
    // lowered without a layout, and an active link posts a single deferred one.
    if (FDataLink->Active() && ds && !ds->ControlsDisabled()) {
      EndLayout();
    } else {
      EndUpdateLayout();
      if (FDataLink->Active()) PostDeferredLayout();
    }
    return;
  }
  if (AComponent == FDataLink->DataSet()) {
    // The direct-access interface belonged to the data set that is going away.
    FDirectAccessDataSet = nullptr;
  }
}

// Columns with SortIndex 2 and 1 give a list of 2 with the index-1 column at 0. A lone SortIndex 3
// grows the list to 3, and slots 0 and 1 stay as SetCount left them. Columns that share an index
// leave the later one. An index of 0 or below is skipped.
void TCustomDBGridEh::RebuildSortMarkedColumns() {
  FSortMarkedColumns->Clear();
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEh* column = FColumns->Items(i);
    const int index = column->Title()->SortIndex();
    if (index <= 0) continue;
    if (FSortMarkedColumns->Count() < index) FSortMarkedColumns->SetCount(index);
    FSortMarkedColumns->SetItem(index - 1, column);
  }
}

// ---- Settings ----------------------------------------------------------------------------------------
void TCustomDBGridEh::SetOptions(TDBGridOptions Value) {
  // A grid that selects whole rows edits no cell.
  if (Value.Contains(dgRowSelect)) Value = Value - TDBGridOptions{dgAlwaysShowEditor, dgEditing};
  // The comparison comes after the row-select stripping: {dgRowSelect, dgEditing} becomes
  // {dgRowSelect}, so if that is already the current set, the call does nothing.
  if (Value == FOptions) return;
  const TDBGridOptions old = FOptions;
  FOptions = Value;
  // The call starts from the base grid's current options, so any base option not mapped below
  // keeps its state.
  TGridOptions base = TCustomGrid::Options();
  auto map = [&base](bool on, std::initializer_list<TGridOption> items) {
    for (TGridOption o : items) on ? base.Include(o) : base.Exclude(o);
  };
  // goRowSizing follows FRowSizingAllowed, not any grid option.
  map(FRowSizingAllowed, {goRowSizing});
  map(Value.Contains(dgColLines), {goFixedVertLine, goVertLine});
  map(Value.Contains(dgRowLines), {goFixedHorzLine, goHorzLine});
  map(Value.Contains(dgColumnResize), {goColSizing, goColMoving});
  map(Value.Contains(dgEditing), {goEditing});
  map(Value.Contains(dgTabs), {goTabs});
  map(Value.Contains(dgRowSelect), {goRowSelect});
  map(Value.Contains(dgAlwaysShowEditor), {goAlwaysShowEditor});
  TCustomGrid::SetOptions(base);
  // Leaving multi-select empties both the bookmarks and the selection.
  if (old.Contains(dgMultiSelect) && !Value.Contains(dgMultiSelect)) {
    FBookmarks->Clear();
    if (FSelection) FSelection->Clear();
  }
  // The offsets are recalculated before any layout, so turning dgTitles or dgIndicator on or off
  // counts at once.
  CalcTitleOffset();
  const TDBGridOptions layoutOptions{dgEditing,  dgAlwaysShowEditor, dgTitles,    dgIndicator,
                                     dgColLines, dgRowLines,         dgRowSelect, dgAlwaysShowSelection};
  bool relayout = false;
  // Only these eight options cause a layout; toggling dgTabs or dgConfirmDelete alone updates the
  // base options without one.
  for (TDBGridOption o : {dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColLines, dgRowLines, dgRowSelect,
                          dgAlwaysShowSelection})
    relayout = relayout || old.Contains(o) != Value.Contains(o);
  (void)layoutOptions;
  if (relayout) LayoutChanged();
  if (EditorIsShowing()) InvalidateEditor();
}

void TCustomDBGridEh::SetOptionsEh(TDBGridEhOptions Value) {
  if (Value == FOptionsEh) return;
  // The loop stops at index 1, so the first sort column (index 0) keeps its marker; empty slots
  // are skipped.
  if (FOptionsEh.Contains(dghMultiSortMarking) && !Value.Contains(dghMultiSortMarking))
    for (int i = FSortMarkedColumns->Count() - 1; i >= 1; --i)
      if (TColumnEh* column = FSortMarkedColumns->Items(i)) column->Title()->SetSortMarker(smNoneEh);
  FOptionsEh = Value;
  LayoutChanged();
}

void TCustomDBGridEh::SetAutoFitColWidths(bool Value) {
  if (FAutoFitColWidths == Value) return;
  FAutoFitColWidths = Value;
  // At design time only the flag is stored.
  if (ComponentState().Contains(csDesigning)) return;
  if (!Value) {
    // The widths set before fitting come back, whatever the user sized while fitting was on.
    FColumns->BeginUpdate();
    for (int i = 0; i < FColumns->Count(); ++i) {
      TColumnEh* column = FColumns->Items(i);
      // A column with SavedWidth 0 keeps its current width.
      if (column->SavedWidth() > 0) column->SetWidth(column->SavedWidth());
    }
    FColumns->EndUpdate();
    SetScrollBars(ssHorizontal);
  } else {
    // While the component loads, the loaded widths are not saved.
    if (!ComponentState().Contains(csLoading))
      for (int i = 0; i < FColumns->Count(); ++i) {
        TColumnEh* column = FColumns->Items(i);
        column->SetSavedWidth(column->Width());
        column->SetStoredWidth(column->Width());
      }
    SetScrollBars(ssNone);
    // Widths are fitted to the client area, so the view scrolls back until the first scrollable
    // column is the leftmost.
    if (LeftCol() != FixedCols() && FixedCols() < ColCount()) SetLeftCol(FixedCols());
  }
  LayoutChanged();
}

void TCustomDBGridEh::SetColumnDefValues(TDBGridEhColumnDefValuesEh* Value) { FColumnDefValues->Assign(Value); }

void TCustomDBGridEh::SetDrawMemoText(bool Value) {
  FDrawMemoText = Value;
  Invalidate();
}

void TCustomDBGridEh::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  // The window is re-created only when it already has a handle.
  FInnerBorderWidth = Value ? 2 : 4;
  if (HandleAllocated()) RecreateWnd();
  LayoutChanged();
}

void TCustomDBGridEh::SetFooterRowCount(int Value) {
  // A negative count is refused; 0 takes the footers away.
  if (Value < 0 || Value == FFooterRowCount) return;
  FFooterRowCount = Value;
  // Direct access holds only when no footer rows show, so the footer count re-evaluates it.
  UpdateDirectAccess();
  LayoutChanged();
}

void TCustomDBGridEh::SetFooterColor(TColor Value) {
  // Outside loading, ParentColor is cleared even when the colour does not change.
  if (!ComponentState().Contains(csLoading)) SetParentColor(false);
  if (FFooterColor == Value) return;
  FFooterColor = Value;
  // A repaint happens only when a footer row shows.
  if (FFooterRowCount >= 1) Invalidate();
}

void TCustomDBGridEh::SetTitleImages(TCustomImageList* Value) {
  if (FTitleImages == Value) return;
  FTitleImages = Value;
  FTitleImagesLink.SetSender(Value);
  // FreeNotification lets Notification clear FTitleImages when the list is freed.
  if (Value) Value->FreeNotification(this);
  LayoutChanged();
}

void TCustomDBGridEh::TitleImagesChanged(TObject* /*Sender*/) { Invalidate(); }

void TCustomDBGridEh::SetFrozenCols(int Value) {
  // A negative count is refused, not clamped.
  if (Value < 0 || Value == FFrozenCols) return;
  FFrozenCols = Value;
  LayoutChanged();
}

void TCustomDBGridEh::SetRowHeight(int Value) {
  // A negative value clamps to 0: -5 becomes 0, and nothing happens if the height is already 0.
  Value = Value < 0 ? 0 : Value;
  if (Value == FRowHeight) return;
  FRowHeight = Value;
  LayoutChanged();
}

void TCustomDBGridEh::SetRowLines(int Value) {
  Value = Value < 0 ? 0 : Value;
  if (Value == FRowLines) return;
  FRowLines = Value;
  LayoutChanged();
}

void TCustomDBGridEh::SetRowSizingAllowed(bool Value) {
  if (Value == FRowSizingAllowed) return;
  FRowSizingAllowed = Value;
  TGridOptions base = TCustomGrid::Options();
  // Only the base grid's goRowSizing changes; there is no relayout.
  Value ? base.Include(goRowSizing) : base.Exclude(goRowSizing);
  TCustomGrid::SetOptions(base);
}

void TCustomDBGridEh::SetTitleHeight(int Value) {
  // There is no equality check here, so every call lays the grid out again; the same holds for the
  // setters below up to SetUseMultiTitle.
  FTitleHeight = Value < 0 ? 0 : Value;
  LayoutChanged();
}

void TCustomDBGridEh::SetTitleLines(int Value) {
  FTitleLines = Value < 0 ? 0 : Value;
  LayoutChanged();
}

void TCustomDBGridEh::SetVTitleMargin(int Value) {
  FVTitleMargin = Value;
  LayoutChanged();
}

void TCustomDBGridEh::SetUseMultiTitle(bool Value) {
  FUseMultiTitle = Value;
  LayoutChanged();
}

void TCustomDBGridEh::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  Invalidate();
  if (!ComponentState().Contains(csReading) && EditorIsShowing()) InvalidateEditor();
}

void TCustomDBGridEh::SetEvenRowColor(TColor Value) {
  // The comparison is with the effective colour (Color() while unassigned). Assigning the grid's
  // own Color therefore does not repaint, but it still marks the colour assigned, so a later
  // change of Color no longer carries to these rows.
  const bool changed = Value != EvenRowColor();
  FEvenRowColor = Value;
  FEvenRowColorAssigned = true;
  if (changed) Invalidate();
}

void TCustomDBGridEh::SetOddRowColor(TColor Value) {
  const bool changed = Value != OddRowColor();
  FOddRowColor = Value;
  FOddRowColorAssigned = true;
  if (changed) Invalidate();
}

void TCustomDBGridEh::TitleFontChanged(TObject*) {
  // FChangingOwnFonts marks the grid's own copying; only other changes made outside loading clear
  // ParentFont.
  if (!ComponentState().Contains(csLoading) && !FChangingOwnFonts) SetParentFont(false);
  if (FOptions.Contains(dgTitles)) LayoutChanged();
}

void TCustomDBGridEh::FooterFontChanged(TObject*) {
  if (!ComponentState().Contains(csLoading) && !FChangingOwnFonts) SetParentFont(false);
  if (FFooterRowCount >= 1) LayoutChanged();
}

void TCustomDBGridEh::CalcTitleOffset() {
  FIndicatorOffset = FOptions.Contains(dgIndicator) ? 1 : 0;
  FTitleOffset = TitleRowCount() + FilterRowCount();
}

void TCustomDBGridEh::SortMarkingChanged() {
  // Nothing happens without dghAutoSortMarking; an assigned handler replaces the data service's
  // sorting.
  if (!FOptionsEh.Contains(dghAutoSortMarking)) return;
  if (OnSortMarkingChanged)
    OnSortMarkingChanged(this);
  else if (TDBGridEhDataService* service = DBGridEhDataService())
    service->ApplySorting(this);
}

void TCustomDBGridEh::SetSumList(TDBGridEhSumList* Value) {
  // nullptr and the grid's own list are ignored; otherwise the settings are copied into the
  // existing object.
  if (!Value || Value == FSumList) return;
  FSumList->Assign(Value);
}

void TCustomDBGridEh::GetDatasetFields(std::vector<TField*>& Fields) {
  TDataSource* source = FDataLink->DataSource();
  TDataSet* ds = source ? source->DataSet() : nullptr;
  if (!ds) return;
  // Fields are appended; the vector is not cleared first.
  for (int i = 0; i < ds->FieldCount(); ++i) Fields.push_back(ds->Fields(i));
}

void TCustomDBGridEh::SetMinAutoFitWidth(int Value) {
  if (Value == FMinAutoFitWidth) return;
  FMinAutoFitWidth = Value;
  LayoutChanged();
}

// ---- Position ---------------------------------------------------------------------------------------
int TCustomDBGridEh::SelectedIndex() const { return RawToDataColumn(Col()); }

void TCustomDBGridEh::SetSelectedIndex(int Value) {
  const int raw = DataToRawColumn(Value);
  // With the indicator on, Value 0 gives raw 1; Value -1 gives raw 0 and is refused, as is a
  // column past the end or the current one.
  if (raw >= FIndicatorOffset && raw < ColCount() && raw != Col()) MoveCol(raw, 0, false);
}

TColumnEh* TCustomDBGridEh::CurrentColumn() const {
  const int index = SelectedIndex();
  // On the indicator column SelectedIndex is -1, so the result is nullptr.
  return index >= 0 && index < FColumns->Count() ? FColumns->Items(index) : nullptr;
}

TField* TCustomDBGridEh::SelectedField() const {
  TColumnEh* column = CurrentColumn();
  return column ? column->Field() : nullptr;
}

void TCustomDBGridEh::InvalidateIndicator() {
  if (!FOptions.Contains(dgIndicator)) return;
  // Both the row last marked and the current row repaint, so the mark moves.
  if (FIndicatorRow >= 0 && FIndicatorRow < RowCount()) TCustomGrid::InvalidateCell(0, FIndicatorRow);
  TCustomGrid::InvalidateCell(0, Row());
}

void TCustomDBGridEh::InvalidateCol(int ACol) { TCustomGrid::InvalidateCol(ACol); }

void TCustomDBGridEh::InvalidateCell(int ACol, int ARow) {
  TCustomGrid::InvalidateCell(ACol, ARow);
  // The line above the cell belongs to the row above: repaint it with the cell.
  if (FOptions.Contains(dgRowLines) && HandleAllocated()) {
    TRect r = CellRect(ACol, ARow);
    if (!IsRectEmpty(r)) {
      // The cell's rectangle is extended upward by one line width, so the line drawn above the
      // cell repaints with it.
      r.Top -= GridLineWidth();
      ::InvalidateRect(Handle(), &r, false);
    }
  }
}

void TCustomDBGridEh::InvalidateRow(int ARow) { TCustomGrid::InvalidateRow(ARow); }

TDBGridEhSelectionType TCustomDBGridEh::SelectionType() const {
  return FSelection ? FSelection->SelectionType() : gstNon;
}

bool TCustomDBGridEh::IsDataCellSelected(int DataCol) {
  return FSelection && FSelection->SelectionType() != gstNon && FSelection->DataCellSelected(DataCol);
}

bool TCustomDBGridEh::AllowedUpdate() {
  if (!FDataLink->Active()) return false;
  TDataSet* ds = FDataLink->DataSet();
  // With alopUpdateEh off, editing is still allowed on a record being inserted; an empty data set
  // also needs insert or append to be allowed.
  return (FAllowedOperations.Contains(alopUpdateEh) || ds->State() == dsInsert) &&
         (!ds->IsEmpty() || FAllowedOperations.Contains(alopInsertEh) || FAllowedOperations.Contains(alopAppendEh));
}

// ---- Layout lock --------------------------------------------------------------------------------------
void TCustomDBGridEh::EndUpdate() {
  // The count never goes below 0.
  if (FUpdateLock > 0) --FUpdateLock;
}

void TCustomDBGridEh::BeginLayout() {
  BeginUpdate();
  // The column collection's update starts only at the outermost level; FUpdateLock rises at every
  // level, so LayoutChanged does nothing while any layout lock is held.
  if (FLayoutLock == 0 && FColumns) FColumns->BeginUpdate();
  ++FLayoutLock;
}

void TCustomDBGridEh::EndLayout() {
  if (FLayoutLock == 0) return;
  try {
    // InternalLayout runs only at the outermost level and not during destruction; the lock is
    // lowered even when the layout throws.
    if (FLayoutLock == 1 && !ComponentState().Contains(csDestroying)) InternalLayout();
  } catch (...) {
    EndUpdateLayout();
    throw;
  }
  EndUpdateLayout();
}

void TCustomDBGridEh::EndUpdateLayout() {
  if (FLayoutLock == 0) return;
  --FLayoutLock;
  // The column update ends once the last level drops, matching BeginLayout.
  if (FLayoutLock == 0 && FColumns) FColumns->EndUpdate();
  EndUpdate();
}

bool TCustomDBGridEh::AcquireLayoutLock() {
  // The call fails whenever any update or layout lock is held.
  if (FUpdateLock != 0 || FLayoutLock != 0) return false;
  BeginLayout();
  return true;
}

void TCustomDBGridEh::LayoutChanged() {
  // A nested call returns silently; the outer EndLayout's layout covers it.
  if (AcquireLayoutLock()) EndLayout();
}

void TCustomDBGridEh::PostDeferredLayout() {
  if (!HandleAllocated()) return;
  TMsg m;
  // PM_NOREMOVE only looks at the queue, so at most one deferred-layout message is pending;
  // without a handle nothing is posted.
  if (!PeekMessage(m, Handle(), CM_DEFERLAYOUTEH, CM_DEFERLAYOUTEH, PM_NOREMOVE))
    PostMessage(Handle(), CM_DEFERLAYOUTEH, 0, 0);
}

void TCustomDBGridEh::DeferLayout() {
  PostDeferredLayout();
  // This is for a caller that holds the layout lock and wants the layout later instead of now.
  EndUpdateLayout();
}

void TCustomDBGridEh::DefineFieldMap() {
  if (!FDataLink->Active()) return;
  // Customized columns map each column's field name in column order, even names the data set
  // lacks; otherwise the data set's visible fields are mapped in field order.
  if (FColumns->IsCustomized()) {
    // A column naming a field the data set lacks shows empty cells: the map is sparse.
    FDataLink->SetSparseMap(true);
    for (int i = 0; i < FColumns->Count(); ++i) FDataLink->AddMapping(FColumns->Items(i)->FieldName());
    FDataLink->SetFieldMappedByColumns(true);
  } else {
    FDataLink->SetSparseMap(false);
    TDataSet* ds = FDataLink->DataSet();
    for (int i = 0; i < ds->FieldCount(); ++i)
      if (ds->Fields(i)->Visible()) FDataLink->AddMapping(ds->Fields(i)->FieldName());
    FDataLink->SetFieldMappedByColumns(false);
  }
}

// ---- Style --------------------------------------------------------------------------------------------
void TCustomDBGridEh::SetStyle(TDBGridEhStyle* Value) {
  TDBGridEhStyle* style = Value ? Value : DefaultDBGridEhStyle();
  // The call returns when the style is unchanged and already registered, and also when both the
  // old and the new style are null.
  if (FStyle == style && (!style || style->IsGridRegistered(this))) return;
  if (FStyle) FStyle->RemoveGrid(this);
  FStyle = style;
  if (FStyle)
    FStyle->AddGrid(this);
  else
    Invalidate();
}

void TCustomDBGridEh::StyleDestroyed(TDBGridEhStyle* Style) {
  // A notice from any other style is ignored; there is no RemoveGrid call because the style is
  // going away.
  if (FStyle != Style) return;
  FStyle = nullptr;
  Invalidate();
}
