/*
 * Tests a registry that keeps keys and values per root in a store set for the test, and a service
 * that runs programs. The store is either a file written as REGEDIT4 text or a memory store.
 * RegistryFileScope sets a file store and puts back the previous store when it ends. The process
 * tests cover exit codes, start failures, a hook called while the wait goes on, how arguments and
 * the working directory arrive, and scripted runs recorded in place of real ones.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "framework/base/FileSystem.h"
#include "framework/base/Registry.h"
#include "framework/base/Processes.h"
#include "framework/base/Text.h"

namespace {

// EXPECT rather than ASSERT, so a missing file gives an empty string and the test goes on; the
// message names the file.
AnsiString ReadAll(const AnsiString& name) {
  AnsiString data;
  EXPECT_TRUE(ReadFileContents(name, data)) << name;
  return data;
}

// Points the registry at a file of its own for one test.
class RegistryFileScope {
 public:
  // FStore is declared before FPrevious, so it is built before its address is handed to
  // SetRegistryStore. The destructor body restores the previous store before FStore is destroyed.
  explicit RegistryFileScope(const AnsiString& fileName)
      : FStore(fileName), FPrevious(SetRegistryStore(&FStore)) {}
  ~RegistryFileScope() { SetRegistryStore(FPrevious); }
  const AnsiString& FileName() const { return FStore.FileName(); }

 private:
  TRegistryFileStore FStore;
  TRegistryStore* FPrevious;
};

}  // namespace

// ---- Registry -------------------------------------------------------------------------------------------

TEST(Registry, WindowPositionsSurviveInTheUserFileUnderTheirNames) {
  TTempDirectory dir;
  RegistryFileScope scope(dir.File("cfg/prog/registry.reg"));
  {
    TRegistry reg;
    // Opening without create fails for an absent key, and the file is not made.
    EXPECT_FALSE(reg.OpenKey("Software\\ZuvoZazuzi\\Form\\TfrPreviewForm", false));
    EXPECT_FALSE(FileExists(scope.FileName())) << "looking does not create";
    ASSERT_TRUE(reg.OpenKey("Software\\ZuvoZazuzi\\Form\\TfrPreviewForm", true));
    reg.WriteInteger("XPosition", 100);
    reg.WriteInteger("YPosition", -50);
    reg.WriteInteger("Width", 640);
    reg.WriteBool("Maximized", false);
    reg.WriteString("Caption", "Просмотр \"отчёта\" c:\\x"_a);
  }
  AnsiString file = ReadAll(scope.FileName());
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\ZuvoZazuzi\\Form\\TfrPreviewForm]"), AnsiString::npos)
      << file;
  // Integers are written as 32-bit hex: 100 is 0x64, and -50 is 2^32-50 = 0xffffffce.
  EXPECT_NE(file.find("\"XPosition\"=dword:00000064"), AnsiString::npos) << file;
  EXPECT_NE(file.find("\"YPosition\"=dword:ffffffce"), AnsiString::npos) << file;
  // Quotes and backslashes are escaped with a backslash, and the file holds the text as UTF-8, so
  // the expected line is converted before the search.
  EXPECT_NE(file.find(AnsiToUtf8("\"Caption\"=\"Просмотр \\\"отчёта\\\" c:\\\\x\""_a)), AnsiString::npos)
      << file;

  TRegistry reg;
  // A leading backslash opens from the root.
  ASSERT_TRUE(reg.OpenKey("\\software\\zuvozazuzi\\FORM\\tfrpreviewform", false)) << "names ignore case";
  EXPECT_EQ(reg.ReadInteger("xposition"), 100);
  EXPECT_EQ(reg.ReadInteger("YPosition"), -50);
  EXPECT_FALSE(reg.ReadBool("Maximized"));
  EXPECT_EQ(reg.ReadString("Caption"), "Просмотр \"отчёта\" c:\\x"_a);
  EXPECT_EQ(reg.CurrentPath(), "Software\\ZuvoZazuzi\\Form\\TfrPreviewForm") << "kept as first written";
  TStringList names;
  reg.GetValueNames(names);
  // Value names come back in the order they were first written.
  EXPECT_EQ(names.CommaText(), "XPosition,YPosition,Width,Maximized,Caption");
}

TEST(Registry, AbsentAndMistypedValuesAreErrorsExceptForStrings) {
  TMemoryRegistryStore store;
  TRegistry reg;
  // Without an open key a write throws, and the message names the value.
  EXPECT_THROW(reg.WriteInteger("Width", 1), ERegistryException) << "no key open";
  try {
    reg.WriteString("Name", "x");
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to set data for 'Name'");
  }
  ASSERT_TRUE(reg.OpenKey("Software\\A", true));
  EXPECT_FALSE(reg.ValueExists("Maximized"));
  try {
    reg.ReadBool("Maximized");
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for 'Maximized'");
  }
  // Unlike the typed reads, a missing string reads as empty.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  reg.WriteString("Width", "640");
  EXPECT_EQ(reg.GetDataType("Width"), rdString);
  EXPECT_THROW(reg.ReadInteger("Width"), ERegistryException);
  reg.WriteInteger("Width", 640);  // the type follows the last write
  EXPECT_EQ(reg.ReadInteger("WIDTH"), 640);
  EXPECT_THROW(reg.ReadString("Width"), ERegistryException);
  // The length argument keeps the leading zero byte in the string.
  reg.WriteBinaryData("Blob", std::string("\0\xff\x01", 3));
  EXPECT_EQ(reg.ReadBinaryData("Blob"), std::string("\0\xff\x01", 3));
  EXPECT_TRUE(reg.DeleteValue("width"));
  // The value is gone after the first delete, so the second returns false.
  EXPECT_FALSE(reg.DeleteValue("width"));

  TRegistry readOnly;
  ASSERT_TRUE(readOnly.OpenKeyReadOnly("Software\\A"));
  EXPECT_THROW(readOnly.WriteInteger("X", 1), ERegistryException);
}

TEST(Registry, KeysFormATreeThatDeletesAsAWhole) {
  TMemoryRegistryStore store;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Z\\Form\\TA", true));
  reg.WriteInteger("Width", 1);
  // The leading backslash opens from the root, not from the open key TA.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Z\\Form\\TB", true));
  reg.WriteInteger("Width", 2);
  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists("Software\\Z")) << "a key above a written one exists";
  ASSERT_TRUE(reg.OpenKey("Software\\Z", false));
  ASSERT_TRUE(reg.OpenKey("Form", false)) << "relative to the open key";
  EXPECT_EQ(reg.CurrentPath(), "Software\\Z\\Form");
  TStringList keys;
  reg.GetKeyNames(keys);
  EXPECT_EQ(keys.CommaText(), "TA,TB");
  // The key goes with its whole subtree, and the open key below it is closed.
  EXPECT_TRUE(reg.DeleteKey("\\Software\\Z"));
  EXPECT_FALSE(reg.HasCurrentKey()) << "the open key went with it";
  EXPECT_FALSE(reg.KeyExists("Software\\Z\\Form\\TA"));
  EXPECT_FALSE(reg.DeleteKey("\\Software\\Z"));
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("Software\\Z", true));
  reg.WriteInteger("Width", 3);
  reg.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.KeyExists("Software\\Z")) << "roots are apart";
}

TEST(Registry, FileTextIsReadTolerantlyAndWrittenAtomically) {
  // Blank lines, the ';' note, mixed line ends, the junk line and the dword that is not hex are
  // skipped. The later "a" repeats "A", so A, B, D and @ remain: four values.
  std::string text =
      "REGEDIT4\n\n; a note\n[HKEY_CURRENT_USER\\Software\\Q]\r\n\"A\"=dword:0000000a\r\n"
      "\"B\"=\"line\\nnext\"\njunk\n\"C\"=dword:zz\n\"D\"=hex:00,7f,FF\n@=\"default\"\n\"a\"=dword:"
      "00000001\n";
  TRegistryData data = RegistryFromText(text);
  ASSERT_EQ(data.size(), 1u);
  ASSERT_EQ(data[0].Values.size(), 4u) << "bad lines skipped, a repeated name ignored";
  EXPECT_EQ(data[0].Values[1].Data, "line\nnext");
  EXPECT_EQ(data[0].Values[2].Data, std::string("\0\x7f\xff", 3));
  EXPECT_EQ(data[0].Values[3].Name, "");
  // A text written back and read again keeps the default value.
  EXPECT_EQ(RegistryFromText(RegistryToText(data))[0].Values[3].Data, "default");

  TTempDirectory dir;
  RegistryFileScope scope(dir.File("registry.reg"));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Q", true));
  reg.WriteInteger("Width", 7);
  AnsiString before = ReadAll(scope.FileName());
  TFaultyFileSystem faulty;
  // A fault with no file name is set here; it applies only inside the block below, where this file
  // system is in use.
  faulty.FailOn(foWrite);
  {
    TScopedFileSystem use(faulty);
    EXPECT_THROW(reg.WriteInteger("Width", 8), ERegistryException);
  }
  EXPECT_EQ(ReadAll(scope.FileName()), before) << "a failed write keeps the old file";
  // The failed write changes neither the file nor the value read back.
  EXPECT_EQ(reg.ReadInteger("Width"), 7);
}

TEST(Registry, DefaultFileLivesUnderTheConfigurationDirectory) {
  // The variable is saved and put back at the end, so later tests see it as it was.
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
  AnsiString name = DefaultRegistryFileName();
  // rfind with position 0 only matches at the start, so this checks the prefix.
  EXPECT_EQ(name.rfind("/home/u/.cfg/", 0), 0u) << name;
  EXPECT_EQ(ExtractFileName(name), "registry.reg");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(DefaultRegistryFileName().find("relative"), AnsiString::npos) << "a relative setting is ignored";
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

// ---- Processes ------------------------------------------------------------------------------------------

TEST(Process, ReportsTheExitCodeOrWhyItCouldNotStart) {
  TPosixProcessService proc;
  int code = -1;
  // true means the program started; its exit status goes into code.
  ASSERT_TRUE(proc.Execute("/bin/sh", {"-c", "exit 2"}, "", code));
  EXPECT_EQ(code, 2);
  ASSERT_TRUE(proc.Execute("sh", {"-c", "exit 0"}, "", code)) << "found on the PATH";
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(proc.Execute("sh", {"-c", "kill -9 $$"}, "", code));
  // Killed by signal 9, the run reports 128+9 = 137 rather than 0.
  EXPECT_EQ(code, 137) << "a signal is a failure, not success";

  SetLastError(0);
  EXPECT_FALSE(proc.Execute("no-such-program-here", {}, "", code));
  // A program that cannot be found gives false and sets the last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(proc.Execute("sh", {"-c", "exit 0"}, "/no/such/dir", code))
      << "a missing directory stops the start";
}

// A hook set for the wait is called while the program runs (a progress window painted), its
// exceptions do not cut the wait short, and the exit code is the program's.
TEST(Process, AWaitWithAHookCallsItWhileTheProgramRunsAndStillReportsItsEnd) {
  TPosixProcessService proc;
  int calls = 0;
  // The hook throws on every second call, and the wait must go on regardless; SetWhileWaiting
  // returns the hook it replaces.
  TWhileWaiting previous = SetWhileWaiting([&] {
    if (++calls % 2 == 0) throw Exception("a paint that failed");
  });
  int code = -1;
  ASSERT_TRUE(proc.Execute("/bin/sh", {"-c", "sleep 0.4; exit 3"}, "", code));
  EXPECT_EQ(code, 3);
  EXPECT_GE(calls, 4);
  // After the previous hook is restored, the second run must not call the lambda.
  SetWhileWaiting(std::move(previous));
  calls = 0;
  ASSERT_TRUE(proc.Execute("/bin/sh", {"-c", "sleep 0.2"}, "", code));
  EXPECT_EQ(calls, 0) << "the hook outlived its scope";
  EXPECT_EQ(code, 0);
}

TEST(Process, ArgumentsArriveWholeInTheGivenDirectoryWithOutputHidden) {
  TTempDirectory dir;
  int code = -1;
  // The word "sh" after the script becomes $0, so "$@" holds the four later arguments. The empty
  // one is kept, "$HOME;*" arrives unexpanded, and out.txt lands in dir, the given working
  // directory. The Ansi argument reaches the program as UTF-8.
  ASSERT_TRUE(ExecuteProcess(
      "sh",
      {"-c", "echo noise; printf '%s|' \"$@\" > out.txt; cat", "sh", "a b", "", "архив 1.rar"_a, "$HOME;*"},
      dir.Path(), code));
  EXPECT_EQ(code, 0) << "input is empty, so cat ends at once";
  EXPECT_EQ(ReadAll(dir.File("out.txt")), AnsiToUtf8("a b||архив 1.rar|$HOME;*|"_a));
}

TEST(Process, ScriptedRunsAreRecordedAndReplaceTheRealOnes) {
  TScriptedProcesses scripted;
  // Returning true counts as a started run, with the code set here.
  scripted.OnRun = [](const TScriptedProcesses::TCall& call, int& code) {
    code = call.Program == "7za" ? 2 : 0;
    return true;
  };
  int code = 0;
  ASSERT_TRUE(ExecuteProcess("7za", {"a", "x.7z"}, "/tmp", code));
  EXPECT_EQ(code, 2);
  ASSERT_EQ(scripted.Calls().size(), 1u);
  EXPECT_EQ(scripted.Calls()[0].Args[1], "x.7z");
}
