/*
 * Implements a page control whose tabs are a Qt tab bar, a status bar of panels, and tool buttons
 * laid out by a tool bar. A TTabSheet joins a TPageControl through its parent, and the page
 * control keeps FPages in order and shows only FActivePage. UpdateTabs rebuilds the bar from the
 * pages whose tabs are visible, and TImpl::Shown maps each bar index back to its page. Presses on
 * the bar are intercepted and routed through UserSelect, so OnChanging can veto them. Each
 * TToolButton registers with the TToolBar it is parented to, and the bar places the visible
 * buttons in rows in AlignControls.
 */
#include "framework/ui/ComCtrls.h"

#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTabBar>

#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/Menus.h"
#include "framework/ui/UiSetQt.h"
#include "framework/ui/WinApi.h"

using namespace uiset;

namespace {

// The inset of the page area inside the tab control's frame, before TCM_ADJUSTRECT.
constexpr int kFrameInset = 4;

// Measured once, with a throwaway bar holding one tab, and cached. TabHeight uses this value until
// the control's own bar exists (after WM_CREATE).
int ProbeTabHeight() {
  static int height = [] {
    qtui::EnsureApplication();
    QTabBar probe;
    probe.addTab(QStringLiteral("Xy"));
    return probe.sizeHint().height();
  }();
  return height;
}

// Draws the image onto a fuchsia-filled bitmap, then makes every fuchsia pixel fully transparent;
// the alpha is ignored in the comparison. A missing list or an index out of range gives an empty
// icon.
QIcon ListIcon(TCustomImageList* images, int index) {
  if (!images || index < 0 || index >= images->Count()) return QIcon();
  TBitmap bmp(images->Width(), images->Height());
  bmp.Canvas()->Brush()->SetColor(clFuchsia);
  bmp.Canvas()->FillRect(Rect(0, 0, images->Width(), images->Height()));
  images->Draw(bmp.Canvas(), 0, 0, index);
  QImage img = qtui::BitmapImage(&bmp).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) | 0xFF000000u) == qRgb(255, 0, 255)) img.setPixel(x, y, 0);
  return QIcon(QPixmap::fromImage(img));
}

}  // namespace

// ---- TTabSheet
// -----------------------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle << csAcceptsControls;
  SetAlign(alClient);
  // A sheet stays hidden until its page control makes it the active page.
  SetVisible(false);
}

// Leaving the page control first keeps FPages free of a pointer to a destroyed sheet.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* value) {
  if (value == FPageControl) return;
  if (FPageControl) FPageControl->RemovePage(this);
  TWinControl::SetParent(value);
  // InsertPage appends the sheet, so a sheet that changes page control always becomes the last
  // page.
  if (value) value->InsertPage(this);
}

void TTabSheet::SetParent(TWinControl* AParent) {
  auto* pc = dynamic_cast<TPageControl*>(AParent);
  // Both joining and leaving a page control go through SetPageControl. When the sheet moves to an
  // ordinary parent, SetPageControl first sets a null parent, and the call below then sets the
  // real one.
  if (pc || FPageControl) {
    SetPageControl(pc);
    if (!pc) TWinControl::SetParent(AParent);
    return;
  }
  TWinControl::SetParent(AParent);
}

int TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  auto& v = FPageControl->FPages;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TTabSheet::SetPageIndex(int value) {
  if (!FPageControl) return;
  auto& v = FPageControl->FPages;
  std::erase(v, this);
  // The clamp applies to the list after removal. With three pages, SetPageIndex(10) makes the page
  // last (index 2), and a negative value makes it first.
  value = std::clamp(value, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + value, this);
  FPageControl->UpdateTabs();
}

void TTabSheet::SetTabVisible(bool value) {
  if (value == FTabVisible) return;
  FTabVisible = value;
  if (FPageControl) FPageControl->UpdateTabs();
}

// The position among tab-visible pages only. With the second of three pages hidden, the third page
// has PageIndex 2 and TabIndex 1.
int TTabSheet::TabIndex() const {
  if (!FPageControl || !FTabVisible) return -1;
  auto tabs = FPageControl->VisibleTabs();
  auto it = std::find(tabs.begin(), tabs.end(), this);
  return it == tabs.end() ? -1 : static_cast<int>(it - tabs.begin());
}

void TTabSheet::SetImageIndex(int value) {
  FImageIndex = value;
  if (FPageControl) FPageControl->UpdateTabs();
}

void TTabSheet::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_TEXTCHANGED:
      TWinControl::Dispatch(Message);
      if (FPageControl) FPageControl->UpdateTabs();
      return;
    case CM_VISIBLECHANGED:
      TWinControl::Dispatch(Message);
      // Runs after the base handling. A nonzero WParam is treated as shown, zero as hidden.
      if (Message.WParam && OnShow) OnShow(this);
      if (!Message.WParam && OnHide) OnHide(this);
      return;
  }
  TWinControl::Dispatch(Message);
}

// ---- TPageControl
// ----------------------------------------------------------------------------------------------

struct TPageControl::TImpl {
  // A QPointer, so it reads as null once the widget is gone.
  QPointer<QTabBar> Bar;
  std::vector<TTabSheet*> Shown;  // the pages of the bar's tabs
};

// The tab bar acts on nothing by itself: a press on a tab asks the page control, which changes
// the page (and the bar's current tab) only when OnChanging allows.
class TTabBarWatcher : public QObject {
 public:
  explicit TTabBarWatcher(TPageControl* control) : FControl(control) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* bar = qobject_cast<QTabBar*>(watched);
    if (!bar) return false;
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        // A press of any other button is swallowed and does nothing.
        if (me->button() != Qt::LeftButton) return true;
        int index = bar->tabAt(me->position().toPoint());
        auto& shown = FControl->FImpl->Shown;
        if (index >= 0 && index < static_cast<int>(shown.size())) {
          TTabSheet* page = shown[index];
          FromSignal([this, page] { FControl->UserSelect(page); });
        }
        return true;
      }
      // Releases, the wheel and keys are swallowed too, so the bar never changes its current tab
      // by itself.
      case QEvent::MouseButtonRelease:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        return true;
      default:
        return false;
    }
  }

 private:
  TPageControl* FControl;
};

// The tab bar of a page control. While the control draws its tabs itself (TCS_OWNERDRAWFIXED) the
// bar's painting is the control's; otherwise the platform's.
class TPageTabBar : public QTabBar {
 public:
  TPageTabBar(TPageControl* control, QWidget* parent) : QTabBar(parent), FControl(control) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!FControl->OwnerDrawsTabs()) {
      QTabBar::paintEvent(e);
      return;
    }
    QPainter painter(this);
    // The owner drawing gets a device context over the bar's painter at 96 DPI. The context is
    // deleted once the tabs are drawn.
    HDC dc = CreatePainterDC(&painter, this, 96, 96);
    FromSignal([this, dc] { FControl->DrawOwnerTabs(dc); });
    DeleteDC(dc);
  }

 private:
  TPageControl* FControl;
};

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner), FImpl(std::make_unique<TImpl>()) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  SetColor(clBtnFace);
  SetParentColor(false);
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

TPageControl::~TPageControl() {
  // The pages are detached through a copy, and without RemovePage, so a dying control runs no
  // UpdateTabs.
  for (TTabSheet* page : std::vector<TTabSheet*>(FPages)) page->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
  delete FImpl->Bar;
}

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FPages[index];
}

void TPageControl::InsertPage(TTabSheet* page) {
  FPages.push_back(page);
  page->FPageControl = this;
  // So that the page's destruction reaches Notification and removes it from FPages.
  page->FreeNotification(this);
  page->SetVisible(false);
  UpdateTabs();
}

void TPageControl::RemovePage(TTabSheet* page) {
  std::erase(FPages, page);
  page->FPageControl = nullptr;
  // After this, no page is active until one is set.
  if (FActivePage == page) {
    // The page that follows it (or the one before) takes its place.
    FActivePage = nullptr;
    page->SetVisible(false);
  }
  UpdateTabs();
}

void TPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  // The page is removed only while it still belongs to this control.
  if (auto* page = dynamic_cast<TTabSheet*>(AComponent); page && page->FPageControl == this) RemovePage(page);
}

std::vector<TTabSheet*> TPageControl::VisibleTabs() const {
  std::vector<TTabSheet*> tabs;
  for (TTabSheet* p : FPages)
    if (p->TabVisible()) tabs.push_back(p);
  return tabs;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A page of another control is ignored. Null is allowed and leaves no page active.
  if (page && page->FPageControl != this) return;
  if (page == FActivePage) return;
  TTabSheet* old = FActivePage;
  TCustomForm* keyboardForm = nullptr;
  if (old) {
    if (TCustomForm* form = GetParentForm(this)) {
      TWinControl* focused = form->ActiveControl();
      // If the focus is on the page being put away, the form loses it before the page is hidden.
      // keyboardForm remembers the form so the focus can move to the page control below.
      if (focused && (focused == old || old->ContainsControl(focused))) {
        form->DefocusControl(old, false);
        keyboardForm = form;
      }
    }
  }
  FActivePage = page;
  if (page) {
    page->SetVisible(true);
    page->BringToFront();
  }
  if (old) old->SetVisible(false);
  UpdateTabs();
  // The keyboard that was on the page put away stays with the page control, so that the next
  // Ctrl+Tab turns the page again and the arrows go on through the tabs.
  if (keyboardForm && !keyboardForm->ActiveControl() && CanFocus()) keyboardForm->SetActiveControl(this);
}

int TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int value) {
  // An index out of range leaves no page active.
  SetActivePage(value >= 0 && value < PageCount() ? FPages[value] : nullptr);
}

int TPageControl::TabIndex() const { return FActivePage ? FActivePage->TabIndex() : -1; }

void TPageControl::SetTabIndex(int value) {
  auto tabs = VisibleTabs();
  // Unlike SetActivePageIndex, an index out of range changes nothing.
  if (value >= 0 && value < static_cast<int>(tabs.size())) SetActivePage(tabs[value]);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
  int count = PageCount();
  if (count == 0) return nullptr;
  int start = current ? current->PageIndex() : -1;
  // With no starting page, the first step lands on page 0 going forward, or on the last page going
  // back. The search makes count steps, so it can return current itself when it is the only page
  // that qualifies. It returns null when checkTabVisible is set and no tab is visible.
  if (start < 0) start = goForward ? count - 1 : 0;
  int i = start;
  for (int n = 0; n < count; ++n) {
    i = goForward ? (i + 1) % count : (i + count - 1) % count;
    TTabSheet* p = FPages[i];
    if (!checkTabVisible || p->TabVisible()) return p;
  }
  return nullptr;
}

bool TPageControl::CanChange() {
  bool allow = true;
  // A handler sets allow to false to keep the current page.
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TPageControl::Change() {
  if (OnChange) OnChange(this);
}

// Returns true only when the page changed. OnChange fires only here, not on SetActivePage.
bool TPageControl::UserSelect(TTabSheet* page) {
  if (!page || page == FActivePage || page->FPageControl != this) return false;
  if (!CanChange()) {
    UpdateTabs();  // the bar shows the old page's tab again
    return false;
  }
  SetActivePage(page);
  Change();
  return true;
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  TTabSheet* next = FindNextPage(FActivePage, goForward, checkTabVisible);
  // Leaves the page alone when the search comes back to the active page.
  if (next && next != FActivePage) UserSelect(next);
}

void TPageControl::SetStyle(TTabStyle value) {
  FStyle = value;
  UpdateTabs();
}

void TPageControl::SetImages(TCustomImageList* value) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = value;
  if (value) value->FreeNotification(this);
  UpdateTabs();
}

int TPageControl::TabHeight() const {
  bool any = false;
  // With no visible tab the bar takes no room.
  for (TTabSheet* p : FPages) any = any || p->TabVisible();
  if (!any) return 0;
  if (FImpl->Bar) return FImpl->Bar->sizeHint().height();
  return ProbeTabHeight();
}

void TPageControl::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  // With a tab height of 24, a client of 0,0,289,193 gives a page area of 4,28,285,189.
  // TCM_ADJUSTRECT then lets a message handler change the rectangle; this control's own handler
  // leaves it as it is.
  Rect.Top += TabHeight();
  InflateRect(Rect, -kFrameInset, -kFrameInset);
  Perform(TCM_ADJUSTRECT, 0, PtrToLParam(&Rect));
}

TRect TPageControl::DisplayRect() {
  TRect r = ClientRect();
  AdjustClientRect(r);
  return r;
}

int TPageControl::IndexOfTabAt(int X, int Y) const {
  if (!FImpl->Bar) return -1;
  // The coordinates are passed to the bar as they are. Before the bar exists the result is -1.
  return FImpl->Bar->tabAt(QPoint(X, Y));
}

TRect TPageControl::TabRect(int tabIndex) const {
  if (!FImpl->Bar || tabIndex < 0 || tabIndex >= FImpl->Bar->count()) return TRect{};
  return qtui::FromQ(FImpl->Bar->tabRect(tabIndex));
}

void TPageControl::UpdateTabs() {
  std::vector<TTabSheet*> tabs = VisibleTabs();
  FImpl->Shown = tabs;
  if (QTabBar* bar = FImpl->Bar) {
    // Signals are blocked while the tabs are rebuilt, so removing and adding tabs emits no
    // signals. Shown is updated first, so the watcher and DrawOwnerTabs always map indices against
    // the tabs now on the bar.
    QSignalBlocker block(bar);
    while (bar->count() > 0) bar->removeTab(bar->count() - 1);
    for (TTabSheet* p : tabs) bar->addTab(ListIcon(FImages, p->ImageIndex()), QtCaption(p->Caption()));
    auto it = std::find(tabs.begin(), tabs.end(), FActivePage);
    // When the active page has no visible tab, the bar's current index is not set here.
    if (it != tabs.end()) bar->setCurrentIndex(static_cast<int>(it - tabs.begin()));
    bar->setDocumentMode(FStyle != tsTabs);
    bar->setDrawBase(FStyle == tsTabs);
    bar->setVisible(!tabs.empty());
    ApplyLook(bar, this, false);
    // The geometry needs the window's non-client offsets, so it waits for the handle. WM_SIZE and
    // WM_WINDOWPOSCHANGED place the bar from then on.
    if (HandleAllocated()) {
      HWND h = WindowHandle();
      bar->setGeometry(h->NC.left(), h->NC.top(), std::max(0, ClientWidth()), TabHeight());
    }
  }
  // Realign is needed because a change in tab height moves the page area.
  Realign();
  Invalidate();
}

bool TPageControl::OwnerDrawsTabs() const {
  return HandleAllocated() && (WindowHandle()->Style & TCS_OWNERDRAWFIXED) != 0;
}

void TPageControl::DrawOwnerTabs(HDC dc) {
  const std::vector<TTabSheet*> tabs = FImpl->Shown;
  // The smaller of the two counts, so a bar and a Shown list that disagree never index past either
  // one.
  const int count = FImpl->Bar ? std::min(FImpl->Bar->count(), static_cast<int>(tabs.size())) : 0;
  const int active = TabIndex();
  std::vector<int> order;
  for (int i = 0; i < count; ++i)
    if (i != active) order.push_back(i);
  // The active tab is drawn last, so its frame lies over its neighbours'.
  if (active >= 0 && active < count) order.push_back(active);
  for (int i : order) {
    const bool selected = i == active;
    TRect frame = TabRect(i);
    // The tabs behind stand lower than the active one, as on the platform.
    if (!selected) frame.Top += 2;
    const int saved = SaveDC(dc);
    DrawEdge(dc, frame, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    SelectObject(dc, Font()->Handle());
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    TDrawItemStruct item;
    item.CtlType = ODT_TAB;
    item.itemID = static_cast<UINT>(i);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = selected ? static_cast<UINT>(ODS_SELECTED) : 0u;
    item.hwndItem = WindowHandle();
    item.hDC = dc;
    item.rcItem = Rect(frame.Left + 2, frame.Top + 2, frame.Right - 2, frame.Bottom);
    // The page pointer travels in itemData; the default CN_DRAWITEM handler reads it back to draw
    // the caption.
    item.itemData = reinterpret_cast<std::uintptr_t>(tabs[i]);
    // The device context's state is restored whether the draw handler returns or throws.
    try {
      Perform(CN_DRAWITEM, 0, PtrToLParam(&item));
    } catch (...) {
      RestoreDC(dc, saved);
      throw;
    }
    RestoreDC(dc, saved);
  }
}

void TPageControl::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  TRect frame = ClientRect();
  frame.Top += TabHeight();
  // The frame starts below the tabs and is drawn only while the control has pages.
  if (!FPages.empty()) DrawEdge(c->Handle(), frame, EDGE_RAISED, BF_RECT | BF_SOFT);
}

void TPageControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE: {
      TCustomControl::Dispatch(Message);
      // The bar is created as a child of the widget that the base handling has just made.
      auto* bar = new TPageTabBar(this, WindowHandle()->Widget);
      // The bar never takes focus, so the keyboard stays with the page control.
      bar->setFocusPolicy(Qt::NoFocus);
      bar->setUsesScrollButtons(true);
      bar->setExpanding(false);
      auto* watcher = new TTabBarWatcher(this);
      // Parented to the bar, so the watcher is deleted together with it.
      watcher->setParent(bar);
      bar->installEventFilter(watcher);
      FImpl->Bar = bar;
      UpdateTabs();
      return;
    }
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      TCustomControl::Dispatch(Message);
      if (FImpl->Bar && HandleAllocated()) {
        HWND h = WindowHandle();
        FImpl->Bar->setGeometry(h->NC.left(), h->NC.top(), std::max(0, ClientWidth()), TabHeight());
      }
      return;
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS;
      return;
    case CM_DIALOGKEY: {
      Word key = LoWord(Message.WParam);
      TCustomForm* form = GetParentForm(this);
      TWinControl* focused = form ? form->ActiveControl() : nullptr;
      bool inside = focused && (focused == this || ContainsControl(focused));
      // Ctrl+Tab turns to the next page and Ctrl+Shift+Tab to the previous one. This happens only
      // while the focus is on the control or inside it, and a result of 1 marks the key as taken.
      if (key == VK_TAB && GetKeyState(VK_CONTROL) < 0 && inside) {
        SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_KEYDOWN:
      if (Focused()) {
        Word key = LoWord(Message.WParam);
        if (key == VK_LEFT || key == VK_RIGHT) {
          // Left and right arrows turn the page only when DoKeyDown returns false.
          if (!DoKeyDown(Message)) SelectNextPage(key == VK_RIGHT);
          return;
        }
      }
      break;
    case TCM_ADJUSTRECT:
      Message.Result = 0;
      return;
    // The default drawing for tabs that a CN_DRAWITEM handler leaves to the control.
    case CN_DRAWITEM: {
      // A tab drawn by the owner that does not draw it: the control's colour and the caption.
      auto* item = LParamToPtr<TDrawItemStruct>(Message.LParam);
      auto* page = item ? reinterpret_cast<TTabSheet*>(item->itemData) : nullptr;
      if (!page) return;
      HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
      FillRect(item->hDC, item->rcItem, brush);
      DeleteObject(brush);
      SetBkMode(item->hDC, TRANSPARENT);
      TRect r = item->rcItem;
      DrawText(item->hDC, page->Caption(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      return;
    }
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(Message);
      // A new font can change the tab height and the captions' widths.
      UpdateTabs();
      return;
  }
  TCustomControl::Dispatch(Message);
}

// ---- TStatusBar
// ------------------------------------------------------------------------------------------------

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

void TStatusPanel::SetText(const AnsiString& value) {
  // An unchanged text triggers no Changed call.
  if (value == FText) return;
  FText = value;
  Changed(false);
}

void TStatusPanel::SetWidth(int value) {
  FWidth = value;
  Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment value) {
  FAlignment = value;
  Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
  FBevel = value;
  Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle value) {
  FStyle = value;
  Changed(false);
}

TStatusPanels::TStatusPanels(TStatusBar* bar) : TCollection(ItemClassOf<TStatusPanel>()), FBar(bar) {}

// Any change to a panel repaints the whole bar.
void TStatusPanels::Update(TCollectionItem*) { FBar->Invalidate(); }

TStatusBar::TStatusBar(TComponent* AOwner)
    : TCustomControl(AOwner), FPanels(std::make_unique<TStatusPanels>(this)) {
  FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  SetColor(clBtnFace);
  SetParentColor(false);
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool value) {
  FSimplePanel = value;
  Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& value) {
  FSimpleText = value;
  Invalidate();
}

void TStatusBar::SetSizeGrip(bool value) {
  FSizeGrip = value;
  Invalidate();
}

TRect TStatusBar::PanelRect(int index) const {
  int x = 0;
  for (int i = 0; i < FPanels->Count(); ++i) {
    int w = FPanels->Items(i)->Width();
    // The last panel reaches the right edge whatever its width.
    bool last = i == FPanels->Count() - 1;
    if (last) w = std::max(0, ClientWidth() - x);
    // Panels other than the last are drawn 2 pixels narrower, which leaves a gap. With widths 50,
    // 80 and 50 in a client 300 wide, the rectangles are 0..48, 50..128 and 130..300. An index out
    // of range gives an empty rectangle.
    if (i == index) return Rect(x, 2, x + w - (last ? 0 : 2), ClientHeight());
    x += w;
  }
  return TRect{};
}

void TStatusBar::DrawPanel(TStatusPanel* Panel, const TRect& Rect) {
  if (OnDrawPanel) OnDrawPanel(this, Panel, Rect);
}

void TStatusBar::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  c->SetFont(Font());
  HDC dc = c->Handle();
  // Draws the bevel, then the text inset by 2 and 1 pixels, cut with an ellipsis, over a clear
  // brush. The solid brush is put back afterwards for what follows.
  auto panel = [&](TRect r, TStatusPanelBevel bevel, const AnsiString& text, TAlignment align) {
    if (bevel != pbNone) {
      TRect e = r;
      DrawEdge(dc, e, bevel == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    InflateRect(r, -2, -1);
    c->Brush()->SetStyle(bsClear);
    unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    flags |= align == taRightJustify ? DT_RIGHT : align == taCenter ? DT_CENTER : DT_LEFT;
    DrawText(dc, text, r, flags);
    c->Brush()->SetStyle(bsSolid);
  };
  if (FSimplePanel) {
    panel(Rect(0, 2, ClientWidth(), ClientHeight()), pbLowered, FSimpleText, taLeftJustify);
  } else {
    for (int i = 0; i < FPanels->Count(); ++i) {
      TStatusPanel* p = FPanels->Items(i);
      TRect r = PanelRect(i);
      // An owner-drawn panel gets its bevel here, and OnDrawPanel receives the rectangle 1 pixel
      // inside it.
      if (p->Style() == psOwnerDraw) {
        TRect e = r;
        if (p->Bevel() != pbNone)
          DrawEdge(dc, e, p->Bevel() == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        InflateRect(r, -1, -1);
        DrawPanel(p, r);
      } else {
        panel(r, p->Bevel(), p->Text(), p->Alignment());
      }
    }
  }
  if (FSizeGrip) {
    int w = ClientWidth(), h = ClientHeight();
    // Three diagonal lines, 4, 8 and 12 pixels from the bottom-right corner.
    for (int k = 0; k < 3; ++k) {
      c->Pen()->SetColor(clBtnShadow);
      int d = 4 + 4 * k;
      c->MoveTo(w - d, h - 1);
      c->LineTo(w - 1, h - d);
    }
  }
}

// ---- TToolButton
// ----------------------------------------------------------------------------------------------

class TToolButtonActionLink : public TBasicActionLink {
 public:
  explicit TToolButtonActionLink(TToolButton* b) : TBasicActionLink(b), FButton(b) {}
  void SetCaption(const AnsiString& v) override { FButton->SetCaption(v); }
  // The action's Checked state shows as the button being down.
  void SetChecked(bool v) override { FButton->SetDown(v); }
  void SetEnabled(bool v) override { FButton->SetEnabled(v); }
  void SetHint(const AnsiString& v) override { FButton->SetHint(v); }
  void SetImageIndex(int v) override { FButton->SetImageIndex(v); }
  void SetVisible(bool v) override { FButton->SetVisible(v); }

 private:
  TToolButton* FButton;
};

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Clicks come from MouseUp (the arrow of a drop-down button is no click).
  FControlStyle = {csCaptureMouse, csDoubleClicks, csSetCaption};
  SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() {
  // The action link goes first, then the button leaves the bar's list, which holds pointers to its
  // buttons.
  FActionLink.reset();
  if (TToolBar* bar = ToolBar()) bar->RemoveButton(this);
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetParent(TWinControl* AParent) {
  TToolBar* old = ToolBar();
  // Setting the same parent again skips the remove and insert, so the button keeps its place in
  // the bar's order.
  if (old == AParent) {
    TGraphicControl::SetParent(AParent);
    return;
  }
  if (old) old->RemoveButton(this);
  TGraphicControl::SetParent(AParent);
  if (TToolBar* bar = ToolBar()) bar->InsertButton(this);
}

int TToolButton::Index() const {
  TToolBar* bar = ToolBar();
  if (!bar) return -1;
  for (int i = 0; i < bar->ButtonCount(); ++i)
    if (bar->Buttons(i) == this) return i;
  return -1;
}

void TToolButton::SetStyle(TToolButtonStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  // Separators keep their own width in AlignControls, so 8 is their default size.
  if (value == tbsSeparator || value == tbsDivider) SetWidth(8);
  if (TToolBar* bar = ToolBar()) bar->Relayout();
  Invalidate();
}

void TToolButton::SetDown(bool value) {
  if (value == FDown) return;
  FDown = value;
  // Putting a grouped check button down raises every other grouped check button on the bar. FDown
  // is set on them directly, so this does not recurse. Putting a button up changes no other
  // button.
  if (value && FGrouped && FStyle == tbsCheck)
    if (TToolBar* bar = ToolBar())
      for (int i = 0; i < bar->ButtonCount(); ++i) {
        TToolButton* b = bar->Buttons(i);
        if (b != this && b->FGrouped && b->FStyle == tbsCheck && b->FDown) {
          b->FDown = false;
          b->Invalidate();
        }
      }
  Invalidate();
}

void TToolButton::SetImageIndex(int value) {
  if (value == FImageIndex) return;
  FImageIndex = value;
  Invalidate();
}

void TToolButton::SetDropdownMenu(TPopupMenu* value) {
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = value;
  if (value) value->FreeNotification(this);
}

void TToolButton::SetWrap(bool value) {
  FWrap = value;
  if (TToolBar* bar = ToolBar()) bar->Relayout();
}

TBasicAction* TToolButton::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TToolButton::SetAction(TBasicAction* value) {
  LinkClientAction<TToolButtonActionLink>(this, FActionLink, value);
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDropdownMenu) FDropdownMenu = nullptr;
  if (FActionLink && AComponent == FActionLink->Action()) FActionLink.reset();
}

bool TToolButton::CheckMenuDropdown() {
  if (!FDropdownMenu) return false;
  TPoint p = ClientToScreen({0, Height()});
  FDropdownMenu->SetPopupComponent(this);
  FDropdownMenu->Popup(p.X, p.Y);
  return true;
}

void TToolButton::Click() {
  if (FStyle == tbsSeparator || FStyle == tbsDivider) return;
  if (FStyle == tbsCheck) {
    // A grouped check button without AllowAllUp stays down when clicked again.
    if (!FDown)
      SetDown(true);
    else if (!FGrouped || FAllowAllUp)
      SetDown(false);
  }
  // Only one handler runs: OnClick if set, otherwise the action, otherwise the drop-down menu.
  if (OnClick)
    OnClick(this);
  else if (FActionLink && FActionLink->Action())
    FActionLink->Execute(this);
  else if (FStyle == tbsDropDown)
    CheckMenuDropdown();
}

void TToolButton::Paint() {
  TCanvas* c = Canvas();
  TToolBar* bar = ToolBar();
  TRect r = ClientRect();
  if (FStyle == tbsSeparator || FStyle == tbsDivider) {
    // A separator 8 pixels wide gets its line from x = 3 to x = 5.
    int x = r.Width() / 2 - 1;
    TRect line = Rect(x, r.Top + 2, x + 2, r.Bottom - 2);
    DrawEdge(c->Handle(), line, EDGE_ETCHED, BF_LEFT);
    return;
  }
  bool flat = !bar || bar->Flat();
  // The button looks pressed while down, or while held with the mouse over it.
  bool sunken = FDown || (FPressed && FMouseInside);
  TRect face = r;
  if (FStyle == tbsDropDown) face.Right -= DropDownWidth;
  if (sunken) {
    TRect e = face;
    // A button that is down but not held gets a highlighted face.
    if (FDown && !FPressed) {
      c->Brush()->SetColor(clBtnHighlight);
      c->FillRect(e);
    }
    DrawEdge(c->Handle(), e, BDR_SUNKENOUTER, BF_RECT);
  } else if (!flat || (FMouseInside && Enabled())) {
    TRect e = face;
    DrawEdge(c->Handle(), e, BDR_RAISEDINNER, BF_RECT);
  }
  if (FStyle == tbsDropDown) {
    TRect arrow = Rect(face.Right, r.Top, r.Right, r.Bottom);
    if (!flat || (FMouseInside && Enabled())) {
      TRect e = arrow;
      DrawEdge(c->Handle(), e, FPressed && FTracking ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    int cx = arrow.Left + arrow.Width() / 2, cy = arrow.Top + arrow.Height() / 2;
    c->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
    c->Brush()->SetColor(Enabled() ? clBtnText : clGrayText);
    c->Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
  }
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  TCustomImageList* disabled = bar ? bar->DisabledImages() : nullptr;
  int shift = sunken ? 1 : 0;
  AnsiString caption = bar && bar->ShowCaptions() ? Caption() : AnsiString();
  int textH = caption.empty() ? 0 : c->TextHeight("0");
  // The image is centred in the face above the caption and moves 1 pixel right and down while
  // pressed. A disabled button uses the disabled list only if that list holds the index.
  if (images && FImageIndex >= 0 && FImageIndex < images->Count()) {
    int x = face.Left + (face.Width() - images->Width()) / 2 + shift;
    int y = face.Top + (face.Height() - images->Height() - textH) / 2 + shift;
    if (!Enabled() && disabled && FImageIndex < disabled->Count())
      disabled->Draw(c, x, y, FImageIndex, true);
    else
      images->Draw(c, x, y, FImageIndex, Enabled());
  }
  if (!caption.empty()) {
    c->SetFont(Font());
    c->Brush()->SetStyle(bsClear);
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    TRect t = Rect(face.Left, face.Bottom - textH - 2, face.Right, face.Bottom - 2);
    OffsetRect(t, shift, shift);
    DrawText(c->Handle(), caption, t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled() || FStyle == tbsSeparator || FStyle == tbsDivider) return;
  FMouseInside = true;
  // A press on the arrow part shows the pressed look, releases the mouse capture and opens the
  // menu. It then clears the pressed state, so MouseUp finds nothing to click.
  if (FStyle == tbsDropDown && X >= Width() - DropDownWidth) {
    FTracking = true;
    FPressed = true;
    Invalidate();
    SetMouseCapture(false);
    CheckMenuDropdown();
    FTracking = false;
    FPressed = false;
    Invalidate();
    return;
  }
  FPressed = true;
  Invalidate();
}

void TToolButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  // Tracking whether the mouse is inside during a drag switches the pressed look on and off.
  bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  if (inside != FMouseInside) {
    FMouseInside = inside;
    Invalidate();
  }
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FPressed) return;
  FPressed = false;
  bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  Invalidate();
  // A click happens only when the left button is released over the button after a press that began
  // on it.
  if (inside && Button == mbLeft) Click();
}

void TToolButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      FMouseInside = true;
      Invalidate();
      break;
    case CM_MOUSELEAVE:
      FMouseInside = false;
      Invalidate();
      break;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
      Invalidate();
      break;
    case CM_VISIBLECHANGED:
      TGraphicControl::Dispatch(Message);
      // A button shown or hidden changes the layout of the other buttons.
      if (TToolBar* bar = ToolBar()) bar->Relayout();
      return;
  }
  TGraphicControl::Dispatch(Message);
}

// ---- TToolBar
// --------------------------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  SetColor(clBtnFace);
  SetParentColor(false);
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
  SetShowHint(true);
}

// The list is cleared without telling the buttons.
TToolBar::~TToolBar() { FButtons.clear(); }

void TToolBar::InsertButton(TToolButton* button) {
  // A button already listed is not added twice.
  if (std::find(FButtons.begin(), FButtons.end(), button) != FButtons.end()) return;
  FButtons.push_back(button);
  button->FreeNotification(this);
  Relayout();
}

void TToolBar::RemoveButton(TToolButton* button) {
  std::erase(FButtons, button);
  Relayout();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == FDisabledImages) FDisabledImages = nullptr;
  // A destroyed button leaves the list without a Relayout.
  if (auto* b = dynamic_cast<TToolButton*>(AComponent)) std::erase(FButtons, b);
}

void TToolBar::SetButtonWidth(int value) {
  FButtonWidth = std::max(1, value);
  Relayout();
}

void TToolBar::SetButtonHeight(int value) {
  FButtonHeight = std::max(1, value);
  Relayout();
}

void TToolBar::SetImages(TCustomImageList* value) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = value;
  if (value) value->FreeNotification(this);
  Invalidate();
}

void TToolBar::SetDisabledImages(TCustomImageList* value) {
  if (FDisabledImages) FDisabledImages->RemoveFreeNotification(this);
  FDisabledImages = value;
  if (value) value->FreeNotification(this);
  Invalidate();
}

void TToolBar::SetFlat(bool value) {
  FFlat = value;
  Invalidate();
}

void TToolBar::SetShowCaptions(bool value) {
  FShowCaptions = value;
  Relayout();
}

void TToolBar::SetIndent(int value) {
  FIndent = std::max(0, value);
  Relayout();
}

void TToolBar::SetWrapable(bool value) {
  FWrapable = value;
  Relayout();
}

void TToolBar::Relayout() {
  TRect r = ClientRect();
  // The layout is computed over the whole client area.
  AlignControls(nullptr, r);
  Invalidate();
}

void TToolBar::AlignControls(TControl* AControl, TRect& Rect) {
  // Guards against re-entry, since the SetBounds calls below can lead back into AlignControls. The
  // guard is reset on both the normal and the exception path.
  if (FLayingOut) return;
  FLayingOut = true;
  try {
    int x = FIndent, y = 0;
    int width = ClientWidth();
    for (TToolButton* b : FButtons) {
      if (!b->Visible()) continue;
      bool separator = b->Style() == tbsSeparator || b->Style() == tbsDivider;
      int w = separator ? b->Width()
                        : FButtonWidth + (b->Style() == tbsDropDown ? TToolButton::DropDownWidth : 0);
      // A button that would pass the right edge starts a new row, unless it is a separator or is
      // already first in its row. With an indent of 0, buttons 23 wide and a client 60 wide, the
      // third button would end at 69 and so moves to x = 0, y = FButtonHeight.
      if (FWrapable && x > FIndent && x + w > width && !separator) {
        x = FIndent;
        y += FButtonHeight;
      }
      b->SetBounds(x, y, w, FButtonHeight);
      x += w;
      // Wrap always ends the row after this button, whether or not Wrapable is set.
      if (b->Wrap()) {
        x = FIndent;
        y += FButtonHeight;
      }
    }
  } catch (...) {
    FLayingOut = false;
    throw;
  }
  FLayingOut = false;
  // The base layout then places any other aligned children.
  TCustomControl::AlignControls(AControl, Rect);
}

void TToolBar::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  // Only the background is painted here; each button paints itself.
  c->FillRect(ClientRect());
}
