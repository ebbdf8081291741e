// The standard edit actions: cut, copy, paste, delete and select all. They have no handlers of
// their own: an action list offers them to the focused control (ExecuteAction/UpdateAction),
// and a plain edit control takes them as its target (HandlesTarget). Other controls (the grid)
// take them in their own ExecuteAction and UpdateAction by asking which of them it is.
#pragma once

#include "framework/ui/ActnList.h"

class TCustomEdit;

class TEditAction : public TAction {
 public:
  explicit TEditAction(TComponent* AOwner);
  // The edit the action works on; nullptr: the focused edit.
  TCustomEdit* Control() const { return FControl; }
  void SetControl(TCustomEdit* Value);
  // A focused edit control (or the one set as Control).
  bool HandlesTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TCustomEdit* GetControl(TObject* Target) const;

 private:
  TCustomEdit* FControl = nullptr;
};

// Enabled while the edit has a selection and is not read-only.
class TEditCut : public TEditAction {
 public:
  using TEditAction::TEditAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Enabled while the edit has a selection.
class TEditCopy : public TEditAction {
 public:
  using TEditAction::TEditAction;
  void ExecuteTarget(TObject* Target) override;
};

// Enabled while the edit is not read-only and the clipboard holds text.
class TEditPaste : public TEditAction {
 public:
  using TEditAction::TEditAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Deletes the selection; enabled while the edit has one and is not read-only.
class TEditDelete : public TEditAction {
 public:
  using TEditAction::TEditAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Enabled while the edit holds text.
class TEditSelectAll : public TEditAction {
 public:
  using TEditAction::TEditAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};
