// Where the power may go while a new file takes a register's name: the pack, the version
// conversion, the copy of a register, the copy of a file and the return of a register an
// interrupted conversion left under "_old". In each the new file reaches the disk before it takes
// the name, and the folder reaches the disk after, with the new name in it; a folder that cannot
// be flushed does not undo or fail what is in place.
#include <filesystem>
#include <map>

#include "framework/base/Leftovers.h"
#include "framework/base/Services.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// The real file system that notes, in their order, the flushes (of files, by the path they were
// opened with, and of folders) and the renames (by their target, the steps of ReplaceHeld and
// SwapHeld included).
class TStepLog : public TFaultyFileSystem {
 public:
  struct TStep {
    enum { FileFlush, FolderFlush, Rename } Kind;
    AnsiString Path, From;
  };
  std::vector<TStep> Steps;

  THandle Open(const AnsiString& path, Word mode) override {
    return Keep(TFaultyFileSystem::Open(path, mode), path);
  }
  THandle Create(const AnsiString& path, Word share) override {
    return Keep(TFaultyFileSystem::Create(path, share), path);
  }
  void Close(THandle h) override {
    FPaths.erase(h);
    TFaultyFileSystem::Close(h);
  }
  bool Flush(THandle h) override {
    Steps.push_back({TStep::FileFlush, FPaths[h], {}});
    return TFaultyFileSystem::Flush(h);
  }
  bool FlushDirectory(const AnsiString& directory) override {
    Steps.push_back({TStep::FolderFlush, directory, {}});
    return TFaultyFileSystem::FlushDirectory(directory);
  }
  bool Rename(const AnsiString& from, const AnsiString& to, bool replace) override {
    Steps.push_back({TStep::Rename, to, from});
    return TFaultyFileSystem::Rename(from, to, replace);
  }

 protected:
  bool RenameStep(const AnsiString& from, const AnsiString& to) override {
    Steps.push_back({TStep::Rename, to, from});
    return TFaultyFileSystem::RenameStep(from, to);
  }

 private:
  THandle Keep(THandle h, const AnsiString& path) {
    if (h != INVALID_HANDLE_VALUE) FPaths[h] = path;
    return h;
  }
  std::map<THandle, AnsiString> FPaths;
};

// The last rename that put a file at `target` came after a flush of the file it renamed (when
// `flushed`) and before a flush of the folder.
void ExpectDurable(const TStepLog& log, const AnsiString& target, bool flushed = true) {
  int rename = -1;
  for (std::size_t i = 0; i < log.Steps.size(); ++i)
    if (log.Steps[i].Kind == TStepLog::TStep::Rename && log.Steps[i].Path == target) rename = int(i);
  ASSERT_GE(rename, 0) << "nothing was renamed to " << target;
  const AnsiString from = log.Steps[std::size_t(rename)].From;
  int fileFlush = -1, folderFlush = -1;
  for (std::size_t i = 0; i < log.Steps.size(); ++i) {
    const auto& s = log.Steps[i];
    if (s.Kind == TStepLog::TStep::FileFlush && s.Path == from && int(i) < rename) fileFlush = int(i);
    if (s.Kind == TStepLog::TStep::FolderFlush && s.Path == ExtractFileDir(target) && int(i) > rename &&
        folderFlush < 0)
      folderFlush = int(i);
  }
  if (flushed) {
    EXPECT_GE(fileFlush, 0) << from << " took the name " << target << " before it was flushed";
  }
  EXPECT_GT(folderFlush, rename) << "the folder was not flushed after " << target << " took its name";
}

// A version-2 register of three rows.
void MakeOld(const AnsiString& path) {
  MakeVersion2(path, [](TRegister& old) {
    for (const char* name : {"ALPHA", "BETA", "GAMMA"}) old.Add(name, "F", 1);
  });
}

// A register of three rows, the second deleted.
AnsiString MakeRegister(const TTempDirectory& dir) {
  const AnsiString path = NewRegister(dir);
  TRegister r(path, true);
  r.T->Open();
  for (const char* name : {"ALPHA", "BETA", "GAMMA"}) r.Add(name);
  r.T->SetRecNo(2);
  r.T->Delete();
  return path;
}

TEST(DurableSteps, PackCopyAndConversionFlushTheNewFileBeforeItTakesTheNameAndTheFolderAfter) {
  TTempDirectory dir;
  {
    SCOPED_TRACE("pack");
    const AnsiString path = MakeRegister(dir);
    TStepLog log;
    {
      TScopedFileSystem scope(log);
      TRegister r(path, true);
      r.T->PackTable();
    }
    EXPECT_EQ(CountOf(Bytes(path)), 2u);
    ExpectDurable(log, path);
  }
  {
    SCOPED_TRACE("copy of a register");
    const AnsiString path = MakeRegister(dir);
    const AnsiString copy = dir.File("copy.dbf");
    TStepLog log;
    {
      TScopedFileSystem scope(log);
      TRegister r(path);
      r.T->Open();
      EXPECT_EQ(r.T->SaveToTable(copy), 2);
    }
    ExpectDurable(log, copy);
  }
  {
    SCOPED_TRACE("copy of a file");
    const AnsiString path = MakeRegister(dir);
    const AnsiString backup = dir.File("backup.dbf");
    TStepLog log;
    {
      TScopedFileSystem scope(log);
      ASSERT_TRUE(CopyFile(path, backup, false));
    }
    ExpectDurable(log, backup);
    EXPECT_EQ(Bytes(backup), Bytes(path));
  }
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "conversion" : "conversion without second names");
    const AnsiString path = dir.File("SOBES24011.dbf");
    MakeOld(path);
    TStepLog log;
    if (!links) {
      TFaultyFileSystem::TFault refuse;
      refuse.Op = foLink;
      refuse.Error = ERROR_NOT_SUPPORTED;
      log.AddFault(refuse);
    }
    {
      TScopedFileSystem scope(log);
      TRegister r(path);
      r.T->OnUserConvert = ConvertByText;
      r.T->Open();
      EXPECT_EQ(r.T->FileVers(), 3);
      EXPECT_EQ(r.Names(), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
    }
    ExpectDurable(log, path);
    // Without second names the old register is first copied to "_old", durably as well.
    if (!links) ExpectDurable(log, path + "_old");
    std::filesystem::remove(AnsiToUtf8(path));
    std::filesystem::remove(AnsiToUtf8(path + "_old"));
  }
}

// A register an interrupted conversion of an older version left under "_old" takes its name
// back, and the folder is flushed after: a power cut must not lose the name again.
TEST(DurableSteps, ARegisterTakenBackFromAnInterruptedConversionIsInTheFolderDurably) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24011.dbf");
  MakeOld(path);
  ASSERT_TRUE(RenameFile(path, path + "_old"));
  ASSERT_TRUE(ReplaceFileContents(NameBeside(path), "half a conversion"));
  TScriptedMessageBoxes boxes;
  TStepLog log;
  {
    TScopedFileSystem scope(log);
    ASSERT_TRUE(dbf::RestoreInterruptedSwap(path));
  }
  ExpectDurable(log, path, false);
  EXPECT_EQ(boxes.Calls().size(), 1u);
}

// A folder that cannot be flushed (a share that refuses it) fails none of them: the new file has
// its name, and what the operator did is done.
TEST(DurableSteps, AFolderThatCannotBeFlushedLeavesThePackTheCopyAndTheConversionDone) {
  TTempDirectory dir;
  const AnsiString path = MakeRegister(dir);
  const AnsiString copy = dir.File("copy.dbf");
  const AnsiString converted = dir.File("SOBES24011.dbf");
  MakeOld(converted);
  class TFolderRefused : public TFaultyFileSystem {
   public:
    AnsiString Folder;
    int Refused = 0;
    bool FlushDirectory(const AnsiString& directory) override {
      if (directory != Folder) return TFaultyFileSystem::FlushDirectory(directory);
      ++Refused;
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  } fs;
  fs.Folder = ExcludeTrailingPathDelimiter(dir.Path());
  {
    TScopedFileSystem scope(fs);
    TRegister r(path);
    EXPECT_NO_THROW(r.T->PackTable());
    r.T->Open();
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"ALPHA", "GAMMA"}));
    EXPECT_EQ(r.T->SaveToTable(copy), 2);
    EXPECT_TRUE(CopyFile(path, dir.File("backup.dbf"), false));
    EXPECT_TRUE(ReplaceFileContents(dir.File("dorvik.ini"), "[LPU]\r\n"));
    TRegister c(converted);
    c.T->OnUserConvert = ConvertByText;
    EXPECT_NO_THROW(c.T->Open());
    EXPECT_EQ(c.T->FileVers(), 3);
  }
  EXPECT_EQ(fs.Refused, 5);
  EXPECT_EQ(CountOf(Bytes(path)), 2u);
  EXPECT_EQ(CountOf(Bytes(copy)), 2u);
  EXPECT_EQ(Bytes(dir.File("backup.dbf")), Bytes(path));
  EXPECT_EQ(Bytes(dir.File("dorvik.ini")), "[LPU]\r\n");
}

}  // namespace
