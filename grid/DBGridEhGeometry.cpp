// The grid's areas on the base grid's cell matrix: the draw information with frozen columns and
// footer rows, the area of a cell, the raised look, and the rows of the direct-access mode.
#include <algorithm>

#include "grid/DBGridEh.h"

namespace {
// The fixed part of one axis; returns the pixel extent of the frozen cells.
int CalcFixedAxis(TGridAxisDrawInfo& a, bool lines, int lineWidth, int fixedCount, const TGridAxis& axis,
                  int firstCell, int frozenCount) {
  a.Axis = &axis;
  a.EffectiveLineWidth = lines ? lineWidth : 0;
  a.FixedCellCount = fixedCount;
  a.FirstGridCell = firstCell;
  a.GridCellCount = axis.Count();
  a.FixedBoundary = 0;
  // Fixed cells are added in two runs: the ones that are not frozen first, then the frozen ones,
  // and only the second run is returned. Example: fixedCount 3, frozenCount 2 and spans 12, 60, 80
  // give an unfrozen count of 1, a FixedBoundary of 152 and a return value of 140.
  const int unfrozen = std::max(0, fixedCount - frozenCount);
  for (int i = 0; i < unfrozen; ++i) a.FixedBoundary += a.Span(i);
  const int noted = a.FixedBoundary;
  for (int i = unfrozen; i < fixedCount; ++i) a.FixedBoundary += a.Span(i);
  return a.FixedBoundary - noted;
}

// The scrollable part of one axis for its extent; returns the pixel extent of the visible footer
// cells (the last footerCount cells).
int CalcAxis(TGridAxisDrawInfo& a, int extent, int footerCount) {
  a.GridExtent = extent;
  a.GridBoundary = std::min(a.FixedBoundary, extent);
  a.FullVisBoundary = a.GridBoundary;
  a.LastFullVisibleCell = a.FirstGridCell;
  int footerExtent = 0;
  int footerStart = 0;
  const int firstFooter = a.GridCellCount - footerCount;
  // Scrollable cells are walked only when the fixed part leaves room. A cell counts as fully
  // visible while its end lies within extent plus one grid line.
  if (a.FixedBoundary < extent) {
    int pos = a.FixedBoundary;
    for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
      // The pixel start of the first footer cell the walk reaches is recorded once, while
      // footerStart is still 0.
      if (footerStart == 0 && footerCount > 0 && i >= firstFooter) footerStart = pos;
      pos += a.Span(i);
      // The first cell that reaches past that limit ends the walk, with GridBoundary at extent and
      // that cell only partly shown.
      if (pos > extent + a.EffectiveLineWidth) {
        a.GridBoundary = extent;
        break;
      }
      a.GridBoundary = std::min(pos, extent);
      a.LastFullVisibleCell = i;
      a.FullVisBoundary = pos;
    }
  }
  // When footerStart was set, the result is the pixels from the first footer's start to the grid
  // boundary, a clipped footer included: footers starting at 160 with a GridBoundary of 196 give
  // 36.
  if (footerCount >= 1) {
    if (a.LastFullVisibleCell < firstFooter) {
      if (footerStart >= 1) footerExtent = a.GridBoundary - footerStart;
    } else {
      for (int i = firstFooter; i <= a.LastFullVisibleCell; ++i) footerExtent += a.Span(i);
      if (footerStart >= 1) footerExtent = a.GridBoundary - footerStart;
    }
  }
  return footerExtent;
}
}  // namespace

// Lays the grid out over its present client area.
void TCustomDBGridEh::CalcDrawInfo(TGridDrawInfo& DrawInfo) {
  CalcDrawInfoXY(DrawInfo, Geo().ClientWidth(), Geo().ClientHeight());
}

// Horizontally, the frozen count is limited to FixedCols and its pixel width is kept in
// FFrozenExtent. Vertically nothing is frozen, and the visible height of the footer rows is kept
// in FFooterExtent. The fixed parts come first because CalcAxis starts from their FixedBoundary.
void TCustomDBGridEh::CalcDrawInfoXY(TGridDrawInfo& DrawInfo, int UseWidth, int UseHeight) {
  const TGridOptions options = TCustomGrid::Options();
  const TGridGeometry& g = Geo();
  FFrozenExtent = CalcFixedAxis(DrawInfo.Horz, options.Contains(goFixedVertLine) || options.Contains(goVertLine),
                                g.GridLineWidth(), g.FixedCols(), g.ColAxis(), g.LeftCol(),
                                std::min(FFrozenCols, g.FixedCols()));
  CalcFixedAxis(DrawInfo.Vert, options.Contains(goFixedHorzLine) || options.Contains(goHorzLine), g.GridLineWidth(),
                g.FixedRows(), g.RowAxis(), g.TopRow(), 0);
  CalcAxis(DrawInfo.Horz, UseWidth, 0);
  FFooterExtent = CalcAxis(DrawInfo.Vert, UseHeight, FFooterRowCount);
}

// Returns 1 only when a filter row exists and is visible.
int TCustomDBGridEh::FilterRowCount() const { return FSTFilter && FSTFilter->Visible() ? 1 : 0; }

TGridRect TCustomDBGridEh::DataRect() const {
  // With footers, the data rows end above the gap row: RowCount 20 with 2 footer rows puts the
  // footers at rows 18 and 19, the gap at row 17 and the last data row at 16.
  const int bottom = FFooterRowCount >= 1 ? RowCount() - FFooterRowCount - 2 : RowCount();
  return TGridRect{FIndicatorOffset, FTitleOffset, ColCount() - 1, bottom};
}

int TCustomDBGridEh::DataRowCount() const {
  int rows = RowCount() - FTitleOffset;
  // The footer rows and the gap row above them are not data rows: RowCount 20, FTitleOffset 1 and
  // 2 footer rows give 16. The result is never negative.
  if (FFooterRowCount > 0) rows -= FFooterRowCount + 1;
  return std::max(0, rows);
}

int TCustomDBGridEh::RowRecordCount() const {
  // In virtual mode this is the count of the whole data set; otherwise it is the number of records
  // in the link's buffer, or 0 while the link is inactive.
  if (VirtualRecordsMode()) return FDirectAccessDataSet->RecordCount();
  return FDataLink->Active() ? FDataLink->RecordCount() : 0;
}

TCellAreaEh TCustomDBGridEh::GetCellType(int ACol, int ARow, int& ADataCol, int& ADataRow) const {
  TCellAreaEh area;
  const TGridRect data = DataRect();
  // Columns left of the data rectangle are indicator columns and keep their grid index; data
  // columns count from 0 starting at FIndicatorOffset.
  if (ACol < data.Left) {
    area.ColKind = cakIndicatorEh;
    ADataCol = ACol;
  } else {
    area.ColKind = cakDataColEh;
    ADataCol = ACol - FIndicatorOffset;
  }
  // Title and filter rows as the last layout counted them, so that a paint between a change of
  // the filter row and the next layout still finds every row an area.
  const int titleRows = std::min(TitleRowCount(), FTitleOffset);
  if (ARow < titleRows) {
    area.RowKind = carTitleEh;
    ADataRow = ARow;
  } else if (ARow < FTitleOffset) {
    area.RowKind = carFilterEh;
    ADataRow = ARow - titleRows;
  } else if (ARow >= data.Top && ARow <= data.Bottom) {
    area.RowKind = carDataEh;
    ADataRow = ARow - FTitleOffset;
  } else if (ARow == data.Bottom + 1) {
    area.RowKind = carGapEh;
    ADataRow = 0;
  } else if (ARow > data.Bottom + 1) {
    // Footer rows are numbered from 1: with the gap at row 17, row 18 gives ADataRow 1.
    area.RowKind = carFooterEh;
    ADataRow = ARow - (data.Bottom + 1);
  } else {
    throw Exception("Algorithm error in TCustomDBGridEh.GetCellType");
  }
  return area;
}

bool TCustomDBGridEh::IsCell3D(int ACol, int ARow, TGridDrawState AState) {
  const int dataCol = ACol - FIndicatorOffset;
  const int dataRow = ARow - FTitleOffset;
  // RowCount 20, 2 footers and FTitleOffset 1 give 16, which is the data index of grid row 17.
  const int lastDataRow = RowCount() - FFooterRowCount - 1 - FTitleOffset;  // the gap row with footers
  const bool fixed = AState.Contains(gdFixed);
  const TDBGridEhOptions o = FOptionsEh;
  // A cell is raised when it is a fixed cell other than the gap row under dghFixed3D; a footer row
  // under dghFooter3D; a non-fixed cell outside the footers under dghData3D; the gap row's
  // indicator cell when dghFixed3D comes with dghData3D or dghFrozen3D; or a frozen data cell
  // under dghFrozen3D.
  bool result =
      (fixed && o.Contains(dghFixed3D) && !(FFooterRowCount != 0 && dataRow == lastDataRow) &&
       (dataCol < 0 || dataRow < 0)) ||
      (o.Contains(dghFooter3D) && FFooterRowCount >= 1 && dataRow > lastDataRow) ||
      (o.Contains(dghData3D) && !fixed && !(FFooterRowCount > 0 && dataRow > lastDataRow)) ||
      (o.Contains(dghFixed3D) && (o.Contains(dghData3D) || o.Contains(dghFrozen3D)) && FFooterRowCount >= 1 &&
       dataRow == lastDataRow && dataCol < 0) ||
      (o.Contains(dghFrozen3D) && fixed && dataCol >= 0 && dataRow >= 0);
  // The row just above the data, which is the filter row when one shows, is drawn flat in a
  // visible column whose own filter is visible.
  if (result && dataRow == -1 && FSTFilter && FSTFilter->Visible() && dataCol >= 0 && dataCol < FColumns->Count()) {
    TColumnEh* column = FColumns->Items(dataCol);
    if (column->Visible() && column->STFilter() && column->STFilter()->Visible()) result = false;
  }
  return result;
}

bool TCustomDBGridEh::IsSelectableColumn(int ACol) {
  // Frozen columns can be selected only under dgSelectedFrozenCols: with FFrozenCols 2 and
  // FIndicatorOffset 1, selection otherwise starts at grid column 3.
  return TCustomGrid::IsSelectableColumn(ACol) &&
         (FOptionsEh.Contains(dgSelectedFrozenCols) || ACol >= FFrozenCols + FIndicatorOffset);
}

// ---- Direct access ------------------------------------------------------------------------------------
void TCustomDBGridEh::UpdateDirectAccess() {
  TDataSet* ds = FDataLink->DataSet();
  // The data set counts as directly accessible only while DirectAccess is on and the data set
  // offers the interface; if nothing changed, the method returns before any relayout.
  IDirectAccessDataSetEh* found = FDirectAccess ? dynamic_cast<IDirectAccessDataSetEh*>(ds) : nullptr;
  if (found == FDirectAccessDataSet) return;
  FDirectAccessDataSet = found;
  // The grid asks to be notified when the data set is freed.
  if (ds) ds->FreeNotification(this);
  LayoutChanged();
}

void TCustomDBGridEh::SetDirectAccess(bool Value) {
  if (FDirectAccess == Value) return;
  FDirectAccess = Value;
  UpdateDirectAccess();
}

// Virtual records need a direct-access data set and no footer rows.
bool TCustomDBGridEh::VirtualRecordsMode() const { return FDirectAccessDataSet && FFooterRowCount == 0; }

void TCustomDBGridEh::SetActiveRecordForRow(int Row) {
  const int dataRow = Row - FTitleOffset;
  if (VirtualRecordsMode()) {
    // The data set moves to the row's record and back: the grid does not follow those moves.
    if (!FActiveRecordSaved) FDataEventsSuppressed = true;
    FDirectAccessDataSet->SetActiveRecordIndex(dataRow);
    FActiveRecordSaved = true;
    return;
  }
  if (!FActiveRecordSaved) FSavedActiveRecord = FDataLink->ActiveRecord();
  FActiveRecordSaved = true;
  // A row outside the link's buffer leaves the active record where it is.
  if (dataRow >= 0 && dataRow < FDataLink->RecordCount()) FDataLink->SetActiveRecord(dataRow);
}

void TCustomDBGridEh::RestoreActiveRecord() {
  // Without a saved position there is nothing to restore.
  if (!FActiveRecordSaved) return;
  FActiveRecordSaved = false;
  if (VirtualRecordsMode()) {
    FDirectAccessDataSet->RestoreActiveRecord();
    FDataEventsSuppressed = false;
    return;
  }
  // The saved buffer index is used only if it still lies inside the buffer, and it is forgotten
  // either way.
  if (FSavedActiveRecord >= 0 && FSavedActiveRecord < FDataLink->RecordCount())
    FDataLink->SetActiveRecord(FSavedActiveRecord);
  FSavedActiveRecord = -1;
}

bool TCustomDBGridEh::IsActiveRecordRow(int Row) {
  // Rows compare by data index, so the row at FTitleOffset is record 0.
  if (VirtualRecordsMode()) return FDirectAccessDataSet->CurrentRecordIndex() == Row - FTitleOffset;
  return FDataLink->Active() && FDataLink->ActiveRecord() == Row - FTitleOffset;
}

int TCustomDBGridEh::RecordNumberOfRow(int BufferRow) {
  // Virtual mode numbers records from 1 by row. Otherwise the link's active record moves to the
  // row just long enough to read RecNo and then moves back; the result is -1 while the link is
  // inactive.
  if (VirtualRecordsMode()) return BufferRow + 1;
  if (!FDataLink->Active()) return -1;
  const int saved = FDataLink->ActiveRecord();
  FDataLink->SetActiveRecord(BufferRow);
  const int recNo = FDataLink->DataSet()->RecNo();
  FDataLink->SetActiveRecord(saved);
  return recNo;
}
