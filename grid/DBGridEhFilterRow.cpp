/*
 * Holds one column's filter: its expression, parsed from the text typed in the filter row and
 * written back as text, plus the settings of an optional lookup list. A lookup filter turns the
 * typed text into a key through the list data set and keeps the key in FValue. ListDataChanged
 * copies the list's display and key texts into two parallel string lists whenever the list
 * source's data changes. Changing an expression repaints the grid and tells the grid's filter
 * editor, and showing or hiding the filter row keeps the grid's current record and column.
 */
#include "grid/DBGridEhFilterRow.h"

#include <algorithm>

#include "framework/base/Text.h"
#include "grid/DBGridEh.h"

namespace {

// One operator with its operand, as the filter row writes it.
AnsiString OperatorText(TFilterOperatorEh Operator, const Variant& Operand) {
  switch (Operator) {
    // Null tests have no operand text.
    case fopNull:
      return "=Null";
    case fopNotNull:
      return "<>Null";
    case fopIn:
    case fopNotIn: {
      // In and not in write a parenthesized list. For operands a and b, the loop builds the
      // operator text, " (a,b," and then pop_back drops the last comma.
      AnsiString s = AnsiString(STFilterOperatorsStrsEh[Operator]) + " (";
      if (Operand.IsArray()) {
        for (int i = Operand.LowBound(); i <= Operand.HighBound(); ++i)
          s += STFilterValueToText(Operand[i]) + ",";
      } else {
        s += STFilterValueToText(Operand) + ",";
      }
      s.pop_back();
      return s + ")";
    }
    default:
      return AnsiString(STFilterOperatorsStrsEh[Operator]) + " " + STFilterValueToText(Operand);
  }
}

}  // namespace

// ---- TSTColumnFilterEh --------------------------------------------------------------------------------

TSTColumnFilterEh::TSTColumnFilterEh(TColumnEh* Column)
    : FColumn(Column),
      FValue(Null()),
      FKeyValues(std::make_unique<TStringList>()),
      FDisplayValues(std::make_unique<TStringList>()),
      FListLink(std::make_unique<TDataLinkEh>()) {
  // The expression starts empty; the list link forwards changes of the list source's data to
  // ListDataChanged.
  InitSTFilterExpression(FExpression);
  FListLink->OnDataEvent = [this](TDataEvent Event, std::intptr_t) {
    if (Event == deDataSetChange || Event == deRecordChange || Event == deDataSetScroll ||
        Event == deLayoutChange)
      ListDataChanged();
  };
}

// The list link is detached from its data source before the filter goes away.
TSTColumnFilterEh::~TSTColumnFilterEh() { FListLink->SetDataSource(nullptr); }

// Assign copies the settings and the list source, but not the expression or the key value.
void TSTColumnFilterEh::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TSTColumnFilterEh*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  FDataField = s->FDataField;
  SetVisible(s->FVisible);
  FKeyField = s->FKeyField;
  FListField = s->FListField;
  SetListSource(s->ListSource());
}

TCustomDBGridEh* TSTColumnFilterEh::Grid() const { return FColumn ? FColumn->Grid() : nullptr; }

void TSTColumnFilterEh::SetListSource(TDataSource* Value) { FListLink->SetDataSource(Value); }

void TSTColumnFilterEh::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  // The column is told so the grid lays the filter row out again.
  if (FColumn) FColumn->Changed(false);
}

void TSTColumnFilterEh::Repaint() {
  if (TCustomDBGridEh* g = Grid()) g->Invalidate();
}

TField* TSTColumnFilterEh::LookupField() const {
  TField* f = FColumn ? FColumn->Field() : nullptr;
  // The column's field counts only when it is a lookup field; the key and list getters fall back
  // to it.
  return f && f->Lookup() ? f : nullptr;
}

TFilterValueKindEh TSTColumnFilterEh::FieldKind() const {
  TField* f = FColumn ? FColumn->Field() : nullptr;
  // Without a field, the kind stays the one the expression already has.
  return f ? STFilterValueKindOfFieldType(f->DataType()) : FExpression.ExpressionType;
}

void TSTColumnFilterEh::Clear() {
  FValue = Null();
  SetExpressionText("");
}

AnsiString TSTColumnFilterEh::ParseExpressionText(const AnsiString& Text) {
  // Unlike SetExpressionText, this parses straight into FExpression and returns the text rebuilt
  // from it.
  if (FColumn && FColumn->Field()) FExpression.ExpressionType = FieldKind();
  ParseSTFilterExpression(Text, FExpression);
  return GetFilterText();
}

void TSTColumnFilterEh::SetExpressionText(const AnsiString& Value) {
  // Parsed into a copy: a text the parser refuses leaves the expression as it was.
  TSTFilterExpressionEh e = FExpression;
  const bool lookup = !GetKeyField().empty();
  // A lookup filter's text is a text of the list, whatever the kind of the key.
  if (lookup)
    e.ExpressionType = fvkStringEh;
  else if (FColumn && FColumn->Field())
    e.ExpressionType = FieldKind();
  ParseSTFilterExpression(Value, e);
  if (lookup && e.Operator1 != fopNull && e.Operator1 != fopNotNull) {
    Variant key = Null();
    if (!Value.empty()) {
      // A lookup filter looks the text up in the list field and keeps the key found. The
      // expression becomes "in" with the text itself, or a test for an empty key. Example: a text
      // naming no list record gives a Null key and fopNull; an empty text gives fopNone.
      if (TDataSet* list = GetListDataSet())
        key = list->Lookup(GetListField(), Variant(Value), GetKeyField());
    }
    FValue = key;
    ParseSTFilterExpression("", e);
    e.ExpressionType = fvkStringEh;
    if (FValue.IsNull()) {
      // A text that names no list record tests for an empty key.
      e.Operator1 = Value.empty() ? fopNone : fopNull;
    } else {
      e.Operator1 = fopIn;
      e.Operand1 = Variant(Value);
    }
  }
  FExpression = e;
  // The text is stored as typed, not as GetFilterText rebuilds it.
  FExpressionText = Value;
  Repaint();
  // An editor open on this cell shows the new text (unless the text came from that editor).
  if (TCustomDBGridEh* g = Grid(); g && FColumn) g->FilterExpressionChanged(FColumn->Index());
}

AnsiString TSTColumnFilterEh::GetFilterText() {
  if (FExpression.ExpressionType == fvkNoneEh || FExpression.Operator1 == fopNone) return "";
  // With a list source only the operand is written: a single value as is, an array as quoted texts
  // joined by commas.
  if (ListSource()) {
    const Variant& v = FExpression.Operand1;
    if (!v.IsArray()) return VarToStr(v);
    AnsiString s;
    for (int i = v.LowBound(); i <= v.HighBound(); ++i) {
      if (i > v.LowBound()) s += ",";
      s += QuotedStr(VarToStr(v[i]));
    }
    return s;
  }
  AnsiString s = OperatorText(FExpression.Operator1, FExpression.Operand1);
  if (FExpression.Relation != fopNone)
    s += " " + AnsiString(STFilterOperatorsStrsEh[FExpression.Relation]) + " " +
         OperatorText(FExpression.Operator2, FExpression.Operand2);
  return s;
}

bool TSTColumnFilterEh::HasList() {
  if (ListSource()) return true;
  TCustomDBGridEh* g = Grid();
  // The grid's direct-access data set also gives a list.
  return g && g->DirectAccessDataSet() != nullptr;
}

AnsiString TSTColumnFilterEh::GetDataField() {
  if (!FDataField.empty()) return FDataField;
  TCustomDBGridEh* g = Grid();
  TDataSet* ds = g ? g->DataLink()->DataSet() : nullptr;
  // A lookup field on the grid's own open data set filters through its key fields; otherwise the
  // column's field name is used.
  if (TField* f = LookupField(); f && ds && ds->Active() && f->DataSet() == ds) return f->KeyFields();
  return FColumn ? FColumn->FieldName() : AnsiString();
}

AnsiString TSTColumnFilterEh::GetKeyField() {
  if (!FKeyField.empty()) return FKeyField;
  if (TField* f = LookupField()) return f->LookupKeyFields();
  return "";
}

TDataSet* TSTColumnFilterEh::GetListDataSet() {
  if (TDataSource* s = ListSource()) return s->DataSet();
  if (TField* f = LookupField()) return f->LookupDataSet();
  return nullptr;
}

AnsiString TSTColumnFilterEh::GetListField() {
  if (!FListField.empty()) return FListField;
  if (TField* f = LookupField()) return f->LookupResultField();
  return "";
}

// A lookup filter's value is the key from the list; other filters use the first operand.
Variant TSTColumnFilterEh::GetValue() { return GetKeyField().empty() ? FExpression.Operand1 : FValue; }

std::shared_ptr<TDatasetFieldValueListEh> TSTColumnFilterEh::GetFilterValueList() {
  TCustomDBGridEh* g = Grid();
  TDataSource* source = ListSource();
  if (!g || !g->DataLink()->Active() || !source || !source->DataSet() || !source->DataSet()->Active())
    return nullptr;
  // The list reads FListField, or the column's field name when none is set. There is no list while
  // the grid's link or the list data set is inactive, or when that field does not exist.
  const AnsiString name = FListField.empty() ? (FColumn ? FColumn->FieldName() : AnsiString()) : FListField;
  if (!source->DataSet()->FindField(name)) return nullptr;
  auto list = std::make_shared<TDatasetFieldValueListEh>();
  list->SetFieldName(name);
  list->SetDataSet(source->DataSet());
  return list;
}

void TSTColumnFilterEh::ListDataChanged() {
  // Only an explicit list field and key field fill the lists; FFilling stops the walk's own data
  // events from starting another fill.
  if (FFilling || !FListLink->Active() || FListField.empty() || FKeyField.empty()) return;
  TDataSet* ds = FListLink->DataSet();
  TField* listField = ds->FindField(FListField);
  TField* keyField = ds->FindField(FKeyField);
  if (!listField || !keyField) return;
  FFilling = true;
  // The lists are filled anew each time, so that entry i of both stays the same list record.
  FDisplayValues->Clear();
  FKeyValues->Clear();
  ds->DisableControls();
  try {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      FDisplayValues->Add(listField->AsString());
      FKeyValues->Add(keyField->AsString());
    }
    // The walk leaves the list data set on its first record.
    ds->First();
  } catch (...) {
    ds->EnableControls();
    FFilling = false;
    throw;
  }
  ds->EnableControls();
  FFilling = false;
}

// ---- TSTDBGridEhFilter --------------------------------------------------------------------------------

void TSTDBGridEhFilter::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TSTDBGridEhFilter*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  SetVisible(s->FVisible);
  SetLocal(s->FLocal);
}

void TSTDBGridEhFilter::SetVisible(bool Value) {
  if (FVisible == Value) return;
  // Without a grid the flag is only stored.
  if (!FGrid) {
    FVisible = Value;
    return;
  }
  const int col = FGrid->Col();
  const int row = FGrid->Row();
  FVisible = Value;
  FGrid->LayoutChanged();
  // The row moves with the titles so that the same record stays current; it stays among the
  // data rows (the first of them is TitleOffset, which is 0 without titles and filter row).
  int newRow = row + (Value ? 1 : -1);
  newRow = std::max(newRow, FGrid->TitleOffset());
  newRow = std::min(newRow, FGrid->RowCount() - 1);
  if (newRow >= 0 && newRow != FGrid->Row()) FGrid->SetRow(newRow);
  if (col >= 0 && col < FGrid->ColCount() && col != FGrid->Col()) FGrid->SetCol(col);
}

// ---- The grid -------------------------------------------------------------------------------------------

void TCustomDBGridEh::ClearFilter() {
  for (int i = 0; i < FColumns->Count(); ++i)
    if (TSTColumnFilterEh* f = FColumns->Items(i)->STFilter()) f->Clear();
  Invalidate();
}
