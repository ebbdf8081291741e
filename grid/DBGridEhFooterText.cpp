// The texts of the footer cells in their first form: a field's value, and the totals of the sum
// list worked out by reading the records once per change of the data set. The footer model with
// its running totals takes their place.
#include "framework/base/Format.h"
#include "grid/DBGridEh.h"

namespace {
// Reads every record of the data set without the grid following the moves.
double WalkTotal(TCustomDBGridEh* grid, TDataSet* ds, TField* field, TFooterValueType kind) {
  double sum = 0;
  int count = 0;
  const TBookmarkStr saved = ds->Bookmark();
  const bool suppressed = grid->DataEventsSuppressed();
  grid->SetDataEventsSuppressed(true);
  ds->DisableControls();
  try {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      ++count;
      if (field && !field->IsNull()) sum += field->AsFloat();
    }
    if (ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
  } catch (...) {
    ds->EnableControls();
    grid->SetDataEventsSuppressed(suppressed);
    throw;
  }
  ds->EnableControls();
  grid->SetDataEventsSuppressed(suppressed);
  if (kind == fvtCount) return count;
  if (kind == fvtAvg) return count > 0 ? sum / count : 0;
  return sum;
}
}  // namespace

AnsiString TCustomDBGridEh::FooterValueText(int Row, int DataCol) {
  if (DataCol < 0 || DataCol >= FColumns->Count() || !FDataLink->Active()) return {};
  TColumnEh* column = FColumns->Items(DataCol);
  TColumnFooterEh* footer = column->UsedFooter(Row);
  if (!footer) return {};
  TDataSet* ds = FDataLink->DataSet();
  const AnsiString name = footer->FieldName().empty() ? column->FieldName() : footer->FieldName();
  TField* field = ds->FindField(name);
  switch (footer->ValueType()) {
    case fvtFieldValue:
      return field ? field->DisplayText() : AnsiString();
    case fvtSum:
    case fvtAvg:
    case fvtCount: {
      if (!FSumList || !FSumList->Active()) {
        FSumListWasOff = true;
        return {};
      }
      if (FSumListWasOff) {
        // Switched on: the totals are read afresh.
        FSumListWasOff = false;
        ++FDataVersion;
      }
      const auto key = std::make_tuple(DataCol, Row, static_cast<int>(footer->ValueType()));
      auto it = FFooterTotals.find(key);
      const unsigned version = FDataVersion + static_cast<unsigned>(ds->RecordCount()) * 7919u;
      // Records are read only while the data set browses: reading them during an edit would end it.
      if (it == FFooterTotals.end() || (it->second.first != version && ds->State() == dsBrowse)) {
        if (ds->State() != dsBrowse) return {};
        it = FFooterTotals.insert_or_assign(key, std::make_pair(version, WalkTotal(this, ds, field, footer->ValueType())))
                 .first;
      }
      const double value = it->second.second;
      if (footer->ValueType() == fvtCount) return IntToStr(static_cast<Int64>(value));
      return FormatFloat("0.##", value);
    }
    default:
      return {};
  }
}

void TCustomDBGridEh::GetCellParams(TColumnEh* Column, TFont* AFont, TColor& Background, TGridDrawState State) {
  if (OnGetCellParams) OnGetCellParams(this, Column, AFont, Background, State);
}

void TCustomDBGridEh::GetFooterParams(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor& Background,
                                      TAlignment& Alignment, TGridDrawState State, AnsiString& Text) {
  if (OnGetFooterParams) OnGetFooterParams(this, DataCol, Row, Column, AFont, Background, Alignment, State, Text);
}
