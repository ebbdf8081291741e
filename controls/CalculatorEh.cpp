/*
 * Builds the calculator control from a table of buttons plus a display label, sends button clicks,
 * keys, clipboard keys and wheel turns to a TCalcEngineEh, and shows the engine's display and Ok/=
 * caption whenever it reports a change. The layout is kept in design units and scaled to the
 * font's text height on construction and after each font change. TPopupCalculatorEh makes it a
 * drop-down window that does not take activation and closes through its drop-down owner: with the
 * value on Enter when nothing is pending, without it on Escape.
 */
#include "controls/CalculatorEh.h"

#include <algorithm>

#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

namespace {

// Tag is a 1-based index into FButtons; Key is what a click sends to the engine.
struct TButtonSpec {
  int Tag;
  const char* Caption;
  char Key;
  int Left, Top, Width, Height;
  bool Blue;
};

// In the order they are made: the Cancel button before C, which covers it.
const TButtonSpec kButtons[] = {
    {1, "7", '7', 6, 29, 27, 22, true},       {2, "8", '8', 35, 29, 27, 22, true},
    {3, "9", '9', 64, 29, 27, 22, true},      {4, "/", '/', 93, 29, 27, 22, false},
    {5, "sqrt", 'S', 122, 29, 27, 22, true},  {12, "Cancel", 'A', 151, 52, 27, 23, false},
    {6, "C", 'C', 151, 29, 27, 46, false},    {7, "4", '4', 6, 53, 27, 22, true},
    {8, "5", '5', 35, 53, 27, 22, true},      {9, "6", '6', 64, 53, 27, 22, true},
    {10, "*", '*', 93, 53, 27, 22, false},    {11, "%", '%', 122, 53, 27, 22, true},
    {13, "1", '1', 6, 77, 27, 22, true},      {14, "2", '2', 35, 77, 27, 22, true},
    {15, "3", '3', 64, 77, 27, 22, true},     {16, "-", '-', 93, 77, 27, 22, false},
    {17, "1/x", 'R', 122, 77, 27, 22, true},  {18, "<-", '\b', 151, 77, 27, 22, false},
    {19, "0", '0', 6, 101, 27, 22, true},     {20, "+/-", 'I', 35, 101, 27, 22, true},
    {21, ".", '.', 64, 101, 27, 22, true},    {22, "+", '+', 93, 101, 27, 22, false},
    {23, "Ok", '=', 122, 101, 56, 22, false},
};

// Design sizes of the client area and the display panel, in the same units as the button table.
constexpr int kClientWidth = 184, kClientHeight = 127;
constexpr int kPanelLeft = 6, kPanelTop = 4, kPanelWidth = 171, kPanelHeight = 19;

void SetCalculatorFont(TFont* font) {
  font->SetName("MS Sans Serif");
  font->SetHeight(-11);
}

}  // namespace

// An unknown tag gives 0, which the engine ignores.
char TCalculatorEh::KeyOfTag(int Tag) {
  for (const TButtonSpec& b : kButtons)
    if (b.Tag == Tag) return b.Key;
  return 0;
}

TCalculatorEh::TCalculatorEh(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetParentColor(false);
  SetParentFont(false);
  SetCalculatorFont(Font());
  SetBounds(0, 0, kClientWidth, kClientHeight);
  FPanel = new TPanel(this);
  FPanel->SetParent(this);
  FPanel->SetBounds(kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
  FPanel->SetColor(clWindow);
  FPanel->SetParentColor(false);
  FPanel->SetBevelOuter(bvLowered);
  FPanel->SetBorderWidth(2);
  FTextBox = new TLabel(this);
  FTextBox->SetAutoSize(false);
  FTextBox->SetParent(FPanel);
  FTextBox->SetAlign(alClient);
  FTextBox->SetAlignment(taRightJustify);
  FTextBox->SetLayout(tlCenter);
  FTextBox->SetCaption("0");
  // One slot per button; the tags run 1 to 23 without gaps, so every slot is filled.
  FButtons.assign(std::size(kButtons), nullptr);
  for (const TButtonSpec& spec : kButtons) {
    auto* b = new TSpeedButtonEh(this);
    b->SetParent(this);
    b->SetBounds(spec.Left, spec.Top, spec.Width, spec.Height);
    b->SetTag(spec.Tag);
    b->SetCaption(spec.Caption);
    b->SetStyle(ebsGlyphEh);
    b->SetActive(true);
    b->SetFlat(true);
    SetCalculatorFont(b->Font());
    b->Font()->SetColor(spec.Blue ? clBlue : clRed);
    b->OnClick = [this](TObject* Sender) { SpeedButtonClick(Sender); };
    FButtons[spec.Tag - 1] = b;
  }
  // Every engine change refreshes the label and the Ok/= caption.
  FEngine.OnChange = [this] { ShowState(); };
  ShowState();
  ScaleToFont();
  SetAutoSize(true);
}

void TCalculatorEh::ScaleToFont() {
  // The font is set before the children are made: the layout is scaled once they are.
  if (FButtons.empty() || !FButtons.back()) return;
  for (TSpeedButtonEh* b : FButtons) {
    // Each button takes the control's font but keeps its own blue or red.
    const TColor color = b->Font()->Color();
    b->Font()->Assign(Font());
    b->Font()->SetColor(color);
  }
  TBitmap measure(1, 1);
  measure.Canvas()->Font()->Assign(Font());
  // The text height at this screen's density, as the font would be scaled to it from 96.
  const int height = MulDiv(measure.Canvas()->TextHeight("0"), Screen->PixelsPerInch(), 96);
  // An unchanged height returns early, so repeated font-change messages relayout nothing.
  if (height < 1 || height == FTextHeight) return;
  // From the designed places each time, so that sizes do not drift over several changes.
  const auto scaled = [height](int v) { return MulDiv(v, height, kDesignTextHeight); };
  const auto place = [&](TControl* c, int left, int top, int width, int h) {
    c->SetBounds(scaled(left), scaled(top), scaled(width), scaled(h));
  };
  place(FPanel, kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
  for (const TButtonSpec& spec : kButtons)
    place(FButtons[spec.Tag - 1], spec.Left, spec.Top, spec.Width, spec.Height);
  FClientWidth = scaled(kClientWidth);
  FClientHeight = scaled(kClientHeight);
  FTextHeight = height;
  AdjustSize();
}

// Detaches the engine's callback so no later change reaches ShowState on a control being
// destroyed.
TCalculatorEh::~TCalculatorEh() { FEngine.OnChange = nullptr; }

void TCalculatorEh::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The border is a window style, so the window is made again and the size redone.
  RecreateWnd();
  AdjustSize();
}

int TCalculatorEh::BorderHeight() {
  if (FBorderStyle != bsSingle) return 0;
  // The total border: a client edge takes 2 pixels per side, a plain border 1.
  return Ctl3D() ? 4 : 2;
}

void TCalculatorEh::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) {
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

bool TCalculatorEh::CanAutoSize(int& NewWidth, int& NewHeight) {
  NewWidth = BorderHeight() + FClientWidth;
  NewHeight = BorderHeight() + FClientHeight;
  return true;
}

void TCalculatorEh::ShowState() {
  FTextBox->SetCaption(FEngine.Display());
  // spEqual is the Ok/= button; its caption follows the engine's state.
  spEqual()->SetCaption(FEngine.OkCaption());
}

void TCalculatorEh::CalcKey(char Key) { FEngine.CalcKey(Key); }

void TCalculatorEh::SpeedButtonClick(TObject* Sender) {
  // The clicked button's tag picks the key from the table.
  if (auto* b = dynamic_cast<TControl*>(Sender)) CalcKey(KeyOfTag(static_cast<int>(b->Tag())));
}

void TCalculatorEh::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Delete clears, like 'C'.
  if (Key == VK_DELETE) CalcKey('C');
}

void TCalculatorEh::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  // Character 3 is Ctrl+C (copy the display) and 22 is Ctrl+V (paste text, when the clipboard has
  // text).
  if (Key == 3) {
    Clipboard()->SetAsText(FEngine.CopyText());
  } else if (Key == 22) {
    if (Clipboard()->HasFormat(CF_TEXT)) FEngine.PasteText(Clipboard()->AsText());
  } else if (Key != 0) {
    CalcKey(Key);
  }
}

bool TCalculatorEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // The engine steps only when no base handler took the turn; returning true keeps the wheel from
  // reaching the parent.
  if (!TCustomControl::DoMouseWheelDown(Shift, MousePos)) FEngine.Wheel(false);
  return true;
}

bool TCalculatorEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (!TCustomControl::DoMouseWheelUp(Shift, MousePos)) FEngine.Wheel(true);
  return true;
}

void TCalculatorEh::Dispatch(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  // After the base handler, so the new font is already in place when scaling.
  if (Message.Msg == CM_FONTCHANGED) ScaleToFont();
}

void TCalculatorEh::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
}

// ---- TPopupCalculatorEh
// -------------------------------------------------------------------------------------

TPopupCalculatorEh::TPopupCalculatorEh(TComponent* AOwner) : TCalculatorEh(AOwner) {
  FControlStyle << csReplicatable;
  // Hidden until dropped down.
  SetVisible(false);
  SetCtl3D(true);
  SetParentCtl3D(false);
  SetTabStop(false);
  SetFlat(true);
  AdjustSize();
}

void TPopupCalculatorEh::SetFlat(bool Value) {
  FFlat = Value;
  // Every speed-button child follows; FFlat keeps the setting.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* b = dynamic_cast<TSpeedButtonEh*>(Controls(i))) b->SetFlat(Value);
}

void TPopupCalculatorEh::CreateParams(TCreateParams& Params) {
  TCalculatorEh::CreateParams(Params);
  SetDropDownWindowParamsEh(Params, Ctl3D());
}

bool TPopupCalculatorEh::CanAutoSize(int& NewWidth, int& NewHeight) {
  TCalculatorEh::CanAutoSize(NewWidth, NewHeight);
  // The drop-down border is added on each side, and only with Ctl3D, as in WM_NCCALCSIZE and
  // DrawBorder.
  const int border = Ctl3D() ? FBorderWidth : 0;
  NewWidth += 2 * border;
  NewHeight += 2 * border;
  return true;
}

void TPopupCalculatorEh::CloseUp(bool Accept) {
  // Without a drop-down owner nothing happens.
  if (IDropDownOwnerEh* owner = DropDownOwnerEh(this)) owner->CloseUp(Accept);
}

void TPopupCalculatorEh::CalcKey(char Key) {
  // Enter with nothing pending takes the display; with an operation pending it computes first.
  if ((Key == 13 || Key == '=') && IsOkState()) {
    CloseUp(true);
    return;
  }
  TCalculatorEh::CalcKey(Key);
}

void TPopupCalculatorEh::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    // Zeroed so the base handler does not act on Escape as well.
    Key = 0;
    CloseUp(false);
    return;
  }
  TCalculatorEh::KeyDown(Key, Shift);
}

void TPopupCalculatorEh::GetPopupValue(Variant& Value) { Value = FEngine.PopupValue(); }

void TPopupCalculatorEh::SetPopupValue(const Variant& Value) { FEngine.SetPopupValue(Value); }

void TPopupCalculatorEh::DrawBorder(HDC DC) {
  // Without Ctl3D there is no border, matching the zero inset in CanAutoSize and WM_NCCALCSIZE.
  if (!Ctl3D() || !DC) return;
  TRect r = Rect(0, 0, Width(), Height());
  FrameRect(DC, r, GetSysColorBrush(COLOR_3DDKSHADOW));
  InflateRect(r, -1, -1);
  DrawEdge(DC, r, BDR_RAISEDINNER, BF_RECT);
}

void TPopupCalculatorEh::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEACTIVATE:
      // Clicks do not activate the drop-down.
      Message.Result = MA_NOACTIVATE;
      return;
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
      return;
    case CM_WANTSPECIALKEY: {
      // Enter reaches the calculator as a character (a pending operation computes first);
      // Escape closes without taking the value.
      const Word key = LoWord(Message.WParam);
      if (key == VK_RETURN || key == VK_ESCAPE) {
        if (key == VK_ESCAPE) CloseUp(false);
        // Both keys are claimed; Escape has already closed here, and Enter goes on as a character
        // to KeyPress.
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_POPUPCLOSEUPEH:
      CloseUp(false);
      return;
    case WM_NCCALCSIZE:
      TCalculatorEh::Dispatch(Message);
      // The client area is inset by the border after the base handler has computed it.
      if (Ctl3D()) InsetDropDownClientEh(LParamToPtr<TRect>(Message.LParam), FBorderWidth);
      return;
    case WM_NCPAINT:
      TCalculatorEh::Dispatch(Message);
      // The frame is drawn over the non-client area after the base handler has painted it.
      PaintDropDownFrameEh(this, reinterpret_cast<HDC>(Message.LParam), [this](HDC DC) { DrawBorder(DC); });
      return;
  }
  TCalculatorEh::Dispatch(Message);
}
