// TDataSet: state, the buffer ring, navigation and editing. Field management, calculated and
// lookup fields and the record scan are in DBDataSetFields.cpp; sources and links in DBLinks.cpp.
#include <algorithm>
#include <cstring>

#include "framework/data/DB.h"

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner),
      FFieldDefs(std::make_unique<TFieldDefs>(this)),
      FFields(std::make_unique<TFields>(this)) {}

TDataSet::~TDataSet() {
  Destroying();
  // A derived data set has closed itself already (its destructor's duty); what is left here can
  // no longer reach the data set's own operations, so the state is simply dropped.
  FState = dsInactive;
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
  for (TField* field : FFields->FList) field->FDataSet = nullptr;
  FFields->FList.clear();
  // Default fields (and anything else this data set owns) go now, while the members still live.
  DestroyComponents();
}

void TDataSet::Fire(const TDataSetNotifyEvent& handler, TDataSet* self) {
  // A copy: the handler may replace itself (unhook, chain) while it runs.
  TDataSetNotifyEvent call = handler;
  if (call) call(self);
}

// ---- Opening and closing ------------------------------------------------------------------------

void TDataSet::SetActive(bool value) {
  if (ComponentState().Contains(csLoading)) {
    FStreamedActive = value;
    return;
  }
  if (value == Active()) return;
  if (value)
    OpenInternal();
  else
    CloseInternal();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (!FStreamedActive) return;
  FStreamedActive = false;
  try {
    SetActive(true);
  } catch (...) {
    if (!ComponentState().Contains(csDesigning)) throw;
    InternalHandleException();
  }
}

void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery) {
    InternalInitFieldDefs();
    return;
  }
  FDefaultFields = FFields->Count() == 0;
  InternalOpen();
}

void TDataSet::OpenInternal() {
  DoBeforeOpen();
  try {
    OpenCursor(false);
    AllocateBuffers();
    // The state is browse while the ring fills; the links learn of it (deUpdateState) once the
    // records are there, so the controls read them when they become active.
    FState = dsBrowse;
    FModified = false;
    ClearBuffers();
    InternalFirst();
    GetNextRecords();
    FBOF = true;
    FEOF = FRecordCount == 0;
  } catch (...) {
    FState = dsInactive;
    FreeBuffers();
    if (IsCursorOpen()) {
      // The failure to open is what the caller must see; a second failure while undoing the
      // half-open cursor would only hide it.
      try {
        CloseCursor();
      } catch (...) {
      }
    }
    throw;
  }
  DataEvent(deUpdateState, 0);
  DoAfterOpen();
  if (!IsEmpty()) DoAfterScroll();
}

void TDataSet::CloseInternal() {
  bool destroying = ComponentState().Contains(csDestroying);
  if (!destroying) DoBeforeClose();
  // The links let go of the data first; a pending edit is dropped, not posted.
  SetState(dsInactive);
  FreeBuffers();
  CloseCursor();
  if (!destroying) DoAfterClose();
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(dbtext::SDataSetClosed, this);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(dbtext::SDataSetOpen, this);
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError(dbtext::SDataSetReadOnly, this);
}

void TDataSet::SetState(TDataSetState value) {
  if (FState == value) return;
  FState = value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState value) {
  TDataSetState previous = FState;
  FState = value;
  ++FTempStateDepth;
  return previous;
}

void TDataSet::RestoreState(TDataSetState value) {
  FState = value;
  if (FTempStateDepth > 0) --FTempStateDepth;
}

// ---- The ring -----------------------------------------------------------------------------------

void TDataSet::AllocateBuffers() {
  int count = 1;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks) count = std::max(count, link->FBufferCount);
  FBuffers.clear();
  try {
    for (int i = 0; i <= count; ++i) FBuffers.push_back(AllocRecordBuffer());
  } catch (...) {
    FreeBuffers();
    throw;
  }
  FBufferCount = count;
  ClearBuffers();
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer& buffer : FBuffers)
    if (buffer) FreeRecordBuffer(buffer);
  FBuffers.clear();
  FBufferCount = 0;
  FCalcBuffer = nullptr;
  FFilterBuffer = nullptr;
  ClearBuffers();
}

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::UpdateBufferCount() {
  if (FBuffers.empty()) return;
  int count = 1;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks) count = std::max(count, link->FBufferCount);
  SetBufListSize(count);
}

// Grows or shrinks the ring to `value` buffers, keeping the active record in it. A growing ring
// of a browsing data set fills with the following records and then with the preceding ones (so
// that a grid opened at the end shows a full page). The links' windows follow the records; the
// links get no event (the one that asked for the size reads what it needs).
void TDataSet::SetBufListSize(int value) {
  if (value < 1) value = 1;
  if (value == FBufferCount || FBuffers.empty()) return;
  TRecordBuffer spare = FBuffers.back();
  FBuffers.pop_back();
  int shift = 0;
  if (value > FBufferCount) {
    try {
      while (static_cast<int>(FBuffers.size()) < value) FBuffers.push_back(AllocRecordBuffer());
    } catch (...) {
      while (static_cast<int>(FBuffers.size()) > FBufferCount) {
        TRecordBuffer extra = FBuffers.back();
        FBuffers.pop_back();
        FreeRecordBuffer(extra);
      }
      FBuffers.push_back(spare);
      throw;
    }
    FBuffers.push_back(spare);
    FBufferCount = value;
    if (FState == dsBrowse && FRecordCount > 0) {
      GetNextRecords();
      int before = FActiveRecord;
      GetPriorRecords();
      shift = before - FActiveRecord;
    }
  } else {
    int drop = FActiveRecord - (value - 1);
    if (drop > 0) {
      std::rotate(FBuffers.begin(), FBuffers.begin() + drop, FBuffers.end());
      FActiveRecord -= drop;
      FRecordCount -= drop;
      FCurrentRecord = FCurrentRecord >= drop ? FCurrentRecord - drop : -1;
      shift = drop;
    }
    if (FRecordCount > value) {
      FRecordCount = value;
      if (FCurrentRecord >= value) FCurrentRecord = -1;
    }
    while (static_cast<int>(FBuffers.size()) > value) {
      TRecordBuffer extra = FBuffers.back();
      FBuffers.pop_back();
      FreeRecordBuffer(extra);
    }
    FBuffers.push_back(spare);
    FBufferCount = value;
  }
  ShiftLinkWindows(shift);
}

void TDataSet::ShiftLinkWindows(int shift) {
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks) {
      link->FFirstRecord -= shift;
      link->UpdateRange();
    }
}

void TDataSet::SetCurrentRecord(int index) {
  if (FCurrentRecord == index) return;
  TRecordBuffer buffer = FBuffers[index];
  switch (GetBookmarkFlag(buffer)) {
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
    default:
      InternalSetToRecord(buffer);
      break;
  }
  FCurrentRecord = index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > FActiveRecord) SetCurrentRecord(FActiveRecord);
}

// Reads the record after the last buffer into the spare, which joins the end of the ring; a
// full ring drops its first buffer (shift 1, the active record index drops by one).
bool TDataSet::GetNextRecord(int& shift) {
  shift = 0;
  if (FRecordCount > 0) SetCurrentRecord(FRecordCount - 1);
  TRecordBuffer spare = FBuffers[FBufferCount];
  if (GetRecord(spare, gmNext, true) != grOK) {
    // Where a data set leaves its cursor after running off the end is its own affair.
    CursorPosChanged();
    return false;
  }
  if (FRecordCount < FBufferCount) {
    std::swap(FBuffers[FRecordCount], FBuffers[FBufferCount]);
    FCurrentRecord = FRecordCount;
    ++FRecordCount;
  } else {
    TRecordBuffer first = FBuffers[0];
    std::move(FBuffers.begin() + 1, FBuffers.begin() + FBufferCount, FBuffers.begin());
    FBuffers[FBufferCount - 1] = spare;
    FBuffers[FBufferCount] = first;
    // Only MoveBy fetches into a full ring, from the last row, and moves on by one at once.
    --FActiveRecord;
    FCurrentRecord = FBufferCount - 1;
    shift = 1;
  }
  return true;
}

// The mirror image: the record before the first buffer enters at the front; a full ring drops
// its last buffer (shift -1). The active record index grows by one unless the ring was empty.
bool TDataSet::GetPriorRecord(int& shift) {
  shift = 0;
  if (FRecordCount > 0) SetCurrentRecord(0);
  TRecordBuffer spare = FBuffers[FBufferCount];
  if (GetRecord(spare, gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  bool wasEmpty = FRecordCount == 0;
  int last = FRecordCount < FBufferCount ? FRecordCount : FBufferCount - 1;
  TRecordBuffer freed = FBuffers[last];
  std::move_backward(FBuffers.begin(), FBuffers.begin() + last, FBuffers.begin() + last + 1);
  FBuffers[0] = spare;
  FBuffers[FBufferCount] = freed;
  if (FRecordCount < FBufferCount)
    ++FRecordCount;
  else
    shift = -1;
  if (!wasEmpty) ++FActiveRecord;
  FCurrentRecord = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int count = 0, shift = 0;
  while (FRecordCount < FBufferCount && GetNextRecord(shift)) ++count;
  return count;
}

int TDataSet::GetPriorRecords() {
  int count = 0, shift = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord(shift)) ++count;
  return count;
}

void TDataSet::SetActiveRecordIndex(int value) {
  if (value >= 0 && value < FBufferCount) FActiveRecord = value;
}

// ---- Navigation ---------------------------------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecords();
  } catch (...) {
    FBOF = true;
    FEOF = FRecordCount == 0;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FBOF = true;
  FEOF = FRecordCount == 0;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecords();
  } catch (...) {
    FEOF = true;
    FBOF = FRecordCount == 0;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FEOF = true;
  FBOF = FRecordCount == 0;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    DoBeforeScroll();
    int oldRecordCount = FRecordCount;
    int totalShift = 0;
    auto notify = [&] {
      if (FRecordCount != oldRecordCount)
        DataEvent(deDataSetChange, 0);
      else
        DataEvent(deDataSetScroll, totalShift);
    };
    try {
      int shift = 0;
      while (distance > 0) {
        if (FActiveRecord < FRecordCount - 1) {
          ++FActiveRecord;
        } else {
          if (!GetNextRecord(shift)) {
            FEOF = true;
            break;
          }
          totalShift += shift;
          ++FActiveRecord;
        }
        --distance;
        ++moved;
      }
      while (distance < 0) {
        if (FActiveRecord > 0) {
          --FActiveRecord;
        } else {
          if (!GetPriorRecord(shift)) {
            FBOF = true;
            break;
          }
          totalShift += shift;
          --FActiveRecord;
        }
        ++distance;
        --moved;
      }
    } catch (...) {
      notify();
      throw;
    }
    notify();
    DoAfterScroll();
  }
  return moved;
}

void TDataSet::Resync(TResyncMode mode) {
  if (FBuffers.empty()) return;  // closed: there is no ring to re-read
  TRecordBuffer spare = FBuffers[FBufferCount];
  if (mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, false) != grOK) DatabaseError(dbtext::SRecordNotFound, this);
  } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
             GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  int before = mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : std::min(FActiveRecord, FBufferCount - 1);
  std::swap(FBuffers[0], FBuffers[FBufferCount]);
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
  try {
    int shift = 0;
    for (int i = 0; i < before && GetPriorRecord(shift); ++i) {
    }
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange, 0);
    throw;
  }
  DataEvent(deDataSetChange, 0);
}

// ---- Bookmarks ----------------------------------------------------------------------------------

TBookmarkStr TDataSet::Bookmark() const {
  if (!Active() || IsEmpty() || FBookmarkSize <= 0) return {};
  TRecordBuffer buffer = ActiveBuffer();
  auto* self = const_cast<TDataSet*>(this);
  if (self->GetBookmarkFlag(buffer) != bfCurrent) return {};
  TBookmark bookmark(static_cast<std::size_t>(FBookmarkSize), '\0');
  self->GetBookmarkData(buffer, bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  if (static_cast<int>(bookmark.size()) < FBookmarkSize) DatabaseError(dbtext::SRecordNotFound, this);
  DoBeforeScroll();
  CursorPosChanged();
  InternalGotoBookmark(bookmark.data());
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (a.empty() || b.empty()) return a.empty() ? (b.empty() ? 0 : -1) : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (!Active() || bookmark.empty() || static_cast<int>(bookmark.size()) < FBookmarkSize) return false;
  CursorPosChanged();
  try {
    InternalGotoBookmark(bookmark.data());
    return GetRecord(FBuffers[FBufferCount], gmCurrent, false) == grOK;
  } catch (const Exception&) {
    // The data set's own "not there" (an error or a silent abort) is exactly the answer asked.
    return false;
  }
}

// ---- Editing ------------------------------------------------------------------------------------

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent) {
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (EDatabaseError& e) {
      TDataSetErrorEvent handler = errorEvent;
      TDataAction action = daFail;
      if (handler) handler(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
      // daRetry: run the operation again.
    }
  }
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  CheckActive();
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

// Undoes a started insert: back to the record the new buffer remembers, the ring re-read.
void TDataSet::AbandonInsert() {
  CursorPosChanged();
  UpdateCursorPos();
  SetState(dsBrowse);
  Resync({});
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // The handler's error is the one the caller must see; a second failure while undoing the
    // insert would only hide it.
    try {
      AbandonInsert();
    } catch (...) {
    }
    throw;
  }
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  bool wasEmpty = FRecordCount == 0;
  TBookmark current;
  if (!wasEmpty && FBookmarkSize > 0) {
    current.assign(static_cast<std::size_t>(FBookmarkSize), '\0');
    GetBookmarkData(ActiveBuffer(), current.data());
  }
  // The new buffer enters at the active row; the rows below move down (a full ring loses its
  // last row).
  TRecordBuffer buffer;
  if (wasEmpty) {
    buffer = FBuffers[0];
    FRecordCount = 1;
    FActiveRecord = 0;
  } else {
    int last = FRecordCount < FBufferCount ? FRecordCount : FBufferCount - 1;
    buffer = FBuffers[last];
    std::move_backward(FBuffers.begin() + FActiveRecord, FBuffers.begin() + last,
                       FBuffers.begin() + last + 1);
    FBuffers[FActiveRecord] = buffer;
    if (FRecordCount < FBufferCount) ++FRecordCount;
  }
  CursorPosChanged();
  try {
    InitRecord(buffer);
    if (wasEmpty)
      SetBookmarkFlag(buffer, bfBOF);
    else if (!current.empty())
      SetBookmarkData(buffer, current.data());
    FBOF = false;
    FEOF = false;
    InternalInsert();
  } catch (...) {
    try {
      if (wasEmpty) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
      } else {
        AbandonInsert();
      }
    } catch (...) {
    }
    throw;
  }
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = FBuffers[0];
  try {
    InitRecord(buffer);
    SetBookmarkFlag(buffer, bfEOF);
    FRecordCount = 1;
    FActiveRecord = 0;
    FBOF = false;
    GetPriorRecords();
    FEOF = true;
    InternalInsert();
  } catch (...) {
    try {
      AbandonInsert();
    } catch (...) {
    }
    throw;
  }
  EndInsertAppend();
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) DatabaseError(dbtext::SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::Post() {
  UpdateRecord();
  if (FState != dsEdit && FState != dsInsert) {
    SetState(dsBrowse);
    return;
  }
  DoBeforePost();
  CheckRequiredFields();
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  SetState(dsBrowse);
  try {
    Resync({});
  } catch (...) {
    // The record is written: the post is done, whatever became of reading the rows around it
    // again (a disk or a share that stopped answering a moment after). Telling the caller the
    // post failed would have it made a second time; the rows are read again by the next refresh,
    // which says what keeps them from being read.
    DataEvent(deDataSetChange, 0);
  }
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (FState == dsSetKey) {
    SetState(dsBrowse);
    return;
  }
  if (FState != dsEdit && FState != dsInsert) return;
  DoBeforeCancel();
  UpdateCursorPos();
  const TRecordBuffer inserted = FState == dsInsert ? ActiveBuffer() : nullptr;
  InternalCancel();
  SetState(dsBrowse);
  try {
    Resync({});
  } catch (...) {
    // The rows could not be read again (a disk or a share that stopped answering): the row that
    // was being inserted is no record, and does not stay in the ring as one.
    DropFromRing(inserted);
    DataEvent(deDataSetChange, 0);
    throw;
  }
  DoAfterCancel();
}

void TDataSet::DropFromRing(TRecordBuffer buffer) {
  if (!buffer) return;
  const auto end = FBuffers.begin() + FRecordCount;
  const auto at = std::find(FBuffers.begin(), end, buffer);
  if (at == end) return;
  std::rotate(at, at + 1, end);
  if (--FRecordCount == 0) {
    ClearBuffers();
    return;
  }
  FActiveRecord = std::min(FActiveRecord, FRecordCount - 1);
  FCurrentRecord = std::min(FCurrentRecord, FRecordCount - 1);
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError(dbtext::SDataSetEmpty, this);
  CheckCanModify();
  CheckBrowseMode();
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  SetState(dsBrowse);
  Resync({});
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      UpdateRecord();
      if (FModified)
        Post();
      else
        Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

// The browse-mode check comes first so that a pending edit is posted before the data set
// re-reads anything (a table's BeforeRefresh re-reads its file).
void TDataSet::Refresh() {
  CheckBrowseMode();
  DoBeforeRefresh();
  CursorPosChanged();
  UpdateCursorPos();
  InternalRefresh();
  Resync({});
  DoAfterRefresh();
}

void TDataSet::InternalAddRecord(TRecordBuffer, bool) { DatabaseError(dbtext::SOperationNotSupported, this); }

bool TDataSet::GetFieldChars(TField*, std::string_view&) { return false; }

bool TDataSet::GetFieldString(TField*, AnsiString&, bool) { return false; }

int TDataSet::Translate(const char* src, char* dest, bool) {
  if (!src) return 0;
  std::size_t length = std::strlen(src);
  if (dest && dest != src) std::memmove(dest, src, length + 1);
  return static_cast<int>(length);
}

// ---- Filtering and controls ---------------------------------------------------------------------

void TDataSet::SetFiltered(bool value) {
  if (value == FFiltered) return;
  if (Active()) {
    CheckBrowseMode();
    FFiltered = value;
    First();
  } else {
    FFiltered = value;
  }
}

bool TDataSet::FilterRecord(TRecordBuffer buffer) {
  TFilterRecordEvent handler = OnFilterRecord;
  if (!FFiltered || !handler) return true;
  TRecordBuffer saved = FFilterBuffer;
  TDataSetState state = SetTempState(dsFilter);
  FFilterBuffer = buffer;
  bool accept = true;
  try {
    handler(this, accept);
  } catch (...) {
    FFilterBuffer = saved;
    RestoreState(state);
    throw;
  }
  FFilterBuffer = saved;
  RestoreState(state);
  return accept;
}

void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
    NotifyLinks(deDisabledStateChange, 1);
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount != 0) return;
  NotifyLinks(deDisabledStateChange, 0);
  if (FDisableState != FState) DataEvent(deUpdateState, 0);
  if (FState != dsInactive) DataEvent(FEnableEvent, 0);
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deFieldChange) {
    auto* field = reinterpret_cast<TField*>(info);
    if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) FModified = true;
    if (FState != dsSetKey) {
      if (FCalcFieldsSize > 0 && FAutoCalcFields && field->FieldKind() == fkData && !FBuffers.empty())
        CalculateFields(ActiveBuffer());
      field->Change();
    }
  }
  NotifyLinks(event, info);
}

void TDataSet::NotifyLinks(TDataEvent event, std::intptr_t info) {
  if (ComponentState().Contains(csDestroying)) return;
  if (event != deDisabledStateChange &&
      (FDisableCount != 0 || FState == dsBlockRead || FTempStateDepth > 0)) {
    if (FDisableCount != 0 && (event == deLayoutChange || (event == deUpdateState && FState == dsInactive)))
      FEnableEvent = deLayoutChange;
    return;
  }
  // A copy: a handler may attach or detach sources.
  std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* source : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
      source->DataEvent(event, info);
}

void TDataSet::AddDataSource(TDataSource* source) {
  FDataSources.push_back(source);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), source), FDataSources.end());
  UpdateBufferCount();
}
