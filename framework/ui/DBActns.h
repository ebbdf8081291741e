// Actions on a data set: post and cancel. They have no handlers of their own: an action list
// offers them to the focused control, a data-aware control offers them to its data link, and
// the link lets them run on its data source (TDataLink::ExecuteAction). With DataSource set they
// work on that source only, whichever control has the focus.
#pragma once

#include "framework/data/DB.h"
#include "framework/ui/ActnList.h"

class TDataSetAction : public TAction {
 public:
  using TAction::TAction;
  // The source the action works on; nullptr: the source of the focused data-aware control.
  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  // A data source with a data set: the one set as DataSource, or any when none is set.
  bool HandlesTarget(TObject* Target) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The data set of the target (a TDataSource), or nullptr.
  TDataSet* GetDataSet(TObject* Target) const;

 private:
  TDataSource* FDataSource = nullptr;
};

// Posts the record; enabled while the data set edits or inserts.
class TDataSetPost : public TDataSetAction {
 public:
  using TDataSetAction::TDataSetAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Cancels the edits of the record; enabled while the data set edits or inserts.
class TDataSetCancel : public TDataSetAction {
 public:
  using TDataSetAction::TDataSetAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};
