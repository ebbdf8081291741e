/*
 * Implements one column header's settings. Each getter returns the title's own field while the
 * matching flag is in the column's assigned-value set. Otherwise it returns a default taken from
 * the grid's title defaults, with fixed values when the column has no grid. The font is a private
 * copy that follows the default until something changes it; the change arrives through OnChange,
 * which sets the flag. Sort markers and sort indexes are kept consistent across the column
 * collection and the grid's sort-marked list, except while the collection is missing or updating,
 * when values are only stored.
 */
#include "grid/DBGridEhTitle.h"

#include "framework/base/Format.h"
#include "framework/ui/Gdi.h"
#include "grid/DBGridEh.h"

TColumnTitleEh::TColumnTitleEh(TColumnEh* Column) : FColumn(Column), FFont(std::make_unique<TFont>()) {
  // The default font is copied before OnChange is hooked, so this first copy does not mark the
  // font as set.
  FFont->Assign(DefaultFont());
  FFont->OnChange = [this](TObject* sender) { FontChanged(sender); };
}

TColumnTitleEh::~TColumnTitleEh() = default;

TPersistent* TColumnTitleEh::GetOwner() const { return FColumn; }

TCustomDBGridEh* TColumnTitleEh::Grid() const { return FColumn ? FColumn->Grid() : nullptr; }

void TColumnTitleEh::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TColumnTitleEh*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // A source title without a column yields an empty set, so none of these four values is copied;
  // SetFont changes the font through OnChange and so marks this title's font as set.
  const TColumnEhValues assigned = src->FColumn ? src->FColumn->AssignedValues() : TColumnEhValues{};
  if (assigned.Contains(cvTitleAlignment)) SetAlignment(src->Alignment());
  if (assigned.Contains(cvTitleColor)) SetColor(src->Color());
  if (assigned.Contains(cvTitleCaption)) SetCaption(src->Caption());
  if (assigned.Contains(cvTitleFont)) SetFont(src->Font());
  // These values are copied whether or not the source set them, and SetToolTips sets the tool-tip
  // flag in every case.
  SetHint(src->Hint());
  SetImageIndex(src->ImageIndex());
  SetOrientation(src->Orientation());
  SetSortIndex(src->SortIndex());
  SetSortMarker(src->SortMarker());
  SetTitleButton(src->TitleButton());
  SetEndEllipsis(src->EndEllipsis());
  SetToolTips(src->ToolTips());
}

void TColumnTitleEh::RestoreDefaults() {
  // Taken before the flags are cleared, since the clearing erases what it records.
  const bool fontAssigned = FColumn->FAssignedValues.Contains(cvTitleFont);
  FColumn->FAssignedValues -= TColumnEhValues{cvTitleColor,     cvTitleCaption,     cvTitleAlignment, cvTitleFont,
                                              cvTitleButton,    cvTitleEndEllipsis, cvTitleToolTips,  cvTitleOrientation};
  FCaption.clear();
  // Must come after the clearing: RefreshDefaultFont returns at once while cvTitleFont is still
  // set.
  RefreshDefaultFont();
  FColumn->Changed(fontAssigned);
}

// ---- Defaults ---------------------------------------------------------------------------------------
TAlignment TColumnTitleEh::DefaultAlignment() const {
  // Each default falls back to a fixed value when the column belongs to no grid.
  TCustomDBGridEh* grid = Grid();
  return grid ? grid->ColumnDefValues()->Title()->Alignment() : taLeftJustify;
}

AnsiString TColumnTitleEh::DefaultCaption() const {
  TField* field = FColumn->Field();
  return field ? field->DisplayName() : FColumn->FieldName();
}

TColor TColumnTitleEh::DefaultColor() const {
  TCustomDBGridEh* grid = Grid();
  return grid ? grid->ColumnDefValues()->Title()->Color() : clBtnFace;
}

TFont* TColumnTitleEh::DefaultFont() const {
  TCustomDBGridEh* grid = Grid();
  return grid ? grid->TitleFont() : FColumn->Font();
}

bool TColumnTitleEh::DefaultEndEllipsis() const {
  TCustomDBGridEh* grid = Grid();
  return grid && grid->ColumnDefValues()->Title()->EndEllipsis();
}

TTextOrientationEh TColumnTitleEh::DefaultOrientation() const {
  TCustomDBGridEh* grid = Grid();
  return grid ? grid->ColumnDefValues()->Title()->Orientation() : tohHorizontal;
}

bool TColumnTitleEh::DefaultTitleButton() const {
  TCustomDBGridEh* grid = Grid();
  return grid && grid->ColumnDefValues()->Title()->TitleButton();
}

bool TColumnTitleEh::DefaultToolTips() const {
  TCustomDBGridEh* grid = Grid();
  return grid && grid->ColumnDefValues()->Title()->ToolTips();
}

// ---- Values -----------------------------------------------------------------------------------------
TAlignment TColumnTitleEh::Alignment() const {
  // The default is computed again on every call, so an unset value follows later changes to the
  // grid or the field.
  return FColumn->AssignedValues().Contains(cvTitleAlignment) ? FAlignment : DefaultAlignment();
}

void TColumnTitleEh::SetAlignment(TAlignment Value) { FColumn->SetFlagged(cvTitleAlignment, FAlignment, Value); }

AnsiString TColumnTitleEh::Caption() const {
  return FColumn->AssignedValues().Contains(cvTitleCaption) ? FCaption : DefaultCaption();
}

void TColumnTitleEh::SetCaption(const AnsiString& Value) {
  if (!FColumn->Stored()) {
    // A column made from the fields keeps nothing itself: the field carries the caption.
    TCustomDBGridEh* grid = Grid();
    // When the grid's link is inactive or the column has no field, the value is dropped and no
    // flag is set.
    if (grid && grid->DataLink()->Active())
      if (TField* field = FColumn->Field()) field->SetDisplayLabel(Value);
    return;
  }
  FColumn->SetFlagged(cvTitleCaption, FCaption, Value);
}

TColor TColumnTitleEh::Color() const {
  return FColumn->AssignedValues().Contains(cvTitleColor) ? FColor : DefaultColor();
}

void TColumnTitleEh::SetColor(TColor Value) { FColumn->SetFlagged(cvTitleColor, FColor, Value); }

bool TColumnTitleEh::EndEllipsis() const {
  return FColumn->AssignedValues().Contains(cvTitleEndEllipsis) ? FEndEllipsis : DefaultEndEllipsis();
}

void TColumnTitleEh::SetEndEllipsis(bool Value) { FColumn->SetFlagged(cvTitleEndEllipsis, FEndEllipsis, Value); }

TTextOrientationEh TColumnTitleEh::Orientation() const {
  return FColumn->AssignedValues().Contains(cvTitleOrientation) ? FOrientation : DefaultOrientation();
}

void TColumnTitleEh::SetOrientation(TTextOrientationEh Value) {
  FColumn->SetFlagged(cvTitleOrientation, FOrientation, Value);
}

bool TColumnTitleEh::TitleButton() const {
  return FColumn->AssignedValues().Contains(cvTitleButton) ? FTitleButton : DefaultTitleButton();
}

void TColumnTitleEh::SetTitleButton(bool Value) { FColumn->SetFlagged(cvTitleButton, FTitleButton, Value); }

bool TColumnTitleEh::ToolTips() const {
  return FColumn->AssignedValues().Contains(cvTitleToolTips) ? FToolTips : DefaultToolTips();
}

void TColumnTitleEh::SetToolTips(bool Value) {
  // Unlike the other setters, the flag is set even when Value equals the default, and no change is
  // reported to the column.
  FToolTips = Value;
  FColumn->FAssignedValues << cvTitleToolTips;
}

void TColumnTitleEh::SetImageIndex(int Value) {
  // Without a grid the new index is stored but no layout follows.
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  if (TCustomDBGridEh* grid = Grid()) grid->LayoutChanged();
}

bool TColumnTitleEh::IsAlignmentStored() const {
  // An explicit value equal to the current default is not stored.
  return FColumn->AssignedValues().Contains(cvTitleAlignment) && FAlignment != DefaultAlignment();
}
bool TColumnTitleEh::IsCaptionStored() const {
  return FColumn->AssignedValues().Contains(cvTitleCaption) && FCaption != DefaultCaption();
}
bool TColumnTitleEh::IsColorStored() const {
  return FColumn->AssignedValues().Contains(cvTitleColor) && FColor != DefaultColor();
}
bool TColumnTitleEh::IsFontStored() const {
  return FColumn->AssignedValues().Contains(cvTitleFont) && !FFont->SameAs(*DefaultFont());
}
bool TColumnTitleEh::IsOrientationStored() const {
  return FColumn->AssignedValues().Contains(cvTitleOrientation) && FOrientation != DefaultOrientation();
}
bool TColumnTitleEh::IsToolTipsStored() const {
  return FColumn->AssignedValues().Contains(cvTitleToolTips) && FToolTips != DefaultToolTips();
}

// ---- Font -------------------------------------------------------------------------------------------
TFont* TColumnTitleEh::Font() {
  // While the font follows the default, the own copy is resynced whenever it differs from the
  // default, PixelsPerInch included; callers always get the own copy, and changing it marks the
  // font as set through OnChange.
  if (!FColumn->AssignedValues().Contains(cvTitleFont)) {
    TFont* def = DefaultFont();
    if (!FFont->SameAs(*def) || FFont->PixelsPerInch() != def->PixelsPerInch()) RefreshDefaultFont();
  }
  return FFont.get();
}

void TColumnTitleEh::RefreshDefaultFont() {
  if (FColumn->AssignedValues().Contains(cvTitleFont)) return;
  // Following the default never marks the font as set.
  TNotifyEvent saved = std::move(FFont->OnChange);
  FFont->OnChange = nullptr;
  FFont->Assign(DefaultFont());
  FFont->OnChange = std::move(saved);
}

void TColumnTitleEh::FontChanged(TObject* /*Sender*/) {
  FColumn->FAssignedValues << cvTitleFont;
  FColumn->Changed(true);
}

// ---- Sort marking -------------------------------------------------------------------------------
void TColumnTitleEh::SetSortMarker(TSortMarkerEh Value) {
  // The marker is stored before the early return, so during an update the index and the grid's
  // list stay as they were.
  if (FSortMarker == Value) return;
  const TSortMarkerEh old = FSortMarker;
  FSortMarker = Value;
  TCustomDBGridEh* grid = Grid();
  TCollection* columns = FColumn->Collection();
  if (!columns || columns->UpdateCount() > 0) return;
  TColumnsEhList* marked = grid ? grid->SortMarkedColumns() : nullptr;
  const bool multi = grid && grid->OptionsEh().Contains(dghMultiSortMarking);
  if (!multi) {
    // Clearing another marker re-enters this setter with smNoneEh, which empties the grid's list;
    // the list is then refilled with this column alone.
    if (Value != smNoneEh) {
      for (int i = 0; i < columns->Count(); ++i) {
        auto* c = static_cast<TColumnEh*>(columns->Items(i));
        if (c != FColumn && c->Title()->SortMarker() != smNoneEh) c->Title()->SetSortMarker(smNoneEh);
      }
      FSortIndex = 1;
      if (marked) {
        marked->Clear();
        marked->Add(FColumn);
      }
    } else {
      FSortIndex = 0;
      if (marked) marked->Clear();
    }
  } else if (Value != smNoneEh && FSortIndex == 0) {
    // A newly marked column goes after every column with a nonzero index: with two already
    // numbered, it gets 3.
    int count = 0;
    for (int i = 0; i < columns->Count(); ++i)
      if (static_cast<TColumnEh*>(columns->Items(i))->Title()->SortIndex() != 0) ++count;
    FSortIndex = count + 1;
    if (marked) marked->Add(FColumn);
  } else if (Value == smNoneEh && FSortIndex != 0) {
    // Later indices move down to close the gap: with indices 1, 2 and 3, unmarking the column
    // holding 2 turns 3 into 2.
    for (int i = 0; i < columns->Count(); ++i) {
      TColumnTitleEh* t = static_cast<TColumnEh*>(columns->Items(i))->Title();
      if (t->FSortIndex > FSortIndex) --t->FSortIndex;
    }
    if (marked) marked->Remove(FColumn);
    FSortIndex = 0;
  }
  (void)old;
  // This is also reached when only the direction changes on an already numbered column in
  // multi-marking mode, which keeps its index.
  FColumn->Changed(false);
}

void TColumnTitleEh::SetSortIndex(int Value) {
  // Negative values clamp to 0.
  if (Value < 0) Value = 0;
  if (Value == FSortIndex) return;
  TCollection* columns = FColumn->Collection();
  if (!columns || columns->UpdateCount() > 0) {
    FSortIndex = Value;
    return;
  }
  // Outside an update only an exchange happens: the column must carry a marker and another column
  // must already hold Value, else nothing changes, and 0 never finds a partner. With A at 1 and B
  // at 2, A.SetSortIndex(2) gives B 1 and A 2 and swaps them in the grid's list.
  if (FSortMarker == smNoneEh) return;
  TColumnEh* partner = nullptr;
  if (Value != 0)
    for (int i = 0; i < columns->Count(); ++i) {
      auto* c = static_cast<TColumnEh*>(columns->Items(i));
      if (c != FColumn && c->Title()->SortIndex() == Value) {
        partner = c;
        break;
      }
    }
  if (!partner) return;
  partner->Title()->FSortIndex = FSortIndex;
  FSortIndex = Value;
  if (TCustomDBGridEh* grid = Grid()) {
    TColumnsEhList* marked = grid->SortMarkedColumns();
    const int a = marked->IndexOf(FColumn);
    const int b = marked->IndexOf(partner);
    if (a >= 0 && b >= 0) marked->Exchange(a, b);
  }
  FColumn->Changed(false);
}

void TColumnTitleEh::CycleSortMarker(bool KeepOthers) {
  if (!KeepOthers) {
    if (TCollection* columns = FColumn->Collection())
      for (int i = 0; i < columns->Count(); ++i) {
        auto* c = static_cast<TColumnEh*>(columns->Items(i));
        if (c != FColumn) c->Title()->SetSortMarker(smNoneEh);
      }
  }
  switch (FSortMarker) {
    case smNoneEh:
      SetSortMarker(smUpEh);
      break;
    case smUpEh:
      SetSortMarker(smDownEh);
      break;
    case smDownEh:
      // Without KeepOthers a downward marker returns to up instead of none, so the column stays
      // sorted.
      SetSortMarker(KeepOthers ? smNoneEh : smUpEh);
      break;
  }
}

int TColumnTitleEh::SortMarkingWidth() {
  if (FSortIndex == 0) return 0;
  int width = 16;
  int textWidth = 0;
  TCustomDBGridEh* grid = Grid();
  // The index text is measured only when at least two columns are in the sort list, on a screen
  // device context, with SortIndexFont when it returns a font.
  if (grid && grid->SortMarkedColumns()->Count() >= 2) {
    HDC dc = GetDC(nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    if (TFont* font = SortIndexFont()) canvas.Font()->Assign(font);
    textWidth = canvas.TextWidth(IntToStr(FSortIndex));
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
    width += textWidth;
  }
  // Room is the column width less 4: first 14 is taken off, then textWidth plus 2. With index text
  // 7 wide the width is 23; a column 20 wide gets 9, and a column 10 wide gets 0.
  const int room = FColumn->Width() - 4;
  if (width > room) width -= 14;
  if (width > room) width -= textWidth + 2;
  return width;
}
