/*
 * Builds the print dialog in code: a printer list with a properties button, a page range group, a
 * copies group with up and down buttons and a collate preview, and a drop-down list below them.
 * The dialog works on the engine's printer directly: the constructor remembers its name and
 * selects the print system's current printer, each change in the list selects the new one at once,
 * and closing without OK selects the remembered name again. The collate pictures and the list's
 * printer glyph are drawn once into hidden images, from which the paint and draw-item handlers
 * paint them.
 */
#include "reports/FR_PrDlg.h"

#include <algorithm>

#include "framework/base/Format.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/Printers.h"
#include "reports/FR_Locale.h"
#include "reports/FR_Prntr.h"

namespace {

constexpr TColor kPictureTransparent = clSilver;  // C0C0C0

// A sheet of paper with its page number, its top-left corner at (x, y).
void Sheet(TCanvas* c, int x, int y, int w, int h, const char* number) {
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clWhite);
  c->Rectangle(x, y, x + w, y + h);
  // The brush is cleared before the number so the text takes no background over the white sheet.
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(-9);
  c->Font()->SetColor(clBlack);
  c->TextOut(x + 3, y + 2, number);
}

// Collated copies: two stacks of pages 1, 2, 3 (74 x 53).
void DrawCollated(TBitmap& b) {
  // Three 22 x 30 sheets per stack, each 6 right and 7 down from the one before, the stacks
  // starting 38 apart; sheet 1 is drawn last so it lies on top, and the last one ends at (72, 44),
  // inside 74 x 53.
  b.SetSize(74, 53);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(kPictureTransparent);
  c->FillRect(Rect(0, 0, 74, 53));
  for (int stack = 0; stack < 2; ++stack) {
    const char* numbers[3] = {"3", "2", "1"};
    for (int i = 0; i < 3; ++i) Sheet(c, stack * 38 + i * 6, i * 7, 22, 30, numbers[i]);
  }
  b.SetTransparentColor(kPictureTransparent);
  b.SetTransparent(true);
}

// Uncollated copies: the copies of each page together (92 x 40).
void DrawUncollated(TBitmap& b) {
  // For each page two copies offset by 5 pixels, the pairs 31 apart; the last sheet ends at (89,
  // 35), inside 92 x 40.
  b.SetSize(92, 40);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(kPictureTransparent);
  c->FillRect(Rect(0, 0, 92, 40));
  const char* numbers[3] = {"1", "2", "3"};
  for (int page = 0; page < 3; ++page)
    for (int i = 0; i < 2; ++i) Sheet(c, page * 31 + i * 5, i * 5, 22, 30, numbers[page]);
  b.SetTransparentColor(kPictureTransparent);
  b.SetTransparent(true);
}

// A small printer (18 x 16) on olive.
void DrawPrinterGlyph(TBitmap& b) {
  b.SetSize(18, 16);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clOlive);
  c->FillRect(Rect(0, 0, 18, 16));
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clWhite);
  c->Rectangle(5, 1, 13, 7);  // the sheet going in
  c->Brush()->SetColor(clSilver);
  c->Rectangle(1, 6, 17, 13);  // the body
  c->Brush()->SetColor(clGray);
  c->Rectangle(3, 12, 15, 15);  // the tray
  c->SetPixel(14, 8, clLime);
  b.SetTransparentColor(clOlive);
  b.SetTransparent(true);
}

// An arrow glyph for the copies buttons (up or down), on olive.
void DrawArrow(TBitmap& b, bool up) {
  b.SetSize(7, 4);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clOlive);
  c->FillRect(Rect(0, 0, 7, 4));
  for (int row = 0; row < 4; ++row) {
    // Row 0 is 7 pixels wide and row 3 only one; the up arrow puts the wide row at the bottom (y =
    // 3), the down arrow at the top.
    const int y = up ? 3 - row : row;
    for (int x = row; x < 7 - row; ++x) c->SetPixel(x, y, clBlack);
  }
  b.SetTransparentColor(clOlive);
}

TLabel* AddLabel(TWinControl* parent, TComponent* owner, const char* name, int x, int y) {
  auto* l = new TLabel(owner);
  l->SetName(name);
  l->SetParent(parent);
  l->SetLeft(x);
  l->SetTop(y);
  return l;
}

}  // namespace

TfrPrintForm::TfrPrintForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("frPrintForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(422, 292);

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(8, 4, 405, 57);
  Label4 = AddLabel(GroupBox1, this, "Label4", 12, 24);
  CB1 = new TComboBox(this);
  CB1->SetName("CB1");
  CB1->SetParent(GroupBox1);
  // Owner-drawn, so every row is painted by CB1DrawItem with the printer glyph; the 18-pixel rows
  // hold the 16-pixel glyph.
  CB1->SetStyle(csOwnerDrawFixed);
  CB1->SetBounds(64, 20, 237, 22);
  CB1->SetItemHeight(18);
  CB1->OnDrawItem = [this](TWinControl*, int index, TRect rect, TOwnerDrawState) { CB1DrawItem(index, rect); };
  CB1->OnChange = [this](TObject*) { CB1Change(); };
  PropButton = new TButton(this);
  PropButton->SetName("PropButton");
  PropButton->SetParent(GroupBox1);
  PropButton->SetBounds(308, 20, 89, 23);
  // Acts on the engine's current printer, which CB1Change keeps equal to the list's choice.
  PropButton->OnClick = [](TObject*) { frPrinter().ShowDriverProperties(); };

  GroupBox2 = new TGroupBox(this);
  GroupBox2->SetName("GroupBox2");
  GroupBox2->SetParent(this);
  GroupBox2->SetBounds(8, 66, 225, 145);
  RB1 = new TRadioButton(this);
  RB1->SetName("RB1");
  RB1->SetParent(GroupBox2);
  RB1->SetBounds(8, 18, 150, 17);
  RB1->SetChecked(true);
  RB2 = new TRadioButton(this);
  RB2->SetName("RB2");
  RB2->SetParent(GroupBox2);
  RB2->SetBounds(8, 38, 150, 17);
  RB3 = new TRadioButton(this);
  RB3->SetName("RB3");
  RB3->SetParent(GroupBox2);
  RB3->SetBounds(8, 60, 70, 17);
  // RB3 and E2 go together: choosing RB3 moves to E2, and entering E2 checks RB3. CanFocus guards
  // the case where E2 cannot take focus yet, such as before the form is shown.
  RB3->OnClick = [this](TObject*) {
    if (E2->CanFocus()) E2->SetFocus();
  };
  E2 = new TEdit(this);
  E2->SetName("E2");
  E2->SetParent(GroupBox2);
  E2->SetBounds(80, 58, 137, 21);
  E2->OnEnter = [this](TObject*) { RB3->SetChecked(true); };
  Label2 = AddLabel(GroupBox2, this, "Label2", 8, 84);
  Label2->SetAutoSize(false);
  Label2->SetWordWrap(true);
  Label2->SetBounds(8, 84, 209, 54);

  GroupBox3 = new TGroupBox(this);
  GroupBox3->SetName("GroupBox3");
  GroupBox3->SetParent(this);
  GroupBox3->SetBounds(240, 66, 173, 145);
  Label1 = AddLabel(GroupBox3, this, "Label1", 8, 22);
  E1 = new TEdit(this);
  E1->SetName("E1");
  E1->SetParent(GroupBox3);
  E1->SetBounds(108, 18, 41, 21);
  E1->SetText("1");
  frSpeedButton1 = new TfrSpeedButton(this);
  frSpeedButton1->SetName("frSpeedButton1");
  frSpeedButton1->SetParent(GroupBox3);
  // The two 15 x 10 buttons stack beside E1, at 18..28 and 29..39, matching the edit's 21-pixel
  // height from 18.
  frSpeedButton1->SetBounds(150, 18, 15, 10);
  frSpeedButton1->SetGrayedInactive(false);
  frSpeedButton2 = new TfrSpeedButton(this);
  frSpeedButton2->SetName("frSpeedButton2");
  frSpeedButton2->SetParent(GroupBox3);
  frSpeedButton2->SetBounds(150, 29, 15, 10);
  frSpeedButton2->SetGrayedInactive(false);
  {
    TBitmap up, down;
    DrawArrow(up, true);
    DrawArrow(down, false);
    frSpeedButton1->SetGlyph(&up);
    frSpeedButton2->SetGlyph(&down);
  }
  frSpeedButton1->OnClick = [this](TObject*) { CopiesUp(); };
  frSpeedButton2->OnClick = [this](TObject*) { CopiesDown(); };
  PB1 = new TPaintBox(this);
  PB1->SetName("PB1");
  PB1->SetParent(GroupBox3);
  PB1->SetBounds(8, 56, 92, 56);
  PB1->OnPaint = [this](TObject*) { PB1Paint(); };
  CollateCB = new TCheckBox(this);
  CollateCB->SetName("CollateCB");
  CollateCB->SetParent(GroupBox3);
  CollateCB->SetBounds(108, 74, 17, 17);
  // The preview shows the collated or uncollated picture, so it is repainted on each toggle.
  CollateCB->OnClick = [this](TObject*) { PB1->Invalidate(); };
  Label3 = AddLabel(GroupBox3, this, "Label3", 126, 76);
  // The label toggles the check box itself, and a double click runs the same toggle.
  Label3->OnClick = [this](TObject*) { CollateCB->SetCheckedState(!CollateCB->Checked()); };
  Label3->OnDblClick = Label3->OnClick;
  // These images stay hidden; they only hold the drawn bitmaps that PB1Paint and CB1DrawItem
  // paint.
  CollateImg = new TImage(this);
  CollateImg->SetName("CollateImg");
  CollateImg->SetVisible(false);
  CollateImg->SetParent(this);
  DrawCollated(*CollateImg->Picture()->Bitmap());
  NonCollateImg = new TImage(this);
  NonCollateImg->SetName("NonCollateImg");
  NonCollateImg->SetVisible(false);
  NonCollateImg->SetParent(this);
  DrawUncollated(*NonCollateImg->Picture()->Bitmap());
  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetVisible(false);
  Image1->SetParent(this);
  DrawPrinterGlyph(*Image1->Picture()->Bitmap());

  Label5 = AddLabel(this, this, "Label5", 12, 226);
  CB2 = new TComboBox(this);
  CB2->SetName("CB2");
  CB2->SetParent(this);
  CB2->SetStyle(csDropDownList);
  CB2->SetBounds(60, 222, 153, 21);

  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(256, 258, 75, 25);
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);
  Button2 = new TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(this);
  Button2->SetBounds(338, 258, 75, 25);
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);

  // The printers as the print system has them now (a queue added while the program runs is
  // offered, one removed is not), the current one chosen; the engine's printer as it is now is
  // remembered.
  TfrPrinter& prn = frPrinter();
  // Taken before any selection below changes the engine's printer, so DoClose can restore it.
  FOldPrinter = prn.PrinterName();
  Printer()->UpdatePrinters();
  prn.AttachPrinter();
  // Only names before VirtualPrinterIndex are listed; the list's position is then set to the print
  // system's current index and passed to the engine.
  for (int i = 0; i < prn.VirtualPrinterIndex; ++i) CB1->Items()->Add(prn.PrinterNames.Get(i));
  CB1->SetItemIndex(Printer()->PrinterIndex());
  prn.SelectPrinter(CB1->ItemIndex());

  // Captions are consecutive resource strings from frRes_Print on, the three choices of CB2 taking
  // frRes_Print + 13 to + 15.
  SetCaption(frLoadStr(frRes_Print));
  GroupBox1->SetCaption(frLoadStr(frRes_Print + 1));
  PropButton->SetCaption(frLoadStr(frRes_Print + 2));
  GroupBox3->SetCaption(frLoadStr(frRes_Print + 3));
  GroupBox2->SetCaption(frLoadStr(frRes_Print + 4));
  RB1->SetCaption(frLoadStr(frRes_Print + 5));
  RB2->SetCaption(frLoadStr(frRes_Print + 6));
  RB3->SetCaption(frLoadStr(frRes_Print + 7));
  Label2->SetCaption(frLoadStr(frRes_Print + 8));
  Label4->SetCaption(frLoadStr(frRes_Print + 9));
  Label1->SetCaption(frLoadStr(frRes_Print + 10));
  Label3->SetCaption(frLoadStr(frRes_Print + 11));
  Label5->SetCaption(frLoadStr(frRes_Print + 12));
  for (int i = 0; i < 3; ++i) CB2->Items()->Add(frLoadStr(frRes_Print + 13 + i));
  CB2->SetItemIndex(0);
  // Placed after Label5 has its caption so the label's width counts: CB2 starts 11 pixels past the
  // label's text.
  CB2->SetLeft(Label5->Left() + Label5->Width() + 11);
  Button1->SetCaption(frLoadStr(frRes_OK));
  Button2->SetCaption(frLoadStr(frRes_Cancel));
  // Each label's accelerator reaches the control it names; Collate's toggles its check box.
  Label4->SetFocusControl(CB1);
  Label1->SetFocusControl(E1);
  Label3->SetFocusControl(CollateCB);
  Label5->SetFocusControl(CB2);
  SetActiveControl(E1);
}

// The engine's printer follows each choice at once; DoClose undoes it unless the dialog ends with
// OK.
void TfrPrintForm::CB1Change() { frPrinter().SelectPrinter(CB1->ItemIndex()); }

void TfrPrintForm::CopiesUp() { E1->SetText(IntToStr(StrToInt(E1->Text()) + 1)); }

// Copies never go below 1: from 1, max(1, 0) keeps 1. CopiesUp has no upper bound.
void TfrPrintForm::CopiesDown() { E1->SetText(IntToStr(std::max(1, StrToInt(E1->Text()) - 1))); }

void TfrPrintForm::PB1Paint() {
  TCanvas* c = PB1->Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(PB1->ClientRect());
  // The transparent colour is set again before each draw, so the silver background of the picture
  // lets the button face show through.
  TBitmap* picture = CollateCB->Checked() ? CollateImg->Picture()->Bitmap() : NonCollateImg->Picture()->Bitmap();
  picture->SetTransparentColor(kPictureTransparent);
  picture->SetTransparent(true);
  // In the 92 x 56 box the uncollated picture sits (56 - 40) / 2 = 8 down to center it vertically;
  // the collated one fills the height from 0 and starts 8 in.
  if (CollateCB->Checked())
    c->Draw(8, 0, picture);  // its (0, 0, 74, 53) at (8, 0, 82, 53)
  else
    c->Draw(0, 8, picture);  // its (0, 0, 92, 40) at (0, 8, 92, 48)
}

void TfrPrintForm::CB1DrawItem(int Index, TRect Rect) {
  TCanvas* c = CB1->Canvas();
  c->FillRect(Rect);
  TBitmap* glyph = Image1->Picture()->Bitmap();
  glyph->SetTransparentColor(clOlive);
  glyph->SetTransparent(true);
  // Centered vertically: in an 18-pixel row the 16-pixel glyph starts (18 - 16) / 2 = 1 below the
  // top; the text begins at 24, past the glyph that ends at 20.
  c->Draw(Rect.Left + 2, Rect.Top + (Rect.Height() - 16) / 2, glyph);
  // An index outside the list, such as -1, draws the glyph only.
  if (Index >= 0 && Index < CB1->Items()->Count()) c->TextOut(Rect.Left + 24, Rect.Top + 1, CB1->Items()->Strings(Index));
}

void TfrPrintForm::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // A printer chosen in a dialog that was not confirmed does not stay chosen.
  if (ModalResult() != mrOk) frPrinter().SelectPrinterNamed(FOldPrinter);
}
