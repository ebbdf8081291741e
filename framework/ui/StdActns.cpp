/*
 * Implements the standard edit actions on TCustomEdit targets. HandlesTarget accepts the edit set
 * as Control, or without one any focused edit. GetControl then casts without checking, so
 * UpdateTarget and ExecuteTarget rely on HandlesTarget having accepted the target. The
 * UpdateTarget overrides set Enabled from the selection, read-only state, text or clipboard, and
 * each ExecuteTarget calls the matching edit method.
 */
#include "framework/ui/StdActns.h"

#include "framework/ui/Clipbrd.h"
#include "framework/ui/StdCtrls.h"

TEditAction::TEditAction(TComponent* AOwner) : TAction(AOwner) { SetDisableIfNoHandler(false); }

void TEditAction::SetControl(TCustomEdit* Value) {
  if (Value == FControl) return;
  // A free notification from the edit lets Notification clear FControl when the edit is freed.
  if (FControl) FControl->RemoveFreeNotification(this);
  FControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TEditAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

TCustomEdit* TEditAction::GetControl(TObject* Target) const { return static_cast<TCustomEdit*>(Target); }

bool TEditAction::HandlesTarget(TObject* Target) {
  auto* edit = dynamic_cast<TCustomEdit*>(Target);
  if (!edit) return false;
  return FControl ? edit == FControl : edit->Focused();
}

// TEditCopy uses this default: enabled only while there is a selection.
void TEditAction::UpdateTarget(TObject* Target) { SetEnabled(GetControl(Target)->SelLength() != 0); }

void TEditCut::ExecuteTarget(TObject* Target) { GetControl(Target)->CutToClipboard(); }

void TEditCut::UpdateTarget(TObject* Target) {
  TCustomEdit* e = GetControl(Target);
  SetEnabled(e->SelLength() != 0 && !e->ReadOnly());
}

void TEditCopy::ExecuteTarget(TObject* Target) { GetControl(Target)->CopyToClipboard(); }

void TEditPaste::ExecuteTarget(TObject* Target) { GetControl(Target)->PasteFromClipboard(); }

void TEditPaste::UpdateTarget(TObject* Target) {
  SetEnabled(!GetControl(Target)->ReadOnly() && Clipboard()->HasFormat(CF_TEXT));
}

void TEditDelete::ExecuteTarget(TObject* Target) { GetControl(Target)->ClearSelection(); }

void TEditDelete::UpdateTarget(TObject* Target) {
  TCustomEdit* e = GetControl(Target);
  SetEnabled(e->SelLength() != 0 && !e->ReadOnly());
}

void TEditSelectAll::ExecuteTarget(TObject* Target) { GetControl(Target)->SelectAll(); }

void TEditSelectAll::UpdateTarget(TObject* Target) { SetEnabled(!GetControl(Target)->Text().empty()); }
