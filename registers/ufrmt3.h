// TFrmT3: the maternity register window of kind 3, the benefit for registering in early
// pregnancy.
#pragma once

#include "registers/uCustFrmP.h"

class TFrmT3 : public TCustFrmP {
 public:
  explicit TFrmT3(TComponent* AOwner);
  static int FrameType() { return 3; }
  int GetFrameType() const override { return FrameType(); }

 protected:
  void AddKindColumns() override;
};
