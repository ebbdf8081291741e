// The export parameters and payment-control dialogs, and the allowance register's logical control
// and act through them.
#include "framework/ui/UiInput.h"
#include "framework/ui/WinConsts.h"
#include "registers/uNewDlg.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

class DialogsTest : public WindowTest {};

TEST_F(DialogsTest, TheActDateMustBeADateAndTheDialogKeepsWhatWasTyped) {
  EXPECT_EQ(Dlg->Caption(), "Параметры экспорта"_a);
  EXPECT_EQ(Dlg->eNDOC->Text(), "1");
  EXPECT_EQ(Dlg->eDDOC->Text(), "15.03.2008") << "today";
  // The blank mask: the box names the text, and the dialog stays open until a real date.
  bool done = false;
  WhenModal<TDlgParam>(Dlg, [&](TDlgParam* d) {
    d->eRNUM->SetItemIndex(1);
    d->eNDOC->SetText("12");
    d->eDDOC->SetText("");
    d->OKBtn->Click();
    EXPECT_EQ(d->ModalResult(), mrNone);
    EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Не верная дата '  .  .    '"_a});
    d->eDDOC->SetText("30.02.2008");
    d->OKBtn->Click();
    EXPECT_EQ(d->ModalResult(), mrNone);
    EXPECT_EQ(BoxTexts().back(), "Не верная дата '30.02.2008'"_a);
    d->eDDOC->SetText("29.02.2008");
    d->OKBtn->Click();
    done = true;
  });
  EXPECT_TRUE(Dlg->Execute());
  EXPECT_TRUE(done);
  EXPECT_EQ(Dlg->RegNum(), 2);
  EXPECT_EQ(Boxes.Calls().size(), 2u);
  // The next export starts from register 1 with the act's number and date kept.
  WhenModal<TDlgParam>(Dlg, [](TDlgParam* d) {
    EXPECT_EQ(d->eRNUM->ItemIndex(), 0);
    EXPECT_EQ(d->eNDOC->Text(), "12");
    EXPECT_EQ(d->eDDOC->Text(), "29.02.2008");
    d->CancelBtn->Click();
  });
  EXPECT_FALSE(Dlg->Execute());
}

// The new-register dialog is made once and shown again and again: left from the directory box, it
// still opens with the keyboard in the year, where the operator types first.
TEST_F(DialogsTest, TheNewRegisterDialogOpensOnTheYearWhereverItWasLeft) {
  auto* dlg = new TNewDlg(nullptr);
  std::unique_ptr<TNewDlg> owned(dlg);
  std::vector<AnsiString> opened;
  for (int round = 0; round < 3; ++round) {
    WhenModal<TNewDlg>(dlg, [&](TNewDlg* d) {
      opened.push_back(d->ActiveControl() ? d->ActiveControl()->Name() : AnsiString("nothing"));
      d->ePth->SetFocus();
      d->CancelBtn->Click();
    });
    EXPECT_FALSE(dlg->Execute());
  }
  EXPECT_EQ(opened, (std::vector<AnsiString>{"eY", "eY", "eY"}));
}

TEST_F(DialogsTest, TheControlDialogsModeAndTolerance) {
  EXPECT_EQ(Ctrl->Caption(), "Варианты контроля суммы выплат"_a);
  EXPECT_EQ(Ctrl->ControlMode(), 1);
  EXPECT_EQ(Ctrl->Tolerance(), Currency::FromRaw(200));
  EXPECT_EQ(Ctrl->e_delta->Text(), "0.02");
  EXPECT_EQ(Ctrl->e_delta->Increment(), 0.01);
  Ctrl->rg->SetItemIndex(2);
  EXPECT_EQ(Ctrl->ControlMode(), 3);
  EXPECT_TRUE(Ctrl->rg->Buttons(2)->Checked());
  WhenModal<TfmDlgCtrl>(Ctrl, [](TfmDlgCtrl* d) {
    TDBNumberEditEh* e = d->e_delta;
    // The up/down button steps by 0.01: up once, then down past 0, which stops there.
    TControl* b = e->ButtonControl(0);
    ASSERT_TRUE(b->Visible());
    MouseClick(e, {b->Left() + 3, b->Top() + 2});
    EXPECT_EQ(d->Tolerance(), Currency::FromRaw(300));
    for (int i = 0; i < 5; ++i) MouseClick(e, {b->Left() + 3, b->Top() + b->Height() - 2});
    EXPECT_EQ(d->Tolerance(), Currency());
    // An emptied edit counts as 0; typed, a comma is the decimal point, and more than 100 stops
    // at 100.
    e->SetFocus();
    e->SelectAll();
    KeyClick(VK_DELETE);
    EXPECT_EQ(d->Tolerance(), Currency());
    for (char c : std::string("1,5")) KeyClick(c == ',' ? Word(VK_OEM_COMMA) : Word(c), {}, std::string(1, c));
    EXPECT_EQ(d->Tolerance(), Currency::FromRaw(15000));
    e->SelectAll();
    for (char c : std::string("250")) KeyClick(static_cast<Word>(c), {}, std::string(1, c));
    EXPECT_EQ(d->Tolerance(), Currency::FromInt(100));
    d->OKBtn->Click();
  });
  EXPECT_EQ(Ctrl->ShowModal(), mrOk);
  // A value set from outside the edit's bounds counts within them.
  Ctrl->e_delta->SetValue(-5.0);
  EXPECT_EQ(Ctrl->Tolerance(), Currency());
  Ctrl->e_delta->SetValue(250.0);
  EXPECT_EQ(Ctrl->Tolerance(), Currency::FromInt(100));
}

TEST_F(DialogsTest, LogicalControlRunsOnlyAfterContinueWithTheChosenModeAndPreviewsTheErrorList) {
  // A row paid 800.00 where 1627.50 a month is due.
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08030.dbf", {{"Иванова", 1}, {"Петрова", 1, [](const TT1Fields& f) {
                                                                                f.DEND->SetText("31.01.2008");
                                                                                f.SUM->SetAsFloat(800);
                                                                              }}}));
  WhenModal<TfmDlgCtrl>(Ctrl, [](TfmDlgCtrl* d) { d->CancelBtn->Click(); });
  w->RunLogicalControl();
  EXPECT_TRUE(Shown.empty()) << "\"Закрыть\" cancels the control";

  // Mode 2 accepts an amount below the computed one: no faults, the empty list previewed.
  WhenModal<TfmDlgCtrl>(Ctrl, [](TfmDlgCtrl* d) {
    d->rg->SetItemIndex(1);
    d->OKBtn->Click();
  });
  w->RunLogicalControl();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].TemplatePages, 1) << "the error list alone";
  EXPECT_TRUE(Shown[0].Has("Протокол ошибок логического контроля"_a));
  EXPECT_TRUE(Shown[0].Texts("ErrText").empty());
  EXPECT_EQ(Shown[0].Text("ErrorCount"), "Всего ошибок: 0"_a);
  EXPECT_EQ(w->ErrCount(), 0);

  // Mode 1 refuses it.
  WhenModal<TfmDlgCtrl>(Ctrl, [](TfmDlgCtrl* d) {
    d->rg->SetItemIndex(0);
    d->OKBtn->Click();
  });
  w->RunLogicalControl();
  ASSERT_EQ(Shown.size(), 2u);
  const TShownReport& show = Shown[1];
  EXPECT_EQ(show.Texts("ErrLine"), std::vector<AnsiString>{"2"});
  EXPECT_EQ(show.Texts("ErrPrim"), std::vector<AnsiString>{"Св.№:I-АБ123456"_a});
  EXPECT_EQ(show.Text("ErrorCount"), "Всего ошибок: 1"_a);
  // The act of an export after it uses the same options without asking.
  EXPECT_EQ(w->RulesT1()->ControlMode(), 1);
}

TEST_F(DialogsTest, TheWindowsReportVariables) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08030.dbf", {{"Иванова", 1}}));
  const auto value = [&](const char* name) {
    Variant v = "untouched";
    w->frRptGetValue(name, v);
    return v.ToString();
  };
  EXPECT_EQ(value("CRNUM"), "1");
  EXPECT_EQ(value("crnum"), "1");
  EXPECT_EQ(value("cNAME"), "Соцзащита <Тверь>"_a);
  EXPECT_EQ(value("YEAR_NUM"), "2008");
  EXPECT_EQ(value("MONTH_NAME"), "Март"_a);
  EXPECT_EQ(value("aFNAME"), "SOBES08030.dbf") << "the register's own name before any export";
  EXPECT_EQ(value("aNDOC"), "1");
  EXPECT_EQ(value("aDDOC"), "15.03.2008");
  EXPECT_EQ(value("K3_2"), "0");
  EXPECT_EQ(value("KATPOL"), "untouched") << "a field of the template's own";
  EXPECT_EQ(value("KX"), "0") << "any other \"K\" name";
  EXPECT_EQ(value("OTHER"), "untouched");
}

}  // namespace
