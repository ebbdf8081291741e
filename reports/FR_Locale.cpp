/*
 * Supplies the report engine's built-in English texts, looked up by numeric resource ID. Table
 * builds one map from those IDs to texts on its first call; some IDs get single texts and others
 * get runs filled from arrays at a base ID plus an index. TfrLocale::LoadStr asks the OnLocalize
 * callback first and uses this map only when the callback is unset or returns an empty string.
 * frLocale hands out the one shared TfrLocale that every caller reads through.
 */
#include "reports/FR_Locale.h"

#include <map>

namespace {

// Entry i is stored under frRes_PaperNames + i, so the order here fixes the IDs, and the count
// must stay equal to the loop bound in Table.
const char* const kPaperNames[67] = {
    "Letter",
    "Letter Small",
    "Tabloid",
    "Ledger",
    "Legal",
    "Statement",
    "Executive",
    "A3",
    "A4",
    "A4 Small",
    "A5",
    "B4 (JIS)",
    "B5 (JIS)",
    "Folio",
    "Quarto",
    "10x14",
    "11x17",
    "Note",
    "Envelope #9",
    "Envelope #10",
    "Envelope #11",
    "Envelope #12",
    "Envelope #14",
    "C size sheet",
    "D size sheet",
    "E size sheet",
    "Envelope DL",
    "Envelope C5",
    "Envelope C3",
    "Envelope C4",
    "Envelope C6",
    "Envelope C65",
    "Envelope B4",
    "Envelope B5",
    "Envelope B6",
    "Envelope Italy",
    "Envelope Monarch",
    "6 3/4 Envelope",
    "US Std Fanfold",
    "German Std Fanfold",
    "German Legal Fanfold",
    "B4 (ISO)",
    "Japanese Postcard",
    "9x11",
    "10x11",
    "15x11",
    "Envelope Invite",
    "Letter Extra",
    "Legal Extra",
    "Tabloid Extra",
    "A4 Extra",
    "Letter Transverse",
    "A4 Transverse",
    "Letter Extra Transverse",
    "Super A",
    "Super B",
    "Letter Plus",
    "A4 Plus",
    "A5 Transverse",
    "B5 (JIS) Transverse",
    "A3 Extra",
    "A5 Extra",
    "B5 (ISO) Extra",
    "A2",
    "A3 Transverse",
    "A3 Extra Transverse",
    "Custom",
};

// Entry i is stored under frRes_BandNames + i; the 23 entries match the loop bound in Table and
// the size of the band name table in the globals.
const char* const kBandNames[23] = {
    "Report title",
    "Report summary",
    "Page header",
    "Page footer",
    "Master header",
    "Master data",
    "Master footer",
    "Detail header",
    "Detail data",
    "Detail footer",
    "Subdetail header",
    "Subdetail data",
    "Subdetail footer",
    "Overlay",
    "Column header",
    "Column footer",
    "Group header",
    "Group footer",
    "Cross header",
    "Cross data",
    "Cross footer",
    "Child",
    "None",
};

// The lambda runs once, during the static's first initialization, which the language makes
// thread-safe; every later call returns the same map without rebuilding it.
const std::map<int, AnsiString>& Table() {
  static const std::map<int, AnsiString> table = [] {
    std::map<int, AnsiString> t;
    // Windows-1251 text of new fonts: the Cyrillic character set.
    t[frRes_DefaultCharset] = "204";
    t[frRes_Preview] = "Preview";
    t[frRes_PreparingReport] = "Preparing report";
    t[frRes_FirstPass] = "Performing 1st pass:";
    t[frRes_ProcessingPage] = "Processing page:";
    t[frRes_PrintingPage] = "Printing page:";
    t[frRes_From] = "from";
    t[frRes_ReportFile] = "Report file";
    t[frRes_Page] = "Page";
    const char* zoomModes[3] = {"&Page width", "&Whole page", "&Two pages"};
    for (int i = 0; i < 3; ++i) t[frRes_ZoomModes + i] = zoomModes[i];
    const char* hints[7] = {"Scale",     "Open report", "Save report",  "Print report",
                            "Find text", "Show help",   "Close preview"};
    for (int i = 0; i < 7; ++i) t[frRes_PreviewHints + i] = hints[i];
    t[frRes_PrintPreview] = "Print preview";
    t[frRes_PageItems] = "Edit page...";
    t[frRes_PageItems + 1] = "Add page";
    t[frRes_PageItems + 2] = "Remove page";
    const char* search[7] = {"Find text", "Text to &find", "Options",        "&Case sensitive",
                             "Origin",    "&1st page",     "Current &page"};
    for (int i = 0; i < 7; ++i) t[frRes_FindText + i] = search[i];
    const char* categories[5] = {"Text", "Number", "Date", "Time", "Boolean"};
    // Row c is a category and column k a kind, stored under frRes_FmtKinds + c * 5 + k; for
    // example "15 nov 1998" (c = 2, k = 2) goes to offset 12. Empty entries are skipped, so
    // offsets 1 to 4 have no entry and LoadStr returns an empty string for them.
    const char* kinds[5][5] = {{"[None]", "", "", "", ""},
                               {"1234,5", "1234,50", "1 234,5", "1 234,50", "Custom"},
                               {"11.15.98", "11.15.1998", "15 nov 1998", "15 november 1998", "Custom"},
                               {"02:43:35", "2:43:35", "02:43", "2:43", "Custom"},
                               {"0;1", "No;Yes", "_;x", "False;True", "Custom"}};
    for (int c = 0; c < 5; ++c) {
      t[frRes_FmtCategories + c] = categories[c];
      for (int k = 0; k < 5; ++k)
        if (*kinds[c][k]) t[frRes_FmtKinds + c * 5 + k] = kinds[c][k];
    }
    t[53040] = "Print";
    t[53041] = "Printer";
    t[53042] = "Properties";
    t[53043] = "Copies";
    t[53044] = "Page range";
    t[53045] = "&All";
    t[53046] = "Current pa&ge";
    t[53047] = "&Pages:";
    t[53048] = "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12";
    t[53049] = "&Name:";
    t[53050] = "Number of &copies:";
    t[53051] = "Co&llate";
    t[53052] = "P&rint";
    t[53053] = "All pages";
    t[53054] = "Odd pages";
    t[53055] = "Even pages";
    t[frRes_OK] = "OK";
    t[frRes_Cancel] = "Cancel";
    for (int i = 0; i < 67; ++i) t[frRes_PaperNames + i] = kPaperNames[i];
    for (int i = 0; i < 23; ++i) t[frRes_BandNames + i] = kBandNames[i];
    const char* bools[4] = {"0;1", "No;Yes", "_;x", "False;True"};
    const char* dates[4] = {"mm.dd.yy", "mm.dd.yyyy", "d mmm yyyy", "d mmmm yyyy"};
    const char* times[4] = {"hh:nn:ss", "h:nn:ss", "hh:nn", "h:nn"};
    // The three format tables share index i, so the same i selects matching entries at
    // frRes_BoolFormats, frRes_DateFormats and frRes_TimeFormats.
    for (int i = 0; i < 4; ++i) {
      t[frRes_BoolFormats + i] = bools[i];
      t[frRes_DateFormats + i] = dates[i];
      t[frRes_TimeFormats + i] = times[i];
    }
    t[frRes_Untitled] = "Untitled";
    t[frRes_VirtualPrinter] = "Virtual printer";
    t[frRes_EmptyPicture] = "No picture";
    t[frRes_DefaultBin] = "Default";
    return t;
  }();
  return table;
}

}  // namespace

// A non-empty callback answer always wins over the table. An ID that neither source knows yields
// an empty string. Any result is cut to 1024 characters, so a 1500-character translation comes
// back as its first 1024.
AnsiString TfrLocale::LoadStr(int ID) const {
  AnsiString s;
  if (OnLocalize) s = OnLocalize(ID);
  if (s.empty()) {
    auto it = Table().find(ID);
    if (it != Table().end()) s = it->second;
  }
  if (s.size() > 1024) s.resize(1024);
  return s;
}

// Made on first call and kept until the program ends; an OnLocalize set on this instance affects
// every later LoadStr.
TfrLocale& frLocale() {
  static TfrLocale locale;
  return locale;
}
