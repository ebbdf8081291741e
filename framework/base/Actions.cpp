/*
 * Connects actions to the clients that run them. A client's link registers with its action when
 * SetAction is called, copies the action's properties through Refresh, and unregisters when it
 * changes action or is destroyed. An action being destroyed unlinks every registered link. Running
 * through a link sets the action's ActionComponent for the length of that single call only.
 */
#include "framework/base/Actions.h"

#include <algorithm>

// ---- TBasicAction -----------------------------------------------------------------------------------------

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction() {
  // The loop runs over a copy because each SetAction(nullptr) erases its link from FClients.
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(FClients)) link->SetAction(nullptr);
}

bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

// A free notification is asked for so that, if the component is destroyed meanwhile, Notification
// clears the pointer.
void TBasicAction::SetActionComponent(TComponent* value) {
  if (FActionComponent == value) return;
  if (FActionComponent) FActionComponent->RemoveFreeNotification(this);
  FActionComponent = value;
  if (value) value->FreeNotification(this);
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FActionComponent) FActionComponent = nullptr;
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) {
  // Registering the same link twice keeps a single entry.
  if (std::find(FClients.begin(), FClients.end(), link) == FClients.end()) FClients.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) { std::erase(FClients, link); }

// ---- Links ------------------------------------------------------------------------------------------------

TBasicActionLink::~TBasicActionLink() {
  if (FAction) FAction->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* value) {
  if (value == FAction) return;
  if (FAction) FAction->UnRegisterChanges(this);
  FAction = value;
  if (FAction) {
    FAction->RegisterChanges(this);
    // Refresh runs only after registration, so the client takes over the new action's state at
    // once.
    Refresh();
  }
}

bool TBasicActionLink::Execute(TComponent* component) {
  if (!FAction) return false;
  TBasicAction* action = FAction;
  action->SetActionComponent(component);
  bool result = false;
  try {
    result = action->Execute();
  } catch (...) {
    // ActionComponent is cleared whether Execute returns or throws, so no pointer to the client
    // outlives the call.
    action->SetActionComponent(nullptr);
    throw;
  }
  action->SetActionComponent(nullptr);
  return result;
}

bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

void TBasicActionLink::Refresh() {
  if (FAction) FAction->RefreshLink(this);
}
