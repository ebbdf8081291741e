#include "grid/DBGridEhControlParts.h"

#include "grid/DBGridEh.h"

void TSTDBGridEhFilter::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (FGrid) FGrid->LayoutChanged();
}
