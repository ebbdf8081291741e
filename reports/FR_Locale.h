// The engine's message table: texts by number. A program may translate them through the
// localisation event; otherwise they come from the engine's own table (the texts as the system
// shows them).
#pragma once

#include <functional>

#include "framework/base/System.h"

// Numbers of the texts the engine reads.
constexpr int frRes_DefaultCharset = 1;  // the character set of new fonts, as a number
constexpr int frRes_Print = 53040;       // 53040..53055: the print dialog
constexpr int frRes_OK = 55000;
constexpr int frRes_Cancel = 55001;
constexpr int frRes_PaperNames = 55008;   // 55008 + row of the paper table (67 rows)
constexpr int frRes_BandNames = 55077;    // 55077 + band type (23 types)
constexpr int frRes_BoolFormats = 55100;  // 55100..55103
constexpr int frRes_DateFormats = 55104;  // 55104..55107
constexpr int frRes_TimeFormats = 55108;  // 55108..55111
constexpr int frRes_Untitled = 55112;
constexpr int frRes_VirtualPrinter = 55113;
constexpr int frRes_EmptyPicture = 55114;
constexpr int frRes_DefaultBin = 55435;

class TfrLocale {
 public:
  // Asked first; a non-empty answer is the text.
  std::function<AnsiString(int ID)> OnLocalize;
  // The text of a number: the localisation event's, else the table's ("" when the table has no
  // such number); at most 1024 characters.
  AnsiString LoadStr(int ID) const;
};

// The engine's one instance, made on first use.
TfrLocale& frLocale();
inline AnsiString frLoadStr(int ID) { return frLocale().LoadStr(ID); }
