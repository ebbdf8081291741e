#include "registers/uExPage.h"

#include "framework/base/Classes.h"

#include <algorithm>

#include "framework/ui/WinApi.h"

TExPageControl::TExPageControl(TComponent* AOwner) : TPageControl(AOwner) {}

void TExPageControl::SetButtons(bool value) {
  if (value == FButtons) return;
  FButtons = value;
  SetStyle(value ? tsButtons : tsTabs);
}

void TExPageControl::SetBorderWidth(int value) {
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
  Invalidate();
}

void TExPageControl::Dispatch(TMessage& Message) {
  TPageControl::Dispatch(Message);
  // The page area asked for by the platform (window rectangle to display rectangle).
  if (Message.Msg == TCM_ADJUSTRECT && Message.WParam == 0 && Message.LParam != 0) {
    auto* r = reinterpret_cast<TRect*>(Message.LParam);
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
  if (!ComponentState().Contains(csLoading) && PageControl()) PageControl()->Invalidate();
}

void TExTabSheet::SetTabVisible(bool value) {
  TTabSheet::SetTabVisible(value);
  TPageControl* pages = PageControl();
  if (value || !pages || pages->PageCount() == 0 || pages->TabIndex() >= 0) return;
  const std::vector<TTabSheet*> shown = pages->VisibleTabs();
  pages->SetActivePage(shown.empty() ? nullptr : shown.front());
}

void RegisterExTabSheetClass() {
  if (GetClass("TExTabSheet")) return;
  RegisterClass("TExTabSheet", typeid(TExTabSheet), [](TComponent* owner) -> TPersistent* {
    return new TExTabSheet(owner);
  });
}
