/*
 * Holds the engine's shared context globals, the table of add-in view factories, view creation by
 * type code with sequential object IDs, "object.property" lookup and the calculation error text.
 * Every part of a preparation reads and writes this state directly.
 */
#include "reports/FR_Engine.h"

#include <map>

#include "framework/base/Text.h"
#include "framework/ui/Graphics.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_Views.h"

TfrReport* CurReport = nullptr;
TfrReport* MasterReport = nullptr;
TfrPage* CurPage = nullptr;
TfrBand* CurBand = nullptr;
TfrView* CurView = nullptr;
TfrDocMode frDocMode = dmDesigning;
int frPageNo = 0;
int frTotalPages = 0;
TDateTime frDateValue = 0;
TDateTime frTimeValue = 0;
Variant frCurValue;
bool frErrorFlag = false;
AnsiString frErrorText;
bool frNoFormatting = false;
bool frDrawingDisabled = false;
bool frAppend = false;
int frSavedY = 0;
int frSavedBottom = 0;
bool frFooterDone = false;
bool frCompositeAppend = false;
bool frCancelled = false;
bool frCollecting = false;
TfrBand* frCollectingBand = nullptr;
bool frCrossDrawing = false;
std::vector<TfrView*> frHookViews;

// In a composite preparation the outermost report decides; with no report at all, this is not a
// first pass.
bool frIsFirstPass() {
  TfrReport* r = MasterReport ? MasterReport : CurReport;
  return r && r->TwoPass && !r->FinalPass;
}

namespace {

// Each created object takes this value, and then the counter is incremented.
int gObjectID = 0;

// A function-local static is built on first use, so registrations made from other files' static
// initializers find the map ready.
std::map<AnsiString, TfrViewFactory>& AddIns() {
  static std::map<AnsiString, TfrViewFactory> addIns;
  return addIns;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void frRegisterObject(const AnsiString& className, TfrViewFactory factory) {
  // An empty std::function removes the name instead of storing a factory that cannot be called.
  if (factory)
    AddIns()[className] = std::move(factory);
  else
    AddIns().erase(className);
}

int frNextObjectID() { return gObjectID; }

TfrView* frCreateObject(int typeCode, const AnsiString& className) {
  TfrView* v = nullptr;
  switch (typeCode) {
    case gtMemo:
      v = new TfrMemoView;
      break;
    case gtPicture:
      v = new TfrPictureView;
      break;
    case gtBand:
      v = new TfrBandView;
      break;
    case gtSubReport:
      v = new TfrSubReportView;
      break;
    case gtLine:
      v = new TfrLineView;
      break;
    case gtAddIn: {
      auto it = AddIns().find(className);
      if (it == AddIns().end()) {
        frErrorFlag = true;
        // Names accumulate: a second unknown class is appended after the first, so the exception
        // lists every unknown name gathered so far.
        frErrorText += className + "\r";
        throw EClassNotFound(frErrorText);
      }
      v = it->second();
      // A factory may return nullptr; the caller then gets nullptr, and no ID is used up.
      if (v) v->TypeCode = gtAddIn;
      break;
    }
    default:
      return nullptr;
  }
  if (v) v->ObjectID = gObjectID++;
  return v;
}

TfrObject* frFindObjectProperty(const AnsiString& Text, AnsiString& PropName, bool* IsPageRef) {
  if (IsPageRef) *IsPageRef = false;
  const auto point = Text.find('.');
  if (point == AnsiString::npos) {
    PropName = Text;
    return CurView;
  }
  const AnsiString objName = AnsiUpperCase(Text.substr(0, point));
  PropName = Text.substr(point + 1);
  // Only "PAGE" followed by a digit is a page reference. "PAGE2.Visible" gives n = 2 and
  // Pages()[1]; "PAGES.X" is looked up as an object. A tail like "PAGE2X" converts to 0 and names
  // nothing, though IsPageRef stays true.
  if (objName.size() >= 5 && objName.compare(0, 4, "PAGE") == 0 && IsDigit(objName[4])) {
    if (IsPageRef) *IsPageRef = true;
    const int n = StrToIntDef(objName.substr(4, 9), 0);
    if (!CurReport || n < 1 || n > CurReport->Pages().Count()) return nullptr;
    return CurReport->Pages()[n - 1];
  }
  if (CurReport)
    if (TfrView* v = CurReport->FindObject(objName)) return v;
  // Covers a nested property of the current view whose text holds a point, such as "Font.Name".
  if (CurView && CurView->FindProperty(Text)) {
    PropName = Text;
    return CurView;
  }
  return nullptr;
}

TFont* frCreateRotatedFont(const TFont& font) {
  auto* f = new TFont;
  f->Assign(const_cast<TFont*>(&font));
  // Orientation is in tenths of a degree: 900 turns the text by 90 degrees.
  f->SetOrientation(900);
  return f;
}

AnsiString frBuildCalcError(const std::exception& e) {
  TfrView* View = CurView;
  AnsiString s = "An error occured during calculating";
  if (View)
    for (int i = 0; i < View->Memo.Count(); ++i) s += "\r" + View->Memo.Get(i);
  s += "\r\rReport: " + (CurReport ? CurReport->ReportName : AnsiString()) + "\r";
  if (View) s += "Object: " + View->Name + "\r";
  s += "\r";
  s += e.what();
  frErrorFlag = true;
  frErrorText = s;
  // Marking the report terminated stops the running preparation after this error.
  if (CurReport) CurReport->Terminated = true;
  return s;
}
