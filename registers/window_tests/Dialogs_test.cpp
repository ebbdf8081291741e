// The export parameters and payment-control dialogs, and the allowance register's logical control
// and act through them.
#include "framework/ui/WinConsts.h"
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

TEST_F(DialogsTest, TheControlDialogsModeAndTolerance) {
  EXPECT_EQ(Ctrl->Caption(), "Варианты контроля суммы выплат"_a);
  EXPECT_EQ(Ctrl->ControlMode(), 1);
  EXPECT_EQ(Ctrl->Tolerance(), Currency::FromRaw(200));
  EXPECT_EQ(Ctrl->e_delta->Text(), "0.02");
  Ctrl->rg->SetItemIndex(2);
  EXPECT_EQ(Ctrl->ControlMode(), 3);
  // Up and Down step by 0.01 and stop at 0; an emptied edit counts as 0, too much as 100.
  Ctrl->e_delta->StepValue(true);
  EXPECT_EQ(Ctrl->e_delta->Text(), "0.03");
  for (int i = 0; i < 5; ++i) Ctrl->e_delta->StepValue(false);
  EXPECT_EQ(Ctrl->e_delta->Text(), "0.00");
  EXPECT_EQ(Ctrl->Tolerance(), Currency());
  Ctrl->e_delta->SetText("");
  EXPECT_EQ(Ctrl->Tolerance(), Currency());
  Ctrl->e_delta->SetText("-5");
  EXPECT_EQ(Ctrl->Tolerance(), Currency());
  Ctrl->e_delta->SetText("250");
  EXPECT_EQ(Ctrl->Tolerance(), Currency::FromInt(100));
  Ctrl->e_delta->SetText("1,5");
  EXPECT_EQ(Ctrl->Tolerance(), Currency::FromRaw(15000));
}

TEST_F(DialogsTest, LogicalControlRunsOnlyAfterContinueWithTheChosenModeAndPreviewsTheErrorList) {
  // A row paid 800.00 where 1627.50 a month is due.
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08030.dbf", {{"Иванова", 1}, {"Петрова", 1, [](const TT1Fields& f) {
                                                                                f.DEND->SetText("31.01.2008");
                                                                                f.SUM->SetAsFloat(800);
                                                                              }}}));
  WhenModal<TfmDlgCtrl>(Ctrl, [](TfmDlgCtrl* d) { d->CancelBtn->Click(); });
  w->RunLogicalControl();
  EXPECT_TRUE(RegReportLog().Shows.empty()) << "\"Закрыть\" cancels the control";

  // Mode 2 accepts an amount below the computed one: no faults, the empty list previewed.
  WhenModal<TfmDlgCtrl>(Ctrl, [](TfmDlgCtrl* d) {
    d->rg->SetItemIndex(1);
    d->OKBtn->Click();
  });
  w->RunLogicalControl();
  ASSERT_EQ(RegReportLog().Shows.size(), 1u);
  EXPECT_EQ(RegReportLog().Shows[0].DeletedPages, std::vector<int>{0});
  EXPECT_TRUE(RegReportLog().Shows[0].Column("mtErrLog", "ERRTXT").empty());
  EXPECT_EQ(w->ErrCount(), 0);

  // Mode 1 refuses it.
  WhenModal<TfmDlgCtrl>(Ctrl, [](TfmDlgCtrl* d) {
    d->rg->SetItemIndex(0);
    d->OKBtn->Click();
  });
  w->RunLogicalControl();
  ASSERT_EQ(RegReportLog().Shows.size(), 2u);
  const TRegReportShow& show = RegReportLog().Shows[1];
  EXPECT_EQ(show.Column("mtErrLog", "LINE"), std::vector<AnsiString>{"2"});
  EXPECT_EQ(show.Column("mtErrLog", "PRIM"), std::vector<AnsiString>{"Св.№:I-АБ123456"_a});
  EXPECT_EQ(show.Values.at("aFERRCNT").ToString(), "1");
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
  EXPECT_EQ(value("OTHER"), "untouched");
}

}  // namespace
