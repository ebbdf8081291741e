// Actions: named commands with a caption, hint, image, short cuts and an enabled and checked
// state, which menu items, tool buttons and buttons show and run.
//
// A client (menu item, tool button, button) holds a link to its action: when a property of the
// action changes, every linked client follows; clicking the client executes the action with the
// client as ActionComponent.
//
// Updating. Whenever the application becomes idle, every action list of a showing form (and of
// a component that is not on a form) updates its actions: OnUpdate of the list, else of the
// action, decides Enabled, Checked, ... A list can also be updated at once with UpdateActions.
//
// Short cuts. A key pressed in a form is offered, before the focused control sees it, to the
// form's main menu and then to every action list owned by the form or by a component it owns
// (depth first, in creation order). Within a list the first action whose ShortCut or one of its
// SecondaryShortCuts is the key decides: it is updated, and when enabled it executes and the key
// is used up; when disabled the key goes on (to the next list, and finally to the focused
// control). So an enabled action on Ctrl+C wins over an edit's copy, and a disabled one leaves
// the key to the edit.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/base/Actions.h"
#include "framework/base/Classes.h"
#include "framework/ui/Controls.h"

class TCustomActionList;
class TCustomImageList;

// A client's SetAction: links `client` to `action` through `link` (a TLink made on first use),
// or drops the link for nullptr, and moves the client's free notification from the old action to
// the new one, so that the client lets go of an action that is destroyed.
template <typename TLink, typename TClient>
void LinkClientAction(TClient* client, std::unique_ptr<TBasicActionLink>& link, TBasicAction* action) {
  TBasicAction* old = link ? link->Action() : nullptr;
  if (action == old) return;
  if (old) old->RemoveFreeNotification(client);
  if (!action) {
    link.reset();
    return;
  }
  if (!link) link = std::make_unique<TLink>(client);
  link->SetAction(action);
  action->FreeNotification(client);
}

class TContainedAction : public TBasicAction {
 public:
  explicit TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}
  ~TContainedAction() override;
  TCustomActionList* ActionList() const { return FActionList; }
  void SetActionList(TCustomActionList* value);
  int Index() const;
  const AnsiString& Category() const { return FCategory; }
  void SetCategory(const AnsiString& value) { FCategory = value; }
  // The list's OnExecute first, then the action's.
  bool Execute() override;
  // The list's OnUpdate first, then the action's.
  bool Update() override;

 private:
  friend class TCustomActionList;
  TCustomActionList* FActionList = nullptr;
  AnsiString FCategory;
};

class TCustomAction : public TContainedAction {
 public:
  explicit TCustomAction(TComponent* AOwner);
  ~TCustomAction() override;

  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& value);
  bool Checked() const { return FChecked; }
  // Checking an action of a GroupIndex > 0 unchecks the others of its list with that group.
  void SetChecked(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut value);
  // Further short cuts, as texts ("Ctrl+Enter").
  TStrings* SecondaryShortCuts() const { return FSecondaryShortCuts.get(); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int value) { FGroupIndex = value; }
  // Executing toggles Checked.
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool value) { FAutoCheck = value; }
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int value) { FHelpContext = value; }
  // An action that no update handler takes care of is disabled when it has no OnExecute.
  bool DisableIfNoHandler() const { return FDisableIfNoHandler; }
  void SetDisableIfNoHandler(bool value) { FDisableIfNoHandler = value; }

  // Updates first; then, only when enabled, runs the handlers: the list's, the action's own,
  // and when neither took it the focused control's ExecuteAction. False when disabled or when
  // nothing ran it.
  bool Execute() override;
  // The list's OnUpdate, the action's own, then the focused control's UpdateAction; when none of
  // them took it, DisableIfNoHandler decides.
  bool Update() override;
  // ShortCut or one of SecondaryShortCuts is the key.
  bool HasShortCut(TShortCut shortCut) const;
  // Caption, Checked, Enabled, Hint, ImageIndex, ShortCut and Visible.
  void RefreshLink(TBasicActionLink* link) const override;

 private:
  AnsiString FCaption, FHint;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  int FImageIndex = -1;
  TShortCut FShortCut = 0;
  std::unique_ptr<TStringList> FSecondaryShortCuts;
  int FGroupIndex = 0;
  bool FAutoCheck = false;
  int FHelpContext = 0;
  bool FDisableIfNoHandler = true;
};

class TAction : public TCustomAction {
 public:
  using TCustomAction::TCustomAction;
};

using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

enum TActionListState { asNormal, asSuspended };

class TCustomActionList : public TComponent {
 public:
  explicit TCustomActionList(TComponent* AOwner);
  ~TCustomActionList() override;
  int ActionCount() const { return static_cast<int>(FActions.size()); }
  TContainedAction* Actions(int index) const { return FActions.at(index); }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  TActionListState State() const { return FState; }
  void SetState(TActionListState value) { FState = value; }

  // OnExecute/OnUpdate of the list; true when they handled the action.
  virtual bool ExecuteAction(TBasicAction* action);
  virtual bool UpdateAction(TBasicAction* action);
  // Updates every action now.
  void UpdateActions();
  // The key message (CN_KEYDOWN, WM_KEYDOWN, ...) as a short cut of an enabled action of this
  // list: executes it and answers true.
  virtual bool IsShortCut(TMessage& message);

  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  TNotifyEvent OnChange;

 protected:
  friend class TContainedAction;
  void AddAction(TContainedAction* action);
  void RemoveAction(TContainedAction* action);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Whether idle updating applies now (the owner form shows).
  bool ShouldUpdate() const;

 private:
  std::vector<TContainedAction*> FActions;
  TCustomImageList* FImages = nullptr;
  TActionListState FState = asNormal;
  int FIdleHook = 0;
};

class TActionList : public TCustomActionList {
 public:
  using TCustomActionList::TCustomActionList;
};

// ---- Short cuts -----------------------------------------------------------------------------------------
// "Ctrl+N", "Shift+Ctrl+Del", "F1", "Ctrl+Enter"; "" for 0.
AnsiString ShortCutToText(TShortCut shortCut);
// The reverse, without regard to case; 0 for a text that is no short cut.
TShortCut TextToShortCut(std::string_view text);

// Makes every form up the owner chain of component offer keys to its menu and action lists
// (called by action lists and main menus when they are made).
void InstallShortCutDispatch(TComponent* component);
// The main-menu part of a form's short-cut handling (set by the menus unit).
using TFormMenuShortCut = std::function<bool(TCustomForm* form, TMessage& message)>;
void SetFormMenuShortCutHook(TFormMenuShortCut hook);
