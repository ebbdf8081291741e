/*
 * Shows MessageBox-style and MessageDlg-style boxes on QMessageBox behind a replaceable service
 * pointer, and routes the beep the same way. The platform boxes turn the flags or the button set
 * into Qt push buttons, remember which result each button stands for, and map the clicked button
 * back to an ID or mr value. TScriptedMessageBoxes and TScriptedBeep install themselves in their
 * constructors and put back the previous service in their destructors, so nested doubles must be
 * destroyed in reverse order of creation. Both the platform boxes and the doubles pick the default
 * answer with the same helpers, so an unscripted test answers as Enter would.
 */
#include "framework/UiServices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "framework/Forms.h"
#include "framework/QtBackend.h"

namespace {

// The parent is the active form's own top-level widget when it has one; otherwise Qt's active
// window, which may be null and leaves the box without a parent.
QWidget* ActiveWindowWidget() {
  TCustomForm* f = Screen->ActiveForm();
  if (f && f->HandleAllocated() && f->WindowHandle()->TopLevel) return f->WindowHandle()->Widget;
  return QApplication::activeWindow();
}

// Only the icon bits of the flags count; any other combination shows no icon.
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

// The default-button bits shifted down by 8 give a zero-based index. An index past the last button
// falls back to the first: with two Yes/No buttons and bits giving n = 2, the answer is IDYES.
int DefaultBoxAnswer(unsigned flags) {
  auto buttons = BoxButtons(flags);
  unsigned n = (flags & MB_DEFMASK) >> 8;
  return buttons[n < buttons.size() ? n : 0].Result;
}

// Buttons are added in this fixed order whatever order the set was built in, and
// DefaultDialogAnswer searches them in the same order.
const TMsgDlgBtn kDialogOrder[] = {mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                   mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

int DialogResult(TMsgDlgBtn b) {
  switch (b) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    // Help closes with no result of its own.
    case mbHelp:
      return mrNone;
  }
  return mrNone;
}

// The "&" marks the mnemonic letter in a Qt button caption.
const char* DialogCaption(TMsgDlgBtn b) {
  switch (b) {
    case mbYes:
      return "&Yes";
    case mbNo:
      return "&No";
    case mbOK:
      return "OK";
    case mbCancel:
      return "Cancel";
    case mbAbort:
      return "&Abort";
    case mbRetry:
      return "&Retry";
    case mbIgnore:
      return "&Ignore";
    case mbAll:
      return "&All";
    case mbNoToAll:
      return "N&o to All";
    case mbYesToAll:
      return "Yes to &All";
    case mbHelp:
      return "&Help";
  }
  return "";
}

int DefaultDialogAnswer(TMsgDlgButtons buttons) {
  // The default button is OK or Yes when present, else the first one.
  if (buttons.Contains(mbOK)) return mrOk;
  if (buttons.Contains(mbYes)) return mrYes;
  for (TMsgDlgBtn b : kDialogOrder)
    if (buttons.Contains(b)) return DialogResult(b);
  // An empty button set answers mrCancel.
  return mrCancel;
}

class TPlatformMessageBoxes : public TMessageBoxService {
 public:
  int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) override {
    qtui::EnsureApplication();
    QMessageBox box(IconOf(flags), qtui::ToQ(caption), qtui::ToQ(text), QMessageBox::NoButton,
                    ActiveWindowWidget());
    // ActionRole buttons carry no result of their own, so each added button is paired here with
    // the ID value it stands for.
    std::vector<std::pair<QAbstractButton*, int>> map;
    QAbstractButton* cancel = nullptr;
    auto buttons = BoxButtons(flags);
    unsigned def = (flags & MB_DEFMASK) >> 8;
    for (size_t i = 0; i < buttons.size(); ++i) {
      QPushButton* b = box.addButton(QString::fromUtf8(buttons[i].Caption), QMessageBox::ActionRole);
      map.emplace_back(b, buttons[i].Result);
      // A box with a single button also makes that button the Escape button, so Escape on a plain
      // OK box answers IDOK.
      if (buttons[i].Result == IDCANCEL || buttons.size() == 1) cancel = b;
      if (i == (def < buttons.size() ? def : 0)) box.setDefaultButton(b);
    }
    if (cancel) box.setEscapeButton(cancel);
    box.exec();
    for (auto& [b, result] : map)
      if (box.clickedButton() == b) return result;
    // Reached only when the box closed without any button being clicked. With an Escape button the
    // answer is that single button's result or IDCANCEL; otherwise it is the default button's.
    return cancel ? (buttons.size() == 1 ? buttons[0].Result : IDCANCEL) : DefaultBoxAnswer(flags);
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
    int def = DefaultDialogAnswer(buttons);
    for (TMsgDlgBtn b : kDialogOrder) {
      if (!buttons.Contains(b)) continue;
      QPushButton* pb = box.addButton(QString::fromUtf8(DialogCaption(b)), QMessageBox::ActionRole);
      map.emplace_back(pb, DialogResult(b));
      // The default is the button whose result equals the answer DefaultDialogAnswer picked, which
      // is OK, then Yes, then the first present.
      if (DialogResult(b) == def) box.setDefaultButton(pb);
      if (b == mbCancel) cancel = pb;
    }
    if (cancel) box.setEscapeButton(cancel);
    box.exec();
    for (auto& [b, result] : map)
      if (box.clickedButton() == b) return result;
    // A box closed without a click answers mrCancel even when it has no Cancel button.
    return mrCancel;
  }
};

// Null means no replacement is installed, and GetMessageBoxService then uses the platform boxes.
TMessageBoxService*& CurrentService() {
  static TMessageBoxService* service = nullptr;
  return service;
}

// An empty function here means the platform beep is used.
TBeepService& CurrentBeep() {
  static TBeepService beep;
  return beep;
}

const char* KindCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirmation";
    default:
      return nullptr;
  }
}

}  // namespace

TMessageBoxService* GetMessageBoxService() {
  static TPlatformMessageBoxes platform;
  // The platform instance is built on the first call and is used only while no other service is
  // set.
  return CurrentService() ? CurrentService() : &platform;
}

TMessageBoxService* SetMessageBoxService(TMessageBoxService* service) {
  TMessageBoxService* old = CurrentService();
  CurrentService() = service;
  return old;
}

int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
  (void)helpContext;
  // The hint is cancelled before the box opens so that it does not stay over the box.
  Application->CancelHint();
  const char* kind = KindCaption(type);
  // mtCustom has no kind caption and takes the application's title instead, so ShowMessage shows
  // under that title.
  AnsiString caption = kind ? AnsiString(kind) : Application->Title();
  return GetMessageBoxService()->MessageDlg(msg, caption, type, buttons);
}

void ShowMessage(const AnsiString& msg) { MessageDlg(msg, mtCustom, {mbOK}, 0); }

// ---- Scripted boxes
// ----------------------------------------------------------------------------------------------

TScriptedMessageBoxes::TScriptedMessageBoxes() : FPrevious(SetMessageBoxService(this)) {}

// Whatever was installed before this double comes back, even when that is another double or
// nullptr.
TScriptedMessageBoxes::~TScriptedMessageBoxes() { SetMessageBoxService(FPrevious); }

// Every call is recorded before it is answered. An OnShow answer above 0 wins and leaves the
// scripted queue untouched; otherwise the oldest queued answer is used, and the default answer
// once the queue is empty.
int TScriptedMessageBoxes::NextAnswer(const TCall& call, int defaultAnswer) {
  FCalls.push_back(call);
  if (OnShow) {
    int r = OnShow(call);
    if (r > 0) return r;
  }
  if (FAnswers.empty()) return defaultAnswer;
  int r = FAnswers.front();
  FAnswers.pop_front();
  return r;
}

int TScriptedMessageBoxes::MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
  TCall call;
  call.Text = text;
  call.Caption = caption;
  call.Flags = flags;
  return NextAnswer(call, DefaultBoxAnswer(flags));
}

int TScriptedMessageBoxes::MessageDlg(const AnsiString& msg, const AnsiString& caption, TMsgDlgType type,
                                      TMsgDlgButtons buttons) {
  TCall call;
  call.IsDialog = true;
  call.Text = msg;
  call.Caption = caption;
  call.Type = type;
  call.Buttons = buttons;
  return NextAnswer(call, DefaultDialogAnswer(buttons));
}

// ---- Beep
// ---------------------------------------------------------------------------------------------------------

namespace qtui {
// An installed beep service replaces the sound entirely; the Qt beep plays only when an
// application object exists.
void DoBeep(unsigned type) {
  if (CurrentBeep()) {
    CurrentBeep()(type);
    return;
  }
  if (QCoreApplication::instance()) QApplication::beep();
}
}  // namespace qtui

TBeepService SetBeepService(TBeepService service) {
  // The current service is moved out before the new one is stored, so the caller gets it back
  // intact.
  TBeepService old = std::move(CurrentBeep());
  CurrentBeep() = std::move(service);
  return old;
}

void Beep() { qtui::DoBeep(MB_BEEP_DEFAULT); }

TScriptedBeep::TScriptedBeep() {
  // The lambda captures this, so the object must stay alive while it is installed; its destructor
  // restores the previous service.
  FPrevious = SetBeepService([this](unsigned type) { FTypes.push_back(type); });
}

TScriptedBeep::~TScriptedBeep() { SetBeepService(std::move(FPrevious)); }
