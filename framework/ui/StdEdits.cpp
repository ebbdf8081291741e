// Single- and multi-line edits on the platform's line and text editors.
//
// The control decides what a key does before the widget sees it: the limit on the length, the
// letter case, read-only, and the clipboard keys (which go through the program's clipboard
// object rather than the widget's own). What it lets through, the widget applies.
//
// Every paste goes through the control's WM_PASTE, whatever brought it: Ctrl+V, Shift+Insert,
// Ctrl+Shift+Insert (the desktop's selection), the keyboard's Paste key and any other key the
// platform binds to paste, the desktop's selection pasted with the middle mouse button, text
// dropped on the edit, the widget's own context menu. So the limit on the length, a mask and what a derived control does
// with a paste (a number edit reading it as a number) hold for all of them alike.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <functional>

#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/QtBackend.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/UiSetQt.h"
#include "framework/ui/UiServices.h"
#include "framework/ui/WinApi.h"

using namespace uiset;

namespace {

// Memo text inside the program has CR LF between lines; the widget has '\n'.
AnsiString ToProgramText(const QString& plain) { return AdjustLineBreaks(A(plain)); }

// Text from outside the program, as ToProgramText; a character the program's page lacks is
// refused, naming it.
AnsiString FromOutside(const QString& plain) {
  const QByteArray utf8 = plain.toUtf8();
  return AdjustLineBreaks(OutsideTextToProgram(std::string_view(utf8.constData(), utf8.size())));
}

// The edit control whose window the widget is, or nullptr.
TCustomEdit* EditOf(QWidget* widget) {
  HWND__* wnd = qtui::WindowOf(widget);
  return wnd && wnd->Widget == widget ? dynamic_cast<TCustomEdit*>(wnd->Control) : nullptr;
}

// The desktop keeps a selection that the middle mouse button pastes (X desktops do).
bool HasPasteSelection() {
  QClipboard* board = QGuiApplication::clipboard();
  return board && board->supportsSelection();
}

// Pastes text that came another way than the clipboard keys (the pointer's: the middle button,
// a drop) through the control's own paste: the control takes the focus first, as a click gives
// it, and place() then puts the caret where the text goes.
void PasteThroughControl(QWidget* widget, const QString& text, const std::function<void()>& place) {
  QPointer<QWidget> alive = widget;
  TCustomEdit* edit = EditOf(widget);
  if (!edit) return;
  qtui::Guarded([&] {
    if (!edit->Focused() && edit->CanFocus()) edit->SetFocus();
    if (!alive || EditOf(alive) != edit) return;
    if (place) place();
    edit->PasteText(FromOutside(text));
  });
}

// The paste action of a widget's standard context menu, or nullptr.
QAction* PasteActionOf(QMenu* menu) {
  const QString paste = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  for (QAction* action : menu->actions())
    if (action->objectName() == QLatin1String("edit-paste") || action->text().endsWith(paste)) return action;
  return nullptr;
}

// The line editor: the middle button's paste of the selection, a drop and the paste of its
// context menu go through the control.
class TLineEditWidget : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::MiddleButton && HasPasteSelection()) {
      PasteAt(e->position().toPoint(), QGuiApplication::clipboard()->text(QClipboard::Selection));
      return;
    }
    QLineEdit::mouseReleaseEvent(e);
  }
  void dropEvent(QDropEvent* e) override {
    if (!e->mimeData()->hasText() || isReadOnly()) {
      QLineEdit::dropEvent(e);
      return;
    }
    e->acceptProposedAction();
    PasteAt(e->position().toPoint(), e->mimeData()->text());
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    QMenu* menu = createStandardContextMenu();
    if (!menu) return;
    if (QAction* paste = PasteActionOf(menu)) {
      QObject::disconnect(paste, &QAction::triggered, this, nullptr);
      QObject::connect(paste, &QAction::triggered, this, [this] {
        if (TCustomEdit* edit = EditOf(this)) qtui::Guarded([edit] { edit->Perform(WM_PASTE, 0, 0); });
      });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
  }

 private:
  // Text put in at a point of the widget, as the pointer puts it: at the character there, with
  // nothing selected.
  void PasteAt(QPoint at, const QString& text) {
    PasteThroughControl(this, text, [this, at] {
      deselect();
      setCursorPosition(cursorPositionAt(at));
    });
  }
};

// The text editor of multi-line edits and memos: the middle button's paste of the selection
// and whatever the editor itself would insert (a drop, the paste of its context menu) go
// through the control.
class TPastingTextEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::MiddleButton && HasPasteSelection()) {
      const QPoint at = e->position().toPoint();
      PasteThroughControl(this, QGuiApplication::clipboard()->text(QClipboard::Selection),
                          [this, at] { setTextCursor(cursorForPosition(at)); });
      return;
    }
    QPlainTextEdit::mouseReleaseEvent(e);
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (source && source->hasText()) PasteThroughControl(this, source->text(), {});
  }
};

// The text editor of a multi-line edit: its document keeps one margin on all four sides, so the
// text area that differs side by side (EM_SETRECT) keeps the rest of each side's margin outside
// the text's viewport.
class TTextAreaEdit : public TPastingTextEdit {
 public:
  using TPastingTextEdit::TPastingTextEdit;
  void SetAreaMargins(int left, int top, int right, int bottom) {
    setViewportMargins(left, top, right, bottom);
    // The margins show the text's background, under what the control paints there.
    const bool margins = left > 0 || top > 0 || right > 0 || bottom > 0;
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(margins);
    // The window's painting then goes through the control (see the backend's paint event).
    setProperty("textAreaMargins", margins);
  }
};

QString ToWidgetText(std::string_view text) {
  AnsiString s = AdjustLineBreaks(text);
  AnsiString out;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] != '\r') out += s[i];
  return Q(out);
}

// A position in program text (CR LF counting two) as a position in the widget's text.
int ToWidgetPos(const AnsiString& text, int pos) {
  int crs = 0;
  for (int i = 0; i < pos && i < static_cast<int>(text.size()); ++i) crs += text[i] == '\r';
  return pos - crs;
}

int ToProgramPos(const AnsiString& text, int widgetPos) {
  int pos = 0, seen = 0;
  while (pos < static_cast<int>(text.size()) && seen < widgetPos) {
    if (text[pos] != '\r') ++seen;
    ++pos;
  }
  return pos;
}

// A read-only text editor still moves its caret and selects with the keys, as the line editor
// and the window system's edits do: Ctrl+End in an edit not yet writable puts the caret where
// the typing that makes it writable goes. (The text editor alone would leave only the mouse.)
void SetTextAreaReadOnly(QPlainTextEdit* m, bool readOnly) {
  m->setReadOnly(readOnly);
  if (readOnly) m->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// Calls back when the focus leaves the watched widget, before the widget itself hears of it.
class TFocusOutWatch : public QObject {
 public:
  TFocusOutWatch(QObject* parent, std::function<void()> leaving)
      : QObject(parent), FLeaving(std::move(leaving)) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FocusOut && FLeaving) FLeaving();
    return QObject::eventFilter(watched, e);
  }

 private:
  std::function<void()> FLeaving;
};

}  // namespace

// ---- Memo lines
// ---------------------------------------------------------------------------------------------

class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TCustomMemo* memo) : FMemo(memo) {}
  int Count() const override { return static_cast<int>(Lines().size()); }
  AnsiString Get(int index) const override {
    auto lines = Lines();
    if (index < 0 || index >= static_cast<int>(lines.size())) Error("List index out of bounds (%d)", index);
    return lines[index];
  }
  void Put(int index, const AnsiString& s) override {
    auto lines = Lines();
    if (index < 0 || index >= static_cast<int>(lines.size())) Error("List index out of bounds (%d)", index);
    lines[index] = s;
    Store(lines);
  }
  void Insert(int index, const AnsiString& s) override {
    auto lines = Lines();
    if (index < 0 || index > static_cast<int>(lines.size())) Error("List index out of bounds (%d)", index);
    lines.insert(lines.begin() + index, s);
    Store(lines);
  }
  void Delete(int index) override {
    auto lines = Lines();
    if (index < 0 || index >= static_cast<int>(lines.size())) Error("List index out of bounds (%d)", index);
    lines.erase(lines.begin() + index);
    Store(lines);
  }
  void Clear() override { FMemo->SetText(""); }
  void SetText(std::string_view text) override { FMemo->SetText(AnsiString(text)); }

 private:
  // The lines of the memo's text; a final line break ends the last line without starting one.
  std::vector<AnsiString> Lines() const {
    std::vector<AnsiString> lines;
    AnsiString text = FMemo->Text();
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t br = text.find("\r\n", start);
      if (br == AnsiString::npos) {
        lines.push_back(text.substr(start));
        break;
      }
      lines.push_back(text.substr(start, br - start));
      start = br + 2;
    }
    return lines;
  }
  void Store(const std::vector<AnsiString>& lines) {
    AnsiString text;
    for (const AnsiString& l : lines) text += l + "\r\n";
    FMemo->SetText(text);
  }
  TCustomMemo* FMemo;
};

// ---- TCustomEdit
// ----------------------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = {csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight, csReplicatable};
  SetColor(clWindow);
  SetParentColor(false);
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetAutoSize(true);
}

TCustomEdit::~TCustomEdit() { DestroyHandle(); }

namespace {

constexpr unsigned kAlignmentStyles[] = {ES_LEFT, ES_RIGHT, ES_CENTER};  // by TAlignment

Qt::Alignment QtAlignment(TAlignment a) {
  return a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
}

}  // namespace

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // With mirrored alignment the left-aligned text keeps to the right edge and the right-aligned
  // to the left one.
  TAlignment a = FAlignment;
  if (UseRightToLeftAlignment() && a != taCenter) a = a == taLeftJustify ? taRightJustify : taLeftJustify;
  Params.Style |= ES_AUTOHSCROLL | kAlignmentStyles[a];
}

TAlignment TCustomEdit::WindowAlignment() const {
  HWND h = WindowHandle();
  if (!h) return FAlignment;
  // WS_EX_RIGHT: the text keeps to the right edge (a left-aligned text with mirrored alignment).
  return (h->Style & ES_CENTER)                                ? taCenter
         : (h->Style & ES_RIGHT) || (h->ExStyle & WS_EX_RIGHT) ? taRightJustify
                                                               : taLeftJustify;
}

void TCustomEdit::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  if (HWND h = WindowHandle()) {
    // What a new window would be made with, without making one.
    TCreateParams params;
    CreateParams(params);
    h->Style = (h->Style & ~(ES_RIGHT | ES_CENTER)) | (params.Style & (ES_RIGHT | ES_CENTER));
    h->ExStyle = (h->ExStyle & ~WS_EX_RIGHT) | (params.ExStyle & WS_EX_RIGHT);
  }
  UpdateWidget();
  Invalidate();
}

HWND TCustomEdit::CreateWindowHandle(const TCreateParams& Params) {
  // A multi-line window that does not scroll sideways wraps its lines: a text editor; so is one
  // that takes Enter as a line break, without wrapping when it scrolls sideways. Any other edit
  // is a line editor (whose margins stand for the formatting rectangle).
  const bool multiLine = Params.Style & ES_MULTILINE;
  const bool scrolls = Params.Style & ES_AUTOHSCROLL;
  if (multiLine && (!scrolls || (Params.Style & ES_WANTRETURN))) {
    FMultiLine = true;
    HWND h = qtui::CreateQtWindow<TTextAreaEdit>(this, Params, false);
    auto* m = static_cast<QPlainTextEdit*>(h->Widget);
    m->setPlainText(ToWidgetText(FText));
    RestoreKeptState(h);
    m->setLineWrapMode(scrolls ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setTabChangesFocus(true);
    QObject::connect(m, &QPlainTextEdit::textChanged, [this] {
      if (!FSettingText) FromSignal([this] { Change(); });
    });
    return h;
  }
  HWND h = qtui::CreateQtWindow<TLineEditWidget>(this, Params, false);
  auto* e = static_cast<QLineEdit*>(h->Widget);
  e->setMaxLength(32767 * 16);
  e->setText(Q(FText));
  e->setSelection(FSelStart, FSelLength);
  e->setModified(FModified);
  QObject::connect(e, &QLineEdit::textChanged, [this] {
    if (!FSettingText) FromSignal([this] { Change(); });
  });
  // The line editor drops its selection as the focus leaves; the window system's edit keeps it.
  e->installEventFilter(new TFocusOutWatch(e, [this, e] {
    // A widget being destroyed loses the focus after it stopped being a line editor.
    if (!qobject_cast<QLineEdit*>(static_cast<QObject*>(e))) return;
    FLeftSelection.Valid = e->hasSelectedText();
    FLeftSelection.Caret = e->cursorPosition();
    FLeftSelection.Anchor =
        e->selectionStart() == FLeftSelection.Caret ? e->selectionEnd() : e->selectionStart();
  }));
  return h;
}

void TCustomEdit::DestroyWnd() {
  if (HandleAllocated()) {
    // The widget's own text (a masked edit's literals included), not the Text property.
    FText = TCustomEdit::GetText();
    FSelStart = SelStart();
    FSelLength = SelLength();
    FModified = Modified();
  }
  TWinControl::DestroyWnd();
}

void TCustomEdit::RestoreKeptState(HWND h) {
  auto* m = qobject_cast<QPlainTextEdit*>(h->Widget);
  if (!m) return;
  int last = m->document()->characterCount() - 1;
  QTextCursor cursor = m->textCursor();
  cursor.setPosition(std::clamp(ToWidgetPos(FText, FSelStart), 0, last));
  cursor.setPosition(std::clamp(ToWidgetPos(FText, FSelStart + FSelLength), 0, last),
                     QTextCursor::KeepAnchor);
  m->setTextCursor(cursor);
  m->document()->setModified(FModified);
}

void TCustomEdit::UpdateWidget() {
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) {
    SetTextAreaReadOnly(m, FReadOnly);
    m->setFrameShape(FBorderStyle == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    QTextOption opt = m->document()->defaultTextOption();
    opt.setAlignment(QtAlignment(WindowAlignment()) | Qt::AlignAbsolute);
    opt.setTextDirection(m->layoutDirection());
    m->document()->setDefaultTextOption(opt);
    ApplyLook(m, this, true);
    ApplyMargins();
  }
  if (auto* e = WidgetOf<QLineEdit>(this)) {
    e->setReadOnly(FReadOnly);
    e->setEchoMode(FPasswordChar ? QLineEdit::Password : QLineEdit::Normal);
    e->setFrame(FBorderStyle == bsSingle);
    // The style names the edge itself, whatever the reading order.
    e->setAlignment(QtAlignment(WindowAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute);
    ApplyLook(e, this, true);
    ApplyMargins();
  }
  ShowSelection();
}

void TCustomEdit::SetHideSelection(bool value) {
  if (value == FHideSelection) return;
  FHideSelection = value;
  ShowSelection();
}

void TCustomEdit::ShowSelection() {
  HWND h = WindowHandle();
  if (!h || h->OwnPaint) return;
  QWidget* w = h->Widget;
  QPalette pal = w->palette();
  const bool hidden = FHideSelection && !w->hasFocus();
  const QColor back = hidden ? pal.color(QPalette::Active, QPalette::Base) : qtui::ToQColor(clHighlight);
  const QColor ink = hidden ? pal.color(QPalette::Active, QPalette::Text) : qtui::ToQColor(clHighlightText);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Highlight, back);
    pal.setColor(group, QPalette::HighlightedText, ink);
  }
  if (pal != w->palette()) w->setPalette(pal);
}

void TCustomEdit::ApplyMargins() {
  if (auto* e = WidgetOf<QLineEdit>(this))
    e->setTextMargins(FLeftMargin, FTopMargin, FRightMargin, FBottomMargin);
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) {
    // The document's margin is the smaller of the left and top ones (at least 4); what a side
    // asks beyond it stays outside the viewport, so that a wide left or right margin (an
    // image, a check box, buttons) leaves the first line where a narrow one does.
    const int common = std::max(std::min(FLeftMargin, FTopMargin), 4);
    m->document()->setDocumentMargin(common);
    if (auto* area = dynamic_cast<TTextAreaEdit*>(m))
      area->SetAreaMargins(std::max(0, FLeftMargin - common), std::max(0, FTopMargin - common),
                           std::max(0, FRightMargin - common), std::max(0, FBottomMargin - common));
  }
}

AnsiString TCustomEdit::GetText() const {
  if (auto* e = WidgetOf<QLineEdit>(this)) return A(e->text());
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) return ToProgramText(m->toPlainText());
  return FText;
}

void TCustomEdit::SetTextImpl(const AnsiString& value) {
  AnsiString v = FCharCase == ecUpperCase   ? AnsiUpperCase(value)
                 : FCharCase == ecLowerCase ? AnsiLowerCase(value)
                                            : value;
  FText = v;
  FSelStart = FSelLength = 0;
  FModified = false;
  bool changed = false;
  if (auto* e = WidgetOf<QLineEdit>(this)) {
    QString q = Q(v);
    if (e->text() != q) {
      FSettingText = true;
      e->setText(q);
      // A new text set by the program puts the caret at the start, so a long value shows its
      // beginning (a name in a narrow card edit), not its end; the same text changes nothing.
      e->setCursorPosition(0);
      FSettingText = false;
      changed = true;
    }
    e->setModified(false);
  } else if (auto* m = WidgetOf<QPlainTextEdit>(this)) {
    // As in the line editor, the same text changes nothing: a field read again as the operator
    // starts typing keeps the selection and the caret the typing goes to.
    const QString q = ToWidgetText(v);
    if (m->toPlainText() != q) {
      FSettingText = true;
      m->setPlainText(q);
      FSettingText = false;
      changed = true;
    }
    m->document()->setModified(false);
  } else {
    changed = true;
  }
  Perform(CM_TEXTCHANGED, 0, 0);
  if (changed) Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

bool TCustomEdit::Modified() const {
  if (auto* e = WidgetOf<QLineEdit>(this)) return e->isModified();
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) return m->document()->isModified();
  return FModified;
}

void TCustomEdit::SetModified(bool value) {
  FModified = value;
  if (auto* e = WidgetOf<QLineEdit>(this)) e->setModified(value);
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) m->document()->setModified(value);
}

void TCustomEdit::SetMaxLength(int value) { FMaxLength = std::max(0, value); }

void TCustomEdit::SetReadOnly(bool value) {
  FReadOnly = value;
  UpdateWidget();
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
  if (value == FCharCase) return;
  FCharCase = value;
  if (value == ecNormal) return;
  // The text is re-cased in place: the caret and the selection stay where they were.
  const int start = SelStart(), length = SelLength();
  SetTextImpl(Text());
  SetSelStart(start);
  SetSelLength(length);
}

void TCustomEdit::SetPasswordChar(char value) {
  FPasswordChar = value;
  UpdateWidget();
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
  FBorderStyle = value;
  UpdateWidget();
  AdjustSize();
}

void TCustomEdit::SetAutoSize(bool value) {
  TWinControl::SetAutoSize(value);
  if (value)
    FControlStyle << csFixedHeight;
  else
    FControlStyle >> csFixedHeight;
}

bool TCustomEdit::CanAutoSize(int& NewWidth, int& NewHeight) {
  (void)NewWidth;
  if (FMultiLine) return false;
  HDC dc = GetDC(nullptr);
  SelectObject(dc, Font()->Handle());
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  ReleaseDC(nullptr, dc);
  NewHeight = tm.tmHeight + (FBorderStyle == bsSingle ? (Ctl3D() ? 8 : 6) : 2);
  return true;
}

void TCustomEdit::SetMargins(int left, int right) {
  FLeftMargin = std::max(0, left);
  FRightMargin = std::max(0, right);
  ApplyMargins();
}

int TCustomEdit::SelStart() {
  if (auto* e = WidgetOf<QLineEdit>(this))
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) return ToProgramPos(Text(), m->textCursor().selectionStart());
  return FSelStart;
}

int TCustomEdit::SelLength() {
  if (auto* e = WidgetOf<QLineEdit>(this))
    return e->hasSelectedText() ? static_cast<int>(e->selectedText().size()) : 0;
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) {
    QTextCursor c = m->textCursor();
    AnsiString text = Text();
    return ToProgramPos(text, c.selectionEnd()) - ToProgramPos(text, c.selectionStart());
  }
  return FSelLength;
}

void TCustomEdit::SetSelStart(int value) {
  value = std::clamp(value, 0, static_cast<int>(Text().size()));
  FSelStart = value;
  FSelLength = 0;
  if (auto* e = WidgetOf<QLineEdit>(this)) {
    e->deselect();
    e->setCursorPosition(value);
  } else if (auto* m = WidgetOf<QPlainTextEdit>(this)) {
    QTextCursor c = m->textCursor();
    c.setPosition(ToWidgetPos(Text(), value));
    m->setTextCursor(c);
  }
}

void TCustomEdit::SetSelLength(int value) {
  int start = SelStart();
  int size = static_cast<int>(Text().size());
  value = std::clamp(value, -start, size - start);
  FSelStart = start;
  FSelLength = value;
  if (auto* e = WidgetOf<QLineEdit>(this)) {
    e->setSelection(start, value);
  } else if (auto* m = WidgetOf<QPlainTextEdit>(this)) {
    AnsiString text = Text();
    QTextCursor c = m->textCursor();
    c.setPosition(ToWidgetPos(text, value < 0 ? start : start));
    c.setPosition(ToWidgetPos(text, start + value), QTextCursor::KeepAnchor);
    m->setTextCursor(c);
  }
}

AnsiString TCustomEdit::SelText() {
  int start = SelStart(), len = SelLength();
  return Text().substr(start, len);
}

void TCustomEdit::SetSelText(const AnsiString& value) {
  if (auto* e = WidgetOf<QLineEdit>(this)) {
    e->insert(Q(value));
    return;
  }
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) {
    m->textCursor().insertText(ToWidgetText(value));
    return;
  }
  AnsiString text = FText;
  int start = std::min(FSelStart, static_cast<int>(text.size()));
  text.replace(start, std::max(0, FSelLength), value);
  FText = text;
  FSelStart = start + static_cast<int>(value.size());
  FSelLength = 0;
  Change();
}

void TCustomEdit::SelectAll() {
  if (auto* e = WidgetOf<QLineEdit>(this))
    e->selectAll();
  else if (auto* m = WidgetOf<QPlainTextEdit>(this))
    m->selectAll();
  else {
    FSelStart = 0;
    FSelLength = static_cast<int>(FText.size());
  }
}

void TCustomEdit::ClearSelection() { SetSelText(""); }

void TCustomEdit::Clear() { SetText(""); }

void TCustomEdit::CopyToClipboard() {
  AnsiString s = SelText();
  if (!s.empty() && !FPasswordChar) Clipboard()->SetAsText(s);
}

void TCustomEdit::CutToClipboard() {
  if (FReadOnly) return;
  CopyToClipboard();
  ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
  if (FReadOnly) return;
  AnsiString s = Clipboard()->AsText();
  if (!FMultiLine) {
    std::size_t br = s.find_first_of("\r\n");
    if (br != AnsiString::npos) s.resize(br);
  }
  if (FCharCase == ecUpperCase) s = AnsiUpperCase(s);
  if (FCharCase == ecLowerCase) s = AnsiLowerCase(s);
  if (FMaxLength > 0) {
    int room = FMaxLength - static_cast<int>(Text().size()) + SelLength();
    if (room < static_cast<int>(s.size())) s.resize(std::max(0, room));
  }
  SetSelText(s);
}

TPasteKey PasteKeyOf(Word Key, TShiftState Shift) {
  if (Key == 0 || Shift.Contains(ssAlt)) return TPasteKey::None;
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  // X's paste of the selection; the platform's bindings name it a paste too.
  if (Key == VK_INSERT && ctrl && shift) return HasPasteSelection() ? TPasteKey::Selection : TPasteKey::Clipboard;
  if ((ctrl && !shift && Key == 'V') || (shift && !ctrl && Key == VK_INSERT) || (!ctrl && !shift && Key == VK_PASTE))
    return TPasteKey::Clipboard;
  if (!QGuiApplication::instance()) return TPasteKey::None;
  for (const QKeySequence& bound : QKeySequence::keyBindings(QKeySequence::Paste)) {
    if (bound.count() != 1) continue;
    const QKeyCombination k = bound[0];
    const Qt::KeyboardModifiers m = k.keyboardModifiers();
    if (m & (Qt::AltModifier | Qt::MetaModifier)) continue;
    if (qtui::VirtualKeyOf(k.key(), m, 0) == Key && bool(m & Qt::ControlModifier) == ctrl &&
        bool(m & Qt::ShiftModifier) == shift)
      return TPasteKey::Clipboard;
  }
  return TPasteKey::None;
}

void TCustomEdit::PasteByKey(TPasteKey Paste) {
  if (Paste == TPasteKey::Selection) {
    if (QClipboard* board = QGuiApplication::clipboard(); board && board->supportsSelection()) {
      const QString text = board->text(QClipboard::Selection);
      if (!text.isEmpty()) PasteText(FromOutside(text));
      return;
    }
  }
  if (Paste != TPasteKey::None) Perform(WM_PASTE, 0, 0);
}

void TCustomEdit::PasteText(const AnsiString& Text) {
  TClipboardTextScope scope(Text);
  Perform(WM_PASTE, 0, 0);
}

void TCustomEdit::Undo() {
  if (auto* e = WidgetOf<QLineEdit>(this)) e->undo();
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) m->undo();
}

bool TCustomEdit::CanUndo() {
  if (auto* e = WidgetOf<QLineEdit>(this)) return e->isUndoAvailable();
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) return m->document()->isUndoAvailable();
  return false;
}

void TCustomEdit::DoEnter() {
  if (FAutoSelect && !FMultiLine && GetKeyState(VK_LBUTTON) >= 0) SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  if (ctrl && !shift && (Key == 'C' || Key == VK_INSERT)) {
    CopyToClipboard();
    Key = 0;
  } else if ((ctrl && !shift && Key == 'X') || (shift && !ctrl && Key == VK_DELETE && SelLength() > 0)) {
    CutToClipboard();
    Key = 0;
  } else if (const TPasteKey paste = PasteKeyOf(Key, Shift); paste != TPasteKey::None) {
    // As the window system's edit does: the keys send the paste message, so that a control
    // that handles it treats this paste as every other (the widget never pastes by itself).
    PasteByKey(paste);
    Key = 0;
  } else if (ctrl && !shift && Key == 'Z') {
    if (!FReadOnly) Undo();
    Key = 0;
  }
}

void TCustomEdit::KeyPress(char& Key) {
  TWinControl::KeyPress(Key);
  if (Key == 0 || FReadOnly) return;
  auto u = static_cast<unsigned char>(Key);
  if (u < ' ') return;
  if (FCharCase == ecUpperCase) Key = AnsiUpperChar(Key);
  if (FCharCase == ecLowerCase) Key = AnsiLowerChar(Key);
  if (FMaxLength > 0 && static_cast<int>(Text().size()) - SelLength() >= FMaxLength) {
    MessageBeep(0);
    Key = 0;
  }
}

void TCustomEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE:
      TWinControl::Dispatch(Message);
      UpdateWidget();
      return;
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
      return;
    case WM_SETFOCUS:
      ShowSelection();
      break;
    case WM_KILLFOCUS:
      // The selection the focus left behind, back in the line editor (hidden) before anyone
      // asks for it on the way out.
      if (auto* e = WidgetOf<QLineEdit>(this); e && FLeftSelection.Valid && !e->hasSelectedText()) {
        const int size = static_cast<int>(e->text().size());
        const int anchor = std::clamp(FLeftSelection.Anchor, 0, size);
        const int caret = std::clamp(FLeftSelection.Caret, 0, size);
        e->setSelection(anchor, caret - anchor);
        // A selection set in the line editor shows its caret as a focused one's would: told once
        // more that the focus has gone to another window, the editor hides the caret and keeps
        // the selection.
        if (!e->hasFocus()) {
          QFocusEvent gone(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
          WindowHandle()->BaseEvent(&gone);
        }
      }
      FLeftSelection.Valid = false;
      ShowSelection();
      break;
    case CM_FONTCHANGED:
    case CM_PARENTFONTCHANGED:
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
      TWinControl::Dispatch(Message);
      UpdateWidget();
      AdjustSize();
      return;
    case CM_CTL3DCHANGED:
      TWinControl::Dispatch(Message);
      AdjustSize();
      return;
    case WM_STYLECHANGED:
      UpdateWidget();
      Invalidate();
      return;
    case CM_CONTROLSALIGNMENT:
      Message.Result = FAlignment;
      return;
    case EM_SETMARGINS: {
      int left = FLeftMargin, right = FRightMargin;
      if (Message.WParam & EC_LEFTMARGIN) left = LoWord(Message.LParam);
      if (Message.WParam & EC_RIGHTMARGIN) right = HiWord(Message.LParam);
      SetMargins(left, right);
      return;
    }
    case EM_SETRECT:
    case EM_SETRECTNP:
      // The text area as a rectangle of the client area: its sides become the margins.
      if (auto* r = LParamToPtr<TRect>(Message.LParam)) {
        FTopMargin = std::max(0, r->Top);
        FBottomMargin = std::max(0, ClientHeight() - r->Bottom);
        SetMargins(r->Left, ClientWidth() - r->Right);
      } else {
        FTopMargin = FBottomMargin = 0;
        SetMargins(0, 0);
      }
      return;
    case EM_GETMARGINS:
      Message.Result = MakeLParam(FLeftMargin, FRightMargin);
      return;
    case EM_REPLACESEL:
      // LParam: the zero-terminated text that replaces the selection (the caret when none).
      if (auto* text = LParamToPtr<const char>(Message.LParam)) {
        SetSelText(text);
        if (!WindowHandle()) FModified = true;
      }
      return;
    case EM_GETLINECOUNT:
      Message.Result = LineCount();
      return;
    case EM_LINEFROMCHAR:
      // WParam: a character position; -1 (all ones) for the line of the selection's start.
      Message.Result = LineFromChar(static_cast<int>(static_cast<std::intptr_t>(Message.WParam)));
      return;
    case EM_SCROLLCARET:
      if (auto* m = WidgetOf<QPlainTextEdit>(this)) m->ensureCursorVisible();
      if (auto* e = WidgetOf<QLineEdit>(this)) e->setCursorPosition(e->cursorPosition());
      Message.Result = 1;
      return;
    case EM_GETRECT:
      if (auto* r = LParamToPtr<TRect>(Message.LParam))
        *r = Rect(FLeftMargin, FTopMargin, ClientWidth() - FRightMargin, ClientHeight() - FBottomMargin);
      return;
    case EM_SETSEL: {
      int start = static_cast<int>(Message.WParam), end = static_cast<int>(Message.LParam);
      int size = static_cast<int>(Text().size());
      if (start < 0) {
        SetSelStart(SelStart());
        return;
      }
      if (end < 0 || end > size) end = size;
      SetSelStart(std::min(start, size));
      SetSelLength(end - std::min(start, size));
      return;
    }
    case EM_GETSEL: {
      int start = SelStart(), len = SelLength();
      Message.Result = MakeLParam(start, start + len);
      return;
    }
    case EM_SETREADONLY:
      SetReadOnly(Message.WParam != 0);
      Message.Result = 1;
      return;
    case EM_LIMITTEXT:
      SetMaxLength(static_cast<int>(Message.WParam));
      return;
    case WM_COPY:
      CopyToClipboard();
      return;
    case WM_CUT:
      CutToClipboard();
      return;
    case WM_PASTE:
      PasteFromClipboard();
      return;
    case WM_CLEAR:
      if (!FReadOnly) ClearSelection();
      return;
    case WM_UNDO:
      if (!FReadOnly) Undo();
      return;
  }
  TWinControl::Dispatch(Message);
}

namespace {

// Lines of a text editor before block (each wrapped line counts), laying blocks out as needed.
int VisualLinesBefore(QPlainTextEdit* m, const QTextBlock& block) {
  int lines = 0;
  QTextDocument* doc = m->document();
  for (QTextBlock b = doc->firstBlock(); b.isValid() && b != block; b = b.next()) {
    doc->documentLayout()->blockBoundingRect(b);
    lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
  }
  return lines;
}

}  // namespace

int TCustomEdit::LineCount() const {
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) {
    QTextDocument* doc = m->document();
    QTextBlock last = doc->lastBlock();
    doc->documentLayout()->blockBoundingRect(last);
    return VisualLinesBefore(m, last) + std::max(1, last.layout() ? last.layout()->lineCount() : 1);
  }
  if (!FMultiLine || WidgetOf<QLineEdit>(this)) return 1;
  AnsiString text = Text();
  int lines = 1;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) lines += text[i] == '\r' && text[i + 1] == '\n';
  return lines;
}

int TCustomEdit::LineFromChar(int pos) {
  if (pos < 0) pos = SelStart();
  if (auto* m = WidgetOf<QPlainTextEdit>(this)) {
    int at = std::clamp(ToWidgetPos(Text(), pos), 0, std::max(0, m->document()->characterCount() - 1));
    QTextBlock block = m->document()->findBlock(at);
    m->document()->documentLayout()->blockBoundingRect(block);
    int inBlock = 0;
    if (QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
      QTextLine line = layout->lineForTextPosition(at - block.position());
      inBlock = line.isValid() ? line.lineNumber() : layout->lineCount() - 1;
    }
    return VisualLinesBefore(m, block) + inBlock;
  }
  if (!FMultiLine || WidgetOf<QLineEdit>(this)) return 0;
  AnsiString text = Text();
  int line = 0;
  for (int i = 0; i + 1 < static_cast<int>(text.size()) && i < pos; ++i)
    line += text[i] == '\r' && text[i + 1] == '\n';
  return line;
}

// ---- TCustomMemo
// --------------------------------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* AOwner)
    : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this)) {
  FMultiLine = true;
  SetAutoSize(false);
  FControlStyle >> csFixedHeight;
  SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() { DestroyHandle(); }

TStrings* TCustomMemo::Lines() const { return FLines.get(); }

void TCustomMemo::SetLines(TStrings* value) { FLines->Assign(value); }

HWND TCustomMemo::CreateWindowHandle(const TCreateParams& Params) {
  HWND h = qtui::CreateQtWindow<TPastingTextEdit>(this, Params, false);
  auto* m = static_cast<QPlainTextEdit*>(h->Widget);
  m->setPlainText(ToWidgetText(FText));
  RestoreKeptState(h);
  QObject::connect(m, &QPlainTextEdit::textChanged, [this] {
    if (!FSettingText) FromSignal([this] { Change(); });
  });
  return h;
}

void TCustomMemo::UpdateWidget() {
  auto* m = WidgetOf<QPlainTextEdit>(this);
  if (!m) return;
  SetTextAreaReadOnly(m, ReadOnly());
  m->setLineWrapMode(FWordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  m->setVerticalScrollBarPolicy(FScrollBars == ssVertical || FScrollBars == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                                   : Qt::ScrollBarAlwaysOff);
  m->setHorizontalScrollBarPolicy(
      FScrollBars == ssHorizontal || FScrollBars == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  m->setTabChangesFocus(!FWantTabs);
  m->setFrameShape(BorderStyle() == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
  QTextOption opt = m->document()->defaultTextOption();
  opt.setAlignment(QtAlignment(WindowAlignment()) | Qt::AlignAbsolute);
  opt.setTextDirection(m->layoutDirection());
  m->document()->setDefaultTextOption(opt);
  ApplyLook(m, this, true);
  ApplyMargins();
}

void TCustomMemo::SetWordWrap(bool value) {
  FWordWrap = value;
  UpdateWidget();
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
  FScrollBars = value;
  UpdateWidget();
}

void TCustomMemo::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL |
                       (FWantTabs ? static_cast<unsigned>(DLGC_WANTTAB) : 0u);
      return;
    case CM_WANTSPECIALKEY:
      Message.Result = LoWord(Message.WParam) == VK_RETURN && FWantReturns ? 1 : 0;
      return;
  }
  TCustomEdit::Dispatch(Message);
}
