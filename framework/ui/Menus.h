// Menus: the main menu of a form (a menu bar above its client area) and popup menus, built of
// menu items that may be bound to actions.
//
// A menu item is a component (its owner frees it) and also the child of its parent item (which
// frees the children it still holds when it goes). A caption of "-" makes a separator. Items may
// be added and removed at any time; the menu on the screen follows.
//
// A form has at most one main menu: a TMainMenu made with a form as its owner becomes that
// form's menu when the form has none yet; SetFormMenu changes it. Its items' short cuts are
// offered keys before the form's action lists (see ActnList.h), and Alt with an item's
// accelerator opens that item's menu.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/ui/ActnList.h"
#include "framework/base/Classes.h"
#include "framework/ui/Controls.h"

class TMenu;
class TCustomImageList;
class TCustomForm;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  // ---- Children -------------------------------------------------------------------------------------
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int index) const;
  // Adds an item at the end (taking it from another parent first).
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes an item out without freeing it.
  void Delete(int index);
  void Remove(TMenuItem* item);
  // Frees every child.
  void Clear();
  int IndexOf(const TMenuItem* item) const;
  TMenuItem* Parent() const { return FParent; }
  int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
  // The child with this caption (accelerator marks and case ignored), or nullptr.
  TMenuItem* Find(std::string_view caption) const;
  // The menu the item belongs to (through its parents), or nullptr.
  TMenu* GetParentMenu() const;

  // ---- Properties -----------------------------------------------------------------------------------
  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& value);
  bool IsLine() const { return FCaption == "-"; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool Default() const { return FDefault; }
  void SetDefault(bool value);
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int value) { FGroupIndex = value; }
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool value) { FAutoCheck = value; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut value);
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& value);
  TBasicAction* Action() const;
  // Linking copies the action's caption, hint, image, short cut and states to the item.
  void SetAction(TBasicAction* value);

  // OnClick, or the action with this item as ActionComponent; nothing when disabled.
  virtual void Click();
  // Updates the bound action (its OnUpdate), as before the item is shown or its key is used.
  void InitiateAction();

  TNotifyEvent OnClick;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TMenu;
  void Changed(bool structure);
  TMenu* FMenu = nullptr;  // set on a menu's root item
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
  AnsiString FCaption, FHint;
  bool FChecked = false, FEnabled = true, FVisible = true, FDefault = false, FRadioItem = false,
       FAutoCheck = false;
  int FGroupIndex = 0;
  int FImageIndex = -1;
  TShortCut FShortCut = 0;
  std::unique_ptr<TBasicActionLink> FActionLink;
};

enum TMenuAutoFlag { maAutomatic, maManual, maParent };
enum TFindItemKind { fkCommand, fkHandle, fkShortCut };

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  // The root item: its children are the menu's items.
  TMenuItem* Items() const { return FItems; }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  TMenuAutoFlag AutoHotkeys() const { return FAutoHotkeys; }
  void SetAutoHotkeys(TMenuAutoFlag value) { FAutoHotkeys = value; }
  // The visible item with this short cut (fkShortCut), or nullptr.
  TMenuItem* FindItem(int value, TFindItemKind kind) const;
  // A key message as the short cut of an item: an enabled item is clicked and the answer is
  // true; a disabled one leaves the key (false).
  virtual bool IsShortCut(TMessage& message);

  // The platform's side (framework only).
  struct TImpl;
  TImpl* Impl() const { return FImpl.get(); }

 protected:
  friend class TMenuItem;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // An item changed: its look (structure false) or the items themselves.
  virtual void ItemChanged(TMenuItem* item, bool structure);
  std::unique_ptr<TImpl> FImpl;

 private:
  TMenuItem* FItems;
  TCustomImageList* FImages = nullptr;
  TMenuAutoFlag FAutoHotkeys = maAutomatic;
};

class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  // The form it sits on, or nullptr.
  TCustomForm* Form() const { return FForm; }
  bool IsShortCut(TMessage& message) override;

 protected:
  friend void SetFormMenu(TCustomForm*, TMainMenu*);
  void ItemChanged(TMenuItem* item, bool structure) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Attach(TCustomForm* form);
  void Detach();
  void Subclassed(TMessage& message);
  // The keys' side of the bar: a key while a title is lit, and a title opened (or clicked).
  void BarKey(Word key);
  void OpenTitle(TMenuItem* item);
  TCustomForm* FForm = nullptr;
  std::function<void(TMessage&)> FOldWindowProc;
};

// The main menu of a form (nullptr when none) and the change of it.
TMainMenu* GetFormMenu(const TCustomForm* form);
void SetFormMenu(TCustomForm* form, TMainMenu* menu);

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  // Shows the menu with its corner at the screen point (x, y) (the left one, or as Alignment
  // says) and, when the user picks an item, clicks it after the menu closes. OnPopup runs first
  // and the items' actions are updated.
  virtual void Popup(int x, int y);
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* value);
  TPopupAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment value) { FAlignment = value; }
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool value) { FAutoPopup = value; }

  TNotifyEvent OnPopup;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TComponent* FPopupComponent = nullptr;
  TPopupAlignment FAlignment = paLeft;
  bool FAutoPopup = true;
};

// How popup menus are shown: answers the item the user picked (nullptr when none).
class TMenuPopupService {
 public:
  virtual ~TMenuPopupService() = default;
  virtual TMenuItem* Popup(TPopupMenu& menu, int x, int y) = 0;
};
TMenuPopupService* SetMenuPopupService(TMenuPopupService* service);

// Records every popup and picks the scripted item (by caption, without accelerator marks);
// installs itself while it lives.
class TScriptedMenuPopups : public TMenuPopupService {
 public:
  struct TShown {
    TPopupMenu* Menu;
    int X, Y;
    std::vector<AnsiString> Captions;  // visible items, "-" for separators
    std::vector<bool> Enabled;
  };
  TScriptedMenuPopups();
  ~TScriptedMenuPopups() override;
  void Pick(const AnsiString& caption) { FPicks.push_back(caption); }
  const std::vector<TShown>& Shown() const { return FShown; }
  TMenuItem* Popup(TPopupMenu& menu, int x, int y) override;

 private:
  std::vector<AnsiString> FPicks;
  std::vector<TShown> FShown;
  TMenuPopupService* FPrevious;
};

// The caption without its accelerator marks ("&&" stays one '&').
AnsiString StripHotkey(std::string_view caption);
