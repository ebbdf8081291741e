// A register read slowly (a share that answers each read late): opening, rereading and exporting
// it show the progress window once the reading has taken about a second, with the records read so
// far, and the window goes when the operation ends; a register read at once shows none.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "framework/base/tests/ErrorText.h"
#include "framework/ui/Timer.h"
#include "registers/uReadProgress.h"
#include "registers/window_tests/WindowFixture.h"
#include "reports/FR_progr.h"

using namespace win_test;

namespace {

// The progress window showing now, or nullptr.
TfrProgressForm* ShownProgress() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* f = dynamic_cast<TfrProgressForm*>(Screen->Forms(i)); f && f->Visible()) return f;
  return nullptr;
}

// A share mounted with direct I/O (nothing mapped) whose every read takes `cost` on the clock the
// progress is timed by; what the progress window showed during the reads is kept.
class TSlowShare : public TFaultyFileSystem {
 public:
  explicit TSlowShare(std::chrono::milliseconds cost) : FCost(cost) {
    RefuseMapping = true;
    FPrevious = SetReadProgressClock([this] { return FNow; });
  }
  ~TSlowShare() override { SetReadProgressClock(FPrevious); }
  int Read(THandle handle, void* buffer, int count) override {
    FNow += FCost;
    if (TfrProgressForm* f = ShownProgress())
      Seen.push_back(f->Caption() + " | " + f->Label1->Caption() + " | " + f->Label2->Caption());
    return TFaultyFileSystem::Read(handle, buffer, count);
  }
  std::vector<AnsiString> Seen;

 private:
  std::chrono::milliseconds FCost;
  std::chrono::steady_clock::time_point FNow = std::chrono::steady_clock::now();
  TReadProgressClock FPrevious;
};

class ReadProgressTest : public WindowTest {
 public:
  ReadProgressTest() {
    ForceDirectories(Program.Path("OUT"));
    // No archiver on the PATH: the export copies its file under the chosen name.
    if (const char* p = std::getenv("PATH")) FOldPath = p;
    setenv("PATH", AnsiToUtf8(PathDir.Path()).c_str(), 1);
  }
  ~ReadProgressTest() override { setenv("PATH", FOldPath.c_str(), 1); }

  // A register of 3,000 rows, half of them register 1.
  AnsiString MakeLong(const char* name) {
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back("Фамилия" + std::to_string(10000 + i));
    std::vector<TAllowanceRow> rows;
    for (std::size_t i = 0; i < names.size(); ++i) rows.emplace_back(names[i].c_str(), 1 + int(i % 2));
    return MakeAllowance(name, rows);
  }

  // Register 1 exported by the window into "OUT/<archive>"; what the export said.
  AnsiString ExportInto(TFrmT1* w, const char* archive) {
    AnswerExport(1);
    Files.Choose({Program.Path(AnsiString("OUT/") + archive)});
    const AnsiString said = ErrorText([&] { w->ExportToDiskette(); });
    uitest::FreeModalTimers();
    return said;
  }

  static bool AnyHas(const std::vector<AnsiString>& seen, const char* part) {
    for (const AnsiString& s : seen)
      if (s.find(Utf8ToAnsi(part)) != AnsiString::npos) return true;
    return false;
  }

  TTempDirectory PathDir{"path"};
  std::string FOldPath;
};

}  // namespace

TEST_F(ReadProgressTest, ASlowOpeningRereadingAndExportShowTheirProgressUntilTheyEnd) {
  const AnsiString path = MakeLong("SOBES08050.dbf");
  TSlowShare share(std::chrono::milliseconds(500));
  TScopedFileSystem scope(share);
  TFrmT1* w = OpenAllowance(path);
  ASSERT_EQ(w->dbMain->RecordCount(), 3000);
  EXPECT_TRUE(AnyHas(share.Seen, "Открытие реестра | SOBES08050.dbf | Прочитано записей: 1024 из 3000"))
      << "no progress while the register opened slowly";
  EXPECT_EQ(ShownProgress(), nullptr) << "the progress window stays after the opening";

  share.Seen.clear();
  w->RefreshRegister();
  EXPECT_TRUE(AnyHas(share.Seen, "Чтение реестра | SOBES08050.dbf | Прочитано записей: "));
  EXPECT_EQ(ShownProgress(), nullptr);

  share.Seen.clear();
  EXPECT_EQ(ExportInto(w, "SOBES08051.rar"), "(no error)");
  EXPECT_EQ(w->ExportCount(), 1500);
  EXPECT_TRUE(AnyHas(share.Seen, "Экспорт реестра | SOBES08050.dbf | Прочитано записей: "));
  EXPECT_EQ(ShownProgress(), nullptr);
  // The window works on: its list takes the keys again.
  EXPECT_FALSE(w->dbMain->ControlsDisabled());
  w->dbMain->Close();
}

TEST_F(ReadProgressTest, ARegisterReadAtOnceShowsNoProgress) {
  const AnsiString path = MakeLong("SOBES08052.dbf");
  TSlowShare share(std::chrono::milliseconds(0));
  TScopedFileSystem scope(share);
  TFrmT1* w = OpenAllowance(path);
  ASSERT_EQ(w->dbMain->RecordCount(), 3000);
  w->RefreshRegister();
  EXPECT_EQ(share.Seen, std::vector<AnsiString>());
  EXPECT_EQ(ShownProgress(), nullptr);
  w->dbMain->Close();
}

// The archiver packing a large register runs for seconds after the rows are read: the progress
// window shows once the export has taken a second and is painted while the archiver runs (the
// program's events are handled meanwhile, a timer's included); before, the program stood still
// with no window until the archiver ended.
TEST_F(ReadProgressTest, AnArchiverThatRunsLongKeepsTheExportsProgressShownAndPainted) {
  const AnsiString path = MakeLong("SOBES08053.dbf");
  const std::string rar = AnsiToUtf8(PathDir.Path()) + "/rar";
  std::ofstream(rar) << "#!/bin/sh\n/bin/sleep 1.6\n/bin/cp \"$4\" \"$3\"\n";
  chmod(rar.c_str(), 0755);
  TFrmT1* w = OpenAllowance(path);
  std::vector<AnsiString> seen;
  TTimer timer(nullptr);
  timer.SetInterval(100);
  timer.OnTimer = [&](TObject*) {
    if (TfrProgressForm* f = ShownProgress()) seen.push_back(f->Caption() + " | " + f->Label2->Caption());
  };
  timer.SetEnabled(true);
  EXPECT_EQ(ExportInto(w, "SOBES08054.rar"), "(no error)");
  timer.SetEnabled(false);
  EXPECT_TRUE(FileExists(Program.Path("OUT/SOBES08054.rar")));
  EXPECT_TRUE(AnyHas(seen, "Экспорт реестра | Прочитано записей: "))
      << "no progress while the archiver ran: " << seen.size() << " ticks";
  EXPECT_EQ(ShownProgress(), nullptr);
  w->dbMain->Close();
}
