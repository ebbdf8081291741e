/*
 * Mirrors only right-to-left controls whose field is absent or left-justified.
 */
#include "framework/ui/DBCtrls.h"

bool DBUseRightToLeftAlignment(const TControl* AControl, const TField* AField) {
  if (!AControl || AControl->BiDiMode() != bdRightToLeft) return false;
  return !AField || AField->Alignment() == taLeftJustify;
}
