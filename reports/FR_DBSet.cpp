/*
 * Binds a report data set to a program table. GetDataSet picks the table anew on each call. Init
 * remembers the current record as a bookmark, First, Next and Exit use that bookmark for the
 * rbCurrent and reCurrent ranges, and Exit frees it. Notification clears a link to a table or
 * source being removed, so later calls fall back to the other link or throw EDSError.
 */
#include "reports/FR_DBSet.h"

#include "reports/FR_DBRel.h"

TfrDBDataSet::TfrDBDataSet(TComponent* AOwner) : TfrDataset(AOwner) {}

TfrDBDataSet::~TfrDBDataSet() = default;

TDataSet* TfrDBDataSet::GetDataSet() const {
  if (FDataSource && FDataSource->DataSet()) return FDataSource->DataSet();
  if (FDataSet) return FDataSet;
  throw EDSError("Unable to open dataset " + Name());
}

void TfrDBDataSet::SetDataSet(TDataSet* value) {
  // FreeNotification makes Notification run when the table is destroyed, so FDataSet never points
  // at a freed table.
  FDataSource = nullptr;
  FDataSet = value;
  if (value) FreeNotification(value);
}

void TfrDBDataSet::SetDataSource(TDataSource* value) {
  FDataSource = value;
  if (value) {
    FDataSet = nullptr;
    FreeNotification(value);
  }
}

void TfrDBDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TfrDataset::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDataSet) FDataSet = nullptr;
  if (AComponent == FDataSource) FDataSource = nullptr;
}

void TfrDBDataSet::Init() {
  TDataSet* table = GetDataSet();
  if (FOpenDataSource) table->Open();
  if (OnOpen) OnOpen(this);
  FBookmark = frGetBookmark(table);
  FHasBookmark = true;
  FEof = false;
}

void TfrDBDataSet::Exit() {
  if (FHasBookmark) {
    // The table is looked up without GetDataSet, so Exit does not throw when both links were
    // cleared; frFreeBookmark accepts nullptr for that case.
    TDataSet* table = FDataSource && FDataSource->DataSet() ? FDataSource->DataSet() : FDataSet;
    // A record that is gone since Init leaves the table where it is.
    if (table && (FRangeBegin == rbCurrent || FRangeEnd == reCurrent) && table->Active() &&
        !FBookmark.empty() && table->BookmarkValid(FBookmark))
      frGotoBookmark(table, FBookmark);
    frFreeBookmark(table, FBookmark);
    FHasBookmark = false;
  }
  if (OnClose) OnClose(this);
  if (FCloseDataSource) GetDataSet()->Close();
}

void TfrDBDataSet::First() {
  TDataSet* table = GetDataSet();
  // With rbCurrent, First goes back to the record current at Init; without a bookmark the table
  // stays where it is.
  if (FRangeBegin == rbFirst)
    table->First();
  else if (FHasBookmark)
    frGotoBookmark(table, FBookmark);
  FEof = false;
  TfrDataset::First();
}

void TfrDBDataSet::Next() {
  TDataSet* table = GetDataSet();
  FEof = false;
  // The check comes before the move: if the table still sits on the remembered record, that record
  // closes the range, so FEof makes Eof true after Next.
  if (FRangeEnd == reCurrent) {
    TBookmark b = frGetBookmark(table);
    if (FHasBookmark && frIsBookmarksEqual(table, b, FBookmark)) FEof = true;
    frFreeBookmark(table, b);
  }
  table->Next();
  TfrDataset::Next();
}

void TfrDBDataSet::Prior() {
  GetDataSet()->Prior();
  TfrDataset::Prior();
}

bool TfrDBDataSet::Eof() { return TfrDataset::Eof() || GetDataSet()->Eof() || FEof; }
