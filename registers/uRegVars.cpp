/*
 * Answers the report engine's variables from a TRegVarContext, writing ParValue only when a name
 * matches. frRptGetValueT1 takes the base answer and then gives upper-case "K" names a KTable
 * value through KTableValue, unless the name is a field of the printed data.
 */
#include "registers/uRegVars.h"

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "registers/CommVCL.h"
#include "registers/uDM.h"
#include "registers/uRegRules.h"
#include "reports/FR_Band.h"

Currency KTable[10][2] = {};

void frRptGetValue(const TRegVarContext& Context, const AnsiString& ParName, Variant& ParValue) {
  const auto is = [&](std::string_view name) { return SameText(ParName, name); };
  if (is("CRNUM")) {
    ParValue = Context.RegNumFilter;
  } else if (!ParName.empty() && ParName[0] == 'c') {
    // Copy is 1-based, so "cPATH" looks up "PATH", up to 40 characters.
    ParValue = Context.Settings ? Context.Settings->GetCfgValue(Copy(ParName, 2, 40)) : AnsiString();
  } else if (is("YEAR_NUM")) {
    ParValue = RegYearOf(Context.FileName);
  } else if (is("MONTH_NAME")) {
    ParValue = MonthName(RegMonthOf(Context.FileName));
  } else if (is("TR")) {
    ParValue = Context.Table ? Context.Table->RecordCount() : 0;
  } else if (is("aFNAME")) {
    const AnsiString name = Context.ActFile ? Context.ActFile->Name : AnsiString();
    ParValue = name.empty() ? ExtractFileName(Context.FileName) : name;
  } else if (is("aFSIZE")) {
    ParValue = Context.ActFile ? Context.ActFile->Size : 0;
  } else if (is("aFIDATE")) {
    ParValue = Variant::FromDate(Context.ActFile ? Context.ActFile->Date : 0);
  } else if (is("aFMD5")) {
    ParValue = Context.ActFile ? Context.ActFile->MD5 : AnsiString();
  } else if (is("aFERRCNT")) {
    ParValue = Context.ErrCount;
  } else if (is("aFCHKCNT")) {
    ParValue = Context.CheckedCount;
  } else if (is("aDDOC")) {
    ParValue = Variant::FromDate(StrToDate(Context.ActDate));
  } else if (is("aNDOC")) {
    ParValue = Context.ActNumber;
  } else if (is("aFCNT")) {
    ParValue = Context.ExportCount;
  } else if (is("aMD5")) {
    ParValue = Context.ActMD5;
  }
}

// For "K3_2", P is 3, N comes from the "3" between the first character and the "_", and M from the
// "2" after it, giving KTable[2][1]. The first character is not checked here.
double KTableValue(const AnsiString& Name) {
  const int P = Pos("_", Name);
  if (P == 0) return 0;
  const int N = StrToInt(Copy(Name, 2, P - 2));
  const int M = StrToInt(Trim(Copy(Name, P + 1, 10)));
  if (N < 1 || N > 10 || M < 1 || M > 2) return 0;
  return KTable[N - 1][M - 1].ToDouble();
}

void frRptGetValueT1(const TRegVarContext& Context, const AnsiString& ParName, Variant& ParValue) {
  frRptGetValue(Context, ParName, ParValue);
  if (ParName.empty() || ParName[0] != 'K') return;
  // Every "K" name is a value of the table, 0 without "_"; but a field of the register or of the
  // data set being printed (KATPOL) stays the field, since printing it as 0 would print a wrong
  // register.
  if (Pos("_", ParName) == 0) {
    auto* table = const_cast<TDataSet*>(Context.Table);
    if (table && table->FindField(ParName)) return;
    if (TDataSet* ds = frGetBandDataSet(); ds && ds->FindField(ParName)) return;
  }
  ParValue = KTableValue(ParName);
}
