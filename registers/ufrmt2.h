// TfrmT2: the maternity register window of kind 2, the benefit for pregnancy and childbirth (a
// sick-leave sheet is the document the payment rests on).
#pragma once

#include "registers/uCustFrmP.h"

class TfrmT2 : public TCustFrmP {
 public:
  explicit TfrmT2(TComponent* AOwner);
  static int FrameType() { return 2; }
  int GetFrameType() const override { return FrameType(); }

 protected:
  void AddKindColumns() override;
};
