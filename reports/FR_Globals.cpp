/*
 * Builds and holds the engine's single TfrGlobals, created on the first frGlobals call and
 * destroyed by frDoneGlobals. Construction installs the standard function library, fills Consts
 * with the named constants that expressions can use, and loads the locale texts. The boolean, date
 * and time format texts loaded here are the fixed formats that frFormatValue selects by kind.
 */
#include "reports/FR_Globals.h"

#include "framework/base/Format.h"
#include "reports/FR_Locale.h"
#include "reports/FR_StdLib.h"

namespace {

TfrGlobals* gGlobals = nullptr;

}  // namespace

TfrGlobals::TfrGlobals() : Interpretator(std::make_unique<TInterpretator>()) {
  frInstallStdFunctionLibrary();
  FillConsts();
  LoadTexts();
}

TfrGlobals::~TfrGlobals() = default;

void TfrGlobals::FillConsts() {
  TfrVariables& c = Consts;
  const std::pair<const char*, int> ints[] = {
      {"mrNone", 0},
      {"mrOk", 1},
      {"mrCancel", 2},
      {"mrYes", 6},
      {"mrNo", 7},
      {"fsBold", 2},
      {"fsItalic", 1},
      {"fsUnderline", 4},
      {"fsStrikeOut", 8},
      {"frftNone", 0},
      {"frftRight", 1},
      {"frftBottom", 2},
      {"frftLeft", 4},
      {"frftTop", 8},
      {"frtaLeft", 0},
      {"frtaRight", 1},
      {"frtaCenter", 2},
      {"frtaVertical", 4},
      {"frtaMiddle", 8},
      {"frtaDown", 16},
      {"baNone", 0},
      {"baLeft", 1},
      {"baRight", 2},
      {"baCenter", 3},
      {"baWidth", 4},
      {"baBottom", 5},
      {"baTop", 6},
      {"baRest", 7},
      {"psSolid", 0},
      {"psDash", 1},
      {"psDot", 2},
      {"psDashDot", 3},
      {"psDashDotDot", 4},
      {"psDouble", 5},
      {"mb_Ok", 0},
      {"mb_OkCancel", 1},
      {"mb_YesNo", 4},
      {"mb_YesNoCancel", 3},
      {"mb_IconError", 16},
      {"mb_IconQuestion", 32},
      {"mb_IconInformation", 64},
      {"mb_IconWarning", 48},
  };
  // Each name is stored in Consts with its number through SetValue.
  for (const auto& [name, value] : ints) c.SetValue(name, value);
  // The BLOB kinds of picture views.
  c.SetValue("btBMP", 0);
  c.SetValue("btJPG", 1);
  c.SetValue("btICO", 2);
  c.SetValue("btWMF", 3);
  c.SetValue("CRLF", "\r\n");
  c.SetValue("Null", Null());
  // Colours with red in the low byte.
  const std::pair<const char*, int> colours[] = {
      {"clWhite", 0xFFFFFF},         {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000},
      {"clOlive", 0x008080},         {"clNavy", 0x800000},   {"clPurple", 0x800080},  {"clTeal", 0x808000},
      {"clGray", 0x808080},          {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},     {"clLime", 0x00FF00},
      {"clYellow", 0x00FFFF},        {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
      {"clTransparent", 0x1FFFFFFF},
  };
  // Example: clRed is 0x0000FF, with red in the lowest byte, and clBlue is 0xFF0000.
  for (const auto& [name, value] : colours) c.SetValue(name, value);
  // System colours: FF000000 plus the system colour index.
  const char* system[25] = {
      "clScrollBar",    "clBackground",     "clActiveCaption", "clInactiveCaption", "clMenu",
      "clWindow",       "clWindowFrame",    "clMenuText",      "clWindowText",      "clCaptionText",
      "clActiveBorder", "clInactiveBorder", "clAppWorkSpace",  "clHighlight",       "clHighlightText",
      "clBtnFace",      "clBtnShadow",      "clGrayText",      "clBtnText",         "clInactiveCaptionText",
      "clBtnHighlight", "cl3DDkShadow",     "cl3DLight",       "clInfoText",        "clInfoBk"};
  // The array position is the added index: clScrollBar is 0xFF000000 and clInfoBk, the 25th, is
  // 0xFF000018. Cast to int, these values are negative.
  for (int i = 0; i < 25; ++i)
    c.SetValue(system[i], static_cast<int>(0xFF000000u + static_cast<unsigned>(i)));
}

void TfrGlobals::LoadTexts() {
  // Text that is not a number gives 0.
  DefaultCharset = StrToIntDef(frLoadStr(frRes_DefaultCharset), 0);
  for (int i = 0; i < 23; ++i) BandNames[i] = frLoadStr(frRes_BandNames + i);
  for (int i = 0; i < 4; ++i) {
    BoolFormats[i] = frLoadStr(frRes_BoolFormats + i);
    // Four entries each, matching the kinds 0 to 3 that frFormatValue uses as the index.
    DateFormats[i] = frLoadStr(frRes_DateFormats + i);
    TimeFormats[i] = frLoadStr(frRes_TimeFormats + i);
  }
}

TfrGlobals& frGlobals() {
  // Created on demand. After frDoneGlobals, the next call builds a new instance and runs the
  // installation and loading again.
  if (!gGlobals) gGlobals = new TfrGlobals;
  return *gGlobals;
}

void frDoneGlobals() {
  delete gGlobals;
  // Resetting to null lets a later frGlobals call create a new object instead of returning the
  // deleted one.
  gGlobals = nullptr;
}
