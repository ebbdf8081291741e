// The report engine's shared context and its small object services.
//
// The engine is single-threaded: one report is read, prepared, drawn or exported at a time, and
// every part of it reads the same current objects. These are plain globals, set by whoever starts
// a piece of work and read by the views, pages and bands below it:
//
//   CurReport         the report being loaded, prepared, drawn or exported
//   MasterReport      the outermost report of a composite preparation
//   CurPage           the template page being read, drawn or formed (a page object)
//   CurPreparedPage   the index of the prepared page the band loop writes into (a number; the
//                     band loop's "current page" is this one, not CurPage). It is the page
//                     counter behind PAGE# too: one variable under two names.
//   CurBand, CurView  the run-time band and the view being worked on
//
// Also here: object creation by type code or class name (add-in classes), unique names,
// finding "object.property" texts, the rotated font and the text of a calculation error.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/DateTime.h"
#include "framework/base/System.h"
#include "framework/base/Variant.h"

class TFont;
class TfrReport;
class TfrPage;
class TfrBand;
class TfrObject;
class TfrView;

// ---- Context -------------------------------------------------------------------------------------
extern TfrReport* CurReport;
extern TfrReport* MasterReport;
extern TfrPage* CurPage;
extern TfrBand* CurBand;
extern TfrView* CurView;

// What the engine is doing since the last template load: designing (after a load, before any
// preparation) or printing (a report was prepared, shown, printed or exported). Drawing code
// scales and fills differently in the two modes.
enum TfrDocMode { dmDesigning, dmPrinting };
extern TfrDocMode frDocMode;

// The page counter behind PAGE# (PAGE# is frPageNo + 1): the index of the prepared page being
// written, also known as CurPreparedPage. TOTALPAGES.
extern int frPageNo;
inline int& CurPreparedPage = frPageNo;
extern int frTotalPages;
// DATE and TIME of the running preparation.
extern TDateTime frDateValue;
extern TDateTime frTimeValue;
// The value of the memo item being formatted (VALUE).
extern Variant frCurValue;
// Set by a calculation error of the running preparation, with its text.
extern bool frErrorFlag;
extern AnsiString frErrorText;
// Raised while the page preparation collects aggregates: memo items are not formatted and an
// unknown name is no error.
extern bool frNoFormatting;
// Set while nothing may be painted (fills and frames draw nothing).
extern bool frDrawingDisabled;

// ---- Preparation ---------------------------------------------------------------------------------
// The state one preparation keeps across its template pages (the band loop's, FR_PageLoop.cpp).
//
//   frAppend          the template page being formed continues the sheet the previous one ended
//   frSavedY          where the previous template page ended on its last sheet
//   frSavedBottom     and the bottom it had there
//   frFooterDone      the page footer of the sheet being continued is printed already
//   frCompositeAppend a composite preparation continues its next report on the last sheet
//   frCancelled       a dialog page was cancelled: the preparation gives no pages
//   frCollecting      the page collects the aggregates of frCollectingBand (memo items are not
//                     formatted and unknown names are no error meanwhile: frNoFormatting)
//   frCrossDrawing    a cross-tab row is being drawn
//   frHookViews       the views told of every memo drawn (flag bit 32768)
extern bool frAppend;
extern int frSavedY;
extern int frSavedBottom;
extern bool frFooterDone;
extern bool frCompositeAppend;
extern bool frCancelled;
extern bool frCollecting;
extern TfrBand* frCollectingBand;
extern bool frCrossDrawing;
extern std::vector<TfrView*> frHookViews;
// The pass whose output only counts pages (the first of a two-pass report): views run their
// scripts and draw nothing.
bool frIsFirstPass();

// ---- Objects ---------------------------------------------------------------------------------------
// A class the template names by class name (type code 10) that no add-in registered raises the
// program's EClassNotFound (framework/base/Classes.h).

// Makes one add-in view; the engine sets its type code to 10.
using TfrViewFactory = std::function<TfrView*()>;

// The add-in classes the program registers (this system registers none). Names are compared
// exactly. Registering a name again replaces its factory; an empty factory removes it.
void frRegisterObject(const AnsiString& className, TfrViewFactory factory);

// Creates a view: codes 0 to 4 the memo, picture, band, sub-report and line views; code 10 the
// registered add-in of that class name. Codes 5 to 9 and 11 to 255 give nullptr. An unknown
// class name sets frErrorFlag, appends the name and a CR to frErrorText and raises
// EClassNotFound with the whole of frErrorText. Every object made gets the next ObjectID.
TfrView* frCreateObject(int typeCode, const AnsiString& className);

// The sequence number the next created object receives.
int frNextObjectID();

// Finds the object and the property that an "object.property" text names, for expressions and
// scripts. Without a point: the current view and the whole text. With a point, the part before
// it (upper-cased) names "PAGE" + number (a template page of CurReport counting from 1; a number
// past the page count names nothing) or an object of CurReport; when no object has that name but
// the current view has a property called by the whole text ("Font.Name"), the current view and
// the whole text. Returns nullptr when nothing is named. IsPageRef tells that the text named a
// page by number (whether or not that page exists).
TfrObject* frFindObjectProperty(const AnsiString& Text, AnsiString& PropName, bool* IsPageRef = nullptr);

// A new font with the attributes of `font`, turned by 90 degrees; the caller frees it.
TFont* frCreateRotatedFont(const TFont& font);

// The text shown when calculating the current object failed (it names the object's text, the
// report, the object and the error); also sets frErrorFlag and frErrorText and marks the running
// report as terminated.
AnsiString frBuildCalcError(const std::exception& e);
