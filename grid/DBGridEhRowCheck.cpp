// The row check boxes: a check box per record at the left of the first visible column, checked
// while the record is among the grid's selected rows, toggled by a press on it in the cell or in
// the cell's editor.
#include <algorithm>

#include "controls/ToolCtrlsEh.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"

void TCustomDBGridEh::SetShowRowCheckBoxes(bool Value) {
  if (FShowRowCheckBoxes == Value) return;
  FShowRowCheckBoxes = Value;
  Invalidate();
  // The editor of the first column makes room for the box or gives it back.
  if (EditorIsShowing()) InvalidateEditor();
}

void TCustomDBGridEh::SetRowCheckBoxWidth(int Value) {
  Value = std::max(0, Value);
  if (FRowCheckBoxWidth == Value) return;
  FRowCheckBoxWidth = Value;
  if (!FShowRowCheckBoxes) return;
  Invalidate();
  if (EditorIsShowing()) InvalidateEditor();
}

bool TCustomDBGridEh::IsRowCheckColumn(const TColumnEh* Column) const {
  return FShowRowCheckBoxes && Column && FVisibleColumns->Count() > 0 && FVisibleColumns->Items(0) == Column;
}

TRect TCustomDBGridEh::RowCheckRect(const TRect& ARect) const {
  return Rect(ARect.Left, ARect.Top, std::min(ARect.Right, ARect.Left + FRowCheckBoxWidth), ARect.Bottom);
}

bool TCustomDBGridEh::RowCheckHit(const TRect& ARect, int X) const {
  const TRect area = RowCheckRect(ARect);
  return X >= std::max(area.Left, area.Right - RowCheckPressWidth) && X < area.Right;
}

void TCustomDBGridEh::DrawRowCheckBox(TCanvas* ACanvas, const TRect& ARect, TColor Background) {
  const TRect area = RowCheckRect(ARect);
  if (area.Width() <= 0 || area.Height() <= 0) return;
  ACanvas->Brush()->SetColor(Background);
  ACanvas->FillRect(area);
  // The box stands centred in the press area, which ends where the reserved width ends.
  const TRect press = Rect(std::max(area.Left, area.Right - RowCheckPressWidth), area.Top, area.Right, area.Bottom);
  const int w = std::min(DefaultCheckBoxWidth(), press.Width());
  const int h = std::min(DefaultCheckBoxHeight(), press.Height());
  const TRect box = Bounds(press.Left + (press.Width() - w) / 2, press.Top + (press.Height() - h) / 2, w, h);
  const bool checked = FDataLink->Active() && FBookmarks->CurrentRowSelected();
  PaintButtonEh(ACanvas->Handle(), box, Background, checked ? cbChecked : cbUnchecked, true, true, FFlat, 0,
                bfsCheckBoxEh);
}

void TCustomDBGridEh::ToggleRowCheck() {
  if (!FDataLink->Active() || FDataLink->DataSet()->IsEmpty()) return;
  FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
  if (TInplaceEdit* editor = InplaceEditor(); editor && editor->Visible()) editor->Invalidate();
}

bool TCustomDBGridEh::RowCheckMouseDown(int X, int Y) {
  if (!FShowRowCheckBoxes || !FDataLink->Active() || FVisibleColumns->Count() == 0) return false;
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.Y < FTitleOffset || cell.X < FIndicatorOffset) return false;
  int dataCol = 0, dataRow = 0;
  if (GetCellType(cell.X, cell.Y, dataCol, dataRow).RowKind != carDataEh || dataRow >= RowRecordCount()) return false;
  if (!IsRowCheckColumn(FColumns->Items(dataCol)) || !RowCheckHit(CellRect(cell.X, cell.Y), X)) return false;
  FDataLink->UpdateRecord();
  if (cell.Y != Row()) FDataLink->MoveBy(cell.Y - Row());
  ToggleRowCheck();
  return true;
}
