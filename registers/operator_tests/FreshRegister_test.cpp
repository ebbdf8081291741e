// The register as it is now, and amounts below zero. Two running copies of the program on one
// register, as operators of one office have it: the other copy (this test program started again
// in a process of its own, running only FreshRegisterOtherCopy.PostsACard) posts a card in
// register No 1 after this copy has read its list; this copy's export, logical control and print
// then hold that card, and the act and the protocol count it. And «Сумма» or «в т.ч.» typed below
// zero on the allowance card and on each maternity page is refused, while the logical control
// lists a record stored with such an amount.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/uCustFrmP.h"
#include "registers/uDM.h"
#include "registers/udlgPrn.h"
#include "registers/udlgctrl.h"
#include "registers/ufrmt1.h"
#include "reports/FR_View.h"
#include "storage/tests/PeerWitness.h"

namespace op_test {
namespace {

constexpr const char* kRegisterVar = "BR_FRESH_REGISTER";
constexpr const char* kSurnameVar = "BR_FRESH_SURNAME";
constexpr const char* kSumVar = "BR_FRESH_SUM";

class FreshRegisterScenario : public OperatorTest {
 protected:
  // The other copy started on `reg` to post a card of surname `surname` (Latin letters) with
  // «Сумма» `sum` (empty: left for the program to compute). Waits for it, a wait's time at most;
  // one still running then is killed and the scenario fails. Its output goes to
  // build/operator/fresh-other-copy.log.
  void OtherCopyPostsACard(const AnsiString& reg, const std::string& surname, const std::string& sum) {
    const pid_t pid =
        StartOtherCopy("FreshRegisterOtherCopy.PostsACard", "BR_FRESH_",
                       {std::string(kRegisterVar) + "=" + U(reg), std::string(kSurnameVar) + "=" + surname,
                        std::string(kSumVar) + "=" + sum},
                       BR_BINARY_DIR "/operator/fresh-other-copy.log");
    ASSERT_GT(pid, 0) << "the other copy did not start";
    const child_process::TEnd end = WaitForOtherCopy(pid);
    ASSERT_EQ(end, child_process::EndedWith(0)) << "the other copy: see build/operator/fresh-other-copy.log";
    BackToThisCopy();
  }

  // This copy's window brought forward by a click on its empty corner, as the operator does.
  void BackToThisCopy() {
    Click(fmMain, Ui<int>([] { return fmMain->ClientWidth() - 3; }),
          Ui<int>([] { return fmMain->ClientHeight() - 3; }));
    WaitUntil([] { return fmMain->Active(); }, "this copy's window");
  }

  int Count(TCustFrame* w) {
    return Ui<int>([&] { return w->dbMain->RecordCount(); });
  }
  std::string Current(TCustFrame* w) {
    return U(Ui<AnsiString>([&] { return w->dbMain->FieldByName("LNAME")->AsString(); }));
  }

  // The rows of the archive an export left in "OUT" under `name` (without extension), unpacked
  // by 7z and read by dbfread: one surname a line.
  std::string ArchivedSurnames(const std::string& name) {
    std::string archive;
    for (const char* ext : {".rar", ".zip"})
      if (FileExists(Dir.Path(Utf8ToAnsi("OUT/" + name + ext)))) archive = U(Dir.Path(Utf8ToAnsi("OUT/" + name + ext)));
    if (archive.empty()) {
      ADD_FAILURE() << "no archive " << name << " in OUT";
      return {};
    }
    const std::string into = U(Dir.Path("unpacked"));
    int status = 0;
    const std::string said = peer_witness::Run("7z x -y -o'" + into + "' '" + archive + "' 2>&1", status);
    EXPECT_EQ(status, 0) << said;
    return peer_witness::LiveByDbfread(Dir.Path(Utf8ToAnsi("unpacked/" + name + ".dbf")), "LNAME");
  }

  // Ctrl+K on an allowance register: the control options taken as they are, the protocol's
  // preview once it shows.
  TfrPreviewForm* AllowanceControl() {
    Key("ctrl+k");
    TfmDlgCtrl* d = WaitForModal<TfmDlgCtrl>();
    if (!d) return nullptr;
    Click(d->OKBtn);
    return WaitForModal<TfrPreviewForm>();
  }

  // The lines of the error list the logical control filled: "LINE ERRTXT" each.
  std::vector<std::string> ErrorLines() {
    return Ui<std::vector<std::string>>([] {
      std::vector<std::string> out;
      TDataSet* log = DM->mtErrLog;
      for (log->First(); !log->Eof(); log->Next())
        out.push_back(std::to_string(log->FieldByName("LINE")->AsInteger()) + " " +
                      U(log->FieldByName("ERRTXT")->AsString()));
      return out;
    });
  }

  // Row `row` (in the file's order) of the register at `path` holding the amounts `sum` and
  // `part` as a copy from before such amounts were refused stored them: written unchecked.
  // Before the script starts.
  void StoreAmounts(const AnsiString& path, int row, const char* sum, const char* part) {
    TComponent owner(nullptr);
    auto* table = new TmDbfTable(&owner);
    const bool maternity = StartsText("MBENF", ExtractFileName(path));
    std::unique_ptr<TRegRules> rules;
    if (maternity)
      rules = std::make_unique<TRegRulesP>(&owner, table, *DM, 2);
    else
      rules = std::make_unique<TRegRulesT1>(&owner, table, *DM);
    rules->BindTableEvents();
    rules->SetFileName(path);
    rules->SetPasting(true);
    table->SetTableName(path);
    table->Open();
    table->SetRecNo(row);
    table->Edit();
    table->FieldByName("SUM")->SetText(sum);
    table->FieldByName("RSUM")->SetText(part);
    table->Post();
    table->Close();
  }

  // Ctrl+S on a card whose amount is below zero: refused with `message`, which Enter closes;
  // the record stays in edit with what was typed.
  void PostRefused(TCustFrame* w, const std::string& message) {
    Key("ctrl+s");
    EXPECT_EQ(U(WaitForMessage()), message);
    Shot("refused");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_TRUE(Ui<bool>([&] { return w->IsEditing(); })) << "the refused record left edit";
  }
};

// The other copy: only when the first starts it. It opens the register it is told of, makes a
// copy of row 1 on the card (F5), types the surname it is told of and the period January to
// February 2008, and «Сумма» when told one, and posts it; asked whether to save an amount that
// is not the computed one, it answers «Да».
class FreshRegisterOtherCopy : public OperatorTest {
 protected:
  void SetUp() override {
    if (!std::getenv(kRegisterVar)) GTEST_SKIP() << "the other copy of a FreshRegister scenario";
    OperatorTest::SetUp();
  }
};

TEST_F(FreshRegisterOtherCopy, PostsACard) {
  const AnsiString reg = Utf8ToAnsi(std::getenv(kRegisterVar));
  const std::string surname = std::getenv(kSurnameVar);
  const std::string sum = std::getenv(kSumVar) ? std::getenv(kSumVar) : "";
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    Key("F5");
    WaitUntil([&] { return w->IsEditing() && w->eFNAME->Showing(); }, "no copy on the card");
    // Latin letters: what this copy types need not be Russian, and a newly connected X client
    // may find the Russian letters on no key.
    Fill(w->eFNAME, surname);
    Fill(w->eDBEG, "01.01.2008");
    Fill(w->eDEND, "29.02.2008");
    if (!sum.empty()) Fill(w->eSUM, sum);
    Key("ctrl+s");
    if (!sum.empty()) {
      WaitForMessage();
      ClickShown(kProgramTitle, "button", A("Да"));
    }
    WaitUntil([&] { return !w->IsEditing(); }, "the card was not posted");
    Shot("posted");
  });
}

// Register No 1 of two records, its list sorted by a click on «ФИО» and the second record
// current. The other copy posts a third card meanwhile. Ctrl+X here: the archive, unpacked by 7z
// and read by dbfread, holds all three records, and the act says «количество записей: 3». The
// list then shows the three, still in name order and still on the record it stood on.
TEST_F(FreshRegisterScenario, AnExportHandsOverTheCardAnotherCopyPostedAndTheActCountsIt) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    const TRect title = Ui<TRect>([&] {
      return w->grdMain->CellRect(w->ColumnOfField("FIO")->Index() + w->grdMain->IndicatorOffset(), 0);
    });
    Click(w->grdMain, (title.Left + title.Right) / 2, title.Bottom - 6);
    WaitUntil([&] { return w->ColumnOfField("FIO")->Title()->SortMarker() == smUpEh; },
              "the title click did not sort");
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 2));
    ASSERT_EQ(Current(w), "Фамилия2");

    ASSERT_NO_FATAL_FAILURE(OtherCopyPostsACard(reg, "Novikova", ""));
    EXPECT_EQ(Count(w), 2) << "this copy's list was read again before the export";

    TDlgParam* dlg = ExportParameters();
    ASSERT_NE(dlg, nullptr);
    Click(dlg->OKBtn);
    SaveExportUnderItsName("SOBES08031.rar");
    TfrPreviewForm* act = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(act, nullptr) << MessageIfAny();
    const std::string text = Ui<std::string>([&] { return PreviewText(act); });
    EXPECT_NE(text.find("количество записей: 3 "), std::string::npos) << text;
    Shot("act");
    ClosePreview("the act to close");

    // The list as the operator left it, with the other copy's card in its place.
    EXPECT_EQ(Surnames(w), (std::vector<std::string>{"Novikova", "Фамилия1", "Фамилия2"}));
    EXPECT_EQ(Current(w), "Фамилия2");
    EXPECT_EQ(Ui<int>([&] { return int(w->ColumnOfField("FIO")->Title()->SortMarker()); }), int(smUpEh));
  });
  // In the list's order, as the export writes them.
  EXPECT_EQ(ArchivedSurnames("SOBES08031"), "Novikova\nФамилия1\nФамилия2\n");
}

// Register No 1 of two records; the other copy posts a third card with an amount that is not
// the computed one (its operator saved it anyway). Ctrl+K here: the protocol says three records
// were checked and lists the third. The other copy posts a fourth card; Ctrl+P here prints it,
// counting four recipients.
TEST_F(FreshRegisterScenario, TheLogicalControlAndThePrintReadTheCardsAnotherCopyPosted) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(OtherCopyPostsACard(reg, "Orlova", "3300"));
    EXPECT_EQ(Count(w), 2) << "this copy's list was read again before the control";
    TfrPreviewForm* protocol = AllowanceControl();
    ASSERT_NE(protocol, nullptr) << MessageIfAny();
    const std::string text = Ui<std::string>([&] { return PreviewText(protocol); });
    EXPECT_NE(text.find("Проверено записей: 3 "), std::string::npos) << text;
    EXPECT_NE(text.find("Всего ошибок: 1 "), std::string::npos) << text;
    EXPECT_EQ(ErrorLines(), (std::vector<std::string>{
                                "3 Cумма выплат 3300.00 за период [01.01.2008-29.02.2008] не равна расчетной: 3255.00"}));
    Shot("protocol");
    ClosePreview("the protocol to close");

    ASSERT_NO_FATAL_FAILURE(OtherCopyPostsACard(reg, "Pavlova", ""));
    EXPECT_EQ(Count(w), 3) << "this copy's list was read again before the print";
    TfrPreviewForm* printed = PrintPreview();
    ASSERT_NE(printed, nullptr) << MessageIfAny();
    const std::string register1 = Ui<std::string>([&] { return PreviewText(printed); });
    EXPECT_NE(register1.find("Pavlova"), std::string::npos) << register1;
    EXPECT_NE(register1.find("Количество получателей: 4 "), std::string::npos) << register1;
    Shot("printed");
    ClosePreview();
    EXPECT_EQ(Count(w), 4);
  });
}

// An allowance register: a copy of its record on the card with «Сумма» "-5" is refused, then
// with «в т.ч.» "-0,01"; "0" lets the program compute the amount and posts. A record stored with
// «Сумма» -5 by a copy from before is listed by the logical control.
TEST_F(FreshRegisterScenario, AmountsBelowZeroAreRefusedOnTheAllowanceCardAndListedByTheControl) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  StoreAmounts(reg, 2, "-5", "0");
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    Key("F5");
    WaitUntil([&] { return w->IsEditing() && w->eFNAME->Showing(); }, "no copy on the card");
    Fill(w->eDBEG, "01.01.2008");
    Fill(w->eDEND, "29.02.2008");
    Fill(w->eSUM, "-5");
    PostRefused(w, "Сумма выплат -5.00 за период [01.01.2008-29.02.2008] меньше нуля.");
    Fill(w->eSUM, "3255");
    Fill(w->eRSUM, "-0,01");
    PostRefused(w, "Сумма \"в т.ч.\" -0.01 за период [01.01.2008-29.02.2008] меньше нуля.");
    Fill(w->eRSUM, "0");
    Fill(w->eSUM, "0");
    Post(w, "the card with no amount");
    EXPECT_EQ(Ui<double>([&] { return w->dbMain->FieldByName("SUM")->AsFloat(); }), 3255.0);
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list");

    TfrPreviewForm* protocol = AllowanceControl();
    ASSERT_NE(protocol, nullptr) << MessageIfAny();
    EXPECT_EQ(ErrorLines(),
              (std::vector<std::string>{"2 Сумма выплат -5.00 за период [01.01.2008-29.02.2008] меньше нуля."}));
    const std::string text = Ui<std::string>([&] { return PreviewText(protocol); });
    EXPECT_NE(text.find("Всего ошибок: 1 "), std::string::npos) << text;
    ClosePreview("the protocol to close");
  });
  EXPECT_EQ(peer_witness::LiveByDbfread(reg, "SUM"), "3255.0\n-5.0\n3255.0\n");
}

// A maternity register: on each of its three pages a copy of the page's record with «Сумма»
// "-5" is refused; on the childbirth page «в т.ч.» "-1" too. A positive amount posts. A
// record of the early-registration kind stored with «Сумма» -0.01 is listed by the logical
// control under its kind.
TEST_F(FreshRegisterScenario, AmountsBelowZeroAreRefusedOnEveryMaternityPageAndListedByTheControl) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 1);
  // Rows in the file: the childbirth one, the early-registration one, the birth one.
  StoreAmounts(reg, 2, "-0.01", "0");
  ASSERT_NE(OpenRegister(reg), nullptr);
  Operate([&] {
    for (int page = 2; page <= 4; ++page) {
      SCOPED_TRACE(page);
      ClickPageTab(page);
      auto* w = Ui<TCustFrmP*>([page] { return dynamic_cast<TCustFrmP*>(fmMain->PageFrame(page)); });
      ASSERT_NE(w, nullptr);
      ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
      Key("F5");
      WaitUntil([&] { return w->IsEditing() && w->eFNAME->Showing(); }, "no copy on the card");
      // A name that sorts before the copied one's, so that the protocol's lines keep their order.
      Fill(w->eFNAME, "Zueva");
      Fill(w->eSUM, "-5");
      PostRefused(w, "Сумма выплат -5.00 меньше нуля.");
      Fill(w->eSUM, "100");
      if (page == 2) {
        Fill(w->eRSUM, "-1");
        PostRefused(w, "Сумма \"в т.ч.\" -1.00 меньше нуля.");
        Fill(w->eRSUM, "0");
      }
      Post(w, "the card with a positive amount");
      Key("ctrl+Return");
      WaitUntil([&] { return w->GridShown(); }, "the list");
    }
    Key("ctrl+k");
    TfrPreviewForm* protocol = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(protocol, nullptr) << MessageIfAny();
    EXPECT_EQ(ErrorLines(), (std::vector<std::string>{"0 Реестр \"в ранние сроки \"", "2 Сумма выплат -0.01 меньше нуля."}));
    const std::string text = Ui<std::string>([&] { return PreviewText(protocol); });
    EXPECT_NE(text.find("Проверено записей: 6 "), std::string::npos) << text;
    ClosePreview("the protocol to close");
  });
  EXPECT_EQ(peer_witness::LiveByDbfread(reg, "SUM"), "10000.0\n-0.01\n10000.0\n100.0\n100.0\n100.0\n");
}

// A maternity register of three records of each kind, four of them stored with «Сумма» -5 by a
// copy from before such amounts were refused: three of the pregnancy kind and one of the early
// kind. Ctrl+X hands register No 1 over; the act, printed to a PDF file and read back by
// pdftotext, says «количество ошибок логического контроля: 4»: the records with errors, not the
// two kinds that have some.
TEST_F(FreshRegisterScenario, TheMaternityActPrintedToPdfCountsTheRecordsWithErrors) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 3);
  for (int row = 1; row <= 4; ++row) StoreAmounts(reg, row, "-5", "0");
  // The XML template is found under the program's own name.
  app_test::WriteAll(TCustFrmP::XmlTemplateName(), app_test::ReadAll(Dir.Path("template/dorvik.xml")));
  const AnsiString pdf = Dir.Path("act.pdf");
  ASSERT_NE(OpenRegister(reg), nullptr);
  Operate([&] {
    TDlgParam* dlg = ExportParameters();
    ASSERT_NE(dlg, nullptr);
    Click(dlg->OKBtn);
    SaveExportUnderItsName("MBENF08031.rar");
    TfrPreviewForm* act = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(act, nullptr) << MessageIfAny();
    Shot("act");
    ASSERT_NO_FATAL_FAILURE(PrintToPdf(act, pdf));
    ClosePreview("the act to close");
  });
  int status = 0;
  const std::string text = peer_witness::Run("pdftotext -enc UTF-8 '" + U(pdf) + "' - 2>&1", status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("количество записей: 9"), std::string::npos) << text;
  EXPECT_NE(text.find("количество ошибок логического контроля: 4"), std::string::npos) << text;
}

}  // namespace
}  // namespace op_test
