/*
 * Implements the grid's in-place cell editor. It picks an edit kind from the current column, then
 * drives that kind's pop-up: a lookup data list, pick list, calendar or calculator, plus a
 * recently-used list. Typed and pasted characters go through ProcessEditChars, which completes
 * them against the list and passes text and key to the grid with SetPending. CloseUp writes the
 * chosen value back. Button controls are laid out from the column's edit buttons, with index 0 as
 * the main button. FSetupCount and FQuietText are counters that let set-up and restored text
 * change the editor without counting as typing. FSwallowChar drops the WM_CHAR that follows a key
 * already handled on key-down.
 */
#include "grid/DBGridEhInplaceEdit.h"

#include <algorithm>

#include "controls/NumberTextEh.h"
#include "controls/PlatformEh.h"
#include "controls/ToolCtrlsEh.h"
#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEhStyle.h"

namespace {
// Raises a counter for one scope and lowers it on any exit, exceptions included. It keeps
// FSetupCount and FQuietText correct across nested calls.
struct TCountGuard {
  int& Count;
  explicit TCountGuard(int& c) : Count(c) { ++Count; }
  ~TCountGuard() { --Count; }
};

bool IsDateField(const TField* f) {
  // Only date, date-time and timestamp count. ftTime gets no calendar.
  return f && (f->DataType() == ftDate || f->DataType() == ftDateTime || f->DataType() == ftTimeStamp);
}

bool IsNumericField(const TField* f) { return dynamic_cast<const TNumericField*>(f) != nullptr; }

// The key fields of a lookup field, in its data set.
std::vector<TField*> LookupKeyFieldsOf(TField* field) {
  std::vector<TField*> keys;
  // Gives an empty list for a non-lookup field, a lookup with no key fields, or a field without a
  // data set.
  if (field && field->FieldKind() == fkLookup && !field->KeyFields().empty() && field->DataSet())
    field->DataSet()->GetFieldList(keys, field->KeyFields());
  return keys;
}
}  // namespace

// ---- The grid's side --------------------------------------------------------------------------------

TInplaceEdit* TCustomDBGridEh::CreateEditor() { return new TDBGridInplaceEdit(this); }

// ---- Construction --------------------------------------------------------------------------------------

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* AOwner)
    : TInplaceEdit(AOwner), FInternalListSource(std::make_unique<TDataSource>(nullptr)) {
  // Used only by PaintWindow, which attaches it to the paint DC for the length of one paint.
  FCanvas = std::make_unique<TControlCanvas>(this);
}

TDBGridInplaceEdit::~TDBGridInplaceEdit() {
  // The data list is taken from the column rather than created here, so its callbacks that capture
  // `this` are cleared. It is detached from this editor and its list source is dropped.
  if (FDataList) {
    FDataList->OnCloseUp = nullptr;
    FDataList->OnColEnter = nullptr;
    if (FDataList->Parent() == this) FDataList->SetParent(nullptr);
    FDataList->SetListSource(nullptr);
  }
  // Clears every handler that captures `this`.
  for (TEditButtonControlEh* c : FButtonControls) {
    c->OnClick = nullptr;
    c->OnDown = nullptr;
    c->OnMouseMove = nullptr;
    c->OnMouseUp = nullptr;
  }
  if (FPickList) FPickList->OnMouseUp = nullptr;
  if (FMRUListbox) FMRUListbox->OnMouseUp = nullptr;
  FCanvas.reset();
}

// Null when the grid is not a TCustomDBGridEh. Every method below checks for that.
TCustomDBGridEh* TDBGridInplaceEdit::DBGrid() const { return dynamic_cast<TCustomDBGridEh*>(Grid()); }

TColumnEh* TDBGridInplaceEdit::Column() const {
  TCustomDBGridEh* g = DBGrid();
  return g ? g->CurrentColumn() : nullptr;
}

TField* TDBGridInplaceEdit::CellField() const {
  TColumnEh* c = Column();
  return c ? c->Field() : nullptr;
}

// Drops any pointer to a component being destroyed. FDataList is registered for this with
// FreeNotification in SetEditKind.
void TDBGridInplaceEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TInplaceEdit::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDataList) FDataList = nullptr;
  if (AComponent == FPickList) FPickList = nullptr;
  if (AComponent == FCalendar) FCalendar = nullptr;
  if (AComponent == FCalculator) FCalculator = nullptr;
  if (AComponent == FMRUListbox) FMRUListbox = nullptr;
  if (AComponent == FActiveList) FActiveList = nullptr;
}

void TDBGridInplaceEdit::CreateParams(TCreateParams& Params) {
  TInplaceEdit::CreateParams(Params);
  TCustomDBGridEh* g = DBGrid();
  // A flat grid uses the flat button width plus one; otherwise the width of a vertical scroll bar
  // is used.
  FButtonWidth = g && g->Flat() ? FlatButtonWidth() + 1 : GetSystemMetrics(SM_CXVSCROLL);
}

// ---- Kinds ------------------------------------------------------------------------------------------------

TDBGridEditKindEh TDBGridInplaceEdit::GetColumnEditKind(TColumnEh* Column) {
  // An explicit button style decides the kind directly. Only cbsAuto goes on to look at the field.
  if (!Column) return ekSimple;
  switch (Column->ButtonStyle()) {
    case cbsEllipsis:
      return ekEllipsis;
    case cbsUpDown:
      return ekUpDown;
    case cbsDropDown:
      return ekDropDown;
    case cbsNone:
      return ekSimple;
    case cbsAuto:
      break;
  }
  TField* field = Column->Field();
  if (!field) return ekSimple;
  if (field->FieldKind() == fkLookup) {
    TCustomDBGridEh* g = Column->Grid();
    const std::vector<TField*> keys = LookupKeyFieldsOf(field);
    const bool designing = g && g->ComponentState().Contains(csDesigning);
    const bool readOnlySet = Column->AssignedValues().Contains(cvReadOnly) && Column->ReadOnly();
    // A lookup opens the data list only when its key fields can change (or at design time), the
    // column is not marked read-only, and the grid and its data link are active and writable.
    // Otherwise it stays a simple edit.
    if (!keys.empty() && (FieldsCanModify(keys) || designing) && !readOnlySet && g && !g->ReadOnly() &&
        g->DataLink()->Active() && !g->DataLink()->ReadOnly())
      return ekDataList;
    return ekSimple;
  }
  // A pick list is checked before a date type, so a date column with a pick list gets the pick
  // list.
  if (Column->HasPickList() && !Column->ReadOnly()) return ekPickList;
  if (IsDateField(field) && !Column->ReadOnly()) return ekDateCalendar;
  return ekSimple;
}

void TDBGridInplaceEdit::SetEditKind(TDBGridEditKindEh Kind) {
  // The active list is reset first, so ekEllipsis, ekUpDown, ekSimple, and ekDropDown on a
  // non-numeric field end with no pop-up.
  FEditKind = Kind;
  FActiveList = nullptr;
  TColumnEh* column = Column();
  switch (Kind) {
    case ekPickList:
      if (!FPickList) {
        FPickList = new TPopupListboxEh(this);
        FPickList->SetVisible(false);
        FPickList->SetCtl3D(true);
        FPickList->SetParent(this);
        FPickList->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
          // Accepts only when the button is released inside the list's client area. Releasing
          // outside closes the list without accepting.
          if (Button == mbLeft && FPickList) CloseUp(PtInRect(FPickList->ClientRect(), Point(X, Y)));
        };
      }
      FPickList->SetImages(column ? column->ImageList() : nullptr);
      FActiveList = FPickList;
      break;
    case ekDataList:
      if (column) {
        FDataList = column->DataList();
        FDataList->SetVisible(false);
        FDataList->SetCtl3D(true);
        FDataList->SetParentCtl3D(false);
        if (FDataList->Parent() != this) FDataList->SetParent(this);
        // Lets Notification clear FDataList if the column's list is destroyed while this editor
        // still refers to it.
        FreeNotification(FDataList);
        FDataList->OnCloseUp = [this](TObject*, bool Accept) { CloseUp(Accept); };
        FActiveList = FDataList;
      }
      break;
    case ekDateCalendar:
      if (!FCalendar) {
        FCalendar = new TPopupMonthCalendarEh(this);
        FCalendar->SetVisible(false);
        FCalendar->SetParent(this);
      }
      FActiveList = FCalendar;
      break;
    case ekDropDown:
      if (IsNumericField(CellField())) FActiveList = GetCalculator();
      break;
    default:
      break;
  }
  // UpdateContents may apply a different read-only state afterwards, taken from the
  // cell-parameters event.
  if (column) SetReadOnly(column->ReadOnly());
  Invalidate();
}

TPopupCalculatorEh* TDBGridInplaceEdit::GetCalculator() {
  // Created on first use and reused after that. DropDown and CloseUp reach it through this method
  // or FCalculator.
  if (!FCalculator) {
    FCalculator = new TPopupCalculatorEh(this);
    FCalculator->SetVisible(false);
    FCalculator->SetParent(this);
  }
  return FCalculator;
}

TMRUListboxEh* TDBGridInplaceEdit::CreateMRUListbox() {
  auto* list = new TMRUListboxEh(this);
  list->SetVisible(false);
  list->SetCtl3D(false);
  list->SetParentCtl3D(false);
  // Sorted, so the items appear alphabetically rather than in the MRU list's own order.
  list->SetSorted(true);
  list->SetParent(this);
  list->OnMouseUp = [this, list](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button == mbLeft) CloseMRUList(PtInRect(list->ClientRect(), Point(X, Y)));
  };
  // Dragging the size grip stores the new rows and width back into the column's MRU list.
  list->SizeGrip()->OnParentResized = [this](TObject*) { MRUListboxResized(); };
  return list;
}

// ---- Set-up ---------------------------------------------------------------------------------------------

void TDBGridInplaceEdit::UpdateContents() {
  // While this guard is up, Change does not call DataValueChanged, so reloading the cell is not
  // treated as a user edit.
  TCountGuard setup(FSetupCount);
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* column = Column();
  if (!g || !column) {
    TInplaceEdit::UpdateContents();
    return;
  }
  // Reloaded under its open drop-down, the cell keeps its kind: setting the kind up again would
  // hide the list while the editor still counts it open.
  if (!(FKeepList && FListVisible)) SetEditKind(GetColumnEditKind(column));
  // The column font is assigned first, so the parameters below start from it when they take
  // Font().
  Font()->Assign(column->Font());
  // The cell's parameters: the column's, then the grid's event and the column's own in editing.
  TColCellParamsEh* p = g->ColCellParams();
  column->FillColCellParams(p);
  p->SetBackground(column->Color());
  p->SetFont(Font());
  p->SetState({gdFocused});
  p->SetReadOnly(!column->CanModify(false));
  // GetCellParams takes the background by reference, so it goes through a local and is copied
  // back.
  TColor back = p->Background();
  g->GetCellParams(column, p->Font(), back, p->State());
  p->SetBackground(back);
  column->GetCellParams(true, p);
  SetColor(p->Background());
  Font()->Assign(p->Font());
  FImageIndex = p->ImageIndex();
  const bool own = !column->CanModify(false);
  // Records whether the events changed read-only relative to the column's own state. Only then is
  // it applied.
  FReadOnlyChanged = p->ReadOnly() != own;
  if (FReadOnlyChanged) SetReadOnly(p->ReadOnly());
  SetWordWrap(column->WordWrap() && g->AllowWordWrap());
  // Mask, limit and text from the grid, without the text counting as typed.
  TInplaceEdit::UpdateContents();
  FMRUList = column->MRUList();
  // The pick list or field value may have changed with the reload, so the image index is
  // recomputed.
  UpdateImageIndex();
  // Relays out the buttons for the kind set above and reapplies the text rectangle.
  BoundsChanged();
}

TRect TDBGridInplaceEdit::GetEditRect() {
  // A flat grid insets 2, 1, 2, 1. Otherwise the inset is 2, 2, 2 and nothing at the bottom.
  TRect r = ClientRect();
  TCustomDBGridEh* g = DBGrid();
  if (g && g->Flat()) {
    r.Left += 2;
    r.Top += 1;
    r.Right -= 2;
    r.Bottom -= 1;
  } else {
    r.Left += 2;
    r.Top += 2;
    r.Right -= 2;
  }
  TTextMetric tm{};
  // The font is measured on a screen DC, since the editor's own handle may not exist yet.
  HDC dc = GetDC(nullptr);
  SelectObject(dc, Font()->Handle());
  GetTextMetrics(dc, tm);
  ReleaseDC(nullptr, dc);
  // Gains one pixel when the font is taller than the rectangle and there is room below. For
  // example, a 13-pixel rectangle and a 14-pixel font give a 14-pixel rectangle.
  if (tm.tmHeight > r.Height() && r.Bottom < ClientHeight()) ++r.Bottom;
  r.Right -= FButtonsWidth;
  if (TColumnEh* column = Column(); column && column->ImageList() && column->ShowImageAndText())
    r.Left += column->ImageList()->Width() + 5;
  // The row's check box stands left of the text in the grid's first column.
  if (g && g->IsRowCheckColumn(Column())) r.Left += g->RowCheckBoxWidth() + 1;
  // Buttons, image and check box can eat the whole width. The width is then kept at zero, never
  // negative.
  if (r.Right < r.Left) r.Right = r.Left;
  return r;
}

TEditButtonControlEh* TDBGridInplaceEdit::CreateEditButtonControl() {
  auto* control = new TEditButtonControlEh(this);
  TCustomDBGridEh* g = DBGrid();
  // A provisional size only. LayoutButtons sets the real bounds. The height comes from the grid
  // and is at least 1, or 17 without a grid.
  control->SetBounds(0, 0, 10, g ? std::max(1, g->EditButtonHeight()) : 17);
  control->SetVisible(true);
  control->SetParent(this);
  control->OnClick = [this](TObject* s) { ButtonControlClick(s); };
  control->OnDown = [this, control](TObject*, bool top, bool& autoRepeat) {
    // The button's `handled` result is discarded.
    bool handled = false;
    ButtonControlDown(control, top, autoRepeat, handled);
  };
  control->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    ButtonControlMouseMove(s, sh, x, y);
  };
  control->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ButtonControlMouseUp(s, b, sh, x, y);
  };
  return control;
}

TEditButtonEh* TDBGridInplaceEdit::ButtonOf(int Index) const {
  // The index is 1-based, because index 0 is the main button. For example, Index 2 maps to the
  // column's EditButtons item 1.
  TColumnEh* column = Column();
  if (!column || Index < 1 || !column->EditButtons() || Index > column->EditButtons()->Count())
    return nullptr;
  return column->EditButtons()->Items(Index - 1);
}

void TDBGridInplaceEdit::LayoutButtons() {
  TColumnEh* column = Column();
  TCustomDBGridEh* g = DBGrid();
  const int extra = column && column->EditButtons() ? column->EditButtons()->Count() : 0;
  // Controls are added but never removed. Surplus ones are hidden further down. Each control's Tag
  // is its index: with two column edit buttons there are three controls, tagged 0, 1 and 2.
  while (static_cast<int>(FButtonControls.size()) < extra + 1) {
    FButtonControls.push_back(CreateEditButtonControl());
    FButtonControls.back()->SetTag(static_cast<int>(FButtonControls.size()) - 1);
  }
  const bool flat = g && g->Flat();
  const int defaultWidth = flat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
  std::vector<TEditButtonSpecEh> specs;
  // The main button shows for every kind except ekSimple. A column button with a width of zero or
  // less uses the default width.
  specs.push_back({FEditKind != ekSimple, defaultWidth});
  for (int i = 0; i < extra; ++i) {
    TEditButtonEh* b = column->EditButtons()->Items(i);
    specs.push_back({b->Visible(), b->Width() > 0 ? b->Width() : defaultWidth});
  }
  const TEditButtonsLayoutEh layout = LayoutEditButtonsEh(specs, flat, ClientRect(), defaultWidth);
  // GetEditRect subtracts this width from the text area.
  FButtonsWidth = layout.ButtonsWidth;
  for (int i = 0; i < static_cast<int>(FButtonControls.size()); ++i) {
    TEditButtonControlEh* control = FButtonControls[i];
    const bool shown = i < static_cast<int>(specs.size()) && specs[i].Visible;
    control->SetVisible(shown);
    if (!shown) continue;
    const TRect& r = layout.Controls.at(i);
    control->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    if (i == 0) {
      // Every list kind (data list, pick list, calendar, calculator) shows the drop-down arrow.
      control->SetStyle(FEditKind == ekEllipsis ? ebsEllipsisEh
                        : FEditKind == ekUpDown ? ebsUpDownEh
                                                : ebsDropDownEh);
    } else if (TEditButtonEh* b = ButtonOf(i)) {
      control->SetStyle(b->Style());
      control->SetGlyph(b->Glyph());
      control->SetNumGlyphs(b->NumGlyphs());
    }
    control->SetFlat(flat);
    control->SetActive(true);
  }
}

void TDBGridInplaceEdit::BoundsChanged() {
  // Buttons are laid out even without a window handle. The text rectangle needs the handle.
  LayoutButtons();
  if (!HandleAllocated()) return;
  TRect r = GetEditRect();
  // EM_SETRECTNP sets the edit's formatting rectangle without redrawing. EM_SCROLLCARET then
  // brings the caret back into view.
  Perform(EM_SETRECTNP, 0, PtrToLParam(&r));
  Perform(EM_SCROLLCARET, 0, 0);
}

void TDBGridInplaceEdit::UpdateImageIndex() {
  TColumnEh* column = Column();
  if (!column || !column->ImageList()) return;
  int index = -1;
  // A pick list maps the text to its position: with items ["Low", "High"], the text "High" gives
  // 1. The listed numeric types use the field's value as an integer, defaulting to -1.
  if (column->HasPickList()) {
    index = column->PickList()->IndexOf(Text());
  } else if (TField* f = column->Field()) {
    switch (f->DataType()) {
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftFloat:
      case ftCurrency:
      case ftBCD:
      case ftFMTBcd:
        index = FieldAsIntegerDef(f, -1);
        break;
      default:
        break;
    }
  }
  // No match falls back to the column's NotInKeyListIndex. The editor repaints only when the index
  // actually changes.
  if (index < 0) index = column->NotInKeyListIndex();
  if (index != FImageIndex) {
    FImageIndex = index;
    Invalidate();
  }
}

// ---- Pending values ---------------------------------------------------------------------------------

void TDBGridInplaceEdit::SetTextQuietly(const AnsiString& Value) {
  // While this is raised, Change skips TInplaceEdit's handling and calls only the mask edit's.
  // DataValueChanged still runs unless set-up is in progress.
  TCountGuard quiet(FQuietText);
  SetText(Value);
}

void TDBGridInplaceEdit::Change() {
  if (FQuietText > 0) {
    TCustomMaskEdit::Change();
  } else {
    TInplaceEdit::Change();
  }
  if (FSetupCount == 0) DataValueChanged();
}

void TDBGridInplaceEdit::MarkModified() {
  // Modified is reported only if the data link could enter edit mode.
  TCustomDBGridEh* g = DBGrid();
  if (!g) return;
  if (g->DataLink()->Edit()) g->DataLink()->Modified();
}

void TDBGridInplaceEdit::SetPending(const AnsiString& Text, const Variant& Key) {
  TCustomDBGridEh* g = DBGrid();
  if (!g) return;
  // The grid holds the text and key until the value is posted.
  g->SetEditText(Text);
  g->SetEditKeyValue(Key);
}

bool TDBGridInplaceEdit::GridCanEditCell() {
  TCustomDBGridEh* g = DBGrid();
  return g && g->ColumnCanModify(g->SelectedIndex());
}

void TDBGridInplaceEdit::SelectTailFrom(int From) {
  const int size = static_cast<int>(Text().size());
  SetSelStart(size);
  // The caret goes to the end and the length is negative, reaching back to From. For example,
  // "Berlin" with From 2 gives start 6 and length -4, covering the completed part after what was
  // typed.
  SetSelLength(std::max(0, From) - size);
}

void TDBGridInplaceEdit::DataValueChanged() {
  // Set whenever the text changes outside set-up.
  FDataChanged = true;
  UpdateImageIndex();
  // The recently-used list follows what is typed.
  if (FMRUListVisible && FMRUListbox && Text().empty()) CloseMRUList(false);
  // Reopens or refilters the recently-used list while the user types. It is not shown while a
  // drop-down button press is being tracked.
  if (FMRUList && FMRUList->Active() && Visible() && !FTracking && !Text().empty() && Focused())
    ShowMRUList();
}

// S holds one typed character or a pasted text. The method may complete the text against the
// column's list and clears S when the completion replaced the input. A non-empty S afterwards is
// inserted normally by the caller.
void TDBGridInplaceEdit::ProcessEditChars(AnsiString& S) {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* column = Column();
  if (!g || !column) return;
  // Control characters other than backspace, such as Enter or Esc, pass through untouched.
  if (S.size() == 1 && static_cast<unsigned char>(S[0]) < 32 && S[0] != 8) return;
  const AnsiString prefix =
      Text().substr(0, static_cast<std::size_t>(std::clamp(SelStart(), 0, static_cast<int>(Text().size()))));
  TDataSet* ds = g->DataLink()->DataSet();
  const bool dsEditing = ds && (ds->State() == dsEdit || ds->State() == dsInsert);
  if (FEditKind == ekDataList && GridCanEditCell() && (dsEditing || g->AllowedUpdate()) &&
      column->LookupDataSet()) {
    if (S.empty()) return;
    TField* field = column->Field();
    TDataSet* list = column->LookupDataSet();
    // Backspace adds nothing, so the prefix is searched by itself again.
    const AnsiString typed = prefix + (S == "\b" ? AnsiString() : S);
    // Cleared before the search, so a character that matches nothing and has no OnNotInList
    // handler is dropped. Nothing is inserted.
    S.clear();
    // Searches by partial key, case-insensitively. For example, typing "e" after "B" in a list
    // holding "Berlin" sets the text to "Berlin" with "rlin" selected and the row's key pending.
    if (list->Locate(field->LookupResultField(), Variant(typed), {loCaseInsensitive, loPartialKey})) {
      const Variant key = list->FieldValues(field->LookupKeyFields());
      MarkModified();
      const AnsiString text = list->FieldByName(field->LookupResultField())->Text();
      SetText(text);
      SelectTailFrom(static_cast<int>(typed.size()));
      SetPending(text, key);
      if (FDataList) FDataList->SetKeyValue(key);
    } else if (column->OnNotInList) {
      MarkModified();
      SetText(typed);
      SetSelStart(static_cast<int>(typed.size()));
      SetPending(typed, Null());
      if (FDataList) FDataList->SetKeyValue(Null());
    }
    return;
  }
  // A key pick list shows its pick-list strings but stores values from the key list.
  const bool mapped = column->GetColumnType() == cckKeyPickList;
  if ((mapped || FEditKind == ekPickList) && GridCanEditCell()) {
    if (S.empty()) {
      if (mapped) return;
      return;
    }
    // Backspace is left in S, so the editor deletes normally in a pick-list cell.
    if (S == "\b") return;
    const AnsiString typed = prefix + S;
    TStrings* pick = column->PickList();
    int found = -1;
    // Takes the first item whose leading characters equal the typed text under locale-aware,
    // case-insensitive comparison. Items shorter than the typed text are skipped.
    for (int i = 0; i < pick->Count() && found < 0; ++i) {
      const AnsiString item = pick->Strings(i);
      if (item.size() >= typed.size() &&
          NlsCompareTextEh(std::string_view(item).substr(0, typed.size()), typed) == 0)
        found = i;
    }
    if (found >= 0) {
      S.clear();
      MarkModified();
      SetText(pick->Strings(found));
      SelectTailFrom(static_cast<int>(typed.size()));
      // Only the text goes to the grid here. The key of a key pick list comes from CloseUp.
      g->SetEditText(Text());
      if (FPickList) FPickList->SetItemIndex(found);
    } else if (mapped && column->OnNotInList) {
      MarkModified();
      SetText(typed);
      SetSelStart(static_cast<int>(typed.size()));
      SetPending(typed, Null());
      if (FPickList) FPickList->SetItemIndex(-1);
    }
    // Free text never reaches a key-list cell.
    if (mapped) S.clear();
  }
}

// Sends the current text to the grid. For a data list, the key is re-derived by an exact
// case-insensitive match against the lookup result field; no match, or an inactive list, gives
// Null.
void TDBGridInplaceEdit::UpdateKeyFromText() {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* column = Column();
  if (!g || !column || !column->CanModify(false)) return;
  g->SetEditText(Text());
  if (FEditKind != ekDataList) return;
  TField* field = column->Field();
  TDataSet* list = column->LookupDataSet();
  Variant key = Null();
  if (field && list && list->Active() &&
      list->Locate(field->LookupResultField(), Variant(Text()), {loCaseInsensitive}))
    key = list->FieldValues(field->LookupKeyFields());
  g->SetEditKeyValue(key);
}

// ---- The required mark -------------------------------------------------------------------------------

bool TDBGridInplaceEdit::RequiredStateDrawn() {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* column = Column();
  if (!g || !column || !column->HighlightRequired()) return false;
  TDataSet* ds = g->DataLink()->DataSet();
  TField* field = column->Field();
  // The mark appears only while the data set is editing or inserting and the field is required.
  if (!ds || (ds->State() != dsEdit && ds->State() != dsInsert) || !field || !field->Required()) return false;
  // A text typed into the cell is its value already, though the field gets it only when posted.
  bool draw = field->IsNull() && Text().empty();
  // The column's event may change the decision, given the current text.
  if (column->OnCheckDrawRequiredState) column->OnCheckDrawRequiredState(column, Text(), draw);
  return draw;
}

void TDBGridInplaceEdit::DrawRequiredState(TCanvas* ACanvas) {
  if (!ACanvas || !RequiredStateDrawn()) return;
  DrawRequiredLineEh(ACanvas, GetEditRect(), ClientHeight());
}

// Paints the edit first, then the row check box, the image left of the text and the required mark
// on top. The canvas borrows the paint DC and lets go of it on both the normal and the exception
// path.
void TDBGridInplaceEdit::PaintWindow(HDC DC) {
  TInplaceEdit::PaintWindow(DC);
  TCanvas* canvas = FCanvas.get();
  canvas->SetHandle(DC);
  try {
    canvas->Refresh();
    TColumnEh* column = Column();
    TCustomDBGridEh* g = DBGrid();
    // The row's check box, over the editor's background left of the text.
    if (g && g->IsRowCheckColumn(column)) g->DrawRowCheckBox(canvas, ClientRect(), Color());
    if (column && column->ImageList() && column->ShowImageAndText() && FImageIndex >= 0) {
      TCustomImageList* images = column->ImageList();
      const TRect edit = GetEditRect();
      // The image is clipped to the strip between the left edge and the text rectangle.
      const TRect r{0, 0, edit.Left, ClientHeight()};
      DrawImageClippedEh(DC, r, images, FImageIndex, false);
    }
    DrawRequiredState(canvas);
  } catch (...) {
    canvas->SetHandle(nullptr);
    throw;
  }
  canvas->SetHandle(nullptr);
}

// ---- Drop-downs --------------------------------------------------------------------------------------

void TDBGridInplaceEdit::DropDown() {
  if (FListVisible || !FActiveList) return;
  // The two pop-ups are never shown together.
  if (FMRUListVisible) CloseMRUList(false);
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* column = Column();
  if (!g || !column) return;
  TField* field = column->Field();
  TWinControl* window = FActiveList;
  int width = Width();
  int dataRows = 0;
  switch (FEditKind) {
    case ekDataList: {
      TPopupDataGridEh* grid = FDataList;
      if (!grid || !field) return;
      TDataSet* list = column->LookupDataSet();
      grid->SetColor(Color());
      grid->SetFont(Font());
      grid->SetSpecRow(column->DropDownSpecRow());
      int rows = static_cast<int>(column->DropDownRows());
      // The row count shrinks to the record count only when that count is known and smaller. For
      // example, 7 rows requested for 3 records gives 3.
      if (list && list->IsSequenced() && list->RecordCount() > 0 && list->RecordCount() < rows)
        rows = list->RecordCount();
      grid->SetShowTitles(column->DropDownShowTitles());
      grid->SetUseMultiTitle(column->DropDownBox()->UseMultiTitle());
      grid->SetRowCount(rows);
      dataRows = rows;
      FInternalListSource->SetDataSet(list);
      grid->SetKeyField(field->LookupKeyFields());
      grid->SetListField(column->LookupDisplayFields());
      grid->SetAutoFitColWidths(false);
      grid->SetListSource(FInternalListSource.get());
      // A width of -1 fits the list's columns. For example, visible columns of 60 and 80 with
      // column lines give 142, plus the grid's frame and a scroll bar width. A positive width is
      // used as given. The list is never narrower than the editor.
      if (column->DropDownWidth() == -1) {
        int columns = 0;
        for (int i = 0; i < grid->VisibleColumns()->Count(); ++i)
          columns +=
              grid->VisibleColumns()->Items(i)->Width() + (grid->Options().Contains(dgColLines) ? 1 : 0);
        width = columns + (grid->Width() - grid->ClientWidth()) + GetSystemMetrics(SM_CXVSCROLL);
      } else if (column->DropDownWidth() > 0) {
        width = column->DropDownWidth();
      }
      grid->SetWidth(std::max(width, Width()));
      grid->SetKeyValue(g->EditKeyValue());
      grid->SetAutoFitColWidths(column->DropDownBox()->AutoFitColWidths());
      FListColumnChanged = false;
      grid->OnColEnter = [this](TObject*) { FListColumnChanged = true; };
      grid->SetUserResized(false);
      break;
    }
    case ekDateCalendar: {
      FCalendar->SetColor(Color());
      FCalendar->SetFont(Font());
      TDateTime date = Date();
      // An empty text opens on today. A text that does not parse as a date opens on the field's
      // value when that is non-zero, and otherwise on today.
      if (!Text().empty()) {
        TDateTime parsed;
        if (TryStrToDate(Text(), parsed))
          date = parsed;
        else if (field && field->AsDateTime() != 0)
          date = field->AsDateTime();
      }
      FCalendar->SetDate(date);
      const TSize size = FCalendar->RequiredSize();
      FCalendar->SetBounds(FCalendar->Left(), FCalendar->Top(), size.cx, size.cy);
      width = size.cx;
      break;
    }
    case ekDropDown: {
      TPopupCalculatorEh* calc = GetCalculator();
      // A text that is no number raises the conversion error: nothing opens.
      const Variant value = Text().empty() ? Variant(0.0) : Variant(StrToFloat(Text()));
      static_cast<ICalcPopupValueEh*>(calc)->SetPopupValue(value);
      static_cast<ICalcPopupValueEh*>(calc)->SetPopupFlat(g->Flat());
      SetSelLength(0);
      width = calc->Width();
      break;
    }
    case ekPickList: {
      TPopupListboxEh* list = FPickList;
      list->SetColor(Color());
      list->SetFont(Font());
      TStrings* pick = column->PickList();
      // With a key list, only entries that have both a pick text and a key are offered.
      const int count =
          column->HasKeyList() ? std::min(pick->Count(), column->KeyList()->Count()) : pick->Count();
      list->Items()->Clear();
      for (int i = 0; i < count; ++i) list->Items()->AddObject(pick->Strings(i), pick->Objects(i));
      int itemHeight = std::max(1, list->TextHeight());
      if (column->ImageList()) itemHeight = std::max(itemHeight, column->ImageList()->Height());
      list->SetItemHeight(itemHeight);
      const int rows = static_cast<int>(column->DropDownRows());
      // Shows at most DropDownRows rows and never fewer than one. A scroll bar width is added only
      // when there are more items than rows.
      list->SetRowCount(std::max(1, count >= rows ? rows : count));
      if (field && field->IsNull())
        list->SetItemIndex(-1);
      else
        list->SetItemIndex(column->GetColumnType() == cckKeyPickList ? pick->IndexOf(Text())
                                                                     : list->Items()->IndexOf(Text()));
      int widest = 0;
      TBitmap measure(1, 1);
      measure.Canvas()->SetFont(list->Font());
      for (int i = 0; i < count; ++i)
        widest = std::max(widest, measure.Canvas()->TextWidth(pick->Strings(i)));
      const int frame = list->BorderHeight() + (count > rows ? GetSystemMetrics(SM_CXVSCROLL) : 0);
      width = std::max(Width(), column->DropDownWidth() > 0 ? column->DropDownWidth() : widest + 4 + frame);
      list->SetSizeGripResized(false);
      break;
    }
    default:
      return;
  }
  // Only the pick list reaches this with its width still unset. The other kinds have sized their
  // windows above.
  if (FEditKind != ekDataList && FEditKind != ekDateCalendar && FEditKind != ekDropDown)
    window->SetWidth(width);
  const TPoint pos = DropDownWindowEh(this, window, daLeft, 1);
  if (FEditKind == ekPickList) FPickList->SizeGrip()->SetVisible(column->DropDownSizing());
  if (FEditKind == ekDataList) FDataList->SetSizeGripVisible(column->DropDownSizing());
  ShowDropDownEh(window, pos);
  FListVisible = true;
  if (FEditKind == ekDataList) FDataList->SetRowCount(dataRows);
  Invalidate();
  if (HandleAllocated()) HideCaret(Handle());
  // Keeps the main button drawn pressed while the list is open. CloseUp releases it.
  if (!FButtonControls.empty()) FButtonControls[0]->SetAlwaysDown(true);
}

void TDBGridInplaceEdit::CloseUp(bool Accept) {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* column = Column();
  // Focus comes back to the editor even when the list turns out not to be open.
  if (FActiveList && FActiveList->HandleAllocated() && FActiveList->Focused() && CanFocus()) SetFocus();
  if (!FListVisible || FClosing || !FActiveList) return;
  // Hiding the list and cancelling capture can lead back into CloseUp. This flag makes those inner
  // calls return, and it is reset on every exit, including an exception.
  FClosing = true;
  try {
    if (!FButtonControls.empty()) FButtonControls[0]->SetAlwaysDown(false);
    // Makes whichever control holds the mouse capture give it up before the list is hidden.
    if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
    Variant value = Null();
    bool taken = false;
    if (FEditKind == ekPickList && FPickList) {
      const int index = FPickList->ItemIndex();
      if (index >= 0 && column) {
        taken = true;
        // The key list supplies the value when it has an entry at that index. Otherwise the shown
        // item text is the value.
        if (column->HasKeyList() && index < column->KeyList()->Count())
          value = Variant(column->KeyList()->Strings(index));
        else
          value = Variant(FPickList->Items()->Strings(index));
      }
      if (FPickList->SizeGripResized() && column) {
        // A size-grip resize is remembered as whole rows. For example, a client height of 160 and
        // an item height of 16 give 10 rows.
        column->SetDropDownRows(static_cast<unsigned>(
            std::max(1, FPickList->ClientHeight() / std::max(1, FPickList->ItemHeight()))));
        column->SetDropDownWidth(FPickList->Width());
      }
    } else if (FEditKind == ekDataList && FDataList) {
      value = FDataList->KeyValue();
      if (FDataList->UserResized() && column) {
        column->SetDropDownRows(static_cast<unsigned>(FDataList->RowCount()));
        column->SetDropDownWidth(FDataList->Width());
      }
      if (FListColumnChanged && column)
        column->DropDownSpecRow()->SetCellsText(FDataList->SpecRow()->CellsText());
    }
    HideDropDownEh(FActiveList);
    FListVisible = false;
    FTracking = false;
    // The data list is detached from its source once hidden, so it does not follow the lookup data
    // set while closed.
    if (FEditKind == ekDataList && FDataList) {
      FDataList->OnColEnter = nullptr;
      FDataList->SetAutoFitColWidths(false);
      FDataList->SetListSource(nullptr);
      FInternalListSource->SetDataSet(nullptr);
    }
    Invalidate();
    if (HandleAllocated()) ShowCaret(Handle());
    if (!Accept) {
      // Cancelling restores the text that the grid holds, quietly, so the text browsed to in the
      // list is not kept.
      if (g && (FEditKind == ekDataList || FEditKind == ekPickList)) SetTextQuietly(g->EditText());
    } else if (g && column) {
      TField* field = column->Field();
      switch (FEditKind) {
        case ekDataList:
          if (field && FieldsCanModify(LookupKeyFieldsOf(field)) && GridCanEditCell() &&
              column->CanModify(false)) {
            // Puts the record into edit mode before the pending text and key are set.
            field->DataSet()->Edit();
            g->DataLink()->Modified();
            const AnsiString text = FDataList ? FDataList->DisplayText() : AnsiString();
            SetTextQuietly(text);
            SetPending(text, value);
            SelectAll();
          }
          break;
        case ekDateCalendar:
          if (column->CanModify(false) && GridCanEditCell() && field) {
            field->DataSet()->Edit();
            const TDateTime date = FCalendar->Date();
            // The chosen date is shown in the short date format and is also passed to the column
            // as a date value.
            const AnsiString text = FormatDateTime(FormatSettings().ShortDateFormat, date);
            SetText(text);
            column->UpdateDataValues(text, Variant(date), false);
            SelectAll();
          }
          break;
        case ekDropDown:
          if (FCalculator && column->CanModify(false)) {
            Variant v;
            static_cast<ICalcPopupValueEh*>(FCalculator)->GetPopupValue(v);
            // A calculator result that is not a number changes nothing.
            if (VarIsNumberEh(v)) {
              SetText(FloatToStr(v.ToDouble()));
              g->SetEditText(Text());
              SelectAll();
            }
          }
          break;
        case ekPickList:
          if (taken && GridCanEditCell()) {
            MarkModified();
            if (column->HasKeyList()) {
              SetText(FPickList->Items()->Strings(FPickList->ItemIndex()));
              g->SetEditText(Text());
            } else {
              AnsiString text = VarToStr(value);
              // The column's CloseUp may rewrite the text before it is shown and sent to the grid.
              column->CloseUp(text);
              SetText(text);
              g->SetEditText(text);
            }
            UpdateImageIndex();
          }
          break;
        default:
          break;
      }
    }
  } catch (...) {
    FClosing = false;
    throw;
  }
  FClosing = false;
}

// ---- The recently-used list ------------------------------------------------------------------------------

void TDBGridInplaceEdit::FilterMRUItem(const AnsiString& Item, bool& Accept) {
  const AnsiString text = Text();
  // Accepts an item whose leading characters equal the current text. An item shorter than the text
  // is rejected. Empty text accepts every item. For example, text "ab" accepts "Abc" unless the
  // list is case-sensitive.
  const std::string_view head = std::string_view(Item).substr(0, text.size());
  Accept = head.size() == text.size() &&
           ((FMRUList && FMRUList->CaseSensitive()) ? NlsCompareStrEh(head, text)
                                                    : NlsCompareTextEh(head, text)) == 0;
}

void TDBGridInplaceEdit::MRUListboxResized() {
  if (!FMRUList || !FMRUListbox || !FMRUListVisible) return;
  FMRUList->SetRows(FMRUListbox->RowCount());
  FMRUList->SetWidth(FMRUListbox->Width());
}

void TDBGridInplaceEdit::ShowMRUList() {
  // Never shown while a drop-down list is open.
  if (!FMRUList || FListVisible) return;
  if (!FMRUListbox) FMRUListbox = CreateMRUListbox();
  TStrings* items = FMRUListbox->Items();
  items->BeginUpdate();
  items->Clear();
  for (int i = 0; i < FMRUList->Items()->Count(); ++i) {
    bool accept = false;
    FilterMRUItem(FMRUList->Items()->Strings(i), accept);
    if (accept) items->Add(FMRUList->Items()->Strings(i));
  }
  items->EndUpdate();
  // When nothing matches the text any more, an open list closes rather than staying empty.
  if (items->Count() == 0) {
    if (FMRUListVisible) CloseMRUList(false);
    return;
  }
  // Shows between 1 and the stored number of rows, but never more rows than there are matching
  // items.
  FMRUListbox->SetRowCount(std::min(std::max(1, FMRUList->Rows()), items->Count()));
  FMRUListbox->SetWidth(std::max(Width(), FMRUList->Width()));
  // The list is positioned only when it first opens. Later calls refill it in place.
  if (!FMRUListVisible) {
    ShowDropDownEh(FMRUListbox, DropDownWindowEh(this, FMRUListbox, daLeft, 1));
    FMRUListVisible = true;
    FMRUList->SetDroppedDown(true);
  }
}

void TDBGridInplaceEdit::CloseMRUList(bool Accept) {
  if (!FMRUListVisible || !FMRUListbox) return;
  HideDropDownEh(FMRUListbox);
  FMRUListVisible = false;
  if (FMRUList) FMRUList->SetDroppedDown(false);
  const int index = FMRUListbox->ItemIndex();
  // Accepting copies the selected item only when one is selected and the editor may change.
  if (Accept && index >= 0 && !ReadOnly() && EditCanModify()) {
    SetText(FMRUListbox->Items()->Strings(index));
    SelectAll();
  }
}

// ---- Buttons --------------------------------------------------------------------------------------------

void TDBGridInplaceEdit::StepValue(bool IsDownButton) {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* column = Column();
  if (!g || !column || !column->CanModify(false)) return;
  // Text typed but not yet given to the grid is posted first, so the step applies to what is
  // shown.
  if (g->GetEditText(g->Col(), g->Row()) != Text()) {
    g->SetEditText(Text());
    g->UpdateData();
  }
  const double inc = column->Increment();
  // Plain cells count up on the upper half; in lists the upper half is the previous entry.
  const bool plain = column->GetColumnType() == cckPlain;
  // For example, with an increment of 1, the down half gives -1 on a plain cell but +1 on a list
  // cell, meaning the next entry.
  const double step = plain ? (IsDownButton ? -inc : inc) : (IsDownButton ? inc : -inc);
  column->SetNextFieldValue(step);
  g->InvalidateEditor();
  SelectAll();
}

void TDBGridInplaceEdit::DropDownButtonDown(bool IsDownButton) {
  if (FEditKind == ekUpDown) {
    StepValue(IsDownButton);
    return;
  }
  if (FTracking) return;
  if (FListVisible) return;  // the click that follows closes it
  DropDown();
  // Both flags hold only if the list really opened. FOpenedByButton keeps the click that ends this
  // press from closing the list again.
  FOpenedByButton = FListVisible;
  FTracking = FListVisible;
}

void TDBGridInplaceEdit::ButtonControlDown(TObject* Sender, bool TopHalf, bool& AutoRepeat, bool& Handled) {
  TEditButtonControlEh* control = BeginButtonPressEh(this, Sender, Handled);
  if (!control) return;
  const int index = control->Tag();
  if (index == 0) {
    // The lower half of the button counts as the down button for up-down cells.
    DropDownButtonDown(!TopHalf);
    return;
  }
  TEditButtonEh* button = ButtonOf(index);
  if (!button) return;
  if (button->OnDown) button->OnDown(Sender, TopHalf, AutoRepeat, Handled);
  // The button's own OnDown handler can claim the press. Only otherwise does its drop-down menu
  // open.
  if (Handled || !button->DropdownMenu()) return;
  PopupButtonMenuEh(this, control, button->DropdownMenu());
}

void TDBGridInplaceEdit::ButtonControlClick(TObject* Sender) {
  auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* column = Column();
  if (!control || !g || !column) return;
  const int index = control->Tag();
  bool handled = false;
  if (index == 0) {
    if (column->OnEditButtonClick) column->OnEditButtonClick(column, handled);
    // The grid's EditButtonClick runs only when the column's event did not handle the click, and
    // only for kinds that opened no pop-up.
    if (!handled && (FEditKind == ekEllipsis || FEditKind == ekDropDown) && !FActiveList)
      g->EditButtonClick();
  } else if (TEditButtonEh* button = ButtonOf(index); button && button->OnClick) {
    button->OnClick(Sender, handled);
  }
  // The click that ends the press which opened the list leaves it open. Any other button click
  // closes it without accepting.
  if (FListVisible && !(index == 0 && FOpenedByButton)) CloseUp(false);
  FOpenedByButton = false;
  FTracking = false;
}

void TDBGridInplaceEdit::ButtonControlMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  auto* control = dynamic_cast<TControl*>(Sender);
  // Works only while the left button is held after pressing the main button with the list open.
  if (!control || control->Tag() != 0 || !FListVisible || !FActiveList || !Shift.Contains(ssLeft)) return;
  const TPoint p = FActiveList->ScreenToClient(control->ClientToScreen(Point(X, Y)));
  if (!PtInRect(FActiveList->ClientRect(), p)) return;
  SetCaptureControl(nullptr);
  // Hands the press over to the list once the pointer enters it, so press, drag and release picks
  // an item in one gesture.
  FActiveList->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p));
}

void TDBGridInplaceEdit::ButtonControlMouseUp(TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
  auto* control = dynamic_cast<TControl*>(Sender);
  // A release outside the button clears the flag, so the next click on the main button closes the
  // list.
  if (control && !PtInRect(control->ClientRect(), Point(X, Y))) FOpenedByButton = false;
}

// ---- Keys ------------------------------------------------------------------------------------------------

bool TDBGridInplaceEdit::DropDownKeys(TMessage& Message) {
  const bool keyDown = Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN;
  const bool isChar = Message.Msg == WM_CHAR;
  if (!keyDown && !isChar) return false;
  const Word key = static_cast<Word>(Message.WParam);
  // WM_SYSKEYDOWN already implies that Alt is held.
  const bool alt = GetKeyState(VK_MENU) < 0 || Message.Msg == WM_SYSKEYDOWN;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  if (isChar && FSwallowChar && static_cast<char>(key) == FSwallowChar) {
    FSwallowChar = 0;
    return true;
  }
  const bool listKind = FEditKind == ekPickList || FEditKind == ekDataList || FEditKind == ekDateCalendar ||
                        (FEditKind == ekDropDown && FActiveList);
  const bool calculator = FEditKind == ekDropDown && FActiveList == FCalculator && FCalculator;
  if (listKind && keyDown) {
    // The calculator is left out here: it receives Enter and Esc itself, further down.
    if ((key == VK_RETURN || key == VK_ESCAPE) && FListVisible && !alt && !calculator) {
      CloseUp(key == VK_RETURN);
      FSwallowChar = key == VK_RETURN ? '\r' : '\x1b';
      return true;
    }
    if (key == VK_RETURN && ctrl && !FListVisible) {
      DropDown();
      // Ctrl+Enter produces a line-feed character, which is swallowed.
      FSwallowChar = '\n';
      return true;
    }
    if ((key == VK_UP || key == VK_DOWN) && alt) {
      if (FListVisible)
        CloseUp(true);
      else
        DropDown();
      return true;
    }
  }
  // A printable character opens the list first, when the column asks for that. The character
  // itself is not consumed here.
  if (isChar && static_cast<unsigned char>(key) >= 32 && !FListVisible && listKind) {
    if (TColumnEh* column = Column(); column && column->AutoDropDown()) DropDown();
  }
  if (FListVisible && FActiveList) {
    if (calculator) {
      const auto code = static_cast<unsigned>(Message.WParam);
      // While the calculator is open, it receives printable characters, Enter, Esc and backspace,
      // both as characters and as key-downs. Other keys fall through.
      if ((isChar && (code >= 32 || code == 13 || code == 27 || code == 8)) ||
          (keyDown && (code == VK_RETURN || code == VK_ESCAPE))) {
        FCalculator->Perform(Message.Msg, Message.WParam, Message.LParam);
        return true;
      }
      return false;
    }
    if (keyDown) {
      const bool nav = ((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) && !shift) ||
                       ((key == VK_HOME || key == VK_END) && ctrl) ||
                       (FEditKind == ekDateCalendar && (key == VK_LEFT || key == VK_RIGHT));
      if (nav) {
        FActiveList->Perform(WM_KEYDOWN, Message.WParam, Message.LParam);
        // After the list moves, its current entry becomes the editor's text quietly, so it does
        // not count as typing.
        if (FEditKind == ekDataList && FDataList && FDataList->DisplayText() != Text())
          SetTextQuietly(FDataList->DisplayText());
        else if (FEditKind == ekPickList && FPickList && FPickList->ItemIndex() >= 0 &&
                 FPickList->Items()->Strings(FPickList->ItemIndex()) != Text())
          SetTextQuietly(FPickList->Items()->Strings(FPickList->ItemIndex()));
        return true;
      }
    }
  }
  // While the recently-used list is open, navigation keys move within it. Enter accepts its
  // selection and Esc closes it.
  if (FMRUListVisible && FMRUListbox) {
    if (keyDown && !alt &&
        (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
         ((key == VK_HOME || key == VK_END) && ctrl))) {
      FMRUListbox->Perform(WM_KEYDOWN, Message.WParam, Message.LParam);
      return true;
    }
    if (isChar && (key == 13 || key == 27)) {
      CloseMRUList(key == 13);
      return true;
    }
  }
  return false;
}

void TDBGridInplaceEdit::WndProc(TMessage& Message) {
  if (DropDownKeys(Message)) return;
  switch (Message.Msg) {
    case WM_KILLFOCUS: {
      const HWND to = reinterpret_cast<HWND>(Message.WParam);
      // True when focus moves into the window or any window inside it, found by walking the
      // parents of the window that receives focus.
      auto inside = [to](TWinControl* w) {
        if (!w || !w->HandleAllocated() || !to) return false;
        for (HWND h = to; h; h = GetParent(h))
          if (h == w->Handle()) return true;
        return false;
      };
      // Losing focus to anything else closes the open pop-ups without accepting.
      if (FListVisible && !inside(FActiveList)) CloseUp(false);
      if (FMRUListVisible && !inside(FMRUListbox)) CloseMRUList(false);
      break;
    }
    case CM_CANCELMODE: {
      auto* sender = LParamToPtr<TControl>(Message.LParam);
      auto ownOrInside = [sender](TControl* w) {
        return w && sender && (sender == w || sender->Parent() == w);
      };
      // A cancel-mode message from anything other than this editor, its children or a pop-up
      // closes the pop-ups.
      if (sender != this && !(sender && sender->Parent() == this) && !ownOrInside(FActiveList) &&
          !ownOrInside(FMRUListbox)) {
        if (FListVisible) CloseUp(false);
        if (FMRUListVisible) CloseMRUList(false);
      }
      break;
    }
    default:
      break;
  }
  TInplaceEdit::WndProc(Message);
}

void TDBGridInplaceEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      TInplaceEdit::Dispatch(Message);
      // Asks for the arrow keys, so a dialog does not use them to move focus away from the editor.
      Message.Result |= DLGC_WANTARROWS;
      return;
    case WM_SETCURSOR: {
      TPoint p;
      GetCursorPos(p);
      p = ScreenToClient(p);
      ::SetCursor(Screen->Cursors(PtInRect(GetEditRect(), p) ? crIBeam : crArrow));
      Message.Result = 1;
      return;
    }
    case WM_PASTE: {
      TCustomDBGridEh* g = DBGrid();
      TColumnEh* column = Column();
      if (!g || !column) break;
      TDataSet* ds = g->DataLink()->DataSet();
      // When nothing may change, the paste is dropped without a message.
      if (!ds || !ds->CanModify() || !column->CanModify(false)) return;
      // Cells without a list go through PasteNumber, or through the edit's normal paste when
      // PasteNumber declines.
      if (FEditKind != ekDataList && column->GetColumnType() != cckKeyPickList) {
        if (PasteNumber()) return;
        break;
      }
      if (!Clipboard()->HasFormat(CF_TEXT)) return;
      AnsiString s = Clipboard()->AsText();
      AnsiString rest = s;
      // The pasted text is completed against the list as if it had been typed at once. A match
      // leaves `rest` empty.
      ProcessEditChars(rest);
      if (!rest.empty() && column->OnNotInList) {
        // No entry starts so: the text stays as pasted, with no key.
        const int caret = SelStart();
        // The text before the caret plus the whole paste. Anything after the caret is not kept.
        const AnsiString text = Text().substr(0, static_cast<std::size_t>(std::max(0, caret))) + s;
        MarkModified();
        SetText(text);
        SetSelStart(static_cast<int>(text.size()));
        SetPending(text, Null());
      }
      return;
    }
    default:
      break;
  }
  TInplaceEdit::Dispatch(Message);
}

bool TDBGridInplaceEdit::PasteNumber() {
  TField* field = CellField();
  auto* number = dynamic_cast<TNumericField*>(field);
  // Returns false so the edit's normal paste runs for fields that are not numeric, for masked
  // edits and for pick lists. True means the paste was dealt with, including when it is dropped.
  if (!number || IsMasked() || FEditKind == ekPickList) return false;
  if (ReadOnly() || !Clipboard()->HasFormat(CF_TEXT)) return true;
  const AnsiString pasted = Clipboard()->AsText();
  if (!EditCanModify()) return true;
  const bool fraction = dynamic_cast<TFloatField*>(field) || dynamic_cast<TBCDField*>(field);
  const AnsiString text = Text();
  const int start = SelStart(), length = SelLength();
  AnsiString result;
  int caret = 0;
  // What is no number for the field is refused with the field's own message, the cell as it was.
  if (!PasteIntoNumberText(text, start, length, pasted, result, caret, fraction))
    DatabaseErrorFmt(fraction ? dbtext::SInvalidFloatValue : dbtext::SInvalidIntegerValue,
                     {PastedTextAsGiven(text, start, length, pasted), field->DisplayName()});
  // Put in as typing puts its characters: the cell's text follows through the change.
  SelectAll();
  // Replaces the whole text through the edit's selection, so the change goes through Change like
  // typed input.
  SetSelText(result);
  SetSelStart(caret);
  return true;
}

void TDBGridInplaceEdit::DefaultHandler(TMessage& Message) {
  // Mouse buttons outside the text area (over the buttons or the image) are not the edit's.
  if (Message.Msg >= WM_LBUTTONDOWN && Message.Msg <= WM_MBUTTONDBLCLK && GetCapture() == nullptr) {
    const TPoint p = SmallPointToPoint(Message.LParam);
    if (!PtInRect(GetEditRect(), p)) return;
  }
  TInplaceEdit::DefaultHandler(Message);
}

void TDBGridInplaceEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDBGridEh* g = DBGrid();
  // A left click on the row check box toggles the row's check, then the click goes on to the edit.
  if (Button == mbLeft && g && g->IsRowCheckColumn(Column()) && g->RowCheckHit(ClientRect(), X)) g->ToggleRowCheck();
  TInplaceEdit::MouseDown(Button, Shift, X, Y);
}

void TDBGridInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  TCustomDBGridEh* g = DBGrid();
  TColumnEh* column = Column();
  if (!g || !column) {
    TInplaceEdit::KeyDown(Key, Shift);
    return;
  }
  const bool ctrl = Shift.Contains(ssCtrl);
  const TColumnCellKindEh cellKind = column->GetColumnType();
  const bool listCell = cellKind == cckLookupField || cellKind == cckKeyPickList;
  // 1. Ctrl+Enter: the cell's button.
  if (Key == VK_RETURN && Shift == TShiftState{ssCtrl} &&
      (FEditKind == ekEllipsis || FEditKind == ekDropDown)) {
    FSwallowChar = '\n';
    bool handled = false;
    if (column->OnEditButtonClick) column->OnEditButtonClick(column, handled);
    if (!handled) g->EditButtonClick();
    Key = 0;
    return;
  }
  // 2. Delete in a list cell: all of the text clears the cell; part of it only with OnNotInList.
  if (Key == VK_DELETE && Shift.Empty() && listCell && column->CanModify(false)) {
    // For example, "Berlin" counts as all selected only when the selection starts at 0 and is 6
    // long.
    const bool all = SelStart() == 0 && SelLength() == static_cast<int>(Text().size());
    if (all) {
      if (FEditKind == ekDataList) {
        TField* field = column->Field();
        if (FieldsCanModify(LookupKeyFieldsOf(field))) {
          field->DataSet()->Edit();
          g->DataLink()->Modified();
          SetTextQuietly("");
          SetPending("", Null());
          if (FDataList) FDataList->SetKeyValue(Null());
        }
      } else if (cellKind == cckKeyPickList) {
        MarkModified();
        SetTextQuietly("");
        SetPending("", Null());
      }
    } else if (column->OnNotInList) {
      MarkModified();
      SetSelText("");
      UpdateKeyFromText();
      if (FEditKind == ekDataList && FDataList) FDataList->SetKeyValue(g->EditKeyValue());
      if (FPickList) {
        int index = -1;
        for (int i = 0; i < FPickList->Items()->Count() && index < 0; ++i)
          if (NlsCompareTextEh(FPickList->Items()->Strings(i), g->EditText()) == 0) index = i;
        FPickList->SetItemIndex(index);
      }
    }
    // Zeroed so the edit does not also delete.
    Key = 0;
    return;
  }
  // 3. Backspace in such a cell: back over the completed text, unless free text may stay.
  if (Key == VK_BACK && Shift.Empty() && listCell && column->CanModify(false)) {
    if (!column->OnNotInList) {
      const int start = SelStart();
      SetSelStart(std::max(0, start - 1));
      SetSelLength(0);
      // Without OnNotInList, the text must stay a list entry. The caret only moves back one and
      // the selection is dropped. The backspace character that follows is swallowed, so it is not
      // completed again.
      FSwallowChar = '\b';
    } else {
      MarkModified();
      // With no selection, the character before the caret is selected so that it is deleted. The
      // key is then re-derived from what is left.
      if (SelLength() == 0 && SelStart() > 0) {
        const int start = SelStart();
        SetSelStart(start - 1);
        SetSelLength(1);
      }
      SetSelText("");
      UpdateKeyFromText();
      if (FEditKind == ekDataList && FDataList) FDataList->SetKeyValue(g->EditKeyValue());
      FSwallowChar = '\b';
    }
    Key = 0;
    return;
  }
  // 4. Up and Down in a wrapping editor that always shows: they leave the cell from the first or
  // the last visual line (soft wraps count), or with the whole text selected; otherwise the
  // caret moves between the lines.
  if ((Key == VK_UP || Key == VK_DOWN) && WordWrap() && g->Options().Contains(dgAlwaysShowEditor)) {
    const int length = static_cast<int>(Text().size());
    const bool whole = length > 0 && SelStart() == 0 && SelLength() == length;
    // LineFromChar(-1) gives the caret's line. The first line is 0, so Down leaves the cell from
    // line LineCount() - 1.
    const int line = LineFromChar(-1);
    const bool edge = Key == VK_UP ? line == 0 : line >= LineCount() - 1;
    if (whole || edge) SendToGridKeyDown(Key, Shift);
    // Key is left as it is, so in the other cases the edit moves the caret between lines.
    return;
  }
  // 5. Enter as Tab.
  if (Key == VK_RETURN && Shift.Empty() && g->OptionsEh().Contains(dghEnterAsTab) && !FMRUListVisible) {
    // The character that Enter produces is swallowed, so the grid's Tab-like move does not also
    // insert it.
    FSwallowChar = '\r';
    g->KeyDown(Key, Shift);
    Key = 0;
    return;
  }
  // 6. The grid's short cuts.
  const TShortCut sc = ShortCut(Key, Shift);
  const TDBGridEhShortCuts& cuts = DBGridEhShortCuts();
  if (sc != 0 && sc == cuts.PreviousRecordValue) {
    g->KeyDown(Key, Shift);
    Key = 0;
    return;
  }
  if (sc != 0 && sc == cuts.IncSearch && g->OptionsEh().Contains(dghIncSearch)) {
    // Pressing the short cut again during an incremental search switches to the find dialog when
    // that is allowed. Otherwise it starts a new search.
    if (g->InIncSearch() && g->OptionsEh().Contains(dghDialogFind)) {
      g->StopIncSearch();
      if (ExecuteDBGridEhFindDialogProc()) ExecuteDBGridEhFindDialogProc()(g, SelText(), nullptr, false);
    } else {
      g->DoIncSearch("", -1, 0);
    }
    Key = 0;
    return;
  }
  if (sc != 0 && sc == cuts.FindDialog && g->OptionsEh().Contains(dghDialogFind)) {
    if (ExecuteDBGridEhFindDialogProc()) ExecuteDBGridEhFindDialogProc()(g, SelText(), nullptr, false);
    Key = 0;
    return;
  }
  // 7. The special row's short cut in a lookup cell.
  if (FEditKind == ekDataList && column->DropDownSpecRow()->Visible() &&
      sc == column->DropDownSpecRow()->ShortCut()) {
    if (column->CanModify(false)) {
      TSpecRowEh* row = column->DropDownSpecRow();
      MarkModified();
      SetTextQuietly(row->CellText(0));
      // The special row's first cell text is shown and its value becomes the pending key.
      SetPending(row->CellText(0), row->Value());
      if (FDataList) FDataList->SetKeyValue(row->Value());
      SelectAll();
    }
    Key = 0;
    return;
  }
  // 8. An edit button's short cut.
  if (column->EditButtons())
    for (int i = 0; i < column->EditButtons()->Count(); ++i) {
      TEditButtonEh* b = column->EditButtons()->Items(i);
      // The button must already have its control, meaning LayoutButtons has run for this column. A
      // press and a click are then simulated on it.
      if (b->ShortCut() != 0 && b->ShortCut() == sc && i + 1 < ButtonControlCount()) {
        TEditButtonControlEh* control = FButtonControls[static_cast<std::size_t>(i + 1)];
        bool autoRepeat = false, handled = false;
        ButtonControlDown(control, true, autoRepeat, handled);
        ButtonControlClick(control);
        Key = 0;
        return;
      }
    }
  (void)ctrl;
  TInplaceEdit::KeyDown(Key, Shift);
}

void TDBGridInplaceEdit::KeyPress(char& Key) {
  // Drops the character that belongs to a key already handled on key-down. Any other character
  // clears the pending swallow.
  if (FSwallowChar && Key == FSwallowChar) {
    FSwallowChar = 0;
    Key = 0;
    return;
  }
  FSwallowChar = 0;
  FTypedChars.assign(1, Key);
  if (static_cast<unsigned char>(Key) >= 32 || Key == 8) {
    // Printable characters and backspace go through list completion. An emptied buffer means the
    // completion used up the character.
    ProcessEditChars(FTypedChars);
    if (FTypedChars.empty()) {
      Key = 0;
      return;
    }
  }
  // A line feed from Ctrl+Enter only enters a word-wrapping editor.
  if (Key == 10 && !WordWrap()) {
    Key = 0;
    return;
  }
  TInplaceEdit::KeyPress(Key);
  // Backspacing to an empty text reopens the recently-used list with every item, since empty text
  // passes the filter.
  if (Key == 8 && Text().empty() && Visible() && FMRUList && FMRUList->Active() && !FTracking) ShowMRUList();
}

void TDBGridInplaceEdit::KeyUp(Word& Key, TShiftState Shift) {
  TInplaceEdit::KeyUp(Key, Shift);
  // Passes the Ctrl release on to the open data list.
  if (Key == VK_CONTROL && FEditKind == ekDataList && FListVisible && FDataList)
    FDataList->Perform(WM_KEYUP, Key, 0);
}

void TDBGridInplaceEdit::DblClick() {
  TColumnEh* column = Column();
  if (column && column->DblClickNextVal() && column->CanModify(false)) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    // A double click steps the value, backwards with Shift held.
    column->SetNextFieldValue(shift ? -1 : 1);
    if (TCustomDBGridEh* g = DBGrid()) g->InvalidateEditor();
    return;
  }
  TInplaceEdit::DblClick();
}

bool TDBGridInplaceEdit::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // While a list is open, the wheel is consumed here and not handled further.
  if (FListVisible) return true;
  return TInplaceEdit::DoMouseWheelDown(Shift, MousePos);
}

bool TDBGridInplaceEdit::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (FListVisible) return true;
  return TInplaceEdit::DoMouseWheelUp(Shift, MousePos);
}
