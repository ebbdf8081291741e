// The report's value lookup, its function calls and the text of one memo item.
#include <algorithm>

#include "framework/base/Text.h"
#include "reports/FR_Band.h"
#include "reports/FR_DBRel.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Format.h"
#include "reports/FR_FuncLib.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_Views.h"

namespace {

// Keeps a name on the lookup stack while it is being looked up.
class LookupEntry {
 public:
  // Pushes the name on construction and pops it in the destructor, so a lookup that throws still
  // leaves the stack as it found it; the stack is held by reference and must outlive the entry.
  LookupEntry(std::vector<AnsiString>& stack, const AnsiString& name) : FStack(stack) {
    FStack.push_back(name);
  }
  ~LookupEntry() { FStack.pop_back(); }
  LookupEntry(const LookupEntry&) = delete;
  LookupEntry& operator=(const LookupEntry&) = delete;

 private:
  std::vector<AnsiString>& FStack;
};

}  // namespace

void TfrReport::GetVariableValue(const AnsiString& Name, Variant& Value) {
  // A name already on the stack (compared without regard to case) means the lookup has come back
  // round to itself; it gives Unassigned quietly while frNoFormatting is set and raises otherwise.
  const bool cycle = std::any_of(FLookupStack.begin(), FLookupStack.end(),
                                 [&](const AnsiString& n) { return AnsiSameText(n, Name); });
  if (cycle) {
    Value = Unassigned();
    if (frNoFormatting) return;
    throw EParserError("Undefined symbol \"" + Name + "\"");
  }
  LookupEntry entry(FLookupStack, Name);

  // Sources are tried in a fixed order: the OnGetValue handler, the dictionary, the built-in
  // names, global variables, system values, a field of the band's data set, and last Calc; a
  // handler that leaves the value empty hands the name on.
  Value = Unassigned();
  if (OnGetValue) {
    OnGetValue(Name, Value);
    if (!Value.IsEmpty()) return;
  }
  // The sources after the handler start from 0 rather than Unassigned.
  Value = 0;
  if (FDictionary->IsVariable(Name)) {
    FDictionary->GetValue(Name, Value);
    return;
  }
  if (GetBuiltInValue(Name, Value)) return;
  const int global = frVariables().IndexOf(Name);
  if (global >= 0) {
    Value = frVariables().ValueByIndex(global);
    return;
  }
  if (GetSystemValue(Name, Value)) return;
  // A bare field name: a field of the data set that serves the band being printed.
  if (Name.find('.') == AnsiString::npos)
    if (TDataSet* ds = frGetBandDataSet())
      if (TField* field = ds->FindField(Name)) {
        Value = FieldValueOf(field);
        return;
      }
  // A name no source claims is evaluated by Calc as an expression.
  Value = Calc(Name);
}

bool TfrReport::GetBuiltInValue(const AnsiString& Name, Variant& Value) {
  // Compared with ==, so only these exact upper-case spellings match. frPageNo counts from 0: on
  // the first page, PAGE# gives 1.
  if (Name == "VALUE") {
    Value = frCurValue;
  } else if (Name == "PAGE#") {
    Value = frPageNo + 1;
  } else if (Name == "DATE") {
    Value = Variant::FromDate(frDateValue);
  } else if (Name == "TIME") {
    Value = Variant::FromDate(frTimeValue);
  } else if (Name == "LINE#" || Name == "LINETHROUGH#") {
    // With no current band, or no band from LineBand(), both counters read 0.
    TfrBand* band = CurBand ? CurBand->LineBand() : nullptr;
    Value = band ? (Name == "LINE#" ? band->LineNo : band->LineThroughNo) : 0;
  } else if (Name == "COLUMN#") {
    Value = CurPage ? CurPage->CrossColumnNo : 0;
  } else if (Name == "CURRENT#") {
    Value = CurPage ? CurPage->RecordNo : 0;
  } else if (Name == "TOTALPAGES") {
    Value = frTotalPages;
  } else if (Name == "CALCWIDTH") {
    // A memo gives the width of its text, any other view its own Width, and no view gives 0.
    if (auto* memo = dynamic_cast<TfrMemoView*>(CurView))
      Value = memo->TextWidth();
    else
      Value = CurView ? CurView->Width : 0;
  } else {
    return false;
  }
  return true;
}

bool TfrReport::GetSystemValue(const AnsiString& Name, Variant& Value) {
  // With no current page all four give 0. For example, PageBottom 1000 and CurrentY 640 make
  // FREESPACE 360.
  if (Name == "CURY" || Name == "PAGEHEIGHT" || Name == "FREESPACE" || Name == "PAGEWIDTH") {
    TfrPage* page = CurPage;
    if (!page)
      Value = 0;
    else if (Name == "CURY")
      Value = page->CurrentY;
    else if (Name == "PAGEHEIGHT")
      Value = page->PageBottom;
    else if (Name == "FREESPACE")
      Value = page->PageBottom - page->CurrentY;
    else
      Value = page->RightEdge();
    return true;
  }
  if (Name == "FINALPASS") {
    // A report with a master reads the master's pass.
    Value = MasterReport ? MasterReport->FinalPass : FinalPass;
    return true;
  }
  if (Name.find('.') != AnsiString::npos) {
    AnsiString prop;
    bool pageRef = false;
    TfrObject* obj = frFindObjectProperty(Name, prop, &pageRef);
    if (pageRef) {
      // "PAGE" + a number past the page count names nothing.
      Value = obj ? obj->GetProperty(prop) : Null();
      return true;
    }
    // The current view answers a dotted name only when it has that property; otherwise the name
    // goes on to the constants.
    if (obj && (obj != CurView || obj->FindProperty(prop))) {
      Value = obj->GetProperty(prop);
      return true;
    }
  }
  const int c = frConsts().IndexOf(Name);
  if (c >= 0) {
    Value = frConsts().ValueByIndex(c);
    return true;
  }
  return false;
}

bool TfrReport::DoReportProcedure(const AnsiString& Name, const Variant& p1, const Variant& p2,
                                  const Variant& p3, Variant& Val) {
  // Upper-cased first, so unlike the built-in values these names match in any case. False tells
  // DoUserFunction to try the other sources.
  const AnsiString n = AnsiUpperCase(Name);
  if (n == "STOPREPORT") {
    if (CurReport) CurReport->Terminated = true;
  } else if (n == "NEWPAGE") {
    // Only counts the request on the band; the page or column break itself is not made here.
    if (CurBand) ++CurBand->PendingNewPages;
  } else if (n == "NEWCOLUMN") {
    if (CurBand) ++CurBand->PendingNewColumns;
  } else if (n == "SHOWBAND") {
    if (CurPage) CurPage->PrintBandNamed(Trim(VarToStr(p1)));
  } else if (n == "INC" || n == "DEC") {
    const AnsiString var = Trim(VarToStr(p1));
    Variant v;
    {
      // A variable never set counts from 0.
      const bool saved = frNoFormatting;
      // frNoFormatting is put back on both paths, so a lookup that throws does not leave
      // formatting switched off. For example, an unset variable reads empty, becomes 0, and INC
      // stores 1.
      frNoFormatting = true;
      try {
        GetVariableValue(var, v);
      } catch (...) {
        frNoFormatting = saved;
        throw;
      }
      frNoFormatting = saved;
    }
    if (v.IsEmpty() || v.IsNull()) v = 0;
    v = n == "INC" ? v + Variant(1) : v - Variant(1);
    frInterpretator().SetValue(var, v);
  } else if (n == "SETARRAY" || n == "GETARRAY") {
    const AnsiString array = Trim(VarToStr(p1));
    const bool set = n == "SETARRAY";
    // A dotted array name goes to the object's index property, with the property name upper-cased
    // and the index and value text evaluated by Calc.
    if (array.find('.') != AnsiString::npos) {
      AnsiString prop;
      if (TfrObject* obj = frFindObjectProperty(array, prop)) {
        if (set)
          obj->CallMethod("SETINDEXPROPERTY", AnsiUpperCase(prop), Calc(VarToStr(p2)), Calc(VarToStr(p3)));
        else
          Val = obj->CallMethod("GETINDEXPROPERTY", AnsiUpperCase(prop), Calc(VarToStr(p2)), Null());
      }
    } else {
      // Plain arrays are global variables named per element: SETARRAY of Totals at index 3 writes
      // "Arr_Totals_3", and a string index is used as it stands.
      const Variant index = Calc(VarToStr(p2));
      const AnsiString element =
          "Arr_" + array + "_" + (index.IsString() ? index.ToString() : IntToStr(index.ToInt()));
      if (set)
        frVariables().SetValue(element, Calc(VarToStr(p3)));
      else
        Val = frVariables().Value(element);
    }
  } else {
    return false;
  }
  return true;
}

void TfrReport::DoUserFunction(const AnsiString& Name, const Variant& p1, const Variant& p2,
                               const Variant& p3, Variant& Val) {
  // Val starts as the text "0". The first function library that reports the name as handled wins,
  // then the report's procedures, then an object method, then the handler.
  Val = "0";
  for (int i = 0; i < frFunctionLibraryCount(); ++i)
    if (frFunctionLibrary(i)->OnFunction(Name, p1, p2, p3, Val)) return;
  if (DoReportProcedure(Name, p1, p2, p3, Val)) return;
  if (Name.find('.') != AnsiString::npos) {
    AnsiString method;
    bool pageRef = false;
    if (TfrObject* obj = frFindObjectProperty(Name, method, &pageRef)) {
      Val = obj->CallMethod(method, p1, p2, p3);
      return;
    }
  }
  // With no handler, a name nothing handled yields "0".
  if (OnUserFunction) OnUserFunction(Name, p1, p2, p3, Val);
}

void TfrReport::FormatValue(const Variant& Value, int Format, const AnsiString& Pattern, AnsiString& Result) {
  Result = frFormatValue(Value, Format, Pattern);
}

void TfrReport::InternalGetValue(const AnsiString& Item, AnsiString& Result) {
  int format = CurView ? CurView->Format : 0;
  AnsiString pattern = CurView ? CurView->FormatPattern : AnsiString();
  // The item's own inline format, when it has one, can replace the current view's format and
  // pattern.
  const AnsiString expr = frSplitInlineFormat(Item, format, pattern);
  Variant value = 0;
  GetVariableValue(expr, value);
  // frCurValue is set before zeros are hidden, so VALUE reads the number itself.
  frCurValue = value;
  // A numeric zero becomes empty text only in a memo with flHideZeros; string values are left as
  // they are.
  if (dynamic_cast<TfrMemoView*>(CurView) && (CurView->Flags & flHideZeros) && !value.IsString() &&
      VarCompareValue(value, Variant(0)) == vrEqual)
    value = "";
  // With frNoFormatting set, Result is left as it was.
  if (!frNoFormatting) FormatValue(value, format, pattern, Result);
}
