// TfmInspect: the tool window "Примерный расчет суммы выплаты" with its list Lst. It is created
// at start-up with the other application-wide windows; nothing shows it or writes to it yet.
#pragma once

#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

class TfmInspect : public TForm {
 public:
  explicit TfmInspect(TComponent* AOwner);
  TMemo* Lst;
};

extern TfmInspect* fmInspect;
