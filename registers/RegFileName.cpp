/*
 * Builds the register file name the program creates, and checks or classifies names it is given.
 * MakeRegFileName validates the year and month, resolves the directory, then joins the prefix, the
 * two-digit year, the month and "0.dbf". IsRegFileName checks the upper-cased name part character
 * by character. RegPageOfFileName picks the main window's page from the prefix.
 */
#include "registers/RegFileName.h"

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "registers/CommVCL.h"

AnsiString MakeRegFileName(const AnsiString& directory, TRegKind kind, int year, int month) {
  if (year < 2000 || year > 2099)
    throw EInvalidArgument(Format("Register year %d lies outside 2000..2099", year));
  if (month < 1 || month > 12) throw EInvalidArgument(Format("Register month %d lies outside 1..12", month));
  AnsiString dir;
  if (Trim(directory).empty())
    dir = ProgramDir();
  else
    dir = IncludeTrailingPathDelimiter(directory[0] == PathDelim ? directory : ExpandProgramPath(directory));
  const std::string_view prefix = kind == TRegKind::Maternity ? kMaternityPrefix : kAllowancePrefix;
  // Year 2008, month 3, allowance gives "SOBES" + "0803" + "0.dbf", which is "SOBES08030.dbf".
  return dir + AnsiString(prefix) + Format("%.2d%.2d", year % 100, month) + "0.dbf";
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsRegFileName(std::string_view fileName) {
  const AnsiString name = AnsiUpperCase(ExtractFileName(fileName));
  if (name.size() != 14) return false;
  const std::string_view prefix = std::string_view(name).substr(0, 5);
  if (prefix != kAllowancePrefix && prefix != kMaternityPrefix) return false;
  // name[5..9] are characters 6 to 10.
  if (!IsDigit(name[5]) || !IsDigit(name[6])) return false;
  // The two year digits read as a number must be at least 7, so "06" (6) is rejected.
  if ((name[5] - '0') * 10 + (name[6] - '0') < 7) return false;
  if (name[7] != '0' && name[7] != '1') return false;
  if (!IsDigit(name[8])) return false;
  const int month = (name[7] - '0') * 10 + (name[8] - '0');
  if (month < 1 || month > 12) return false;
  return IsDigit(name[9]);
}

int RegPageOfFileName(std::string_view fileName) {
  // Pos finds "SOBES" anywhere in the name, not only at its start; every other name, maternity
  // ones included, gives 2.
  return Pos(kAllowancePrefix, AnsiUpperCase(ExtractFileName(fileName))) > 0 ? 1 : 2;
}
