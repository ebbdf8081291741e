// Shared by the register windows' tests: a program directory of their own (indexation table,
// settings, the report and XML templates), the data module and the two dialogs of the program,
// scripted message boxes and file dialogs, the frame registry of the program's own windows, and
// register files with rows every check accepts.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/tests/UiTestSupport.h"
#include "registers/tests/AppFixture.h"
#include "registers/tests/RegFixture.h"
#include "registers/uCustFrmP.h"
#include "registers/uDM.h"
#include "registers/uLstFrame.h"
#include "registers/uRegReport.h"
#include "registers/uStartup.h"
#include "registers/udlgPrn.h"
#include "registers/udlgctrl.h"
#include "registers/ufrmt1.h"
#include "registers/ufrmt2.h"
#include "registers/ufrmt3.h"
#include "registers/ufrmt4.h"
#include "storage/mtdbf.h"

namespace win_test {

using reg_test::D;

// Runs `script` on the dialog once it shows modally (within 5 s); the script must close it.
template <typename T>
void WhenModal(T* form, std::function<void(T*)> script) {
  auto* timer = new QTimer;
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, form, script, ticks] {
    if (++*ticks > 1000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "the dialog did not show";
      return;
    }
    if (form->FormState().Contains(fsModal) && form->Showing()) {
      timer->stop();
      timer->deleteLater();
      script(form);
    }
  });
  timer->start(5);
}

// The export parameters answered: register number, act number and date, then "Экспорт".
inline void AnswerExport(int regNum, const char* actNumber = "7", const char* actDate = "20.10.2008") {
  WhenModal<TDlgParam>(DlgParam, [=](TDlgParam* d) {
    d->eRNUM->SetItemIndex(regNum - 1);
    d->eNDOC->SetText(actNumber);
    d->eDDOC->SetText(actDate);
    d->OKBtn->Click();
  });
}

// One allowance row: the surname, its register number, and what differs from a valid row.
struct TAllowanceRow {
  TAllowanceRow(const char* last, int regNum = 1, std::function<void(const TT1Fields&)> change = {})
      : Last(last), RegNum(regNum), Change(std::move(change)) {}
  const char* Last;
  int RegNum;
  std::function<void(const TT1Fields&)> Change;
};

// One maternity row of a kind.
struct TMaternityRow {
  TMaternityRow(const char* last, int kind, int regNum = 1, std::function<void(const TMatFields&)> change = {})
      : Last(last), Kind(kind), RegNum(regNum), Change(std::move(change)) {}
  const char* Last;
  int Kind;
  int RegNum;
  std::function<void(const TMatFields&)> Change;
};

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    uitest::EnsureUi();
    static const bool registered = (RegisterRegisterWindows(), true);
    (void)registered;
    app_test::WriteIndexTable(Program.Path("DB/index.dbf"), app_test::DeliveredRows());
    app_test::WriteAll(Program.IniFile(),
                       Utf8ToAnsi("[LPU]\r\nRCOEF=1.00\r\nNAME=Соцзащита <Тверь>\r\nFNAME=Фонд \"Надежда\"\r\n"));
    Dm = std::make_unique<TDM>(nullptr);
    ForceDirectories(Program.Path("template"));
    for (const char* t : {"act.frf", "act1.frf", "dorvik.frf", "MBENF.frf"})
      app_test::WriteAll(Program.Path(AnsiString("template/") + t), "template");
    WriteXmlTemplate();
    Dlg = new TDlgParam(nullptr);
    Ctrl = new TfmDlgCtrl(nullptr);
    RegReportLog().Clear();
    RecordClipboard.clear();
    RegNumFilter = 1;
    ActFile = TActFile();
  }
  ~WindowTest() override {
    Owner.reset();
    delete Ctrl;
    delete Dlg;
    Dm.reset();
    uitest::Process();
  }

  // The XML template the maternity export runs: every column of a row as an attribute of the
  // element of its kind.
  void WriteXmlTemplate() {
    const char* attrs =
        " LNAME=\"@[STRTOXML(LNAME)]\" FNAME=\"@[STRTOXML(FNAME)]\" MNAME=\"@[STRTOXML(MNAME)]\""
        " ADDRESS=\"@[STRTOXML(ADDRESS)]\" TDOC=\"@[TDOC]\" NDOC=\"@[STRTOXML(NDOC)]\" SDOC=\"@[STRTOXML(SDOC)]\""
        " SUM=\"@[FORMATFLOAT('0.00', SUM)]\" RSUM=\"@[FORMATFLOAT('0.00', RSUM)]\""
        " RCOEF=\"@[FORMATFLOAT('0.00', RCOEF)]\" RNUM=\"@[RNUM]\" BNDOC=\"@[STRTOXML(BNDOC)]\""
        " BDDOC=\"@[FORMATDATE('yyyy-mm-dd', BDDOC)]\" DATE=\"@[FORMATDATE('yyyy-mm-dd', DATE)]\" DAY=\"@[DAY]\""
        " RDAY=\"@[RDAY]\" QUANTITY=\"@[QUANTITY]\" BSDOC=\"@[STRTOXML(BSDOC)]\"/>";
    std::string t = "#header\r\n<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                    "<?MBENEFIT FROM=\"@[STRTOXML(FROM)]\" TO=\"@[STRTOXML(TO)]\" NUM=\"@[NUM]\"?>\r\n"
                    "<MATERNITY_BENEFIT>\r\n#end\r\n";
    for (int k = 2; k <= 4; ++k)
      t += "#if @[CHKL(RTYPE, '=', " + std::to_string(k) + ")]\r\n<BENEFIT" + std::to_string(k - 1) + attrs +
           "\r\n#end\r\n";
    t += "#footer\r\n</MATERNITY_BENEFIT>\r\n#end\r\n";
    app_test::WriteAll(TCustFrmP::XmlTemplateName(), t);
  }

  AnsiString DbFile(const char* name) const { return Program.Path(AnsiString("DB/") + name); }

  // An allowance register with the rows given (valid unless changed).
  AnsiString MakeAllowance(const char* name, const std::vector<TAllowanceRow>& rows) {
    const AnsiString path = DbFile(name);
    CreateRegisterFile(path, 1, *Dm);
    TComponent owner(nullptr);
    auto* table = new TmDbfTable(&owner);
    TRegRulesT1 rules(&owner, table, *Dm);
    rules.BindTableEvents();
    rules.SetFileName(path);
    rules.SetPasting(true);  // rows with faults are wanted too
    table->SetTableName(path);
    table->Open();
    for (const TAllowanceRow& r : rows) {
      table->Append();
      reg_test::FillAllowance(rules.Fields(), r.Last);
      rules.Fields().RNUM->SetAsInteger(r.RegNum);
      if (r.Change) r.Change(rules.Fields());
      table->Post();
    }
    table->Close();
    return path;
  }

  // A maternity register with the rows given.
  AnsiString MakeMaternity(const char* name, const std::vector<TMaternityRow>& rows) {
    const AnsiString path = DbFile(name);
    CreateRegisterFile(path, 2, *Dm);
    TComponent owner(nullptr);
    auto* table = new TmDbfTable(&owner);
    TRegRulesP rules(&owner, table, *Dm, 2);
    rules.BindTableEvents();
    table->OnFilterRecord = nullptr;
    rules.SetFileName(path);
    rules.SetPasting(true);
    table->SetTableName(path);
    table->Open();
    for (const TMaternityRow& r : rows) {
      table->Append();
      reg_test::FillMaternity(rules.Fields(), r.Kind, r.Last);
      rules.Fields().RTYPE->SetAsInteger(r.Kind);
      rules.Fields().RNUM->SetAsInteger(r.RegNum);
      if (r.Change) r.Change(rules.Fields());
      table->Post();
    }
    table->Close();
    return path;
  }

  // The allowance window on a file, as the main window docks it.
  TFrmT1* OpenAllowance(const AnsiString& path) {
    auto* frame = new TFrmT1(Owner.get());
    Frame(frame);
    frame->OpenRegister(path);
    return frame;
  }
  // The three maternity windows on a file.
  std::vector<TCustFrmP*> OpenMaternity(const AnsiString& path) {
    std::vector<TCustFrmP*> frames{new TfrmT2(Owner.get()), new TFrmT3(Owner.get()), new TFrmT4(Owner.get())};
    for (TCustFrmP* f : frames) {
      Frame(f);
      f->OpenRegister(path);
    }
    return frames;
  }
  // A window shown on a form of its own, sized as the main window's page.
  void Frame(TCustFrame* frame) {
    frame->SetBounds(0, 0, 780, 480);
    frame->Show();
    uitest::Process();
  }

  // The texts of one field over the rows the table shows, in its order; the position kept.
  static std::vector<AnsiString> Column(TDataSet* table, const char* field) {
    std::vector<AnsiString> out;
    const int recNo = table->RecNo();
    table->DisableControls();
    for (table->First(); !table->Eof(); table->Next()) out.push_back(table->FieldByName(field)->AsString());
    if (recNo > 0) table->SetRecNo(recNo);
    table->EnableControls();
    return out;
  }
  std::vector<AnsiString> BoxTexts() const {
    std::vector<AnsiString> out;
    for (const auto& c : Boxes.Calls()) out.push_back(c.Text);
    return out;
  }
  reg_test::TErrLine ErrLine(int i) {
    TmemDs* log = Dm->mtErrLog;
    log->SetRecNo(i + 1);
    return {log->FieldByName("LINE")->AsInteger(), log->FieldByName("ERRTXT")->AsString(),
            log->FieldByName("PRIM")->AsString()};
  }

  app_test::TProgramDirScope Program;
  TScriptedMessageBoxes Boxes;
  TScriptedFileDialogs Files;
  std::unique_ptr<TDM> Dm;
  TDlgParam* Dlg = nullptr;
  TfmDlgCtrl* Ctrl = nullptr;
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
};

}  // namespace win_test

inline void PrintTo(const AnsiString& s, std::ostream* os) { *os << '"' << AnsiToUtf8(s) << '"'; }
