// TDataSource and TDataLink: how a data set's events reach the controls, and each link's window
// of the buffer ring.
#include <algorithm>

#include "framework/data/DB.h"

// ---- TDataSource --------------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

// The handlers are cleared first, so the UpdateState that SetDataSet(nullptr) runs still reaches
// the links but calls none of this source's events.
TDataSource::~TDataSource() {
  OnStateChange = nullptr;
  OnDataChange = nullptr;
  OnUpdateData = nullptr;
  // The links see the data go away while they are still attached, then are let go quietly.
  SetDataSet(nullptr);
  // Nulling each link's FDataSource stops the link's own destructor or SetDataSource from calling
  // RemoveDataLink on this destroyed source.
  for (TDataLink* link : FDataLinks) link->FDataSource = nullptr;
  FDataLinks.clear();
}

void TDataSource::SetDataSet(TDataSet* value) {
  if (value == FDataSet) return;
  // A data set whose chain of master sources already reaches this source would end up feeding
  // itself. For example, if data set D takes this source as its master, SetDataSet(D) is refused.
  // The check runs before anything is detached, so a refused value leaves the old binding in
  // place.
  if (value && IsLinkedTo(value)) DatabaseError(dbtext::SCircularDataLink, this);
  if (FDataSet) FDataSet->RemoveDataSource(this);
  FDataSet = value;
  if (value) value->AddDataSource(this);
  // This passes the new data set's state to the links (dsInactive when value is null).
  UpdateState();
}

void TDataSource::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  UpdateState();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  // Masters form a chain; the bound keeps a malformed one from looping.
  for (int depth = 0; dataSet && depth < 64; ++depth) {
    TDataSource* master = dataSet->GetDataSource();
    // The chain ends without meeting this source. A chain longer than 64 steps also answers false.
    if (!master) return false;
    if (master == this) return true;
    dataSet = master->DataSet();
  }
  return false;
}

void TDataSource::Edit() {
  // This acts only from dsBrowse. A disabled source never acts, because FState is dsInactive while
  // FEnabled is false.
  if (FAutoEdit && FDataSet && FState == dsBrowse) FDataSet->Edit();
}

void TDataSource::UpdateState() {
  // A disabled source, or one without a data set, reports dsInactive whatever the data set's own
  // state is.
  TDataSetState state = FDataSet && FEnabled ? FDataSet->State() : dsInactive;
  if (state == FState) return;
  FState = state;
  // This loops over a copy because a link's handler may attach or detach links. The find check
  // skips links removed during the loop; links added during it are not told.
  std::vector<TDataLink*> links = FDataLinks;
  for (TDataLink* link : links)
    if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end())
      link->DataEvent(deUpdateState, 0);
  // The handler is copied so it can reassign OnStateChange while it runs.
  TNotifyEvent handler = OnStateChange;
  if (handler) handler(this);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deUpdateState) {
    // deUpdateState is handled even while disabled, since UpdateState itself takes FEnabled into
    // account.
    UpdateState();
    return;
  }
  if (!FEnabled) return;
  std::vector<TDataLink*> links = FDataLinks;
  for (TDataLink* link : links) {
    if (std::find(FDataLinks.begin(), FDataLinks.end(), link) == FDataLinks.end()) continue;
    link->DataEvent(event, info);
    // The first link that focuses its control answers the request.
    if (event == deFocusControl && *reinterpret_cast<TField**>(info) == nullptr) break;
  }
  // After the links, the source raises its own events. Field and record changes pass the field
  // from info, which may be null; data-set change, scroll and layout pass null.
  switch (event) {
    case deFieldChange:
    case deRecordChange: {
      TDataChangeEvent handler = OnDataChange;
      if (handler) handler(this, reinterpret_cast<TField*>(info));
      break;
    }
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      TDataChangeEvent handler = OnDataChange;
      if (handler) handler(this, nullptr);
      break;
    }
    case deUpdateRecord: {
      TNotifyEvent handler = OnUpdateData;
      if (handler) handler(this);
      break;
    }
    default:
      break;
  }
}

void TDataSource::AddDataLink(TDataLink* link) {
  FDataLinks.push_back(link);
  // The data set resizes its buffer ring to the links' BufferCount. RemoveDataLink does the same
  // after erasing every copy of the link.
  if (FDataSet) FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), link), FDataLinks.end());
  if (FDataSet) FDataSet->UpdateBufferCount();
}

// ---- TDataLink ----------------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
  // No notifications: the derived part of the link is gone.
  if (FDataSource) FDataSource->RemoveDataLink(this);
  FDataSource = nullptr;
}

void TDataLink::SetDataSource(TDataSource* value) {
  // An unchanged value returns early even when FDataSourceFixed is set.
  if (value == FDataSource) return;
  if (FDataSourceFixed) DatabaseError(dbtext::SDataSourceChange);
  if (FDataSource) FDataSource->RemoveDataLink(this);
  FDataSource = value;
  if (value) value->AddDataLink(this);
  UpdateState();
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  FReadOnly = value;
  UpdateState();
}

void TDataLink::SetBufferCount(int value) {
  // The count is at least 1. The data set resizes its ring first, then the window is fitted to it.
  if (value < 1) value = 1;
  if (value == FBufferCount) return;
  FBufferCount = value;
  if (TDataSet* dataSet = DataSet()) dataSet->UpdateBufferCount();
  UpdateRange();
}

int TDataLink::GetActiveRecord() const {
  TDataSet* dataSet = DataSet();
  if (!FActive || !dataSet || FDataSource->State() == dsSetKey) return 0;
  // This is the active record's place within this link's window. For example, FActiveRecord 7 with
  // FFirstRecord 5 gives 2.
  return dataSet->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(int value) {
  TDataSet* dataSet = DataSet();
  if (FActive && dataSet && FDataSource->State() != dsSetKey)
    dataSet->SetActiveRecordIndex(value + FFirstRecord);
}

int TDataLink::GetRecordCount() const {
  TDataSet* dataSet = DataSet();
  if (!FActive || !dataSet) return 0;
  if (FDataSource->State() == dsSetKey) return 1;
  // For example, 12 records with FFirstRecord 5 and FBufferCount 4 give 4; 6 records give 1.
  return std::clamp(dataSet->FRecordCount - FFirstRecord, 0, FBufferCount);
}

bool TDataLink::Bof() const {
  TDataSet* dataSet = DataSet();
  return !dataSet || dataSet->Bof();
}

bool TDataLink::Eof() const {
  TDataSet* dataSet = DataSet();
  return !dataSet || dataSet->Eof();
}

bool TDataLink::Edit() {
  if (FDataSource && !FReadOnly && !FEditing) FDataSource->Edit();
  // FEditing changes only when the data set's new state comes back through UpdateState. So true
  // means the edit state actually reached this link.
  return FEditing;
}

bool TDataLink::ExecuteAction(TBasicAction* Action) {
  if (!Action || !FDataSource || !Action->HandlesTarget(FDataSource)) return false;
  Action->ExecuteTarget(FDataSource);
  return true;
}

bool TDataLink::UpdateAction(TBasicAction* Action) {
  if (!Action || !FDataSource || !Action->HandlesTarget(FDataSource)) return false;
  Action->UpdateTarget(FDataSource);
  return true;
}

void TDataLink::UpdateRecord() {
  // FUpdating makes DataEvent ignore the field and record changes that UpdateData causes. It is
  // reset even when UpdateData throws.
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

int TDataLink::MoveBy(int distance) {
  TDataSet* dataSet = DataSet();
  return FActive && dataSet ? dataSet->MoveBy(distance) : 0;
}

void TDataLink::UpdateState() {
  TDataSetState state = FDataSource ? FDataSource->State() : dsInactive;
  SetActive(state != dsInactive);
  // dsSetKey counts as editing; a read-only link never edits.
  SetEditing((state == dsEdit || state == dsInsert || state == dsSetKey) && !FReadOnly);
}

void TDataLink::SetActive(bool value) {
  if (value == FActive) return;
  FActive = value;
  // The window restarts at 0 on every activation change and is recomputed only on activation.
  FFirstRecord = 0;
  if (value) UpdateRange();
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (value == FEditing) return;
  FEditing = value;
  EditingChanged();
}

// Keeps the window inside the ring with the active record in it, moving it as little as
// possible, and full when the ring holds enough records.
void TDataLink::UpdateRange() {
  TDataSet* dataSet = DataSet();
  if (!FActive || !dataSet || dataSet->FBuffers.empty()) {
    FFirstRecord = 0;
    return;
  }
  int active = dataSet->FActiveRecord;
  int first = FFirstRecord;
  // For example, FBufferCount 4, FFirstRecord 2 and active 9 give 9 >= 6, so first becomes 6. With
  // 10 records maxFirst is 6, and the window covers 6..9.
  if (active < first) first = active;
  if (active >= first + FBufferCount) first = active - FBufferCount + 1;
  // With fewer records than FBufferCount, maxFirst is 0 and the window starts at the ring's first
  // record.
  int maxFirst = std::max(0, dataSet->FRecordCount - FBufferCount);
  if (first > maxFirst) first = maxFirst;
  if (first < 0) first = 0;
  FFirstRecord = first;
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (FActive && !FUpdating) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deLayoutChange:
      if (!FActive) break;
      UpdateRange();
      if (event == deLayoutChange)
        LayoutChanged();
      else
        DataSetChanged();
      break;
    case deDataSetScroll: {
      if (!FActive) break;
      int shift = static_cast<int>(info);
      int old = FFirstRecord;
      // info is how far the data set shifted its ring, and the window moves back by it to stay on
      // the same records. The argument passed on is how far UpdateRange then moved the window. For
      // example, old 2 and shift 1 give 1, so the result is 0 if the window stays and 1 if it is
      // moved to 2.
      FFirstRecord -= shift;
      UpdateRange();
      DataSetScrolled(FFirstRecord + shift - old);
      break;
    }
    case deUpdateState:
      UpdateState();
      break;
    case deUpdateRecord:
      if (FActive) UpdateRecord();
      break;
    case deCheckBrowseMode:
      if (FActive) CheckBrowseMode();
      break;
    case deFocusControl: {
      // info points at a TField* slot. A link that focuses its control sets the slot to null, and
      // the source's loop stops there.
      TField** field = reinterpret_cast<TField**>(info);
      if (FActive && *field) FocusControl(*field);
      break;
    }
    default:
      break;
  }
}
