/*
 * Keeps each column footer's look, either set on the footer itself or taken from the grid and
 * column, and links every total footer to a TDBSum in the grid's sum list. A footer records which
 * properties were assigned in FAssignedValues. The readers fall back to the defaults for the rest,
 * and Assign copies only what the source assigned. Changing a footer's value type or field name
 * re-syncs the sum items of all footers in the column. The grid's FooterValueText then reads those
 * sums back, and TotalFooterTextEh formats them by the footer's format, the field's format or the
 * field's type.
 */
#include "grid/DBGridEhFooters.h"

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "grid/DBGridEh.h"

// ---- TColumnFooterEh --------------------------------------------------------------------------------

TColumnFooterEh::TColumnFooterEh(TCollection* Collection) : TCollectionItem(Collection) {
  // A footer made inside a column's footer collection takes its column from that collection;
  // otherwise FColumn stays unset.
  if (auto* footers = dynamic_cast<TColumnFootersEh*>(Collection)) FColumn = footers->Column();
  Init();
}

TColumnFooterEh::TColumnFooterEh(TColumnEh* Column) : TCollectionItem(nullptr), FColumn(Column) { Init(); }

void TColumnFooterEh::Init() {
  FFont = std::make_unique<TFont>();
  FFollowingFont = true;
  // FFollowingFont is set around the copy so that FontChanged, hooked on the next line, would not
  // mark the font as assigned.
  if (TFont* def = DefaultFont()) FFont->Assign(def);
  FFollowingFont = false;
  FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
  if (TCustomDBGridEh* g = Grid()) g->InvalidateFooter();
}

TColumnFooterEh::~TColumnFooterEh() {
  TCustomDBGridEh* g = Grid();
  // No repaint is requested while the grid itself is being destroyed.
  if (g && !g->ComponentState().Contains(csDestroying)) g->InvalidateFooter();
  FFont.reset();
  delete FDBSum;
  FDBSum = nullptr;
}

TCustomDBGridEh* TColumnFooterEh::Grid() const { return FColumn ? FColumn->Grid() : nullptr; }

void TColumnFooterEh::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TColumnFooterEh*>(Source);
  if (!s) {
    TCollectionItem::Assign(Source);
    return;
  }
  // Alignment, color and font are copied only if the source assigned them, so the copy keeps
  // following its own defaults for the rest.
  if (s->FAssignedValues.Contains(cfvAlignment)) SetAlignment(s->Alignment());
  if (s->FAssignedValues.Contains(cfvColor)) SetColor(s->Color());
  if (s->FAssignedValues.Contains(cfvFont)) SetFont(s->Font());
  SetEndEllipsis(s->EndEllipsis());
  SetValueType(s->ValueType());
  SetFieldName(s->FieldName());
  SetValue(s->Value());
  SetWordWrap(s->WordWrap());
  SetDisplayFormat(s->DisplayFormat());
  SetToolTips(s->ToolTips());
}

void TColumnFooterEh::RestoreDefaults() {
  const bool fontAssigned = FAssignedValues.Contains(cfvFont);
  // Clearing the set makes every reader fall back to its default again.
  FAssignedValues = {};
  RefreshDefaultFont();
  // AllItems is passed only when the font had been assigned, since resetting it can change how the
  // column lays out.
  ColumnChanged(fontAssigned);
}

void TColumnFooterEh::ColumnChanged(bool AllItems) {
  if (FColumn) FColumn->Changed(AllItems);
}

// ---- Defaults ----------------------------------------------------------------------------------------

TAlignment TColumnFooterEh::DefaultAlignment() const {
  TField* f = FColumn ? FColumn->Field() : nullptr;
  return f ? f->Alignment() : taLeftJustify;
}

TColor TColumnFooterEh::DefaultColor() const {
  TCustomDBGridEh* g = Grid();
  return g ? g->FooterColor() : clWindow;
}

// The grid's footer font comes first. Without a grid, the column's font is used.
TFont* TColumnFooterEh::DefaultFont() const {
  if (TCustomDBGridEh* g = Grid()) return g->FooterFont();
  return FColumn ? FColumn->Font() : nullptr;
}

bool TColumnFooterEh::DefaultToolTips() const {
  TCustomDBGridEh* g = Grid();
  return g ? g->ColumnDefValues()->Footer()->ToolTips() : false;
}

TAlignment TColumnFooterEh::Alignment() const {
  return FAssignedValues.Contains(cfvAlignment) ? FAlignment : DefaultAlignment();
}

TColor TColumnFooterEh::Color() const { return FAssignedValues.Contains(cfvColor) ? FColor : DefaultColor(); }

bool TColumnFooterEh::ToolTips() const {
  return FAssignedValues.Contains(cfvToolTips) ? FToolTips : DefaultToolTips();
}

bool TColumnFooterEh::IsAlignmentStored() const {
  // Assigned but equal to the default is not stored. An assigned left alignment on a left-aligned
  // field, for example, is left out.
  return FAssignedValues.Contains(cfvAlignment) && FAlignment != DefaultAlignment();
}

bool TColumnFooterEh::IsColorStored() const {
  return FAssignedValues.Contains(cfvColor) && FColor != DefaultColor();
}

TFont* TColumnFooterEh::Font() {
  // An unassigned font is refreshed at each read, so a later change of the grid's footer font
  // shows through.
  if (!FAssignedValues.Contains(cfvFont)) RefreshDefaultFont();
  return FFont.get();
}

void TColumnFooterEh::RefreshDefaultFont() {
  TFont* def = DefaultFont();
  // When the font already matches the default, the copy and its change event are skipped.
  if (!def || FFont->SameAs(*def)) return;
  // Following the default does not count as setting the font.
  FFollowingFont = true;
  FFont->Assign(def);
  FFollowingFont = false;
}

void TColumnFooterEh::FontChanged(TObject*) {
  if (FFollowingFont) return;
  // Any edit made through Font() marks the font assigned, so it stops following the default.
  FAssignedValues.Include(cfvFont);
  ColumnChanged(true);
}

// ---- Writers ------------------------------------------------------------------------------------------

void TColumnFooterEh::SetAlignment(TAlignment Value) {
  // An unassigned footer that gets its default value still records the value as assigned.
  if (FAssignedValues.Contains(cfvAlignment) && Value == FAlignment) return;
  FAlignment = Value;
  FAssignedValues.Include(cfvAlignment);
  ColumnChanged(false);
}

void TColumnFooterEh::SetColor(TColor Value) {
  if (FAssignedValues.Contains(cfvColor) && Value == FColor) return;
  FColor = Value;
  FAssignedValues.Include(cfvColor);
  ColumnChanged(false);
}

void TColumnFooterEh::SetToolTips(bool Value) {
  if (FAssignedValues.Contains(cfvToolTips) && Value == FToolTips) return;
  FToolTips = Value;
  // Tool tips change no drawing, so the column is not notified.
  FAssignedValues.Include(cfvToolTips);
}

void TColumnFooterEh::SetDisplayFormat(const AnsiString& Value) {
  if (Value == FDisplayFormat) return;
  FDisplayFormat = Value;
  ColumnChanged(false);
}

void TColumnFooterEh::SetEndEllipsis(bool Value) {
  FEndEllipsis = Value;
  ColumnChanged(false);
}

void TColumnFooterEh::SetValue(const AnsiString& Value) {
  FValue = Value;
  ColumnChanged(false);
}

void TColumnFooterEh::SetWordWrap(bool Value) {
  FWordWrap = Value;
  ColumnChanged(false);
}

void TColumnFooterEh::SetValueType(TFooterValueType Value) {
  if (Value == FValueType) return;
  FValueType = Value;
  // The type decides whether this footer needs a TDBSum and which operation it has.
  UpdateColumnSumItems();
  ColumnChanged(false);
}

void TColumnFooterEh::SetFieldName(const AnsiString& Value) {
  FFieldName = Value;
  UpdateColumnSumItems();
  ColumnChanged(false);
}

void TColumnFooterEh::UpdateColumnSumItems() {
  if (!FColumn) {
    UpdateSumItem();
    return;
  }
  // Each footer of the column is re-synced, the single Footer and every item in Footers.
  if (TColumnFooterEh* f = FColumn->Footer()) f->UpdateSumItem();
  if (TColumnFootersEh* fs = FColumn->Footers())
    for (int i = 0; i < fs->Count(); ++i) fs->Items(i)->UpdateSumItem();
  // A footer being made is not in its column's lists yet.
  if (FColumn->Footer() != this && (!FColumn->Footers() || Collection() != FColumn->Footers()))
    UpdateSumItem();
}

void TColumnFooterEh::UpdateSumItem() {
  TCustomDBGridEh* g = Grid();
  // Without a grid or a sum list there is nothing to link.
  if (!g || !g->SumList()) return;
  const bool total = FValueType == fvtSum || FValueType == fvtAvg || FValueType == fvtCount;
  auto configure = [&](TDBSum* s) {
    // Counting needs no field; the empty field name matches how FooterValueText looks up the count
    // sum.
    if (FValueType == fvtCount) {
      s->SetGroupOperation(goCount);
      s->SetFieldName("");
    } else {
      s->SetGroupOperation(FooterValueTypeGroupOperation[FValueType]);
      // A non-null grid implies FColumn is set, since Grid() goes through it. An empty footer
      // field name uses the column's field.
      s->SetFieldName(FFieldName.empty() ? FColumn->FieldName() : FFieldName);
    }
  };
  if (FDBSum) {
    if (total) {
      configure(FDBSum);
    } else {
      // A footer that no longer shows a total gives up its sum item.
      delete FDBSum;
      FDBSum = nullptr;
    }
    return;
  }
  if (!total) return;
  TDBSumCollection* sums = g->SumList()->SumCollection();
  // The BeginUpdate/EndUpdate pair surrounds the add and its setup; the catch block ends the
  // update before rethrowing.
  sums->BeginUpdate();
  try {
    FDBSum = sums->Add();
    configure(FDBSum);
  } catch (...) {
    sums->EndUpdate();
    throw;
  }
  sums->EndUpdate();
}

// ---- TColumnFootersEh --------------------------------------------------------------------------------

TColumnFootersEh::TColumnFootersEh(TColumnEh* Column)
    : TCollection(ItemClassOf<TColumnFooterEh>()), FColumn(Column) {
  // The column owns the collection.
  SetOwner(Column);
}

// ---- TDBGridEhSumList ---------------------------------------------------------------------------------

TDBGridEhSumList::TDBGridEhSumList(TComponent* AOwner) : TDBSumListProducer(AOwner) {
  // Made inactive, and allowed to work while the grid is designed.
  Deactivate(false);
  // Design-time work lets totals be worked out while the grid is being designed.
  SetDesignTimeWork(true);
}

// The owner is expected to be a grid; any other owner gives nullptr.
TCustomDBGridEh* TDBGridEhSumList::Grid() const { return dynamic_cast<TCustomDBGridEh*>(Owner()); }

void TDBGridEhSumList::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TDBSumListProducer*>(Source);
  if (!s) {
    TDBSumListProducer::Assign(Source);
    return;
  }
  SetExternalRecalc(s->ExternalRecalc());
  SetVirtualRecords(s->VirtualRecords());
  SetActive(s->Active());
}

void TDBGridEhSumList::HookDataSetEvents() {
  // While designing, the list is only marked hooked; no data set events are hooked.
  if (Owner() && Owner()->ComponentState().Contains(csDesigning)) {
    SetHooked(true);
    return;
  }
  TDBSumListProducer::HookDataSetEvents();
}

void TDBGridEhSumList::UnhookDataSetEvents() {
  if (Owner() && Owner()->ComponentState().Contains(csDesigning)) {
    SetHooked(false);
    return;
  }
  TDBSumListProducer::UnhookDataSetEvents();
}

// ---- The grid's footer operations ---------------------------------------------------------------------

namespace {

bool IsIntegerFieldType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

void CurrencyLook(TField* f, bool& currency, int& precision) {
  currency = false;
  // Non-float, non-BCD fields report no currency and a precision of 15.
  precision = 15;
  if (auto* ff = dynamic_cast<TFloatField*>(f)) {
    currency = ff->Currency();
    precision = ff->Precision();
  } else if (auto* bf = dynamic_cast<TBCDField*>(f)) {
    currency = bf->Currency();
    precision = bf->Precision();
  }
}

// The shared field text: the field's display text without a format (or with its own text
// handler), an empty text for null, numbers and dates by the format.
AnsiString FieldTextWithFormat(TField* Field, const AnsiString& Format) {
  // A field's own text handler always wins over the footer's format.
  if (Format.empty() || Field->OnGetText) return Field->DisplayText();
  if (Field->IsNull()) return "";
  switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      // Integer and fractional numbers alike go through FormatFloat.
      return FormatFloat(Format, Field->AsFloat());
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
      AnsiString s;
      DateTimeToString(s, Format, Field->AsDateTime());
      return s;
    }
    // Any other type, such as a string, ignores the format.
    default:
      return Field->DisplayText();
  }
}

}  // namespace

AnsiString TotalFooterTextEh(TColumnFooterEh* Footer, TField* Field, Currency Total) {
  const double value = Total.ToDouble();
  const AnsiString& own = Footer->DisplayFormat();
  const AnsiString& fieldFormat = Field->DisplayFormat();
  bool currency = false;
  int precision = 15;
  CurrencyLook(Field, currency, precision);
  const TFieldType t = Field->DataType();
  // Formats are chosen in order: the footer's own, then the field's, then the type's default. An
  // integer total of 41.7 with no format is rounded and shown as "42".
  if (IsIntegerFieldType(t)) {
    if (!own.empty()) return FormatFloat(own, value);
    if (!fieldFormat.empty()) return FormatFloat(fieldFormat, value);
    return IntToStr(Round(value));
  }
  if (t == ftFloat || t == ftCurrency) {
    if (!own.empty()) return FormatFloat(own, value);
    if (!fieldFormat.empty()) return FormatFloat(fieldFormat, value);
    if (currency) return FloatToStrF(value, ffCurrency, precision, FormatSettings().CurrencyDecimals);
    return FloatToStrF(value, ffGeneral, precision, 0);
  }
  if (t == ftBCD || t == ftFMTBcd) {
    if (!own.empty()) return FormatFloat(own, value);
    // A field format formats the exact Currency total; the footer's own format formats the double
    // instead.
    if (!fieldFormat.empty()) return FormatCurr(fieldFormat, Total);
    if (currency) return CurrToStrF(Total, ffCurrency, FormatSettings().CurrencyDecimals);
    return CurrToStrF(Total, ffGeneral, 0);
  }
  // Any other field type shows "0".
  return "0";
}

AnsiString TCustomDBGridEh::FooterValueText(int Row, int DataCol) {
  if (DataCol < 0 || DataCol >= FColumns->Count()) return "";
  TColumnEh* column = FColumns->Items(DataCol);
  TColumnFooterEh* footer = column->UsedFooter(Row);
  if (!footer) return "";
  TDataSource* source = DataSource();
  TDataSet* ds = source ? source->DataSet() : nullptr;
  switch (footer->ValueType()) {
    case fvtNon:
      return "";
    case fvtStaticText:
      return footer->Value();
    case fvtSum:
    case fvtAvg: {
      if (!ds) return "0";
      TField* field = ds->FindField(footer->FieldName().empty() ? column->FieldName() : footer->FieldName());
      if (!field) return "0";
      TDBSum* sum = FSumList->SumCollection()->SumByOperationAndField(
          FooterValueTypeGroupOperation[footer->ValueType()], field->FieldName());
      // A footer whose total is not kept (its name differs from the field's by more than case)
      // shows 0, as one without a field does.
      if (!sum) return "0";
      return TotalFooterTextEh(footer, field, sum->SumValue());
    }
    case fvtCount: {
      TDBSum* sum = FSumList->SumCollection()->SumByOperationAndField(goCount, "");
      // With no count sum the count is 0.
      const double count = sum ? sum->SumValue().ToDouble() : 0.0;
      if (!footer->DisplayFormat().empty()) return FormatFloat(footer->DisplayFormat(), count);
      return FloatToStr(count);
    }
    case fvtFieldValue: {
      // Unlike totals, this case has no fallback to the column's field name, so an empty footer
      // field name shows nothing.
      if (!ds || !ds->Active() || footer->FieldName().empty()) return "";
      // A name that matches no field shows nothing: this text is asked for by painting, where
      // an error would come back with every repaint.
      TField* field = ds->FindField(footer->FieldName());
      if (!field) return "";
      return FieldTextWithFormat(field, footer->DisplayFormat());
    }
  }
  return "";
}

void TCustomDBGridEh::InvalidateFooter() {
  // The footer rows are the grid's last rows. With 20 rows and 2 footer rows, rows 19 and 18 are
  // repainted.
  for (int i = 0; i < FFooterRowCount; ++i) InvalidateRow(RowCount() - 1 - i);
}

int TCustomDBGridEh::VisibleDataRowCount() const {
  int n = VisibleRowCount();
  // Footer rows take one extra row as well. With 15 visible rows and 2 footer rows this gives 12,
  // and never less than 1.
  if (FFooterRowCount > 0) n -= FFooterRowCount + 1;
  return n < 1 ? 1 : n;
}
