/*
 * Builds the export-parameters form entirely in code: a register combo, an act-number edit, a
 * masked act-date edit, and OK/Cancel buttons that close a ShowModal through their modal results.
 * The constructor publishes the form through the global DlgParam, and the destructor clears it.
 * Callers run Execute, then read RegNum, ActNumber and ActDate from the controls as they were
 * left. OKBtnClick only lets the dialog close with OK once the date text parses.
 */
#include "registers/udlgPrn.h"

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "registers/CommVCL.h"
#include "registers/uRegLayout.h"

// The shared instance. It is nullptr until a form is built, and again after that form is
// destroyed.
TDlgParam* DlgParam = nullptr;

namespace {

// The label is owned by form, so it is freed with it, but it is drawn inside parent. The returned
// pointer goes unused by both callers here.
TLabel* AddLabel(TForm* form, TWinControl* parent, int left, int top, const AnsiString& caption) {
  auto* l = new TLabel(form);
  l->SetParent(parent);
  l->SetBounds(left, top, 20, 16);
  l->SetCaption(caption);
  return l;
}

}  // namespace

TDlgParam::TDlgParam(TComponent* AOwner) : TForm(AOwner) {
  // A second form built later would take over this pointer.
  DlgParam = this;
  SetName("DlgParam");
  SetCaption("Параметры экспорта"_a);
  SetBorderStyle(bsToolWindow);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(254, 137);

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(4, 2, 246, 46);
  GroupBox1->SetCaption("Номер реестра для выгрузки"_a);
  eRNUM = new TComboBox(this);
  eRNUM->SetName("eRNUM");
  eRNUM->SetParent(GroupBox1);
  eRNUM->SetStyle(csDropDownList);
  eRNUM->SetBounds(8, 16, 230, 21);
  eRNUM->Items()->Add("Реестр №1"_a);
  eRNUM->Items()->Add("Реестр №2"_a);
  // Selecting an item here means RegNum gives 1 even before Execute has run.
  eRNUM->SetItemIndex(0);

  GroupBox2 = new TGroupBox(this);
  GroupBox2->SetParent(this);
  GroupBox2->SetBounds(4, 50, 246, 48);
  GroupBox2->SetCaption("Реквизиты акта"_a);
  AddLabel(this, GroupBox2, 8, 22, "№"_a);
  eNDOC = new TEdit(this);
  eNDOC->SetName("eNDOC");
  eNDOC->SetParent(GroupBox2);
  eNDOC->SetBounds(26, 18, 90, 21);
  AddLabel(this, GroupBox2, 124, 22, "от"_a);
  eDDOC = new TMaskEdit(this);
  eDDOC->SetName("eDDOC");
  eDDOC->SetParent(GroupBox2);
  eDDOC->SetBounds(144, 18, 90, 21);
  eDDOC->SetEditMask(kDateEditMask);
  // Ten characters hold dd.mm.yyyy: two digits, a dot, two digits, a dot, four digits.
  eDDOC->SetMaxLength(10);

  OKBtn = new TButton(this);
  OKBtn->SetName("OKBtn");
  OKBtn->SetParent(this);
  OKBtn->SetBounds(90, 106, 75, 25);
  OKBtn->SetCaption("Экспорт"_a);
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  OKBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  CancelBtn->SetBounds(172, 106, 75, 25);
  CancelBtn->SetCaption("Отмена"_a);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->OnClick = [this](TObject* s) { CancelBtnClick(s); };

  // FormCreate: act number "1", today's date.
  eNDOC->SetText("1");
  // OKBtnClick accepts this text only if TryStrToDate reads back what DateToStr produced.
  eDDOC->SetText(DateToStr(Date()));
}

TDlgParam::~TDlgParam() {
  // The global is cleared only while it still points here, so destroying an older form leaves a
  // newer form's registration in place.
  if (DlgParam == this) DlgParam = nullptr;
}

bool TDlgParam::Execute() {
  // Only the register choice is reset. The act number and date keep what was typed last time.
  eRNUM->SetItemIndex(0);
  return ShowModal() == mrOk;
}

// For example, "Реестр №2" sits at index 1, so it gives 2.
int TDlgParam::RegNum() { return eRNUM->ItemIndex() + 1; }

AnsiString TDlgParam::ActNumber() const { return eNDOC->Text(); }

AnsiString TDlgParam::ActDate() const { return eDDOC->Text(); }

void TDlgParam::OKBtnClick(TObject*) {
  // This clears the mrOk the button carries, so a rejected date leaves the modal loop running.
  // mrOk is set again only once the date parses.
  SetModalResult(mrNone);
  TDateTime date;
  // The parsed date is thrown away. ActDate still returns the raw text.
  if (!TryStrToDate(eDDOC->Text(), date)) {
    ErrorBox(Format("Не верная дата '%s'"_a, eDDOC->Text()));
    return;
  }
  SetModalResult(mrOk);
}

void TDlgParam::CancelBtnClick(TObject*) { SetModalResult(mrCancel); }
