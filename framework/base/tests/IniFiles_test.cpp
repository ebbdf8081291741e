#include "framework/base/IniFiles.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"

namespace {

AnsiString ReadAll(const AnsiString& name) {
  AnsiString data;
  EXPECT_TRUE(ReadFileContents(name, data));
  return data;
}

void WriteAll(const AnsiString& name, const AnsiString& data) {
  ASSERT_TRUE(ReplaceFileContents(name, data));
}

int EntriesIn(const TTempDirectory& dir) {
  int n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path()))) ++n;
  return n;
}

// A file as an old installation left it: comments, a line without '=', blanks around names
// and values, quotes, LF and CRLF line ends mixed, and no line end at the very end.
const AnsiString kIni =
    "; настройки\r\n"_a
    "[FileHist]\r\n"
    "1=/home/op/DB/SOBES08030.dbf\r\n"
    "2 = /home/op/DB/Реестр.dbf\n"_a
    "\r\n"
    "[LPU]\r\n"
    " Name  =  ООО Тест \r\n"_a
    "INN=7701234567\r\n"
    "junk line\r\n"
    "BOSS=\"Иванов И.И.\"\r\n"_a
    "\r\n"
    "[lpu]\r\n"
    "INN=shadowed\r\n"
    "[Other]\r\n"
    "x=1";

}  // namespace

TEST(IniFile, ReadsNamesWithoutRegardToCase) {
  TTempDirectory dir;
  AnsiString name = dir.File("benefits.ini");
  WriteAll(name, kIni);
  TIniFile ini(name);

  EXPECT_EQ(ini.ReadString("lpu", "name", "?"), "ООО Тест"_a);
  EXPECT_EQ(ini.ReadString(" Lpu ", "INN", "?"), "7701234567");  // the first [LPU] counts
  EXPECT_EQ(ini.ReadString("LPU", "boss", "?"), "Иванов И.И."_a);
  EXPECT_EQ(ini.ReadString("LPU", "junk line", "?"), "?");
  EXPECT_EQ(ini.ReadString("LPU", "missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("filehist", "2", ""), "/home/op/DB/Реестр.dbf"_a);

  TStringList values;
  ini.ReadSectionValues("lpu", values);
  EXPECT_EQ(values.Text(), "Name=ООО Тест\r\nINN=7701234567\r\nBOSS=Иванов И.И.\r\n"_a);
  TStringList keys;
  ini.ReadSection("FILEHIST", keys);
  EXPECT_EQ(keys.CommaText(), "1,2");
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.CommaText(), "FileHist,LPU,Other");
  EXPECT_TRUE(ini.SectionExists("other"));
  EXPECT_FALSE(ini.SectionExists("none"));
  EXPECT_TRUE(ini.ValueExists("Other", "X"));
  EXPECT_FALSE(ini.ValueExists("Other", "y"));

  TIniFile missing(dir.File("none.ini"));
  EXPECT_EQ(missing.ReadString("LPU", "INN", "d"), "d");
  missing.ReadSectionValues("LPU", values);
  EXPECT_EQ(values.Count(), 0);
}

TEST(IniFile, WritesChangeOnlyTheirOwnLine) {
  TTempDirectory dir;
  AnsiString name = dir.File("benefits.ini");
  WriteAll(name, kIni);
  TIniFile ini(name);

  ini.WriteString("lpu", "NAME", "ГУ УПФР"_a);  // in place, keeping the file's spelling
  ini.WriteString("LPU", "RCOEF", "1.15");      // after the section's last line, before the blank
  ini.WriteString("other", "y", "2");           // after an unterminated last line
  ini.WriteString("Новая"_a, "k", "v");         // a new section at the end
  ini.WriteString("LPU", "INN", "7701234567");  // the same value: no change at all
  AnsiString expected =
      "; настройки\r\n"_a
      "[FileHist]\r\n"
      "1=/home/op/DB/SOBES08030.dbf\r\n"
      "2 = /home/op/DB/Реестр.dbf\n"_a
      "\r\n"
      "[LPU]\r\n"
      "Name=ГУ УПФР\r\n"_a
      "INN=7701234567\r\n"
      "junk line\r\n"
      "BOSS=\"Иванов И.И.\"\r\n"_a
      "RCOEF=1.15\r\n"
      "\r\n"
      "[lpu]\r\n"
      "INN=shadowed\r\n"
      "[Other]\r\n"
      "x=1\r\n"
      "y=2\r\n"
      "[Новая]\r\n"_a
      "k=v\r\n";
  EXPECT_EQ(ReadAll(name), expected);
  EXPECT_EQ(ini.ReadString("LPU", "Name", ""), "ГУ УПФР"_a);

  ini.DeleteKey("LPU", "inn");
  ini.DeleteKey("LPU", "absent");
  ini.EraseSection("LPU");  // both sections of that name go, with every line in them
  EXPECT_EQ(ReadAll(name),
            "; настройки\r\n"_a
            "[FileHist]\r\n"
            "1=/home/op/DB/SOBES08030.dbf\r\n"
            "2 = /home/op/DB/Реестр.dbf\n"_a
            "\r\n"
            "[Other]\r\n"
            "x=1\r\n"
            "y=2\r\n"
            "[Новая]\r\n"_a
            "k=v\r\n");

  TIniFile fresh(dir.File("new.ini"));
  fresh.WriteString("FileHist", "1", "/a.dbf");
  EXPECT_EQ(ReadAll(dir.File("new.ini")), "[FileHist]\r\n1=/a.dbf\r\n");
}

// Many keys at once change the file as the same keys written one by one would, in one rewrite.
TEST(IniFile, ManyKeysAtOnceWriteAsOneByOne) {
  TTempDirectory dir;
  const std::vector<std::pair<AnsiString, AnsiString>> keys = {
      {"NAME", "ГУ УПФР"_a}, {" rcoef ", "1.15"}, {"INN", "7701234567"}, {"Tel", "1"}, {"TEL", "2"}};
  for (const char* section : {"lpu", "Other", "Новая"}) {
    const AnsiString one = dir.File("one.ini"), all = dir.File("all.ini");
    WriteAll(one, kIni);
    WriteAll(all, kIni);
    TIniFile byKey(one);
    for (const auto& [k, v] : keys) byKey.WriteString(Utf8ToAnsi(section), k, v);
    TIniFile(all).WriteSectionValues(Utf8ToAnsi(section), keys);
    EXPECT_EQ(ReadAll(all), ReadAll(one)) << section;
  }
  const AnsiString all = dir.File("all.ini");
  TIniFile(all).WriteSectionValues("LPU", {});
  TIniFile(dir.File("fresh.ini")).WriteSectionValues("LPU", {{"A", "1"}, {"b", "2"}});
  EXPECT_EQ(ReadAll(dir.File("fresh.ini")), "[LPU]\r\nA=1\r\nb=2\r\n");
  // A bad name or value anywhere in the list: nothing is written.
  const AnsiString before = ReadAll(all);
  EXPECT_THROW(TIniFile(all).WriteSectionValues("LPU", {{"A", "1"}, {"B=", "2"}}), EIniFileException);
  EXPECT_THROW(TIniFile(all).WriteSectionValues("LPU", {{"A", "1"}, {"B", "2\n3"}}), EIniFileException);
  EXPECT_EQ(ReadAll(all), before);
}

// A CR alone ends a line: a key written after it stays on its own line and every key keeps its
// value (a CR at the end of the file once glued the new key onto the last one).
TEST(IniFile, ALoneCarriageReturnEndsALine) {
  TTempDirectory dir;
  AnsiString name = dir.File("cr.ini");
  WriteAll(name, "[a]\r\nk=1\r");
  TIniFile ini(name);
  ini.WriteString("a", "new", "2");
  EXPECT_EQ(ReadAll(name), "[a]\r\nk=1\rnew=2\r\n");
  EXPECT_EQ(ini.ReadString("a", "k", "?"), "1");
  EXPECT_EQ(ini.ReadString("a", "new", "?"), "2");

  WriteAll(name, "[a]\r");  // the four bytes of a header alone
  ini.WriteString("a", "new", "2");
  EXPECT_EQ(ini.ReadString("a", "new", "?"), "2");
  EXPECT_EQ(ReadAll(name), "[a]\rnew=2\r");

  WriteAll(name, "[a]\rx=1\r[b]\ry=2");  // old editors' line ends throughout
  EXPECT_EQ(ini.ReadString("b", "y", "?"), "2");
  ini.WriteString("a", "x", "3");
  EXPECT_EQ(ReadAll(name), "[a]\rx=3\r[b]\ry=2");
}

TEST(IniFile, NumbersAndFlags) {
  TTempDirectory dir;
  WriteAll(dir.File("n.ini"), "[S]\nA=12\nB=0x1F\nC=$FFFFFFFF\nD=abc\nE=2147483648\nF=-2147483648\nG=\n");
  TIniFile ini(dir.File("n.ini"));
  EXPECT_EQ(ini.ReadInteger("S", "A", 0), 12);
  EXPECT_EQ(ini.ReadInteger("S", "B", 0), 31);
  EXPECT_EQ(ini.ReadInteger("S", "C", 0), -1);
  EXPECT_EQ(ini.ReadInteger("S", "D", 7), 7);
  EXPECT_EQ(ini.ReadInteger("S", "E", 7), 7);
  EXPECT_EQ(ini.ReadInteger("S", "F", 7), INT32_MIN);
  EXPECT_EQ(ini.ReadInteger("S", "G", 7), 7);
  EXPECT_TRUE(ini.ReadBool("S", "A", false));
  EXPECT_TRUE(ini.ReadBool("S", "none", true));
  ini.WriteInteger("S", "A", -5);
  ini.WriteBool("S", "H", false);
  EXPECT_EQ(ini.ReadInteger("S", "A", 0), -5);
  EXPECT_FALSE(ini.ReadBool("S", "H", true));
  EXPECT_EQ(ReadAll(dir.File("n.ini")),
            "[S]\nA=-5\nB=0x1F\nC=$FFFFFFFF\nD=abc\nE=2147483648\nF=-2147483648\nG=\nH=0\n");
}

TEST(IniFile, AFailedWriteLeavesTheFileAsItWas) {
  TTempDirectory dir;
  AnsiString name = dir.File("benefits.ini");
  WriteAll(name, kIni);
  TIniFile ini(name);
  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);

  for (TFileOp op : {foWrite, foFlush, foRename, foCreate, foOpen}) {
    SCOPED_TRACE(op);
    faulty.ClearFaults();
    faulty.FailOn(op, "benefits.ini");
    try {
      ini.WriteString("LPU", "INN", "0000000000");
      FAIL() << "the write must fail";
    } catch (const EIniFileException& e) {
      // What happened to which file, in the operator's words: a write fails for want of room,
      // the other calls as refused rights.
      const AnsiString refusal = op == foWrite
                                     ? "Недостаточно места на диске для записи файла '"_a + name + "'."
                                     : "Недостаточно прав на файл \""_a + name + "\"";
      EXPECT_EQ(e.Message(), refusal + "\nИзменения не сохранены."_a);
    }
    EXPECT_THROW(ini.EraseSection("FileHist"), EIniFileException);
    faulty.ClearFaults();
    EXPECT_EQ(ReadAll(name), kIni);
    EXPECT_EQ(EntriesIn(dir), 1);  // no half-written file beside it
  }
}

TEST(IniFile, RefusesNamesAndValuesThatWouldBreakTheFile) {
  TTempDirectory dir;
  AnsiString name = dir.File("b.ini");
  WriteAll(name, kIni);
  TIniFile ini(name);
  EXPECT_THROW(ini.WriteString("", "k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("a]b", "k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("LPU", "a=b", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("LPU", "[x", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("LPU", "k", "two\r\nlines"), EIniFileException);
  EXPECT_EQ(ReadAll(name), kIni);
}
