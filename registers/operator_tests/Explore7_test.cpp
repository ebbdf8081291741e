// The operator's files by hand: «Добавить из файла» from every sort of dBase file an office
// meets (another month's register, a register of the other kind, a file another program made
// with other columns, deleted rows and Cyrillic text, a very long one), a second copy of the
// program killed in the middle of a long step on a register this copy has open, a register made
// read-only or replaced from a backup while it is open. Each scenario repeats what the operator
// did with keys and clicks through the X server, and checks what the operator met and what the
// files hold, read by the program and by other dBase readers.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/tests/ChildProcess.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "storage/tests/PeerWitness.h"


namespace op_test {
namespace {

// One column of a dBase file made by hand, as another program writes it.
struct TCol {
  const char* Name;
  char Type;
  int Len;
  int Dec = 0;
};

// A dBase III file written byte by byte, its rows given as 1251 text per column; a row whose flag
// is '*' is deleted. The text is in code page 866 under the registers' code-page byte (0x65), in
// page 1251 under the byte 0xC9 (Windows, Russian), as other programs write it.
void WriteDbf(const AnsiString& path, const std::vector<TCol>& cols, const std::vector<std::vector<std::string>>& rows,
              const std::vector<bool>& deleted = {}, Byte codePage = 0x65) {
  int recSize = 1;
  for (const TCol& c : cols) recSize += c.Len;
  const int headerSize = 32 + 32 * int(cols.size()) + 1;
  std::string out(32, '\0');
  out[0] = 0x03;
  out[1] = 108;
  out[2] = 3;
  out[3] = 1;
  const std::uint32_t n = std::uint32_t(rows.size());
  std::memcpy(&out[4], &n, 4);
  const std::uint16_t hs = std::uint16_t(headerSize), rs = std::uint16_t(recSize);
  std::memcpy(&out[8], &hs, 2);
  std::memcpy(&out[10], &rs, 2);
  out[29] = char(codePage);
  for (const TCol& c : cols) {
    std::string d(32, '\0');
    std::memcpy(&d[0], c.Name, std::strlen(c.Name));
    d[11] = c.Type;
    d[16] = char(c.Len);
    d[17] = char(c.Dec);
    out += d;
  }
  out += '\r';
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out += r < deleted.size() && deleted[r] ? '*' : ' ';
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const TCol& c = cols[i];
      std::string v = i < rows[r].size() ? rows[r][i] : std::string();
      if (c.Type == 'C' && codePage != 0xC9) v = CharToOem(v);
      if (v.size() > std::size_t(c.Len)) v.resize(std::size_t(c.Len));
      if (c.Type == 'N')
        out += std::string(std::size_t(c.Len) - v.size(), ' ') + v;
      else
        out += v + std::string(std::size_t(c.Len) - v.size(), ' ');
    }
  }
  out += '\x1a';
  app_test::WriteAll(path, out);
}

// The live records dbfread reads in the file, each as its columns' values joined by "|" (dates
// as YYYY-MM-DD, amounts as Python prints them).
std::vector<std::string> PeerRows(const AnsiString& path, const std::string& columns) {
  int status = 0;
  const std::string out = peer_witness::Run(
      std::string("PYTHONIOENCODING=utf-8 ") + peer_witness::kPython +
          " -c \"import dbfread,sys\ncols=sys.argv[2].split(',')\nfor r in dbfread.DBF(sys.argv[1]): "
          "print('|'.join(str(r[c]) for c in cols))\" " +
          peer_witness::Quoted(path) + " " + columns + " 2>&1",
      status);
  std::vector<std::string> lines = peer_witness::Lines(out);
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Two ways another program puts a backup in place of a file: copied over it (the same file
// rewritten) and written beside it and renamed over it (a new file under the name).
enum class TReplace { CopiedOver, RenamedOver };

void PutBackup(const AnsiString& reg, const std::string& bytes, TReplace how) {
  if (how == TReplace::CopiedOver) {
    FILE* f = std::fopen(U(reg).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  } else {
    const std::string tmp = U(reg) + ".restore";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_EQ(std::rename(tmp.c_str(), U(reg).c_str()), 0);
  }
}

constexpr const char* kSecondRegisterVar = "BR_EXPLORE7_REGISTER";
constexpr const char* kSecondSourceVar = "BR_EXPLORE7_SOURCE";

class Explore7Scenario : public OperatorTest {
 protected:
  // A register of `rows` rows in the folder "mail", as another month's register comes in; its
  // full name.
  AnsiString MailRegister(const char* name, int rows) {
    ForceDirectories(Dir.Path("mail"));
    const AnsiString file = Dir.Path(AnsiString("mail/") + name);
    reg_test::MakeRegisterFile(file, *DM, rows);
    return file;
  }
  int Count(TCustFrame* w) {
    return Ui<int>([&] { return w->dbMain->RecordCount(); });
  }
  // The rows the program's list holds, each as the columns' texts joined by "|".
  std::vector<std::string> ShownRows(TCustFrame* w, const std::vector<const char*>& columns) {
    return Ui<std::vector<std::string>>([&] {
      std::vector<std::string> out;
      TDataSet* t = w->dbMain;
      const int at = t->RecNo();
      t->DisableControls();
      for (t->First(); !t->Eof(); t->Next()) {
        std::string line;
        for (const char* c : columns) line += (line.empty() ? "" : "|") + U(t->FieldByName(c)->AsString());
        out.push_back(line);
      }
      t->SetRecNo(at);
      t->EnableControls();
      return out;
    });
  }
  // Row 1 of the register on the card, its surname typed over with «Сидорова», Ctrl+S.
  void TypeSurnameOnRowOne(TCustFrame* w) {
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 1));
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card");
    ClickAndType(w->eFNAME, "Сидорова");
  }
  void ReplacedWhileOpen(TReplace how) {
    const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
    const std::string backup = app_test::ReadAll(reg);
    TCustFrame* w = OpenRegister(reg);
    ASSERT_NE(w, nullptr);
    Operate([&] {
      UiDo([&] { PutBackup(reg, backup, how); });
      ASSERT_NO_FATAL_FAILURE(TypeSurnameOnRowOne(w));
      Key("ctrl+s");
      const std::string said = MessageIfAny();
      Shot("posted");
      if (how == TReplace::CopiedOver) {
        // The same file rewritten: the post lands in it.
        EXPECT_EQ(said, "");
        WaitUntil([&] { return !w->IsEditing(); }, "the card stays in edit");
        return;
      }
      // Another file under the name: whatever went through the old one would be lost.
      EXPECT_EQ(said, U(Format("Файл '%s' заменён или удалён другой программой, пока был открыт. Изменения в "
                               "него не записаны; закройте его и откройте снова."_a,
                               reg)));
      EXPECT_TRUE(Ui<bool>([&] { return w->IsEditing(); })) << "the refused edit was dropped";
      EXPECT_EQ(U(Ui<AnsiString>([&] { return w->eFNAME->Text(); })), "Сидорова") << "the typing was lost";
      Key("Return");
      WaitUntil([&] { return NoModalWindow(); }, "the message to close");
      // Given up, and the register opened again (Ctrl+O, its name typed): the same edit posts.
      Key("ctrl+c");
      WaitUntil([&] { return !w->IsEditing(); }, "the edit was not cancelled");
      Key("ctrl+Return");
      WaitUntil([&] { return w->GridShown(); }, "the list");
      Key("ctrl+o");
      WaitForWindow(A("Открыть"));
      EnterFileName(U(reg));
      TCustFrame* again = nullptr;
      WaitUntil(
          [&] {
            again = fmMain->CurrentFrame();
            return again && again->IsOpen() && again->GridShown() && NoModalWindow();
          },
          "the register opened again");
      ASSERT_NE(again, nullptr);
      ASSERT_NO_FATAL_FAILURE(TypeSurnameOnRowOne(again));
      Post(again, "the surname typed again");
    });
    EXPECT_EQ(PeerRows(reg, "LNAME"), (std::vector<std::string>{"Сидорова", "Фамилия2", "Фамилия3"}));
    EXPECT_EQ(StoredSurnames(reg), (std::vector<std::string>{"Сидорова", "Фамилия2", "Фамилия3"}));
  }
  // Starts the second copy (this program again, running only the test named `test`) with the
  // environment `vars`; its output goes to build/operator/explore7-second.log. Its process id.
  pid_t StartSecondCopy(const char* test, const std::vector<std::string>& vars) {
    return StartOtherCopy(test, "BR_EXPLORE7_", vars, BR_BINARY_DIR "/operator/explore7-second.log");
  }
};

// The rows of the hand-made file: LNAME C60, FNAME C10 (narrower than the register's), no MNAME,
// NOTE C20 (no such column in a register), SUM N10.2, BDATE D, RNUM N1.
const std::vector<TCol> kHandMadeColumns = {{"LNAME", 'C', 60}, {"FNAME", 'C', 10}, {"NOTE", 'C', 20},
                                            {"SUM", 'N', 10, 2}, {"BDATE", 'D', 8}, {"RNUM", 'N', 1}};

// ---- Adding from files -------------------------------------------------------------------------------------

// An allowance register of two rows. «Добавить из файла» of the register of February (three
// rows): «Добавлено записей: 3», five rows, the three copied whole (names, amounts, dates). Then a
// file another program wrote with a wider surname column, a narrower first-name column, no
// patronymic, a column registers do not have, a deleted row and Cyrillic text with «Ё» and «№»:
// the three live rows arrive once each, with their text and amounts, the deleted row does not.
TEST_F(Explore7Scenario, AddedFromAnotherMonthAndFromAHandMadeFileEachLiveRowArrivesOnceAndWhole) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  const AnsiString february = MailRegister("SOBES08020.dbf", 3);
  const AnsiString handMade = Dir.Path("mail/SOBES08021.dbf");
  WriteDbf(handMade, kHandMadeColumns,
           {{A("Римская-Корсакова"), A("Ёлка"), A("примечание"), "1234.56", "20071215", "2"},
            {A("Удалённая"), A("Нет"), "", "1.00", "20071215", "1"},
            {A("Щукина №5"), A("Юлия"), "", "99999.99", "20080101", "1"},
            {A("Ёжикова"), A("Эльза"), A("ещё"), "0.10", "", "1"}},
           {false, true, false, false});
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    AddFromFileByMenu(february);
    EXPECT_EQ(AddAgain().find("Записей, которые уже есть в реестре: 2 (из 3 в файле)."), 0u);
    EXPECT_EQ(Answer("Return"), "Добавлено записей: 3");
    EXPECT_EQ(Count(w), 5);
    Shot("february");
    AddFromFileByMenu(handMade);
    EXPECT_EQ(Answer("Return"), "Добавлено записей: 3\r\nЗаписей, помеченных в файле как удалённые, не добавлено: 1");
    EXPECT_EQ(Count(w), 8);
    EXPECT_EQ(ShownRows(w, {"LNAME", "FNAME", "SUM", "RNUM"}),
              (std::vector<std::string>{"Фамилия1|Мария|3255|1", "Фамилия2|Мария|3255|1", "Фамилия1|Мария|3255|1",
                                        "Фамилия2|Мария|3255|1", "Фамилия3|Мария|3255|1",
                                        "Римская-Корсакова|Ёлка|1234.56|2", "Щукина №5|Юлия|99999.99|1",
                                        "Ёжикова|Эльза|0.1|1"}));
    Shot("hand-made");
  });
  EXPECT_EQ(PeerRows(reg, "LNAME,FNAME,MNAME,SUM,BDATE,CHSDOC,DBEG"),
            (std::vector<std::string>{
                "Фамилия1|Мария|Петровна|3255.0|2007-12-15|123456|2008-01-01",
                "Фамилия2|Мария|Петровна|3255.0|2007-12-15|123456|2008-01-01",
                "Фамилия1|Мария|Петровна|3255.0|2007-12-15|123456|2008-01-01",
                "Фамилия2|Мария|Петровна|3255.0|2007-12-15|123456|2008-01-01",
                "Фамилия3|Мария|Петровна|3255.0|2007-12-15|123456|2008-01-01",
                "Римская-Корсакова|Ёлка||1234.56|2007-12-15||None",
                "Щукина №5|Юлия||99999.99|2008-01-01||None",
                "Ёжикова|Эльза||0.1|None||None",
            }));
}

// A file another program wrote in the Windows code page (its code-page byte 0xC9 says so), added
// to an allowance register: the surnames and first names arrive as the file holds them, not read
// as if they were in the registers' DOS page.
TEST_F(Explore7Scenario, AFileInTheWindowsCodePageAddsItsCyrillicTextWhole) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString windows = Dir.Path("mail/SOBES08025.dbf");
  WriteDbf(windows, {{"LNAME", 'C', 40}, {"FNAME", 'C', 40}, {"SUM", 'N', 12, 2}},
           {{A("Щукина-Ёлкина"), A("Юлия"), "100.25"}, {A("Эдуардова №2"), A("Ярослава"), "7.00"}}, {}, 0xC9);
  ASSERT_EQ(PeerRows(windows, "LNAME,FNAME"), (std::vector<std::string>{"Щукина-Ёлкина|Юлия", "Эдуардова №2|Ярослава"}));
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    AddFromFileByMenu(windows);
    EXPECT_EQ(Answer("Return"), "Добавлено записей: 2");
    EXPECT_EQ(ShownRows(w, {"LNAME", "FNAME"}),
              (std::vector<std::string>{"Фамилия1|Мария", "Щукина-Ёлкина|Юлия", "Эдуардова №2|Ярослава"}));
  });
  EXPECT_EQ(PeerRows(reg, "LNAME,FNAME,SUM"),
            (std::vector<std::string>{"Фамилия1|Мария|3255.0", "Щукина-Ёлкина|Юлия|100.25",
                                      "Эдуардова №2|Ярослава|7.0"}));
  EXPECT_EQ(PeerRows(windows, "LNAME"), (std::vector<std::string>{"Щукина-Ёлкина", "Эдуардова №2"}))
      << "the file added from changed";
}

// Files an allowance register cannot take whole, chosen in «Добавить из файла»: one whose
// second row has a surname longer than the register's column, one whose third row has words in
// its amount, a maternity register (rows without a child or a period), and the register's own
// file (every row twice). Each is refused in Russian, naming the file (and the row and column
// at fault); no row of it arrives, in the list or in the file. Then the register of February:
// its three rows arrive, once each.
TEST_F(Explore7Scenario, FilesTheRegisterCannotTakeWholeAddNothingAndSayWhy) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString longName = Dir.Path("mail/SOBES08023.dbf");
  WriteDbf(longName, {{"LNAME", 'C', 60}, {"FNAME", 'C', 10}, {"SUM", 'N', 10, 2}},
           {{A("Первая"), A("Анна"), "10.00"},
            {A("Константинопольская-Адрианопольская-Младшая"), A("Анна"), "20.00"},
            {A("Третья"), A("Анна"), "30.00"}});
  const AnsiString wordsInAmount = Dir.Path("mail/SOBES08024.dbf");
  WriteDbf(wordsInAmount, {{"LNAME", 'C', 40}, {"SUM", 'C', 10}},
           {{A("Первая"), "10.00"}, {A("Вторая"), "20.00"}, {A("Третья"), A("сто")}});
  const AnsiString maternity = MailRegister("MBENF08030.dbf", 1);
  const AnsiString february = MailRegister("SOBES08020.dbf", 3);
  const std::string before = app_test::ReadAll(reg);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  std::vector<std::string> said;
  Operate([&] {
    for (const AnsiString& file : {longName, wordsInAmount, maternity, reg}) {
      AddFromFileByMenu(file);
      said.push_back(Answer("Return"));
      Shot("refused");
      EXPECT_EQ(Count(w), 2) << U(file);
      EXPECT_TRUE(app_test::ReadAll(reg) == before) << U(file) << ": the register's file changed";
    }
    AddFromFileByMenu(february);
    EXPECT_EQ(AddAgain().find("Записей, которые уже есть в реестре: 2 (из 3 в файле)."), 0u);
    EXPECT_EQ(Answer("Return"), "Добавлено записей: 3");
    EXPECT_EQ(Count(w), 5);
  });
  ASSERT_EQ(said.size(), 4u);
  EXPECT_EQ(said[0], U(Format("Файл '%s', запись 2, поле LNAME = \"%s\": текст длиннее 40 знаков. Записи из "
                              "файла не добавлены."_a,
                              longName, A("Константинопольская-Адрианопольская-Младшая"))));
  EXPECT_EQ(said[1], U(Format("Файл '%s', запись 3, поле SUM = \"%s\": не число. Записи из файла не добавлены."_a,
                              wordsInAmount, A("сто"))));
  EXPECT_EQ(said[2], U(Format("Файл '%s' - реестр получателей материнских пособий: его записи не добавляются в "
                              "реестр получателей пособий до 1.5 лет."_a,
                              maternity)));
  EXPECT_EQ(said[3], U(Format("Файл '%s' - это сам открытый реестр: его записи в нём уже есть."_a, reg)));
  EXPECT_EQ(PeerRows(reg, "LNAME,SUM,DBEG"),
            (std::vector<std::string>{"Фамилия1|3255.0|2008-01-01", "Фамилия2|3255.0|2008-01-01",
                                      "Фамилия1|3255.0|2008-01-01", "Фамилия2|3255.0|2008-01-01",
                                      "Фамилия3|3255.0|2008-01-01"}));
}

// The rows of the big file added whole: thirty thousand, or five thousand under AddressSanitizer,
// which makes every row many times slower without changing what is tested.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kBigFileRows = 5000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kBigFileRows = 5000;
#else
constexpr int kBigFileRows = 30000;
#endif
#else
constexpr int kBigFileRows = 30000;
#endif

// Thirty thousand rows from a file: all arrive, once, within a time an operator waits.
TEST_F(Explore7Scenario, ThirtyThousandRowsFromAFileArriveOnceEach) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString big = Dir.Path("mail/SOBES08022.dbf");
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= kBigFileRows; ++i)
    rows.push_back({A("Большой") + std::to_string(i), A("Мария"), "10.50", "10.50", "1"});
  WriteDbf(big, {{"LNAME", 'C', 40}, {"FNAME", 'C', 40}, {"NOTE", 'C', 20}, {"SUM", 'N', 18, 2}, {"RNUM", 'N', 1}},
           rows);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  double seconds = 0;
  Operate([&] {
    const auto start = Clock::now();
    AddFromFileByMenu(big);
    EXPECT_EQ(U(WaitForMessage()), "Добавлено записей: " + std::to_string(kBigFileRows));
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Key("Return");
    EXPECT_EQ(Count(w), kBigFileRows + 1);
  });
  std::printf("%d rows added in %.1f s\n", kBigFileRows, seconds);
  const std::vector<std::string> peer = PeerRows(reg, "LNAME");
  ASSERT_EQ(peer.size(), std::size_t(kBigFileRows + 1));
  EXPECT_EQ(peer[1], "Большой1");
  EXPECT_EQ(peer[std::size_t(kBigFileRows)], "Большой" + std::to_string(kBigFileRows));
}

// The disk fills as the three rows of February are written into the register (in one block):
// the program says there is no room for the register's file, naming it, and that none of the
// file's rows was added; the list and the file (read by dbfread, dbfdump and OGR) hold the
// register's two rows as before, and no half row.
TEST_F(Explore7Scenario, TheDiskFillingWhileRowsAreAddedSaysSoAndAddsNone) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  const AnsiString february = MailRegister("SOBES08020.dbf", 3);
  TFaultyFileSystem disk;
  TScopedFileSystem scope(disk);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  std::string said;
  std::vector<std::string> shown;
  Operate([&] {
    UiDo([&] {
      TFaultyFileSystem::TFault full;
      full.Op = foWrite;
      full.PathPart = "SOBES08030.dbf";
      full.Skip = 0;  // the rows go to the file in one block, with one write
      full.Error = ERROR_DISK_FULL;
      full.PartialWrite = false;
      disk.AddFault(full);
    });
    AddFromFileByMenu(february);
    AddAgain();
    said = Answer("Return");
    shown = ShownRows(w, {"LNAME"});
    EXPECT_FALSE(Ui<bool>([&] { return w->IsEditing(); })) << "a half-copied row is left in edit";
  });
  EXPECT_EQ(said.find("Недостаточно места на диске для записи файла '" + U(reg) + "'."), 0u) << said;
  EXPECT_NE(said.find("Записи из файла не добавлены."), std::string::npos) << said;
  EXPECT_EQ(shown, (std::vector<std::string>{"Фамилия1", "Фамилия2"}));
  peer_witness::TPeerWitness witness(Dir.Path("witness"), {"LNAME"});
  std::vector<std::string> ansi;
  for (const std::string& e : shown) ansi.push_back(Utf8ToAnsi(e));
  witness.Expect(reg, ansi, "the register the disk filled under");
  EXPECT_EQ(witness.Check(), 0);
}

// ---- A register replaced while it is open ------------------------------------------------------------------

// A register of three rows, backed up and open; the backup put back by another program; the
// operator types a new surname over row 1 on the card and posts it. Copied over the file, the
// backup is the file the program has open, and the post lands in it. Renamed over it, the backup
// is another file: the post is refused in Russian, naming the file, the typing kept; the
// register opened again (Ctrl+O), the same edit lands in the file the name holds. The file is
// read alike by the program's table and by dbfread.
TEST_F(Explore7Scenario, ABackupCopiedOverTheOpenRegisterTakesThePost) { ReplacedWhileOpen(TReplace::CopiedOver); }
TEST_F(Explore7Scenario, ABackupRenamedOverTheOpenRegisterRefusesThePostUntilTheRegisterIsOpenedAgain) {
  ReplacedWhileOpen(TReplace::RenamedOver);
}

// ---- A register made read-only while it is open -----------------------------------------------------------

// The register's file made read-only while it is open (chmod, and the system refusing every
// write to it, as it does for an operator who is not its owner on a share): row 1's surname typed
// over and Ctrl+S, then the rows of February added from their file. Each is refused in Russian,
// naming the file; the card stays in edit with what was typed, nothing is added, the file is as
// it was. The rights given back, the same Ctrl+S posts the surname, and the rows arrive once.
TEST_F(Explore7Scenario, ARegisterMadeReadOnlyRefusesEditsNamingItAndTakesThemOnceTheRightsAreBack) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  const std::string before = app_test::ReadAll(reg);
  const AnsiString february = MailRegister("SOBES08020.dbf", 3);
  TFaultyFileSystem disk;
  TScopedFileSystem scope(disk);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  const auto readOnly = [&](bool on) {
    ASSERT_EQ(chmod(U(reg).c_str(), on ? 0444 : 0644), 0);
    if (!on) return disk.ClearFaults();
    TFaultyFileSystem::TFault denied;
    denied.Op = foWrite;
    denied.PathPart = "SOBES08030.dbf";
    denied.Error = ERROR_ACCESS_DENIED;
    denied.PartialWrite = false;
    disk.AddFault(denied);
  };
  const auto refused = [&](const char* what) {
    const std::string said = U(WaitForMessage());
    EXPECT_NE(said.find(U(reg)), std::string::npos) << what << ": " << said;
    EXPECT_EQ(said.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
              said.find(U(reg)) + 1)  // the first Latin letter is in the file's name
        << what << ": " << said;
    Shot(what);
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_TRUE(Ui<bool>([&] { return w->IsEditing(); })) << what << ": the edit was dropped";
  };
  Operate([&] {
    UiDo([&] { readOnly(true); });
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 1));
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card");
    ClickAndType(w->eFNAME, "Сидорова");
    Key("ctrl+s");
    refused("edit");
    EXPECT_EQ(U(Ui<AnsiString>([&] { return w->eFNAME->Text(); })), "Сидорова") << "the typing was lost";
    EXPECT_TRUE(app_test::ReadAll(reg) == before) << "the read-only file changed";
    UiDo([&] { readOnly(false); });
    Key("ctrl+s");
    WaitUntil([&] { return !w->IsEditing(); }, "the edit did not post");

    // Rows added from the register of February while the file is read-only: refused, nothing
    // added; the rights back, the three arrive once.
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list");
    UiDo([&] { readOnly(true); });
    AddFromFileByMenu(february);
    AddAgain();
    const std::string said = U(WaitForMessage());
    EXPECT_NE(said.find(U(reg)), std::string::npos) << said;
    Shot("add");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_EQ(Count(w), 2);
    UiDo([&] { readOnly(false); });
    AddFromFileByMenu(february);
    AddAgain();
    EXPECT_EQ(Answer("Return"), "Добавлено записей: 3");
    EXPECT_EQ(Count(w), 5);
  });
  const std::vector<std::string> rows = {"Сидорова|3255.0", "Фамилия2|3255.0", "Фамилия1|3255.0", "Фамилия2|3255.0",
                                         "Фамилия3|3255.0"};
  EXPECT_EQ(PeerRows(reg, "LNAME,SUM"), rows);
  EXPECT_EQ(StoredSurnames(reg),
            (std::vector<std::string>{"Сидорова", "Фамилия2", "Фамилия1", "Фамилия2", "Фамилия3"}));
}

// ---- A second copy killed in the middle of a long step ----------------------------------------------------

// The second copy: only when the first starts it. It opens the register it is told of and adds
// the rows of the file it is told of, as the operator does; the first copy kills it meanwhile.
class Explore7SecondCopy : public OperatorTest {
 protected:
  void SetUp() override {
    if (!std::getenv(kSecondRegisterVar)) GTEST_SKIP() << "the second copy of an Explore7 scenario";
    OperatorTest::SetUp();
  }
};

TEST_F(Explore7SecondCopy, AddsFromTheFileItIsToldOf) {
  const AnsiString reg = Utf8ToAnsi(std::getenv(kSecondRegisterVar));
  const AnsiString source = Utf8ToAnsi(std::getenv(kSecondSourceVar));
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    AddFromFileByMenu(source);
    WaitForMessage();
  });
}

// The second copy's other part: it opens the register it is told of, types «Pravka» over row 1's
// surname on the card and leaves it in edit, its window moved to the screen's corner; it says so
// by the file "<flag>.ready" and posts
// the edit (a click into the card and Ctrl+S) once the file "<flag>.go" is there.
TEST_F(Explore7SecondCopy, EditsTheRegisterItIsToldOfUntilToldToPost) {
  const AnsiString reg = Utf8ToAnsi(std::getenv(kSecondRegisterVar));
  const AnsiString flag = Utf8ToAnsi(std::getenv(kSecondSourceVar));
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 1));
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card");
    // Latin letters: after a long run of scenarios a newly connected X client may find the
    // Russian layout's letters on no key and no spare key free to put them on, and what this
    // copy types does not matter here.
    ClickAndType(w->eFNAME, "Pravka");
    WaitUntil([&] { return w->IsEditing(); }, "the edit did not begin");
    // Its window goes to the screen's corner, as an operator drags it aside, so that the first
    // copy's own window can be clicked.
    UiDo([] { fmMain->SetBounds(0, 0, fmMain->Width(), fmMain->Height()); });
    Settle();
    app_test::WriteAll(flag + ".ready", "");
    AwaitElsewhere([&] { return FileExists(flag + ".go"); }, "the first copy to say go");
    Click(w->eFNAME);
    WaitUntil([&] { return fmMain->Active() && w->eFNAME->Focused(); }, "the card again");
    Post(w, "the edit");
  });
}

// The number of records the header of the dBase file at `path` counts (-1 when unreadable).
int HeaderCount(const AnsiString& path) {
  FILE* f = std::fopen(U(path).c_str(), "rb");
  if (!f) return -1;
  unsigned char h[8] = {};
  const bool ok = std::fread(h, 1, 8, f) == 8;
  std::fclose(f);
  return ok ? int(h[4] | h[5] << 8 | h[6] << 16 | unsigned(h[7]) << 24) : -1;
}

// A register of two rows open in this copy; a second copy of the program opens it too and adds
// thirty thousand rows from a file, and is killed (SIGKILL) once a few thousand have been
// written. An add comes in whole or not at all: this copy reads the list again and shows the two
// rows only; the operator types a new surname over row 1 and posts it, and adds the register of
// February. The program started again, the register shows the same rows, and dbfread, dbfdump
// and OGR read the file alike.
TEST_F(Explore7Scenario, ASecondCopyKilledWhileAddingFromABigFileLeavesNoneOfItAndARegisterThisCopyWorksOn) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString big = Dir.Path("mail/SOBES08022.dbf");
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 30000; ++i) rows.push_back({A("Большой") + std::to_string(i), A("Мария"), "10.50", "1"});
  WriteDbf(big, {{"LNAME", 'C', 40}, {"FNAME", 'C', 40}, {"SUM", 'N', 18, 2}, {"RNUM", 'N', 1}}, rows);
  const AnsiString february = MailRegister("SOBES08020.dbf", 3);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  TToolButton* refresh = RefreshButton();
  ASSERT_NE(refresh, nullptr);
  int killedAt = -1;
  std::vector<std::string> shown;
  Operate([&] {
    const pid_t other = StartSecondCopy("Explore7SecondCopy.AddsFromTheFileItIsToldOf",
                                        {std::string(kSecondRegisterVar) + "=" + U(reg),
                                         std::string(kSecondSourceVar) + "=" + U(big)});
    ASSERT_GT(other, 0);
    const auto start = Clock::now();
    const auto end = start + WaitDeadline();
    while (HeaderCount(reg) < 3000 && Clock::now() < end) xinput::Sleep(2);
    if (HeaderCount(reg) < 3000) WaitRanOut(start);
    const child_process::TEnd killed = KillOtherCopy(other);
    killedAt = HeaderCount(reg);
    ASSERT_TRUE(killed.KilledBy(SIGKILL))
        << "the second copy " << killed << " before it was killed: see build/operator/explore7-second.log";
    ASSERT_GE(killedAt, 3000) << "the second copy did not add: see build/operator/explore7-second.log";
    ASSERT_LT(killedAt, 30002) << "the second copy ended before it was killed";
    // This copy again: its window brought forward, the list read again.
    Click(fmMain, Ui<int>([] { return fmMain->ClientWidth() - 3; }), Ui<int>([] { return fmMain->ClientHeight() - 3; }));
    WaitUntil([] { return fmMain->Active(); }, "this copy's window");
    Click(refresh);
    shown = ShownRows(w, {"LNAME"});
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 1));
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card");
    ClickAndType(w->eFNAME, "Сидорова");
    Post(w, "the surname");
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list");
    AddFromFileByMenu(february);
    AddAgain();
    EXPECT_EQ(Answer("Return"), "Добавлено записей: 3");
  });
  std::printf("killed with %d records counted\n", killedAt);
  // The rows the list showed: the two, none of the killed add.
  EXPECT_EQ(shown, (std::vector<std::string>{"Фамилия1", "Фамилия2"}));
  std::vector<std::string> expected = shown;
  expected[0] = "Сидорова";
  for (const char* s : {"Фамилия1", "Фамилия2", "Фамилия3"}) expected.push_back(s);
  ASSERT_TRUE(RestartProgram());
  TCustFrame* again = OpenRegister(reg);
  ASSERT_NE(again, nullptr);
  std::vector<std::string> reopened;
  Operate([&] { reopened = ShownRows(again, {"LNAME"}); });
  EXPECT_TRUE(reopened == expected) << "the reopened register shows " << reopened.size() << " rows, "
                                    << expected.size() << " expected";
  // The witnesses compare text in code page 1251.
  std::vector<std::string> expectedAnsi;
  for (const std::string& e : expected) expectedAnsi.push_back(Utf8ToAnsi(e));
  peer_witness::TPeerWitness witness(Dir.Path("witness"), {"LNAME"});
  witness.Expect(reg, expectedAnsi, "the register after the kill");
  EXPECT_EQ(witness.Check(), 0);
}

// The register of February open in a second copy of the program, its row 1 being edited there
// («Pravka» typed, not posted): «Добавить из файла» of it in this copy takes its three rows as
// the file holds them, once each. The other copy then posts its edit: the file of February has
// it, and this register keeps what it took.
TEST_F(Explore7Scenario, AddedFromAFileAnotherCopyIsEditingTakesTheRowsAsTheFileHoldsThem) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  const AnsiString february = MailRegister("SOBES08020.dbf", 3);
  const AnsiString flag = Dir.Path("mail/other");
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    const pid_t other = StartSecondCopy("Explore7SecondCopy.EditsTheRegisterItIsToldOfUntilToldToPost",
                                        {std::string(kSecondRegisterVar) + "=" + U(february),
                                         std::string(kSecondSourceVar) + "=" + U(flag)});
    ASSERT_GT(other, 0);
    AwaitElsewhere([&] { return FileExists(flag + ".ready"); },
                   "the other copy to begin its edit: see build/operator/explore7-second.log");
    Click(fmMain, Ui<int>([] { return fmMain->ClientWidth() - 3; }), Ui<int>([] { return fmMain->ClientHeight() - 3; }));
    WaitUntil([] { return fmMain->Active(); }, "this copy's window");
    AddFromFileByMenu(february);
    AddAgain();
    EXPECT_EQ(Answer("Return"), "Добавлено записей: 3");
    Shot("added");
    app_test::WriteAll(flag + ".go", "");
    EXPECT_EQ(WaitForOtherCopy(other), child_process::EndedWith(0))
        << "the other copy: see build/operator/explore7-second.log";
    EXPECT_EQ(ShownRows(w, {"LNAME"}), (std::vector<std::string>{"Фамилия1", "Фамилия1", "Фамилия2", "Фамилия3"}));
  });
  EXPECT_EQ(PeerRows(february, "LNAME"), (std::vector<std::string>{"Pravka", "Фамилия2", "Фамилия3"}));
  EXPECT_EQ(PeerRows(reg, "LNAME,FNAME,SUM"),
            (std::vector<std::string>{"Фамилия1|Мария|3255.0", "Фамилия1|Мария|3255.0", "Фамилия2|Мария|3255.0",
                                      "Фамилия3|Мария|3255.0"}));
}

}  // namespace
}  // namespace op_test
