// «Добавить из файла» of a large file or document: once it has taken a second its progress window
// shows how many of the file's records are checked and then added; its button «Остановить» stops
// the add, which leaves none of its rows (also those already written, flagged deleted) and says
// so; and a colleague who holds the register longer than an append waits for it does not fail the
// add: it waits its turn, its window painted.
#include <atomic>
#include <cstdlib>
#include <thread>

#include "framework/base/Leftovers.h"
#include "registers/uAddOnce.h"
#include "registers/uReadProgress.h"
#include "registers/window_tests/WindowFixture.h"
#include "reports/FR_progr.h"
#include "storage/DbfFile.h"
#include "storage/tests/PeerWitness.h"

using namespace win_test;

namespace {

using Clock = std::chrono::steady_clock;

// The add's progress window showing now, or nullptr.
TfrProgressForm* ShownProgress() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* f = dynamic_cast<TfrProgressForm*>(Screen->Forms(i));
        f && f->Visible() && f->Caption() == "Добавление записей"_a)
      return f;
  return nullptr;
}

// The rows the window says are added, or -1 while it says something else.
int AddedShown(TfrProgressForm* f) {
  const AnsiString line = f->Label2->Caption(), start = "Добавлено записей: "_a;
  return line.rfind(start, 0) == 0 ? std::atoi(line.c_str() + start.size()) : -1;
}

class AddProgressTest : public WindowTest {
 protected:
  ~AddProgressTest() override { SetReadProgressClock(nullptr); }

  // An allowance file of `rows` valid rows, surnames `prefix`1, `prefix`2, ...
  AnsiString MakeRows(const char* name, const std::string& prefix, int rows) {
    std::vector<std::string> names;
    for (int i = 1; i <= rows; ++i) names.push_back(prefix + std::to_string(i));
    std::vector<TAllowanceRow> made;
    for (const std::string& n : names) made.emplace_back(n.c_str());
    return MakeAllowance(name, made);
  }
  // The files beside the register other than the register itself.
  std::vector<AnsiString> Beside(const AnsiString& path) {
    std::vector<AnsiString> names, out;
    FileSystem().ListDirectory(ExtractFilePath(path), names);
    for (const AnsiString& n : names)
      if (n.rfind(ExtractFileName(path) + ".", 0) == 0) out.push_back(n);
    return out;
  }
  // A clock of the progress windows that runs 50 ms a reading, and what the window showed at
  // each reading; `atEach` runs at each reading once the window shows.
  void FastClock(std::function<void(TfrProgressForm*)> atEach = {}) {
    SetReadProgressClock([this, atEach, now = Clock::now()]() mutable {
      now += std::chrono::milliseconds(50);
      if (TfrProgressForm* f = ShownProgress()) {
        if (Seen.empty() || Seen.back() != f->Label2->Caption()) Seen.push_back(f->Label2->Caption());
        if (atEach) atEach(f);
      }
      return now;
    });
  }
  // Whether a line the window showed begins with `start`.
  bool ShowedLine(const AnsiString& start) const {
    for (const AnsiString& s : Seen)
      if (s.rfind(start, 0) == 0) return true;
    return false;
  }
  std::vector<AnsiString> Seen;
};

TEST_F(AddProgressTest, TheWindowCountsTheRowsAndItsButtonStopsTheAddWhichLeavesNoneOfItsRows) {
  constexpr int kRows = 1200;
  const AnsiString reg = MakeAllowance("SOBES08100.dbf", {{"Сидорова"}});
  const AnsiString source = MakeRows("SOBES08090.dbf", "Гусева", kRows);
  TFrmT1* w = OpenAllowance(reg);
  const std::size_t before = app_test::ReadAll(reg).size();
  // Stopped once 700 rows are added: the first block of them is in the file by then.
  std::uint32_t counted = 0;
  FastClock([&](TfrProgressForm* f) {
    if (AddedShown(f) >= 700 && f->Button1->Caption() == "Остановить"_a) {
      AnsiString bytes;
      if (ReadFileContents(reg, bytes) && bytes.size() >= 8)
        counted = dbf::GetU32(reinterpret_cast<const Byte*>(bytes.data()) + 4);
      f->Button1->Click();
    }
  });
  w->AddFromFile(source);
  EXPECT_TRUE(ShowedLine(Format("Проверено записей файла: %d из %d"_a, kRows, kRows))) << Seen.size();
  EXPECT_TRUE(ShowedLine("Добавлено записей: "_a));
  EXPECT_GE(counted, std::uint32_t(1 + kHeldBlockRecords))
      << "no block of the add was written before the stop";
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{AddStoppedMessage()});
  EXPECT_EQ(ShownProgress(), nullptr);
  EXPECT_EQ(StoredSurnames(reg), std::vector<AnsiString>{"Сидорова"_a});
  EXPECT_EQ(w->dbMain->RecordCount(), 1);
  EXPECT_EQ(app_test::ReadAll(reg).size(), before) << "the stopped add's room was not given back";
  EXPECT_TRUE(Beside(reg).empty()) << AnsiToUtf8(Beside(reg)[0]);
  const std::string live = peer_witness::LiveByDbfread(reg, "LNAME");
  EXPECT_EQ(std::count(live.begin(), live.end(), '\n'), 1) << live.substr(0, 200);

  // Not stopped, the same file comes in whole, with no question.
  Boxes.Clear();
  Seen.clear();
  FastClock();
  w->AddFromFile(source);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{Format("Добавлено записей: %d"_a, kRows)});
  EXPECT_TRUE(ShowedLine("Добавлено записей: "_a));
  EXPECT_EQ(StoredSurnames(reg).size(), std::size_t(1 + kRows));
  EXPECT_EQ(w->dbMain->RecordCount(), 1 + kRows);
}

// The file service of a disk that fills while the add writes to the register: its second block
// and every write of a block after it are refused as a full disk refuses them, half written.
class TFillsUp : public TPosixFileSystem {
 public:
  int Write(THandle handle, const void* buffer, int count) override {
    if (count > 10000 && ++FBlocks >= 2) {
      TPosixFileSystem::Write(handle, buffer, count / 2);
      SetLastError(ERROR_DISK_FULL);
      return -1;
    }
    return TPosixFileSystem::Write(handle, buffer, count);
  }

 private:
  int FBlocks = 0;
};

// An add the disk's filling up fails gives its room back: the register's file is as long as
// before, and the operator is told that nothing was added. An add stopped after a colleague's
// record came in behind its first block leaves that block, deleted, and says how many records it
// left and that a pack removes them; what came after the colleague's record goes.
TEST_F(AddProgressTest, AFailedOrStoppedAddGivesItsRoomBackOrSaysWhatItLeftForAPack) {
  constexpr int kRows = 1200;
  const AnsiString reg = MakeAllowance("SOBES08100.dbf", {{"Сидорова"}});
  const AnsiString source = MakeRows("SOBES08090.dbf", "Гусева", kRows);
  TFrmT1* w = OpenAllowance(reg);
  const std::string before = app_test::ReadAll(reg);
  AnsiString failure;
  {
    TFillsUp full;
    TScopedFileSystem scope(full);
    try {
      w->AddFromFile(source);
    } catch (const Exception& e) {
      failure = e.Message();
    }
  }
  EXPECT_EQ(failure.rfind("Недостаточно места на диске для записи файла '"_a + reg + "'."_a, 0), 0u)
      << AnsiToUtf8(failure);
  EXPECT_NE(failure.find("\nЗаписи из файла не добавлены."_a), AnsiString::npos) << AnsiToUtf8(failure);
  EXPECT_EQ(failure.find(LeftDeletedNote(1).substr(0, 20)), AnsiString::npos) << AnsiToUtf8(failure);
  EXPECT_EQ(app_test::ReadAll(reg), before) << "the failed add's room was not given back";
  EXPECT_EQ(StoredSurnames(reg), std::vector<AnsiString>{"Сидорова"_a});

  // A colleague's record after the first block, then the stop.
  bool colleague = false;
  FastClock([&](TfrProgressForm* f) {
    const int added = AddedShown(f);
    if (added >= 600 && !colleague) {
      colleague = true;
      dbf::TDbfFile file;
      file.Open(reg, false, false);
      const dbf::TLayout layout = file.ReadLayout();
      std::vector<Byte> record(std::size_t(layout.RecordSize));
      ASSERT_TRUE(file.ReadRecord(layout, 0, record.data()));
      dbf::THeader header;
      file.Append(layout, record.data(), header);
    }
    if (added >= 1100 && f->Button1->Caption() == "Остановить"_a) f->Button1->Click();
  });
  w->AddFromFile(source);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{AddStoppedMessage(kHeldBlockRecords)});
  EXPECT_NE(AnsiToUtf8(AddStoppedMessage(kHeldBlockRecords))
                .find("Записи этого добавления остались в файле реестра удалёнными: 500."),
            std::string::npos);
  EXPECT_NE(AnsiToUtf8(AddStoppedMessage(kHeldBlockRecords)).find("«Упаковка таблицы» в меню «Сервис»"),
            std::string::npos);
  EXPECT_EQ(StoredSurnames(reg), (std::vector<AnsiString>{"Сидорова"_a, "Сидорова"_a}));
  EXPECT_EQ(app_test::ReadAll(reg).size(),
            before.size() + std::size_t(kHeldBlockRecords + 1) * std::size_t(w->dbMain->FileLayout().RecordSize));
}

// A document of many records for the maternity register, stopped part way: none of it comes in.
TEST_F(AddProgressTest, AStoppedDocumentAddsNoneOfItsRecords) {
  const AnsiString reg = MakeMaternity("MBENF08101.dbf", {});
  auto w = OpenMaternity(reg);
  std::string text =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<?MBENEFIT FROM=\"x\" TO=\"y\" NUM=\"1\"?>\r\n"
      "<MATERNITY_BENEFIT>\r\n";
  for (int i = 1; i <= 900; ++i)
    text += "<BENEFIT1 LNAME=\"Иванова" + std::to_string(i) +
            "\" SUM=\"100,50\" RNUM=\"1\" DATE=\"2008-10-01\"/>\r\n";
  text += "</MATERNITY_BENEFIT>\r\n";
  const AnsiString doc = Program.Path("doc.xml");
  app_test::WriteAll(doc, Utf8ToAnsi(text));
  FastClock([](TfrProgressForm* f) {
    if (AddedShown(f) >= 600) f->Button1->Click();
  });
  w[0]->AddFromFile(doc);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{AddStoppedMessage()});
  EXPECT_TRUE(StoredSurnames(reg).empty());
  EXPECT_EQ(w[0]->dbMain->RecordCount(), 0);
  EXPECT_TRUE(Beside(reg).empty());
}

// Another copy holds the register's header longer than an append waits for it (kHeaderWait): the
// add waits its turn, its progress window shown meanwhile, and comes in whole.
TEST_F(AddProgressTest, AnAddWaitsForAColleagueWhoHoldsTheRegisterLongerThanAnAppendWould) {
  constexpr int kRows = kHeldBlockRecords + 100;
  const AnsiString reg = MakeAllowance("SOBES08100.dbf", {{"Сидорова"}});
  const AnsiString source = MakeRows("SOBES08090.dbf", "Гусева", kRows);
  TFrmT1* w = OpenAllowance(reg);
  const THandle colleague = FileOpen(reg, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(colleague, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(FileSystem().Lock(colleague, 0, dbf::kHeaderSize, true, false));
  std::atomic<bool> held{true};
  std::thread letGo([&] {
    std::this_thread::sleep_for(dbf::kHeaderWait + std::chrono::seconds(2));
    FileSystem().Unlock(colleague, 0, dbf::kHeaderSize);
    held = false;
  });
  bool shownWhileHeld = false;
  SetReadProgressClock([&] {
    if (held && ShownProgress()) shownWhileHeld = true;
    return Clock::now();
  });
  AnsiString failure;
  try {
    w->AddFromFile(source);
  } catch (const Exception& e) {
    failure = e.Message();
  }
  letGo.join();
  FileClose(colleague);
  EXPECT_TRUE(failure.empty()) << AnsiToUtf8(failure);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{Format("Добавлено записей: %d"_a, kRows)});
  EXPECT_TRUE(shownWhileHeld) << "no progress window while the add waited";
  EXPECT_EQ(StoredSurnames(reg).size(), std::size_t(1 + kRows));
}

}  // namespace
