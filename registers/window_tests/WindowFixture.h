// Shared by the register windows' tests: a program directory of their own (indexation table,
// settings, the report and XML templates), the data module and the two dialogs of the program,
// scripted message boxes and file dialogs, the frame registry of the program's own windows, and
// register files with rows every check accepts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/tests/ModalScript.h"
#include "framework/ui/tests/UiTestSupport.h"
#include "registers/tests/AppFixture.h"
#include "registers/tests/RegFixture.h"
#include "registers/uCustFrmP.h"
#include "registers/uDM.h"
#include "registers/uLstFrame.h"
#include "registers/uRegReport.h"
#include "reports/FR_Class.h"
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
  uitest::WhenModalWindow<T>([form] { return form; }, script, "the dialog did not show");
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

// One report a window showed, prepared as its preview would show it: the template, the pages of
// the template left, and the texts of the objects of every prepared page.
struct TShownReport {
  AnsiString Template;  // the template file (of the first report of a composite)
  bool Composite = false;
  int TemplatePages = 0;
  int PreparedPages = 0;
  std::vector<std::pair<AnsiString, AnsiString>> Objects;  // (name, text), page after page
  // The texts of the objects of that name, in order.
  std::vector<AnsiString> Texts(const AnsiString& name) const {
    std::vector<AnsiString> out;
    for (const auto& [n, t] : Objects)
      if (n == name) out.push_back(t);
    return out;
  }
  // The one text of that name ("" when there is none).
  AnsiString Text(const AnsiString& name) const {
    const auto t = Texts(name);
    return t.empty() ? AnsiString() : t.front();
  }
  // Whether any text holds `part`.
  bool Has(const AnsiString& part) const {
    for (const auto& o : Objects)
      if (o.second.find(part) != AnsiString::npos) return true;
    return false;
  }
  // The texts that end with `tail` (the rows of a list whose cells end alike), in order.
  std::vector<AnsiString> Ending(const AnsiString& tail) const {
    std::vector<AnsiString> out;
    for (const auto& o : Objects)
      if (o.second.size() > tail.size() && o.second.compare(o.second.size() - tail.size(), tail.size(), tail) == 0)
        out.push_back(o.second);
    return out;
  }
};

// Prepares a report as the windows show it, and records what it prepared.
inline TShownReport PrepareShown(TfrReport* report) {
  TShownReport r;
  auto* composite = dynamic_cast<TfrCompositeReport*>(report);
  r.Composite = composite != nullptr;
  TfrReport* first = composite && composite->Reports.Count() > 0 ? composite->Reports[0] : report;
  r.Template = first->FileName;
  r.TemplatePages = first->Pages().Count();
  report->PrepareReport();
  TfrEMFPages& pages = report->EMFPages();
  r.PreparedPages = pages.Count();
  for (int i = 0; i < pages.Count(); ++i) {
    pages.ObjectsToPage(i);
    TfrPage* p = pages[i].Page.get();
    for (int k = 0; k < p->ObjectCount(); ++k) {
      TfrView* v = p->Objects(k);
      AnsiString text;
      for (int line = 0; line < v->Memo.Count(); ++line) {
        AnsiString l;
        for (char c : v->Memo.Get(line))
          if (c != '\x01') l += c;
        if (!text.empty() && !l.empty()) text += " ";
        text += l;
      }
      r.Objects.emplace_back(v->Name, text);
    }
  }
  return r;
}

// The surnames (LNAME) of every live row of the register file at `path`, in file order.
inline std::vector<AnsiString> StoredSurnames(const AnsiString& path) {
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(path);
  t->SetExclusive(false);
  t->Open();
  std::vector<AnsiString> out;
  for (t->First(); !t->Eof(); t->Next()) out.push_back(t->FieldByName("LNAME")->AsString());
  return out;
}

class WindowTest : public ::testing::Test {
 protected:
  // The values of `columns` of every row the window shows, joined by '|' a row (UTF-8).
  static std::vector<std::string> Values(TCustFrame* w, std::initializer_list<const char*> columns) {
    std::vector<std::string> out;
    TDataSet* t = w->dbMain;
    for (t->First(); !t->Eof(); t->Next()) {
      AnsiString row;
      for (const char* c : columns) row += (row.empty() ? "" : "|") + t->FieldByName(c)->AsString();
      out.push_back(AnsiToUtf8(row));
    }
    return out;
  }
  WindowTest() {
    uitest::EnsureUi();
    static const bool registered = (RegisterRegisterWindows(), true);
    (void)registered;
    app_test::WriteIndexTable(Program.Path("DB/index.dbf"), app_test::DeliveredRows());
    app_test::WriteAll(Program.IniFile(),
                       Utf8ToAnsi("[LPU]\r\nRCOEF=1.00\r\nNAME=Соцзащита <Тверь>\r\nFNAME=Фонд \"Надежда\"\r\n"));
    Dm = std::make_unique<TDM>(nullptr);
    // The templates the program is delivered with; the XML one under the test program's name.
    ForceDirectories(Program.Path("template"));
    for (const char* t : {"act.frf", "act1.frf", "dorvik.frf", "MBENF.frf"})
      EXPECT_TRUE(CopyFile(AnsiString(BR_PROGRAM_DIR) + "/template/" + t, Program.Path(AnsiString("template/") + t), false));
    EXPECT_TRUE(CopyFile(AnsiString(BR_PROGRAM_DIR) + "/template/dorvik.xml", TCustFrmP::XmlTemplateName(), false));
    Dlg = new TDlgParam(nullptr);
    Ctrl = new TfmDlgCtrl(nullptr);
    // The reports are prepared and recorded instead of previewed.
    SetRegReportHook([this](TfrReport* report) { Shown.push_back(PrepareShown(report)); });
    RecordClipboard.clear();
    RegNumFilter = 1;
    ActFile = TActFile();
  }
  ~WindowTest() override {
    SetRegReportHook(nullptr);
    Owner.reset();
    delete Ctrl;
    delete Dlg;
    Dm.reset();
    uitest::Process();
    uitest::FreeModalTimers();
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
  // The text a footer cell of the list shows (the column of that field, footer row 0).
  static AnsiString FooterText(TCustFrame* w, const char* field) {
    return w->grdMain->FooterValueText(0, w->ColumnOfField(field)->Index());
  }
  // The text the list shows in the column of a field on a data row (0: the first in view).
  static AnsiString CellText(TCustFrame* w, int row, const char* field) {
    TDBGridEh* g = w->grdMain;
    g->SetActiveRecordForRow(g->TitleOffset() + row);
    const AnsiString text = w->ColumnOfField(field)->DisplayText();
    g->RestoreActiveRecord();
    return text;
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
  // The reports the windows showed, in order.
  std::vector<TShownReport> Shown;
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
};

}  // namespace win_test

inline void PrintTo(const AnsiString& s, std::ostream* os) { *os << '"' << AnsiToUtf8(s) << '"'; }
