#include "framework/ui/WorkWindow.h"

#include <QWidget>
#include <QWindow>

#include "framework/ui/QtBackend.h"

TCustomForm* ShowOverWork(TCustomForm* form) {
  TCustomForm* before = Screen->ActiveForm();
  if (before == form || (before && !before->HandleAllocated())) before = nullptr;
  QWidget* widget = form->Handle()->Widget;
  widget->setWindowModality(Qt::ApplicationModal);
  // Kept above the window it was opened over by the window manager, as a modal dialog is.
  TCustomForm* main = Application->MainForm();
  QWidget* owner = before                                            ? before->Handle()->Widget->window()
                   : main && main != form && main->HandleAllocated() ? main->Handle()->Widget->window()
                                                                     : nullptr;
  if (owner && owner != widget) {
    owner->winId();
    widget->winId();
    if (QWindow* own = widget->windowHandle()) own->setTransientParent(owner->windowHandle());
  }
  form->Show();
  return before;
}

void EndShowOverWork(TCustomForm* form, TCustomForm* before) {
  form->Hide();
  if (form->HandleAllocated()) form->Handle()->Widget->setWindowModality(Qt::NonModal);
  // The window the work ran in may have gone with the work.
  for (int i = 0; before && i < Screen->FormCount(); ++i)
    if (Screen->Forms(i) == before) {
      if (before->Showing()) before->SetFocus();
      break;
    }
}
