// A whole month worked by hand as a new operator works it, with the keyboard and the mouse
// only: the settings filled in; a maternity register made and a record typed on each of its
// three pages; an allowance register made with a record in register No 1 and one in No 2; every
// amount typed with a decimal comma and every date with its points; the logical control of both
// registers; register No 1 printed to a PDF file; register No 2 exported with its act, and the
// maternity register checked again after it. What the registers hold at the end is read back by
// another dBase reader.
#include <cstdio>
#include <memory>

#include "framework/base/FileSystem.h"
#include "framework/base/IniFiles.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCfgDlg.h"
#include "registers/uCustFrmP.h"
#include "registers/uDM.h"
#include "registers/uNewDlg.h"
#include "registers/udlgPrn.h"
#include "registers/udlgctrl.h"
#include "registers/ufrmt1.h"
#include "reports/FR_Class.h"
#include "reports/FR_PrDlg.h"
#include "reports/FR_View.h"

namespace op_test {
namespace {

class MonthByHandScenario : public OperatorTest {
 protected:
  // A date typed with its points after a click into its box; the box shows it as typed.
  void FillDate(TCustomEdit* edit, const std::string& date) {
    Click(edit);
    WaitUntil([&] { return edit->Focused(); }, "the clicked date's box to have the keyboard");
    Key("ctrl+a");
    Type(date);
    AwaitText([&] { return edit->Text(); }, date);
  }
  // A click on the index-th item of an open list (shown from its first item).
  void ClickItem(TCustomDBComboBoxEh* combo, int index) {
    TPopupListboxEh* list = Ui<TPopupListboxEh*>([&] { return combo->PopupListbox(); });
    const int row = index - Ui<int>([&] { return list->TopIndex(); });
    const int h = Ui<int>([&] { return list->ItemHeight(); });
    Click(list, 12, h * row + h / 2);
    WaitUntil([&] { return !combo->ListVisible(); }, "the list to close on the click");
  }
  // Ctrl+N: the year typed, the month and the kind chosen by clicks on their lists' items.
  void NewRegister(int month, int kind) {
    Key("ctrl+n");
    TNewDlg* dlg = WaitForModal<TNewDlg>();
    ASSERT_NE(dlg, nullptr);
    ClickAndType(dlg->eY, "2008");
    Click(dlg->eM);
    WaitUntil([&] { return dlg->eM->ListVisible(); }, "the months' list");
    ClickItem(dlg->eM, month - 1);
    Click(dlg->eTYPE);
    WaitUntil([&] { return dlg->eTYPE->ListVisible(); }, "the kinds' list");
    ClickItem(dlg->eTYPE, kind - 1);
    WaitUntil([&] { return dlg->eM->ItemIndex() == month - 1 && dlg->eTYPE->ItemIndex() == kind - 1; },
              "the month or the kind was not chosen");
    Click(dlg->OKBtn);
    WaitUntil([&] { return !dlg->Showing(); }, "the dialog to close");
    WaitUntil([] { return fmMain->CurrentFrame() && fmMain->CurrentFrame()->dbMain->Active(); },
              "the new register on its page");
  }
  // A new record on the card (Ctrl+Insert) with its recipient typed: names, address, the
  // passport taken from its list, its series and number.
  void NewRecipient(TCustFrame* w, const std::string& last, const std::string& first,
                    const std::string& middle) {
    NewRecordOnCard(w);
    Fill(w->eFNAME, last);
    Fill(w->eNAME, first);
    Fill(w->eMNAME, middle);
    Fill(w->eADR, "г. Тверь, ул. Советская, д. 5, кв. 12");
    PickPassport(w);
    AwaitText([&] { return w->dbMain->FieldByName("LTDOC")->AsString(); }, "Паспорт гражданина России");
    Fill(w->eSDOC, "28 04");
    Fill(w->eNDOC, "512345");
  }
  // The preview the logical control shows: the register's name in its heading, no error line.
  void ExpectNoErrors(const char* file) {
    TfrPreviewForm* preview = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(Ui<std::string>([&] { return PreviewText(preview); }).find(std::string("Реестр: ") + file),
              std::string::npos)
        << "the protocol does not name " << file;
    EXPECT_EQ(Ui<int>([] { return DM->mtErrLog->RecordCount(); }), 0)
        << "the control found errors: " << Ui<std::string>([&] { return PreviewText(preview); });
    Shot(std::string("control-") + file);
    ClosePreview("the protocol to close");
  }
};

// Rows of a dBase file as another program reads them: each row's fields named, as "NAME=value"
// separated by blanks, one row a line (Debian's dbfread, strict 1251 decoding).
std::vector<std::string> PeerRows(const AnsiString& file, const char* fields) {
  return CommandLines(
      std::string("PYTHONIOENCODING=utf-8 /usr/bin/python3 -c \"import dbfread,sys\n") +
      "for r in dbfread.DBF(sys.argv[1], encoding='cp1251', char_decode_errors='strict'):\n" +
      "  print(' '.join('%s=%s' % (f, r[f]) for f in sys.argv[2].split(',')))\" '" + U(file) + "' " + fields);
}

TEST_F(MonthByHandScenario, SettingsTwoRegistersControlPrintAndExportOfRegisterNo2) {
  const AnsiString pdf = Dir.Path("register1.pdf");
  Operate([&] {
    // ---- The settings: the office, its coefficient with a comma, the receiving body.
    Key("ctrl+w");
    TDlgCfg* cfg = WaitForModal<TDlgCfg>();
    ASSERT_NE(cfg, nullptr);
    Fill(cfg->e_INN, "6901000123");
    Fill(cfg->e_NAME, "Управление социальной защиты населения г. Твери");
    Fill(cfg->e_BOSS, "Иванов И. И.");
    Fill(cfg->e_Buh, "Петрова А. А.");
    Fill(cfg->e_Isp, "Сидорова Е. В.");
    Fill(cfg->e_TEL, "(4822) 32-10-10");
    Fill(cfg->e_RCOEF, "1,15");
    ClickTab(cfg->pgs, 1, "the receiving body's page");
    Fill(cfg->e_FINN, "6901000099");
    Fill(cfg->e_FKPP, "695001001");
    Fill(cfg->e_FNAME, "Отделение Фонда социального страхования");
    Fill(cfg->e_FADRES, "г. Тверь, ул. Вагжанова, 7");
    Fill(cfg->E_FACC, "40101810600000010005");
    Fill(cfg->e_FBNAME, "ГРКЦ ГУ Банка России по Тверской обл.");
    Fill(cfg->e_FBIC, "042809001");
    Fill(cfg->e_FKACC, "30101810000000000001");
    Click(cfg->savecfg);
    WaitUntil([&] { return NoModalWindow(); }, "the settings to close");

    // ---- The maternity register of March: one record on each of its three pages.
    NewRegister(3, 2);
    auto* w2 = Ui<TCustFrmP*>([] { return dynamic_cast<TCustFrmP*>(fmMain->PageFrame(2)); });
    auto* w3 = Ui<TCustFrmP*>([] { return dynamic_cast<TCustFrmP*>(fmMain->PageFrame(3)); });
    auto* w4 = Ui<TCustFrmP*>([] { return dynamic_cast<TCustFrmP*>(fmMain->PageFrame(4)); });
    ASSERT_TRUE(w2 && w3 && w4);
    ClickPageTab(2);
    NewRecipient(w2, "Кузнецова", "Ольга", "Сергеевна");
    Fill(w2->eBNDOC, "112233445566");
    FillDate(w2->eBDDOC, "01.03.2008");
    FillDate(w2->eDATE, "10.03.2008");
    Fill(w2->eDAY, "140");
    Fill(w2->eSUM, "2087,88");
    Fill(w2->eRSUM, "100,50");
    Shot("childbirth");
    Post(w2, "the childbirth record");
    Key("ctrl+Return");  // back to the list
    ClickPageTab(3);
    NewRecipient(w3, "Смирнова", "Анна", "Павловна");
    Fill(w3->eBNDOC, "223344556677");
    FillDate(w3->eBDDOC, "03.03.2008");
    FillDate(w3->eDATE, "12.03.2008");
    Fill(w3->eSUM, "1500,50");
    Post(w3, "the early registration record");
    Key("ctrl+Return");
    ClickPageTab(4);
    NewRecipient(w4, "Волкова", "Мария", "Игоревна");
    Fill(w4->eBNDOC, "334455667788");
    FillDate(w4->eBDDOC, "05.03.2008");
    FillDate(w4->eDATE, "14.03.2008");
    Fill(w4->eQUANTITY, "1");
    Fill(w4->eSUM, "8680,00");
    Shot("birth");
    Post(w4, "the birth record");
    Key("ctrl+Return");
    // Its logical control: the three kinds checked, nothing wrong.
    Key("ctrl+k");
    ExpectNoErrors("MBENF08030.dbf");

    // ---- The allowance register of March: a record in register No 1 and one in No 2.
    NewRegister(3, 1);
    auto* w1 = Ui<TFrmT1*>([] { return dynamic_cast<TFrmT1*>(fmMain->PageFrame(1)); });
    ASSERT_NE(w1, nullptr);
    for (int regNum = 1; regNum <= 2; ++regNum) {
      NewRecipient(w1, regNum == 1 ? "Егорова" : "Николаева", "Татьяна", "Андреевна");
      // The new record starts with the coefficient of the settings.
      AwaitText([&] { return w1->eRCOEF->Text(); }, "1.15");
      if (regNum == 2) {
        // Register No 2: its line clicked in the number's list.
        Click(w1->eRNUM, 10);
        WaitUntil([&] { return w1->eRNUM->ListVisible(); }, "the register numbers' list");
        ClickItem(w1->eRNUM, 1);
        AwaitText([&] { return w1->eRNUM->Text(); }, "Реестр №2");
      }
      Click(w1->eKATPOL);
      Key("Home");
      Key("Down");
      Key("Return");
      Fill(w1->eCHLNAME, regNum == 1 ? "Егоров" : "Николаев");
      Fill(w1->eCHFNAME, "Илья");
      Fill(w1->eCHMNAME, "Петрович");
      FillDate(w1->eBDATE, "15.12.2007");
      Fill(w1->eCHNDOC, "1-аб");
      Fill(w1->eCHSDOC, regNum == 1 ? "123456" : "654321");
      FillDate(w1->eDBEG, "01.01.2008");
      FillDate(w1->eDEND, "29.02.2008");
      // 1627.50 a month for January and February at the coefficient 1.15.
      Fill(w1->eSUM, "3743,25");
      if (regNum == 2) Fill(w1->eRSUM, "3743,25");
      Shot("allowance-" + std::to_string(regNum));
      Post(w1, "the allowance record");
    }
    Key("ctrl+Return");
    // Its logical control with the options as they are.
    Key("ctrl+k");
    TfmDlgCtrl* ctrl = WaitForModal<TfmDlgCtrl>();
    ASSERT_NE(ctrl, nullptr);
    Click(ctrl->OKBtn);
    ExpectNoErrors("SOBES08030.dbf");

    // ---- Register No 1 printed to a PDF file.
    TfrPreviewForm* preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    const std::string printed = Ui<std::string>([&] { return PreviewText(preview); });
    EXPECT_NE(printed.find("Егорова"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Николаева"), std::string::npos) << "register No 2 printed with No 1";
    EXPECT_NE(printed.find("3743,25"), std::string::npos) << printed;
    ASSERT_NO_FATAL_FAILURE(PrintToPdf(preview, pdf));
    ClosePreview();

    // ---- Register No 2 exported, the act's number and date typed.
    TDlgParam* param = ExportParameters();
    ASSERT_NE(param, nullptr);
    ChooseRegisterNo2(param);
    ClickAndType(param->eNDOC, "3");
    FillDate(param->eDDOC, "31.03.2008");
    Shot("export-parameters");
    Click(param->OKBtn);
    SaveExportUnderItsName("SOBES08032.rar");
    TfrPreviewForm* act = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(act, nullptr);
    const std::string actText = Ui<std::string>([&] { return PreviewText(act); });
    EXPECT_NE(actText.find("31.03.2008"), std::string::npos) << actText;
    // The one record of register No 2, in its archive.
    EXPECT_NE(actText.find("имя файла: SOBES08032."), std::string::npos) << actText;
    EXPECT_NE(actText.find("количество записей: 1 "), std::string::npos) << actText;
    EXPECT_NE(actText.find("Управление социальной защиты населения г. Твери"), std::string::npos) << actText;
    Shot("act");
    ClosePreview("the act to close");

    // ---- The maternity register checked once more after the export: its own protocol.
    ClickPageTab(2);
    Key("ctrl+k");
    ExpectNoErrors("MBENF08030.dbf");
  });

  // The settings file holds the coefficient as a number.
  EXPECT_EQ(U(TIniFile(Dir.IniFile()).ReadString("LPU", "RCOEF", "")), "1.15");
  // The printed register is a PDF document.
  EXPECT_EQ(app_test::ReadAll(pdf).substr(0, 5), "%PDF-");
  bool archived = false;
  for (const char* ext : {".rar", ".zip", ".dbf"})
    archived |= FileExists(Dir.Path(AnsiString("OUT/SOBES08032") + ext));
  EXPECT_TRUE(archived) << "no archive of register No 2 in OUT";
  // The registers as another dBase reader reads them: the amounts as typed, the dates as typed.
  if (!FileExists("/usr/bin/python3")) return;
  EXPECT_EQ(PeerRows(Dir.Path("DB/MBENF08030.dbf"), "RTYPE,SUM,RSUM,DATE"),
            (std::vector<std::string>{"RTYPE=2 SUM=2087.88 RSUM=100.5 DATE=2008-03-10",
                                      "RTYPE=3 SUM=1500.5 RSUM=None DATE=2008-03-12",
                                      "RTYPE=4 SUM=8680.0 RSUM=None DATE=2008-03-14"}));
  EXPECT_EQ(
      PeerRows(Dir.Path("DB/SOBES08030.dbf"), "RNUM,BDATE,DBEG,DEND,RCOEF,SUM,RSUM"),
      (std::vector<std::string>{
          "RNUM=1 BDATE=2007-12-15 DBEG=2008-01-01 DEND=2008-02-29 RCOEF=1.15 SUM=3743.25 RSUM=None",
          "RNUM=2 BDATE=2007-12-15 DBEG=2008-01-01 DEND=2008-02-29 RCOEF=1.15 SUM=3743.25 RSUM=3743.25"}));
}

}  // namespace
}  // namespace op_test
