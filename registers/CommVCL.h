// The application's shared routines: message boxes under the program's title, directory
// creation, the report-template check, month names and month arithmetic of the register
// periods, the executable's version strings, and the two text normalisers of identity-document
// series. No state beyond constant tables.
//
// Paths: the program keeps its files beside its executable. A relative path given to these
// routines is taken from the program's base directory (ProgramDir()), never from the current
// directory, so that a directory created here is the one the program later uses.
#pragma once

#include <string_view>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/System.h"

class TDataSet;

// ---- Message boxes ------------------------------------------------------------------------------------
// All go through the framework's message-box service; flags are the MB_ values, the result the
// button pressed (IDOK, IDYES, ...).
int CaptionMsgBox(const AnsiString& caption, const AnsiString& text, unsigned flags);
// Caption: the application's title.
int AppMsgBox(const AnsiString& text, unsigned flags);
// Stop icon, OK button.
void ErrorBox(const AnsiString& text);
// ErrorBox, then the silent abort: the current operation stops without a further message.
[[noreturn]] void ErrorAbort(const AnsiString& text);
template <typename... A>
[[noreturn]] void ErrorFmtAbort(std::string_view format, const A&... args) {
  ErrorAbort(Format(format, args...));
}
// Yes/No with the question icon; true when Yes.
bool AskYesNo(const AnsiString& text);
template <typename... A>
bool AskYesNoFmt(std::string_view format, const A&... args) {
  return AskYesNo(Format(format, args...));
}
// Information icon, OK button.
int InfoBox(const AnsiString& text);

// ---- Files and data sets ----------------------------------------------------------------------------
// Close, then Open: for an in-memory table this empties it.
void ReopenDataSet(TDataSet* dataSet);
// 1-based position of the last occurrence of sub in text, 0 when absent.
int LastPos(std::string_view sub, std::string_view text);
// An absolute path for a path of the program: a relative one is taken from ProgramDir();
// "." and ".." steps are resolved.
AnsiString ExpandProgramPath(const AnsiString& path);
// Creates the directory and its missing parents (a relative path is taken from the program's
// base directory; a trailing '/' is no further level). An existing directory is left as it is.
// A level that cannot be made raises "Ошибка создания каталога '<level>'".
void ForceDir(const AnsiString& path);
// Raises "Не найден шаблон для печати '<name>'" when the report template file is missing, and
// FileRefusal's sentence naming it when the system refuses to look at it.
void CheckTemplate(const AnsiString& fileName);

// ---- Months --------------------------------------------------------------------------------------------
// A month number and a year as distinct types, so that passing them in the wrong order does not
// compile.
struct TMonthNo {
  explicit constexpr TMonthNo(int value) : Value(value) {}
  int Value;
};
struct TYearNo {
  explicit constexpr TYearNo(int value) : Value(value) {}
  int Value;
};

// The nominative month name of month 1..12 ("Январь" ...); ERangeError for any other number.
AnsiString MonthName(int month);
// The last day of the month, at 00:00. EConvertError for a month outside 1..12 or a year
// outside 1..9999.
TDateTime EndOfMonthDate(TMonthNo month, TYearNo year);
// Calendar months from From's month to To's month, both counted. When To's year lies before
// From's the answer is 1; within one year a To month before From's gives 0 or less.
int MonthsBetween(TDateTime From, TDateTime To);

// ---- Version of the executable ----------------------------------------------------------------------
// The string value at a path of the executable's version block: the internal name, product
// version and file version under "\StringFileInfo\041904E3\" ("...\InternalName"); empty when
// the executable carries no version or the path names no value.
AnsiString GetVersionValue(const AnsiString& path);
AnsiString GetInternalName();
// The product version as "major.minor.release.build"; empty without a version.
AnsiString GetFileVersionStr();

// ---- Text normalisers -------------------------------------------------------------------------------
// The text with every blank removed.
AnsiString RemoveSpaces(std::string_view text);
// A birth-certificate series: trimmed, upper-cased, blanks dropped, and a single leading digit
// 1..9 before the hyphen written as its Roman numeral ("1-ая 234" gives "I-АЯ234").
AnsiString NormalizeCertSeries(std::string_view text);
