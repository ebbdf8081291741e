// The root of actions: a command a client (menu item, button, control) runs, and the link from a
// client to its action. Actions live here, below the windows, so that the data layer can take
// actions aimed at a data set (a data link executes and updates them; see TDataLink); the action
// lists, captions, short cuts and the offering of an action to the focused control are in
// framework/ui/ActnList.h.
#pragma once

#include <vector>

#include "framework/base/Classes.h"

class TBasicActionLink;

class TBasicAction : public TComponent {
 public:
  explicit TBasicAction(TComponent* AOwner);
  ~TBasicAction() override;
  // Runs OnExecute; true when a handler ran.
  virtual bool Execute();
  // Runs OnUpdate; true when a handler ran.
  virtual bool Update();
  // Actions that work on an object of their own accord (the standard edit actions, the data-set
  // actions): whether Target is one they work on now, and their work and state on it. The base
  // handles nothing.
  virtual bool HandlesTarget(TObject* /*Target*/) { return false; }
  virtual void ExecuteTarget(TObject* /*Target*/) {}
  virtual void UpdateTarget(TObject* /*Target*/) {}
  // The client that executes the action now (the menu item clicked, ...), else nullptr.
  TComponent* ActionComponent() const { return FActionComponent; }
  void SetActionComponent(TComponent* value);
  // Copies the action's properties to a client through its link (the base has none).
  virtual void RefreshLink(TBasicActionLink* /*link*/) const {}

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  void RegisterChanges(TBasicActionLink* link);
  void UnRegisterChanges(TBasicActionLink* link);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  std::vector<TBasicActionLink*> FClients;

 private:
  TComponent* FActionComponent = nullptr;
};

// The link from a client to its action. Clients derive their own link class and override the
// setters that copy the action's properties to themselves.
class TBasicActionLink : public TObject {
 public:
  explicit TBasicActionLink(TObject* client) : FClient(client) {}
  ~TBasicActionLink() override;
  TBasicAction* Action() const { return FAction; }
  // Links to another action (nullptr: none); the client then takes over the new action's state.
  void SetAction(TBasicAction* value);
  TObject* Client() const { return FClient; }
  // Executes the action with component as its ActionComponent.
  virtual bool Execute(TComponent* component = nullptr);
  virtual bool Update();

  // The action's properties reach the client through these.
  virtual void SetCaption(const AnsiString&) {}
  virtual void SetChecked(bool) {}
  virtual void SetEnabled(bool) {}
  virtual void SetHint(const AnsiString&) {}
  virtual void SetImageIndex(int) {}
  virtual void SetShortCut(Word) {}
  virtual void SetVisible(bool) {}
  // Copies every property at once (after linking).
  virtual void Refresh();

 private:
  friend class TBasicAction;
  TObject* FClient;
  TBasicAction* FAction = nullptr;
};
