/*
 * Implements actions, their lists and key short cuts. An action's setters store a value and push
 * it to every linked client, and SetChecked also unchecks group peers in the same list. Execute
 * and Update offer an action first to its list's handlers, then to the action's own, then to the
 * focused control. Each action list updates its actions at idle while its owning form shows. It
 * also makes sure that every form up its owner chain has a TShortCutDispatch, which offers a key
 * to the menu hook and then walks the form's owned components for action lists whose IsShortCut
 * executes a matching action.
 */
#include "framework/ui/ActnList.h"

#include <algorithm>

#include "framework/ui/Forms.h"
#include "framework/ui/ImgList.h"
#include "framework/base/Text.h"

// Pushes every shown property to one link at once, the same set that the individual setters push
// one at a time.
void TCustomAction::RefreshLink(TBasicActionLink* link) const {
  link->SetCaption(FCaption);
  link->SetChecked(FChecked);
  link->SetEnabled(FEnabled);
  link->SetHint(FHint);
  link->SetImageIndex(FImageIndex);
  link->SetShortCut(FShortCut);
  link->SetVisible(FVisible);
}

// ---- TContainedAction
// ----------------------------------------------------------------------------------------

TContainedAction::~TContainedAction() {
  // Unregisters from the list, so that the list's vector keeps no pointer to a destroyed action.
  if (FActionList) FActionList->RemoveAction(this);
}

void TContainedAction::SetActionList(TCustomActionList* value) {
  if (value == FActionList) return;
  // RemoveAction clears FActionList and AddAction sets it to value, so passing nullptr leaves the
  // action in no list.
  if (FActionList) FActionList->RemoveAction(this);
  if (value) value->AddAction(this);
}

int TContainedAction::Index() const {
  if (!FActionList) return -1;
  auto& v = FActionList->FActions;
  // The position in the list's vector, found by linear search.
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

bool TContainedAction::Execute() {
  // Short-circuit: the base Execute runs only when there is no list or the list's OnExecute left
  // Handled false.
  return (FActionList && FActionList->ExecuteAction(this)) || TBasicAction::Execute();
}

bool TContainedAction::Update() {
  return (FActionList && FActionList->UpdateAction(this)) || TBasicAction::Update();
}

// ---- TCustomAction
// ---------------------------------------------------------------------------------------------

namespace {
template <typename F>
void ForClients(const std::vector<TBasicActionLink*>& clients, F f) {
  // Iterates a copy, so a setter that links or unlinks clients during the notification does not
  // invalidate the loop.
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(clients)) f(link);
}
}  // namespace

TCustomAction::TCustomAction(TComponent* AOwner)
    : TContainedAction(AOwner), FSecondaryShortCuts(std::make_unique<TStringList>()) {}

TCustomAction::~TCustomAction() = default;

void TCustomAction::SetCaption(const AnsiString& value) {
  // An equal value returns early, so clients are not notified again.
  if (value == FCaption) return;
  FCaption = value;
  ForClients(FClients, [&](TBasicActionLink* l) { l->SetCaption(value); });
}

void TCustomAction::SetChecked(bool value) {
  if (value == FChecked) return;
  FChecked = value;
  ForClients(FClients, [&](TBasicActionLink* l) { l->SetChecked(value); });
  // Only checking, with GroupIndex > 0 and a list, unchecks peers. Each peer's SetChecked(false)
  // stops at its own equality test or does not recurse further, because value is false. E.g. with
  // A, B and C in group 1, checking A sets B and C to false.
  if (value && FGroupIndex > 0 && ActionList()) {
    for (int i = 0; i < ActionList()->ActionCount(); ++i) {
      auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
      if (other && other != this && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
    }
  }
}

void TCustomAction::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  ForClients(FClients, [&](TBasicActionLink* l) { l->SetEnabled(value); });
}

void TCustomAction::SetHint(const AnsiString& value) {
  if (value == FHint) return;
  FHint = value;
  ForClients(FClients, [&](TBasicActionLink* l) { l->SetHint(value); });
}

void TCustomAction::SetImageIndex(int value) {
  if (value == FImageIndex) return;
  FImageIndex = value;
  ForClients(FClients, [&](TBasicActionLink* l) { l->SetImageIndex(value); });
}

void TCustomAction::SetShortCut(TShortCut value) {
  if (value == FShortCut) return;
  FShortCut = value;
  ForClients(FClients, [&](TBasicActionLink* l) { l->SetShortCut(value); });
}

void TCustomAction::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  ForClients(FClients, [&](TBasicActionLink* l) { l->SetVisible(value); });
}

bool TCustomAction::HasShortCut(TShortCut shortCut) const {
  // Zero means no short cut, so it never matches, not even an action whose ShortCut is 0.
  if (shortCut == 0) return false;
  if (FShortCut == shortCut) return true;
  // Secondary texts are parsed on every call; an unparsable text yields 0, which cannot equal the
  // nonzero shortCut.
  for (int i = 0; i < FSecondaryShortCuts->Count(); ++i)
    if (TextToShortCut(FSecondaryShortCuts->Strings(i)) == shortCut) return true;
  return false;
}

namespace {
// The control that has the focus, to which actions nobody took are offered.
TControl* FocusedControlForActions() { return Screen->ActiveControl(); }
}  // namespace

bool TCustomAction::Update() {
  bool handled = TContainedAction::Update();
  if (!handled)
    if (TControl* c = FocusedControlForActions()) handled = c->UpdateAction(this);
  // When nobody handled it and DisableIfNoHandler is set, Enabled follows whether OnExecute is
  // assigned; handled stays false.
  if (!handled && FDisableIfNoHandler) SetEnabled(static_cast<bool>(OnExecute));
  return handled;
}

bool TCustomAction::Execute() {
  // A suspended list blocks execution entirely, before any update.
  if (ActionList() && ActionList()->State() == asSuspended) return false;
  // Updates first so that FEnabled reflects the handlers' current view; the result is not used
  // here.
  Update();
  if (!FEnabled) return false;
  // AutoCheck toggles before the handlers run. With GroupIndex > 0 a checked action stays checked,
  // so executing it cannot empty its group; with GroupIndex 0 it flips either way.
  if (FAutoCheck && (!FChecked || FGroupIndex == 0)) SetChecked(!FChecked);
  if (TContainedAction::Execute()) return true;
  TControl* c = FocusedControlForActions();
  // The last resort: the focused control runs the action only when HandlesTarget accepts it.
  return c && c->ExecuteAction(this);
}

// ---- TCustomActionList
// -------------------------------------------------------------------------------------------

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {
  // The hook id is kept so that the destructor can remove it; the lambda captures this.
  FIdleHook = Application->AddIdleHook([this] {
    if (ShouldUpdate()) UpdateActions();
  });
  // Gives every form up the owner chain a dispatch if it has none, so that keys reach this list.
  InstallShortCutDispatch(this);
}

TCustomActionList::~TCustomActionList() {
  Application->RemoveIdleHook(FIdleHook);
  // Actions owned elsewhere forget the list.
  for (TContainedAction* a : std::vector<TContainedAction*>(FActions)) RemoveAction(a);
}

void TCustomActionList::AddAction(TContainedAction* action) {
  FActions.push_back(action);
  action->FActionList = this;
  // The free notification makes Notification drop the action from FActions when it is destroyed.
  action->FreeNotification(this);
}

void TCustomActionList::RemoveAction(TContainedAction* action) {
  // Erases every occurrence, and clears the back pointer only if it still points here.
  std::erase(FActions, action);
  if (action->FActionList == this) action->FActionList = nullptr;
}

void TCustomActionList::SetImages(TCustomImageList* value) {
  // The old image list stops notifying this list. OnChange fires even when value equals the
  // current images.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = value;
  if (value) value->FreeNotification(this);
  if (OnChange) OnChange(this);
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  // Any destroyed contained action is dropped; erasing a pointer that is not in FActions changes
  // nothing.
  if (auto* a = dynamic_cast<TContainedAction*>(AComponent)) RemoveAction(a);
}

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
  bool handled = false;
  if (OnExecute) OnExecute(action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
  bool handled = false;
  if (OnUpdate) OnUpdate(action, handled);
  return handled;
}

void TCustomActionList::UpdateActions() {
  if (FState == asSuspended) return;
  // Iterates a copy and skips actions that an earlier action's update handler removed meanwhile.
  for (TContainedAction* a : std::vector<TContainedAction*>(FActions))
    if (std::find(FActions.begin(), FActions.end(), a) != FActions.end()) a->Update();
}

bool TCustomActionList::ShouldUpdate() const {
  // The nearest form up the owner chain decides; with no form at all, updating always applies.
  for (TComponent* c = Owner(); c; c = c->Owner())
    if (auto* form = dynamic_cast<TCustomForm*>(c)) return form->Showing();
  return true;
}

bool TCustomActionList::IsShortCut(TMessage& message) {
  if (FState == asSuspended) return false;
  TShortCut sc = ShortCutFromMessage(message);
  if (sc == 0) return false;
  for (TContainedAction* a : std::vector<TContainedAction*>(FActions)) {
    auto* action = dynamic_cast<TCustomAction*>(a);
    // The first action matching the key decides, even when Execute answers false because it is
    // disabled, so later actions of this list on the same key are not tried.
    if (action && action->HasShortCut(sc)) return action->Execute();
  }
  return false;
}

// ---- Short cuts
// ------------------------------------------------------------------------------------------------

namespace {

struct TKeyName {
  Word Key;
  const char* Name;
};
// Named keys; KeyName checks this table before digits, letters, function and numpad keys.
const TKeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},  {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};

AnsiString KeyName(Word key) {
  for (const TKeyName& k : kKeyNames)
    if (k.Key == key) return k.Name;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return AnsiString(1, static_cast<char>(key));
  // E.g. VK_F1 + 4 gives "F5".
  if (key >= VK_F1 && key <= VK_F24) return "F" + std::to_string(key - VK_F1 + 1);
  // E.g. VK_NUMPAD0 + 3 gives "Num 3".
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return "Num " + std::to_string(key - VK_NUMPAD0);
  return AnsiString();
}

TFormMenuShortCut& MenuHook() {
  // One hook shared by every form, created on first use.
  static TFormMenuShortCut hook;
  return hook;
}

// The short-cut handling a form gets once something on it has short cuts.
class TShortCutDispatch : public TComponent {
 public:
  explicit TShortCutDispatch(TCustomForm* form) : TComponent(form), FForm(form) {
    // The lambda captures this; the dispatch is owned by the form that it serves.
    form->AddShortCutHandler(this, [this](TMessage& m) { return Dispatch(m); });
  }

 private:
  bool Dispatch(TMessage& message) {
    // The menu hook goes first, and only if one was set; then the action lists.
    if (MenuHook() && MenuHook()(FForm, message)) return true;
    return Walk(FForm, message);
  }
  // The action lists of what the form owns, in creation order. A form it owns that is not on the
  // screen (hidden, or docked on a page not shown) is passed over with everything it owns: its
  // actions are for what it shows, and a key the operator presses is not meant for a window out
  // of sight.
  static bool Walk(TComponent* owner, TMessage& message) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      TComponent* c = owner->Components(i);
      if (auto* list = dynamic_cast<TCustomActionList*>(c)) {
        // An action list's own IsShortCut answers; it is not walked further.
        if (list->IsShortCut(message)) return true;
      } else if (auto* form = dynamic_cast<TCustomForm*>(c); form && !form->Showing()) {
        continue;
      } else if (!dynamic_cast<TShortCutDispatch*>(c) && Walk(c, message)) {
        return true;
      }
      if (i >= owner->ComponentCount()) break;  // a handler freed components
    }
    return false;
  }
  TCustomForm* FForm;
};

}  // namespace

AnsiString ShortCutToText(TShortCut shortCut) {
  // The low byte is the key and the higher bits are modifier flags. An unnamed key gives an empty
  // text whatever the modifiers are.
  AnsiString name = KeyName(shortCut & 0xFF);
  if (name.empty()) return AnsiString();
  AnsiString prefix;
  if (shortCut & scShift) prefix += "Shift+";
  if (shortCut & scCtrl) prefix += "Ctrl+";
  if (shortCut & scAlt) prefix += "Alt+";
  return prefix + name;
}

TShortCut TextToShortCut(std::string_view text) {
  TShortCut mods = 0;
  // Modifier prefixes are stripped case-insensitively, in any order and repetition; e.g.
  // "ctrl+Shift+Del" gives scCtrl | scShift plus VK_DELETE.
  AnsiString rest = Trim(text);
  for (;;) {
    if (StartsText("Shift+", rest)) {
      mods |= scShift;
      rest.erase(0, 6);
    } else if (StartsText("Ctrl+", rest)) {
      mods |= scCtrl;
      rest.erase(0, 5);
    } else if (StartsText("Alt+", rest)) {
      mods |= scAlt;
      rest.erase(0, 4);
    } else {
      break;
    }
  }
  // A text of modifiers only, such as "Ctrl+", is no short cut.
  if (rest.empty()) return 0;
  // A reverse lookup that scans key codes 1 to 255 through KeyName, so only the names that KeyName
  // produces are accepted.
  for (int key = 1; key < 256; ++key) {
    AnsiString name = KeyName(static_cast<Word>(key));
    if (!name.empty() && SameText(name, rest)) return static_cast<TShortCut>(mods | key);
  }
  return 0;
}

void SetFormMenuShortCutHook(TFormMenuShortCut hook) { MenuHook() = std::move(hook); }

void InstallShortCutDispatch(TComponent* component) {
  // Each form up the chain, not only the nearest, gets a dispatch.
  for (TComponent* c = component; c; c = c->Owner()) {
    auto* form = dynamic_cast<TCustomForm*>(c);
    if (!form) continue;
    bool has = false;
    for (int i = 0; i < form->ComponentCount() && !has; ++i)
      has = dynamic_cast<TShortCutDispatch*>(form->Components(i));
    // Created with the form as owner, so the form frees it.
    if (!has) new TShortCutDispatch(form);
  }
}

// ---- The actions offered to a control ------------------------------------------------------------

bool TControl::ExecuteAction(TBasicAction* Action) {
  // Hands the action to this control only when the action accepts it as a target.
  if (!Action || !Action->HandlesTarget(this)) return false;
  Action->ExecuteTarget(this);
  return true;
}

bool TControl::UpdateAction(TBasicAction* Action) {
  if (!Action || !Action->HandlesTarget(this)) return false;
  Action->UpdateTarget(this);
  return true;
}
