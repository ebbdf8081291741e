// The report variables answered from a window's context.
#include "registers/uRegVars.h"

#include <gtest/gtest.h>

#include "registers/tests/RegFixture.h"

namespace {

using namespace reg_test;

struct TVarsTest : TRegFixture {
  TRegVarContext Context;
  // start is passed by reference, so a name the handler ignores comes back as "unchanged".
  Variant Ask(const char* name, Variant start = Variant("unchanged")) {
    frRptGetValueT1(Context, name, start);
    return start;
  }
};

TEST_F(TVarsTest, RegisterSettingsPeriodAndCount) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  r->Table()->Append();
  FillAllowance(r->Fields());
  r->Table()->Post();
  Context.Settings = &Dm();
  Context.FileName = Program.Path("SOBES08030.dbf");
  Context.Table = r->Table();

  // With no number filter set the answer is 1. RegNumFilter then replaces it.
  EXPECT_EQ(Ask("CRNUM"), Variant(1));  // before any export or filter
  Context.RegNumFilter = 2;
  EXPECT_EQ(Ask("crnum"), Variant(2));  // CRNUM comes before the configuration values
  // A lower-case "c" prefix reads the named settings value, and the rest of the name matches in
  // any case. An unset value answers an empty string.
  EXPECT_EQ(Ask("cNAME"), Variant("Соцзащита"_a));
  EXPECT_EQ(Ask("cname"), Variant("Соцзащита"_a));
  EXPECT_EQ(Ask("cBOSS"), Variant(""));
  EXPECT_EQ(Ask("CNAME"), Variant("unchanged"));  // only a lower-case "c" reads the settings
  EXPECT_EQ(Ask("year_num"), Variant(2008));
  EXPECT_EQ(Ask("MONTH_NAME"), Variant("Март"_a));
  // TR answers 1 here with one posted row, and 0 in ActOfTransfer, where no table is set.
  EXPECT_EQ(Ask("TR"), Variant(1));
  EXPECT_EQ(Ask("Unknown"), Variant("unchanged"));
}

TEST_F(TVarsTest, ActOfTransfer) {
  Context.FileName = Program.Path("SOBES08030.dbf");
  // Before an act file is set, the name is the register file's own name, with size 0 and an empty
  // hash.
  EXPECT_EQ(Ask("aFNAME"), Variant("SOBES08030.dbf"));  // before any export
  EXPECT_EQ(Ask("aFSIZE"), Variant(0));
  EXPECT_EQ(Ask("aMD5"), Variant(""));
  EXPECT_EQ(Ask("TR"), Variant(0));

  TActFile act{"SOBES08032.rar", 1234, D(2008, 4, 2) + 0.5, "0123456789ABCDEF0123456789ABCDEF"};
  Context.ActFile = &act;
  Context.ErrCount = 3;
  Context.ExportCount = 17;
  Context.ActNumber = "12/A";
  Context.ActDate = "15.04.2008";
  // The "a" prefix matches in either case, unlike the settings prefix.
  EXPECT_EQ(Ask("AFNAME"), Variant("SOBES08032.rar"));
  EXPECT_EQ(Ask("aFSIZE"), Variant(1234));
  EXPECT_EQ(Ask("aFIDATE").VarType(), varDate);
  EXPECT_EQ(Ask("aFIDATE").ToDate(), D(2008, 4, 2) + 0.5);
  EXPECT_EQ(Ask("aFMD5"), Variant("0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_EQ(Ask("aFERRCNT"), Variant(3));
  EXPECT_EQ(Ask("aFCNT"), Variant(17));
  EXPECT_EQ(Ask("aNDOC"), Variant("12/A"));
  // aDDOC parses the text of ActDate, so a blank mask raises EConvertError.
  EXPECT_EQ(Ask("aDDOC").ToDate(), D(2008, 4, 15));
  Context.ActDate = "  .  .    ";
  EXPECT_THROW(Ask("aDDOC"), EConvertError);
}

TEST_F(TVarsTest, KTableVariables) {
  // Only an upper-case "K" is answered. Any N or M outside the table, or a name without "_",
  // answers 0.0, while non-numeric parts raise EConvertError.
  EXPECT_EQ(Ask("K3_2"), Variant(0.0));
  EXPECT_EQ(Ask("K0_1"), Variant(0.0));
  EXPECT_EQ(Ask("K11_1"), Variant(0.0));
  EXPECT_EQ(Ask("K1_3"), Variant(0.0));
  EXPECT_EQ(Ask("KX"), Variant(0.0));
  EXPECT_EQ(Ask("KATPOL"), Variant(0.0));  // no data set printing with such a field
  EXPECT_EQ(Ask("k3_2"), Variant("unchanged"));
  EXPECT_THROW(Ask("Kx_1"), EConvertError);
  EXPECT_THROW(Ask("K1_y"), EConvertError);
  // The table is read at N, M counted from 1.
  KTable[2][1] = Money("12.5");
  KTable[9][0] = Money("7");
  EXPECT_EQ(Ask("K3_2"), Variant(12.5));
  EXPECT_EQ(Ask("K10_1"), Variant(7.0));
  EXPECT_EQ(Ask("K10_ 1"), Variant(7.0));
  // KTable is cleared back so that later tests start from zeros.
  KTable[2][1] = KTable[9][0] = Currency();
  // The base handler knows no "K" variables.
  Variant v = "unchanged";
  frRptGetValue(Context, "K3_2", v);
  EXPECT_EQ(v, Variant("unchanged"));
}

}  // namespace
