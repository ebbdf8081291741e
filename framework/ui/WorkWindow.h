// A window shown over work that is under way (a progress window): it shows as a modal window
// does, over the window that was active, and the program's other windows take no input while it
// shows, but the call returns at once and the work goes on; the work has the window painted by
// Application->ProcessMessages now and then.
#pragma once

#include "framework/ui/Forms.h"

// Shows `form` over the active window; returns that window (nullptr when there is none), which
// EndShowOverWork gives the focus back to.
TCustomForm* ShowOverWork(TCustomForm* form);
// Hides `form` and gives `before` (when it is still there and showing) the focus.
void EndShowOverWork(TCustomForm* form, TCustomForm* before);
