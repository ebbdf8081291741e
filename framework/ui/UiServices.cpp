/*
 * Serves the platform's message boxes, input query, application title, hint cancelling and beep as
 * Qt dialogs and calls, with buttons captioned as a Russian system labels them. MessageBox turns
 * the box-kind flags into a button list and an icon; MessageDlg adds the set's buttons in
 * kMsgDlgButtonOrder. Both parent the dialog on the active form's top-level widget (else Qt's
 * active window) and map the clicked button back to its result code. InstallUiServices registers
 * all of this once, together with a key-press probe.
 */
#include "framework/ui/UiServices.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "framework/ui/Forms.h"
#include "framework/ui/QtBackend.h"
#include "framework/ui/WinApi.h"

namespace {

// The form's widget is used only when its window exists and is top-level; otherwise Qt's active
// window, which may be null, so the dialog then has no parent.
QWidget* ActiveWindowWidget() {
  TCustomForm* f = Screen->ActiveForm();
  if (f && f->HandleAllocated() && f->WindowHandle()->TopLevel) return f->WindowHandle()->Widget;
  return QApplication::activeWindow();
}

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// A button of a message box: the code MessageBox returns when it is clicked, and its caption.
struct TBoxButton {
  int Result;
  const char* Caption;  // UTF-8
};

// The buttons of a box kind, as a Russian system labels them.
std::vector<TBoxButton> BoxButtons(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, "ОК"}, {IDCANCEL, "Отмена"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "Прервать"}, {IDRETRY, "Повтор"}, {IDIGNORE, "Пропустить"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "Да"}, {IDNO, "Нет"}, {IDCANCEL, "Отмена"}};
    case MB_YESNO:
      return {{IDYES, "Да"}, {IDNO, "Нет"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "Повтор"}, {IDCANCEL, "Отмена"}};
    default:
      return {{IDOK, "ОК"}};
  }
}

// The captions of the dialog buttons, as a Russian system labels them.
const char* DialogCaption(TMsgDlgBtn b) {
  switch (b) {
    case mbYes:
      return "&Да";
    case mbNo:
      return "&Нет";
    case mbOK:
      return "ОК";
    case mbCancel:
      return "Отмена";
    case mbAbort:
      return "&Прервать";
    case mbRetry:
      return "&Повтор";
    case mbIgnore:
      return "П&ропустить";
    case mbAll:
      return "&Все";
    case mbNoToAll:
      return "Н&ет для всех";
    case mbYesToAll:
      return "Да для &всех";
    case mbHelp:
      return "&Справка";
  }
  return "";
}

class TPlatformMessageBoxes : public TMessageBoxService {
 public:
  int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) override {
    qtui::EnsureApplication();
    QMessageBox box(IconOf(flags), qtui::ToQ(caption), qtui::ToQ(text), QMessageBox::NoButton,
                    ActiveWindowWidget());
    std::vector<std::pair<QAbstractButton*, int>> map;
    QAbstractButton* cancel = nullptr;
    auto buttons = BoxButtons(flags);
    // The default-button bits become a zero-based index: Win32's MB_DEFBUTTON2 (0x100) gives 1,
    // the second button; an index past the list falls back to the first button.
    unsigned def = (flags & MB_DEFMASK) >> 8;
    for (size_t i = 0; i < buttons.size(); ++i) {
      QPushButton* b = box.addButton(QString::fromUtf8(buttons[i].Caption), QMessageBox::ActionRole);
      map.emplace_back(b, buttons[i].Result);
      // Escape goes to the Cancel button, or to the only button of a one-button box.
      if (buttons[i].Result == IDCANCEL || buttons.size() == 1) cancel = b;
      if (i == (def < buttons.size() ? def : 0)) box.setDefaultButton(b);
    }
    if (cancel) box.setEscapeButton(cancel);
    box.exec();
    for (auto& [b, result] : map)
      if (box.clickedButton() == b) return result;
    // Reached when the box closes with no button clicked: with an escape button, a one-button box
    // answers that button's code and any other answers IDCANCEL; without one,
    // DefaultMessageBoxAnswer decides from the flags.
    return cancel ? (buttons.size() == 1 ? buttons[0].Result : IDCANCEL) : DefaultMessageBoxAnswer(flags);
  }

  int MessageDlg(const AnsiString& msg, const AnsiString& caption, TMsgDlgType type,
                 TMsgDlgButtons buttons) override {
    qtui::EnsureApplication();
    QMessageBox::Icon icon = type == mtWarning        ? QMessageBox::Warning
                             : type == mtError        ? QMessageBox::Critical
                             : type == mtInformation  ? QMessageBox::Information
                             : type == mtConfirmation ? QMessageBox::Question
                                                      : QMessageBox::NoIcon;
    QMessageBox box(icon, qtui::ToQ(caption), qtui::ToQ(msg), QMessageBox::NoButton, ActiveWindowWidget());
    std::vector<std::pair<QAbstractButton*, int>> map;
    QAbstractButton* cancel = nullptr;
    // The default is the button whose modal result equals the answer DefaultMsgDlgAnswer picks for
    // this set.
    int def = DefaultMsgDlgAnswer(buttons);
    for (TMsgDlgBtn b : kMsgDlgButtonOrder) {
      if (!buttons.Contains(b)) continue;
      QPushButton* pb = box.addButton(QString::fromUtf8(DialogCaption(b)), QMessageBox::ActionRole);
      map.emplace_back(pb, MsgDlgButtonResult(b));
      if (MsgDlgButtonResult(b) == def) box.setDefaultButton(pb);
      if (b == mbCancel) cancel = pb;
    }
    if (cancel) box.setEscapeButton(cancel);
    box.exec();
    for (auto& [b, result] : map)
      if (box.clickedButton() == b) return result;
    // A box closed without a click answers mrCancel, even when Cancel was not one of its buttons.
    return mrCancel;
  }

  bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) override {
    qtui::EnsureApplication();
    QInputDialog dialog(ActiveWindowWidget());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(qtui::ToQ(caption));
    dialog.setLabelText(qtui::ToQ(prompt));
    dialog.setTextValue(qtui::ToQ(value));
    dialog.setOkButtonText(QString::fromUtf8(DialogCaption(mbOK)));
    dialog.setCancelButtonText(QString::fromUtf8(DialogCaption(mbCancel)));
    // On cancel, value keeps what the caller passed in.
    if (dialog.exec() != QDialog::Accepted) return false;
    value = qtui::FromQ(dialog.textValue());
    return true;
  }
};

}  // namespace

namespace qtui {

void DoBeep(unsigned type) { BeepOfKind(type); }

void InstallUiServices() {
  // A second call returns at once. boxes is static, so the pointer handed to the services stays
  // valid for the rest of the program.
  static bool installed = false;
  if (installed) return;
  installed = true;
  static TPlatformMessageBoxes boxes;
  TPlatformServices services;
  services.MessageBoxes = &boxes;
  services.ApplicationTitle = [] { return Application ? Application->Title() : AnsiString(); };
  services.BeforeMessageBox = [] {
    if (Application) Application->CancelHint();
  };
  services.Beep = [](unsigned) {
    // The beep kind is ignored, and nothing sounds before a Qt application object exists.
    if (QCoreApplication::instance()) QApplication::beep();
  };
  InstallPlatformServices(services);
  // The probe tells whether a WM_KEYDOWN is waiting in the queue; PM_NOREMOVE leaves the message
  // there for its real handler.
  SetPlatformKeyPressProbe([] {
    TMsg msg;
    return PeekMessage(msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE);
  });
}

}  // namespace qtui
