// TfmDlgCtrl: the payment-control dialog. Before the allowance register's logical control it asks
// how the amounts paid are compared with the computed ones, and with what rounding tolerance.
// Created once at start-up and kept: the mode and tolerance chosen last stay for the next
// control and for the check that the act of an export runs.
#pragma once

#include "controls/DBNumberEditEh.h"
#include "framework/base/Format.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

class TfmDlgCtrl : public TForm {
 public:
  explicit TfmDlgCtrl(TComponent* AOwner);
  ~TfmDlgCtrl() override;

  // "- обычный (учитывается индексация)", "- превышение сумм выплат за период",
  // "- эмпирический метод"; the first chosen at start.
  TRadioGroup* rg;
  // The tolerance in roubles: display "0.00", 0.02 at start, its up/down button stepping by 0.01
  // within 0 to 100.
  TDBNumberEditEh* e_delta;
  TButton* OKBtn;      // "Продолжить"
  TButton* CancelBtn;  // "Закрыть"

  // 1, 2 or 3 for the radio items 0, 1, 2.
  int ControlMode() const;
  // e_delta's value as money: an emptied edit counts as 0; the value kept within 0 to 100.
  Currency Tolerance() const;
};

extern TfmDlgCtrl* fmDlgCtrl;
