// The cell and footer parameter events of the grid.
#include "grid/DBGridEh.h"

void TCustomDBGridEh::GetCellParams(TColumnEh* Column, TFont* AFont, TColor& Background, TGridDrawState State) {
  // When OnGetCellParams is assigned, its handler may change the font and Background in place;
  // otherwise both stay as passed.
  if (OnGetCellParams) OnGetCellParams(this, Column, AFont, Background, State);
}

void TCustomDBGridEh::GetFooterParams(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor& Background,
                                      TAlignment& Alignment, TGridDrawState State, AnsiString& Text) {
  // The footer handler can change the alignment and text as well as the font and background.
  if (OnGetFooterParams) OnGetFooterParams(this, DataCol, Row, Column, AFont, Background, Alignment, State, Text);
}
