// The engine's message table: texts by number. A program may translate them through the
// localisation event; otherwise they come from the engine's own table (the texts as the system
// shows them).
#pragma once

#include <functional>

#include "framework/base/System.h"

// Numbers of the texts the engine reads.
constexpr int frRes_DefaultCharset = 1;  // the character set of new fonts, as a number
// The windows' texts.
constexpr int frRes_Preview = 53000;           // the preview window's caption
constexpr int frRes_PreparingReport = 53001;   // the progress window's caption
constexpr int frRes_FirstPass = 53002;         // its labels
constexpr int frRes_ProcessingPage = 53003;
constexpr int frRes_PrintingPage = 53004;
constexpr int frRes_From = 53005;
constexpr int frRes_ReportFile = 53006;        // the preview's file dialogs
constexpr int frRes_Page = 53007;              // the preview's page label
constexpr int frRes_ZoomModes = 53008;         // 53008..53010: "&Page width", "&Whole page", "&Two pages"
constexpr int frRes_PreviewHints = 53011;      // 53011..53017: the tool bar's hints
constexpr int frRes_PrintPreview = 53018;      // the preview form's own caption
constexpr int frRes_PageItems = 53019;         // 53019..53021: the page-editing items of the zoom menu
constexpr int frRes_FindText = 53030;          // 53030..53036: the search dialog
constexpr int frRes_Print = 53040;       // 53040..53055: the print dialog
constexpr int frRes_FmtCategories = 53400;  // 53400..53404: the format dialog's categories
constexpr int frRes_FmtKinds = 53430;       // 53430 + category * 5 + kind: its kinds ("" not listed)
constexpr int frRes_FmtCaption = 53420;     // 53420, 53422..53424: no text (the designed captions stay)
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
