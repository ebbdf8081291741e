/*
 * Builds the about dialog entirely in code. The constructor creates and places every control at
 * fixed coordinates, draws the picture, and ends by calling FormCreate, which fills in the version
 * and internal name and then sets the form's width to fit them. Clicking the address label opens
 * it in the browser. DoClose makes the form free itself once it closes, so each showing needs a
 * new instance and the pointer must not be used after closing.
 */
#include "registers/uAbout.h"

#include <algorithm>

#include "framework/ui/Graphics.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/Shell.h"
#include "registers/CommVCL.h"
#include "registers/ToolGlyphs.h"

namespace {

// The picture: the program's register sheet drawn large on a blue ground.
void DrawPicture(TBitmap* bitmap) {
  // Draws a white sheet with a black border inside a coloured square. Six ruled lines go across
  // it, from x 28 to 62.
  TCanvas* c = bitmap->Canvas();
  c->Brush()->SetColor(TColor(0x00A05A1E));
  c->FillRect(Rect(0, 0, 90, 90));
  c->Brush()->SetColor(clWhite);
  c->Pen()->SetColor(clBlack);
  c->Rectangle(22, 12, 68, 78);
  c->Pen()->SetColor(TColor(0x00A05A1E));
  // y takes the values 24, 32, 40, 48, 56 and 64. The next value, 72, is past 66, so the loop
  // stops.
  for (int y = 24; y <= 66; y += 8) {
    c->MoveTo(28, y);
    c->LineTo(62, y);
  }
}

}  // namespace

TAboutBox::TAboutBox(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("О программе ..."_a);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(385, 373);

  bvPicture = new TBevel(this);
  bvPicture->SetParent(this);
  // The 94 x 94 bevel at 4 leaves a 2-pixel frame around the 90 x 90 image placed at 6.
  bvPicture->SetBounds(4, 4, 94, 94);
  imgPicture = new TImage(this);
  imgPicture->SetParent(this);
  imgPicture->SetBounds(6, 6, 90, 90);
  // The bitmap is sized before drawing so that FillRect covers the whole image.
  imgPicture->Picture()->Bitmap()->SetSize(90, 90);
  DrawPicture(imgPicture->Picture()->Bitmap());

  InternalName = new TLabel(this);
  InternalName->SetName("InternalName");
  InternalName->SetParent(this);
  // With AutoSize off and WordWrap on, a long name wraps within the fixed 283 x 40 box instead of
  // running wider.
  InternalName->SetAutoSize(false);
  InternalName->SetBounds(99, 8, 283, 40);
  InternalName->SetWordWrap(true);
  InternalName->Font()->SetStyle({fsBold});
  lbVersion = new TLabel(this);
  lbVersion->SetParent(this);
  lbVersion->SetBounds(99, 56, 45, 16);
  lbVersion->SetCaption("Версия:"_a);
  Version = new TLabel(this);
  Version->SetName("Version");
  Version->SetParent(this);
  // The width starts at 0. FormCreate reads this label's width after setting its caption.
  Version->SetBounds(148, 56, 0, 16);

  mmText = new TMemo(this);
  mmText->SetParent(this);
  mmText->SetBounds(8, 110, 369, 170);
  mmText->SetBorderStyle(bsNone);
  mmText->SetReadOnly(true);
  mmText->SetAlignment(taCenter);
  mmText->SetWordWrap(true);
  mmText->SetColor(clBtnFace);
  mmText->SetTabStop(false);
  mmText->Lines()->SetText(
      "Программа ведёт ежемесячные реестры получателей государственных пособий гражданам, "
      "имеющим детей: пособия по уходу за ребёнком до полутора лет, пособия по беременности и "
      "родам, при постановке на учёт в ранние сроки беременности и при рождении ребёнка.\r\n\r\n"
      "Реестры проверяются, печатаются вместе с актами и выгружаются для передачи в "
      "принимающий орган."_a);

  lbFamily = new TLabel(this);
  lbFamily->SetParent(this);
  lbFamily->SetBounds(8, 292, 200, 16);
  lbFamily->SetCaption("Программы для органов соцзащиты:"_a);
  www = new TLabel(this);
  www->SetName("www");
  www->SetParent(this);
  www->SetBounds(210, 292, 160, 16);
  www->SetCaption("www.example.org");
  www->Font()->SetColor(clBlue);
  www->Font()->SetStyle({fsUnderline});
  www->SetCursor(crHandPoint);
  www->OnClick = [this](TObject* s) { wwwClick(s); };

  bvLine = new TBevel(this);
  bvLine->SetParent(this);
  bvLine->SetShape(bsTopLine);
  bvLine->SetBounds(8, 320, 369, 4);
  btOk = new TButton(this);
  btOk->SetName("btOk");
  btOk->SetParent(this);
  btOk->SetBounds(152, 334, 80, 25);
  btOk->SetCaption("Ok");
  // ModalResult closes a modal showing with mrOk. Default and Cancel make both Enter and Esc press
  // this button.
  btOk->SetModalResult(mrOk);
  btOk->SetDefault(true);
  btOk->SetCancel(true);

  // Called last because it reads labels created above.
  FormCreate();
}

void TAboutBox::FormCreate() {
  Version->SetCaption(GetFileVersionStr());
  InternalName->SetCaption(GetInternalName());
  // With InternalName's fixed bounds, its right edge is 99 + 283 = 382. The width is therefore 382
  // unless the version label reaches further right.
  SetClientWidth(std::max({360, InternalName->Left() + InternalName->Width(), Version->Left() + Version->Width()}));
}

void TAboutBox::wwwClick(TObject*) { ShellOpenUrl("http://" + www->Caption()); }

void TAboutBox::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // Set after the base call, so caFree replaces whatever the base chose.
  Action = caFree;
}
