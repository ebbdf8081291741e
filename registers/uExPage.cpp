/*
 * Implements the extended page control and tab sheet. Each setter stores the new value (clamped to
 * 0 for the two sizes) and then lays the pages out again, repaints, or recreates the window.
 * CreateParams turns on owner drawing when DefaultDraw is off. Dispatch sends tab-drawing
 * notifications to DrawTab and dock requests to DockClient, and adjusts the page rectangle after
 * the base class has handled TCM_ADJUSTRECT. FNewDockSheet is set only while DockClient runs, so
 * DoAddDockClient can parent the incoming control on the new page.
 */
#include "registers/uExPage.h"

#include "framework/base/Classes.h"

#include <algorithm>

#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

TExPageControl::TExPageControl(TComponent* AOwner) : TPageControl(AOwner) {}

void TExPageControl::SetButtons(bool value) {
  if (value == FButtons) return;
  FButtons = value;
  SetStyle(value ? tsButtons : tsTabs);
}

void TExPageControl::SetBorderWidth(int value) {
  // A negative value is clamped before the equality test, so setting -3 on a control already at 0
  // does nothing.
  value = std::max(0, value);
  if (value == FBorderWidth) return;
  FBorderWidth = value;
  Realign();
  Invalidate();
}

void TExPageControl::SetTopIndent(int value) {
  value = std::max(0, value);
  if (value == FTopIndent) return;
  FTopIndent = value;
  Realign();
  Invalidate();
}

void TExPageControl::SetDefaultDraw(bool value) {
  if (value == FDefaultDraw) return;
  FDefaultDraw = value;
  // Who draws the tabs is fixed when the window is made.
  RecreateWnd();
}

void TExPageControl::CreateParams(TCreateParams& Params) {
  TPageControl::CreateParams(Params);
  // Without TCS_OWNERDRAWFIXED the platform draws the tabs itself, and DrawTab is never reached.
  if (!FDefaultDraw) Params.Style |= TCS_OWNERDRAWFIXED;
}

void TExPageControl::DrawTab(const TDrawItemStruct& item) {
  // The page of the tab: the tab's position counts the shown tabs only.
  const std::vector<TTabSheet*> tabs = VisibleTabs();
  // An itemID past the last shown tab draws nothing.
  if (item.itemID >= tabs.size()) return;
  TTabSheet* page = tabs[item.itemID];
  auto* sheet = dynamic_cast<TExTabSheet*>(page);
  TCanvas* canvas = Canvas();
  // The canvas borrows the platform's device context only for the fill. It is detached on both the
  // normal and the exception path.
  canvas->SetHandle(item.hDC);
  try {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(sheet ? sheet->TabColor() : clBtnFace);
    canvas->FillRect(item.rcItem);
  } catch (...) {
    canvas->SetHandle(nullptr);
    throw;
  }
  canvas->SetHandle(nullptr);
  TRect r = item.rcItem;
  r.Top += 3;
  r.Left += 4;
  // The active tab's caption starts 8 pixels in: the 4 above plus 4 more.
  if (item.itemState == ODS_SELECTED) r.Left += 4;
  // A transparent background keeps the TabColor fill visible behind the caption text.
  SetBkMode(item.hDC, TRANSPARENT);
  DrawText(item.hDC, page->Caption(), r, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
}

void TExPageControl::DoAddDockClient(TControl* Client, const TRect&) {
  // A dock that arrives while no DockClient call is running leaves the client's parent unchanged
  // here.
  if (FNewDockSheet) Client->SetParent(FNewDockSheet);
}

void TExPageControl::DockClient(TMessage& Message) {
  Message.Result = 0;
  auto* source = LParamToPtr<TDragDockObject>(Message.LParam);
  if (!source || !source->Control) return;
  TControl* control = source->Control;
  // The sheet exists before Dock is called, so DoAddDockClient, which runs during Dock, finds it
  // in FNewDockSheet.
  auto* sheet = new TExTabSheet(this);
  FNewDockSheet = sheet;
  // TClear resets FNewDockSheet on every way out, including the rethrow below.
  struct TClear {
    TTabSheet*& Sheet;
    ~TClear() { Sheet = nullptr; }
  } clear{FNewDockSheet};
  try {
    if (auto* form = dynamic_cast<TCustomForm*>(control)) sheet->SetCaption(form->Caption());
    sheet->SetPageControl(this);
    control->Dock(this, source->DockRect);
  } catch (...) {
    // A failed dock deletes the new sheet, so no empty page is left behind.
    delete sheet;
    throw;
  }
  const bool shown = Visible() && control->Visible();
  sheet->SetTabVisible(shown);
  if (shown) SetActivePage(sheet);
  // alClient makes the docked control fill its page.
  control->SetAlign(alClient);
}

void TExPageControl::Dispatch(TMessage& Message) {
  // With owner drawing on, the tab-drawing notification is handled entirely here and is not passed
  // to the base class.
  if (Message.Msg == CN_DRAWITEM && !FDefaultDraw && Message.LParam != 0) {
    DrawTab(*LParamToPtr<TDrawItemStruct>(Message.LParam));
    return;
  }
  if (Message.Msg == CM_DOCKCLIENT) {
    DockClient(Message);
    return;
  }
  // The base class fills in the platform's page rectangle first; the adjustment below is applied
  // on top of it.
  TPageControl::Dispatch(Message);
  // The page area asked for by the platform (window rectangle to display rectangle).
  if (Message.Msg == TCM_ADJUSTRECT && Message.WParam == 0 && Message.LParam != 0) {
    auto* r = reinterpret_cast<TRect*>(Message.LParam);
    // Example: BorderWidth 4 and TopIndent 2 give bw 0, so only Top moves, by 2. BorderWidth 0 and
    // TopIndent 0 give bw -4, so every side moves 4 pixels outward.
    const int bw = FBorderWidth - kFrameInset;
    r->Left += bw;
    r->Top += FTopIndent + bw;
    r->Right -= bw;
    r->Bottom -= bw;
  }
}

TExTabSheet::TExTabSheet(TComponent* AOwner) : TTabSheet(AOwner) {}

void TExTabSheet::SetTabColor(TColor value) {
  if (value == FTabColor) return;
  FTabColor = value;
  // While the sheet is loading from a stored form, or before it has a page control, the colour is
  // stored without a repaint.
  if (!ComponentState().Contains(csLoading) && PageControl()) PageControl()->Invalidate();
}

void TExTabSheet::SetTabVisible(bool value) {
  TTabSheet::SetTabVisible(value);
  TPageControl* pages = PageControl();
  // A new page is chosen only when a tab is hidden, pages exist, and no tab is selected (TabIndex
  // below 0).
  if (value || !pages || pages->PageCount() == 0 || pages->TabIndex() >= 0) return;
  const std::vector<TTabSheet*> shown = pages->VisibleTabs();
  pages->SetActivePage(shown.empty() ? nullptr : shown.front());
}

void RegisterExTabSheetClass() {
  // An existing registration under this name is kept, so a second call does nothing.
  if (GetClass("TExTabSheet")) return;
  RegisterClass("TExTabSheet", typeid(TExTabSheet), [](TComponent* owner) -> TPersistent* {
    return new TExTabSheet(owner);
  });
}
