// Shared routines: message boxes, directories, templates, months, versions and normalisers.
#include "registers/CommVCL.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Processes.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ErrorText.h"
#include "registers/tests/AppFixture.h"

// The month and the year cannot be passed the wrong way round, nor as bare numbers.
static_assert(std::is_invocable_v<decltype(&EndOfMonthDate), TMonthNo, TYearNo>);
// The two wrapper types do not convert into each other, so passing the year first does not
// compile.
static_assert(!std::is_invocable_v<decltype(&EndOfMonthDate), TYearNo, TMonthNo>);
// Plain ints are not accepted either, so each argument has to be wrapped in its own type.
static_assert(!std::is_invocable_v<decltype(&EndOfMonthDate), int, int>);

TEST(CommVCL, MessageBoxesCarryTheTitleTheirIconAndButtons) {
  TPlatformServices platform;
  platform.ApplicationTitle = [] { return "Реестры пособий"_a; };
  InstallPlatformServices(platform);
  TScriptedMessageBoxes boxes;
  // The scripted answers are used in order: IDNO goes to the first AskYesNo, which returns false,
  // and IDYES goes to the second, which returns true.
  boxes.Answer(IDNO);
  boxes.Answer(IDYES);
  EXPECT_FALSE(AskYesNo("Завершить работу?"_a));
  EXPECT_TRUE(AskYesNoFmt("Директория '%s' не существует, создать?"_a, "/r/x"));
  ErrorBox("bad");
  // The two scripted answers are already used up here, and the test expects IDOK.
  EXPECT_EQ(InfoBox("Добавлено записей: 3"_a), IDOK);
  EXPECT_EQ(CaptionMsgBox("Другой", "t", MB_OKCANCEL), IDOK);
  EXPECT_THROW(ErrorAbort("stop"), EAbort);
  EXPECT_THROW(ErrorFmtAbort("Имя файла '%s'"_a, "x.dbf"), EAbort);
  InstallPlatformServices(TPlatformServices{});

  const auto& c = boxes.Calls();
  // Seven calls means one per box: each of the two aborts also shows its message before it throws
  // EAbort.
  ASSERT_EQ(c.size(), 7u);
  // 36 is MB_YESNO (4) plus MB_ICONQUESTION (32).
  EXPECT_EQ(c[0].Flags, 36u);
  EXPECT_EQ(c[0].Caption, "Реестры пособий"_a);
  EXPECT_EQ(c[1].Text, "Директория '/r/x' не существует, создать?"_a);
  // 16 is the Windows error icon, and it is the only flag ErrorBox sets.
  EXPECT_EQ(c[2].Flags, 16u);
  // 64 is MB_ICONINFORMATION.
  EXPECT_EQ(c[3].Flags, 64u);
  EXPECT_EQ(c[4].Caption, "Другой");
  EXPECT_EQ(c[4].Flags, unsigned(MB_OKCANCEL));
  EXPECT_EQ(c[5].Text, "stop");
  EXPECT_EQ(c[5].Flags, 16u);
  EXPECT_EQ(c[6].Text, "Имя файла 'x.dbf'"_a);
}

TEST(CommVCL, LastPos) {
  // The result is the 1-based start of the last match. In "C:\R\DB" the backslashes stand at 3 and
  // 5, so the answer is 5.
  EXPECT_EQ(LastPos("\\", "C:\\R\\DB"), 5);
  EXPECT_EQ(LastPos("/", "/r/DB"), 3);
  EXPECT_EQ(LastPos("ab", "abxab"), 4);
  // Matches may overlap: "aa" is found at 1 and at 2 in "aaa", and the last one wins.
  EXPECT_EQ(LastPos("aa", "aaa"), 2);
  EXPECT_EQ(LastPos("x", "abc"), 0);
  // A needle longer than the text gives 0, the same as no match.
  EXPECT_EQ(LastPos("abcd", "abc"), 0);
  EXPECT_EQ(LastPos("x", ""), 0);
}

TEST(CommVCL, ForceDirMakesEveryLevelOnceAndResolvesRelativePathsFromTheProgram) {
  app_test::TProgramDirScope program;
  // Absolute, with a trailing separator: every level made, no error; again: nothing to do.
  const AnsiString deep = program.Path("a/b/c/");
  // The trailing separator does not produce an empty extra level.
  ForceDir(deep);
  EXPECT_TRUE(DirectoryExists(program.Path("a/b/c")));
  EXPECT_NO_THROW(ForceDir(deep));
  // Relative: under the program's base directory, whatever the current directory is.
  ForceDir("Temp/X");
  EXPECT_TRUE(DirectoryExists(program.Path("Temp/X")));
  ForceDir("Temp/../Other/");
  EXPECT_TRUE(DirectoryExists(program.Path("Other")));
  EXPECT_FALSE(DirectoryExists(program.Path("Temp/..Other")));
  // A level that cannot be made (a file stands in its place) is named.
  app_test::WriteAll(program.Path("file"), "x");
  // The message names the first level that cannot be made, which is the file, and not the full
  // path that was asked for.
  EXPECT_EQ(ErrorText([&] { ForceDir(program.Path("file/sub/deeper")); }),
            "Ошибка создания каталога '"_a + program.Path("file") + "'");
  // Nothing below the failing level is made.
  EXPECT_FALSE(DirectoryExists(program.Path("file/sub")));
  // A relative path is joined to the program directory, and an absolute path comes back unchanged.
  EXPECT_EQ(ExpandProgramPath("DB/"), program.Path("DB/"));
  EXPECT_EQ(ExpandProgramPath("/abs/x"), "/abs/x");
}

TEST(CommVCL, CheckTemplate) {
  app_test::TProgramDirScope program;
  const AnsiString name = program.Path("template/act.frf");
  EXPECT_EQ(ErrorText([&] { CheckTemplate(name); }), "Не найден шаблон для печати '"_a + name + "'");
  ForceDir("template");
  app_test::WriteAll(name, "frf");
  EXPECT_NO_THROW(CheckTemplate(name));
  // A directory of that name is no template.
  ForceDir("template/dir.frf");
  // Only a regular file counts as a template.
  EXPECT_THROW(CheckTemplate(program.Path("template/dir.frf")), Exception);
  // A template the system refuses to look at is said refused, naming it, not missing.
  for (const DWORD code : {DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_GEN_FAILURE)}) {
    TFaultyFileSystem refusing;
    TFaultyFileSystem::TFault fault;
    fault.Op = foInfo;
    fault.PathPart = "act.frf";
    fault.Error = code;
    refusing.AddFault(fault);
    TScopedFileSystem scope(refusing);
    EXPECT_EQ(ErrorText([&] { CheckTemplate(name); }), FileRefusal(name, code));
  }
}

TEST(CommVCL, MonthNames) {
  EXPECT_EQ(MonthName(1), "Январь"_a);
  EXPECT_EQ(MonthName(3), "Март"_a);
  EXPECT_EQ(MonthName(12), "Декабрь"_a);
  // Month numbers outside 1..12 throw ERangeError instead of indexing past the names.
  EXPECT_THROW(MonthName(0), ERangeError);
  EXPECT_THROW(MonthName(13), ERangeError);
}

TEST(CommVCL, EndOfMonthDate) {
  // 2008 is a leap year, so February ends on the 29th.
  EXPECT_EQ(EndOfMonthDate(TMonthNo(2), TYearNo(2008)), EncodeDate(2008, 2, 29));
  EXPECT_EQ(EndOfMonthDate(TMonthNo(2), TYearNo(2007)), EncodeDate(2007, 2, 28));
  EXPECT_EQ(EndOfMonthDate(TMonthNo(12), TYearNo(2007)), EncodeDate(2007, 12, 31));
  EXPECT_EQ(EndOfMonthDate(TMonthNo(4), TYearNo(2008)), EncodeDate(2008, 4, 30));
  // Numbers placed the wrong way round still compile once wrapped, but month 2008 throws
  // EConvertError at run time.
  EXPECT_THROW(EndOfMonthDate(TMonthNo(2008), TYearNo(2)), EConvertError);
  EXPECT_THROW(EndOfMonthDate(TMonthNo(0), TYearNo(2008)), EConvertError);
}

TEST(CommVCL, MonthsBetweenCountsBothEndsAndItsBackwardCases) {
  // Both end months count: November, December, January and February make 4.
  EXPECT_EQ(MonthsBetween(EncodeDate(2007, 11, 15), EncodeDate(2008, 2, 10)), 4);
  EXPECT_EQ(MonthsBetween(EncodeDate(2008, 3, 1), EncodeDate(2008, 3, 31)), 1);
  EXPECT_EQ(MonthsBetween(EncodeDate(2007, 1, 1), EncodeDate(2008, 12, 31)), 24);
  // Two dates one day apart in different months count as 2.
  EXPECT_EQ(MonthsBetween(EncodeDate(2007, 12, 31), EncodeDate(2008, 1, 1)), 2);
  // Backwards across a year: 1; backwards within a year: 0 or less.
  EXPECT_EQ(MonthsBetween(EncodeDate(2008, 5, 1), EncodeDate(2007, 9, 1)), 1);
  EXPECT_EQ(MonthsBetween(EncodeDate(2008, 1, 1), EncodeDate(2005, 12, 1)), 1);
  EXPECT_EQ(MonthsBetween(EncodeDate(2008, 5, 10), EncodeDate(2008, 4, 20)), 0);
  EXPECT_EQ(MonthsBetween(EncodeDate(2008, 12, 1), EncodeDate(2008, 1, 1)), -10);
}

TEST(CommVCL, VersionStrings) {
  TExecutableVersion v;
  v.HasVersion = true;
  v.Major = 1;
  v.Minor = 2;
  v.Release = 3;
  v.Build = 4;
  v.InternalName = "Реестры"_a;
  // SetExecutableVersion takes a pointer to a version record and reads it for every query that
  // follows.
  SetExecutableVersion(&v);
  EXPECT_EQ(GetFileVersionStr(), "1.2.3.4");
  EXPECT_EQ(GetInternalName(), "Реестры"_a);
  EXPECT_EQ(GetVersionValue("\\StringFileInfo\\041904E3\\ProductVersion"), "1.2.3.4");
  // A lookup in another translation block or for an unfilled key yields "" rather than an error.
  EXPECT_EQ(GetVersionValue("\\StringFileInfo\\040904E4\\InternalName"), "");
  EXPECT_EQ(GetVersionValue("\\StringFileInfo\\041904E3\\Comments"), "");
  // A record whose HasVersion is left false makes both getters return "".
  TExecutableVersion none;
  SetExecutableVersion(&none);
  EXPECT_EQ(GetFileVersionStr(), "");
  EXPECT_EQ(GetInternalName(), "");
  // nullptr goes back to the executable's own version, which may or may not exist, so only the
  // agreement between the getters is checked.
  SetExecutableVersion(nullptr);
  EXPECT_EQ(GetFileVersionStr().empty(), !GetExecutableVersion().HasVersion);
}

TEST(CommVCL, Normalisers) {
  EXPECT_EQ(RemoveSpaces(" 12 34  56 "), "123456");
  EXPECT_EQ(RemoveSpaces("\t1"), "\t1");  // only blanks go

  // A leading "2" becomes "II" and letters are upper-cased, while a "12" before the hyphen stays
  // as digits.
  EXPECT_EQ(NormalizeCertSeries("  2-ab  "), "II-AB");
  EXPECT_EQ(NormalizeCertSeries("12-ab"), "12-AB");
  EXPECT_EQ(NormalizeCertSeries("1-ая 234"_a), "I-АЯ234"_a);
  EXPECT_EQ(NormalizeCertSeries("9-юж"_a), "IX-ЮЖ"_a);
  EXPECT_EQ(NormalizeCertSeries("0-аб"_a), "0-АБ"_a);  // no Roman numeral for 0
  EXPECT_EQ(NormalizeCertSeries("xii-аб"_a), "XII-АБ"_a);
  EXPECT_EQ(NormalizeCertSeries(" 3 - ёж"_a), "III-ЁЖ"_a);  // blanks are dropped before the test
  // Only the part before the first hyphen is turned into a numeral.
  EXPECT_EQ(NormalizeCertSeries("3-4-аб"_a), "III-4-АБ"_a);
  EXPECT_EQ(NormalizeCertSeries(""), "");
}
