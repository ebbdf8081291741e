// The settings dialog (the "LPU" section and the indexation table) and the about box.
#include <cctype>
#include <string>

#include "framework/base/IniFiles.h"
#include "framework/base/Processes.h"
#include "framework/base/tests/ErrorText.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinConsts.h"
#include "registers/shell_tests/ShellFixture.h"
#include "registers/uAbout.h"
#include "registers/uCfgDlg.h"
#include "registers/uDM.h"

using namespace shell_test;
using app_test::ReadAll;
using app_test::WriteAll;

namespace {

// Runs the settings dialog, `script` acting on it while it shows.
void RunCfgDialog(std::function<void(TDlgCfg*)> script) {
  WhenModal<TDlgCfg>(std::move(script));
  ShowCfgDialog();
}

bool AnyDialogLeft() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (dynamic_cast<TDlgCfg*>(Screen->Forms(i))) return true;
  return false;
}

TEST_F(ShellTest, SettingsWithoutAnIniFileShowEmptyAndSaveAllFifteenKeys) {
  ASSERT_FALSE(FileExists(TDM::IniFileName()));
  std::vector<AnsiString> shown;
  RunCfgDialog([&](TDlgCfg* d) {
    EXPECT_EQ(d->Caption(), "Конфигурация"_a);
    EXPECT_EQ(d->pgs->ActivePageIndex(), 0);
    for (TCustomEdit* e : d->CfgEdits()) shown.push_back(e->Text());
    d->savecfg->Click();
  });
  ASSERT_EQ(shown.size(), 15u);
  for (std::size_t i = 0; i < shown.size(); ++i)
    EXPECT_EQ(shown[i], i == 6 ? "1.00" : "") << i;  // the lowest regional coefficient
  TStringList lpu;
  TIniFile(TDM::IniFileName()).ReadSectionValues("LPU", lpu);
  ASSERT_EQ(lpu.Count(), 15);
  EXPECT_EQ(lpu[0], "INN=");
  EXPECT_EQ(lpu[6], "RCOEF=1.00");
  EXPECT_EQ(lpu[14], "FKACC=");
  EXPECT_FALSE(AnyDialogLeft()) << "the dialog is freed after use";
}

TEST_F(ShellTest, SettingsAreSavedAsTypedAndReadBackTrimmed) {
  WriteAll(TDM::IniFileName(), "[LPU]\r\nRCOEF=abc\r\n[FileHist]\r\n1=/r/SOBES08030.dbf\r\n");
  RunCfgDialog([](TDlgCfg* d) {
    EXPECT_EQ(d->e_RCOEF->Text(), "1.00") << "a coefficient that is no number shows the lowest one";
    d->e_NAME->SetText("  Ромашка  "_a);
    d->e_RCOEF->SetText("1.15");
    d->E_FACC->SetText("40702810");
    d->savecfg->Click();
  });
  TIniFile ini(TDM::IniFileName());
  EXPECT_NE(ReadAll(TDM::IniFileName()).find("NAME=  Ромашка  \r\n"_a), std::string::npos) << "saved as typed";
  EXPECT_EQ(ini.ReadString("LPU", "FACC", "?"), "40702810");
  EXPECT_EQ(ini.ReadString("FileHist", "1", "?"), "/r/SOBES08030.dbf") << "other sections stay";
  EXPECT_EQ(DM->GetCfgValue("rcoef"), "1.15");
  RunCfgDialog([](TDlgCfg* d) {
    EXPECT_EQ(d->e_NAME->Text(), "Ромашка"_a);
    EXPECT_EQ(d->e_RCOEF->Text(), "1.15");
    d->cancelcfg->Click();
  });
}

// A coefficient the settings file holds outside the box's 1.00 to 2.00 (or none at all) shows as
// the lowest allowed one, and «Сохранить» pressed untouched writes that: new cards never start
// outside the bounds the card's own box keeps. One within them shows and saves as it is.
TEST_F(ShellTest, SettingsSavedUntouchedKeepTheCoefficientWithinItsBounds) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "1.00"},     {"RCOEF=\r\n", "1.00"},     {"RCOEF=0.00\r\n", "1.00"}, {"RCOEF=0.99\r\n", "1.00"},
      {"RCOEF=2.5\r\n", "1.00"}, {"RCOEF=-1.5\r\n", "1.00"}, {"RCOEF=1\r\n", "1.00"},
      {"RCOEF=1,5\r\n", "1.50"}, {"RCOEF=2\r\n", "2.00"}};
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(line);
    WriteAll(TDM::IniFileName(), std::string("[LPU]\r\nINN=1\r\n") + line);
    std::string shown;
    RunCfgDialog([&](TDlgCfg* d) {
      shown = d->e_RCOEF->Text();
      d->savecfg->Click();
    });
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(TIniFile(TDM::IniFileName()).ReadString("LPU", "RCOEF", "?"), expected);
  }
}

TEST_F(ShellTest, SettingsStayOpenWhenTheyCannotBeWritten) {
  // The ini file's place is taken by a directory: nothing can be written there.
  ASSERT_TRUE(CreateDir(TDM::IniFileName()));
  int attempts = 0;
  RunCfgDialog([&](TDlgCfg* d) {
    d->e_INN->SetText("7701234567");
    d->savecfg->Click();
    ++attempts;
    EXPECT_TRUE(d->Visible()) << "still open, with what was typed";
    EXPECT_EQ(d->e_INN->Text(), "7701234567");
    EXPECT_EQ(DM->GetCfgValue("INN"), "") << "the held settings stay as the file has them";
    d->cancelcfg->Click();
  });
  EXPECT_EQ(attempts, 1);
  ASSERT_FALSE(Boxes.Calls().empty());
  EXPECT_EQ(Boxes.Calls().back().Flags, unsigned(MB_ICONHAND));
}

// Types text into the focused control key by key (digits, letters, '.' and ',').
void TypeKeys(const char* text) {
  for (const char* c = text; *c; ++c) {
    if (*c == '.')
      KeyClick(VK_OEM_PERIOD, {}, ".");
    else if (*c == ',')
      KeyClick(VK_OEM_COMMA, {}, ",");
    else
      KeyClick(static_cast<Word>(std::toupper(static_cast<unsigned char>(*c))), {}, std::string(1, *c));
  }
}

// The indexation page shown and its grid focused on the first column of the table's row
// `recNo`; past the last row Down from the last one appends a row.
void GoToIndexRow(TDlgCfg* d, int recNo) {
  d->pgs->SetActivePageIndex(2);
  d->DBGridEh1->SetFocus();
  d->DBGridEh1->SetSelectedIndex(0);
  TmDbfTable* ind = DM->mInd;
  if (recNo > ind->RecordCount()) {
    ind->Last();
    KeyClick(VK_DOWN);
  } else {
    ind->SetRecNo(recNo);
  }
}

// Types the cells of the current row, Tab between them; the row stays current.
void TypeIndexCells(std::initializer_list<const char*> cells) {
  bool first = true;
  for (const char* cell : cells) {
    if (!first) KeyClick(VK_TAB);
    first = false;
    TypeKeys(cell);
  }
}

bool IndexRowPending() { return DM->mInd->State() == dsEdit || DM->mInd->State() == dsInsert; }

}  // namespace

TEST_F(ShellTest, APendingIndexRowIsPostedBeforeTheSettingsAndDroppedByClose) {
  TmDbfTable* ind = DM->mInd;
  ASSERT_EQ(ind->RecordCount(), 2);
  // "Сохранить" with a new row still being typed (the editor of its last cell open): the row is
  // written, then "LPU".
  RunCfgDialog([](TDlgCfg* d) {
    EXPECT_EQ(d->DBGridEh1->DataSource(), d->dsmi);
    EXPECT_EQ(d->dsmi->DataSet(), DM->mInd);
    GoToIndexRow(d, 3);
    TypeIndexCells({"01012009", "1650,50", "10"});
    EXPECT_TRUE(IndexRowPending());
    EXPECT_TRUE(d->DBGridEh1->EditorMode());
    d->savecfg->Click();
  });
  EXPECT_EQ(ind->State(), dsBrowse);
  ASSERT_EQ(ind->RecordCount(), 3);
  ind->Last();
  EXPECT_EQ(DM->mIndDATEN->AsDateTime(), EncodeDate(2009, 1, 1));
  EXPECT_DOUBLE_EQ(DM->mIndSUMMA->AsFloat(), 1650.5);
  EXPECT_EQ(DM->IndexedAmount(1, true, EncodeDate(2009, 6, 1)).Raw(), 18155500);  // 1650.50 + 10 %
  TStringList lpu;
  TIniFile(TDM::IniFileName()).ReadSectionValues("LPU", lpu);
  EXPECT_EQ(lpu.Count(), 15);

  // "Закрыть" drops a row still being changed.
  RunCfgDialog([](TDlgCfg* d) {
    GoToIndexRow(d, 3);
    EXPECT_EQ(d->DBGridEh1->Columns()->Items(1)->Field()->DisplayText(), "1650.50");
    KeyClick(VK_TAB);
    TypeIndexCells({"99"});
    EXPECT_EQ(DM->mInd->State(), dsEdit);
    d->cancelcfg->Click();
  });
  EXPECT_EQ(ind->State(), dsBrowse);
  ind->Last();
  EXPECT_DOUBLE_EQ(DM->mIndSUMMA->AsFloat(), 1650.5);
}

TEST_F(ShellTest, AnIndexRowThatIsNoDateKeepsTheDialogOpen) {
  RunCfgDialog([](TDlgCfg* d) {
    GoToIndexRow(d, 3);
    TypeIndexCells({"31022009"});
    d->savecfg->Click();
    EXPECT_TRUE(d->Visible());
    EXPECT_TRUE(IndexRowPending());
    d->cancelcfg->Click();
  });
  EXPECT_EQ(DM->mInd->State(), dsBrowse);
  EXPECT_EQ(DM->mInd->RecordCount(), 2);
  EXPECT_FALSE(FileExists(TDM::IniFileName()));
}

// The grid edits the table the way its own keys do: leaving a row writes it, Escape drops what
// was typed, Ctrl+Del deletes only after the grid's question is answered OK.
TEST_F(ShellTest, TheIndexGridWritesOnLeavingARowCancelsOnEscapeAndAsksBeforeDeleting) {
  TmDbfTable* ind = DM->mInd;
  RunCfgDialog([&](TDlgCfg* d) {
    // The columns as laid out, titles centred.
    ASSERT_EQ(d->DBGridEh1->Columns()->Count(), 3);
    const char* fields[] = {"DATEN", "SUMMA", "PROCI"};
    const int widths[] = {100, 98, 82};
    for (int i = 0; i < 3; ++i) {
      TColumnEh* c = d->DBGridEh1->Columns()->Items(i);
      EXPECT_EQ(c->FieldName(), fields[i]);
      EXPECT_EQ(c->Width(), widths[i]);
      EXPECT_EQ(c->Title()->Alignment(), taCenter);
    }
    // A new row typed, then Up: written at once.
    GoToIndexRow(d, 3);
    TypeIndexCells({"01012010", "2000", "5"});
    KeyClick(VK_UP);
    EXPECT_EQ(ind->State(), dsBrowse);
    EXPECT_EQ(ind->RecordCount(), 3);
    // Escape twice: the cell's text reverts, then the row is dropped.
    GoToIndexRow(d, 4);
    TypeIndexCells({"01012011"});
    KeyClick(VK_ESCAPE);
    KeyClick(VK_ESCAPE);
    EXPECT_EQ(ind->State(), dsBrowse);
    EXPECT_EQ(d->ModalResult(), mrNone) << "Escape in the grid does not close the dialog";
    EXPECT_EQ(ind->RecordCount(), 3);
    // Ctrl+Del: Cancel keeps the row, OK deletes it.
    GoToIndexRow(d, 1);
    Boxes.Answer(mrCancel);
    KeyClick(VK_DELETE, {ssCtrl});
    EXPECT_EQ(ind->RecordCount(), 3);
    ASSERT_FALSE(Boxes.Calls().empty());
    EXPECT_EQ(Boxes.Calls().back().Text, "Delete record?");
    Boxes.Answer(mrOk);
    KeyClick(VK_DELETE, {ssCtrl});
    EXPECT_EQ(ind->RecordCount(), 2);
    d->cancelcfg->Click();
  });
  // What the grid wrote is in the file: read afresh, the 2007 row gone, the 2010 row there.
  ind->Close();
  DM->OpenIndexTable();
  EXPECT_EQ(ind->RecordCount(), 2);
  bool has2010 = false, has2007 = false;
  for (ind->First(); !ind->Eof(); ind->Next()) {
    has2010 = has2010 || DM->mIndDATEN->AsDateTime() == EncodeDate(2010, 1, 1);
    has2007 = has2007 || DM->mIndDATEN->AsDateTime() == EncodeDate(2007, 1, 1);
  }
  EXPECT_TRUE(has2010);
  EXPECT_FALSE(has2007);
}

TEST_F(ShellTest, TheAboutBoxShowsTheVersionAndOpensTheAddress) {
  TExecutableVersion version;
  version.HasVersion = true;
  version.Major = 1;
  version.Minor = 2;
  version.Release = 3;
  version.Build = 4;
  version.InternalName = "dorvik";
  SetExecutableVersion(&version);
  WhenModal<TAboutBox>([](TAboutBox* box) {
    EXPECT_EQ(box->Version->Caption(), "1.2.3.4");
    EXPECT_EQ(box->InternalName->Caption(), "dorvik");
    EXPECT_EQ(box->Caption(), "О программе ..."_a);
    box->wwwClick(box->www);
    box->btOk->Click();
  });
  fmMain->acAbout->Execute();
  ASSERT_EQ(Desktop.Calls().size(), 1u);
  EXPECT_EQ(Desktop.Calls()[0].Kind, TRecordingShell::skUrl);
  EXPECT_EQ(Desktop.Calls()[0].Target, "http://www.example.org");
  uitest::Process();
  for (int i = 0; i < Screen->FormCount(); ++i)
    EXPECT_EQ(dynamic_cast<TAboutBox*>(Screen->Forms(i)), nullptr) << "the box frees itself";

  TExecutableVersion none;
  SetExecutableVersion(&none);
  auto* box = new TAboutBox(fmMain);
  EXPECT_EQ(box->Version->Caption(), "");
  EXPECT_EQ(box->InternalName->Caption(), "");
  EXPECT_EQ(box->ClientWidth(), 382) << "the fixed-width name label's right edge";
  delete box;
  SetExecutableVersion(nullptr);
}
