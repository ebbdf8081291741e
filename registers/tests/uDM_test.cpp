// The data module: start-up, the "LPU" settings, the indexation table and its amounts, the
// reference tables, the field handlers and the image lists.
#include "registers/uDM.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/IniFiles.h"
#include "framework/base/Services.h"
#include "framework/base/tests/ErrorText.h"
#include "framework/data/DB.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/ImgList.h"
#include "registers/ToolGlyphs.h"
#include "registers/tests/AppFixture.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

namespace {

using app_test::TIndexRow;

// A program directory with the delivered indexation table (unless told otherwise), the messages
// the exception handler gets, and scripted boxes.
struct TDMFixture : ::testing::Test {
  app_test::TProgramDirScope Program;
  TScriptedMessageBoxes Boxes;
  std::vector<std::string> Handled;

  TDMFixture() {
    SetExceptionHandler([this](const std::exception& e) { Handled.push_back(e.what()); });
  }
  ~TDMFixture() override { SetExceptionHandler(nullptr); }

  AnsiString IndexPath() const { return Program.Path("DB/index.dbf"); }
  void WriteIndex(const std::vector<TIndexRow>& rows) { app_test::WriteIndexTable(IndexPath(), rows); }
  void WriteIni(const std::string& text) { app_test::WriteAll(Program.IniFile(), text); }
  std::unique_ptr<TDM> Make() { return std::make_unique<TDM>(nullptr); }
  // The data module made while every file call goes through the disk given.
  std::unique_ptr<TDM> MakeOn(TFaultyFileSystem& disk) {
    TScopedFileSystem scope(disk);
    return Make();
  }
};

TDateTime D(int y, int m, int d) { return EncodeDate(Word(y), Word(m), Word(d)); }

Currency Money(const char* text) { return StrToCurr(text); }

std::vector<int> Column(TDataSet* ds, const char* field) {
  std::vector<int> out;
  for (ds->First(); !ds->Eof(); ds->Next()) out.push_back(ds->FieldByName(field)->AsInteger());
  return out;
}

}  // namespace

TEST_F(TDMFixture, StartsWithSettingsTablesAndTheGlobal) {
  WriteIndex(app_test::DeliveredRows());
  WriteIni("[LPU]\r\nINN=7701\r\nRCOEF=1.15\r\n");
  {
    auto dm = Make();
    EXPECT_EQ(DM, dm.get());
    EXPECT_TRUE(Handled.empty());
    EXPECT_TRUE(Boxes.Calls().empty());
    EXPECT_EQ(dm->GetCfgValue("RCOEF"), "1.15");
    EXPECT_TRUE(dm->mInd->Active());
    EXPECT_EQ(dm->mtUL->RecordCount(), 14);
    EXPECT_EQ(dm->mtCateg->RecordCount(), 5);
    EXPECT_TRUE(dm->mtErrLog->Active());
    EXPECT_EQ(dm->mtErrLog->FieldByName("ERRTXT")->Size(), 100);
    EXPECT_EQ(dm->mtErrLog->FieldByName("PRIM")->Size(), 40);
    EXPECT_EQ(dm->mIndDATEN->EditMask(), "!99/99/9999;1; ");
    EXPECT_EQ(dm->mIndSUMMA->DisplayFormat(), "0.00");
  }
  EXPECT_EQ(DM, nullptr);
}

TEST_F(TDMFixture, ClockCheckRefusesTheStartWithExitCodeOne) {
  WriteIndex(app_test::DeliveredRows());
  EXPECT_FALSE(ClockAllowsStart(D(2006, 1, 1)));
  EXPECT_FALSE(ClockAllowsStart(D(2005, 12, 31) + 0.5));
  EXPECT_TRUE(ClockAllowsStart(D(2006, 1, 1) + EncodeTime(0, 0, 1, 0)));
  SetClock([] { return EncodeDate(2006, 1, 1); });
  try {
    Make();
    FAIL() << "started";
  } catch (const EHalt& e) {
    EXPECT_EQ(e.ExitCode, 1);
  }
  EXPECT_EQ(DM, nullptr);
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text,
            "Не верно установлена системная дата на компьютере!\r\nДальнейшая работа невозможна!"_a);
  EXPECT_EQ(Boxes.Calls()[0].Flags, 16u);
  EXPECT_FALSE(FileExists(Program.IniFile()));  // nothing written
  SetClock([] { return EncodeDate(2006, 1, 1) + EncodeTime(0, 0, 1, 0); });
  EXPECT_NO_THROW(Make());
}

TEST_F(TDMFixture, MissingIndexTableIsReportedAndEverythingElseLoads) {
  WriteIni("[LPU]\r\nRCOEF=1.20\r\n");
  auto dm = Make();
  ASSERT_EQ(Handled.size(), 1u);
  EXPECT_EQ(Handled[0], "Файл '"_a + IndexPath() + "' не найден."_a);
  EXPECT_EQ(dm->GetCfgValue("rcoef"), "1.20");
  EXPECT_EQ(dm->mtUL->RecordCount(), 14);
  EXPECT_EQ(dm->mtCateg->RecordCount(), 5);
  EXPECT_FALSE(dm->mInd->Active());
  EXPECT_EQ(dm->IndexedAmount(1, true, D(2008, 3, 1)), Currency());
  // Reloading with the table still missing keeps the settings.
  EXPECT_THROW(dm->LoadCfg(), Exception);
  EXPECT_EQ(dm->GetCfgValue("RCOEF"), "1.20");
  // Once it is there, the next load opens it.
  WriteIndex(app_test::DeliveredRows());
  dm->LoadCfg();
  EXPECT_EQ(dm->IndexedAmount(1, false, D(2008, 3, 1)), Money("1500"));
}

TEST_F(TDMFixture, DamagedIndexTableIsReportedNotFatal) {
  ForceDirectories(Program.Path("DB"));
  // A header that claims more records than the file holds.
  WriteIndex(app_test::DeliveredRows());
  std::string bytes = app_test::ReadAll(IndexPath());
  bytes[4] = 100;
  app_test::WriteAll(IndexPath(), bytes);
  auto dm = Make();
  ASSERT_EQ(Handled.size(), 1u);
  EXPECT_NE(Handled[0].find("index.dbf"), std::string::npos) << Handled[0];
  EXPECT_EQ(dm->mtUL->RecordCount(), 14);
  EXPECT_EQ(dm->IndexedAmount(2, true, D(2008, 3, 1)), Currency());

  // Garbage, and a table whose columns are not those of the indexation table.
  for (int variant = 0; variant < 2; ++variant) {
    Handled.clear();
    if (variant == 0) {
      app_test::WriteAll(IndexPath(), "not a table at all");
    } else {
      TComponent owner(nullptr);
      auto* t = new TmDbfTable(&owner);
      t->SetTableName(IndexPath());
      auto* f = new TStringField(&owner);
      f->SetFieldName("DATEN");
      f->SetSize(8);
      f->SetDataSet(t);
      t->CreateTable();
    }
    auto again = Make();
    EXPECT_EQ(Handled.size(), 1u) << variant;
    EXPECT_EQ(again->IndexedAmount(1, true, D(2008, 3, 1)), Currency()) << variant;
  }
}

TEST_F(TDMFixture, AnIndexTableTheOperatorMayOnlyReadStillGivesItsAmountsAndRefusesChanges) {
  // A program folder installed by another user: the table opens, but not for writing.
  WriteIndex(app_test::DeliveredRows());
  TFaultyFileSystem disk;
  TFaultyFileSystem::TFault refused;
  refused.Op = foOpen;
  refused.PathPart = "index.dbf";
  refused.Error = ERROR_ACCESS_DENIED;
  refused.Times = 2;  // the shared open's first try and its second
  disk.AddFault(refused);
  std::unique_ptr<TDM> dm = MakeOn(disk);
  EXPECT_TRUE(Handled.empty()) << AnsiToUtf8(Handled.front());
  ASSERT_TRUE(dm->mInd->Active());
  EXPECT_TRUE(dm->mInd->ReadOnly());
  EXPECT_EQ(dm->IndexedAmount(2, true, D(2008, 1, 1)), Money("3255"));
  // Every change is refused before it starts, naming the file; the rows stay as they were.
  const AnsiString noRights = FileRefusal(IndexPath(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ErrorText([&] { dm->mInd->Edit(); }), noRights);
  EXPECT_EQ(ErrorText([&] { dm->mInd->Append(); }), noRights);
  EXPECT_EQ(ErrorText([&] { dm->mInd->Delete(); }), noRights);
  EXPECT_EQ(dm->mInd->State(), dsBrowse);
  EXPECT_EQ(dm->mInd->RecordCount(), int(app_test::DeliveredRows().size()));

  // A table that cannot be read either is reported as the first open said.
  disk.ClearFaults();
  TFaultyFileSystem::TFault unreadable = refused;
  unreadable.Times = -1;
  disk.AddFault(unreadable);
  Handled.clear();
  dm = MakeOn(disk);
  ASSERT_EQ(Handled.size(), 1u);
  EXPECT_NE(Handled[0].find("index.dbf"), std::string::npos) << Handled[0];
  EXPECT_FALSE(dm->mInd->Active());
}

// Read-only is for a table the system refuses to let the operator write, and only for that: a
// table another program held for a moment at start-up is tried again and opens for writing; one
// held throughout, or refused for another reason, is reported and left closed, and the next
// loading of the settings opens it for writing once it is free.
TEST_F(TDMFixture, AnIndexTableHeldOrFailingForAnotherReasonIsNeverTakenForReadOnly) {
  WriteIndex(app_test::DeliveredRows());
  TFaultyFileSystem disk;
  TFaultyFileSystem::TFault locked;
  locked.Op = foOpen;
  locked.PathPart = "index.dbf";
  locked.Error = ERROR_LOCK_VIOLATION;
  locked.Times = 2;  // one open, with its second try, while the other program holds the file
  disk.AddFault(locked);
  std::unique_ptr<TDM> dm = MakeOn(disk);
  EXPECT_TRUE(Handled.empty()) << AnsiToUtf8(Handled.front());
  ASSERT_TRUE(dm->mInd->Active());
  EXPECT_FALSE(dm->mInd->ReadOnly());
  EXPECT_NO_THROW(dm->mInd->Edit());
  dm->mInd->Cancel();

  // Held all along: said so, naming the file, and closed rather than read-only.
  const AnsiString heldSaid = FileRefusal(IndexPath(), ERROR_SHARING_VIOLATION);
  for (DWORD code : {DWORD(ERROR_LOCK_VIOLATION), DWORD(ERROR_SHARING_VIOLATION)}) {
    SCOPED_TRACE(code);
    disk.ClearFaults();
    locked.Error = code;
    locked.Times = -1;
    disk.AddFault(locked);
    Handled.clear();
    dm = MakeOn(disk);
    ASSERT_EQ(Handled.size(), 1u);
    EXPECT_EQ(Handled[0].find(AnsiString(heldSaid)), 0u) << AnsiToUtf8(Handled[0]);
    EXPECT_FALSE(dm->mInd->Active());
    EXPECT_FALSE(dm->mInd->ReadOnly());
  }
  // Freed, the settings loaded again open it for writing.
  dm->LoadCfg();
  ASSERT_TRUE(dm->mInd->Active());
  EXPECT_FALSE(dm->mInd->ReadOnly());

  // A failure that says nothing of rights (the disk failing for a moment) is reported as it is.
  disk.ClearFaults();
  TFaultyFileSystem::TFault failing = locked;
  failing.Error = ERROR_GEN_FAILURE;
  failing.Times = 2;
  disk.AddFault(failing);
  Handled.clear();
  dm = MakeOn(disk);
  ASSERT_EQ(Handled.size(), 1u);
  EXPECT_NE(Handled[0].find("index.dbf"), std::string::npos) << Handled[0];
  EXPECT_FALSE(dm->mInd->Active());
  EXPECT_FALSE(dm->mInd->ReadOnly());
}

TEST_F(TDMFixture, IndexedAmountOnTheWorkedExamples) {
  // Rows written newest first: the lookup goes by the sorted order, not the file's.
  WriteIndex({{D(2008, 1, 1), 1500, 8.5}, {D(2007, 1, 1), 1500, 0}});
  auto dm = Make();
  // The row in force.
  EXPECT_EQ(dm->IndexedAmount(1, false, D(2007, 6, 15)), Money("1500"));
  EXPECT_EQ(dm->IndexedAmount(1, true, D(2007, 6, 15)), Money("1500"));  // PROCI 0
  EXPECT_EQ(dm->IndexedAmount(1, true, D(2006, 12, 1)), Money("1500"));  // before every row: the first
  EXPECT_EQ(dm->IndexedAmount(1, true, D(2007, 12, 31)), Money("1500"));
  EXPECT_EQ(dm->IndexedAmount(1, true, D(2008, 1, 1)), Money("1627.5"));
  EXPECT_EQ(dm->IndexedAmount(1, true, D(2009, 5, 1)), Money("1627.5"));  // after every row: the last
  // The worked example: index part 127.5, amount 3255.00.
  EXPECT_EQ(dm->IndexedAmount(2, true, D(2008, 1, 1)), Money("3255"));
  EXPECT_EQ(dm->IndexedAmount(5, true, D(2008, 6, 1)), Money("3255"));  // above 1 counts as 2
  EXPECT_EQ(dm->IndexedAmount(2, false, D(2008, 6, 1)), Money("3000"));
  EXPECT_EQ(dm->IndexedAmount(0, true, D(2008, 6, 1)), Currency());
}

TEST_F(TDMFixture, IndexedAmountRoundsExactly) {
  // 1234.57 x 3.33 / 100 = 41.111181: the index part is 41.1112 (four decimals); (1234.57 +
  // 41.1112) = 1275.6812 -> 1275.68. 1000.01 x 1.5 / 100 = 15.00015, a half at the fifth decimal:
  // to even, 15.0002; 1015.0102 x 2 = 2030.0204 -> 2030.02. 0.05 x 10 / 100 = 0.005; 0.055 -> 0.06
  // (half away from zero).
  WriteIndex({{D(2007, 1, 1), 1234.57, 3.33}, {D(2008, 1, 1), 1000.01, 1.5}, {D(2009, 1, 1), 0.05, 10}});
  auto dm = Make();
  EXPECT_EQ(dm->IndexedAmount(1, true, D(2007, 5, 1)), Money("1275.68"));
  EXPECT_EQ(dm->IndexedAmount(2, true, D(2008, 5, 1)), Money("2030.02"));
  EXPECT_EQ(dm->IndexedAmount(1, true, D(2009, 5, 1)), Money("0.06"));
  EXPECT_EQ(dm->IndexedAmount(1, false, D(2009, 5, 1)), Money("0.05"));
  dm.reset();
  // The index part 1.00005 -> 1.0000 (to even), so 10.00005 never becomes 10.01.
  WriteIndex({{D(2007, 1, 1), 0.5, 200.01}});
  auto dm2 = Make();
  EXPECT_EQ(dm2->IndexedAmount(1, true, D(2007, 5, 1)), Money("1.5"));
}

TEST_F(TDMFixture, IndexedAmountWithEmptyDatesAndEqualDates) {
  // A row without a date sorts first and is in force before the first dated row.
  WriteIndex({{D(2008, 1, 1), 2000, 0}, {0, 1000, 0}});
  auto dm = Make();
  EXPECT_EQ(dm->IndexedAmount(1, false, D(2007, 6, 1)), Money("1000"));
  EXPECT_EQ(dm->IndexedAmount(1, false, D(2008, 6, 1)), Money("2000"));
  dm.reset();
  // An empty table: 0.
  WriteIndex({});
  auto empty = Make();
  EXPECT_TRUE(Handled.empty());
  EXPECT_EQ(empty->IndexedAmount(1, true, D(2008, 6, 1)), Currency());
}

TEST_F(TDMFixture, DocumentKindsInCodePageOrderAndCategoriesInTheirs) {
  WriteIndex(app_test::DeliveredRows());
  auto dm = Make();
  const std::vector<int> order{11, 17, 7, 13, 18, 14, 1, 9, 10, 3, 5, 12, 19, 4};
  EXPECT_EQ(Column(dm->mtUL, "ID"), order);
  dm->FillDocTypes();  // filled anew, not added to
  EXPECT_EQ(Column(dm->mtUL, "ID"), order);
  dm->mtUL->First();
  EXPECT_EQ(dm->mtUL->FieldByName("NAME")->AsString(), "Вид на жительство"_a);
  EXPECT_EQ(dm->mtUL->RecNo(), 1);
  dm->FillCategories();
  EXPECT_EQ(Column(dm->mtCateg, "ID"), (std::vector<int>{0, 1, 2, 3, 4}));
  dm->mtCateg->Last();
  EXPECT_EQ(dm->mtCateg->FieldByName("NAME")->AsString(), "Другое"_a);
}

TEST_F(TDMFixture, SettingsLoadRules) {
  WriteIndex(app_test::DeliveredRows());
  WriteIni("[Other]\r\nNAME=wrong\r\n[LPU]\r\n Name  =  ООО Тест \r\nrcoef=1.5\r\nno equals sign here\r\n"_a +
           "BUH=" + std::string(300, 'b') + "\r\nname=second\r\nFBIC=044525225\r\n");
  auto dm = Make();
  EXPECT_EQ(dm->GetCfgValue("NAME"), "ООО Тест"_a);
  EXPECT_EQ(dm->GetCfgValue("name"), "ООО Тест"_a);  // the first of two spellings
  EXPECT_EQ(dm->GetCfgValue("RCOEF"), "1.5");
  EXPECT_EQ(dm->GetCfgValue("BUH"), std::string(250, 'b'));
  EXPECT_EQ(dm->GetCfgValue("FBIC"), "044525225");  // the line without "=" shifted nothing
  EXPECT_EQ(dm->GetCfgValue("ISP"), "");
  ASSERT_EQ(dm->CfgValues().size(), 4u);
  EXPECT_EQ(dm->CfgValues()[0].first, "NAME");
  EXPECT_EQ(dm->CfgValues()[1].first, "RCOEF");
  // Set: replaces, or appends upper-cased.
  dm->SetCfgValue("rcoef", "1.7");
  dm->SetCfgValue("Isp", "Иванова"_a);
  EXPECT_EQ(dm->GetCfgValue("RCOEF"), "1.7");
  EXPECT_EQ(dm->CfgValues().back().first, "ISP");
  // No ini file: no settings.
  DeleteFile(Program.IniFile());
  dm->LoadCfg();
  EXPECT_TRUE(dm->CfgValues().empty());
  EXPECT_EQ(dm->GetCfgValue("NAME"), "");
}

TEST_F(TDMFixture, SettingsSurviveAnUnreadableIni) {
  WriteIndex(app_test::DeliveredRows());
  WriteIni("[LPU]\r\nINN=7701\r\n");
  auto dm = Make();
  TFaultyFileSystem faulty;
  faulty.FailOn(foRead, ExtractFileName(Program.IniFile()));
  {
    TScopedFileSystem scope(faulty);
    EXPECT_THROW(dm->LoadCfg(), EIniFileException);
  }
  EXPECT_EQ(dm->GetCfgValue("INN"), "7701");
}

TEST_F(TDMFixture, SaveWritesInOrderAndAllOrNothing) {
  WriteIndex(app_test::DeliveredRows());
  const std::string before = "[FileHist]\r\n1=/r/SOBES08010.dbf\r\n[LPU]\r\nTEL=123\r\nINN=1\r\n";
  WriteIni(before);
  auto dm = Make();
  dm->SetCfgValue("INN", "7701");
  dm->SetCfgValue("NAME", "ООО \"Ромашка\""_a);
  dm->SetCfgValue("RCOEF", "1.15");
  // Each write failing in turn: the file stays as it was.
  const int writes = app_test::WritesOf([&] { dm->SaveCfg(); });
  EXPECT_EQ(writes, 1);  // the new text, written once beside the file
  WriteIni(before);
  for (int skip = 0; skip < writes; ++skip) {
    TFaultyFileSystem faulty;
    faulty.FailOn(foWrite, "", skip);
    TScopedFileSystem scope(faulty);
    EXPECT_THROW(dm->SaveCfg(), EIniFileException) << skip;
    EXPECT_EQ(app_test::ReadAll(Program.IniFile()), before) << skip;
  }
  dm->SaveCfg();
  TIniFile ini(Program.IniFile());
  EXPECT_EQ(ini.ReadString("FileHist", "1", ""), "/r/SOBES08010.dbf");
  EXPECT_EQ(ini.ReadString("LPU", "INN", ""), "7701");
  EXPECT_EQ(ini.ReadString("LPU", "TEL", ""), "123");
  auto reread = Make();
  EXPECT_EQ(reread->GetCfgValue("NAME"), "ООО \"Ромашка\""_a);
  EXPECT_EQ(reread->GetCfgValue("RCOEF"), "1.15");
}

TEST_F(TDMFixture, AmountTextIsANumberOrRefused) {
  WriteIndex(app_test::DeliveredRows());
  auto dm = Make();
  TmDbfTable* t = dm->mInd;
  t->Last();
  t->Edit();
  dm->mIndSUMMA->SetText("1500,50");
  EXPECT_DOUBLE_EQ(dm->mIndSUMMA->AsFloat(), 1500.5);
  dm->mIndPROCI->SetText(" 9.25 ");
  EXPECT_DOUBLE_EQ(dm->mIndPROCI->AsFloat(), 9.25);
  EXPECT_EQ(ErrorText([&] { dm->mIndSUMMA->SetText("15oo"); }),
            "'15oo' не является числом (поле 'SUMMA')"_a);
  EXPECT_THROW(dm->mIndPROCI->SetText("1.500,5"), EDatabaseError);
  EXPECT_DOUBLE_EQ(dm->mIndSUMMA->AsFloat(), 1500.5);  // the refused text changed nothing
  dm->mIndPROCI->SetText("");
  EXPECT_DOUBLE_EQ(dm->mIndPROCI->AsFloat(), 0);
  t->Post();
  EXPECT_EQ(dm->IndexedAmount(1, true, D(2008, 6, 1)), Money("1500.5"));
}

TEST_F(TDMFixture, DateTextOfTheBlankMaskStoresTheZeroDate) {
  WriteIndex(app_test::DeliveredRows());
  auto dm = Make();
  dm->mInd->First();
  dm->mInd->Edit();
  dm->mIndDATEN->SetText("01.07.2009");
  EXPECT_EQ(dm->mIndDATEN->AsDateTime(), D(2009, 7, 1));
  EXPECT_THROW(dm->mIndDATEN->SetText("31.02.2009"), EConvertError);
  dm->mIndDATEN->SetText("  .  .    ");
  EXPECT_EQ(dm->mIndDATEN->AsDateTime(), 0);
  dm->mInd->Cancel();
}

TEST_F(TDMFixture, ImageListsHoldTheToolGlyphs) {
  WriteIndex(app_test::DeliveredRows());
  auto dm = Make();
  EXPECT_EQ(dm->imgTools->Count(), kToolImageCount);
  EXPECT_EQ(dm->imgTools->Width(), 16);
  EXPECT_EQ(dm->OvlTree->Count(), 0);
  EXPECT_EQ(dm->OvlTree->AllocBy(), 8);
  // Every image an action names is drawn; the others are transparent.
  const auto painted = [&](int index) {
    TBitmap out(16, 16);
    out.Canvas()->Brush()->SetColor(clWhite);
    out.Canvas()->FillRect(Rect(0, 0, 16, 16));
    dm->imgTools->Draw(out.Canvas(), 0, 0, index);
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) n += out.Canvas()->Pixels(x, y) != clWhite;
    return n;
  };
  for (int index : {3, 7, 8, 9, 10, 12, 15, 19, 25, 26, 30, 38, 42, 65, 85})
    EXPECT_GT(painted(index), 8) << "image " << index;
  EXPECT_EQ(painted(0), 0);
  EXPECT_EQ(painted(64), 0);
}

TEST(DeliveredIndexTable, BuildWritesTheWorkedExampleRows) {
  // The program directory the build lays out holds the table the program needs at start.
  const AnsiString programDir = BR_PROGRAM_DIR "/";
  ASSERT_TRUE(FileExists(programDir + "DB/index.dbf"));
  EXPECT_TRUE(DirectoryExists(programDir + "template"));
  SetProgramDir(programDir);
  SetClock([] { return EncodeDate(2008, 3, 15); });
  std::vector<std::string> handled;
  SetExceptionHandler([&](const std::exception& e) { handled.push_back(e.what()); });
  {
    TDM dm(nullptr);
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(dm.mInd->RecordCount(), 2);
    EXPECT_EQ(dm.mInd->FileVers(), 0);
    EXPECT_EQ(dm.IndexedAmount(2, true, D(2008, 1, 1)), Money("3255"));
    EXPECT_EQ(dm.IndexedAmount(1, true, D(2007, 6, 15)), Money("1500"));
  }
  SetExceptionHandler(nullptr);
  SetClock(nullptr);
  SetProgramDir("");
}
