// The standard functions, the aggregates' two phases, the report's interpreter and the finder of
// aggregate calls.
#include "reports/FR_StdLib.h"

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/MaskUtils.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "reports/FR_Band.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_Views.h"
#include "reports/FR_progr.h"

namespace {

// The numbers DoFunction switches on. Each must equal the position of its name in kFunctionNames,
// because the constructor adds those names to List in that order: fnAvg is 0 for "AVG" and
// fnYearOf is 20 for "YEAROF". A new function must go in at the same place in both.
enum StdFunction {
  fnAvg,
  fnCount,
  fnDayOf,
  fnFormatDateTime,
  fnFormatFloat,
  fnFormatText,
  fnInput,
  fnLength,
  fnLowerCase,
  fnMax,
  fnMaxNum,
  fnMessageBox,
  fnMin,
  fnMinNum,
  fnMonthOf,
  fnNameCase,
  fnPos,
  fnSum,
  fnTrim,
  fnUpperCase,
  fnYearOf,
};

const char* const kFunctionNames[] = {
    "AVG",       "COUNT", "DAYOF",  "FORMATDATETIME", "FORMATFLOAT", "FORMATTEXT", "INPUT",   "LENGTH",
    "LOWERCASE", "MAX",   "MAXNUM", "MESSAGEBOX",     "MIN",         "MINNUM",     "MONTHOF", "NAMECASE",
    "POS",       "SUM",   "TRIM",   "UPPERCASE",      "YEAROF"};

// The names the browser of functions lists: the library's, then what the parser and the report
// answer themselves.
const char* const kOtherNames[] = {
    "STRTODATE",    "STRTOTIME", "IF",         "COPY",      "MOD",      "STR",
    "NOT",          "AND",       "OR",         "ROUND",     "FRAC",     "INT",
    "TRUE",         "FALSE",     "PAGE#",      "DATE",      "TIME",     "LINE#",
    "LINETHROUGH#", "COLUMN#",   "TOTALPAGES", "MROK",      "MRCANCEL", "CURY",
    "FREESPACE",    "FINALPASS", "PAGEHEIGHT", "PAGEWIDTH", "PROGRESS", "MODALRESULT",
    "STOPREPORT",   "NEWPAGE",   "NEWCOLUMN",  "SHOWBAND",  "INC",      "DEC"};

// The INPUT box is held in a function-local static, so frSetInputBox can set it before any other
// use. It starts empty, and while it is empty the framework's InputBox is shown.
TfrInputBoxFunc& InputBoxHook() {
  static TfrInputBoxFunc box;
  return box;
}

// Arguments reach the library as expression texts. Each one is evaluated by the current report, or
// by the global parser when no report is running. For example, the text "2+3" gives 5.
Variant Value(const Variant& arg) {
  const AnsiString text = VarToStr(arg);
  return CurReport ? CurReport->Calc(text) : frParser().Calc(text);
}

AnsiString Text(const Variant& arg) { return VarToStr(Value(arg)); }

// The data band type an aggregate without a band name counts, by the kind of band showing it.
int DataTypeFor(int bandType) {
  // Any band kind not listed gives -1, which matches no data band type. A call without a band name
  // on such a band is then ignored while collecting. For example, a group footer counts its master
  // data band.
  switch (bandType) {
    case btReportSummary:
    case btPageFooter:
    case btMasterFooter:
    case btGroupFooter:
      return btMasterData;
    case btDetailFooter:
      return btDetailData;
    case btSubDetailFooter:
      return btSubDetailData;
    case btCrossFooter:
      return btCrossData;
    default:
      return -1;
  }
}

// COUNT takes its arguments shifted: p1 is the band name and p2 the option. The other aggregates
// take the expression in p1. The key also carries the name of the band showing the call, so one
// expression in two footers makes two entries.
void Aggregate(int kind, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val) {
  TfrAggregateKey key;
  key.Kind = kind;
  AnsiString bandName;
  if (kind == frAggCount) {
    bandName = Trim(VarToStr(p1));
    key.Option = Trim(VarToStr(p2));
  } else {
    key.Expression = Trim(VarToStr(p1));
    bandName = Trim(VarToStr(p2));
    key.Option = Trim(VarToStr(p3));
  }
  TfrBand* band = CurBand;
  // Without a current band, Val stays as the caller passed it.
  if (!band) return;
  key.BandName = band->Name;
  if (frCollecting) {
    TfrBand* data = frCollectingBand;
    if (!data) return;
    // A call without a band name counts only when the data band being collected is the kind
    // DataTypeFor gives for the showing band.
    if (bandName.empty()) {
      if (DataTypeFor(band->BandType) != data->BandType) return;
      bandName = data->Name;
    }
    // Band names are compared without regard to case.
    if (!AnsiSameText(bandName, data->Name)) return;
    // While collecting, a cross data band's key gets the prefix "0". While printing, it gets the
    // page's CrossColumnNo instead.
    if (band->BandType == btCrossData) key.Prefix = "0";
    const AnsiString text = frMakeAggregateKey(key);
    // The entry is created only once, so repeated calls in the collecting phase do not reset a
    // value that is already there.
    if (data->Totals.IndexOf(text) < 0) data->SetAggregate(text, 0);
    band->AggregateBand = data;
    return;
  }
  // A band that was never linked in the collecting phase leaves Val untouched.
  if (!band->AggregateBand) return;
  if (band->BandType == btCrossData && band->Page) key.Prefix = IntToStr(band->Page->CrossColumnNo);
  Val = band->AggregateBand->GetAggregate(frMakeAggregateKey(key));
}

}  // namespace

// ---- The library -----------------------------------------------------------------------------------

TfrStdFunctionLibrary::TfrStdFunctionLibrary() {
  // The position in List is the FNo that DoFunction receives, which is why the enum's order must
  // follow kFunctionNames.
  for (const char* n : kFunctionNames) List.Add(n);
  for (const char* n : kFunctionNames) frAddFunctionDescription(this, n, "", "");
  // These names get descriptions (all empty) only so that the function browser lists them.
  // DoFunction does not serve them.
  for (const char* n : kOtherNames) frAddFunctionDescription(this, n, "", "");
}

void frInstallStdFunctionLibrary() {
  // The library is registered as a factory under its class name, so an instance is made only when
  // the engine asks for it.
  frRegisterFunctionLibrary(
      {frStdFunctionLibraryName, [] { return std::make_unique<TfrStdFunctionLibrary>(); }});
}

// The new box is swapped in and the old one handed back, so a caller can restore it afterwards. An
// empty Box brings back the framework's InputBox.
TfrInputBoxFunc frSetInputBox(TfrInputBoxFunc Box) {
  TfrInputBoxFunc previous = std::move(InputBoxHook());
  InputBoxHook() = std::move(Box);
  return previous;
}

void TfrStdFunctionLibrary::DoFunction(int FNo, const Variant& p1, const Variant& p2, const Variant& p3,
                                       Variant& Val) {
  // Each case evaluates only the arguments it uses. A number with no case leaves Val as it came.
  switch (FNo) {
    case fnAvg:
      Aggregate(frAggAvg, p1, p2, p3, Val);
      break;
    case fnCount:
      Aggregate(frAggCount, p1, p2, p3, Val);
      break;
    case fnSum:
      Aggregate(frAggSum, p1, p2, p3, Val);
      break;
    case fnMin:
      Aggregate(frAggMin, p1, p2, p3, Val);
      break;
    case fnMax:
      Aggregate(frAggMax, p1, p2, p3, Val);
      break;
    case fnDayOf:
      // The day is taken as formatted text, then turned back into a number. For 5 March, "d" gives
      // "5", which becomes 5.
      Val = StrToInt(FormatDateTime("d", Value(p1).ToDate()));
      break;
    case fnMonthOf:
      Val = StrToInt(FormatDateTime("m", Value(p1).ToDate()));
      break;
    case fnYearOf:
      Val = StrToInt(FormatDateTime("yyyy", Value(p1).ToDate()));
      break;
    case fnFormatDateTime:
      Val = FormatDateTime(Text(p1), Value(p2).ToDate());
      break;
    case fnFormatFloat:
      Val = FormatFloat(Text(p1), Value(p2).ToDouble());
      break;
    case fnFormatText:
      // The suffix ";0; " makes the mask insert its literals into raw text and use a space for
      // blanks. With the mask "000-000" and the text "123456", the result is "123-456".
      Val = FormatMaskText(Text(p1) + ";0; ", Text(p2));
      break;
    case fnInput: {
      const AnsiString prompt = Text(p1), def = Text(p2);
      const TfrInputBoxFunc& box = InputBoxHook();
      // INPUT shows an empty caption.
      Val = box ? box("", prompt, def) : InputBox("", prompt, def);
      break;
    }
    case fnLength:
      // The length is counted in bytes of the evaluated text.
      Val = static_cast<int>(Text(p1).size());
      break;
    case fnLowerCase:
      Val = AnsiLowerCase(Text(p1));
      break;
    case fnUpperCase:
      Val = AnsiUpperCase(Text(p1));
      break;
    case fnNameCase: {
      AnsiString s = AnsiLowerCase(Text(p1));
      // Only the first character of the whole text is raised, so "jOHN smith" becomes "John
      // smith".
      if (!s.empty()) s = AnsiUpperCase(s.substr(0, 1)) + s.substr(1);
      Val = s;
      break;
    }
    case fnTrim:
      Val = Trim(Text(p1));
      break;
    case fnPos:
      Val = Pos(Text(p1), Text(p2));
      break;
    case fnMaxNum: {
      const Variant a = Value(p1), b = Value(p2);
      // Variants are compared directly. When the two values are equal, b is returned, and the same
      // holds for MINNUM.
      Val = a > b ? a : b;
      break;
    }
    case fnMinNum: {
      const Variant a = Value(p1), b = Value(p2);
      Val = a < b ? a : b;
      break;
    }
    case fnMessageBox:
      // The third argument is evaluated as the message box's flag number.
      Val = ShowMessageBox(Text(p1), Text(p2), static_cast<unsigned>(Value(p3).ToInt()));
      break;
    default:
      break;
  }
}

// ---- The report's interpreter ----------------------------------------------------------------------

void TInterpretator::GetValue(const AnsiString& Name, Variant& Value) {
  // Without a current report, Value stays as the caller passed it.
  if (CurReport) CurReport->GetVariableValue(Name, Value);
}

void TInterpretator::DoFunction(const AnsiString& Name, const Variant& p1, const Variant& p2,
                                const Variant& p3, Variant& Val) {
  if (CurReport) CurReport->DoUserFunction(Name, p1, p2, p3, Val);
}

// An assignment goes, in order, to an existing global script variable, an existing dictionary
// variable, one of the special names, a view property, and only then to a new global variable.
void TInterpretator::SetValue(const AnsiString& Name, const Variant& Value) {
  TfrVariables& globals = frVariables();
  if (const int i = globals.IndexOf(Name); i >= 0) {
    globals.SetValueByIndex(i, Value);
    return;
  }
  if (CurReport) {
    TfrVariables& vars = CurReport->Dictionary().Variables;
    if (const int i = vars.IndexOf(Name); i >= 0) {
      // The dictionary keeps expression texts: a text value is kept as its literal.
      vars.SetValueByIndex(i, Value.IsString() ? Variant(QuotedStr(Value.ToString())) : Value);
      return;
    }
  }
  // The special names are matched without regard to case.
  const AnsiString upper = AnsiUpperCase(Name);
  if (upper == "MODALRESULT") {
    // MODALRESULT acts only on a dialog page that has its form. Anywhere else the assignment is
    // dropped.
    if (CurPage && CurPage->Type == ptDialog && CurPage->DialogForm)
      CurPage->DialogForm->SetModalResult(Value.ToInt());
    return;
  }
  if (upper == "CURY") {
    if (CurPage) {
      CurPage->CurrentY = Value.ToInt();
      // When the current band has new pages or columns pending, the assigned Y is also stored on
      // the band, with KeepScriptY set.
      if (CurBand && (CurBand->PendingNewPages > 0 || CurBand->PendingNewColumns > 0)) {
        CurBand->KeepScriptY = true;
        CurBand->ScriptY = CurPage->CurrentY;
      }
    }
    return;
  }
  if (upper == "PROGRESS") {
    // The progress window's second line (the composite's window for a report of a composite);
    // without a window the value goes nowhere. Messages are processed so the line shows.
    TfrReport* report = CurReport;
    TfrProgressForm* form = report ? report->ProgressForm() : nullptr;
    if (!form && MasterReport) form = MasterReport->ProgressForm();
    if (form) form->Label2->SetCaption(VarToStr(Value));
    Application->ProcessMessages();
    return;
  }
  AnsiString prop;
  // A property path is used only when the object is found and actually has that property.
  // Otherwise the name falls through to a global variable.
  if (TfrObject* obj = frFindObjectProperty(Name, prop); obj && obj->FindProperty(prop)) {
    obj->SetProperty(prop, Value);
    return;
  }
  globals.SetValue(Name, Value);
}

// ---- Aggregate calls -------------------------------------------------------------------------------

TAggregateFunctionsSplitter::TAggregateFunctionsSplitter(TStrings* ASplitTo)
    : TfrFunctionSplitter(&FNames, ASplitTo, CurReport ? &CurReport->Dictionary().Variables : nullptr) {
  // FNames is the list handed to the base class as the functions to match. Only these five names
  // are found.
  for (const char* n : {"AVG", "COUNT", "MAX", "MIN", "SUM"}) FNames.Add(n);
}

void TAggregateFunctionsSplitter::SplitMemo(const TStrings& Memo) {
  for (int i = 0; i < Memo.Count(); ++i) {
    const AnsiString line = Memo.Get(i);
    std::size_t p = 0;
    // Each '[' starts a search for its bracketed text. After a match, the scan resumes past the
    // closing bracket, so brackets nested inside, as in "[SUM([Amount])]", are split as part of
    // the outer expression and are not scanned again.
    while ((p = line.find('[', p)) != AnsiString::npos) {
      int start = static_cast<int>(p), finish = start;
      GetBracketedText(line, start, finish);
      // When no closing bracket is found, the rest of the line is skipped.
      if (finish <= start) break;
      Split(std::string_view(line).substr(static_cast<std::size_t>(start),
                                          static_cast<std::size_t>(finish - start + 1)));
      p = static_cast<std::size_t>(finish) + 1;
    }
  }
}

void TAggregateFunctionsSplitter::SplitScript(const TStrings& Script) {
  // An empty script is skipped. Otherwise the interpreter collects the calls of the names in
  // FMatchFuncs, following FVariables.
  if (Script.Count() == 0) return;
  frInterpretator().CollectFunctionCalls(Script, FMatchFuncs, FSplitTo, FVariables);
}
