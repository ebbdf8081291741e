// TfrPreview: the preview area of a hidden TfrPreviewForm shown inside a panel of the program's
// form.
#include "framework/ui/WinConsts.h"
#include "reports/FR_View.h"

// Builds the hidden preview window whose panels are moved into this panel, and passes its page
// changes on with this panel as the sender and the window's current page.
TfrPreview::TfrPreview(TComponent* AOwner) : TPanel(AOwner) {
  SetBevelInner(bvNone);
  SetBevelOuter(bvLowered);
  SetCaption("");
  FWindow = new TfrPreviewForm(nullptr);
  FWindow->FEmbedded = true;
  FWindow->OnPageChanged = [this] {
    if (OnPageChanged) OnPageChanged(this, CurrentPage());
  };
}

TfrPreview::~TfrPreview() {
  Destroying();
  // The window owns the preview area shown here: it goes with it.
  delete FWindow;
  FWindow = nullptr;
}

void TfrPreview::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  // The right panel shows for vertical or both bars, the bottom one for horizontal or both; layout
  // is redone only once pages are held.
  FWindow->RPanel->SetVisible(Value == ssVertical || Value == ssBoth);
  FWindow->BPanel->SetVisible(Value == ssHorizontal || Value == ssBoth);
  if (FWindow->Pages()) FWindow->Layout();
}

void TfrPreview::SetShowToolbar(bool Value) {
  FShowToolbar = Value;
  if (Value) {
    FWindow->TopPanel->SetParent(this);
    FWindow->TopPanel->SetAlign(alTop);
  } else {
    // Hiding the toolbar hands it back to the hidden window.
    FWindow->TopPanel->SetParent(FWindow);
  }
}

void TfrPreview::ShowPages(TfrReport* Report) {
  TfrPreviewForm* w = FWindow;
  w->PreviewPanel->SetParent(this);
  w->PreviewPanel->SetAlign(alClient);
  if (FShowToolbar) {
    w->TopPanel->SetParent(this);
    w->TopPanel->SetAlign(alTop);
  }
  w->PreviewPanel->Show();
  w->TakePages(Report);
  w->ApplyReportSettings();
  w->ResetView(true);
  // The panel's own popup menu, when set, replaces the page area's.
  if (TPopupMenu* menu = PopupMenu()) w->PBox->SetPopupMenu(menu);
  w->WheelStep = 3;
  if (TCustomForm* form = GetParentForm(this)) {
    // This replaces any wheel handler the parent form had, and marks every wheel turn as handled.
    form->OnMouseWheel = [w](TObject*, TShiftState, int delta, TPoint, bool& handled) {
      w->MouseWheel(delta);
      handled = true;
    };
  }
}

void TfrPreview::ReturnPages() { FWindow->ReturnPages(); }

void TfrPreview::TakePagesAgain() {
  // Without a report taken before, there are no pages to take again.
  if (!FWindow->Report()) return;
  FWindow->TakePages(FWindow->Report());
  FWindow->ResetView(false);
}

bool TfrPreview::HoldsPagesOf(const TfrReport* Report) const {
  // True only while pages are held and they came from this report.
  return FWindow->Report() == Report && FWindow->Pages() != nullptr;
}

int TfrPreview::CurrentPage() const { return FWindow->CurrentPage(); }

void TfrPreview::Resize() {
  TPanel::Resize();
  if (FWindow && FWindow->Pages()) {
    FWindow->Layout();
    FWindow->PBox->Invalidate();
  }
}
