// The export of a register number with its archive and act, over register files and outside
// archivers: fake "rar" and "7za" scripts in the program's directory, or Debian's real 7za, with a
// PATH of the test's own. What the export wrote is read back by other programs: dbfread and
// shapelib's dbfdump (the dBase copy), xmllint (the XML document), 7z (the zip archive) and md5sum.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "exchange/UImp.h"
#include "framework/base/tests/ErrorText.h"
#include "registers/tests/FaultSweep.h"
#include "registers/uArchive.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;
using sweep::Shell;

namespace {

std::string Quoted(const AnsiString& path) { return "'" + AnsiToUtf8(path) + "'"; }

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// PATH set to a directory of the test's own while it lives (the scripts name their tools by full
// path), so that no archiver of the machine is found unless the test puts it there.
class TPathScope {
 public:
  explicit TPathScope(const AnsiString& dir) {
    // The few tools the tests themselves call by name.
    for (const char* tool : {"/usr/bin/md5sum", "/bin/ls"})
      if (symlink(tool, AnsiToUtf8(dir + ExtractFileName(tool)).c_str()) != 0) std::perror(tool);
    if (const char* p = std::getenv("PATH")) FOld = p;
    setenv("PATH", AnsiToUtf8(dir).c_str(), 1);
  }
  ~TPathScope() { setenv("PATH", FOld.c_str(), 1); }

 private:
  std::string FOld;
};

class ExportTest : public WindowTest {
 protected:
  ExportTest() {
    ForceDirectories(Program.Path("OUT"));
    ForceDirectories(PathDir.Path());
  }

  // An archiver script in the program's directory: it logs its arguments, writes its archive
  // (unless told not to) and ends with `code`.
  void FakeArchiver(const char* name, int code, bool writes = true) {
    std::string script = "#!/bin/sh\necho \"$@\" >> " + Quoted(Program.Path("archiver.log")) + "\n";
    if (writes) script += "printf '%s %s' \"$1\" \"$4\" > \"$3\"\n";
    script += "exit " + std::to_string(code) + "\n";
    const AnsiString path = Program.Path(name);
    app_test::WriteAll(path, script);
    chmod(AnsiToUtf8(path).c_str(), 0755);
  }
  // Debian's 7za on the test's PATH.
  bool RealSevenZip() {
    if (!FileExists("/usr/bin/7za")) return false;
    return symlink("/usr/bin/7za", AnsiToUtf8(PathDir.File("7za")).c_str()) == 0;
  }
  std::vector<std::string> ArchiverCalls() {
    std::vector<std::string> calls;
    AnsiString log;
    if (!ReadFileContents(Program.Path("archiver.log"), log)) return calls;
    std::size_t start = 0;
    for (std::size_t nl; (nl = log.find('\n', start)) != AnsiString::npos; start = nl + 1)
      calls.push_back(log.substr(start, nl - start));
    return calls;
  }

  // Register 1: three rows; register 2: two rows; the window sorted by FIO on its third row.
  TFrmT1* AllowanceOnScreen() {
    TFrmT1* w = OpenAllowance(MakeAllowance(
        "SOBES08030.dbf",
        {{"Сидорова", 1}, {"Антонова", 2}, {"Петрова", 1}, {"Борисова", 2}, {"Васильева", 1}}));
    w->SortByFIO();
    w->dbMain->SetRecNo(3);
    return w;
  }
  void ExpectViewRestored(TFrmT1* w) {
    EXPECT_EQ(w->dbMain->RecordCount(), 5);
    EXPECT_EQ(w->ColumnOfField("FIO")->Title()->SortMarker(), smUpEh);
    EXPECT_EQ(Column(w->dbMain, "LNAME"), (std::vector<AnsiString>{"Антонова"_a, "Борисова"_a, "Васильева"_a,
                                                                     "Петрова"_a, "Сидорова"_a}));
    EXPECT_EQ(w->dbMain->RecNo(), 3);
    EXPECT_EQ(w->dbMain->FieldByName("LNAME")->AsString(), "Васильева"_a);
    EXPECT_FALSE(w->dbMain->ControlsDisabled());
    EXPECT_FALSE(w->IsEditing());
  }
  // The export of register `regNum` into the file chosen in the save dialog.
  void Export(TCustFrame* w, int regNum, const AnsiString& chosen) {
    AnswerExport(regNum);
    Files.Choose({chosen});
    w->ExportToDiskette();
  }
  AnsiString Out(const char* name) const { return Program.Path(AnsiString("OUT/") + name); }

  TTempDirectory PathDir{"path"};
  TPathScope PathScope{PathDir.Path()};
};

TEST_F(ExportTest, RarMakesTheArchiveTheActNamesAndTheViewComesBack) {
  FakeArchiver("rar", 0);
  TFrmT1* w = AllowanceOnScreen();
  Export(w, 2, Out("SOBES08032.rar"));
  // A new archive: the save dialog asked before creating it.
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{Out("SOBES08032.rar") + "\nЭтот файл не существует.\nСоздать его?"_a});

  // The save dialog proposed the register's name with its number, in OUT.
  ASSERT_EQ(Files.Shown().size(), 1u);
  const auto& dlg = Files.Shown()[0];
  EXPECT_TRUE(dlg.IsSave);
  EXPECT_EQ(dlg.FileName, "SOBES08032.rar");
  EXPECT_EQ(dlg.InitialDir, ProgramDir() + "OUT");
  EXPECT_EQ(dlg.DefaultExt, "rar");
  EXPECT_EQ(dlg.FilterIndex, 1);
  EXPECT_EQ(dlg.Filter, "Файлы реестров до 1.5 лет (архив)|SOBES*.rar;SOBES*.zip;SOBES*.dbf"_a);
  EXPECT_TRUE(dlg.Options.Contains(ofOverwritePrompt));
  EXPECT_TRUE(dlg.Options.Contains(ofCreatePrompt));

  // rar ran once, in the program's directory, on a new file beside the chosen one, of this
  // process alone.
  const auto calls = ArchiverCalls();
  ASSERT_EQ(calls.size(), 1u);
  const std::string staging = AnsiToUtf8(ProgramDir() + "tmp/SOBES08032.dbf");
  EXPECT_EQ(calls[0].substr(0, 6), "a -ep ");
  EXPECT_NE(calls[0].find(AnsiToUtf8(Out("SOBES08032.~")) + std::to_string(getpid()) + "-"),
            std::string::npos)
      << calls[0];
  EXPECT_EQ(calls[0].substr(calls[0].size() - staging.size()), staging);

  const AnsiString archive = Out("SOBES08032.rar");
  ASSERT_TRUE(FileExists(archive));
  EXPECT_EQ(ActFile.Name, "SOBES08032.rar");
  EXPECT_EQ(ActFile.Size, FileSizeByName(archive));
  EXPECT_EQ(ActFile.MD5, app_test::Md5sumOf(archive));
  EXPECT_EQ(w->ExportCount(), 2);
  EXPECT_EQ(RegNumFilter, 2);

  // The act: alone (no faults), naming the archive, with the act's number and date.
  ASSERT_EQ(Shown.size(), 1u);
  const TShownReport& act = Shown[0];
  EXPECT_EQ(act.Template, ProgramDir() + "template/act.frf");
  EXPECT_EQ(act.TemplatePages, 1) << "the act alone";
  EXPECT_FALSE(act.Has("Протокол ошибок"_a));
  EXPECT_EQ(act.Text("FileName"), "имя файла: SOBES08032.rar"_a);
  EXPECT_EQ(act.Text("FileMD5"), "контрольная сумма (MD5): "_a + app_test::Md5sumOf(archive));
  EXPECT_EQ(act.Text("FileSize"), "размер файла: "_a + IntToStr(static_cast<int>(FileSizeByName(archive))) + " байт"_a);
  EXPECT_EQ(act.Text("FileCount"), "количество записей: 2"_a);
  EXPECT_EQ(act.Text("FileErrors"), "количество ошибок логического контроля: 0"_a);
  EXPECT_EQ(act.Text("Number"), "АКТ № 7 от 20.10.2008 г."_a);
  EXPECT_EQ(act.Text("ReceiverName"), "Фонд \"Надежда\""_a);
  ExpectViewRestored(w);

  // The staging copy holds register 2 in the order shown, and other readers read it alike.
  int status = 0;
  const std::string read = Shell("PYTHONIOENCODING=utf-8 /usr/bin/python3 -c \"import dbfread,sys\n"
                               "t=dbfread.DBF(sys.argv[1], char_decode_errors='strict')\n"
                               "for r in t: print(r['LNAME'], r['RNUM'], r['SUM'])\" " +
                                   Quoted(ProgramDir() + "tmp/SOBES08032.dbf"),
                               status);
  if (status == 0) {
    EXPECT_EQ(read, "Антонова 2 3255.0\nБорисова 2 3255.0\n");
  } else {
    ADD_FAILURE() << "dbfread: " << read;
  }
  const std::string dump = Shell("/usr/bin/dbfdump " + Quoted(ProgramDir() + "tmp/SOBES08032.dbf"), status);
  EXPECT_EQ(status, 0) << dump;
  EXPECT_EQ(Occurrences(dump, "3255.00"), 2) << dump;
}

TEST_F(ExportTest, WithoutRarSevenZipMakesAZipAndItsFailureEndsTheExportWithTheViewBack) {
  FakeArchiver("7za", 0);
  TFrmT1* w = AllowanceOnScreen();
  Export(w, 1, Out("my.rar"));
  const auto calls = ArchiverCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].substr(0, 8), "a -tzip ");
  EXPECT_EQ(ActFile.Name, "my.zip") << "the zip name whatever the dialog proposed";
  EXPECT_TRUE(FileExists(Out("my.zip")));
  EXPECT_FALSE(FileExists(Out("my.rar")));
  EXPECT_EQ(w->ExportCount(), 3);
  ExpectViewRestored(w);

  FakeArchiver("7za", 2);
  Shown.clear();
  AnswerExport(1);
  Files.Choose({Out("other.rar")});
  EXPECT_EQ(ErrorText([&] { w->ExportToDiskette(); }), "2:Ошибка запуска архиватора."_a);
  EXPECT_TRUE(Shown.empty()) << "no act";
  EXPECT_FALSE(FileExists(Out("other.zip")));
  EXPECT_EQ(ActFile.Name, "my.zip") << "the last archive made";
  ExpectViewRestored(w);
  // Nothing half-made is left beside the chosen file.
  int status = 0;
  EXPECT_EQ(Shell("ls " + Quoted(ProgramDir() + "OUT"), status), "my.zip\n");
}

TEST_F(ExportTest, WithNeitherArchiverTheStagingFileIsCopiedUnderTheChosenName) {
  TFrmT1* w = AllowanceOnScreen();
  Export(w, 1, Out("SOBES08031.rar"));
  const AnsiString copy = Out("SOBES08031.dbf");
  ASSERT_TRUE(FileExists(copy));
  EXPECT_EQ(ActFile.Name, "SOBES08031.dbf");
  EXPECT_EQ(ActFile.MD5, app_test::Md5sumOf(copy));
  EXPECT_EQ(app_test::ReadAll(copy), app_test::ReadAll(ProgramDir() + "tmp/SOBES08031.dbf"));
  ExpectViewRestored(w);

  // An archiver that ends with 0 and makes nothing.
  FakeArchiver("rar", 0, false);
  AnswerExport(1);
  Files.Choose({Out("none.rar")});
  EXPECT_EQ(ErrorText([&] { w->ExportToDiskette(); }), Format("Ошибка создания архива '%s'."_a, Out("none.rar")));
  ExpectViewRestored(w);
}

TEST_F(ExportTest, AnExistingArchiveChosenHoldsOnlyTheNewEntry) {
  if (!RealSevenZip()) GTEST_SKIP() << "p7zip-full is not installed";
  TFrmT1* w = AllowanceOnScreen();
  // An archive of that name already holds another file.
  const AnsiString old = Program.Path("old.txt");
  app_test::WriteAll(old, "old entry");
  int status = 0;
  const std::string made = Shell("/usr/bin/7za a -tzip " + Quoted(Out("SOBES08031.zip")) + " " + Quoted(old), status);
  ASSERT_EQ(status, 0) << made;

  Export(w, 1, Out("SOBES08031.zip"));
  const AnsiString archive = Out("SOBES08031.zip");
  EXPECT_EQ(ActFile.Name, "SOBES08031.zip");
  const std::string list = Shell("/usr/bin/7z l -ba " + Quoted(archive), status);
  EXPECT_EQ(status, 0) << list;
  EXPECT_NE(list.find("SOBES08031.dbf"), std::string::npos) << list;
  EXPECT_EQ(list.find("old.txt"), std::string::npos) << list;
  const std::string test = Shell("/usr/bin/7z t " + Quoted(archive), status);
  EXPECT_EQ(status, 0) << test;
  EXPECT_EQ(ActFile.MD5, app_test::Md5sumOf(archive));
  EXPECT_EQ(ActFile.Size, FileSizeByName(archive));
  ExpectViewRestored(w);
}

TEST_F(ExportTest, TheRegistersOwnFileAsStagingIsArchivedWholeAndAnEmptyNumberExportsNoRows) {
  // The register lies in tmp/ under the staging name: nothing is written, the file is archived.
  ForceDirectories(Program.Path("tmp"));
  const AnsiString made = MakeAllowance("SOBES08030.dbf", {{"Сидорова", 1}, {"Антонова", 2}});
  const AnsiString own = Program.Path("tmp/SOBES08031.dbf");
  ASSERT_TRUE(RenameFile(made, own));
  TFrmT1* w = OpenAllowance(own);
  Export(w, 1, Out("SOBES08031.rar"));
  EXPECT_EQ(w->ExportCount(), 0);
  EXPECT_EQ(ActFile.Name, "SOBES08031.dbf");
  EXPECT_EQ(ActFile.MD5, app_test::Md5sumOf(own));
  EXPECT_EQ(Shown.back().Text("FileCount"), "количество записей: 0"_a);
  EXPECT_EQ(w->dbMain->RecordCount(), 2);

  // A register number without rows: an empty file and an act of 0 rows.
  delete w;
  TFrmT1* v = OpenAllowance(MakeAllowance("SOBES08040.dbf", {{"Сидорова", 1}}));
  Export(v, 2, Out("SOBES08042.rar"));
  EXPECT_EQ(v->ExportCount(), 0);
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(Out("SOBES08042.dbf"));
  t->Open();
  EXPECT_EQ(t->RecordCount(), 0);
}

TEST_F(ExportTest, MaternityExportWritesTheRegisterOfAllKindsAsXmlThatImportsBack) {
  FakeArchiver("rar", 0);
  auto w = OpenMaternity(MakeMaternity("MBENF08030.dbf",
                                       {{"Сидорова", 4},
                                        {"Антонова", 3, 1,
                                         [](const TMatFields& f) { f.ADDRESS->SetAsString("ул. <Мира> & \"Co\""_a); }},
                                        {"Петрова", 2, 2},
                                        {"Борисова", 2},
                                        {"Галкина", 3, 1, [](const TMatFields& f) { f.SUM->SetAsFloat(0); }}}));
  TCustFrmP* t3 = w[1];
  t3->grdMainTitleBtnClick(t3->grdMain, 1, t3->ColumnOfField("FIO"));
  t3->dbMain->SetRecNo(2);
  Export(t3, 1, Out("MBENF08031.rar"));
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{Out("MBENF08031.rar") + "\nЭтот файл не существует.\nСоздать его?"_a});
  EXPECT_EQ(Files.Shown()[0].Filter, "Файлы материнских пособий (архив)|MBENF*.rar; MBENF*.zip"_a);
  EXPECT_EQ(Files.Shown()[0].DefaultExt, "rar");
  // The blank after ";" does not keep zip archives out of the list.
  const auto filters = ParseFileFilter(Files.Shown()[0].Filter);
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_TRUE(MatchesFilter("mbenf08031.zip", filters[0]));
  EXPECT_TRUE(MatchesFilter("MBENF08031.rar", filters[0]));
  EXPECT_EQ(t3->ExportCount(), 4);
  EXPECT_EQ(ActFile.Name, "MBENF08031.rar");

  // The document: the rows of register 1 of all kinds, kind 2 first; well-formed.
  const AnsiString xml = ProgramDir() + "tmp/MBENF08031.xml";
  const std::string text = app_test::ReadAll(xml);
  const std::size_t k2 = text.find("<BENEFIT1"), k3 = text.find("<BENEFIT2"), k4 = text.find("<BENEFIT3");
  ASSERT_NE(k2, std::string::npos);
  EXPECT_LT(k2, k3);
  EXPECT_LT(k3, k4);
  EXPECT_EQ(Occurrences(text, " RNUM=\"1\""), 4);
  EXPECT_EQ(text.find(AnsiString("Петрова"_a)), std::string::npos);
  EXPECT_NE(text.find("ADDRESS=\"ул. &lt;Мира&gt; &amp; &quot;Co&quot;\""_a), std::string::npos);
  EXPECT_NE(text.find(AnsiString("FROM=\"Соцзащита &lt;Тверь&gt;\" TO=\"Фонд &quot;Надежда&quot;\" NUM=\"1\""_a)),
            std::string::npos);
  int status = 0;
  const std::string lint = Shell("/usr/bin/xmllint --noout " + Quoted(xml), status);
  EXPECT_EQ(status, 0) << lint;
  // Read back by the import into a new register: the same rows.
  const AnsiString back = MakeMaternity("MBENF08039.dbf", {});
  {
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(back);
    t->Open();
    TImpXml imp(xml);
    EXPECT_EQ(imp.Import(t), 4);
    std::vector<AnsiString> names;
    for (t->First(); !t->Eof(); t->Next()) {
      if (t->FieldByName("LNAME")->AsString() == "Антонова"_a) {
        EXPECT_EQ(t->FieldByName("ADDRESS")->AsString(), "ул. <Мира> & \"Co\""_a);
      }
      names.push_back(t->FieldByName("LNAME")->AsString() + "/" + t->FieldByName("RTYPE")->AsString() + "/" +
                      t->FieldByName("SUM")->AsString() + "/" + t->FieldByName("DATE")->AsString());
    }
    EXPECT_EQ(names, (std::vector<AnsiString>{"Борисова/2/10000/10.03.2008"_a, "Антонова/3/10000/10.03.2008"_a,
                                              "Галкина/3/0/10.03.2008"_a, "Сидорова/4/10000/10.03.2008"_a}));
  }

  // The act of the maternity registers with its error list: a title before the kind's lines.
  ASSERT_EQ(Shown.size(), 1u);
  const TShownReport& act = Shown[0];
  EXPECT_EQ(act.Template, ProgramDir() + "template/act1.frf");
  EXPECT_EQ(act.TemplatePages, 2) << "the act and its error list";
  EXPECT_EQ(act.Text("FileName"), "имя файла: MBENF08031.rar"_a);
  EXPECT_EQ(act.Text("FileCount"), "количество записей: 4"_a);
  EXPECT_EQ(act.Text("FileErrors"), "количество ошибок логического контроля: 1"_a);
  EXPECT_EQ(act.Texts("ErrText"),
            (std::vector<AnsiString>{"Реестр \"в ранние сроки \""_a, "Не указана сумма выплат."_a}));
  EXPECT_EQ(act.Texts("ErrLine").back(), "2");
  EXPECT_EQ(act.Text("ErrorCount"), "Всего ошибок: 1"_a);

  // Each window has its kind, its order and its row back.
  EXPECT_FALSE(t3->Exporting());
  EXPECT_EQ(Column(t3->dbMain, "LNAME"), (std::vector<AnsiString>{"Антонова"_a, "Галкина"_a}));
  EXPECT_EQ(t3->dbMain->FieldByName("LNAME")->AsString(), "Галкина"_a);
  EXPECT_FALSE(t3->dbMain->ControlsDisabled());
  EXPECT_EQ(w[0]->dbMain->RecordCount(), 2);
}

// Another copy of the program posts a record and deletes one after this copy's three windows
// read the register: the export hands over the file as it is then (the new record in, the
// deleted one out), the act counts what was written and the walk behind it checked the same
// records; the window keeps its kind and its row.
TEST_F(ExportTest, AMaternityExportHandsOverWhatAnotherCopyPostedAndDeletedMeanwhile) {
  FakeArchiver("rar", 0);
  const AnsiString path =
      MakeMaternity("MBENF08030.dbf", {{"Сидорова", 4}, {"Антонова", 3}, {"Петрова", 2}, {"Борисова", 3, 2}});
  auto w = OpenMaternity(path);
  TCustFrmP* t3 = w[1];
  t3->dbMain->SetRecNo(1);
  {
    TComponent owner(nullptr);
    auto* other = new TmDbfTable(&owner);
    other->SetExclusive(false);
    TRegRulesP rules(&owner, other, *Dm, 4);
    rules.BindTableEvents();
    rules.SetFileName(path);
    other->SetTableName(path);
    other->Open();
    other->Append();
    reg_test::FillMaternity(rules.Fields(), 4, "Яковлева");
    other->Post();
    for (other->First(); other->FieldByName("LNAME")->AsString() != "Петрова"_a; other->Next()) {
    }
    other->Delete();
    other->Close();
  }
  EXPECT_EQ(t3->dbMain->RecordCount(), 2) << "the list was not read before the other copy's changes";
  Export(t3, 1, Out("MBENF08031.rar"));
  EXPECT_EQ(t3->ExportCount(), 3);
  EXPECT_EQ(t3->CheckedCount(), 3);
  const std::string text = app_test::ReadAll(ProgramDir() + "tmp/MBENF08031.xml");
  EXPECT_NE(text.find(AnsiString("Яковлева"_a)), std::string::npos);
  EXPECT_EQ(text.find(AnsiString("Петрова"_a)), std::string::npos);
  EXPECT_EQ(Occurrences(text, " RNUM=\"1\""), 3);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Text("FileCount"), "количество записей: 3"_a);
  EXPECT_EQ(Column(t3->dbMain, "LNAME"), (std::vector<AnsiString>{"Антонова"_a, "Борисова"_a}));
  EXPECT_EQ(t3->dbMain->FieldByName("LNAME")->AsString(), "Антонова"_a);
}

TEST_F(ExportTest, AMaternityNumberWithoutRowsIsRefusedAndCancelsChangeNothingButTheNumber) {
  auto w = OpenMaternity(MakeMaternity("MBENF08030.dbf", {{"Сидорова", 4}, {"Антонова", 3}}));
  TCustFrmP* t4 = w[2];
  AnswerExport(2);
  Files.Choose({Out("MBENF08032.rar")});
  EXPECT_EQ(ErrorText([&] { t4->ExportToDiskette(); }), "Нет записей для выгрузки."_a);
  EXPECT_FALSE(t4->Exporting());
  EXPECT_EQ(Column(t4->dbMain, "LNAME"), std::vector<AnsiString>{"Сидорова"_a});
  EXPECT_FALSE(t4->dbMain->ControlsDisabled());

  // Cancel in the parameters: nothing happens; cancel in the save dialog keeps the number.
  RegNumFilter = 1;
  WhenModal<TDlgParam>(DlgParam, [](TDlgParam* d) { d->CancelBtn->Click(); });
  t4->ExportToDiskette();
  EXPECT_EQ(Files.Shown().size(), 1u);
  AnswerExport(2);
  Files.Cancel();
  t4->ExportToDiskette();
  EXPECT_EQ(Files.Shown().size(), 2u);
  EXPECT_EQ(RegNumFilter, 2);
  EXPECT_TRUE(Shown.empty());
}

TEST(Archive, ProposedNamesAndAMissingSource) {
  EXPECT_EQ(ProposedArchiveName("/x/DB/SOBES08030.dbf", 2), "SOBES08032.rar");
  EXPECT_EQ(ProposedArchiveName("MBENF08100.dbf", 1), "MBENF08101.rar");
  TActFile act;
  EXPECT_EQ(ErrorText([&] { MakeArchive("/nonexistent/a.dbf", "/tmp/a.rar", act); }),
            "Не могу найти файл '/nonexistent/a.dbf.'"_a);
}

}  // namespace

TEST_F(ExportTest, ALaterLogicalControlNamesTheRegisterCheckedNotTheLastArchive) {
  FakeArchiver("rar", 0);
  TFrmT1* w = AllowanceOnScreen();
  Export(w, 2, Out("SOBES08032.rar"));
  ASSERT_EQ(ActFile.Name, "SOBES08032.rar");
  auto m = OpenMaternity(MakeMaternity("MBENF08040.dbf", {{"Антонова", 2}}));
  const std::size_t before = Shown.size();

  // The error list of another register, then of the register exported.
  m[0]->RunLogicalControl();
  WhenModal<TfmDlgCtrl>(Ctrl, [](TfmDlgCtrl* d) { d->OKBtn->Click(); });
  w->RunLogicalControl();
  ASSERT_EQ(Shown.size(), before + 2);
  EXPECT_EQ(Shown[before].Text("ListFile"), "Реестр: MBENF08040.dbf"_a);
  EXPECT_EQ(Shown[before + 1].Text("ListFile"), "Реестр: SOBES08030.dbf"_a);

  // The act of the next export still names its archive.
  Export(w, 1, Out("SOBES08031.rar"));
  ASSERT_EQ(Shown.size(), before + 3);
  EXPECT_EQ(Shown.back().Text("FileName"), "имя файла: SOBES08031.rar"_a);
}
