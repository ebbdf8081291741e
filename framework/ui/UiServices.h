// The user-interface layer's side of the services of framework/base/Services.h: message boxes
// (Application->MessageBox, MessageDlg, ShowMessage) shown as Qt dialogs and the desktop's beep,
// installed when the application object starts.
#pragma once

#include "framework/base/Services.h"
#include "framework/ui/Controls.h"

namespace qtui {
// Makes the Qt message boxes, the application's title and the desktop's beep the platform's
// services (idempotent).
void InstallUiServices();
}  // namespace qtui
