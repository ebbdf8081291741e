/*
 * Shared helpers: message boxes that add caption, icon and buttons over ShowMessageBox, path
 * expansion against ProgramDir() with recursive directory creation, and a template check that
 * keeps a refused look apart from a missing file. It also provides month names and month counting,
 * version strings taken from GetExecutableVersion, and two text normalisers. Only the constant
 * tables below are shared, and no call order is required.
 */
#include "registers/CommVCL.h"

#include <array>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Processes.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"

namespace {

// MonthName indexes this table by month-1, so the order must run January to December.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "Январь"_sv, "Февраль"_sv, "Март"_sv,     "Апрель"_sv,  "Май"_sv,    "Июнь"_sv,
    "Июль"_sv,   "Август"_sv,  "Сентябрь"_sv, "Октябрь"_sv, "Ноябрь"_sv, "Декабрь"_sv};

// Indexed by digit-'1', so digit 1 gives "I" and digit 9 gives "IX". The caller admits only 1..9.
constexpr std::array<std::string_view, 9> kRomanNumerals = {"I",  "II",  "III",  "IV", "V",
                                                            "VI", "VII", "VIII", "IX"};

// Filled from Major, Minor, Release and Build in that order.
constexpr std::string_view kVersionFormat = "%d.%d.%d.%d";
// The language block of the version's strings: Russian, code page 1251.
constexpr std::string_view kStringBlock = "\\StringFileInfo\\041904E3\\";

}  // namespace

// ---- Message boxes ------------------------------------------------------------------------------------

int CaptionMsgBox(const AnsiString& caption, const AnsiString& text, unsigned flags) {
  // ShowMessageBox takes the text before the caption, the opposite of this function's order.
  return ShowMessageBox(text, caption, flags);
}

int AppMsgBox(const AnsiString& text, unsigned flags) {
  return CaptionMsgBox(ApplicationTitle(), text, flags);
}

void ErrorBox(const AnsiString& text) { AppMsgBox(text, MB_ICONHAND | MB_OK); }

void ErrorAbort(const AnsiString& text) {
  ErrorBox(text);
  Abort();
}

// Only IDYES gives true; closing the box or any other result gives false.
bool AskYesNo(const AnsiString& text) { return AppMsgBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES; }

int InfoBox(const AnsiString& text) { return AppMsgBox(text, MB_ICONINFORMATION | MB_OK); }

// ---- Files and data sets ----------------------------------------------------------------------------

void ReopenDataSet(TDataSet* dataSet) {
  dataSet->Close();
  dataSet->Open();
}

// Scans start positions from the last possible one down to 1, where 1-based i maps to index i-1.
// For "ab" in "abab" the scan starts at 3 and matches. A sub longer than text never enters the
// loop and gives 0, while an empty sub gives text.size()+1.
int LastPos(std::string_view sub, std::string_view text) {
  for (int i = static_cast<int>(text.size()) - static_cast<int>(sub.size()) + 1; i >= 1; --i)
    if (text.substr(static_cast<std::size_t>(i - 1), sub.size()) == sub) return i;
  return 0;
}

AnsiString ExpandProgramPath(const AnsiString& path) {
  // A path starting with PathDelim is expanded as it is; anything else, including an empty path,
  // is prefixed with ProgramDir().
  if (!path.empty() && path[0] == PathDelim) return ExpandFileName(path);
  return ExpandFileName(ProgramDir() + path);
}

namespace {

// Makes missing parents first, recursing up to the first level that exists, then creates this
// level. A slash at position 0 means a root-level directory that has no parent to make.
void ForceDirLevel(const AnsiString& dir) {
  if (DirectoryExists(dir)) return;
  const auto slash = dir.rfind(PathDelim);
  if (slash != AnsiString::npos && slash > 0) {
    const AnsiString parent = dir.substr(0, slash);
    if (!DirectoryExists(parent)) ForceDirLevel(parent);
  }
  // The message names the level whose CreateDir failed; any parents already created stay.
  if (!CreateDir(dir)) throw Exception(Format("Ошибка создания каталога '%s'"_a, dir));
}

}  // namespace

void ForceDir(const AnsiString& path) {
  AnsiString dir = ExpandProgramPath(path);
  while (dir.size() > 1 && dir.back() == PathDelim) dir.pop_back();
  ForceDirLevel(dir);
}

void CheckTemplate(const AnsiString& fileName) {
  // A template the system cannot look at (no rights, a disk that does not answer) may well be
  // there: the refusal is said as it is, not as a missing template.
  TFileInfo info;
  // Only an existing non-directory passes. A directory under the name falls through to the
  // not-found message.
  if (FileSystem().PathInfo(fileName, info)) {
    if (info.Exists && !info.IsDirectory) return;
  } else if (const DWORD code = GetLastError(); code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
    RaiseFileRefusal(fileName, code);
  }
  throw Exception(Format("Не найден шаблон для печати '%s'"_a, fileName));
}

// ---- Months --------------------------------------------------------------------------------------------

AnsiString MonthName(int month) {
  if (month < 1 || month > 12) throw ERangeError("Range check error");
  return AnsiString(kMonthNames[static_cast<std::size_t>(month - 1)]);
}

TDateTime EndOfMonthDate(TMonthNo month, TYearNo year) {
  // The range is checked before the casts to Word, so a negative or oversized value never wraps.
  if (month.Value < 1 || month.Value > 12 || year.Value < 1 || year.Value > 9999)
    throw EConvertError("Invalid argument to date encode");
  const auto y = static_cast<Word>(year.Value);
  const auto m = static_cast<Word>(month.Value);
  // DaysInAMonth covers leap years, so month 2 of 2024 ends on the 29th.
  return EncodeDate(y, m, DaysInAMonth(y, m));
}

int MonthsBetween(TDateTime From, TDateTime To) {
  Word yF, mF, dF, yT, mT, dT;
  DecodeDate(From, yF, mF, dF);
  DecodeDate(To, yT, mT, dT);
  if (yT < yF) return 1;
  // Within one year, March to May gives 5-3+1 = 3.
  if (yT == yF) return mT - mF + 1;
  // Adds From's remaining months, whole years between, and To's months. For November 2020 to
  // February 2022 that is 2 + 12 + 2 = 16.
  return (12 - mF + 1) + 12 * (yT - yF - 1) + mT;
}

// ---- Version of the executable ----------------------------------------------------------------------

AnsiString GetVersionValue(const AnsiString& path) {
  const TExecutableVersion v = GetExecutableVersion();
  // The path must begin with the language block, matched case-insensitively; the rest is the value
  // name.
  if (!v.HasVersion || !StartsText(kStringBlock, path)) return AnsiString();
  const std::string_view name = std::string_view(path).substr(kStringBlock.size());
  if (SameText(name, "InternalName")) return v.InternalName;
  // Both names return the same four-part numeric string.
  if (SameText(name, "ProductVersion") || SameText(name, "FileVersion")) return GetFileVersionStr();
  return AnsiString();
}

AnsiString GetInternalName() { return GetVersionValue(AnsiString(kStringBlock) + "InternalName"); }

AnsiString GetFileVersionStr() {
  const TExecutableVersion v = GetExecutableVersion();
  if (!v.HasVersion) return AnsiString();
  return Format(kVersionFormat, int(v.Major), int(v.Minor), int(v.Release), int(v.Build));
}

// ---- Text normalisers -------------------------------------------------------------------------------

AnsiString RemoveSpaces(std::string_view text) {
  // Only the space character is dropped; tabs stay.
  AnsiString out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

AnsiString NormalizeCertSeries(std::string_view text) {
  const AnsiString upper = AnsiUpperCase(Trim(text));
  AnsiString out;
  for (char c : upper) {
    if (c == ' ') continue;
    // A hyphen right after a single digit 1..9 turns that digit into its numeral: "1-ая 234" gives
    // "I-АЯ234". "0-" and "12-" stay unchanged.
    if (c == '-' && out.size() == 1 && out[0] >= '1' && out[0] <= '9')
      out = AnsiString(kRomanNumerals[static_cast<std::size_t>(out[0] - '1')]);
    out += c;
  }
  return out;
}
