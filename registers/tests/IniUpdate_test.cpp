// Saving the settings («Сохранить» in the settings dialog) and the recent files (at the program's
// end), swept over every file call: a failure at each call, a kill just before each call and a
// power cut in each write. After every point the ini file holds the old text or the new one,
// whole; what the operator was told holds (a save reported done is on disk, a refused one is
// not, and its message says in Russian what happened to the ini file); the program and a peer
// reader (Python's configparser) read the file alike; and the next save needs nothing done by
// hand: whatever a killed save left lies under its process's working name beside the file.
#include "registers/IniUpdate.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/base/tests/AnotherOperator.h"
#include "framework/base/tests/ChildProcess.h"
#include "registers/tests/AppFixture.h"
#include "registers/tests/FaultSweep.h"
#include "registers/uDM.h"
#include "registers/uMRUList.h"

namespace {

using TSections = std::map<std::string, std::map<std::string, std::string>>;

// Every key of every section as the program reads it (names upper-cased, values in UTF-8).
TSections ProgramReads(const AnsiString& ini) {
  TSections out;
  TIniFile file(ini);
  TStringList sections;
  file.ReadSections(sections);
  for (int s = 0; s < sections.Count(); ++s) {
    TStringList keys;
    file.ReadSection(sections[s], keys);
    for (int k = 0; k < keys.Count(); ++k)
      out[AnsiToUtf8(AnsiUpperCase(sections[s]))][AnsiToUtf8(AnsiUpperCase(keys[k]))] =
          AnsiToUtf8(file.ReadString(sections[s], keys[k], ""));
  }
  return out;
}

// The same as Python's configparser reads it, in code page 1251 (a value loses one pair of
// quotes around it, as the program's reader takes them off).
TSections PeerReads(const AnsiString& ini, std::string& error) {
  static const TTempDirectory scriptDir("peer");
  const AnsiString script = scriptDir.File("read_ini.py");
  if (!FileExists(script))
    app_test::WriteAll(script,
                       "import configparser, sys\n"
                       "p = configparser.ConfigParser(interpolation=None, strict=False)\n"
                       "p.read(sys.argv[1], encoding='cp1251')\n"
                       "for s in p.sections():\n"
                       "    for k, v in p.items(s):\n"
                       "        if len(v) >= 2 and v[0] in '\"\\'' and v[-1] == v[0]:\n"
                       "            v = v[1:-1]\n"
                       "        line = '%s\\x01%s\\x01%s\\n' % (s.upper(), k.upper(), v)\n"
                       "        sys.stdout.buffer.write(line.encode('utf-8'))\n");
  int status = 0;
  const std::string out =
      sweep::Shell("/usr/bin/python3 '" + AnsiToUtf8(script) + "' '" + AnsiToUtf8(ini) + "'", status);
  TSections sections;
  if (status != 0) {
    error = out;
    return sections;
  }
  std::size_t start = 0;
  for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
    const std::string line = out.substr(start, nl - start);
    const std::size_t a = line.find('\x01'), b = line.find('\x01', a + 1);
    sections[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
  }
  return sections;
}

class SaveSweep : private sweep_plan::TFilesInMemory, public ::testing::Test {
 protected:
  SaveSweep() { app_test::WriteIndexTable(Program.Path("DB/index.dbf"), app_test::DeliveredRows()); }

  // Sweeps `save`, which turns the ini text `before` into the text it makes when nothing fails;
  // `reads` is what the program makes of the file afterwards (its settings, its recent files).
  void Sweep(const std::string& before, const std::function<void()>& save,
             const std::function<std::string()>& reads, int known, const char* what) {
    const AnsiString ini = Program.IniFile();
    const std::string iniName = AnsiToUtf8(ExtractFileName(ini));
    app_test::WriteAll(ini, before);
    const std::string readsBefore = reads();
    const std::vector<sweep::TPoint> points = sweep::PointsOf(save);
    const std::string after = app_test::ReadAll(ini);
    const std::string readsAfter = reads();
    ASSERT_NE(after, before);
    ASSERT_NE(readsAfter, readsBefore);
    // A peer reads both texts as the program does.
    for (const std::string& text : {before, after}) {
      app_test::WriteAll(ini, text);
      std::string error;
      const TSections peer = PeerReads(ini, error);
      EXPECT_TRUE(error.empty()) << error;
      EXPECT_EQ(peer, ProgramReads(ini)) << text;
    }

    int kills = 0, failures = 0, ran = 0;
    for (const sweep::TPoint& point : points) {
      if (!sweep::Selected(point)) continue;
      SCOPED_TRACE(point.Name());
      ++ran;
      for (const std::string& name : sweep::OtherFiles(Program.Dir.Path(), {"DB"}))
        std::filesystem::remove(AnsiToUtf8(Program.Path(name.c_str())));
      app_test::WriteAll(ini, before);
      const sweep::TOutcome outcome = sweep::Run(point, save);
      const std::string now = app_test::ReadAll(ini);
      EXPECT_TRUE(now == before || now == after) << now;
      if (outcome.Acknowledged) {
        EXPECT_EQ(now, after) << "a save reported done is on disk";
      }
      if (outcome.Failed) {
        ++failures;
        EXPECT_EQ(now, before) << "a refused save changed the file";
        EXPECT_TRUE(sweep::SpeaksRussianNaming(outcome.Message, {ini})) << AnsiToUtf8(outcome.Message);
      }
      kills += outcome.Killed;
      EXPECT_EQ(reads(), now == after ? readsAfter : readsBefore);
      // Only a killed save (or a removal of its working file that failed) leaves anything, and
      // that under a working name of its process.
      for (const std::string& name : sweep::OtherFiles(Program.Dir.Path(), {"DB", iniName})) {
        EXPECT_TRUE(sweep::IsWorkingFileOf(name, iniName)) << name;
        EXPECT_TRUE(outcome.Killed || point.Op == foDelete) << name;
      }
      // The next save needs nothing done by hand, and takes away what a killed one left.
      save();
      EXPECT_EQ(app_test::ReadAll(ini), after);
      EXPECT_EQ(reads(), readsAfter);
      EXPECT_TRUE(sweep::OtherFiles(Program.Dir.Path(), {"DB", iniName}).empty());
    }
    EXPECT_GT(failures, 0);
    EXPECT_GT(kills, 0);
    std::printf("[ sweep ] %zu points: %d failures reported, %d kills\n", points.size(), failures, kills);
    if (!sweep::Selecting()) sweep_plan::ExpectRan(ran, known, what);
  }

  app_test::TProgramDirScope Program;
};

TEST_F(SaveSweep, SettingsSaveLeavesTheOldSettingsOrTheNewWhateverCallFails) {
  const std::string before =
      "[FileHist]\r\n1=/old/SOBES08010.dbf\r\n[LPU]\r\nINN=1\r\nTEL=123\r\nNAME=\"Старое\"\r\n[Other]\r\nx=1\r\n"_a;
  app_test::WriteAll(Program.IniFile(), before);
  TScriptedMessageBoxes boxes;
  auto dm = std::make_unique<TDM>(nullptr);
  // What the settings dialog hands over: a changed name and number, a new coefficient.
  dm->SetCfgValue("INN", "7701234567");
  dm->SetCfgValue("NAME", "ООО \"Ромашка\""_a);
  dm->SetCfgValue("RCOEF", "1.15");
  const auto reader = std::make_unique<TDM>(nullptr);
  Sweep(
      before, [&] { dm->SaveCfg(); },
      [&] {
        reader->LoadCfg();
        std::string values;
        for (const auto& [key, value] : reader->CfgValues()) values += AnsiToUtf8(key + "=" + value) + ";";
        TMenuMRUList recent(nullptr);
        recent.LoadFromIni(TDM::IniFileName());
        return values + "|" + AnsiToUtf8(recent.Items()->Text());
      },
      // The save reads the ini file (opened, read, closed), writes the new text to a working
      // file (created, written, flushed, closed) and renames it over the ini file: 27 points.
      27, "the settings save");
}

TEST_F(SaveSweep, RecentFilesSaveLeavesTheOldListOrTheNewWhateverCallFails) {
  std::string before = "[LPU]\r\nINN=7701\r\nNAME=Орган\r\n[FileHist]\r\n"_a;
  for (int i = 1; i <= 7; ++i)
    before += std::to_string(i) + "=/home/op/DB/SOBES0" + std::to_string(i) + "010.dbf\r\n";
  app_test::WriteAll(Program.IniFile(), before);
  TMenuMRUList list(nullptr);
  list.LoadFromIni(Program.IniFile());
  // At the end of the day: one register closed, the one on screen added.
  list.RemoveFile("/home/op/DB/SOBES03010.dbf");
  list.AddFile("/home/op/DB/Реестр 1.dbf"_a);
  Sweep(
      before, [&] { list.SaveToIni(TDM::IniFileName()); },
      [&] {
        TMenuMRUList recent(nullptr);
        recent.LoadFromIni(TDM::IniFileName());
        return AnsiToUtf8(recent.Items()->Text()) + "|" +
               AnsiToUtf8(TIniFile(TDM::IniFileName()).ReadString("LPU", "NAME", ""));
      },
      27, "the recent files save");  // as the settings save
}

// Two running copies of the program save at the same moment: each works on files of its own
// beside the ini file, so neither writes into the other's working file.
TEST(IniUpdate, TwoRunningCopiesNeverShareAWorkingFile) {
  TTempDirectory dir;
  const AnsiString ini = dir.File("dorvik.ini");
  ASSERT_TRUE(ReplaceFileContents(ini, "[LPU]\r\nINN=1\r\n"));
  // Every name a save writes to: the files it makes and the names it renames them to.
  struct TRecording : TFaultyFileSystem {
    std::vector<AnsiString> Names;
    THandle Create(const AnsiString& path, Word share) override {
      Names.push_back(path);
      return TFaultyFileSystem::Create(path, share);
    }
    bool Rename(const AnsiString& from, const AnsiString& to, bool replace) override {
      Names.push_back(to);
      return TFaultyFileSystem::Rename(from, to, replace);
    }
  };
  const auto workingFiles = [&](const AnsiString& value) {
    TRecording recording;
    {
      TScopedFileSystem scope(recording);
      UpdateIniFile(ini, [&](TIniFile& f) { f.WriteString("LPU", "INN", value); });
    }
    std::vector<AnsiString> names;
    for (const AnsiString& n : recording.Names)
      if (n != ini) names.push_back(n);
    return names;
  };
  const std::vector<AnsiString> ours = workingFiles("2");
  ASSERT_FALSE(ours.empty());
  // The second copy is another process.
  const pid_t pid = fork();
  if (pid == 0) {
    bool shared = false;
    for (const AnsiString& theirs : workingFiles("3"))
      for (const AnsiString& mine : ours) shared = shared || theirs == mine;
    _exit(shared ? 1 : 0);
  }
  EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0))
      << "1: the second copy wrote to a working file of the first";
  EXPECT_EQ(app_test::ReadAll(ini), "[LPU]\r\nINN=3\r\n");
}

// Two running copies save at the same moments, many times (one its settings, the other its
// recent files): each save works on the text the other's last save left, so no key of either is
// lost, and no save is refused for the other holding the file. A copy that hangs holding the
// lock delays the other's save by the lock's wait only.
TEST(IniUpdate, TwoCopiesSavingAtOnceLoseNoneOfEachOthersChanges) {
  TTempDirectory dir;
  const AnsiString ini = dir.File("dorvik.ini");
  constexpr int kSaves = 150;
  const auto saveMany = [&](const char* section) {
    for (int i = 0; i < kSaves; ++i)
      UpdateIniFile(ini, [&](TIniFile& f) { f.WriteString(section, "K" + IntToStr(i), IntToStr(i)); });
  };
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    char go = 0;
    if (read(ready[0], &go, 1) != 1) _exit(2);
    try {
      saveMany("MRU");
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  ASSERT_EQ(write(ready[1], "g", 1), 1);
  close(ready[0]);
  close(ready[1]);
  EXPECT_NO_THROW(saveMany("Cfg"));
  EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0))
      << "1: a save of the second copy was refused";
  const TSections after = ProgramReads(ini);
  for (const char* section : {"CFG", "MRU"}) {
    const auto keys = after.find(section);
    ASSERT_NE(keys, after.end()) << section;
    EXPECT_EQ(keys->second.size(), static_cast<size_t>(kSaves)) << section << ": keys lost";
  }

  // A copy that hangs holding the lock.
  int locked[2];
  ASSERT_EQ(pipe(locked), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const TFolderLock held(dir.Path());
    if (write(locked[1], held.Held() ? "1" : "0", 1) != 1) _exit(2);
    sleep(30);
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(locked[0], &held, 1), 1);
  close(locked[0]);
  close(locked[1]);
  EXPECT_EQ(held, '1');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(UpdateIniFile(ini, [](TIniFile& f) { f.WriteString("Cfg", "AFTER", "1"); }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  const child_process::TEnd holderEnd = child_process::Kill(holder);
  EXPECT_TRUE(holderEnd.KilledBy(SIGKILL))
      << "the copy holding the lock " << holderEnd << " before it was killed";
  EXPECT_EQ(TIniFile(ini).ReadString("Cfg", "AFTER", ""), "1");
}

std::vector<std::string> AsAnotherOperator(const std::vector<std::function<void()>>& steps) {
  return another_operator::Run(steps);
}

// An installation the administrator keeps: the program's folder only root may change, the ini
// file open to all (0666), or a folder every operator shares with the sticky bit set, the ini
// file root's. An operator saves the settings and the recent files into the ini file in place:
// both are there for the next load, and the file keeps its owner and mode. A save that needs a
// new file in such a folder (an ini file not made yet) names the folder and says it lets no new
// file be made, not the ini file.
TEST(IniUpdate, AFolderClosedToNewFilesStillTakesTheSettingsIntoAnIniOpenToAll) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: another user's rights are shown";
  TTempDirectory dir;
  const AnsiString ini = dir.File("dorvik.ini");
  for (const mode_t folderMode : {mode_t(0755), mode_t(01777)}) {
    SCOPED_TRACE(folderMode);
    ASSERT_EQ(chmod(AnsiToUtf8(dir.Path()).c_str(), folderMode), 0);
    app_test::WriteAll(ini, "[LPU]\r\nINN=1\r\n[FileHist]\r\n1=/home/op/DB/SOBES08010.dbf\r\n");
    ASSERT_EQ(chmod(AnsiToUtf8(ini).c_str(), 0666), 0);
    const std::vector<std::string> messages = AsAnotherOperator({
        [&] { UpdateIniFile(ini, [](TIniFile& f) { f.WriteString("LPU", "INN", "7701234567"); }); },
        [&] {
          TMenuMRUList recent(nullptr);
          recent.LoadFromIni(ini);
          recent.AddFile("/home/op/DB/SOBES08011.dbf");
          recent.SaveToIni(ini);
        },
        [&] { UpdateIniFile(dir.File("new.ini"), [](TIniFile& f) { f.WriteString("LPU", "INN", "1"); }); },
    });
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "") << AnsiToUtf8(messages[0]);
    EXPECT_EQ(messages[1], "") << AnsiToUtf8(messages[1]);
    EXPECT_EQ(TIniFile(ini).ReadString("LPU", "INN", ""), "7701234567");
    TMenuMRUList recent(nullptr);
    recent.LoadFromIni(ini);
    EXPECT_EQ(AnsiToUtf8(recent.Items()->Text()), "/home/op/DB/SOBES08011.dbf\r\n/home/op/DB/SOBES08010.dbf\r\n");
    struct stat st {};
    ASSERT_EQ(stat(AnsiToUtf8(ini).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path())))
      names.insert(e.path().filename().string());
    if (folderMode == 0755) {
      EXPECT_EQ(messages[2], "Недостаточно прав на папку \""_a + ExtractFileDir(ini) +
                                 "\": она не позволяет создавать в ней новые файлы.\nИзменения не сохранены."_a)
          << AnsiToUtf8(messages[2]);
      EXPECT_EQ(names, std::set<std::string>{"dorvik.ini"});
    } else {
      EXPECT_EQ(messages[2], "") << "the shared folder lets every operator make new files";
      EXPECT_EQ(names, (std::set<std::string>{"dorvik.ini", "new.ini"}));
    }
    std::filesystem::remove(AnsiToUtf8(dir.File("new.ini")));
  }
}

// The lines of a text that are blank (empty, or spaces alone), line ends apart.
int BlankLineCount(const std::string& text) {
  int blank = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (text.find_first_not_of(" \t", start) >= end && !(start == end && end == text.size())) ++blank;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return blank;
}

// A save written over the ini file in place (a folder closed to new files) killed at each of its
// writes pads the file with blank lines after the old text or the new one; the next save takes
// them away: the file then holds the next save's key and the rest as one of the two texts had it,
// without a single blank line, however many saves follow. Both saves go through the program's own
// save where the test runs as root (as an operator without rights in a folder closed to new
// files); the killed write alone is done in place otherwise, and the next save replaces the file.
TEST(IniUpdate, TheNextSaveDropsTheBlankLinesAKilledSaveInPlaceLeft) {
  TTempDirectory dir;
  const AnsiString ini = dir.File("dorvik.ini");
  const std::string shortText = "[LPU]\r\nINN=1\r\n[FileHist]\r\n1=/home/op/DB/SOBES08010.dbf\r\n";
  const auto grow = [](TIniFile& f) {
    f.WriteString("LPU", "NAME", "Social protection office");
    f.WriteString("FileHist", "2", "/home/op/DB/SOBES08011.dbf");
  };
  AnsiString longText = shortText;
  TIniFile(ini, longText).WriteString("LPU", "NAME", "Social protection office");
  TIniFile(ini, longText).WriteString("FileHist", "2", "/home/op/DB/SOBES08011.dbf");
  const auto shrink = [](TIniFile& f) {
    f.DeleteKey("LPU", "NAME");
    f.DeleteKey("FileHist", "2");
  };
  const auto next = [](TIniFile& f) { f.WriteString("FileHist", "3", "/home/op/DB/SOBES08012.dbf"); };
  const auto saved = [&](const std::string& text) {
    AnsiString t = text;
    TIniFile f(ini, t);
    next(f);
    return std::string(t);
  };
  const bool asOperator = geteuid() == 0;
  if (asOperator) {
    ASSERT_EQ(chmod(AnsiToUtf8(dir.Path()).c_str(), 0755), 0);
  }
  int padded = 0;
  for (const bool growing : {true, false}) {
    const std::string before = growing ? shortText : std::string(longText);
    const std::string after = growing ? std::string(longText) : shortText;
    SCOPED_TRACE(growing ? "a longer text" : "a shorter text");
    for (TFileOp op : {foSeek, foWrite, foSetSize, foFlush}) {
      for (int skip = 0; skip < 3; ++skip) {
        SCOPED_TRACE(testing::Message() << "killed before op " << op << " after " << skip);
        app_test::WriteAll(ini, before);
        ASSERT_EQ(chmod(AnsiToUtf8(ini).c_str(), 0666), 0);
        const auto killedSave = [&] {
          const int code = RunInFaultyChild([&](TFaultyFileSystem& faulty) {
            TFaultyFileSystem::TFault fault;
            fault.Op = op;
            fault.PathPart = "dorvik.ini";
            fault.Skip = skip;
            fault.Crash = true;
            fault.PartialWrite = false;
            faulty.AddFault(fault);
            if (asOperator) {
              UpdateIniFile(ini, growing ? std::function<void(TIniFile&)>(grow) : shrink);
            } else if (!RewriteFileInPlace(ini, after)) {
              throw std::runtime_error("refused");
            }
          });
          if (code != 0 && code != TFaultyFileSystem::kCrashExitCode)
            throw Exception("the killed save ended with " + std::to_string(code));
        };
        const auto nextSave = [&] { UpdateIniFile(ini, next); };
        if (asOperator) {
          const std::vector<std::string> messages = AsAnotherOperator({killedSave});
          ASSERT_EQ(messages, std::vector<std::string>{""}) << AnsiToUtf8(messages[0]);
        } else {
          killedSave();
        }
        const std::string left = app_test::ReadAll(ini);
        padded += BlankLineCount(left) > 0;
        for (int round = 0; round < 2; ++round) {
          if (asOperator) {
            const std::vector<std::string> messages = AsAnotherOperator({nextSave});
            ASSERT_EQ(messages, std::vector<std::string>{""}) << AnsiToUtf8(messages[0]);
          } else {
            nextSave();
          }
          const std::string now = app_test::ReadAll(ini);
          EXPECT_EQ(BlankLineCount(now), 0) << "left by the killed save:\n"
                                            << left << "\nafter the next save:\n"
                                            << now;
          EXPECT_TRUE(now == saved(before) || now == saved(after)) << now;
        }
      }
    }
  }
  EXPECT_GT(padded, 0) << "no kill left blank lines: the test no longer meets the padding";
}

// One copy loads its settings and its recent files again and again while another saves them
// every millisecond or so: a load waits for the save as a save does, so no save is refused for
// the load holding the file, and every load reads a whole text.
TEST(IniUpdate, LoadsWaitForAnotherCopysSaveAndNoSaveIsRefusedForThem) {
  app_test::TProgramDirScope program;
  app_test::WriteIndexTable(program.Path("DB/index.dbf"), app_test::DeliveredRows());
  const AnsiString ini = program.IniFile();
  app_test::WriteAll(ini, "[LPU]\r\nINN=0\r\n[FileHist]\r\n1=/home/op/DB/SOBES08010.dbf\r\n");
  auto dm = std::make_unique<TDM>(nullptr);
  dm->LoadCfg();  // the index table opened once, before the race
  // The saver saves until the loader closes the pipe.
  int loading[2];
  ASSERT_EQ(pipe(loading), 0);
  std::fflush(nullptr);
  const pid_t saver = fork();
  if (saver == 0) {
    close(loading[1]);
    fcntl(loading[0], F_SETFL, O_NONBLOCK);
    int refused = 0;
    char c = 0;
    for (int i = 1; i < 100000 && read(loading[0], &c, 1) != 0; ++i) {
      try {
        UpdateIniFile(ini, [&](TIniFile& f) {
          f.WriteString("LPU", "INN", IntToStr(i));
          f.WriteString("FileHist", "1", "/home/op/DB/SOBES" + IntToStr(i) + ".dbf");
        });
      } catch (...) {
        ++refused;
      }
      usleep(500);
    }
    _exit(refused == 0 ? 0 : 1);
  }
  close(loading[0]);
  // Loads until the saver has saved a hundred times and this copy has loaded two hundred: which
  // of the two gets there first depends on the machine's speed (the sanitizers slow the loads
  // more than the saves), and the saver goes on saving until the loads are done; only a hung
  // saver or a hung load runs out of the deadline.
  const auto deadline = std::chrono::steady_clock::now() + child_process::Deadline();
  int loads = 0;
  while ((StrToIntDef(dm->GetCfgValue("INN"), 0) < 100 || loads < 200) &&
         std::chrono::steady_clock::now() < deadline) {
    dm->LoadCfg();
    TMenuMRUList recent(nullptr);
    recent.LoadFromIni(ini);
    ASSERT_EQ(recent.Items()->Count(), 1) << "a load read half a text";
    ++loads;
  }
  close(loading[1]);
  EXPECT_EQ(child_process::Wait(saver), child_process::EndedWith(0))
      << "the saving copy (exit code 1: a save was refused while the other copy loaded)";
  EXPECT_GE(StrToIntDef(TIniFile(ini).ReadString("LPU", "INN", ""), 0), 100) << "the saves ran alongside the loads";
  EXPECT_GE(loads, 200) << "the loads did not finish by the deadline";
}

// Where the power may go: the new text reaches the disk before it takes the ini file's name, and
// the folder reaches the disk after, with the new name in it.
TEST(IniUpdate, TheNewTextIsOnDiskBeforeItTakesTheNameAndTheFolderAfter) {
  TTempDirectory dir;
  const AnsiString ini = dir.File("dorvik.ini");
  ASSERT_TRUE(ReplaceFileContents(ini, "[LPU]\r\nINN=1\r\n"));
  sweep::TCallLog files;
  {
    TScopedFileSystem scope(files);
    UpdateIniFile(ini, [](TIniFile& f) { f.WriteString("LPU", "INN", "2"); });
  }
  const std::vector<sweep::TCallLog::TCall> calls = files.Log();
  int rename = -1, flushed = -1, folder = -1;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].Op == foRename && calls[i].Path2 == ini) rename = int(i);
  ASSERT_GE(rename, 0);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].Op == foFlush && calls[i].Path == calls[std::size_t(rename)].Path && flushed < 0)
      flushed = int(i);
    if (calls[i].Op == foFlush && calls[i].Path == ExtractFileDir(ini) && int(i) > rename && folder < 0)
      folder = int(i);
  }
  EXPECT_GE(flushed, 0);
  EXPECT_LT(flushed, rename);
  EXPECT_GT(folder, rename) << "the folder was not flushed after the rename";
}

}  // namespace
