/*
 * Maternity window of kind 2. TCustFrmP builds the shared frame from FrameType(), and
 * AddKindColumns adds the date, day and amount columns, both within and beyond norms.
 */
#include "registers/ufrmt2.h"

#include "framework/base/Text.h"

TfrmT2::TfrmT2(TComponent* AOwner) : TCustFrmP(AOwner, FrameType()) {
  SetName("frmT2");
  FinishInit();
}

void TfrmT2::AddKindColumns() {
  AddColumn("DATE", "Дата"_a, 72, true);
  AddColumn("DAY", "Кол-во дней"_a, 50, true, true);
  AddColumn("SUM", "Сумма"_a, 88, true, true);
  AddColumn("RDAY", "Сверх норм|Кол-во дней"_a, 50, true, true);
  AddColumn("RSUM", "Сверх норм|Сумма"_a, 88, true, true);
}
