// The recent-files list: order, letter case, the limit, and its "FileHist" section.
#include "registers/uMRUList.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/IniFiles.h"
#include "registers/tests/AppFixture.h"

namespace {

std::vector<std::string> ItemsOf(const TMenuMRUList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.Items()->Count(); ++i) out.push_back(l.Items()->Get(i));
  return out;
}

}  // namespace

TEST(MRUList, AddKeepsTheMostRecentFirstWithinTheLimit) {
  TMenuMRUList l(nullptr);
  int changes = 0;
  l.OnChange = [&](TObject*) { ++changes; };
  EXPECT_EQ(l.MaxItem(), 5);
  for (const char* f : {"/a", "/b", "/c", "/d", "/e", "/f"}) l.AddFile(f);
  EXPECT_EQ(ItemsOf(l), (std::vector<std::string>{"/f", "/e", "/d", "/c", "/b"}));
  l.AddFile("/c");  // moved, not doubled
  EXPECT_EQ(ItemsOf(l), (std::vector<std::string>{"/c", "/f", "/e", "/d", "/b"}));
  l.AddFile("/R/X.DBF");
  l.AddFile("/r/x.dbf");  // the old entry, in its old spelling, comes to the front
  EXPECT_EQ(ItemsOf(l)[0], "/R/X.DBF");
  EXPECT_EQ(l.Items()->Count(), 5);
  l.AddFile("   ");  // blank: ignored
  l.AddFile("");
  EXPECT_EQ(ItemsOf(l)[0], "/R/X.DBF");
  l.AddFile(" /with blanks ");  // kept as given
  EXPECT_EQ(ItemsOf(l)[0], " /with blanks ");
  EXPECT_EQ(changes, 10);
}

TEST(MRUList, Remove) {
  TMenuMRUList l(nullptr);
  l.AddFile("/a");
  l.AddFile("/B");
  l.RemoveFile("/b");
  EXPECT_EQ(ItemsOf(l), (std::vector<std::string>{"/a"}));
  int changes = 0;
  l.OnChange = [&](TObject*) { ++changes; };
  l.RemoveFile("/zzz");
  EXPECT_EQ(changes, 0);
  l.RemoveFile("/A");
  EXPECT_EQ(l.Items()->Count(), 0);
  EXPECT_EQ(changes, 1);
}

TEST(MRUList, CaptionsGiveTheirFileBack) {
  const AnsiString caption = TMenuMRUList::ItemCaption(3, "C:\\R\\DB\\SOBES08030.dbf");
  EXPECT_EQ(caption, "3 C:\\R\\DB\\SOBES08030.dbf");
  EXPECT_EQ(TMenuMRUList::FileOfCaption(caption), "C:\\R\\DB\\SOBES08030.dbf");
  EXPECT_EQ(TMenuMRUList::FileOfCaption("2 /r/DB/my file.dbf"), "/r/DB/my file.dbf");
  EXPECT_EQ(TMenuMRUList::FileOfCaption("1 " + AnsiString(300, 'x')).size(), 255u);
}

TEST(MRUList, IniSectionIsReadWholeAndWrittenWhole) {
  app_test::TProgramDirScope program;
  const AnsiString ini = program.IniFile();
  app_test::WriteAll(
      ini,
      "[LPU]\r\nNAME=Org\r\n[FileHist]\r\n1=/r/DB/SOBES08010.dbf\r\n2= /r/DB/SOBES08020.dbf \r\n"
      "3=/r/3\r\n4=/r/4\r\n5=/r/5\r\n6=/r/6\r\n7=/r/7\r\n[Other]\r\nk=v\r\n");
  TMenuMRUList l(nullptr);
  l.LoadFromIni(ini);
  // Every entry is read, beyond the limit of five.
  EXPECT_EQ(ItemsOf(l), (std::vector<std::string>{"/r/DB/SOBES08010.dbf", "/r/DB/SOBES08020.dbf", "/r/3",
                                                  "/r/4", "/r/5", "/r/6", "/r/7"}));
  // A shorter list leaves no stale keys behind; other sections stay as they were.
  l.RemoveFile("/r/4");
  l.RemoveFile("/r/5");
  l.RemoveFile("/r/6");
  l.RemoveFile("/r/7");
  l.SaveToIni(ini);
  const std::string text = app_test::ReadAll(ini);
  EXPECT_NE(text.find("[LPU]\r\nNAME=Org\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Other]\r\nk=v\r\n"), std::string::npos) << text;
  TStringList keys;
  TIniFile(ini).ReadSection("FileHist", keys);
  EXPECT_EQ(keys.Count(), 3);
  TMenuMRUList again(nullptr);
  again.LoadFromIni(ini);
  EXPECT_EQ(ItemsOf(again), ItemsOf(l));
  // Long values are cut to 255 characters.
  app_test::WriteAll(ini, "[FileHist]\r\n1=/" + std::string(299, 'n') + "\r\n");
  again.LoadFromIni(ini);
  EXPECT_EQ(again.Items()->Get(0).size(), 255u);
  // No file, no section: an empty list.
  again.LoadFromIni(program.Path("none.ini"));
  EXPECT_EQ(again.Items()->Count(), 0);
}

// The program reads every entry of the section at its start, so the list it saves at its end may
// be thousands long: it is written as one new text of the file, not rewritten once per entry.
TEST(MRUList, ALongListIsSavedInOneWriteOfTheFile) {
  app_test::TProgramDirScope program;
  const AnsiString ini = program.IniFile();
  AnsiString text = "[LPU]\r\nNAME=Org\r\n[FileHist]\r\n";
  for (int i = 1; i <= 2000; ++i) text += IntToStr(i) + "=/r/DB/SOBES" + IntToStr(i) + ".dbf\r\n";
  text += "[Other]\r\nk=v\r\n";
  app_test::WriteAll(ini, text);
  TMenuMRUList l(nullptr);
  l.LoadFromIni(ini);
  ASSERT_EQ(l.Items()->Count(), 2000);
  l.AddFile("/r/DB/SOBES09120.dbf");  // the register on screen at the end: one entry dropped
  TFaultyFileSystem counting;
  {
    TScopedFileSystem scope(counting);
    l.SaveToIni(ini);
  }
  EXPECT_EQ(counting.Calls(foCreate), 1);
  EXPECT_EQ(counting.Calls(foRename), 1);
  EXPECT_LE(counting.Calls(foWrite), 2);
  TMenuMRUList back(nullptr);
  back.LoadFromIni(ini);
  ASSERT_EQ(back.Items()->Count(), 2000);
  EXPECT_EQ(back.Items()->Get(0), "/r/DB/SOBES09120.dbf");
  EXPECT_EQ(back.Items()->Get(1999), "/r/DB/SOBES1999.dbf");
  EXPECT_NE(app_test::ReadAll(ini).find("[Other]\r\nk=v\r\n"), std::string::npos);
}

TEST(MRUList, FailedSaveLeavesTheIniFileAsItWas) {
  app_test::TProgramDirScope program;
  const AnsiString ini = program.IniFile();
  const std::string before = "[FileHist]\r\n1=/old/1\r\n2=/old/2\r\n3=/old/3\r\n";
  app_test::WriteAll(ini, before);
  TMenuMRUList l(nullptr);
  l.AddFile("/new/1");
  // Every write fails in turn, then only the replacement of the file at the end.
  const int writes = app_test::WritesOf([&] { l.SaveToIni(ini); });
  EXPECT_EQ(writes, 1);
  app_test::WriteAll(ini, before);
  for (int skip = 0; skip < writes; ++skip) {
    TFaultyFileSystem faulty;
    faulty.FailOn(foWrite, "", skip);
    TScopedFileSystem scope(faulty);
    EXPECT_THROW(l.SaveToIni(ini), EIniFileException) << skip;
    EXPECT_EQ(app_test::ReadAll(ini), before) << skip;
  }
  {
    TFaultyFileSystem faulty;
    faulty.FailOn(foRename, ExtractFileName(ini));
    TScopedFileSystem scope(faulty);
    EXPECT_THROW(l.SaveToIni(ini), EIniFileException);
  }
  EXPECT_EQ(app_test::ReadAll(ini), before);
  EXPECT_FALSE(FileExists(ini + ".new"));
  l.SaveToIni(ini);
  EXPECT_EQ(app_test::ReadAll(ini), "[FileHist]\r\n1=/new/1\r\n");
}
