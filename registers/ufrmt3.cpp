/*
 * Kind 3 window over TCustFrmP. Its only part of its own is AddKindColumns, giving amount, date
 * and regional-coefficient columns.
 */
#include "registers/ufrmt3.h"

#include "framework/base/Text.h"

TFrmT3::TFrmT3(TComponent* AOwner) : TCustFrmP(AOwner, FrameType()) {
  SetName("FrmT3");
  FinishInit();
}

void TFrmT3::AddKindColumns() {
  AddColumn("SUM", "Сумма"_a, 88, true, true);
  AddColumn("DATE", "Дата"_a, 72, true);
  AddColumn("RCOEF", "Районный коэфф."_a, 50, true);
}
