// «Добавить из файла» of one file into one register by two copies of the program at once (two
// processes, on a local folder and on a Samba share reached through two mounts, as two
// workstations): one add comes in, the other waits for it, finds its rows in the register and
// asks; answered «Нет», the register holds the file's rows once. A window's add that meets another
// add into its register waits, its progress window saying so, compares with what the other added,
// and is stopped by its button while it waits.
#include <poll.h>
#include <unistd.h>

#include <fstream>

#include "framework/base/tests/AnyShare.h"
#include "framework/base/tests/ChildProcess.h"
#include "registers/uAddOnce.h"
#include "registers/uReadProgress.h"
#include "registers/window_tests/WindowFixture.h"
#include "reports/FR_progr.h"
#include "storage/AddJournal.h"
#include "storage/DbfFile.h"

using namespace win_test;

namespace {

constexpr int kFileRows = 20000;
const AnsiString kWaitLine = "Другой пользователь добавляет записи в этот реестр"_a;

// The add's progress window showing now, or nullptr.
TfrProgressForm* ShownProgress() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* f = dynamic_cast<TfrProgressForm*>(Screen->Forms(i));
        f && f->Visible() && f->Caption() == "Добавление записей"_a)
      return f;
  return nullptr;
}

class AddAtOnceTest : public WindowTest {
 protected:
  ~AddAtOnceTest() override { SetReadProgressClock(nullptr); }

  // An allowance file of `rows` valid rows (surnames `prefix`1, ...), written as one add.
  AnsiString MakeRows(const char* name, const std::string& prefix, int rows) {
    const AnsiString path = DbFile(name);
    CreateRegisterFile(path, 1, *Dm);
    TComponent owner(nullptr);
    auto* table = new TmDbfTable(&owner);
    TRegRulesT1 rules(&owner, table, *Dm);
    rules.BindTableEvents();
    rules.SetFileName(path);
    rules.SetPasting(true);
    table->SetTableName(path);
    table->Open();
    table->HoldAppends();
    for (int i = 1; i <= rows; ++i) {
      table->Append();
      reg_test::FillAllowance(rules.Fields(), (prefix + std::to_string(i)).c_str());
      table->Post();
    }
    table->MakeHeldAppendsLive();
    table->Close();
    return path;
  }

  // A copy of the program in a process of its own: opens the register at `reg`, says so through
  // `ready`, waits for the word through `go`, adds `source`, every question answered as its
  // default button answers it («Нет»), and writes what it was told to `log`, one message a line.
  pid_t StartAdd(const AnsiString& reg, const AnsiString& source, int ready, int go, const std::string& log) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    std::string said;
    try {
      TComponent owner(nullptr);
      auto* w = new TFrmT1(&owner);
      w->OpenRegister(reg);
      char byte = 0;
      if (write(ready, "+", 1) != 1 || read(go, &byte, 1) != 1) _exit(3);
      w->AddFromFile(source);
    } catch (const Exception& e) {
      said = "raised " + AnsiToUtf8(e.Message()) + "\n";
    }
    for (const auto& c : Boxes.Calls()) said += AnsiToUtf8(c.Text) + "\n";
    std::ofstream(log) << said;
    _exit(0);
  }

  // Two copies adding `source` to the register, reached as `first` and `second`, at one moment;
  // what each was told.
  std::pair<std::string, std::string> AddAtOnce(const AnsiString& first, const AnsiString& second,
                                                const AnsiString& source) {
    int ready[2], go[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(go), 0);
    const std::string logs[2] = {AnsiToUtf8(Program.Path("first.log")), AnsiToUtf8(Program.Path("second.log"))};
    const pid_t a = StartAdd(first, source, ready[1], go[0], logs[0]);
    const pid_t b = StartAdd(second, source, ready[1], go[0], logs[1]);
    char byte = 0;
    for (int i = 0; i < 2; ++i) {
      pollfd p{ready[0], POLLIN, 0};
      EXPECT_EQ(poll(&p, 1, 120000), 1) << "a copy did not open the register";
      EXPECT_EQ(read(ready[0], &byte, 1), 1);
    }
    EXPECT_EQ(write(go[1], "++", 2), 2);
    EXPECT_EQ(child_process::Wait(a), child_process::EndedWith(0));
    EXPECT_EQ(child_process::Wait(b), child_process::EndedWith(0));
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    const auto text = [](const std::string& path) {
      std::ifstream in(path);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    return {text(logs[0]), text(logs[1])};
  }

  // Checks what two adds of the file at once told and left: one added every row, the other asked
  // about all of them and added none; the register holds its row and the file's, once.
  void ExpectAddedOnce(const std::pair<std::string, std::string>& told, const AnsiString& reg) {
    const std::string added = "Добавлено записей: " + std::to_string(kFileRows) + "\n";
    const std::string asked = "Записей, которые уже есть в реестре: " + std::to_string(kFileRows) + " (из " +
                              std::to_string(kFileRows) + " в файле).";
    const std::string none = "Добавлено записей: 0\r\nНе добавлено записей, которые уже есть в реестре: " +
                             std::to_string(kFileRows) + "\n";
    const bool firstAdded = told.first == added;
    const std::string& other = firstAdded ? told.second : told.first;
    EXPECT_TRUE(firstAdded || told.second == added) << told.first << "---\n" << told.second;
    EXPECT_EQ(other.rfind(asked, 0), 0u) << other;
    EXPECT_NE(other.find(none), std::string::npos) << other;
    EXPECT_EQ(StoredSurnames(reg).size(), std::size_t(1 + kFileRows)) << "the rows added twice";
  }
};

TEST_F(AddAtOnceTest, TwoCopiesAddingOneFileAtOnceAddItsRowsOnceAndTheSecondAsks) {
  const AnsiString reg = MakeAllowance("SOBES08100.dbf", {{"Сидорова"}});
  const AnsiString source = MakeRows("SOBES08090.dbf", "Гусева", kFileRows);
  ExpectAddedOnce(AddAtOnce(reg, reg, source), reg);
}

class AddAtOnceShareTest : public AddAtOnceTest {};

TEST_F(AddAtOnceShareTest, TwoWorkstationsAddingOneFileAtOnceThroughASambaShareAddItsRowsOnce) {
  share_test::TAnyShare share(share_test::TShareKind::Samba, 2);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString local = MakeAllowance("SOBES08100.dbf", {{"Сидорова"}});
  ASSERT_TRUE(CopyFile(local, share.Folder(0) + "SOBES08101.dbf", false));
  const AnsiString source = MakeRows("SOBES08090.dbf", "Гусева", kFileRows);
  ExpectAddedOnce(AddAtOnce(share.Folder(0) + "SOBES08101.dbf", share.Folder(1) + "SOBES08101.dbf", source),
                  share.Folder(0) + "SOBES08101.dbf");
}

// Another add holds the register (its claim, as another window or copy holds it while it checks,
// asks and adds): the window's add waits, its progress window saying that another user adds
// records to this register; that add's rows come in meanwhile and the claim goes; the add then
// finds them in the register and asks, and «Нет» adds none of them. Stopped by its button while
// it waits, an add adds nothing and says so.
TEST_F(AddAtOnceTest, AnAddWaitsForAnotherAddIntoItsRegisterSayingSoAndComparesWithWhatItAdded) {
  constexpr int kRows = 30;
  const AnsiString reg = MakeAllowance("SOBES08100.dbf", {{"Сидорова"}});
  const AnsiString source = MakeRows("SOBES08090.dbf", "Гусева", kRows);
  TFrmT1* w = OpenAllowance(reg);
  auto other = std::make_unique<dbf::TAddClaim>(reg, nullptr);
  // The other add's rows: the file's records as they are, put live into the register.
  const auto otherAdds = [&] {
    dbf::TDbfFile from, to;
    from.Open(source, true, false);
    to.Open(reg, false, false);
    const dbf::TLayout layout = from.ReadLayout(), target = to.ReadLayout();
    ASSERT_EQ(layout.RecordSize, target.RecordSize);
    std::vector<Byte> record(std::size_t(layout.RecordSize));
    for (std::uint32_t n = 0; n < layout.Header.RecordCount(); ++n) {
      ASSERT_TRUE(from.ReadRecord(layout, n, record.data()));
      dbf::THeader header;
      to.Append(target, record.data(), header);
    }
  };
  std::vector<AnsiString> seen;
  SetReadProgressClock([&, now = std::chrono::steady_clock::now()]() mutable {
    now += std::chrono::milliseconds(50);
    if (TfrProgressForm* f = ShownProgress()) {
      const AnsiString line = f->Label2->Caption();
      if (seen.empty() || seen.back() != line) seen.push_back(line);
      if (other && line.rfind(kWaitLine, 0) == 0) {
        otherAdds();
        other.reset();
      }
    }
    return now;
  });
  Boxes.Answer(IDNO);
  w->AddFromFile(source);
  ASSERT_FALSE(seen.empty()) << "no progress window while the add waited";
  EXPECT_EQ(seen.front(), kWaitLine + ". Добавление продолжится, когда он закончит."_a);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0].rfind(Format("Записей, которые уже есть в реестре: %d (из %d в файле)."_a, kRows, kRows), 0),
            0u)
      << AnsiToUtf8(BoxTexts()[0]);
  EXPECT_EQ(BoxTexts()[1],
            Format("Добавлено записей: 0\r\nНе добавлено записей, которые уже есть в реестре: %d"_a, kRows));
  EXPECT_EQ(StoredSurnames(reg).size(), std::size_t(1 + kRows));

  // Stopped while it waits.
  Boxes.Clear();
  seen.clear();
  other = std::make_unique<dbf::TAddClaim>(reg, nullptr);
  SetReadProgressClock([&, now = std::chrono::steady_clock::now()]() mutable {
    now += std::chrono::milliseconds(50);
    if (TfrProgressForm* f = ShownProgress(); f && f->Label2->Caption().rfind(kWaitLine, 0) == 0) {
      seen.push_back(f->Label2->Caption());
      f->Button1->Click();
    }
    return now;
  });
  w->AddFromFile(source);
  EXPECT_FALSE(seen.empty());
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{AddStoppedMessage()});
  EXPECT_EQ(ShownProgress(), nullptr);
  EXPECT_EQ(StoredSurnames(reg).size(), std::size_t(1 + kRows));
  other.reset();
}

}  // namespace
