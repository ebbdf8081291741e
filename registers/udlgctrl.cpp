/*
 * Builds the control-options form in code: a three-item radio group for how paid amounts are
 * compared, a spin edit for the rounding tolerance, and OK/Cancel buttons whose modal results end
 * ShowModal. Like the export dialog, it registers itself in the global fmDlgCtrl, which the
 * destructor clears only while it still points here. ControlMode and Tolerance read the controls
 * at the moment they are called, so they return whatever the dialog was last left with.
 */
#include "registers/udlgctrl.h"

#include <algorithm>

#include "framework/base/Text.h"

TfmDlgCtrl* fmDlgCtrl = nullptr;

TfmDlgCtrl::TfmDlgCtrl(TComponent* AOwner) : TForm(AOwner) {
  fmDlgCtrl = this;
  SetName("fmDlgCtrl");
  SetCaption("Варианты контроля суммы выплат"_a);
  SetBorderStyle(bsToolWindow);
  SetBorderIcons({biSystemMenu, biMaximize});
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(305, 143);

  rg = new TRadioGroup(this);
  rg->SetName("rg");
  rg->SetParent(this);
  rg->SetBounds(4, 2, 297, 80);
  rg->Items()->Add("- обычный (учитывается индексация)"_a);
  rg->Items()->Add("- превышение сумм выплат за период"_a);
  rg->Items()->Add("- эмпирический метод"_a);
  // Item 0 is the ordinary mode, which ControlMode reports as 1.
  rg->SetItemIndex(0);

  e_delta = new TDBNumberEditEh(this);
  e_delta->SetName("e_delta");
  e_delta->SetParent(this);
  e_delta->SetBounds(8, 88, 70, 21);
  e_delta->EditButton()->SetStyle(ebsUpDownEh);
  e_delta->EditButton()->SetVisible(true);
  e_delta->SetDisplayFormat("0.00");
  // The button steps within 0 to 100. Tolerance clamps to the same range again, because the edit's
  // value can also be set directly.
  e_delta->SetIncrement(0.01);
  e_delta->SetMinValue(0);
  e_delta->SetMaxValue(100);
  // The starting tolerance is two kopecks.
  e_delta->SetValue(0.02);
  auto* label = new TLabel(this);
  label->SetParent(this);
  label->SetBounds(84, 92, 210, 16);
  label->SetCaption("- погрешность округления (+/-)"_a);

  OKBtn = new TButton(this);
  OKBtn->SetName("OKBtn");
  OKBtn->SetParent(this);
  OKBtn->SetBounds(140, 114, 80, 25);
  OKBtn->SetCaption("Продолжить"_a);
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  CancelBtn->SetBounds(222, 114, 80, 25);
  CancelBtn->SetCaption("Закрыть"_a);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
}

TfmDlgCtrl::~TfmDlgCtrl() {
  if (fmDlgCtrl == this) fmDlgCtrl = nullptr;
}

// With no item selected, ItemIndex -1 is clamped to 0 and reported as mode 1. Index 2 gives 3.
int TfmDlgCtrl::ControlMode() const { return std::clamp(rg->ItemIndex(), 0, 2) + 1; }

Currency TfmDlgCtrl::Tolerance() const {
  // An emptied edit is no tolerance; a value from outside the edit's bounds is brought into them
  // (a negative tolerance would refuse every amount).
  const Variant v = e_delta->Value();
  // A null or empty Variant counts as 0.0 before the clamp.
  const double value = v.IsNull() || v.IsEmpty() ? 0.0 : v.ToDouble();
  // For example, 150.5 becomes 100.00, and -1 becomes 0.00.
  return Currency::FromDouble(std::clamp(value, 0.0, 100.0));
}
