/*
 * Builds the tool window in code, stores it in fmInspect, and fills its whole client area with a
 * read-only, vertically scrolling memo.
 */
#include "registers/uInspect.h"

#include "framework/base/Text.h"

TfmInspect* fmInspect = nullptr;

TfmInspect::TfmInspect(TComponent* AOwner) : TForm(AOwner) {
  fmInspect = this;
  SetName("fmInspect");
  SetCaption("Примерный расчет суммы выплаты"_a);
  SetBorderStyle(bsSizeToolWin);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(400, 300);
  Lst = new TMemo(this);
  Lst->SetName("Lst");
  Lst->SetParent(this);
  Lst->SetAlign(alClient);
  Lst->SetReadOnly(true);
  Lst->SetScrollBars(ssVertical);
}
