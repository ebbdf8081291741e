// Private to framework/: helpers shared by the standard controls that stand on Qt's own widgets.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "framework/ui/Controls.h"
#include "framework/ui/QtBackend.h"
#include "framework/base/Text.h"

namespace uiset {

inline QString Q(std::string_view ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }
inline AnsiString A(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

// The widget of a control's window when it is of class W, or nullptr (no window yet, or another
// kind).
template <class W>
W* WidgetOf(const TWinControl* control) {
  HWND h = control->WindowHandle();
  if (!h || !qtui::IsLiveWindow(h)) return nullptr;
  return dynamic_cast<W*>(h->Widget);
}

// Gives a native widget the control's font and colours (the colour is the background of the
// widget's editing area; clDefault and system colours of the classic scheme are resolved).
void ApplyLook(QWidget* widget, TControl* control, bool background);

// Runs f from a Qt signal: exceptions go to the application's handler.
inline void FromSignal(const std::function<void()>& f) { qtui::Guarded(f); }

// The caption with the platform's accelerator marks ('&') as Qt wants them.
inline QString QtCaption(std::string_view ansi) { return Q(ansi); }

}  // namespace uiset
