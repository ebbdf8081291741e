/*
 * Kind 4 window over TCustFrmP. AddKindColumns gives it date, amount and number-of-payments
 * columns.
 */
#include "registers/ufrmt4.h"

#include "framework/base/Text.h"

TFrmT4::TFrmT4(TComponent* AOwner) : TCustFrmP(AOwner, FrameType()) {
  SetName("FrmT4");
  FinishInit();
}

void TFrmT4::AddKindColumns() {
  AddColumn("DATE", "Дата"_a, 72, true);
  AddColumn("SUM", "Сумма"_a, 88, true, true);
  AddColumn("QUANTITY", "Кол-во выплат"_a, 60, true, true);
}
