// TFrmT4: the maternity register window of kind 4, the benefit at the birth of a child.
#pragma once

#include "registers/uCustFrmP.h"

class TFrmT4 : public TCustFrmP {
 public:
  explicit TFrmT4(TComponent* AOwner);
  static int FrameType() { return 4; }
  int GetFrameType() const override { return FrameType(); }

 protected:
  void AddKindColumns() override;
};
