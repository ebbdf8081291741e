// The application shell: start-up and its refusal, the main window's actions and their enable
// rules, the register pages, new and open, recent files and shutdown.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "framework/base/FileRefusal.h"
#include "framework/base/IniFiles.h"
#include "framework/base/Leftovers.h"
#include "framework/base/tests/ErrorText.h"
#include "framework/base/tests/AnyShare.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/ScreenGrab.h"
#include "framework/ui/Timer.h"
#include "framework/ui/UiInput.h"
#include "grid/PrViewEh.h"
#include "grid/PrnDbgeh.h"
#include "grid/PrntsEh.h"
#include "registers/RegFileName.h"
#include "registers/shell_tests/ShellFixture.h"
#include "registers/uDM.h"
#include "registers/uInspect.h"
#include "registers/ufrmt1.h"
#include "reports/FR_Intf.h"

using namespace shell_test;
using app_test::ReadAll;
using app_test::WriteAll;

namespace {

std::vector<AnsiString> Sorted(std::vector<AnsiString> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The "FileHist" section of the program's ini file, in file order.
std::vector<AnsiString> FileHist() {
  TStringList lines;
  TIniFile(TDM::IniFileName()).ReadSectionValues("FileHist", lines);
  std::vector<AnsiString> out;
  for (int i = 0; i < lines.Count(); ++i) out.push_back(lines[i]);
  return out;
}

}  // namespace

// ---- Start-up ----------------------------------------------------------------------------------------------

TEST(ShellStartup, TheClockRefusesAtTheFirstOfJanuary2006AndAcceptsOneSecondLater) {
  uitest::EnsureUi();
  app_test::TProgramDirScope dir;
  app_test::WriteIndexTable(dir.Path("DB/index.dbf"), app_test::DeliveredRows());
  TScriptedMessageBoxes boxes;
  SetClock([] { return EncodeDate(2006, 1, 1); });
  EXPECT_EQ(StartProgram(), 1);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Text,
            "Не верно установлена системная дата на компьютере!\r\nДальнейшая работа невозможна!"_a);
  EXPECT_EQ(boxes.Calls()[0].Caption, "Реестры пособий"_a);
  EXPECT_EQ(boxes.Calls()[0].Flags, unsigned(MB_ICONHAND));
  EXPECT_EQ(DM, nullptr);
  EXPECT_EQ(fmMain, nullptr);
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_FALSE(FileExists(TDM::IniFileName()));

  boxes.Clear();
  SetClock([] { return EncodeDate(2006, 1, 1) + EncodeTime(0, 0, 1, 0); });
  ASSERT_EQ(StartProgram(), kProgramStarted);
  EXPECT_TRUE(boxes.Calls().empty());
  ASSERT_NE(fmMain, nullptr);
  EXPECT_EQ(Application->MainForm(), fmMain);
  EXPECT_EQ(Application->Title(), "Реестры пособий"_a);
  EXPECT_EQ(fmMain->Caption(), "Реестры пособий"_a);
  EXPECT_NE(NewDlg, nullptr);
  EXPECT_NE(fmInspect, nullptr);
  EXPECT_EQ(fmInspect->Caption(), "Примерный расчет суммы выплаты"_a);
  EXPECT_FALSE(fmInspect->Visible());
  // Nothing is open at start: the page control waits hidden.
  EXPECT_FALSE(fmMain->PgsMain->Visible());
  EXPECT_EQ(fmMain->CurrentFrame(), nullptr);
  // The formats are the program's whatever the computer's.
  EXPECT_EQ(FormatFloat("0.00", 1.5), "1.50");
  EXPECT_EQ(DateToStr(EncodeDate(2008, 2, 1)), "01.02.2008");
  // The report engine finds the program's top-level components by name.
  EXPECT_EQ(frFindGlobalComponent("fmmain"), fmMain);
  EXPECT_EQ(frFindGlobalComponent("DM"), DM);
  EXPECT_EQ(frFindGlobalComponent("NoSuchForm"), nullptr);
  // The grid's print support is ready, and goes with the program.
  EXPECT_NE(PageMacroValuesEh(), nullptr);
  EXPECT_NE(VPrinter(), nullptr);
  EXPECT_GT(crMagnifierEh(), 0);
  EXPECT_NE(Screen->Cursors(crHandEh()), Screen->Cursors(crDefault));
  EndProgram();
  EXPECT_EQ(PageMacroValuesEh(), nullptr);
  EXPECT_EQ(VPrinter(), nullptr);
}

TEST(ShellStartup, AMissingIndexationTableIsReportedAndTheProgramStarts) {
  uitest::EnsureUi();
  app_test::TProgramDirScope dir;
  TScriptedMessageBoxes boxes;
  ASSERT_EQ(StartProgram(), kProgramStarted);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_NE(boxes.Calls()[0].Text.find("index.dbf"), AnsiString::npos);
  EXPECT_NE(fmMain, nullptr);
  EndProgram();
}

TEST_F(ShellTest, StartUpMakesTheFormsInOrderAndRegistersTheTabSheetClass) {
  std::vector<AnsiString> forms;
  for (int i = 0; i < Application->ComponentCount(); ++i)
    if (auto* f = dynamic_cast<TForm*>(Application->Components(i)); f && f->Name() != "DM") forms.push_back(f->Name());
  EXPECT_EQ(forms, (std::vector<AnsiString>{"fmMain", "DlgParam", "fmDlgCtrl", "NewDlg", "fmInspect"}));
  const TPersistentClass* c = GetClass("TExTabSheet");
  ASSERT_NE(c, nullptr);
  std::unique_ptr<TPersistent> made(c->Create(nullptr));
  EXPECT_NE(dynamic_cast<TExTabSheet*>(made.get()), nullptr);
  // Registering again keeps the one entry.
  RegisterExTabSheetClass();
  EXPECT_EQ(GetClass("TExTabSheet"), c);
}

// ---- Actions -----------------------------------------------------------------------------------------------

TEST_F(ShellTest, WithNoRegisterOnlyTheEightFreeActionsAreEnabled) {
  EXPECT_EQ(Sorted(EnabledActions()),
            Sorted({"acNew", "acOpen", "acMru", "acCfg", "acAbout", "acHelp", "acHist", "acExit"}));
}

TEST_F(ShellTest, ActionsCarryTheirCaptionsShortCutsTagsAndImages) {
  struct TExpected {
    TAction* Action;
    const char* Caption;
    TShortCut ShortCut;
    int Tag;
    int Image;
  };
  const TExpected expected[] = {
      {fmMain->acNew, "Создать", 16462, 0, 65},        {fmMain->acOpen, "&Открыть", 16463, 0, 25},
      {fmMain->acClose, "&Закрыть", 16474, 0, 85},     {fmMain->acIns, "Новая запись", 16429, 1, 7},
      {fmMain->acDel, "acDel", 16430, 2, 8},           {fmMain->acCard, "acCard", 0, 3, 12},
      {fmMain->acPrint, "Печать реестра №1", 16464, 4, 3}, {fmMain->acPost, "acPost", 16467, 5, 9},
      {fmMain->acCancel, "acCancel", 16451, 6, 10},    {fmMain->acExport, "acExport", 16472, 7, 38},
      {fmMain->acRefresh, "Перечитать данные", 0, 8, 19}, {fmMain->acCfg, "Конфигурация", 16471, 0, 30},
      {fmMain->acHelp, "Вызов справки", 112, 0, -1},   {fmMain->acPrint2, "Печать реестра №2", 24656, 12, 3},
      {fmMain->acInsCopy, "Добавить копию", 116, 10, 15}, {fmMain->acLogCtrl, "Логический контроль", 16459, 11, 42},
  };
  for (const TExpected& e : expected) {
    SCOPED_TRACE(e.Action->Name());
    EXPECT_EQ(e.Action->Caption(), Utf8ToAnsi(e.Caption));
    EXPECT_EQ(e.Action->ShortCut(), e.ShortCut);
    EXPECT_EQ(e.Action->Tag(), e.Tag);
    EXPECT_EQ(e.Action->ImageIndex(), e.Image);
  }
  EXPECT_EQ(fmMain->acClose->Hint(), "Закрыть "_a);
  EXPECT_TRUE(fmMain->acCard->HasShortCut(TextToShortCut("Ctrl+Enter")));
  EXPECT_EQ(fmMain->AcList->ActionCount(), 22);
  EXPECT_EQ(ShortCutToText(fmMain->acPrint2->ShortCut()), "Shift+Ctrl+P");
  // No two actions of the main window, nor the list's copy and paste, answer one key.
  std::vector<TShortCut> keys;
  for (int i = 0; i < fmMain->AcList->ActionCount(); ++i)
    if (auto* a = dynamic_cast<TAction*>(fmMain->AcList->Actions(i)); a && a->ShortCut()) keys.push_back(a->ShortCut());
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "two actions share a short cut";
  EXPECT_FALSE(std::binary_search(keys.begin(), keys.end(), ShortCut('V', {ssCtrl})));
  // The menus: "&Файл" with its eight items before the recent files, both prints of the register
  // among them; "&Выход" on the bar itself.
  TMenuItem* bar = fmMain->MainMenu->Items();
  ASSERT_EQ(bar->Count(), 4);
  EXPECT_EQ(bar->Items(0)->Caption(), "&Файл"_a);
  EXPECT_EQ(fmMain->MMRUList->BaseCount(), 8);
  std::vector<TBasicAction*> fileItems;
  for (int i = 0; i < fmMain->mnFile->Count(); ++i) fileItems.push_back(fmMain->mnFile->Items(i)->Action());
  const std::vector<TBasicAction*> expectedFileItems = {fmMain->acNew,    fmMain->acOpen,   fmMain->acInsFromFile,
                                                        nullptr,          fmMain->acPrint,  fmMain->acPrint2,
                                                        nullptr,          fmMain->acClose};
  EXPECT_EQ(fileItems, expectedFileItems);
  EXPECT_EQ(bar->Items(1)->Caption(), "Сервис"_a);
  EXPECT_EQ(bar->Items(2)->Caption(), "&Помощь"_a);
  EXPECT_EQ(bar->Items(3)->Action(), fmMain->acExit);
  // The tool bar, left to right.
  std::vector<TBasicAction*> buttons;
  for (int i = 0; i < fmMain->ToolBar1->ButtonCount(); ++i) buttons.push_back(fmMain->ToolBar1->Buttons(i)->Action());
  const std::vector<TBasicAction*> expectedButtons = {
      fmMain->acNew,  nullptr,        fmMain->acOpen, nullptr,          fmMain->acRefresh, nullptr,
      fmMain->acIns,  fmMain->acPost, fmMain->acDel,  fmMain->acCancel, nullptr,           fmMain->acCard,
      nullptr,        fmMain->acPrint, fmMain->acExport, nullptr,       fmMain->acCfg};
  EXPECT_EQ(buttons, expectedButtons);
  EXPECT_EQ(fmMain->ToolBar1->Buttons(6)->DropdownMenu(), fmMain->mnIns);
  EXPECT_EQ(fmMain->ToolBar1->Buttons(13)->DropdownMenu(), fmMain->mnPrint);
}

TEST_F(ShellTest, EnableRulesFollowTheActivePagesWindow) {
  const AnsiString empty = MakeRegister("SOBES08030.dbf");
  fmMain->OpenRegisterFile(empty);
  TCustFrame* frame = fmMain->CurrentFrame();
  ASSERT_NE(frame, nullptr);
  // An empty register on its list: new record yes; what needs a row no.
  EXPECT_EQ(Sorted(EnabledActions()), Sorted({"acExit", "acNew", "acOpen", "acClose", "acIns", "acRefresh", "acCfg",
                                              "acAbout", "acPack", "acHelp", "acHist", "acMru", "acInsFromFile"}));
  EXPECT_FALSE(fmMain->acCard->Checked());

  // A new record on the card: save and cancel; no leaving the card, no second new record.
  fmMain->acIns->Execute();
  ASSERT_TRUE(frame->IsEditing());
  ASSERT_TRUE(frame->CardShown());
  EXPECT_EQ(Sorted(EnabledActions()),
            Sorted({"acExit", "acCard", "acPost", "acCancel", "acCfg", "acAbout", "acHelp", "acHist"}));
  EXPECT_TRUE(fmMain->acCard->Checked());
  EXPECT_TRUE(fmMain->tbnCard->Down());

  // Saved, still on the card: the card stays switchable, the list's actions wait.
  frame->eFNAME->SetText("Петрова"_a);
  FillValidAllowance(static_cast<TFrmT1*>(frame)->RulesT1()->Fields(), "Петрова");
  fmMain->acPost->Execute();
  ASSERT_FALSE(frame->IsEditing());
  EXPECT_EQ(Sorted(EnabledActions()), Sorted({"acExit", "acIns", "acCard", "acCfg", "acAbout", "acHelp", "acHist",
                                              "acInsCopy"}));
  fmMain->acCard->Execute();
  EXPECT_TRUE(frame->GridShown());
  Update();
  EXPECT_FALSE(fmMain->tbnCard->Down());
  EXPECT_TRUE(fmMain->acDel->Enabled());
  EXPECT_TRUE(fmMain->acPrint->Enabled());
  EXPECT_TRUE(fmMain->acLogCtrl->Enabled());
  EXPECT_EQ(frame->dbMain->RecordCount(), 1);

  // Delete asks first.
  Boxes.Answer(IDNO);
  fmMain->acDel->Execute();
  EXPECT_EQ(frame->dbMain->RecordCount(), 1);
  Boxes.Answer(IDYES);
  fmMain->acDel->Execute();
  EXPECT_EQ(Boxes.Calls().back().Text, "Удалить запись?"_a);
  EXPECT_EQ(frame->dbMain->RecordCount(), 0);
}

TEST(ShellRules, EnableRulesAsAFunctionOfTheWindowsState) {
  using A = TMainAction;
  TFrameSnapshot none;
  TFrameSnapshot card{true, false, true, false, true};  // empty table, card page
  EXPECT_TRUE(MainActionEnabled(A::Card, card)) << "the card can be left even of an empty table";
  for (A a : {A::New, A::Open, A::Close, A::Refresh, A::Pack, A::Print, A::Export, A::LogCtrl})
    EXPECT_FALSE(MainActionEnabled(a, card));
  EXPECT_FALSE(MainActionEnabled(A::Ins, none));
  EXPECT_TRUE(MainActionEnabled(A::Mru, none));
  TFrameSnapshot closed{true, true, false, false, true};  // docked, table closed
  EXPECT_FALSE(MainActionEnabled(A::Ins, closed));
  EXPECT_TRUE(MainActionEnabled(A::Close, closed));
}

TEST_F(ShellTest, CtrlCCancelsTheEditWhileEditingAndIsTheEditsOwnOtherwise) {
  fmMain->OpenRegisterFile(MakeRegister("SOBES08030.dbf", 1));
  TCustFrame* frame = fmMain->CurrentFrame();
  fmMain->Show();
  uitest::Process();
  fmMain->acCard->Execute();
  ASSERT_TRUE(frame->CardShown());
  frame->eFNAME->SetFocus();
  uitest::Process();
  // Not editing: the action is disabled and the edit copies its selection.
  Clipboard()->SetAsText("before");
  frame->eFNAME->SelectAll();
  Update();
  KeyClick('C', {ssCtrl});
  EXPECT_EQ(Clipboard()->AsText(), "Фамилия1"_a);
  EXPECT_FALSE(frame->IsEditing());
  // Editing: Ctrl+C is "cancel" and wins over the edit.
  frame->eFNAME->SetText("Другая"_a);
  ASSERT_TRUE(frame->IsEditing());
  Clipboard()->SetAsText("before");
  frame->eFNAME->SelectAll();
  Update();
  KeyClick('C', {ssCtrl});
  EXPECT_FALSE(frame->IsEditing());
  EXPECT_EQ(Clipboard()->AsText(), "before");
  EXPECT_EQ(frame->eFNAME->Text(), "Фамилия1"_a);
  EXPECT_EQ(frame->dbMain->FieldByName("LNAME")->AsString(), "Фамилия1"_a);
}

TEST_F(ShellTest, NumberedActionsReachTheWindowsOperationsByTag) {
  fmMain->OpenRegisterFile(MakeRegister("SOBES08030.dbf", 2));
  TCustFrame* frame = fmMain->CurrentFrame();
  fmMain->acInsCopy->Execute();  // tag 10: a copy on the card
  EXPECT_TRUE(frame->CardShown());
  EXPECT_EQ(frame->dbMain->State(), dsInsert);
  fmMain->acCancel->Execute();  // tag 6
  EXPECT_FALSE(frame->IsEditing());
  fmMain->acCard->Execute();  // tag 3
  EXPECT_TRUE(frame->GridShown());
  fmMain->acRefresh->Execute();  // tag 8
  EXPECT_EQ(frame->dbMain->RecordCount(), 2);
  // A tag without an operation does nothing.
  fmMain->acIns->SetTag(9);
  fmMain->aceActExecute(fmMain->acIns);
  EXPECT_FALSE(frame->IsEditing());
  EXPECT_TRUE(frame->GridShown());
}

// ---- New register ---------------------------------------------------------------------------------------------

TEST_F(ShellTest, NewAllowanceRegisterIsCreatedInDbAndDockedOnPageOne) {
  AnswerNewDlg(2008, 3, 0);
  fmMain->acNew->Execute();
  const AnsiString name = DbFile("SOBES08030.dbf");
  EXPECT_TRUE(FileExists(name));
  ASSERT_NE(fmMain->CurrentFrame(), nullptr);
  EXPECT_EQ(fmMain->ActivePageNumber(), 1);
  EXPECT_TRUE(fmMain->PgsMain->Visible());
  EXPECT_TRUE(fmMain->Pages[0]->TabVisible());
  EXPECT_FALSE(fmMain->Pages[1]->TabVisible());
  EXPECT_EQ(fmMain->CurrentFrame()->FileName(), name);
  EXPECT_TRUE(fmMain->CurrentFrame()->IsOpen());
  EXPECT_TRUE(fmMain->CurrentFrame()->IsRegisterEmpty());
  EXPECT_EQ(fmMain->Caption(), "Реестры пособий-"_a + name);
  EXPECT_EQ(fmMain->CurrentFrame()->SB->Panels()->Items(1)->Text(), "SOBES08030.dbf: Март, 2008"_a);
  EXPECT_TRUE(Boxes.Calls().empty());
}

TEST_F(ShellTest, NewOverAnExistingFile) {
  const AnsiString name = MakeRegister("SOBES08030.dbf", 3);
  const std::string old = ReadAll(name);
  // Yes: the old register is opened.
  Boxes.Answer(IDYES);
  AnswerNewDlg(2008, 3, 0);
  fmMain->acNew->Execute();
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text,
            "Реестр за 'Март, 2008 г.'  уже существует.\r\nНажмите кнопку 'Да' - для  открытия старого реестра,\r\nкнопку 'Нет'- для создания нового реестра."_a);
  EXPECT_EQ(fmMain->CurrentFrame()->dbMain->RecordCount(), 3);
  EXPECT_FALSE(FileExists(ChangeFileExt(name, ".$$$")));

  // No: the old bytes go to ".$$$" and the register is made anew, the window showing it closed
  // first.
  Boxes.Answer(IDNO);
  AnswerNewDlg(2008, 3, 0);
  fmMain->acNew->Execute();
  EXPECT_EQ(ReadAll(ChangeFileExt(name, ".$$$")), old);
  EXPECT_TRUE(fmMain->CurrentFrame()->IsOpen());
  EXPECT_EQ(fmMain->CurrentFrame()->dbMain->RecordCount(), 0);
}

TEST_F(ShellTest, NewKeepsTheOldRegisterWhenItsCopyCannotBeMade) {
  const AnsiString name = MakeRegister("SOBES08030.dbf", 3);
  const std::string old = ReadAll(name);
  // The copy's place is taken by a directory.
  ASSERT_TRUE(CreateDir(ChangeFileExt(name, ".$$$")));
  Boxes.Answer(IDNO);
  AnswerNewDlg(2008, 3, 0);
  EXPECT_EQ(ErrorText([&] { fmMain->acNew->Execute(); }), "Operation aborted");
  ASSERT_EQ(Boxes.Calls().size(), 2u);
  EXPECT_EQ(Boxes.Calls()[1].Flags, unsigned(MB_ICONHAND));
  EXPECT_NE(Boxes.Calls()[1].Text.find("Реестр не пересоздан."_a), AnsiString::npos);
  EXPECT_EQ(ReadAll(name), old);
  EXPECT_EQ(fmMain->CurrentFrame(), nullptr);
}

// A register another copy of the program holds is not made anew: the program says so, naming it,
// and leaves it on its pages and the copy an earlier making anew left beside it as they were.
TEST_F(ShellTest, NewOverARegisterAnotherCopyHoldsSaysSoAndLeavesItAsItWas) {
  for (const char* file : {"SOBES08030.dbf", "MBENF08030.dbf"}) {
    SCOPED_TRACE(file);
    const bool maternity = file[0] == 'M';
    const AnsiString name = MakeRegister(file, 2);
    const AnsiString backup = ChangeFileExt(name, ".$$$");
    WriteAll(backup, "an earlier copy");
    fmMain->OpenRegisterFile(name);
    const std::string old = ReadAll(name);
    {
      TmDbfTable other(nullptr);
      other.SetExclusive(false);
      other.SetTableName(name);
      other.Open();
      Boxes.Clear();
      Boxes.Answer(IDNO);
      AnswerNewDlg(2008, 3, maternity ? 1 : 0);
      EXPECT_EQ(ErrorText([&] { fmMain->acNew->Execute(); }), "Operation aborted");
      ASSERT_EQ(Boxes.Calls().size(), 2u);
      EXPECT_EQ(Boxes.Calls()[1].Text,
                "Файл '"_a + name +
                    "' открыт другой программой или другим пользователем.\r\nРеестр не пересоздан."_a);
    }
    EXPECT_EQ(ReadAll(name), old);
    EXPECT_EQ(ReadAll(backup), "an earlier copy");
    for (int page = maternity ? 2 : 1; page <= (maternity ? 4 : 1); ++page) {
      TCustFrame* frame = fmMain->PageFrame(page);
      ASSERT_NE(frame, nullptr) << page;
      EXPECT_TRUE(frame->IsOpen()) << page;
      EXPECT_EQ(frame->FileName(), name) << page;
      EXPECT_EQ(frame->dbMain->RecordCount(), 2) << page;
    }
    EXPECT_EQ(fmMain->Caption(), "Реестры пособий-"_a + name);
  }
}

namespace {

// A machine where another copy of the program opens the register just as this one goes to make
// it anew (takes it alone, before it copies it aside).
class TOpenedMeanwhile : public TPosixFileSystem {
 public:
  explicit TOpenedMeanwhile(AnsiString name) : FName(std::move(name)) {}
  ~TOpenedMeanwhile() override {
    if (FHeld != INVALID_HANDLE_VALUE) Close(FHeld);
  }
  THandle Open(const AnsiString& path, Word mode) override {
    if (FHeld == INVALID_HANDLE_VALUE && path == FName && (mode & 0xF0) == fmShareExclusive)
      FHeld = TPosixFileSystem::Open(FName, fmOpenReadWrite | fmShareDenyNone);
    return TPosixFileSystem::Open(path, mode);
  }

 private:
  AnsiString FName;
  THandle FHeld = INVALID_HANDLE_VALUE;
};

// A machine where another copy of the program goes to post to the register while this one makes
// it anew: as the copy of its old contents begins and again once the copy is made, before the new
// register is written (each time a new file is made beside the copy, beside the register). Where
// it gets in, it appends a record of its own ("COLLEAGUE1", "COLLEAGUE2") and closes the register.
class TPostsMeanwhile : public TPosixFileSystem {
 public:
  explicit TPostsMeanwhile(AnsiString name) : FName(std::move(name)), FBackup(ChangeFileExt(FName, ".$$$")) {}
  std::vector<std::string> Posted;  // the records it posted
  std::vector<AnsiString> Told;     // what it was told where it could not
  THandle Create(const AnsiString& path, Word share) override {
    const AnsiString target = OperatorFileName(path);
    if (path != target && (target == FName || target == FBackup) && Tried.insert(target).second)
      Post("COLLEAGUE" + std::to_string(Tried.size()));
    return TPosixFileSystem::Create(path, share);
  }

 private:
  void Post(const std::string& lname) {
    TmDbfTable other(nullptr);
    other.SetTableName(FName);
    other.SetExclusive(false);  // as a copy of the program opens it
    try {
      other.Open();
      other.Append();
      other.FieldByName("LNAME")->SetAsString(AnsiString(lname));
      other.Post();
      other.Close();
      Posted.push_back(lname);
    } catch (const Exception& e) {
      Told.push_back(e.Message());
    }
  }
  AnsiString FName, FBackup;
  std::set<AnsiString> Tried;
};

// A machine where this computer stands still past the still time as it is about to put the new
// register in place, and another workstation takes the register over meanwhile and deletes its
// first record: the claim of the hold is found taken over (ERROR_CLAIM_LOST), as the file service
// finds it on a share whose claims are leases.
class TClaimTakenOver : public TPosixFileSystem {
 public:
  explicit TClaimTakenOver(AnsiString name) : FName(std::move(name)) {}
  std::string Others;  // the register as the other workstation left it
  bool ReplaceHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to) override {
    if (to != FName) return TPosixFileSystem::ReplaceHeld(holder, source, from, to);
    // The other workstation writes on the server, past this computer's claims.
    std::fstream file(AnsiToUtf8(FName), std::ios::in | std::ios::out | std::ios::binary);
    Others.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (Others.size() > 32) {
      const std::size_t headerLength = Byte(Others[8]) | std::size_t(Byte(Others[9])) << 8;
      Others[headerLength] = '*';
      file.seekp(std::streamoff(headerLength));
      file.put('*');
    }
    file.close();
    SetLastError(ERROR_CLAIM_LOST);
    return false;
  }

 private:
  AnsiString FName;
};

}  // namespace

TEST_F(ShellTest, ARegisterOpenedElsewhereAsItIsMadeAnewStaysAsItWasOnItsPage) {
  const AnsiString name = MakeRegister("SOBES08030.dbf", 2);
  fmMain->OpenRegisterFile(name);
  const std::string old = ReadAll(name);
  {
    TOpenedMeanwhile elsewhere(name);
    TScopedFileSystem scope(elsewhere);
    EXPECT_EQ(NewRegisterTold(0, {IDNO}),
              "Файл '"_a + name +
                  "' открыт другой программой или другим пользователем.\r\nРеестр не пересоздан."_a);
  }
  EXPECT_EQ(ReadAll(name), old);
  EXPECT_FALSE(FileExists(ChangeFileExt(name, ".$$$"))) << "copied, though not made anew";
  ASSERT_NE(fmMain->CurrentFrame(), nullptr);
  EXPECT_TRUE(fmMain->CurrentFrame()->IsOpen());
  EXPECT_EQ(fmMain->CurrentFrame()->FileName(), name);
  EXPECT_EQ(fmMain->CurrentFrame()->dbMain->RecordCount(), 2);
  EXPECT_EQ(fmMain->Caption(), "Реестры пособий-"_a + name);
  EXPECT_EQ(fmMain->MMRUList->Items()->IndexOf(name), -1) << "on screen, so not among the recent files";
}

// From before its old contents are copied aside until the new register has its name, the register
// made anew is this program's alone: a colleague who goes to post to it meanwhile is told that it
// is being made anew, and every record posted is in the new register or in the copy. (Let in
// between the copy and the new file, the colleague's record would be in neither.)
TEST_F(ShellTest, AColleagueGoingToPostWhileTheRegisterIsMadeAnewIsToldSoAndLosesNothing) {
  const AnsiString name = MakeRegister("SOBES08030.dbf", 2);
  const AnsiString backup = ChangeFileExt(name, ".$$$");
  fmMain->OpenRegisterFile(name);
  const std::string old = ReadAll(name);
  TPostsMeanwhile colleague(name);
  AnsiString said;
  {
    TScopedFileSystem scope(colleague);
    said = NewRegisterTold(0, {IDNO});
  }
  EXPECT_EQ(AnsiToUtf8(said), "");
  const std::string now = ReadAll(name), kept = ReadAll(backup);
  for (const std::string& lname : colleague.Posted)
    EXPECT_TRUE(now.find(lname) != std::string::npos || kept.find(lname) != std::string::npos)
        << lname << " was posted, and is neither in the register nor in its copy";
  EXPECT_EQ(colleague.Posted, std::vector<std::string>{}) << "the colleague got in while it was made anew";
  ASSERT_EQ(colleague.Told.size(), 2u);
  for (const AnsiString& told : colleague.Told)
    EXPECT_NE(told.find("занята: её упаковывает, преобразует или создаёт заново другой пользователь"_a),
              AnsiString::npos)
        << AnsiToUtf8(told);
  EXPECT_EQ(kept, old);
  ASSERT_NE(fmMain->CurrentFrame(), nullptr);
  EXPECT_TRUE(fmMain->CurrentFrame()->IsOpen());
  EXPECT_EQ(fmMain->CurrentFrame()->dbMain->RecordCount(), 0);
}

// A register made anew whose hold was taken over by another workstation while this computer stood
// still (a share whose claims are leases) is not replaced: the program says why, after the words
// every failure of the making anew begins with, and leaves the register as the others made it
// (its old contents are not brought back over their changes), its page showing it; the new file
// goes, and the copy of the old contents stays beside it.
TEST_F(ShellTest, ARegisterMadeAnewWhoseHoldWasTakenOverStaysAsTheOthersMadeIt) {
  const AnsiString name = MakeRegister("SOBES08030.dbf", 2);
  const AnsiString backup = ChangeFileExt(name, ".$$$");
  fmMain->OpenRegisterFile(name);
  const std::string old = ReadAll(name);
  TClaimTakenOver stoodStill(name);
  AnsiString said;
  {
    TScopedFileSystem scope(stoodStill);
    said = NewRegisterTold(0, {IDNO});
  }
  EXPECT_EQ(said, Format("Реестр '%s' не пересоздан: %s"_a, name, ClaimLostWords(name))) << AnsiToUtf8(said);
  ASSERT_FALSE(stoodStill.Others.empty()) << "the new register was not put in place through the hold";
  EXPECT_EQ(ReadAll(name), stoodStill.Others) << "the others' change is lost";
  EXPECT_EQ(ReadAll(backup), old);
  std::vector<AnsiString> names;
  ASSERT_TRUE(FileSystem().ListDirectory(ExtractFileDir(name), names));
  for (const AnsiString& n : names)
    EXPECT_FALSE(IsWorkingFileOf(n, "SOBES08030.dbf")) << AnsiToUtf8(n) << " is left beside the register";
  ASSERT_NE(fmMain->CurrentFrame(), nullptr);
  EXPECT_TRUE(fmMain->CurrentFrame()->IsOpen());
  EXPECT_EQ(fmMain->CurrentFrame()->FileName(), name);
  EXPECT_EQ(fmMain->CurrentFrame()->dbMain->RecordCount(), 1);
}

// A register on a share mounted on two workstations (a Samba server, whose server replaces no
// open file, as Windows does, through smbnetfs; an SSH server through sshfs) and made anew through
// the first. While the other
// workstation has it open, the program says so, as of a register another copy holds, and leaves
// it as it was on its page; with nobody else on it, it is made anew, its old contents kept in
// its ".$$$" copy.
TEST_P(ShellTest, NewOverARegisterOnAShareThatReplacesNoOpenFile) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString name = share.Folder(0) + "SOBES08030.dbf";
  const AnsiString served = share.Served() + "SOBES08030.dbf";
  reg_test::MakeRegisterFile(name, *DM, 2);
  const std::string old = ReadAll(served);
  fmMain->OpenRegisterFile(name);
  {
    TmDbfTable other(nullptr);
    other.SetTableName(share.Folder(1) + "SOBES08030.dbf");
    other.SetExclusive(false);  // as a copy of the program opens it
    other.Open();
    Boxes.Clear();
    Boxes.Answer(IDNO);
    AnswerNewDlg(2008, 3, 0, ExcludeTrailingPathDelimiter(share.Folder(0)));
    // The other workstation's open is seen as another copy's of this computer is.
    EXPECT_EQ(ErrorText([&] { fmMain->acNew->Execute(); }), "Operation aborted");
    ASSERT_EQ(Boxes.Calls().size(), 2u);
    EXPECT_EQ(Boxes.Calls()[1].Text,
              "Файл '"_a + name + "' открыт другой программой или другим пользователем.\r\nРеестр не пересоздан."_a);
    EXPECT_EQ(ReadAll(served), old);
    ASSERT_NE(fmMain->CurrentFrame(), nullptr);
    EXPECT_TRUE(fmMain->CurrentFrame()->IsOpen());
    EXPECT_EQ(fmMain->CurrentFrame()->FileName(), name);
    EXPECT_EQ(fmMain->CurrentFrame()->dbMain->RecordCount(), 2);
  }
  Boxes.Clear();
  Boxes.Answer(IDNO);
  AnswerNewDlg(2008, 3, 0, ExcludeTrailingPathDelimiter(share.Folder(0)));
  const AnsiString said = ErrorText([&] { fmMain->acNew->Execute(); });
  EXPECT_EQ(said, "(no error)") << AnsiToUtf8(said);
  EXPECT_EQ(ReadAll(share.Served() + "SOBES08030.$$$"), old);
  ASSERT_NE(fmMain->CurrentFrame(), nullptr);
  EXPECT_TRUE(fmMain->CurrentFrame()->IsOpen());
  EXPECT_EQ(fmMain->CurrentFrame()->dbMain->RecordCount(), 0);
  fmMain->acClose->Execute();
}

TEST_F(ShellTest, NewMaternityRegisterOpensOnPagesTwoToFourAndLeavesPageFourActive) {
  AnswerNewDlg(2008, 3, 1);
  fmMain->acNew->Execute();
  const AnsiString name = DbFile("MBENF08030.dbf");
  EXPECT_TRUE(FileExists(name));
  EXPECT_EQ(fmMain->ActivePageNumber(), 4);
  EXPECT_EQ(fmMain->PageFrame(1), nullptr);
  for (int page = 2; page <= 4; ++page) {
    ASSERT_NE(fmMain->PageFrame(page), nullptr) << page;
    EXPECT_EQ(fmMain->PageFrame(page)->GetFrameType(), page);
    EXPECT_EQ(fmMain->PageFrame(page)->FileName(), name);
    EXPECT_TRUE(fmMain->PageFrame(page)->IsOpen());
    EXPECT_TRUE(fmMain->Pages[static_cast<std::size_t>(page - 1)]->TabVisible());
  }
}

TEST_F(ShellTest, NewPutsTheActiveAndTheReplacedFilesIntoTheRecentFiles) {
  const AnsiString allowance = MakeRegister("SOBES08020.dbf");
  const AnsiString maternity = MakeRegister("MBENF08020.dbf");
  fmMain->OpenRegisterFile(allowance);
  fmMain->OpenRegisterFile(maternity);
  ASSERT_EQ(fmMain->ActivePageNumber(), 2);
  // A new allowance register while a maternity page is active: the maternity file of the active
  // page goes first in the recent files, though it stays on screen, and the allowance file the
  // new register replaces just behind it.
  AnswerNewDlg(2008, 3, 0);
  fmMain->acNew->Execute();
  ASSERT_EQ(fmMain->MMRUList->Items()->Count(), 2);
  EXPECT_EQ(fmMain->MMRUList->Items()->Get(0), maternity);
  EXPECT_EQ(fmMain->MMRUList->Items()->Get(1), allowance);
}

TEST_F(ShellTest, NewPutsTheActivePagesFileFirstInTheRecentFiles) {
  const AnsiString allowance = MakeRegister("SOBES08020.dbf");
  fmMain->OpenRegisterFile(allowance);
  ASSERT_EQ(fmMain->ActivePageNumber(), 1);
  AnswerNewDlg(2008, 3, 1);
  fmMain->acNew->Execute();
  ASSERT_EQ(fmMain->MMRUList->Items()->Count(), 1);
  EXPECT_EQ(fmMain->MMRUList->Items()->Get(0), allowance);
  EXPECT_EQ(fmMain->PageFrame(1)->FileName(), allowance);
}

TEST_F(ShellTest, TheNewDialogBuildsTheNameFromANumericYearAndAListedMonth) {
  NewDlg->eY->SetText("7");
  NewDlg->eM->SetItemIndex(2);
  NewDlg->eTYPE->SetItemIndex(0);
  NewDlg->AcLst->UpdateActions();
  EXPECT_FALSE(NewDlg->acCreate->Enabled()) << "a half-typed year";
  NewDlg->eY->SetText("2008");
  NewDlg->eM->SetItemIndex(-1);
  NewDlg->AcLst->UpdateActions();
  EXPECT_FALSE(NewDlg->acCreate->Enabled()) << "no month";
  NewDlg->eM->SetItemIndex(2);
  NewDlg->eTYPE->SetItemIndex(-1);
  NewDlg->AcLst->UpdateActions();
  EXPECT_FALSE(NewDlg->acCreate->Enabled()) << "no kind";
  EXPECT_FALSE(NewDlg->OKBtn->Enabled());
  EXPECT_FALSE(uitest::WidgetOf(NewDlg->OKBtn)->isEnabled()) << "the button shows it";
  NewDlg->eTYPE->SetItemIndex(0);
  NewDlg->AcLst->UpdateActions();
  EXPECT_TRUE(NewDlg->acCreate->Enabled());
  NewDlg->ePth->SetText("/r");
  EXPECT_EQ(NewDlg->MakeRegFileName(), "/r/SOBES08030.dbf");
  NewDlg->ePth->SetText("/r/");
  EXPECT_EQ(NewDlg->MakeRegFileName(), "/r/SOBES08030.dbf");
  NewDlg->ePth->SetText("  ");
  EXPECT_EQ(NewDlg->MakeRegFileName(), ProgramDir() + "SOBES08030.dbf");
  NewDlg->eTYPE->SetItemIndex(1);
  NewDlg->eY->SetText("2078");
  NewDlg->eM->SetItemIndex(11);
  EXPECT_EQ(ExtractFileName(NewDlg->MakeRegFileName()), "MBENF78120.dbf");
  // The dialog starts from this year and month, in the program's "DB/".
  EXPECT_EQ(NewDlg->Caption(), "Создание нового реестра"_a);
}

TEST_F(ShellTest, TheNewDialogsYearStepsWithItsUpDownButtonWithinTheRange) {
  bool checked = false;
  WhenModal<TNewDlg>([&](TNewDlg* d) {
    EXPECT_EQ(d->eY->EditButton()->Style(), ebsUpDownEh);
    TControl* b = d->eY->ButtonControl(0);
    ASSERT_GT(b->Width(), 0);
    EXPECT_GT(b->Left(), d->eY->ClientWidth() / 2);
    d->eY->SetFocus();
    d->eY->SetValue(2078);
    MouseClick(d->eY, {b->Left() + 3, b->Top() + 2});
    EXPECT_EQ(d->eY->Value().ToDouble(), 2078);
    MouseClick(d->eY, {b->Left() + 3, b->Top() + b->Height() - 2});
    EXPECT_EQ(d->eY->Value().ToDouble(), 2077);
    d->eY->SetValue(2007);
    MouseClick(d->eY, {b->Left() + 3, b->Top() + b->Height() - 2});
    EXPECT_EQ(d->eY->Value().ToDouble(), 2007);
    MouseClick(d->eY, {b->Left() + 3, b->Top() + 2});
    EXPECT_EQ(d->eY->Value().ToDouble(), 2008);
    checked = true;
    d->CancelBtn->Click();
  });
  fmMain->acNew->Execute();
  EXPECT_TRUE(checked);
}

TEST_F(ShellTest, TheNewDialogEnablesCreateByItselfOnceAKindIsChosen) {
  // Nobody asks the dialog's actions to update: the modal loop's idle processing does, as the
  // person fills the dialog in.
  bool disabledAtFirst = false, enabledLater = false;
  // guard: a button that never follows fails the test instead of hanging it
  TTimer person(nullptr), guard(nullptr);
  person.SetEnabled(false);
  guard.SetEnabled(false);
  WhenModal<TNewDlg>([&](TNewDlg* d) {
    guard.OnTimer = [&, d](TObject*) {
      guard.SetEnabled(false);
      person.SetEnabled(false);
      d->SetModalResult(mrAbort);
    };
    person.OnTimer = [&, d](TObject*) {
      if (!disabledAtFirst) {
        if (d->OKBtn->Enabled()) return;
        disabledAtFirst = true;  // no kind chosen yet
        d->eTYPE->SetItemIndex(0);
        return;
      }
      if (!d->OKBtn->Enabled()) return;
      enabledLater = true;
      person.SetEnabled(false);
      guard.SetEnabled(false);
      d->CancelBtn->Click();
    };
    person.SetInterval(10);
    person.SetEnabled(true);
    guard.SetInterval(3000);
    guard.SetEnabled(true);
  });
  fmMain->acNew->Execute();
  EXPECT_TRUE(disabledAtFirst);
  EXPECT_TRUE(enabledLater);
  EXPECT_EQ(fmMain->CurrentFrame(), nullptr) << "cancelled";
}

TEST_F(ShellTest, TheNewDialogOffersToCreateAMissingDirectory) {
  const AnsiString dir = Dir.Path("a/b/c");
  Boxes.Answer(IDNO);
  AnswerNewDlg(2008, 3, 0, dir);
  fmMain->acNew->Execute();
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text, "Директория '"_a + dir + "' не существует, создать?"_a);
  EXPECT_FALSE(DirectoryExists(dir));
  EXPECT_EQ(fmMain->CurrentFrame(), nullptr);

  Boxes.Answer(IDYES);
  AnswerNewDlg(2008, 3, 0, dir);
  fmMain->acNew->Execute();
  EXPECT_TRUE(FileExists(dir + "/SOBES08030.dbf"));
  EXPECT_EQ(fmMain->CurrentFrame()->FileName(), dir + "/SOBES08030.dbf");
}

TEST_F(ShellTest, ABlankDirectoryIsQuestionedAndMeansTheProgramsDirectory) {
  Boxes.Answer(IDNO);
  AnswerNewDlg(2008, 3, 0, "");
  fmMain->acNew->Execute();
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text, "Директория '' не существует, создать?"_a);
  EXPECT_EQ(fmMain->CurrentFrame(), nullptr);

  Boxes.Answer(IDYES);
  AnswerNewDlg(2008, 3, 0, "");
  fmMain->acNew->Execute();
  EXPECT_TRUE(FileExists(ProgramDir() + "SOBES08030.dbf"));
  ASSERT_NE(fmMain->CurrentFrame(), nullptr);
  EXPECT_EQ(fmMain->CurrentFrame()->FileName(), ProgramDir() + "SOBES08030.dbf");
}

TEST_F(ShellTest, ADirectoryThatCannotBeMadeIsReportedAndTheDialogCloses) {
  // A file stands where a parent directory would go.
  WriteAll(Dir.Path("plain"), "x");
  const AnsiString dir = Dir.Path("plain/sub");
  Boxes.Answer(IDYES);
  int closedWith = -1;
  AnswerNewDlgInFolder(2008, 3, 0, dir, closedWith);
  fmMain->acNew->Execute();
  EXPECT_EQ(closedWith, int(mrCancel));
  ASSERT_EQ(Boxes.Calls().size(), 2u);
  EXPECT_EQ(Boxes.Calls()[1].Text, "Ошибка создания каталога '"_a + Dir.Path("plain") + "'"_a);
  EXPECT_EQ(fmMain->CurrentFrame(), nullptr);
  EXPECT_FALSE(FileExists(dir + "/SOBES08030.dbf"));
}

// ---- Open ---------------------------------------------------------------------------------------------------------

TEST_F(ShellTest, OpenChecksTheNameAgainstTheTemplate) {
  const AnsiString bad = MakeRegister("SOBES06030.dbf");
  Files.Choose({bad});
  EXPECT_EQ(ErrorText([&] { fmMain->acOpen->Execute(); }), "Operation aborted");
  ASSERT_EQ(Files.Shown().size(), 1u);
  EXPECT_EQ(Files.Shown()[0].Filter,
            "Реестр получателей до 1.5 лет|sobes?????.dbf|Реестры получателей материнских пособий|MBENF?????.dbf|"_a);
  EXPECT_EQ(Files.Shown()[0].InitialDir, ProgramDir() + "DB");
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text,
            "Имя файла '"_a + bad +
                "' не соответствует шаблону 'sobesYYMMN.dbf',\r\nгде УУ - год, MM - месяц., N -номер реестра"_a);
  EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_ICONHAND));
  EXPECT_EQ(fmMain->CurrentFrame(), nullptr);
  EXPECT_FALSE(fmMain->PgsMain->Visible());
}

TEST_F(ShellTest, OpeningAMaternityFileDocksKindsTwoToFourWithPageTwoActive) {
  const AnsiString name = MakeRegister("MBENF08030.dbf", 2);
  Files.Choose({name});
  fmMain->acOpen->Execute();
  EXPECT_EQ(fmMain->ActivePageNumber(), 2);
  for (int page = 2; page <= 4; ++page) {
    ASSERT_NE(fmMain->PageFrame(page), nullptr) << page;
    EXPECT_EQ(fmMain->PageFrame(page)->GetFrameType(), page);
    EXPECT_EQ(fmMain->PageFrame(page)->FileName(), name);
    EXPECT_EQ(fmMain->PageFrame(page)->dbMain->RecordCount(), 2);
  }
  EXPECT_EQ(fmMain->Caption(), "Реестры пособий-"_a + name);
  // Closing takes the three away together and hides the pages.
  fmMain->acClose->Execute();
  for (int page = 1; page <= 4; ++page) EXPECT_EQ(fmMain->PageFrame(page), nullptr);
  EXPECT_FALSE(fmMain->PgsMain->Visible());
  EXPECT_EQ(fmMain->Caption(), "Реестры пособий"_a);
  ASSERT_EQ(fmMain->MMRUList->Items()->Count(), 1);
  EXPECT_EQ(fmMain->MMRUList->Items()->Get(0), name);
}

TEST_F(ShellTest, ClosingOneKindLeavesTheOtherOnScreen) {
  const AnsiString allowance = MakeRegister("SOBES08030.dbf");
  const AnsiString maternity = MakeRegister("MBENF08030.dbf");
  fmMain->OpenRegisterFile(maternity);
  fmMain->OpenRegisterFile(allowance);
  TCustFrame* first = fmMain->CurrentFrame();
  fmMain->acClose->Execute();
  EXPECT_TRUE(fmMain->PgsMain->Visible());
  EXPECT_EQ(fmMain->ActivePageNumber(), 2) << "the first page with a shown tab";
  EXPECT_EQ(fmMain->Caption(), "Реестры пособий-"_a + maternity);
  // The same window comes back for its kind, its table opened again.
  fmMain->OpenRegisterFile(allowance);
  EXPECT_EQ(fmMain->CurrentFrame(), first);
  EXPECT_TRUE(first->IsOpen());
  // With the maternity pages closed the allowance page stays alone.
  fmMain->PgsMain->UserSelect(fmMain->Pages[1]);
  fmMain->acClose->Execute();
  EXPECT_EQ(fmMain->ActivePageNumber(), 1);
  EXPECT_TRUE(fmMain->PgsMain->Visible());
  EXPECT_EQ(fmMain->PgsMain->VisibleTabs().size(), 1u);
}

TEST_F(ShellTest, TheMainWindowMakesRoomForTheCardOfEveryDockedWindow) {
  fmMain->SetClientSize(300, 200);
  fmMain->Show();
  uitest::Process();
  fmMain->OpenRegisterFile(MakeRegister("MBENF08030.dbf"));
  fmMain->OpenRegisterFile(MakeRegister("SOBES08030.dbf"));
  uitest::Process();
  int needW = 0, needH = 0;
  for (int page = 1; page <= 4; ++page) {
    SCOPED_TRACE(page);
    TCustFrame* frame = fmMain->PageFrame(page);
    ASSERT_NE(frame, nullptr);
    const TSize card = ComputeMinSize(frame->tsCard);
    needW = std::max(needW, card.cx);
    needH = std::max(needH, card.cy);
    // Shown, the window lies within its page.
    fmMain->PgsMain->UserSelect(fmMain->Pages[page - 1]);
    uitest::Process();
    EXPECT_LE(frame->Width(), fmMain->Pages[page - 1]->ClientWidth());
    EXPECT_LE(frame->Height(), fmMain->Pages[page - 1]->ClientHeight());
  }
  TTabSheet* shown = fmMain->PgsMain->ActivePage();
  EXPECT_GE(shown->ClientWidth(), needW);
  EXPECT_GE(shown->ClientHeight(), needH);
  // The user cannot make the main window smaller than that.
  const int minW = fmMain->Constraints()->MinWidth(), minH = fmMain->Constraints()->MinHeight();
  fmMain->SetBounds(fmMain->Left(), fmMain->Top(), 200, 150);
  EXPECT_EQ(fmMain->Width(), minW);
  EXPECT_EQ(fmMain->Height(), minH);
  EXPECT_EQ(shown->ClientWidth(), needW);
  // With every register closed the main window may be small again.
  fmMain->acClose->Execute();
  fmMain->acClose->Execute();
  EXPECT_EQ(fmMain->Constraints()->MinWidth(), 0);
  EXPECT_EQ(fmMain->Constraints()->MinHeight(), 0);
}

TEST_F(ShellTest, AMissingFileLeavesThePageOfItsKindActive) {
  const AnsiString allowance = MakeRegister("SOBES08030.dbf");
  fmMain->OpenRegisterFile(allowance);
  const AnsiString missing = DbFile("MBENF08030.dbf");
  fmMain->MMRUList->AddFile(missing);
  TMenuItem* item = fmMain->mnFile->Items(fmMain->mnFile->Count() - 1);
  ASSERT_EQ(TMenuMRUList::FileOfCaption(item->Caption()), missing);
  EXPECT_EQ(ErrorText([&] { item->Click(); }), "Файл '"_a + missing + "' не найден."_a);
  EXPECT_EQ(fmMain->ActivePageNumber(), 2);
  EXPECT_EQ(fmMain->PageFrame(1)->FileName(), allowance);
  // From the open dialog alike, back from page 1.
  fmMain->PgsMain->SetActivePage(fmMain->Pages[0]);
  Files.Choose({missing});
  EXPECT_EQ(ErrorText([&] { fmMain->acOpen->Execute(); }), "Файл '"_a + missing + "' не найден."_a);
  EXPECT_EQ(fmMain->ActivePageNumber(), 2);
  EXPECT_TRUE(fmMain->PageFrame(1)->IsOpen());
  // The recent-files action wants a menu item.
  EXPECT_EQ(ErrorText([&] { fmMain->MMRUList->FileOfItem(fmMain->acMru); }), "Sender for MMRUList must be Tmenuitem");
}

TEST_F(ShellTest, ATabClickLeavesAPageWithoutAWindowButNotAnEditingOne) {
  fmMain->OpenRegisterFile(MakeRegister("MBENF08030.dbf", 1));
  fmMain->OpenRegisterFile(MakeRegister("SOBES08030.dbf", 1));
  // Editing on page 1: the tab of page 2 does nothing.
  fmMain->acIns->Execute();
  EXPECT_FALSE(fmMain->PgsMain->UserSelect(fmMain->Pages[1]));
  EXPECT_EQ(fmMain->ActivePageNumber(), 1);
  fmMain->acCancel->Execute();
  EXPECT_TRUE(fmMain->PgsMain->UserSelect(fmMain->Pages[1]));
  EXPECT_EQ(fmMain->ActivePageNumber(), 2);
  // An active page without a window (a kind without a window class) can be left.
  fmMain->PgsMain->SetActivePage(fmMain->Pages[0]);
  fmMain->SetPageFrame(nullptr);
  fmMain->PgsMain->SetActivePage(fmMain->Pages[0]);
  EXPECT_EQ(fmMain->CurrentFrame(), nullptr);
  EXPECT_TRUE(fmMain->PgsMain->UserSelect(fmMain->Pages[2]));
  EXPECT_EQ(fmMain->Caption(), "Реестры пособий-"_a + fmMain->CurrentFrame()->FileName());
}

TEST_F(ShellTest, AnUnknownKindLeavesItsPageActive) {
  fmMain->OpenRegisterFile(MakeRegister("SOBES08030.dbf"));
  EXPECT_EQ(ErrorText([&] { fmMain->SelectFrame(5); }), "Не найден TCustFrame с ID=5"_a);
  EXPECT_EQ(fmMain->ActivePageNumber(), 1);
  // A page whose kind has no registered class is made active before the error.
  const TFrameRegistry saved = FrameRegistry();
  FrameRegistry() = TFrameRegistry();
  EXPECT_EQ(ErrorText([&] { fmMain->SelectFrame(3); }), "Не найден TCustFrame с ID=3"_a);
  FrameRegistry() = saved;
  EXPECT_EQ(fmMain->ActivePageNumber(), 3);
}

TEST_F(ShellTest, CloseFilesOfFindsTheFileHoweverItsPathIsSpelled) {
  const AnsiString name = MakeRegister("SOBES08030.dbf");
  fmMain->OpenRegisterFile(name);
  fmMain->CloseFilesOf(Dir.Path("DB/../DB/./SOBES08030.dbf"));
  EXPECT_FALSE(fmMain->CurrentFrame()->IsOpen());
  EXPECT_EQ(fmMain->CurrentFrame(), fmMain->PageFrame(1)) << "the window stays docked";
  fmMain->OpenRegisterFile(name);
  fmMain->CloseFilesOf(DbFile("SOBES08040.dbf"));
  EXPECT_TRUE(fmMain->CurrentFrame()->IsOpen());
}

TEST_F(ShellTest, AFailedMaternityOpenBringsBackTheRegisterThatWasOnItsPages) {
  const AnsiString good = MakeRegister("MBENF08020.dbf");
  fmMain->OpenRegisterFile(good);
  // A damaged file: the first window's open fails.
  const AnsiString bad = DbFile("MBENF08030.dbf");
  WriteAll(bad, "not a table");
  EXPECT_EQ(ErrorText([&] { fmMain->OpenRegisterFile(bad); }),
            "Файл '"_a + bad + "' поврежден или не является dBase файлом."_a);
  // None of the three is left half open: all three show the register they showed before.
  for (int page = 2; page <= 4; ++page) {
    ASSERT_NE(fmMain->PageFrame(page), nullptr) << page;
    EXPECT_TRUE(fmMain->PageFrame(page)->IsOpen()) << page;
    EXPECT_EQ(fmMain->PageFrame(page)->FileName(), good) << page;
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // It is on screen, so not among the recent files.
  for (int i = 0; i < fmMain->MMRUList->Items()->Count(); ++i) EXPECT_NE(fmMain->MMRUList->Items()->Get(i), good);
  // With nothing on the pages before, a failed open leaves them empty.
  fmMain->acClose->Execute();
  EXPECT_NE(ErrorText([&] { fmMain->OpenRegisterFile(bad); }), "");
  for (int page = 2; page <= 4; ++page) EXPECT_EQ(fmMain->PageFrame(page), nullptr) << page;
  EXPECT_EQ(fmMain->Caption(), "Реестры пособий"_a);
}

// ---- Recent files, help and shutdown ------------------------------------------------------------------------

TEST_F(ShellTest, TheRecentFilesMenuFollowsTheList) {
  TMenuItem* file = fmMain->mnFile;
  EXPECT_EQ(file->Count(), 8);
  fmMain->MMRUList->AddFile("/r/DB/SOBES08030.dbf");
  fmMain->MMRUList->AddFile("/r/DB/MBENF08030.dbf");
  ASSERT_EQ(file->Count(), 11);
  EXPECT_TRUE(file->Items(8)->IsLine());
  EXPECT_EQ(file->Items(9)->Caption(), "1 /r/DB/MBENF08030.dbf");
  EXPECT_EQ(file->Items(10)->Caption(), "2 /r/DB/SOBES08030.dbf");
  EXPECT_EQ(file->Items(10)->Action(), fmMain->acMru);
  fmMain->MMRUList->RemoveFile("/r/DB/MBENF08030.dbf");
  fmMain->MMRUList->RemoveFile("/r/DB/SOBES08030.dbf");
  EXPECT_EQ(file->Count(), 8);
}

TEST_F(ShellTest, HelpAndHistoryOpenTheirDocumentsBesideTheProgram) {
  fmMain->acHelp->Execute();
  fmMain->acHist->Execute();
  ASSERT_EQ(Desktop.Calls().size(), 2u);
  EXPECT_EQ(Desktop.Calls()[0].Kind, TRecordingShell::skDocument);
  EXPECT_EQ(Desktop.Calls()[0].Target, ProgramDir() + "dorvik.pdf");
  EXPECT_EQ(Desktop.Calls()[1].Kind, TRecordingShell::skEditor);
  EXPECT_EQ(Desktop.Calls()[1].Target, ProgramDir() + "history.txt");
}

TEST_F(ShellTest, ShutdownAsksAndWritesTheRegistersOnScreenFirst) {
  const AnsiString allowance = MakeRegister("SOBES08030.dbf");
  const AnsiString maternity = MakeRegister("MBENF08030.dbf");
  WriteAll(TDM::IniFileName(), "[FileHist]\r\n1=/old/SOBES07010.dbf\r\n");
  fmMain->MMRUList->LoadFromIni(TDM::IniFileName());
  fmMain->OpenRegisterFile(allowance);
  fmMain->OpenRegisterFile(maternity);
  // No: everything stays.
  Boxes.Answer(IDNO);
  bool canClose = true;
  fmMain->FormCloseQuery(fmMain, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(Boxes.Calls().back().Text, "Завершить работу?"_a);
  EXPECT_EQ(FileHist(), std::vector<AnsiString>{"1=/old/SOBES07010.dbf"});
  EXPECT_TRUE(fmMain->CurrentFrame()->IsOpen());
  // Yes with the maternity page active: the maternity file first, then the allowance one.
  Boxes.Answer(IDYES);
  fmMain->FormCloseQuery(fmMain, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(FileHist(), (std::vector<AnsiString>{"1=" + maternity, "2=" + allowance, "3=/old/SOBES07010.dbf"}));
}

TEST_F(ShellTest, ShutdownWithNoRegisterLeavesTheRecentFilesUntouched) {
  const std::string ini = "[FileHist]\r\n1=/old/SOBES07010.dbf\r\n";
  WriteAll(TDM::IniFileName(), ini);
  fmMain->MMRUList->AddFile("/old/SOBES07020.dbf");
  Boxes.Answer(IDYES);
  bool canClose = false;
  fmMain->FormCloseQuery(fmMain, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(ReadAll(TDM::IniFileName()), ini);
}

TEST_F(ShellTest, ShutdownAsksToSaveARecordBeingEdited) {
  fmMain->OpenRegisterFile(MakeRegister("SOBES08030.dbf", 1));
  TCustFrame* frame = fmMain->CurrentFrame();
  fmMain->acCard->Execute();
  frame->eFNAME->SetText("Сидорова"_a);
  ASSERT_TRUE(frame->IsEditing());
  Boxes.Answer(IDYES);  // "Завершить работу?"
  Boxes.Answer(IDYES);  // "Записать изменения?"
  bool canClose = false;
  fmMain->FormCloseQuery(fmMain, canClose);
  EXPECT_TRUE(canClose);
  ASSERT_EQ(Boxes.Calls().size(), 2u);
  EXPECT_EQ(Boxes.Calls()[1].Text, "Записать изменения?"_a);
  EXPECT_FALSE(frame->IsEditing());
  frame->dbMain->First();
  EXPECT_EQ(frame->dbMain->FieldByName("LNAME")->AsString(), "Сидорова"_a);
}

TEST_F(ShellTest, AWindowThatRefusesToCloseStopsTheShutdown) {
  auto* other = new TForm(Application);
  other->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
  Boxes.Answer(IDYES);
  bool canClose = true;
  fmMain->FormCloseQuery(fmMain, canClose);
  EXPECT_FALSE(canClose);
  delete other;
}

// ---- The documents delivered beside the program ------------------------------------------------------------

TEST(ShellDocuments, TheManualIsPrintedToPdfAndTheHistoryIsDelivered) {
  const AnsiString dir = AnsiString(BR_PROGRAM_DIR) + "/";
  ASSERT_TRUE(FileExists(dir + "dorvik.pdf"));
  ASSERT_TRUE(FileExists(dir + "history.txt"));
  EXPECT_EQ(ReadAll(dir + "dorvik.pdf").substr(0, 5), "%PDF-");
  const std::string command = "pdftotext '" + std::string(BR_PROGRAM_DIR) + "/dorvik.pdf' - 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, n);
  // Cyrillic text that reaches the PDF as text, from the title to the last section.
  EXPECT_NE(text.find("Руководство оператора"), std::string::npos);
  EXPECT_NE(text.find("Завершить работу?"), std::string::npos);
  EXPECT_NE(text.find("Справка и история изменений"), std::string::npos);
}

// ---- The page control ---------------------------------------------------------------------------------------------

TEST(ShellPages, BorderAndIndentWidenThePageAreaAndHidingTheActiveTabMovesOn) {
  uitest::EnsureUi();
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* plain = new TPageControl(form.get());
  plain->SetParent(form.get());
  plain->SetBounds(0, 0, 300, 200);
  auto* pages = new TExPageControl(form.get());
  pages->SetParent(form.get());
  pages->SetBounds(0, 0, 300, 200);
  std::array<TExTabSheet*, 3> sheets{};
  for (auto*& s : sheets) {
    s = new TExTabSheet(form.get());
    s->SetPageControl(pages);
    (new TTabSheet(form.get()))->SetPageControl(plain);
  }
  EXPECT_EQ(pages->BorderWidth(), 4);
  EXPECT_EQ(pages->TopIndent(), 2);
  TRect base = plain->DisplayRect();
  TRect r = pages->DisplayRect();
  EXPECT_EQ(r.Left, base.Left);
  EXPECT_EQ(r.Top, base.Top + 2);
  EXPECT_EQ(r.Right, base.Right);
  EXPECT_EQ(r.Bottom, base.Bottom);
  pages->SetBorderWidth(-5);
  EXPECT_EQ(pages->BorderWidth(), 0);
  pages->SetTopIndent(0);
  r = pages->DisplayRect();
  EXPECT_EQ(r.Left, base.Left - 4);
  EXPECT_EQ(r.Top, base.Top - 4);
  EXPECT_EQ(r.Right, base.Right + 4);
  EXPECT_EQ(r.Bottom, base.Bottom + 4);

  // The active page's tab hidden: the first page whose tab shows becomes active; none when no
  // tab shows.
  pages->SetActivePage(sheets[1]);
  sheets[0]->SetTabVisible(false);
  EXPECT_EQ(pages->ActivePage(), sheets[1]) << "another page's tab";
  sheets[1]->SetTabVisible(false);
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
  sheets[2]->SetTabVisible(false);
  EXPECT_EQ(pages->ActivePage(), nullptr);
  sheets[2]->SetTabColor(clRed);
  EXPECT_EQ(sheets[2]->TabColor(), clRed);
  EXPECT_EQ(sheets[0]->TabColor(), clBtnFace);
}

namespace {

// The box of the pixels of one colour inside r (empty when there is none).
TRect ColourBox(TBitmap& shot, const TRect& r, TColor colour) {
  TRect box{r.Right, r.Bottom, r.Left, r.Top};
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (shot.Canvas()->Pixels(x, y) == colour) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box;
}

// How many pixels of the caption drawn on one line at the top-left of a red field lie elsewhere
// in shot when the field's top-left is at `at`.
int CaptionMisses(TBitmap& shot, TPoint at, TFont* font, const AnsiString& caption) {
  TBitmap ref(60, 30);
  ref.Canvas()->Brush()->SetColor(clRed);
  ref.Canvas()->FillRect(Rect(0, 0, 60, 30));
  ref.Canvas()->SetFont(font);
  HDC dc = ref.Canvas()->Handle();
  SetBkMode(dc, TRANSPARENT);
  TRect r = Rect(0, 0, 60, 30);
  DrawText(dc, caption, r, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
  int ink = 0, misses = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const TColor c = ref.Canvas()->Pixels(x, y);
      if (c == clRed) continue;
      ++ink;
      if (shot.Canvas()->Pixels(at.X + x, at.Y + y) != c) ++misses;
    }
  return ink == 0 ? -1 : misses;
}

}  // namespace

TEST(ShellPages, TabsDrawnByTheControlShowTheirColourWithTheCaptionSetIn) {
  uitest::EnsureUi();
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* pages = new TExPageControl(form.get());
  pages->SetParent(form.get());
  pages->SetBounds(0, 0, 300, 200);
  pages->SetColor(clYellow);
  std::array<TExTabSheet*, 2> red{};
  for (auto*& s : red) {
    s = new TExTabSheet(form.get());
    s->SetCaption("Ab");
    s->SetTabColor(clRed);
    s->SetPageControl(pages);
  }
  auto* plain = new TTabSheet(form.get());
  plain->SetCaption("Cd");
  plain->SetPageControl(pages);
  pages->SetActivePage(red[0]);
  EXPECT_TRUE(pages->DefaultDraw());
  pages->SetDefaultDraw(false);
  form->Show();
  uitest::Process();
  TBitmap shot;
  ASSERT_TRUE(GrabWindow(pages, shot));
  SaveBitmapToPng(shot, BR_BINARY_DIR "/shell-owner-tabs.png");
  for (int tab = 0; tab < 2; ++tab) {
    SCOPED_TRACE(tab);
    const TRect place = pages->TabRect(tab);
    const TRect field = ColourBox(shot, place, clRed);
    // The tab is red inside its frame.
    EXPECT_GE(field.Width(), place.Width() - 4);
    EXPECT_GE(field.Height(), place.Height() - 4);
    // The caption 3 pixels down and 4 in; 8 in on the active tab.
    const int in = tab == 0 ? 8 : 4;
    EXPECT_EQ(CaptionMisses(shot, {field.Left + in, field.Top + 3}, pages->Font(), "Ab"), 0);
    EXPECT_GT(CaptionMisses(shot, {field.Left + 12 - in, field.Top + 3}, pages->Font(), "Ab"), 0);
  }
  // A page that is no TExTabSheet has its tab in the button face colour, not the control's.
  const TRect other = pages->TabRect(2);
  const TRect face = ColourBox(shot, other, ColorToRGB(clBtnFace));
  EXPECT_GE(face.Width(), other.Width() - 4);
  const TRect inside = Rect(other.Left + 2, other.Top + 4, other.Right - 2, other.Bottom);
  EXPECT_LE(ColourBox(shot, inside, clYellow).Width(), 0);
  // Drawn by the platform again: no red tab.
  pages->SetDefaultDraw(true);
  uitest::Process();
  ASSERT_TRUE(GrabWindow(pages, shot));
  EXPECT_LE(ColourBox(shot, pages->TabRect(0), clRed).Width(), 0);
}

TEST(ShellPages, DockingAFormMakesAPageCaptionedWithItAndAFailedDockMakesNone) {
  uitest::EnsureUi();
  auto host = std::make_unique<TForm>(nullptr);
  host->SetBounds(0, 0, 400, 300);
  auto* pages = new TExPageControl(host.get());
  pages->SetParent(host.get());
  pages->SetAlign(alClient);
  auto* first = new TExTabSheet(host.get());
  first->SetCaption("First");
  first->SetPageControl(pages);
  pages->SetActivePage(first);
  host->Show();
  auto* x = new TForm(host.get());
  x->SetCaption("X");
  x->SetBorderStyle(bsNone);
  x->SetBounds(0, 0, 120, 80);
  x->Show();
  uitest::Process();

  ASSERT_TRUE(x->ManualDock(pages));
  uitest::Process();
  ASSERT_EQ(pages->PageCount(), 2);
  auto* sheet = dynamic_cast<TExTabSheet*>(pages->Pages(1));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->Owner(), pages);
  EXPECT_EQ(sheet->Caption(), "X");
  EXPECT_EQ(x->Parent(), sheet);
  EXPECT_TRUE(sheet->TabVisible());
  EXPECT_EQ(pages->ActivePage(), sheet);
  EXPECT_EQ(x->Align(), alClient);
  EXPECT_EQ(x->BoundsRect(), sheet->ClientRect());
  EXPECT_TRUE(x->Showing());

  // A form not shown gets its page with the tab hidden; the shown page stays.
  auto* y = new TForm(host.get());
  y->SetCaption("Y");
  ASSERT_TRUE(y->ManualDock(pages));
  ASSERT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(pages->Pages(2)->Caption(), "Y");
  EXPECT_FALSE(pages->Pages(2)->TabVisible());
  EXPECT_EQ(pages->ActivePage(), sheet);

  // The window holding the page control cannot go onto it: no page is left behind.
  EXPECT_THROW(host->ManualDock(pages), EInvalidOperation);
  EXPECT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(host->Parent(), nullptr);
  EXPECT_EQ(pages->ActivePage(), sheet);
}

TEST_F(ShellTest, AddFromFileOffersTheFilesOfTheWindowsKind) {
  fmMain->OpenRegisterFile(MakeRegister("SOBES08030.dbf"));
  const AnsiString source = MakeRegister("SOBES08020.dbf");
  Files.Choose({source});
  fmMain->acInsFromFile->Execute();
  fmMain->OpenRegisterFile(MakeRegister("MBENF08030.dbf"));
  Files.Cancel();
  fmMain->acInsFromFile->Execute();
  ASSERT_EQ(Files.Shown().size(), 2u);
  EXPECT_EQ(Files.Shown()[0].Filter, "Реестр получателей до 1.5 лет|sobes?????.dbf|"_a);
  EXPECT_EQ(Files.Shown()[0].InitialDir, ProgramDir() + "DB");
  EXPECT_EQ(Files.Shown()[0].FileName, "");
  EXPECT_EQ(Files.Shown()[1].Filter, "Реестры получателей материнских пособий xml|MBENF?????.xml|"_a);
  // The allowance window added the rows of the empty file chosen, and said so.
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text, "Добавлено записей: 0"_a);
}

INSTANTIATE_TEST_SUITE_P(, ShellTest, share_test::EveryShare(), share_test::ShareTestName);
