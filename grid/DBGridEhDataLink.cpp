/*
 * Connects one grid to its data set. Each overridden TDataLink callback forwards to a
 * TCustomDBGridEh method, and the callbacks that bring fresh data also clear FModified. The
 * column-to-field map keeps one field index per AddMapping call, and GetMappedField checks each
 * index against the data set's current Fields. FModified decides whether UpdateData writes back
 * and whether Reset rereads the record or cancels the edit.
 */
#include "grid/DBGridEhDataLink.h"

#include <cstdlib>

#include "grid/DBGridEh.h"

namespace {
constexpr int MaxMapSize = 268435455;
}

TGridDataLinkEh::TGridDataLinkEh(TCustomDBGridEh* AGrid) : FGrid(AGrid) { VisualControl = true; }

TGridDataLinkEh::~TGridDataLinkEh() { ClearMapping(); }

bool TGridDataLinkEh::AddMapping(const AnsiString& FieldName) {
  if (static_cast<int>(FFieldMap.size()) >= MaxMapSize)
    RaiseGridError("Grid requested to display more than 256 columns");
  TDataSet* ds = DataSet();
  TField* field = nullptr;
  // Without a data set the entry is -1 as well. In a sparse map FindField yields nullptr for an
  // unknown name, while FieldByName raises instead.
  if (ds) field = FSparseMap ? ds->FindField(FieldName) : ds->FieldByName(FieldName);
  if (field) {
    field->FreeNotification(FGrid);
    FFieldMap.push_back(field->Index());
  } else {
    FFieldMap.push_back(-1);
  }
  return true;
}

void TGridDataLinkEh::ClearMapping() {
  FFieldMap.clear();
  FFieldMap.shrink_to_fit();
}

TField* TGridDataLinkEh::GetMappedField(int ColIndex) const {
  if (ColIndex < 0 || ColIndex >= static_cast<int>(FFieldMap.size())) return nullptr;
  const int index = FFieldMap[ColIndex];
  TDataSet* ds = DataSet();
  // The stored index is checked against the current field count. A map built with four fields and
  // read after the data set drops to two gives nullptr for indexes 2 and 3.
  if (index < 0 || !ds || index >= ds->FieldCount()) return nullptr;
  return ds->Fields(index);
}

bool TGridDataLinkEh::DefaultFields() const {
  TDataSet* ds = DataSet();
  if (!ds) return true;
  if (!ds->DefaultFields()) return false;
  if (FSparseMap)
    for (int index : FFieldMap)
      if (index < 0) return false;
  return true;
}

void TGridDataLinkEh::Reset() {
  if (FModified) {
    RecordChanged(nullptr);
  } else if (TDataSet* ds = DataSet()) {
    ds->Cancel();
  }
}

void TGridDataLinkEh::ActiveChanged() {
  FGrid->LinkActive(Active());
  FModified = false;
}

void TGridDataLinkEh::DataEvent(TDataEvent Event, std::intptr_t Info) {
  // While the grid suppresses data events, even the base dispatch is skipped, so none of the
  // callbacks below run.
  if (FGrid->DataEventsSuppressed()) return;
  TDataLink::DataEvent(Event, Info);
  if (Event == deDisabledStateChange) FGrid->Columns()->ResetCachedState();
}

void TGridDataLinkEh::DataSetChanged() {
  FGrid->UpdateScrollAndFooter();
  FModified = false;
}

void TGridDataLinkEh::DataSetScrolled(int Distance) { FGrid->Scroll(Distance); }

void TGridDataLinkEh::EditingChanged() {
  if (FGrid->Options().Contains(dgIndicator)) FGrid->InvalidateIndicator();
}

void TGridDataLinkEh::FocusControl(TField*& Field) {
  if (!Field) return;
  FGrid->SelectFieldColumn(Field);
  if (FGrid->SelectedField() == Field && FGrid->AcquireFocus()) {
    Field = nullptr;
    FGrid->ShowCellEditor();
  }
}

int TGridDataLinkEh::GetRecordCount() const {
  if (!DataSource() || !DataSource()->DataSet()) return 0;
  return TDataLink::GetRecordCount();
}

void TGridDataLinkEh::LayoutChanged() {
  const bool saved = FGrid->InDataLayoutChange();
  // The earlier flag value is restored on both paths, so a nested change leaves an outer one's
  // flag set. The base LayoutChanged runs only after success.
  FGrid->SetInDataLayoutChange(true);
  try {
    FGrid->LayoutChanged();
  } catch (...) {
    FGrid->SetInDataLayoutChange(saved);
    throw;
  }
  FGrid->SetInDataLayoutChange(saved);
  TDataLink::LayoutChanged();
}

int TGridDataLinkEh::MoveBy(int Distance) {
  TDataSet* ds = DataSet();
  // Long jumps in virtual mode go straight to a record number. At RecNo 10, a Distance of 5 sets
  // RecNo 15 and returns 5 when RecordCount is at least 15. Single steps and out-of-range targets
  // use the base MoveBy.
  if (Active() && ds && FGrid->VirtualRecordsMode() && std::abs(Distance) > 1 && ds->State() == dsBrowse) {
    const int target = ds->RecNo() + Distance;
    if (target >= 1 && target <= ds->RecordCount()) {
      ds->SetRecNo(target);
      return Distance;
    }
  }
  return TDataLink::MoveBy(Distance);
}

void TGridDataLinkEh::RecordChanged(TField* Field) {
  FGrid->RecordChanged(Field);
  FModified = false;
}

void TGridDataLinkEh::UpdateData() {
  if (FInUpdateData) return;
  FInUpdateData = true;
  try {
    if (FModified) FGrid->UpdateData();
  } catch (...) {
    // The editor keeps its text as modified, so that nothing typed is lost.
    FInUpdateData = false;
    throw;
  }
  // Reached only after a successful write, so a failed one keeps FModified set.
  FModified = false;
  FInUpdateData = false;
}
