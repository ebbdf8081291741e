// Register file names: building them, recognising them, and the page a name belongs to.
#include "registers/RegFileName.h"

#include <gtest/gtest.h>

#include "framework/base/FileSystem.h"
#include "registers/tests/AppFixture.h"

TEST(RegFileName, MakeJoinsDirectoryPrefixYearMonthAndNumber) {
  app_test::TProgramDirScope program;
  EXPECT_EQ(MakeRegFileName("/r", TRegKind::Allowance, 2008, 3), "/r/SOBES08030.dbf");
  EXPECT_EQ(MakeRegFileName("/r/", TRegKind::Allowance, 2008, 3), "/r/SOBES08030.dbf");
  EXPECT_EQ(MakeRegFileName("/r", TRegKind::Maternity, 2008, 12), "/r/MBENF08120.dbf");
  EXPECT_EQ(MakeRegFileName("/r", TRegKind::Allowance, 2007, 1), "/r/SOBES07010.dbf");
  EXPECT_EQ(MakeRegFileName("/r", TRegKind::Allowance, 2078, 10), "/r/SOBES78100.dbf");
  // Blank: the program's directory; relative: under it.
  EXPECT_EQ(MakeRegFileName("", TRegKind::Allowance, 2008, 3), program.Path("SOBES08030.dbf"));
  EXPECT_EQ(MakeRegFileName("   ", TRegKind::Allowance, 2008, 3), program.Path("SOBES08030.dbf"));
  EXPECT_EQ(MakeRegFileName("DB", TRegKind::Allowance, 2008, 3), program.Path("DB/SOBES08030.dbf"));
  // What the program makes, it recognises.
  EXPECT_TRUE(IsRegFileName(MakeRegFileName("/r", TRegKind::Maternity, 2010, 7)));
  // No name from a year or a month that is none.
  EXPECT_THROW(MakeRegFileName("/r", TRegKind::Allowance, 8, 3), EInvalidArgument);
  EXPECT_THROW(MakeRegFileName("/r", TRegKind::Allowance, 2008, 0), EInvalidArgument);
  EXPECT_THROW(MakeRegFileName("/r", TRegKind::Allowance, 2008, 13), EInvalidArgument);
}

TEST(RegFileName, NameRules) {
  EXPECT_TRUE(IsRegFileName("SOBES08030.dbf"));
  EXPECT_TRUE(IsRegFileName("sobes08030.dbf"));
  EXPECT_TRUE(IsRegFileName("/r/DB/MBENF08030.dbf"));
  EXPECT_TRUE(IsRegFileName("SOBES08030.xyz"));  // the extension is not examined
  EXPECT_TRUE(IsRegFileName("SOBES07010.dbf"));  // the first year
  EXPECT_TRUE(IsRegFileName("SOBES99129.dbf"));  // the last year, December, number 9
  EXPECT_TRUE(IsRegFileName("SOBES08102.dbf"));  // October, number 2

  EXPECT_FALSE(IsRegFileName("SOBES06030.dbf"));   // year below 07
  EXPECT_FALSE(IsRegFileName("SOBES00120.dbf"));   // year 00
  EXPECT_FALSE(IsRegFileName("SOBES08130.dbf"));   // month 13
  EXPECT_FALSE(IsRegFileName("SOBES08000.dbf"));   // month 0
  EXPECT_FALSE(IsRegFileName("SOBES08200.dbf"));   // month 20
  EXPECT_FALSE(IsRegFileName("SOBES0803.dbf"));    // 13 characters
  EXPECT_FALSE(IsRegFileName("SOBES080300.dbf"));  // 15 characters
  EXPECT_FALSE(IsRegFileName("SOBESA8030.dbf"));
  EXPECT_FALSE(IsRegFileName("SOBES08A30.dbf"));
  EXPECT_FALSE(IsRegFileName("SOBES0803X.dbf"));  // no register number
  EXPECT_FALSE(IsRegFileName("REEST08030.dbf"));
  EXPECT_FALSE(IsRegFileName("SOBES08030.dbf/"));  // a directory, no name part
  EXPECT_FALSE(IsRegFileName("/r/SOBES08030.dbf/x"));
  EXPECT_FALSE(IsRegFileName(""));
}

TEST(RegFileName, PageOfAName) {
  EXPECT_EQ(RegPageOfFileName("/r/DB/SOBES08030.dbf"), 1);
  EXPECT_EQ(RegPageOfFileName("/r/DB/sobes08030.dbf"), 1);
  EXPECT_EQ(RegPageOfFileName("/r/DB/MBENF08030.dbf"), 2);
  EXPECT_EQ(RegPageOfFileName("/SOBES/MBENF08030.dbf"), 2);  // only the name part counts
}
