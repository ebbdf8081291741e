// The grid's side of the filter row: its editor opened over a filter cell, moved between the cells
// by the keys, its drop-down of values with the special items, the filter applied, and the cells
// drawn. What a cell holds (its expression and its list) is the column filter's
// (DBGridEhFilterRow.h).
#include <algorithm>

#include "controls/ToolCtrlsEh.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhFilterEdit.h"

// Maps a special item's code to the text shown in the drop-down; code 0 (a plain value) and any
// unknown code give an empty text.
AnsiString FilterSpecialItemText(int Code) {
  switch (Code) {
    case fsiEmptyEh:
      return "(Пустые)"_a;
    case fsiNotEmptyEh:
      return "(Не пустые)"_a;
    case fsiAllEh:
      return "(Все)"_a;
    case fsiClearFilterEh:
      return "(Очистить фильтр)"_a;
    case fsiSeparatorEh:
      return "-";
    case fsiSortDescEh:
      return "(Сортировка по убыванию)"_a;
    case fsiSortAscEh:
      return "(Сортировка по возрастанию)"_a;
    default:
      return {};
  }
}

// ---- The editor -------------------------------------------------------------------------------------------
TInplaceFilterEditEh::TInplaceFilterEditEh(TComponent* AOwner) : TCustomDBComboBoxEh(AOwner) {
  // The editor starts hidden and out of the tab order, with its button hidden until
  // PrepareFilterEdit finds a cell with a list. The drop-down can be resized, and it starts at
  // FDropDownWidth (100).
  SetVisible(false);
  SetTabStop(false);
  DropDownBox()->SetSizable(true);
  DropDownBox()->SetWidth(FDropDownWidth);
  EditButton()->SetVisible(false);
}

TInplaceFilterEditEh::~TInplaceFilterEditEh() { FGrid = nullptr; }

bool TInplaceFilterEditEh::EditButtonVisible() const { return EditButton()->Visible(); }
void TInplaceFilterEditEh::SetEditButtonVisible(bool Value) { EditButton()->SetVisible(Value); }

void TInplaceFilterEditEh::SetDropDownWidth(int Value) {
  FDropDownWidth = Value;
  DropDownBox()->SetWidth(Value);
}

void TInplaceFilterEditEh::AddItem(const AnsiString& Text, int Code) {
  // The item's code rides in its object pointer, so no separate table is needed; ItemCode casts it
  // back.
  Items()->AddObject(Text, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Code)));
}

void TInplaceFilterEditEh::InsertItem(int Index, const AnsiString& Text, int Code) {
  Items()->InsertObject(Index, Text, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Code)));
}

int TInplaceFilterEditEh::ItemCode(int Index) const {
  // An index outside the list gives -1, so a ChosenIndex of -1 (nothing chosen) also reads as code
  // -1.
  if (Index < 0 || Index >= Items()->Count()) return -1;
  return static_cast<int>(reinterpret_cast<std::intptr_t>(Items()->Objects(Index)));
}

void TInplaceFilterEditEh::SetValueText(const Variant& Value, const AnsiString& AText) {
  SetValue(Value);
  SetText(AText);
}

TRect TInplaceFilterEditEh::GetEditRect() {
  TRect r = TCustomDBComboBoxEh::GetEditRect();
  // Moves the text area down one pixel from the combo box's usual edit rect.
  r.Top += 1;
  return r;
}

void TInplaceFilterEditEh::LoadText(const AnsiString& AText) {
  LeaveKeyMode();
  // FLoading tells Change that the grid, not the user, set this text, so no apply-on-change fires;
  // it is reset even when SetText throws.
  FLoading = true;
  try {
    SetText(AText);
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
}

void TInplaceFilterEditEh::LoadKey(TStrings* Texts, TStrings* Keys, const Variant& Key) {
  // Items, key items and value are set under FLoading, so that the text the key produces does not
  // count as a user change.
  FLoading = true;
  try {
    Items()->Assign(Texts);
    KeyItems()->Assign(Keys);
    SetValue(Key);
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
}

void TInplaceFilterEditEh::LeaveKeyMode() {
  if (!ShowsKey()) return;
  // A filter cell takes any expression, not only the list's texts: the key items go, and the
  // text shown for the key stays as the text the user edits.
  const AnsiString text = Text();
  const int start = SelStart(), length = SelLength();
  FLoading = true;
  try {
    KeyItems()->Clear();
    Items()->Clear();
    SetText(text);
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
  // The caret and selection are restored after the reload, so the key press that triggered leaving
  // the key mode acts where the user left it.
  SetSelStart(start);
  SetSelLength(length);
}

void TInplaceFilterEditEh::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
      // Delete and Backspace arrive here before the base class handles them, so they edit the
      // plain text rather than the key.
      if (Message.WParam == VK_DELETE || Message.WParam == VK_BACK) LeaveKeyMode();
      break;
    case WM_CHAR:
      // A typed character or Backspace; not the Tab or Enter that brought the editor here.
      if (Message.WParam >= 32 || Message.WParam == 8) LeaveKeyMode();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
      // Clicks and clipboard edits also leave key mode first.
      LeaveKeyMode();
      break;
    default:
      break;
  }
  // The base handler always runs, after any LeaveKeyMode.
  TCustomDBComboBoxEh::WndProc(Message);
}

void TInplaceFilterEditEh::PlaceCaretAt(int X) {
  const AnsiString text = Text();
  TBitmap measure;
  measure.Canvas()->Font()->Assign(Font());
  // The text starts after the edit's inner margin.
  const int x = X - GetEditRect().Left - 2;
  int caret = 0;
  while (caret < static_cast<int>(text.size())) {
    const int before = measure.Canvas()->TextWidth(text.substr(0, caret));
    const int after = measure.Canvas()->TextWidth(text.substr(0, caret + 1));
    if (x < (before + after) / 2) break;
    ++caret;
  }
  SetSelStart(caret);
  SetSelLength(0);
}

void TInplaceFilterEditEh::OpenList() {
  if (FListOpen) return;
  DropDown();
}

void TInplaceFilterEditEh::CloseList(int ChosenIndex) {
  if (!FListOpen) return;
  // The index is stored before anything is notified, because the grid reads it back through
  // ChosenIndex inside FilterEditCloseUp.
  FChosenIndex = ChosenIndex;
  // The grid takes the chosen item itself: the combo box only closes.
  const bool wasOpen = FListOpen;
  // The flag is cleared before the base CloseUp runs, so any CloseUp or CloseList reached from
  // there takes the not-open path instead of notifying the grid twice.
  FListOpen = false;
  TCustomDBComboBoxEh::CloseUp(false);
  if (FGrid && wasOpen) FGrid->FilterEditCloseUp(FChosenIndex >= 0);
}

void TInplaceFilterEditEh::DropDown() {
  if (FListOpen) return;
  // Opening the list drops key mode, so the list's items replace the lookup texts. The grid
  // refills Items in FilterEditDropDown before the base class shows them.
  LeaveKeyMode();
  FListOpen = true;
  FChosenIndex = -1;
  if (FGrid) FGrid->FilterEditDropDown();
  TCustomDBComboBoxEh::DropDown();
}

void TInplaceFilterEditEh::CloseUp(bool Accept) {
  // A close-up that this editor did not open through DropDown goes straight to the base class.
  if (!FListOpen) {
    TCustomDBComboBoxEh::CloseUp(Accept);
    return;
  }
  int chosen = -1;
  // Only an accepted close with the list visible counts the popup's selected row as chosen;
  // otherwise -1 goes to the grid.
  if (Accept && ListVisible()) chosen = PopupListbox()->ItemIndex();
  CloseList(chosen);
}

void TInplaceFilterEditEh::KeyDown(Word& Key, TShiftState Shift) {
  // The grid sees keys first, for moving between filter cells, but not while the list is open,
  // where the arrows move through the list. The grid sets Key to 0 to consume a key.
  if (FGrid && !FListOpen) FGrid->FilterEditKeyDown(Key, Shift);
  if (Key != 0) TCustomDBComboBoxEh::KeyDown(Key, Shift);
}

void TInplaceFilterEditEh::Dispatch(TMessage& Message) {
  TCustomDBComboBoxEh::Dispatch(Message);
  // DLGC_WANTTAB is added after the base result, so Tab reaches KeyDown and the grid's FilterStep
  // instead of moving the focus out of the grid.
  if (Message.Msg == WM_GETDLGCODE && FGrid && FGrid->Options().Contains(dgTabs)) Message.Result |= DLGC_WANTTAB;
}

void TInplaceFilterEditEh::Change() {
  TCustomDBComboBoxEh::Change();
  if (!FGrid) return;
  // The Edited flag follows every text change, including loads. The apply hook runs only for the
  // user's own changes.
  FGrid->FilterEditTextChanged();
  if (!FLoading) FGrid->FilterEditApplyOnEvent(faeChangeEh);
}

void TInplaceFilterEditEh::DoExit() {
  TCustomDBComboBoxEh::DoExit();
  // Leaving the editor may apply the filter, if the style's apply set includes faeExitEh.
  if (FGrid) FGrid->FilterEditApplyOnEvent(faeExitEh);
}

void TInplaceFilterEditEh::KeyPress(char& Key) {
  if (FGrid) FGrid->FilterEditKeyPress(Key);
  // Enter and Tab are consumed by the grid; other characters reach the combo box.
  if (Key != 0) TCustomDBComboBoxEh::KeyPress(Key);
}

// ---- The grid ---------------------------------------------------------------------------------------------
TInplaceFilterEditEh* TCustomDBGridEh::NewFilterEdit() { return new TInplaceFilterEditEh(this); }

TCustomDBGridEh::TFilterDropDownEh& TCustomDBGridEh::FilterDropDown(TColumnEh* Column) {
  // Each column has its own drop-down state (values read, sizes, edited flag), looked up by the
  // column pointer.
  return FFilterDropDowns[Column];
}

bool TCustomDBGridEh::IsFilterCellShown(int DataCol) {
  if (DataCol < 0 || DataCol >= FColumns->Count()) return false;
  TColumnEh* column = FColumns->Items(DataCol);
  // A filter cell needs the column visible and a column filter that is itself visible.
  return column->Visible() && column->STFilter() && column->STFilter()->Visible();
}

AnsiString TCustomDBGridEh::GetColumnFilterText(int DataCol) {
  if (DataCol < 0 || DataCol >= FColumns->Count()) return {};
  TColumnEh* column = FColumns->Items(DataCol);
  // Columns without a field name or without a filter have no filter text.
  if (column->FieldName().empty() || !column->STFilter()) return {};
  return column->STFilter()->GetFilterText();
}

void TCustomDBGridEh::StoreFilterText(int DataCol) {
  if (DataCol < 0 || DataCol >= FColumns->Count() || !FFilterEdit) return;
  TColumnEh* column = FColumns->Items(DataCol);
  if (column->FieldName().empty() || !column->STFilter()) return;
  // The flag stops FilterExpressionChanged, which SetExpressionText calls, from reloading the
  // editor with the parsed text while it is the editor's own text being stored.
  FStoringFilterText = true;
  try {
    column->STFilter()->SetExpressionText(FFilterEdit->Text());
  } catch (...) {
    FStoringFilterText = false;
    throw;
  }
  FStoringFilterText = false;
  // After storing, the cell's text and the filter's text agree, so the cell no longer counts as
  // edited.
  FilterDropDown(column).Edited = false;
}

bool TCustomDBGridEh::FilterCellEdited(int DataCol) {
  return DataCol >= 0 && DataCol < FColumns->Count() && FilterDropDown(FColumns->Items(DataCol)).Edited;
}

void TCustomDBGridEh::FilterEditTextChanged() {
  if (!FFilterEdit || FFilterCol < 0 || FFilterCol >= FColumns->Count()) return;
  // The flag is true while the editor's text differs from the filter's text. For example, a filter
  // reading "= 5" with the user typing "= 6" is edited; typing back to "= 5" clears the flag.
  FilterDropDown(FColumns->Items(FFilterCol)).Edited = FFilterEdit->Text() != GetColumnFilterText(FFilterCol);
}

void TCustomDBGridEh::FilterExpressionChanged(int DataCol) {
  // The reload only happens for an open, visible editor on this very column, and not while
  // StoreFilterText is writing.
  if (FStoringFilterText || !FFilterEdit || !FFilterEditMode || DataCol != FFilterCol || !FFilterEdit->Visible())
    return;
  FFilterEdit->LoadText(GetColumnFilterText(DataCol));
}

bool TCustomDBGridEh::ColumnFilterHasList(int DataCol) {
  if (DataCol < 0 || DataCol >= FColumns->Count()) return false;
  TSTColumnFilterEh* filter = FColumns->Items(DataCol)->STFilter();
  // A list is either the filter's list source or the grid's direct-access data set (see HasList).
  return filter && filter->HasList();
}

void TCustomDBGridEh::ShowFilterEdit(int DataCol) {
  if (!FSTFilter || !FSTFilter->Visible() || !IsFilterCellShown(DataCol)) return;
  // Pending record edits are posted or cancelled before the focus moves to the filter row.
  if (FDataLink->Active()) FDataLink->DataSet()->CheckBrowseMode();
  if (!FFilterEdit) {
    FFilterEdit = NewFilterEdit();
    FFilterEdit->SetGrid(this);
    FFilterEdit->SetVisible(false);
    FFilterEdit->SetParent(this);
    FFilterEdit->Font()->Assign(Font());
    // The editor is created once and reused for every filter cell. Its blue font and lightened
    // fixed color match DrawFilterCell.
    FFilterEdit->Font()->SetColor(clBlue);
    FFilterEdit->SetColor(LightenColor(FixedColor(), 8));
  }
  FFilterEdit->SetFlat(FFlat);
  // Moving from another open cell stores that cell's text first and repaints it, so the text stays
  // when the editor leaves it.
  if (FFilterCol >= 0 && FFilterCol != DataCol && FFilterEdit->Visible()) {
    StoreFilterText(FFilterCol);
    InvalidateCell(DataToRawColumn(FFilterCol), FTitleOffset - 1);
  }
  const int previous = FFilterCol;
  FFilterCol = DataCol;
  FFilterEditMode = true;
  // The cell editor is hidden because the filter editor takes its place.
  HideEditor();
  // The layout lock and FInLayout surround the horizontal scroll that brings the column into view.
  ++FLayoutLock;
  FInLayout = true;
  // The column is scrolled into view (with dgRowSelect too, where no cell is current).
  {
    const int raw = DataToRawColumn(DataCol);
    // Fixed columns are always on screen; only a scrolling column may need a new LeftCol.
    if (raw >= FixedCols()) {
      const TGridCoord tl = Geometry().TopLeftShowing(raw, TopRow());
      if (tl.X != LeftCol()) SetLeftCol(tl.X);
    }
  }
  FInLayout = false;
  --FLayoutLock;
  // Both the new and the previous filter cells are repainted; the filter row is row FTitleOffset -
  // 1.
  InvalidateCell(DataToRawColumn(DataCol), FTitleOffset - 1);
  if (previous >= 0 && previous < FColumns->Count())
    InvalidateCell(DataToRawColumn(previous), FTitleOffset - 1);
  // Focusing: the editor is loaded for the cell, placed over it and focused.
  UpdateFilterEdit(true);
}

void TCustomDBGridEh::HideFilterEdit() {
  if (!FFilterEdit || !FFilterEditMode || FSTFilter->UpdateCount() > 0) return;
  // Focus is read before hiding, since hiding the editor takes the focus from it; the grid takes
  // the focus back only if the editor had it.
  const bool hadFocus = FFilterEdit->HandleAllocated() && FFilterEdit->Focused();
  StoreFilterText(FFilterCol);
  if (FFilterCol >= 0 && FFilterCol < FColumns->Count())
    InvalidateCell(DataToRawColumn(FFilterCol), FTitleOffset - 1);
  FFilterEditMode = false;
  FFilterEdit->SetVisible(false);
  if (hadFocus && CanFocus()) SetFocus();
  // The grid's cell editor comes back as the grid's AlwaysShowEditor setting asks.
  if (AlwaysShowEditor())
    ShowCellEditor();
  else
    HideEditor();
}

void TCustomDBGridEh::PrepareFilterEdit(int DataCol) {
  if (!FFilterEdit) return;
  // No items and no key from the cell the editor stood on before: the value starts Null, which
  // an editor without key items holds as an empty text.
  FFilterEdit->LoadText("");
  // Items are cleared after LoadText so no drop-down values from the last cell remain.
  FFilterEdit->Items()->Clear();
  const bool list = ColumnFilterHasList(DataCol);
  FFilterEdit->SetEditButtonVisible(list);
  TSTColumnFilterEh* filter = list && DataCol >= 0 && DataCol < FColumns->Count() ? FColumns->Items(DataCol)->STFilter()
                                                                                  : nullptr;
  // A cell filtered through a lookup list shows its key through the list's keys and texts.
  if (filter && !filter->GetKeyField().empty() && filter->KeyValues()->Count() > 0 && !filter->Value().IsNull())
    FFilterEdit->LoadKey(filter->DisplayValues(), filter->KeyValues(), filter->Value());
  else
    FFilterEdit->LoadText(GetColumnFilterText(DataCol));
  if (list && DataCol >= 0 && DataCol < FColumns->Count()) {
    TFilterDropDownEh& cell = FilterDropDown(FColumns->Items(DataCol));
    // Sizes the user left on this cell's drop-down are reused; a cell without stored sizes (below
    // 1) gets 17 rows and 100 pixels.
    FFilterEdit->SetDropDownCount(cell.DropDownRows >= 1 ? cell.DropDownRows : 17);
    FFilterEdit->SetDropDownWidth(cell.DropDownWidth >= 1 ? cell.DropDownWidth : 100);
  }
}

void TCustomDBGridEh::UpdateFilterEdit(bool Focusing) {
  if (!FFilterEdit || FSTFilter->UpdateCount() > 0) return;
  if (!FSTFilter || !FSTFilter->Visible() || !FFilterEditMode || !IsFilterCellShown(FFilterCol)) {
    if (FFilterEdit->Visible()) HideFilterEdit();
    return;
  }
  TRect r = CellRect(DataToRawColumn(FFilterCol), FTitleOffset - 1);
  // The left edge moves one pixel right of the cell's rect.
  r.Left += 1;
  // During a selection in progress the editor is hidden.
  if (!IsFilterEditActive()) {
    HideFilterEdit();
    return;
  }
  // With Focusing the editor is reloaded, shown, focused and its text selected. Without it, the
  // editor only follows its cell after scrolling or resizing.
  if (Focusing) {
    PrepareFilterEdit(FFilterCol);
    FFilterEdit->SetBoundsRect(r);
    FFilterEdit->SetVisible(true);
    if (FFilterEdit->CanFocus()) FFilterEdit->SetFocus();
    FFilterEdit->SelectAll();
    return;
  }
  // A cell scrolled out of view gives an empty rect; the editor hides without leaving filter mode.
  if (IsRectEmpty(r)) {
    FFilterEdit->SetVisible(false);
    return;
  }
  FFilterEdit->SetBoundsRect(r);
}

bool TCustomDBGridEh::IsFilterEditActive() { return FFilterEditMode && SelectionType() == gstNon; }

void TCustomDBGridEh::ApplyFilter() {
  // The editor's current text is stored first, so the handler or the data service sees what the
  // user typed.
  if (FFilterEdit && FFilterEdit->Visible() && FFilterCol >= 0 && FFilterCol < FColumns->Count())
    StoreFilterText(FFilterCol);
  // LeftCol is restored after applying, as long as that column still exists, so that the
  // horizontal scroll stays put.
  const int left = LeftCol();
  if (OnApplyFilter)
    OnApplyFilter(this);
  else
    ApplyFilterDefault();
  if (left < ColCount()) SetLeftCol(left);
  if (FFilterEditMode && FFilterEdit) {
    // FApplyKeepsEditor is set by FilterEditApplyOnEvent: on exit or while typing only the
    // position is updated. Otherwise the cell is reloaded with its parsed text and the text
    // selected.
    if (FApplyKeepsEditor) {
      UpdateFilterEdit(false);
    } else {
      UpdateFilterEdit(true);
      FFilterEdit->SelectAll();
    }
  }
  // A handler may hide records without touching the data set's filter: the totals are counted
  // again over what shows.
  if (FSumList->Active()) FSumList->RecalcAll();
  Invalidate();
}

void TCustomDBGridEh::ApplyFilterDefault() {
  TDBGridEhDataService* service = DBGridEhDataService();
  if (!service) return;
  // FInLayout is held around the data service's apply and cleared on both paths.
  FInLayout = true;
  try {
    service->ApplyFilter(this);
  } catch (...) {
    FInLayout = false;
    throw;
  }
  FInLayout = false;
}

void TCustomDBGridEh::ClearFilters() {
  // The editor is hidden (storing its text) before every column filter is emptied, so the open
  // editor is not reloaded mid-clear.
  HideFilterEdit();
  ClearFilter();
}

void TCustomDBGridEh::FilterEditDropDown() {
  if (!FFilterEdit || FFilterCol < 0 || FFilterCol >= FColumns->Count()) return;
  TColumnEh* column = FColumns->Items(FFilterCol);
  TFilterDropDownEh& cell = FilterDropDown(column);
  TSTColumnFilterEh* filter = column->STFilter();
  if (filter && filter->ListSource()) {
    // A list source: the column filter's list of distinct values.
    cell.Values.clear();
    if (std::shared_ptr<TDatasetFieldValueListEh> list = filter->GetFilterValueList())
      for (int i = 0; i < list->Values()->Count(); ++i) cell.Values.push_back(list->Values()->Strings(i));
  } else if (!cell.ValuesRead) {
    // Direct access: the data set's own list, read once.
    cell.Values.clear();
    TDataSet* values = FDirectAccessDataSet && column->Field()
                           ? FDirectAccessDataSet->DistinctValuesDataSet(column->Field())
                           : nullptr;
    if (values && values->Active() && values->FieldCount() > 0) {
      // The distinct-values data set is walked from the first record and then returned to the
      // saved bookmark. ValuesRead keeps the read to once per column.
      const TBookmarkStr saved = values->Bookmark();
      for (values->First(); !values->Eof(); values->Next())
        cell.Values.push_back(values->Fields(0)->AsString());
      if (values->BookmarkValid(saved)) values->GotoBookmark(saved);
    }
    cell.ValuesRead = true;
  }
  FFilterEdit->Items()->Clear();
  for (const AnsiString& v : cell.Values) FFilterEdit->AddItem(v, fsiValueEh);
  // Inserted one by one at the top: the list reads 7, 6, 5, 4, 3, 2, 1, then the values.
  std::vector<int> codes{fsiEmptyEh, fsiNotEmptyEh, fsiAllEh, fsiClearFilterEh};
  if (FOptionsEh.Contains(dghAutoSortMarking) && column->Title()->TitleButton())
    codes.insert(codes.end(), {fsiSeparatorEh, fsiSortDescEh, fsiSortAscEh});
  for (int code : codes) FFilterEdit->InsertItem(0, FilterSpecialItemText(code), code);
}

void TCustomDBGridEh::FilterEditCloseUp(bool Accept) {
  if (!Accept || !FFilterEdit || FFilterCol < 0 || FFilterCol >= FColumns->Count()) return;
  TColumnEh* column = FColumns->Items(FFilterCol);
  TFilterDropDownEh& cell = FilterDropDown(column);
  if (FFilterEdit->Visible()) {
    // The drop-down's size is saved for the column only while the editor shows, and
    // PrepareFilterEdit reuses it next time.
    cell.DropDownWidth = FFilterEdit->DropDownWidth();
    cell.DropDownRows = FFilterEdit->DropDownCount();
  }
  const int index = FFilterEdit->ChosenIndex();
  // Codes below 1 are plain values (0) or no choice (-1). A chosen value becomes the text and goes
  // to the close-up apply hook; a close with nothing chosen does nothing.
  const int code = FFilterEdit->ItemCode(index);
  if (code < 1) {
    if (index < 0) return;
    FFilterEdit->SetText(FFilterEdit->Items()->Strings(index));
    FilterEditApplyOnEvent(faeCloseUpEh);
    return;
  }
  if (code == fsiSortDescEh || code == fsiSortAscEh) {
    // A sort item clears every column's marker and the multi-column sort list, so only this column
    // ends up sorted.
    for (int i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->Title()->SetSortMarker(smNoneEh);
    FSortMarkedColumns->Clear();
  }
  switch (code) {
    case fsiEmptyEh:
      FFilterEdit->SetText("=Null");
      break;
    case fsiNotEmptyEh:
      FFilterEdit->SetText("<>Null");
      break;
    case fsiAllEh:
      FFilterEdit->SetText("");
      break;
    case fsiClearFilterEh:
      FFilterEdit->SetText("");
      ClearFilter();
      break;
    case fsiSortDescEh:
      column->Title()->SetSortMarker(smDownEh);
      break;
    case fsiSortAscEh:
      column->Title()->SetSortMarker(smUpEh);
      break;
    default:
      // The separator (5) and unknown codes do nothing.
      return;
  }
  StoreFilterText(FFilterCol);
  const bool applySet = FStyle && !FStyle->FilterApplyEvents().Empty();
  // Clear filter always applies. Empty, not empty and all (codes 1 to 3) apply at once only when
  // the style has an apply set; otherwise the text waits for Enter.
  if (code == fsiClearFilterEh || (code <= fsiAllEh && applySet)) ApplyFilter();
  if (code == fsiSortDescEh || code == fsiSortAscEh) {
    // A sort item leaves the choice to the sort-marking handler, or else to the data service.
    if (OnSortMarkingChanged)
      OnSortMarkingChanged(this);
    else if (TDBGridEhDataService* service = DBGridEhDataService())
      service->ApplySorting(this);
  }
}

void TCustomDBGridEh::FilterStep(int Direction, bool ToEnd) {
  if (FColumns->Count() == 0) return;
  const int first = 0, last = FColumns->Count() - 1;
  // With ToEnd the scan starts just outside the list: from the left for Direction 1 (Home), from
  // the right for -1 (End). Otherwise it starts from the current cell.
  int start = ToEnd ? (Direction > 0 ? first - 1 : last + 1) : FFilterCol;
  int c = start + Direction;
  if (!ToEnd) {
    // A step wraps around. Example: with 4 columns and the editor on column 3, Tab goes to 0, and
    // moves on to 1 if 0 shows no filter cell.
    if (c > last) c = first;
    if (c < first) c = last;
    if (c == FFilterCol) return;
  }
  while (c >= first && c <= last && !IsFilterCellShown(c)) {
    c += Direction;
    // Reaching the current cell ends the scan without moving, as no other shown cell lies between.
    if (c == FFilterCol) return;
  }
  if (c < first || c > last) return;
  ShowFilterEdit(c);
}

void TCustomDBGridEh::FilterEditKeyDown(Word& Key, TShiftState Shift) {
  if (!FFilterEdit) return;
  const bool ctrl = Shift.Contains(ssCtrl);
  const AnsiString text = FFilterEdit->Text();
  const int start = FFilterEdit->SelStart(), length = FFilterEdit->SelLength();
  // The caret counts as at the start at position 0, with no selection or with the whole text
  // selected (as after SelectAll). For "abc" selected whole, Left moves to the previous cell.
  const bool atStart = start == 0 && (length == 0 || length == static_cast<int>(text.size()));
  const bool atEnd = start == static_cast<int>(text.size()) && length == 0;
  switch (Key) {
    case VK_LEFT:
      if (ctrl || atStart) {
        // Ctrl+Left jumps to the first shown filter cell and Ctrl+Right to the last.
        FilterStep(ctrl ? 1 : -1, ctrl);
        Key = 0;
      }
      break;
    case VK_RIGHT:
      if (ctrl || atEnd) {
        FilterStep(ctrl ? -1 : 1, ctrl);
        Key = 0;
      }
      break;
    case VK_HOME:
      if (ctrl || atStart) {
        FilterStep(1, true);
        Key = 0;
      }
      break;
    case VK_END:
      if (ctrl || atEnd) {
        FilterStep(-1, true);
        Key = 0;
      }
      break;
    case VK_TAB:
      if (FOptions.Contains(dgTabs)) {
        FilterStep(Shift.Contains(ssShift) ? -1 : 1, false);
        Key = 0;
      }
      break;
    case VK_DOWN:
      // Down (or Ctrl+Down) leaves the filter row for the data in the same column. Plain Down also
      // moves back by ActiveRecord, to the first record in the buffer; Ctrl+Down keeps the current
      // record.
      if ((Shift.Empty() || Shift == TShiftState{ssCtrl}) && FDataLink->Active()) {
        const int column = FFilterCol;
        StoreFilterText(FFilterCol);
        HideFilterEdit();
        if (column >= 0) MoveCol(DataToRawColumn(column), 0, false);
        if (!ctrl) FDataLink->MoveBy(-FDataLink->ActiveRecord());
        if (CanFocus()) SetFocus();
        Key = 0;
      }
      break;
    case VK_UP:
      // Up is consumed: there is nothing above the filter row.
      if (Shift.Empty()) Key = 0;
      break;
    case VK_F2:
      // F2 puts the caret at the end of the text with no selection.
      FFilterEdit->SetSelStart(static_cast<int>(text.size()));
      FFilterEdit->SetSelLength(0);
      Key = 0;
      break;
    default:
      break;
  }
}

void TCustomDBGridEh::FilterEditKeyPress(char& Key) {
  if (Key == '\r') {
    Key = 0;
    // Enter applies the filter.
    ApplyFilter();
  } else if (Key == '\t' && FOptions.Contains(dgTabs)) {
    Key = 0;  // the key itself moved to another cell
  }
}

void TCustomDBGridEh::FilterEditApplyOnEvent(TFilterApplyEventEh Event) {
  // The hook belongs to cells that offer a list; their editor applies the filter on the events
  // of the style's apply set.
  if (!FFilterEdit || (!FFilterEditMode && Event != faeExitEh) || FInApplyOnEvent || !FStyle ||
      !FStyle->FilterApplyEvents().Contains(Event) || !ColumnFilterHasList(FFilterCol))
    return;
  FInApplyOnEvent = true;
  // Leaving the editor applies without taking the focus back; a change of the text applies
  // without reloading the text being typed.
  FApplyKeepsEditor = Event == faeExitEh || Event == faeChangeEh;
  try {
    ApplyFilter();
  } catch (...) {
    FInApplyOnEvent = false;
    FApplyKeepsEditor = false;
    throw;
  }
  FInApplyOnEvent = false;
  FApplyKeepsEditor = false;
}

void TCustomDBGridEh::DrawFilterCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  TCanvas* c = Canvas();
  const int dataCol = RawToDataColumn(ACol);
  // Cells outside the filter row, or without a shown filter, are filled with the column's title
  // color (the fixed color past the columns), unless the themed fixed look paints them.
  if (!IsFilterRow(ARow) || !IsFilterCellShown(dataCol)) {
    const bool column = dataCol >= 0 && dataCol < FColumns->Count();
    c->Brush()->SetColor(column ? FColumns->Items(dataCol)->Title()->Color() : FixedColor());
    if (!ThemedFixedLook()) c->FillRect(ARect);
    return;
  }
  TColumnEh* column = FColumns->Items(dataCol);
  c->Pen()->SetColor(clBlack);
  c->Font()->Assign(Font());
  c->Font()->SetColor(clBlue);
  // As for the other title cells: the selection's look, then the per-cell parameters.
  TColor back = LightenColor(FixedColor(), 8);
  // The selection highlight is applied before GetCellParams, so per-cell parameters can override
  // it.
  GetTitleHighlight(c->Font(), back, IsCellSelected(ACol, ARow), 1, 1);
  GetCellParams(column, c->Font(), back, AState);
  c->Brush()->SetColor(back);
  TRect text = ARect;
  const bool list = ColumnFilterHasList(dataCol);
  int buttonWidth = 0;
  // A list cell keeps room for the button: the flat button width plus one for its divider line, or
  // the width of a vertical scroll bar.
  if (list) buttonWidth = FFlat ? FlatButtonWidth() + 1 : GetSystemMetrics(SM_CXVSCROLL);
  text.Right -= buttonWidth;
  WriteCellText(c, text, true, 2, 2, GetColumnFilterText(dataCol), taLeftJustify, column->Layout(), false,
                false, 0, 0, false);
  if (list && buttonWidth > 0) {
    // The button is at most FEditButtonHeight tall when that is set; the strip below it is filled
    // with the cell's back color.
    TRect button = Rect(
        text.Right, ARect.Top, ARect.Right,
        ARect.Top + std::min(ARect.Height(), FEditButtonHeight > 0 ? FEditButtonHeight : ARect.Height()));
    if (FFlat) {
      c->Pen()->SetColor(clBtnShadow);
      c->MoveTo(button.Left, button.Top);
      c->LineTo(button.Left, button.Bottom);
      button.Left += 1;
    }
    DrawEditButton(column, c, button, FDataLink->Active(), FFlat, false);
    if (button.Bottom < ARect.Bottom) {
      c->Brush()->SetColor(back);
      c->FillRect(Rect(text.Right, button.Bottom, ARect.Right, ARect.Bottom));
    }
  }
}
