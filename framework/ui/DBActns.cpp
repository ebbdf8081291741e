/*
 * Implements the data-set actions. A TDataSetAction keeps an optional fixed data source and
 * forgets it when that component is freed. It accepts as a target only a TDataSource that has a
 * data set. Post and cancel act on that target's data set and enable themselves only while it
 * edits or inserts.
 */
#include "framework/ui/DBActns.h"

void TDataSetAction::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSource) FDataSource->RemoveFreeNotification(this);
  FDataSource = Value;
  // FreeNotification makes the source report its destruction, so Notification can clear
  // FDataSource before it dangles.
  if (Value) Value->FreeNotification(this);
}

void TDataSetAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSource) FDataSource = nullptr;
}

bool TDataSetAction::HandlesTarget(TObject* Target) {
  auto* source = dynamic_cast<TDataSource*>(Target);
  return source && source->DataSet() && (!FDataSource || source == FDataSource);
}

TDataSet* TDataSetAction::GetDataSet(TObject* Target) const {
  auto* source = dynamic_cast<TDataSource*>(Target);
  return source ? source->DataSet() : nullptr;
}

namespace {
bool Modifying(const TDataSet* dataSet) {
  return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}
}  // namespace

void TDataSetPost::ExecuteTarget(TObject* Target) {
  if (TDataSet* d = GetDataSet(Target)) d->Post();
}

void TDataSetPost::UpdateTarget(TObject* Target) { SetEnabled(Modifying(GetDataSet(Target))); }

void TDataSetCancel::ExecuteTarget(TObject* Target) {
  if (TDataSet* d = GetDataSet(Target)) d->Cancel();
}

void TDataSetCancel::UpdateTarget(TObject* Target) { SetEnabled(Modifying(GetDataSet(Target))); }
