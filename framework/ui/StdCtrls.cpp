// Labels, group boxes and buttons.
#include "framework/ui/StdCtrls.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "framework/ui/ActnList.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/UiSetQt.h"
#include "framework/ui/WinApi.h"

namespace uiset {

// Text roles take the font colour in the active and inactive groups and clGrayText in the disabled
// group. With background set, the control's colour becomes Base for every group. Highlight colours
// are set for the active and inactive groups.
void ApplyLook(QWidget* widget, TControl* control, bool background) {
  widget->setFont(control->Font()->Handle()->Font);
  QPalette pal = widget->palette();
  // The font's colour while the control is enabled; a disabled control greys its text, whatever
  // its font's colour.
  QColor text = qtui::ToQColor(control->Font()->Color());
  QColor grey = qtui::ToQColor(clGrayText);
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    pal.setColor(QPalette::Active, role, text);
    pal.setColor(QPalette::Inactive, role, text);
    pal.setColor(QPalette::Disabled, role, grey);
  }
  if (background) {
    QColor back = qtui::ToQColor(control->Color());
    pal.setColor(QPalette::Base, back);
  }
  // Selected text and rows in the system's highlight colours, as the painted controls show them.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Highlight, qtui::ToQColor(clHighlight));
    pal.setColor(group, QPalette::HighlightedText, qtui::ToQColor(clHighlightText));
  }
  widget->setPalette(pal);
}

}  // namespace uiset

using namespace uiset;

namespace {

// The size text needs in a font (DrawText's measuring), wrapped at width when width > 0.
TSize MeasureText(TFont* font, std::string_view text, unsigned flags, int width) {
  // The measurement uses a screen context with the font selected. An empty text, or a lone '&'
  // while prefixes are processed, is measured as one space, so the height is one line rather than
  // zero.
  HDC dc = GetDC(nullptr);
  SelectObject(dc, font->Handle());
  // A width of 0 lets DT_CALCRECT widen the rectangle to fit the text. A positive width is kept,
  // and the text wraps within it.
  TRect r = Rect(0, 0, width > 0 ? width : 0, 0);
  bool blank = text.empty() || (!(flags & DT_NOPREFIX) && text == "&");
  AnsiString s = blank ? AnsiString(1, ' ') : AnsiString(text);
  DrawText(dc, s, r, flags | DT_CALCRECT);
  ReleaseDC(nullptr, dc);
  return {r.Width(), r.Height()};
}

// The accelerator character of a caption ('&' before it), 0 when none.
char AccelChar(std::string_view caption) {
  // "&&" is a literal ampersand and is skipped as a pair. The first '&' followed by another
  // character gives that character, and a trailing '&' gives nothing. Example: "Save && &Exit"
  // gives 'E'.
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return caption[i + 1];
  }
  return 0;
}

}  // namespace

bool IsAccel(Word charCode, std::string_view caption) {
  char c = AccelChar(caption);
  // The comparison ignores case, so 's' matches "&Save". A caption without an accelerator never
  // matches.
  return c && AnsiUpperChar(c) == AnsiUpperChar(static_cast<char>(charCode));
}

namespace {

// The Russian keyboard's letters, the keys they lie on and what the Latin layout types there.
struct TRussianKey {
  std::string_view Letter;  // capital, 1251
  Word Key;
  char Latin;  // lower case
};
constexpr TRussianKey kRussianKeys[] = {
    {"Й"_sv, 'Q', 'q'},          {"Ц"_sv, 'W', 'w'},           {"У"_sv, 'E', 'e'},        {"К"_sv, 'R', 'r'},
    {"Е"_sv, 'T', 't'},          {"Н"_sv, 'Y', 'y'},           {"Г"_sv, 'U', 'u'},        {"Ш"_sv, 'I', 'i'},
    {"Щ"_sv, 'O', 'o'},          {"З"_sv, 'P', 'p'},           {"Х"_sv, VK_OEM_4, '['},   {"Ъ"_sv, VK_OEM_6, ']'},
    {"Ф"_sv, 'A', 'a'},          {"Ы"_sv, 'S', 's'},           {"В"_sv, 'D', 'd'},        {"А"_sv, 'F', 'f'},
    {"П"_sv, 'G', 'g'},          {"Р"_sv, 'H', 'h'},           {"О"_sv, 'J', 'j'},        {"Л"_sv, 'K', 'k'},
    {"Д"_sv, 'L', 'l'},          {"Ж"_sv, VK_OEM_1, ';'},      {"Э"_sv, VK_OEM_7, '\''}, {"Я"_sv, 'Z', 'z'},
    {"Ч"_sv, 'X', 'x'},          {"С"_sv, 'C', 'c'},           {"М"_sv, 'V', 'v'},        {"И"_sv, 'B', 'b'},
    {"Т"_sv, 'N', 'n'},          {"Ь"_sv, 'M', 'm'},           {"Б"_sv, VK_OEM_COMMA, ','},
    {"Ю"_sv, VK_OEM_PERIOD, '.'}, {"Ё"_sv, VK_OEM_3, '`'}};

}  // namespace

// Latin letters and digits are their own key codes in upper case. A Russian letter gives the key
// it sits on, so "А" gives 'F'. Any other character gives 0.
Word AccelKey(char accel) {
  char up = AnsiUpperChar(accel);
  if ((up >= 'A' && up <= 'Z') || (up >= '0' && up <= '9')) return static_cast<Word>(static_cast<unsigned char>(up));
  for (const TRussianKey& k : kRussianKeys)
    if (k.Letter[0] == up) return k.Key;
  return 0;
}

// Gives the character the other layout types on the same key. Latin letters match in either case
// and punctuation matches exactly; the result is the Russian letter in the matching case, so 'F'
// gives "А" and '[' gives "х". A Russian letter of either case gives its key's Latin character: in
// upper case for a capital when that character is a letter, otherwise as it is. An unmatched
// character gives 0.
char OtherLayoutChar(char ch) {
  const bool latinLetter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  for (const TRussianKey& k : kRussianKeys) {
    if (latinLetter ? AnsiLowerChar(ch) == k.Latin : ch == k.Latin) {
      // The Russian letter, lower case unless a capital Latin letter was typed.
      return ch >= 'A' && ch <= 'Z' ? k.Letter[0] : AnsiLowerChar(k.Letter[0]);
    }
    if (AnsiUpperChar(ch) == k.Letter[0]) {
      if (k.Latin < 'a' || k.Latin > 'z') return k.Latin;
      return ch == k.Letter[0] ? AnsiUpperChar(k.Latin) : k.Latin;
    }
  }
  return 0;
}

// ---- TCustomLabel
// ---------------------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle << csReplicatable;
  SetBounds(0, 0, 65, 17);
  SetAutoSize(true);
}

// These flags are shared by Paint and CanAutoSize, so the label is measured the way it is drawn.
unsigned TCustomLabel::DrawTextFlags() const {
  unsigned flags = DT_EXPANDTABS;
  if (FWordWrap) flags |= DT_WORDBREAK;
  if (!FShowAccelChar) flags |= DT_NOPREFIX;
  if (FAlignment == taRightJustify) flags |= DT_RIGHT;
  if (FAlignment == taCenter) flags |= DT_CENTER;
  return flags;
}

void TCustomLabel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (!FTransparent) {
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
  }
  c->Brush()->SetStyle(bsClear);
  c->SetFont(Font());
  // DrawText writes with what the context holds: the label's font (its style too) and colour
  // are put into it before each text.
  const auto select = [c] {
    SelectObject(c->Handle(), c->Font()->Handle());
    SetTextColor(c->Handle(), ColorToRGB(c->Font()->Color()));
  };
  AnsiString text = Caption();
  unsigned flags = DrawTextFlags();
  select();
  // For middle or bottom layout, the text height is measured and the top moves down by all or half
  // of the spare height. Example: height 40 and a text of 16 give a centred offset of 12.
  if (FLayout != tlTop) {
    TRect calc = r;
    DrawText(c->Handle(), text.empty() ? AnsiString(" ") : text, calc, flags | DT_CALCRECT);
    int offset = r.Height() - calc.Height();
    r.Top += FLayout == tlBottom ? offset : offset / 2;
  }
  // A disabled label draws the text twice: in highlight colour offset by (1, 1), then in shadow
  // colour at the original place.
  if (!Enabled()) {
    TRect shifted = r;
    OffsetRect(shifted, 1, 1);
    c->Font()->SetColor(clBtnHighlight);
    select();
    DrawText(c->Handle(), text, shifted, flags);
    c->Font()->SetColor(clBtnShadow);
    select();
  }
  DrawText(c->Handle(), text, r, flags);
}

bool TCustomLabel::CanAutoSize(int& NewWidth, int& NewHeight) {
  // Alignment flags are dropped because only the size matters. A wrapping label keeps its width
  // and takes only the height; a label that does not wrap takes both.
  TSize s =
      MeasureText(Font(), Caption(), DrawTextFlags() & ~(DT_RIGHT | DT_CENTER), FWordWrap ? NewWidth : 0);
  if (!FWordWrap) NewWidth = s.cx;
  NewHeight = s.cy;
  return true;
}

// Used by the changes that alter the text's extent: the size is recomputed first, then the label
// repaints.
void TCustomLabel::Adjust() {
  AdjustSize();
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
  TGraphicControl::SetAutoSize(value);
  Invalidate();
}

void TCustomLabel::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  Adjust();
}

void TCustomLabel::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  // A label that is not transparent paints its whole rectangle, which csOpaque marks.
  if (value)
    FControlStyle >> csOpaque;
  else
    FControlStyle << csOpaque;
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  if (value == FShowAccelChar) return;
  FShowAccelChar = value;
  Adjust();
}

void TCustomLabel::SetFocusControl(TWinControl* value) {
  // A free notification from the control lets Notification clear FFocusControl when that control
  // is freed.
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = value;
  if (value) value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      TGraphicControl::Dispatch(Message);
      // A new text or font changes the size the caption needs.
      Adjust();
      return;
    case CM_DIALOGCHAR:
      // The accelerator works only while the label is enabled, shows accelerators and has a
      // FocusControl that can take the focus. A Result of 1 consumes the key.
      if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(LoWord(Message.WParam), Caption()) &&
          FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        // The caption of a button, check box or radio button acts on it, as the control's own
        // accelerator would: pressed, toggled, checked.
        if (dynamic_cast<TButtonControl*>(FFocusControl) && FFocusControl->Focused())
          FFocusControl->Perform(BM_CLICK, 0, 0);
        Message.Result = 1;
      }
      return;
  }
  TGraphicControl::Dispatch(Message);
}

// ---- TCustomGroupBox
// ----------------------------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents,
                   csSetCaption,      csDoubleClicks, csReplicatable};
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  // Children start below one line of caption height, inset by 1 pixel, and by 1 more under Ctl3D.
  TSize s = MeasureText(Font(), "0", DT_SINGLELINE, 0);
  Rect.Top += s.cy;
  InflateRect(Rect, -1, -1);
  if (Ctl3D()) InflateRect(Rect, -1, -1);
}

void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  int h = c->TextHeight("0");
  // The etched frame starts halfway down the caption height, so its top line runs through the
  // caption's middle.
  TRect r = Rect(0, h / 2 - 1, Width(), Height());
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(ClientRect());
  HDC dc = c->Handle();
  DrawEdge(dc, r, EDGE_ETCHED, BF_RECT);
  AnsiString text = Caption();
  if (!text.empty()) {
    // The caption rectangle starts at x 8 with no width. DT_CALCRECT widens it to the text before
    // the text is drawn there.
    TRect t = Rect(8, 0, 0, h);
    DrawText(dc, text, t, DT_SINGLELINE | DT_CALCRECT);
    c->Brush()->SetColor(Color());
    DrawText(dc, text, t, DT_SINGLELINE);
  }
}

void TCustomGroupBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_TEXTCHANGED:
      Invalidate();
      break;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(Message);
      // The client rectangle depends on the font's height, so the children are realigned.
      Realign();
      return;
    case CM_DIALOGCHAR:
      // An accelerator in the caption hands the focus on through SelectNext instead of focusing
      // the group box.
      if (IsAccel(LoWord(Message.WParam), Caption()) && CanFocus()) {
        SelectNext(nullptr, true, true);
        Message.Result = 1;
        return;
      }
      break;
  }
  TCustomControl::Dispatch(Message);
}

// ---- TButtonControl
// ------------------------------------------------------------------------------------------------

class TButtonActionLink : public TBasicActionLink {
 public:
  explicit TButtonActionLink(TButtonControl* c) : TBasicActionLink(c), FControl(c) {}
  void SetCaption(const AnsiString& v) override { FControl->SetCaption(v); }
  void SetEnabled(bool v) override { FControl->SetEnabled(v); }
  void SetHint(const AnsiString& v) override { FControl->SetHint(v); }
  void SetVisible(bool v) override { FControl->SetVisible(v); }
  // Clicks are switched off while the action's checked state is passed to the control, so the
  // change does not run Click and execute the action again. The previous flag comes back even if
  // SetChecked throws.
  void SetChecked(bool v) override {
    bool saved = FControl->FClicksDisabled;
    FControl->FClicksDisabled = true;
    try {
      FControl->SetChecked(v);
    } catch (...) {
      FControl->FClicksDisabled = saved;
      throw;
    }
    FControl->FClicksDisabled = saved;
  }

 private:
  TButtonControl* FControl;
};

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}

TButtonControl::~TButtonControl() = default;

TBasicAction* TButtonControl::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TButtonControl::SetAction(TBasicAction* value) {
  LinkClientAction<TButtonActionLink>(this, FActionLink, value);
}

void TButtonControl::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  // When the linked action is freed, the link is dropped.
  if (Operation == opRemove && FActionLink && AComponent == FActionLink->Action()) FActionLink.reset();
}

// OnClick takes precedence over the action. Nothing runs while clicks are disabled.
void TButtonControl::Click() {
  if (FClicksDisabled) return;
  if (OnClick)
    OnClick(this);
  else if (FActionLink && FActionLink->Action())
    FActionLink->Execute(this);
}

// ---- TButton
// ---------------------------------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FControlStyle = {csSetCaption, csDoubleClicks, csReplicatable};
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
}

void TButton::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  Params.Style |= FActive ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

HWND TButton::CreateWindowHandle(const TCreateParams& Params) {
  HWND h = qtui::CreateQtWindow<QPushButton>(this, Params, false);
  auto* b = static_cast<QPushButton*>(h->Widget);
  // Qt is kept from making a focused button default on its own. Which button is default follows
  // FActive through UpdateLook.
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, [this] { FromSignal([this] { Click(); }); });
  return h;
}

void TButton::UpdateLook() {
  auto* b = WidgetOf<QPushButton>(this);
  if (!b) return;
  b->setText(QtCaption(Text()));
  b->setDefault(FActive);
  ApplyLook(b, this, false);
}

void TButton::SetTextImpl(const AnsiString& value) {
  TButtonControl::SetTextImpl(value);
  UpdateLook();
}

// FActive marks the button drawn as default and answering Return. When the form's active control
// is a button, only that button is active; otherwise the Default button is. Example: with another
// button focused, setting Default here leaves this button inactive until the focus moves to a
// control that is not a button.
void TButton::SetDefault(bool value) {
  FDefault = value;
  TCustomForm* form = GetParentForm(this);
  if (auto* focused = dynamic_cast<TButton*>(form ? form->ActiveControl() : nullptr))
    FActive = focused == this;
  else
    FActive = value;
  UpdateLook();
}

void TButton::Click() {
  // The form's ModalResult is set before OnClick or the action runs.
  if (TCustomForm* form = GetParentForm(this); form && FModalResult != mrNone)
    form->SetModalResult(FModalResult);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE:
      TButtonControl::Dispatch(Message);
      FActive = FDefault;
      UpdateLook();
      return;
    case WM_GETDLGCODE:
      Message.Result = DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      return;
    case CM_DIALOGKEY: {
      Word key = LoWord(Message.WParam);
      // Return works for the active button and Escape for a Cancel button, each only with no shift
      // keys held.
      if (((key == VK_RETURN && FActive) || (key == VK_ESCAPE && FCancel)) &&
          KeyDataToShiftState(Message.LParam).Empty() && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    }
    case CM_DIALOGCHAR:
      if (IsAccel(LoWord(Message.WParam), Text()) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    case BM_CLICK:
      if (Enabled()) Click();
      return;
    case CM_FOCUSCHANGED: {
      auto* sender = LParamToPtr<TWinControl>(Message.LParam);
      // When the focus lands on a button, only that button is active. On any other control, the
      // Default setting decides.
      bool active = dynamic_cast<TButton*>(sender) ? sender == this : FDefault;
      if (active != FActive) {
        FActive = active;
        UpdateLook();
      }
      break;
    }
    case CM_FONTCHANGED:
    case CM_PARENTFONTCHANGED:
      TButtonControl::Dispatch(Message);
      UpdateLook();
      return;
  }
  TButtonControl::Dispatch(Message);
}

// ---- TCustomCheckBox
// ------------------------------------------------------------------------------------------------

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  FControlStyle = {csSetCaption, csDoubleClicks, csReplicatable};
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
}

HWND TCustomCheckBox::CreateWindowHandle(const TCreateParams& Params) {
  HWND h = qtui::CreateQtWindow<QCheckBox>(this, Params, false);
  auto* b = static_cast<QCheckBox*>(h->Widget);
  // A click runs Toggle, so the control, not the widget, decides the next state.
  QObject::connect(b, &QCheckBox::clicked, [this] { FromSignal([this] { Toggle(); }); });
  return h;
}

void TCustomCheckBox::UpdateWidget() {
  auto* b = WidgetOf<QCheckBox>(this);
  if (!b) return;
  // Blocking signals keeps these programmatic changes from emitting the widget's signals.
  QSignalBlocker block(b);
  b->setText(QtCaption(Text()));
  // The widget is tristate while grayed is allowed or the state is grayed, so a partial check can
  // show.
  b->setTristate(FAllowGrayed || FState == cbGrayed);
  b->setCheckState(FState == cbChecked  ? Qt::Checked
                   : FState == cbGrayed ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
  // taLeftJustify puts the text to the left of the box by laying the widget out right to left.
  b->setLayoutDirection(FAlignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
  ApplyLook(b, this, false);
}

void TCustomCheckBox::Toggle() {
  // The cycle: unchecked, then grayed if AllowGrayed, then checked, then unchecked again.
  switch (FState) {
    case cbUnchecked:
      SetState(FAllowGrayed ? cbGrayed : cbChecked);
      break;
    case cbChecked:
      SetState(cbUnchecked);
      break;
    case cbGrayed:
      SetState(cbChecked);
      break;
  }
  // The widget may have drawn a state of its own before the control decided.
  UpdateWidget();
}

void TCustomCheckBox::SetState(TCheckBoxState value) {
  // Click runs only when the state really changes.
  if (value == FState) return;
  FState = value;
  UpdateWidget();
  Click();
}

void TCustomCheckBox::SetAllowGrayed(bool value) {
  FAllowGrayed = value;
  UpdateWidget();
}

void TCustomCheckBox::SetAlignment(TAlignment value) {
  FAlignment = value;
  UpdateWidget();
}

void TCustomCheckBox::SetTextImpl(const AnsiString& value) {
  TButtonControl::SetTextImpl(value);
  UpdateWidget();
}

void TCustomCheckBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE:
      TButtonControl::Dispatch(Message);
      UpdateWidget();
      return;
    case WM_GETDLGCODE:
      Message.Result = DLGC_BUTTON;
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(LoWord(Message.WParam), Text()) && CanFocus()) {
        SetFocus();
        // The box toggles only if SetFocus really moved the focus there.
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
      }
      break;
    case BM_CLICK:
      if (Enabled()) Toggle();
      return;
    case CM_FONTCHANGED:
    case CM_PARENTFONTCHANGED:
      TButtonControl::Dispatch(Message);
      UpdateWidget();
      return;
  }
  TButtonControl::Dispatch(Message);
}

// ---- TRadioButton
// -----------------------------------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FControlStyle = {csSetCaption, csDoubleClicks, csReplicatable};
  SetBounds(0, 0, 113, 17);
}

HWND TRadioButton::CreateWindowHandle(const TCreateParams& Params) {
  HWND h = qtui::CreateQtWindow<QRadioButton>(this, Params, false);
  auto* b = static_cast<QRadioButton*>(h->Widget);
  // The widget's own exclusivity is off. SetChecked unchecks sibling radio buttons instead.
  b->setAutoExclusive(false);
  b->setText(QtCaption(Text()));
  b->setChecked(FChecked);
  ApplyLook(b, this, false);
  QObject::connect(b, &QRadioButton::clicked, [this] {
    FromSignal([this] {
      if (auto* w = WidgetOf<QRadioButton>(this)) {
        QSignalBlocker block(w);
        // The widget has already flipped itself, so it is reset to FChecked first.
        // SetChecked(true) then decides, and clicking a checked button leaves it checked without
        // another Click.
        w->setChecked(FChecked);
      }
      SetChecked(true);
    });
  });
  return h;
}

void TRadioButton::SetChecked(bool value) {
  if (value == FChecked) return;
  FChecked = value;
  // The checked button is the one that takes a tab stop.
  SetTabStop(value);
  if (auto* w = WidgetOf<QRadioButton>(this)) {
    QSignalBlocker block(w);
    w->setChecked(value);
  }
  if (!value) return;
  // Every other radio button under the same parent is unchecked. Their calls with false return
  // before this loop.
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this)
        other->SetChecked(false);
  Click();
}

void TRadioButton::SetTextImpl(const AnsiString& value) {
  TButtonControl::SetTextImpl(value);
  if (auto* w = WidgetOf<QRadioButton>(this)) w->setText(QtCaption(value));
}

void TRadioButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      Message.Result = DLGC_BUTTON | DLGC_RADIOBUTTON;
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(LoWord(Message.WParam), Text()) && CanFocus()) {
        SetFocus();
        if (Focused()) SetChecked(true);
        Message.Result = 1;
        return;
      }
      break;
    case BM_CLICK:
      if (Enabled()) SetChecked(true);
      return;
    case CM_ENTER:
      // Arrows that bring the focus here check the button, as in a radio group.
      TButtonControl::Dispatch(Message);
      // A negative key state means the key is down. The button is checked on entry only while
      // neither the left mouse button nor Tab is held, so arrow keys check it but Tab does not; a
      // mouse click is handled through the clicked signal.
      if (GetKeyState(VK_LBUTTON) >= 0 && GetKeyState(VK_TAB) >= 0) SetChecked(true);
      return;
  }
  TButtonControl::Dispatch(Message);
}
