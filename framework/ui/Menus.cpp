/*
 * Mirrors TMenuItem trees in Qt. A main menu builds a TMenuBarWidget inside its form's window, and
 * it hooks the form's WindowProc to reserve the bar's height in the non-client area and keep the
 * bar placed there. A popup menu builds a QMenu for one showing through a replaceable popup
 * service, which TScriptedMenuPopups can take over to record showings and answer with scripted
 * picks. TImpl maps each item to its QAction: property changes reach the action through
 * ItemChanged and Look, while structural changes rebuild a main menu's bar after the current
 * event. TMainMenu::IsShortCut routes keys to the lit bar first, then to Alt accelerators, then to
 * the shortcut search.
 */
#include "framework/ui/Menus.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <map>

#include "framework/ui/Forms.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/UiSetQt.h"
#include "framework/ui/WinApi.h"

using namespace uiset;

namespace {

// A main menu's bar. Besides the mouse it is worked by the keys, as desktop programs are: F10 (or
// Alt pressed and released alone) lights its first title without opening it, while the keys go
// on reaching the focused control, whose form hands them to the menu (TMainMenu::IsShortCut):
// Left and Right move the light, Down, Up or Enter open the title's menu, Escape leaves. A menu
// opened so takes Left and Right on to the neighbouring titles and Escape back to its lit title.
// A click anywhere, or the window losing the keyboard, puts the light out.
class TMenuBarWidget : public QMenuBar {
 public:
  explicit TMenuBarWidget(QWidget* parent) : QMenuBar(parent) {}
  // Clearing the light also removes the application-wide event filter.
  ~TMenuBarWidget() override { SetLit(nullptr); }

  QAction* Lit() const { return FLit; }
  void SetLit(QAction* title) {
    FLit = title;
    // Read by those who look at the screen (LitMenuItem).
    setProperty("keyboardLit", QVariant::fromValue<QObject*>(title));
    // The application filter is installed only while a title is lit. FWatchingApp keeps it from
    // being installed or removed twice.
    if (title && !FWatchingApp) qApp->installEventFilter(this);
    if (!title && FWatchingApp) qApp->removeEventFilter(this);
    FWatchingApp = title != nullptr;
    update();
  }
  // The titles shown, in order.
  QList<QAction*> Titles() const {
    QList<QAction*> out;
    for (QAction* a : actions())
      if (a->isVisible() && !a->isSeparator()) out << a;
    return out;
  }
  // The title `delta` places from `from` (round the ends).
  QAction* Neighbour(QAction* from, int delta) const {
    // Only shown titles count. A title that is not among them counts as the first.
    const QList<QAction*> titles = Titles();
    if (titles.isEmpty()) return nullptr;
    const int at = static_cast<int>(titles.indexOf(from));
    const int n = static_cast<int>(titles.size());
    // The modulo wraps in both directions. With 4 titles, delta -1 from index 0 gives (0 + -1 + 4)
    // % 4 = 3, the last title.
    return titles[((at < 0 ? 0 : at) + delta % n + n) % n];
  }
  // Opens a title's menu with its first item lit (its last with `last`); a disabled title stays
  // lit and opens nothing.
  void Open(QAction* title, bool last = false) {
    if (!title || !title->menu() || !title->isEnabled()) return;
    // The light must be out before a menu is opened, because eventFilter handles an open menu's
    // keys only while nothing is lit.
    SetLit(nullptr);
    setActiveAction(title);
    QMenu* menu = title->menu();
    // If the menu did not come up, nothing inside it is lit.
    if (!menu->isVisible()) return;
    QList<QAction*> items;
    for (QAction* a : menu->actions())
      if (a->isVisible() && a->isEnabled() && !a->isSeparator()) items << a;
    if (!items.isEmpty()) menu->setActiveAction(last ? items.last() : items.first());
  }
  // A menu opened from this bar: the keys that go on to the titles are taken here.
  void Watch(QMenu* menu) { menu->installEventFilter(this); }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QMenuBar::paintEvent(e);
    // The lit title is painted over the base painting as selected and sunken. A title that was
    // hidden or removed since is skipped.
    if (!FLit || !FLit->isVisible() || !actions().contains(FLit)) return;
    QPainter p(this);
    QStyleOptionMenuItem option;
    initStyleOption(&option, FLit);
    option.rect = actionGeometry(FLit);
    option.state |= QStyle::State_Selected | QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_MenuBarItem, &option, &p, this);
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    // While a title is lit, this filter sees the whole application's events. It returns false, so
    // a click still reaches its target after the light goes out.
    if (FLit) {
      switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::ApplicationDeactivate:
          SetLit(nullptr);  // the click goes where it was aimed
          break;
        case QEvent::WindowDeactivate:
          if (watched == window()) SetLit(nullptr);
          break;
        default:
          break;
      }
      return false;
    }
    auto* menu = qobject_cast<QMenu*>(watched);
    // Only key presses in a visible menu whose title still sits on this bar are handled. Menus
    // from an earlier build fail that test because ClearBuilt empties the bar.
    if (e->type() != QEvent::KeyPress || !menu || !menu->isVisible() || !actions().contains(menu->menuAction()))
      return false;
    QAction* title = menu->menuAction();
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Escape) {
      menu->hide();
      SetLit(title);
      return true;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
    // In a right-to-left layout, Left is the forward direction.
    const bool forward = (key == Qt::Key_Right) != isRightToLeft();
    // Towards an item's own submenu the key opens it.
    if (forward && menu->activeAction() && menu->activeAction()->menu()) return false;
    QAction* next = Neighbour(title, forward ? 1 : -1);
    // With a single title, the key is swallowed and nothing changes.
    if (!next || next == title) return true;
    // A neighbour that can open is opened. Otherwise the menu closes and the neighbour is only
    // lit.
    if (next->menu() && next->isEnabled()) {
      Open(next);
    } else {
      menu->hide();
      SetLit(next);
    }
    return true;
  }

 private:
  QPointer<QAction> FLit;
  bool FWatchingApp = false;
};

}  // namespace

struct TMenu::TImpl {
  // Held as a QPointer because the form's window can destroy the bar; RebuildQueued keeps at most
  // one deferred rebuild pending.
  QPointer<TMenuBarWidget> Bar;  // a main menu's bar on its form
  // An item with children maps to its submenu's menuAction.
  std::map<TMenuItem*, QPointer<QAction>> Actions;
  std::vector<QPointer<QMenu>> Menus;
  bool RebuildQueued = false;
};

namespace {

std::map<const TCustomForm*, TMainMenu*>& FormMenus() {
  // At most one main menu per form; Attach, Detach and Notification keep this map in step.
  static std::map<const TCustomForm*, TMainMenu*> menus;
  return menus;
}

// When null, popups are shown by the Qt service.
TMenuPopupService* gPopupService = nullptr;

// A doubled ampersand is an escaped literal and is skipped. For "Save && &Quit", the result is
// 'Q'. A caption without a marker, or one ending in a lone '&', gives 0.
char AccelOf(std::string_view caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return caption[i + 1];
  }
  return 0;
}

QIcon ImageIcon(TCustomImageList* images, int index) {
  // An index outside the list, or no list at all, gives an empty icon.
  if (!images || index < 0 || index >= images->Count()) return QIcon();
  TBitmap bmp(images->Width(), images->Height());
  // The image is drawn over fuchsia. Every pixel still fuchsia afterwards, ignoring alpha, is made
  // transparent.
  bmp.Canvas()->Brush()->SetColor(clFuchsia);
  bmp.Canvas()->FillRect(Rect(0, 0, images->Width(), images->Height()));
  images->Draw(bmp.Canvas(), 0, 0, index);
  QImage img = qtui::BitmapImage(&bmp).convertToFormat(QImage::Format_ARGB32);
  QRgb hole = qRgb(255, 0, 255);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) | 0xFF000000u) == hole) img.setPixel(x, y, 0);
  return QIcon(QPixmap::fromImage(img));
}

// Copies an item's look to its action.
void Look(QAction* a, TMenuItem* item, TCustomImageList* images) {
  if (item->IsLine()) {
    // Separators take only their visibility.
    a->setSeparator(true);
    a->setVisible(item->Visible());
    return;
  }
  QString text = Q(item->Caption());
  // QMenu shows the text after the tab as the shortcut column.
  if (item->ShortCut()) text += '\t' + Q(ShortCutToText(item->ShortCut()));
  a->setText(text);
  a->setEnabled(item->Enabled());
  a->setVisible(item->Visible());
  // Checkable when the item is checked, auto-checks or is a radio item. A Default item is shown in
  // bold.
  a->setCheckable(item->Checked() || item->AutoCheck() || item->RadioItem());
  a->setChecked(item->Checked());
  a->setStatusTip(Q(item->Hint()));
  QFont f = a->font();
  f.setBold(item->Default());
  a->setFont(f);
  a->setIcon(ImageIcon(images, item->ImageIndex()));
}

// Builds the actions (and submenus) of an item's children into a bar or menu.
void Build(TMenu* menu, TMenu::TImpl& impl, QWidget* into, TMenuItem* parent, bool connectClicks) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    QAction* action = nullptr;
    // An item with children becomes a submenu owned by the bar or menu it sits in. Its children's
    // actions are updated just before it is shown.
    if (item->Count() > 0 && !item->IsLine()) {
      auto* sub = new QMenu(into);
      impl.Menus.push_back(sub);
      if (auto* bar = dynamic_cast<TMenuBarWidget*>(into)) bar->Watch(sub);
      action = sub->menuAction();
      QObject::connect(sub, &QMenu::aboutToShow, [item] {
        FromSignal([item] {
          for (int k = 0; k < item->Count(); ++k) item->Items(k)->InitiateAction();
        });
      });
      Build(menu, impl, sub, item, connectClicks);
    } else {
      action = new QAction(into);
      // Popup menus pass false here: their choice is read from QMenu::exec instead.
      if (connectClicks) {
        QPointer<QAction> self(action);
        QObject::connect(action, &QAction::triggered, [menu, item, self] {
          FromSignal([menu, item, self] {
            auto it = menu->Impl()->Actions.find(item);
            // The item is clicked only if its current action is this one, so an action left over
            // from an earlier build does nothing.
            if (it != menu->Impl()->Actions.end() && it->second == self) item->Click();
          });
        });
      }
    }
    QObject::connect(action, &QAction::hovered,
                     [item] { FromSignal([item] { Application->SetHint(item->Hint()); }); });
    Look(action, item, menu->Images());
    into->addAction(action);
    impl.Actions[item] = action;
  }
}

// The item an action of a built menu shows, or nullptr.
TMenuItem* ItemOfAction(const TMenu::TImpl& impl, QAction* action) {
  // Linear search over the built items.
  if (!action) return nullptr;
  for (const auto& [item, a] : impl.Actions)
    if (a == action) return item;
  return nullptr;
}

void ClearBuilt(TMenu::TImpl& impl) {
  if (impl.Bar) {
    impl.Bar->SetLit(nullptr);
    // The bar is cleared before its actions are deleted.
    impl.Bar->clear();
  }
  for (auto& a : impl.Actions)
    if (a.second && !a.second->menu()) a.second->deleteLater();
  impl.Actions.clear();
  for (auto& m : impl.Menus)
    if (m) m->deleteLater();
  impl.Menus.clear();
}

int MenuBarHeight() {
  // Measured once per process with a non-native bar holding one sample title. WM_NCCALCSIZE and
  // the bar's geometry both use this value, so they agree.
  static int height = [] {
    qtui::EnsureApplication();
    QMenuBar probe;
    probe.setNativeMenuBar(false);
    probe.addAction(QStringLiteral("Xy"));
    return probe.sizeHint().height();
  }();
  return height;
}

// The Qt side of popup menus: a menu built for one showing.
class TQtMenuPopups : public TMenuPopupService {
 public:
  TMenuItem* Popup(TPopupMenu& menu, int x, int y) override {
    qtui::EnsureApplication();
    // The build is local, so its actions and menus go away with qmenu when the call returns.
    TMenu::TImpl impl;
    QMenu qmenu;
    Build(&menu, impl, &qmenu, menu.Items(), false);
    QSize size = qmenu.sizeHint();
    QPoint at(x, y);
    // Example: with a width of 120 and x of 300, paRight places the left edge at 180 and paCenter
    // places it at 240.
    if (menu.Alignment() == paRight) at.rx() -= size.width();
    if (menu.Alignment() == paCenter) at.rx() -= size.width() / 2;
    // exec blocks until the menu closes and returns the chosen action, or null. The chosen item is
    // clicked later by TPopupMenu::Popup.
    QAction* chosen = qmenu.exec(at);
    for (auto& a : impl.Actions)
      if (chosen && a.second == chosen) return a.first;
    return nullptr;
  }
};

TMenuPopupService* PopupService() {
  static TQtMenuPopups qt;
  return gPopupService ? gPopupService : &qt;
}

}  // namespace

// A doubled ampersand becomes one, and a single ampersand is dropped: "Save && &Quit" gives "Save
// & Quit".
AnsiString StripHotkey(std::string_view caption) {
  AnsiString out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

// ---- TMenuItem
// -------------------------------------------------------------------------------------------------

class TMenuActionLink : public TBasicActionLink {
 public:
  // Each property the action pushes goes through the item's setter, so the built menu is updated
  // as well.
  explicit TMenuActionLink(TMenuItem* item) : TBasicActionLink(item), FItem(item) {}
  void SetCaption(const AnsiString& v) override { FItem->SetCaption(v); }
  void SetChecked(bool v) override { FItem->SetChecked(v); }
  void SetEnabled(bool v) override { FItem->SetEnabled(v); }
  void SetHint(const AnsiString& v) override { FItem->SetHint(v); }
  void SetImageIndex(int v) override { FItem->SetImageIndex(v); }
  void SetShortCut(TShortCut v) override { FItem->SetShortCut(v); }
  void SetVisible(bool v) override { FItem->SetVisible(v); }

 private:
  TMenuItem* FItem;
};

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  FActionLink.reset();
  while (!FItems.empty()) delete FItems.back();
  if (FParent) FParent->Remove(this);
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FItems[index];
}

void TMenuItem::Insert(int index, TMenuItem* item) {
  // Inserting the item itself, or any of its ancestors, is refused, since either would make a
  // cycle.
  if (!item || item == this) throw EInvalidOperation("Cannot insert this menu item");
  for (TMenuItem* p = this; p; p = p->FParent)
    if (p == item) throw EInvalidOperation("Cannot insert a menu item into itself");
  // An item already in another parent is moved from there.
  if (item->FParent) item->FParent->Remove(item);
  // The index is clamped: -5 inserts first, and an index past Count() appends.
  index = std::clamp(index, 0, Count());
  FItems.insert(FItems.begin() + index, item);
  item->FParent = this;
  Changed(true);
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Delete(int index) {
  // The item is only detached, not deleted; the caller becomes responsible for it.
  TMenuItem* item = Items(index);
  FItems.erase(FItems.begin() + index);
  item->FParent = nullptr;
  Changed(true);
}

void TMenuItem::Remove(TMenuItem* item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
}

void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(std::string_view caption) const {
  // The comparison ignores case and hotkey markers, so "file" finds "&File". The first match wins.
  AnsiString want = AnsiUpperCase(StripHotkey(caption));
  for (TMenuItem* item : FItems)
    if (AnsiUpperCase(StripHotkey(item->FCaption)) == want) return item;
  return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* root = this;
  while (root->FParent) root = root->FParent;
  // FMenu is set only on a menu's root item, so an item in a detached tree has no menu.
  return root->FMenu;
}

void TMenuItem::Changed(bool structure) {
  TMenu* menu = GetParentMenu();
  if (menu) menu->ItemChanged(this, structure);
}

void TMenuItem::SetCaption(const AnsiString& value) {
  if (value == FCaption) return;
  // A caption change is structural only when it switches the item into or out of a separator.
  bool lineChange = (value == "-") != IsLine();
  FCaption = value;
  Changed(lineChange);
}

void TMenuItem::SetChecked(bool value) {
  if (value == FChecked) return;
  FChecked = value;
  if (value && FRadioItem && FParent)
    for (TMenuItem* other : FParent->FItems)
      if (other != this && other->FRadioItem && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
  Changed(false);
}

void TMenuItem::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  Changed(false);
}

void TMenuItem::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  Changed(false);
}

void TMenuItem::SetDefault(bool value) {
  // Unlike the setters around it, this one notifies even when the value is unchanged, as do
  // SetRadioItem and SetHint.
  FDefault = value;
  Changed(false);
}

void TMenuItem::SetRadioItem(bool value) {
  FRadioItem = value;
  Changed(false);
}

void TMenuItem::SetImageIndex(int value) {
  if (value == FImageIndex) return;
  FImageIndex = value;
  Changed(false);
}

void TMenuItem::SetShortCut(TShortCut value) {
  if (value == FShortCut) return;
  FShortCut = value;
  Changed(false);
}

void TMenuItem::SetHint(const AnsiString& value) {
  FHint = value;
  Changed(false);
}

TBasicAction* TMenuItem::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TMenuItem::SetAction(TBasicAction* value) {
  LinkClientAction<TMenuActionLink>(this, FActionLink, value);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The link is dropped when its action is freed.
  if (Operation == opRemove && FActionLink && AComponent == FActionLink->Action()) FActionLink.reset();
}

void TMenuItem::InitiateAction() {
  if (FActionLink) FActionLink->Update();
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  // AutoCheck toggles only items without an action; a linked item's check state comes back through
  // the link. OnClick takes precedence over the action.
  if (FAutoCheck && !FActionLink) SetChecked(!FChecked);
  if (OnClick)
    OnClick(this);
  else if (FActionLink && FActionLink->Action())
    FActionLink->Execute(this);
}

// ---- TMenu
// --------------------------------------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<TImpl>()) {
  // The root item is owned by the menu component, and FMenu ties the root back to its menu so that
  // changes anywhere in the tree reach this menu.
  FItems = new TMenuItem(this);
  FItems->FMenu = this;
}

TMenu::~TMenu() {
  // The items go first, while the menu can still be told nothing: they no longer belong to it.
  FItems->FMenu = nullptr;
  delete FItems;
  FItems = nullptr;
  ClearBuilt(*FImpl);
  delete FImpl->Bar;
}

void TMenu::SetImages(TCustomImageList* value) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = value;
  if (value) value->FreeNotification(this);
  // A new image list affects every icon, so it is reported as a structural change. TMenu's own
  // handler ignores structural changes; TMainMenu rebuilds its bar.
  ItemChanged(FItems, true);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

void TMenu::ItemChanged(TMenuItem* item, bool structure) {
  // Popup menus are built fresh for each showing, so only the look of existing actions is
  // refreshed here.
  if (structure) return;
  auto it = FImpl->Actions.find(item);
  if (it != FImpl->Actions.end() && it->second) Look(it->second, item, FImages);
}

TMenuItem* TMenu::FindItem(int value, TFindItemKind kind) const {
  // Only shortcut lookup is supported. The search is depth-first in item order, and an invisible
  // item hides its whole subtree.
  if (kind != fkShortCut || value == 0) return nullptr;
  std::function<TMenuItem*(TMenuItem*)> walk = [&](TMenuItem* parent) -> TMenuItem* {
    for (int i = 0; i < parent->Count(); ++i) {
      TMenuItem* item = parent->Items(i);
      if (!item->Visible()) continue;
      if (item->ShortCut() == value) return item;
      if (TMenuItem* found = walk(item)) return found;
    }
    return nullptr;
  };
  return walk(FItems);
}

bool TMenu::IsShortCut(TMessage& message) {
  TShortCut sc = ShortCutFromMessage(message);
  TMenuItem* item = FindItem(sc, fkShortCut);
  if (!item) return false;
  // The action is updated first so it can set Enabled before the check. A disabled item or
  // ancestor leaves the key unhandled.
  item->InitiateAction();
  for (TMenuItem* p = item; p && p != FItems; p = p->Parent())
    if (!p->Enabled()) return false;
  item->Click();
  return true;
}

// ---- TMainMenu
// ------------------------------------------------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {
  // The hooks are installed by every main menu's construction. A form that owns this menu gets it
  // only if it has no menu yet.
  SetFormMenuShortCutHook([](TCustomForm* form, TMessage& m) {
    TMainMenu* menu = GetFormMenu(form);
    return menu && menu->IsShortCut(m);
  });
  InstallShortCutDispatch(this);
  if (auto* form = dynamic_cast<TCustomForm*>(AOwner); form && !GetFormMenu(form)) SetFormMenu(form, this);
}

TMainMenu::~TMainMenu() { Detach(); }

TMainMenu* GetFormMenu(const TCustomForm* form) {
  auto it = FormMenus().find(form);
  return it == FormMenus().end() ? nullptr : it->second;
}

void SetFormMenu(TCustomForm* form, TMainMenu* menu) {
  // Passing a null menu only detaches the form's current menu. A menu moving from another form is
  // detached from that form first.
  if (!form || GetFormMenu(form) == menu) return;
  if (TMainMenu* old = GetFormMenu(form)) old->Detach();
  if (menu) {
    menu->Detach();
    menu->Attach(form);
  }
}

void TMainMenu::Attach(TCustomForm* form) {
  // The client size is taken before and restored after, so the window grows by the bar's height
  // instead of losing client area.
  int cw = form->ClientWidth(), ch = form->ClientHeight();
  FForm = form;
  form->FreeNotification(this);
  FormMenus()[form] = this;
  FOldWindowProc = form->WindowProc;
  // The form's previous window procedure is kept and called first by Subclassed.
  form->WindowProc = [this](TMessage& m) { Subclassed(m); };
  TUiInternals::NonClientChanged(form);
  if (form->HandleAllocated()) {
    HWND h = form->Handle();
    TRect nc = TUiInternals::NonClient(form);
    h->NC = QMargins(nc.Left, nc.Top, nc.Right, nc.Bottom);
    h->LayoutNonClient();
    // A window that already exists gets a WM_CREATE sent here so the bar is built now; otherwise
    // the real WM_CREATE builds it.
    TMessage create{WM_CREATE, 0, 0, 0};
    Subclassed(create);
  }
  form->SetClientSize(cw, ch);
  form->Realign();
}

void TMainMenu::Detach() {
  if (!FForm) return;
  TCustomForm* form = FForm;
  int cw = form->ClientWidth(), ch = form->ClientHeight();
  ClearBuilt(*FImpl);
  delete FImpl->Bar;
  FImpl->Bar = nullptr;
  // While the form is being destroyed, its window procedure is not restored and no layout is done.
  if (!form->ComponentState().Contains(csDestroying)) {
    form->WindowProc = FOldWindowProc;
    form->RemoveFreeNotification(this);
  }
  FOldWindowProc = nullptr;
  FormMenus().erase(form);
  FForm = nullptr;
  if (form->ComponentState().Contains(csDestroying)) return;
  TUiInternals::NonClientChanged(form);
  if (form->HandleAllocated()) {
    HWND h = form->Handle();
    TRect nc = TUiInternals::NonClient(form);
    h->NC = QMargins(nc.Left, nc.Top, nc.Right, nc.Bottom);
    h->LayoutNonClient();
  }
  form->SetClientSize(cw, ch);
  form->Realign();
}

void TMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FForm) {
    ClearBuilt(*FImpl);
    // The bar is forgotten, not deleted.
    FImpl->Bar = nullptr;  // goes with the form's window
    FormMenus().erase(FForm);
    FForm = nullptr;
    FOldWindowProc = nullptr;
  }
}

void TMainMenu::Subclassed(TMessage& message) {
  if (FOldWindowProc) FOldWindowProc(message);
  if (!FForm) return;
  switch (message.Msg) {
    case WM_NCCALCSIZE:
      // The client area starts one bar height lower, leaving the strip above it for the bar.
      if (auto* r = LParamToPtr<TRect>(message.LParam)) r->Top += MenuBarHeight();
      break;
    case WM_CREATE:
      // The bar is built only once, then falls through to be placed.
      if (!FImpl->Bar && FForm->HandleAllocated()) {
        auto* bar = new TMenuBarWidget(FForm->WindowHandle()->Widget);
        bar->setNativeMenuBar(false);
        bar->setFocusPolicy(Qt::NoFocus);
        FImpl->Bar = bar;
        ClearBuilt(*FImpl);
        Build(this, *FImpl, bar, Items(), true);
        bar->show();
      }
      [[fallthrough]];
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      if (FImpl->Bar && FForm->HandleAllocated()) {
        HWND h = FForm->WindowHandle();
        int height = MenuBarHeight();
        // Example: a widget 400 wide with left and right margins of 4, a top margin of 50 and a
        // bar height of 22 puts the bar at (4, 28), sized 392 by 22.
        FImpl->Bar->setGeometry(h->NC.left(), h->NC.top() - height,
                                std::max(0, h->Widget->width() - h->NC.left() - h->NC.right()), height);
        FImpl->Bar->raise();
      }
      break;
    case WM_SYSCOMMAND:
      // From the keyboard: the first title lit, or the light put out when one is lit.
      if ((message.WParam & 0xFFF0) == SC_KEYMENU && FImpl->Bar && FImpl->Bar->isVisible()) {
        if (FImpl->Bar->Lit()) {
          FImpl->Bar->SetLit(nullptr);
        } else {
          const QList<QAction*> titles = FImpl->Bar->Titles();
          if (!titles.isEmpty() && FForm->Enabled()) FImpl->Bar->SetLit(titles.first());
        }
      }
      break;
  }
}

void TMainMenu::OpenTitle(TMenuItem* item) {
  auto it = FImpl->Actions.find(item);
  if (it == FImpl->Actions.end() || !it->second) return;
  // A title with children opens. A childless title acts as a command: the light goes out, its
  // action is updated, and it is clicked.
  if (item->Count() > 0) {
    FImpl->Bar->Open(it->second);
    return;
  }
  FImpl->Bar->SetLit(nullptr);
  item->InitiateAction();
  item->Click();
}

void TMainMenu::BarKey(Word key) {
  TMenuBarWidget* bar = FImpl->Bar;
  QAction* lit = bar->Lit();
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      // Left and Right are swapped in a right-to-left layout.
      bar->SetLit(bar->Neighbour(lit, (key == VK_RIGHT) != bar->isRightToLeft() ? 1 : -1));
      return;
    case VK_HOME:
    case VK_END: {
      const QList<QAction*> titles = bar->Titles();
      if (!titles.isEmpty()) bar->SetLit(key == VK_HOME ? titles.first() : titles.last());
      return;
    }
    case VK_DOWN:
    case VK_UP:
    case VK_RETURN: {
      TMenuItem* item = ItemOfAction(*FImpl, lit);
      if (!item || !item->Enabled()) return;
      // Up opens with the last item lit. Return on a childless title runs it; Down or Up on such a
      // title does nothing.
      if (item->Count() > 0)
        bar->Open(lit, key == VK_UP);
      else if (key == VK_RETURN)
        OpenTitle(item);
      return;
    }
    case VK_ESCAPE:
    case VK_F10:
      bar->SetLit(nullptr);
      return;
  }
  // A title's accelerator opens it, as with Alt; other keys do nothing while a title is lit.
  for (int i = 0; i < Items()->Count(); ++i) {
    TMenuItem* item = Items()->Items(i);
    const char accel = AccelOf(item->Caption());
    // AccelKey maps the caption's character to the key code it is compared with.
    if (accel && item->Visible() && item->Enabled() && AccelKey(accel) == key) {
      OpenTitle(item);
      return;
    }
  }
}

void TMainMenu::ItemChanged(TMenuItem* item, bool structure) {
  if (!structure) {
    TMenu::ItemChanged(item, false);
    return;
  }
  // Structural changes only take effect once a bar exists, and only one rebuild is queued however
  // many changes arrive.
  if (!FImpl->Bar || FImpl->RebuildQueued) return;
  // Rebuilt after the current event: an item's own click may change the items.
  FImpl->RebuildQueued = true;
  QPointer<TMenuBarWidget> bar = FImpl->Bar;
  // The bar is the timer's context and is checked again when the timer fires, so a destroyed bar
  // is never rebuilt.
  QTimer::singleShot(0, bar, [this, bar] {
    if (!bar) return;
    FImpl->RebuildQueued = false;
    ClearBuilt(*FImpl);
    Build(this, *FImpl, bar, Items(), true);
  });
}

bool TMainMenu::IsShortCut(TMessage& message) {
  // Only key-down messages are routed to a lit bar.
  const bool down = message.Msg == CN_KEYDOWN || message.Msg == CN_SYSKEYDOWN || message.Msg == WM_KEYDOWN ||
                    message.Msg == WM_SYSKEYDOWN;
  // While a title is lit every key is the bar's.
  if (down && FImpl->Bar && FImpl->Bar->Lit()) {
    BarKey(LoWord(message.WParam));
    return true;
  }
  bool alt = message.Msg == CN_SYSKEYDOWN || message.Msg == WM_SYSKEYDOWN;
  if (alt && FImpl->Bar) {
    Word key = LoWord(message.WParam);
    for (int i = 0; i < Items()->Count(); ++i) {
      TMenuItem* item = Items()->Items(i);
      char accel = AccelOf(item->Caption());
      if (!accel || !item->Visible() || !item->Enabled()) continue;
      if (AccelKey(accel) != key) continue;
      auto it = FImpl->Actions.find(item);
      // An accelerator opens a title only if that title has a built action; otherwise the search
      // goes on.
      if (it == FImpl->Actions.end() || !it->second) continue;
      OpenTitle(item);
      return true;
    }
  }
  return TMenu::IsShortCut(message);
}

// ---- TPopupMenu
// ----------------------------------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {
  SetPopupMenuHook([](TPopupMenu* menu, TControl* control, int x, int y) {
    // Menus with AutoPopup off ignore the hook.
    if (!menu->AutoPopup()) return;
    menu->SetPopupComponent(control);
    menu->Popup(x, y);
  });
}

void TPopupMenu::SetPopupComponent(TComponent* value) {
  if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = value;
  if (value) value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::Popup(int x, int y) {
  // OnPopup runs first, so it can change the items before their actions are updated. The chosen
  // item is clicked only after the menu has closed.
  if (OnPopup) OnPopup(this);
  std::function<void(TMenuItem*)> update = [&](TMenuItem* parent) {
    for (int i = 0; i < parent->Count(); ++i) {
      parent->Items(i)->InitiateAction();
      update(parent->Items(i));
    }
  };
  update(Items());
  TMenuItem* chosen = PopupService()->Popup(*this, x, y);
  if (chosen) chosen->Click();
}

TMenuPopupService* SetMenuPopupService(TMenuPopupService* service) {
  // The previous service is returned so the caller can put it back.
  TMenuPopupService* previous = gPopupService;
  gPopupService = service;
  return previous;
}

// Installed for the object's lifetime. The destructor restores the previous service, so nested
// instances must end in reverse order.
TScriptedMenuPopups::TScriptedMenuPopups() : FPrevious(SetMenuPopupService(this)) {}
TScriptedMenuPopups::~TScriptedMenuPopups() { SetMenuPopupService(FPrevious); }

TMenuItem* TScriptedMenuPopups::Popup(TPopupMenu& menu, int x, int y) {
  TShown shown{&menu, x, y, {}, {}};
  // Only the visible top-level items are recorded: captions have hotkey markers stripped, and
  // separators are recorded as "-".
  for (int i = 0; i < menu.Items()->Count(); ++i) {
    TMenuItem* item = menu.Items()->Items(i);
    if (!item->Visible()) continue;
    shown.Captions.push_back(item->IsLine() ? AnsiString("-") : StripHotkey(item->Caption()));
    shown.Enabled.push_back(item->Enabled());
  }
  FShown.push_back(shown);
  // With no picks left, the popup is dismissed. A pick is used up even when it names no item, or
  // an item that is disabled or hidden, in which case null is returned.
  if (FPicks.empty()) return nullptr;
  AnsiString pick = FPicks.front();
  FPicks.erase(FPicks.begin());
  TMenuItem* item = menu.Items()->Find(pick);
  return item && item->Enabled() && item->Visible() ? item : nullptr;
}
