// The texts of the footer cells in their first form (a field's value or a fixed text); the footer
// model with its running totals gives them whole.
#include "grid/DBGridEh.h"

AnsiString TCustomDBGridEh::FooterValueText(int Row, int DataCol) {
  if (DataCol < 0 || DataCol >= FColumns->Count()) return {};
  TColumnFooterEh* footer = FColumns->Items(DataCol)->UsedFooter(Row);
  if (!footer) return {};
  switch (footer->ValueType()) {
    case fvtFieldValue:
      if (FDataLink->Active() && !footer->FieldName().empty())
        if (TField* f = FDataLink->DataSet()->FindField(footer->FieldName())) return f->DisplayText();
      return {};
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
