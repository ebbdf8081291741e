// TfrPage: fields, paper, edges, properties by name and the page record; TfrPages: the list.
#include "reports/FR_Page.h"

#include <cmath>

#include "framework/base/Text.h"
#include "reports/FR_Band.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Utils.h"
#include "reports/FR_Views.h"

TfrPage::TfrPage(int ASize, int AWidth, int AHeight, int ABin, TPrinterOrientation AOrientation) {
  SetPaper(ASize, AWidth, AHeight, ABin, AOrientation);
}

// Bands go first, then the dialog window releases its controls before Clear deletes the views that
// own them; a global CurPage pointing here is reset so it does not dangle.
TfrPage::~TfrPage() {
  for (auto& band : FBands) band.reset();
  ReleaseDialog();
  Clear();
  if (CurPage == this) CurPage = nullptr;
}

void TfrPage::Add(TfrView* View) { FObjects.push_back(View); }

// Only the first occurrence is removed; the caller then owns the returned view.
TfrView* TfrPage::Extract(TfrView* View) {
  for (auto it = FObjects.begin(); it != FObjects.end(); ++it)
    if (*it == View) {
      FObjects.erase(it);
      return View;
    }
  return nullptr;
}

void TfrPage::Delete(int index) {
  if (index < 0 || index >= ObjectCount()) return;
  TfrView* v = FObjects[static_cast<std::size_t>(index)];
  // The view leaves the list before it is deleted, so FObjects never holds a freed pointer.
  FObjects.erase(FObjects.begin() + index);
  delete v;
}

void TfrPage::Clear() {
  std::vector<TfrView*> objects;
  // Swapping into a local first means FObjects is already empty while each view is deleted.
  objects.swap(FObjects);
  for (TfrView* v : objects) delete v;
}

TfrView* TfrPage::FindView(std::string_view AName) const {
  for (TfrView* v : FObjects)
    if (AnsiSameText(v->Name, AName)) return v;
  return nullptr;
}

// The printer may substitute a different paper, so every field is taken from what it reports
// rather than from the arguments.
void TfrPage::SetPaper(int ASize, int AWidth, int AHeight, int ABin, TPrinterOrientation AOrientation) {
  TfrPrinter& p = frPrinter();
  p.RequestPaper(ASize, AWidth, AHeight, AOrientation, ABin, false);
  p.GetPageMetrics(PageMetrics);
  Size = p.PaperCode;
  Width = p.PaperW;
  Height = p.PaperH;
  Orientation = p.PaperOrientation;
  // A requested bin whose low word equals frDefaultBin is kept as the default marker; any other
  // request takes the bin the printer chose.
  Bin = (ABin & 0xFFFF) == frDefaultBin ? frDefaultBin : p.PaperBin;
}

// Example: with StretchToPrintable on, LeftMargin 0 and OffsetX 50 give 50; LeftMargin 100 gives
// 100.
int TfrPage::LeftEdge() const {
  if (!StretchToPrintable) return 0;
  return LeftMargin ? LeftMargin : PageMetrics.OffsetX;
}

int TfrPage::TopEdge() const {
  if (!StretchToPrintable) return 0;
  return TopMargin ? TopMargin : PageMetrics.OffsetY;
}

// A right margin is measured in from the paper's right edge. Example: PaperWidth 2000 and
// RightMargin 100 give 1900; with margin 0, OffsetX 50 and PrintableWidth 1880 it is 1930.
int TfrPage::RightEdge() const {
  if (!StretchToPrintable) return PageMetrics.PaperWidth;
  return RightMargin ? PageMetrics.PaperWidth - RightMargin
                     : PageMetrics.OffsetX + PageMetrics.PrintableWidth;
}

int TfrPage::BottomEdge() const {
  int bottom = PageMetrics.PaperHeight;
  if (StretchToPrintable)
    bottom = BottomMargin ? PageMetrics.PaperHeight - BottomMargin
                          : PageMetrics.OffsetY + PageMetrics.PrintableHeight;
  // The page footer's height is taken off only after initialisation, since Bands yields nullptr
  // outside a preparation.
  if (Initialised)
    if (TfrBand* footer = Bands(btPageFooter); footer && footer->Present()) bottom -= footer->Height;
  return bottom;
}

int TfrPage::ColumnWidth() const {
  // A column count of 0 or below is treated as 1. Example: edges 0 to 2000, 3 columns, gap 50 give
  // (2000 - 100) / 3 = 633, truncated.
  const int cols = Columns > 0 ? Columns : 1;
  return (RightEdge() - LeftEdge() - (cols - 1) * ColumnGap) / cols;
}

// ---- Properties by name ------------------------------------------------------------------------------

void TfrPage::BuildPropertyList() {
  // Clearing first makes each rebuild replace the list rather than extend it.
  TfrObject::BuildPropertyList();
  if (Type == ptReport) {
    AddProperty("Type", frdtEnum, "ptReport;ptDialog", {0, 1});
    AddProperty("Visible", frdtBoolean);
    AnsiString names;
    std::vector<int> codes;
    TfrPrinter& p = frPrinter();
    for (int i = 0; i < p.PaperNameList.Count(); ++i) {
      if (i) names += ";";
      names += p.PaperNameList.Get(i);
      // When PaperCodes is shorter than PaperNameList, the remaining names get code 0, so names
      // and codes stay the same length.
      codes.push_back(i < static_cast<int>(p.PaperCodes.size()) ? p.PaperCodes[static_cast<std::size_t>(i)]
                                                                : 0);
    }
    AddProperty("Size", frdtEnum, names, codes);
    for (const char* n : {"Width", "Height", "LeftMargin", "TopMargin", "RightMargin", "BottomMargin"})
      AddProperty(n, 0);
    AddProperty("Orientation", frdtEnum, "poPortrait;poLandscape", {0, 1});
    AddProperty("PrintToPrevPage", frdtBoolean);
    AddProperty("StretchToPrintable", frdtBoolean);
    AddProperty("Columns", 0);
    AddProperty("ColumnGap", 0);
    AddProperty("OnBeforePrint", frdtHasEditor);
  } else {
    AddProperty("Type", frdtEnum, "ptReport;ptDialog", {0, 1});
    AddProperty("Visible", frdtBoolean);
    AddProperty("BorderStyle", frdtEnum, "bsDialog;bsSizeable", {0, 1});
    AddProperty("Caption", 0);
    AddProperty("Color", frdtColor);
    for (const char* n : {"Left", "Top", "Width", "Height"}) AddProperty(n, 0);
    AddProperty("Position", frdtEnum, "poDesigned;poScreenCenter", {0, 1});
    AddProperty("OnActivate", frdtHasEditor);
  }
}

namespace {

// Page WIDTH and HEIGHT are given in page units and kept in tenths of a millimetre.
int UnitsToPaper(const Variant& v) { return static_cast<int>(Round(v.ToDouble() * 10 * 5 / 18)); }
// Width and height round-trip through these conversions. Example: 2100 tenths gives 2100 * 18 / 50
// = 756 units, and 756 * 50 / 18 gives 2100 back.
int PaperToUnits(int tenths) { return static_cast<int>(Round(tenths * 18.0 / 50)); }

// While printing, GetProperty reports the effective edges instead of the stored margins.
bool Preparing() { return frDocMode == dmPrinting; }

}  // namespace

void TfrPage::SetProperty(const AnsiString& AName, const Variant& Value) {
  // Names are compared upper-cased, so case is ignored; an unknown name is silently ignored and
  // does not reach the base class.
  const AnsiString n = AnsiUpperCase(AName);
  // WIDTH and HEIGHT mean the window size on a dialog page and the paper size on a report page.
  const bool dialog = Type == ptDialog;
  if (n == "NAME")
    Name = VarToStr(Value);
  else if (n == "TYPE")
    Type = Value.ToInt() == 1 ? ptDialog : ptReport;
  else if (n == "VISIBLE")
    Visible = Value.ToBool();
  else if (n == "LEFT")
    FormLeft = Value.ToInt();
  else if (n == "TOP")
    FormTop = Value.ToInt();
  else if (n == "WIDTH") {
    if (dialog)
      FormWidth = Value.ToInt();
    else
      Width = UnitsToPaper(Value);
  } else if (n == "HEIGHT") {
    if (dialog)
      FormHeight = Value.ToInt();
    else
      Height = UnitsToPaper(Value);
  } else if (n == "BORDERSTYLE")
    BorderStyle = Value.ToInt() == 1 ? bsSizeable : bsDialog;
  else if (n == "CAPTION")
    Caption = VarToStr(Value);
  else if (n == "COLOR")
    Color = Value.ToInt();
  else if (n == "POSITION")
    Position = Value.ToInt() == 0 ? poDesigned : poScreenCenter;
  else if (n == "SIZE")
    Size = Value.ToInt();
  else if (n == "LEFTMARGIN")
    LeftMargin = Value.ToInt();
  else if (n == "TOPMARGIN")
    TopMargin = Value.ToInt();
  else if (n == "RIGHTMARGIN")
    RightMargin = Value.ToInt();
  else if (n == "BOTTOMMARGIN")
    BottomMargin = Value.ToInt();
  else if (n == "ORIENTATION")
    Orientation = Value.ToInt() == 1 ? poLandscape : poPortrait;
  else if (n == "PRINTTOPREVPAGE")
    PrintToPrevPage = Value.ToBool() ? 1 : 0;
  else if (n == "STRETCHTOPRINTABLE")
    StretchToPrintable = Value.ToBool() ? 1 : 0;
  else if (n == "COLUMNS")
    Columns = Value.ToInt();
  else if (n == "COLUMNGAP")
    ColumnGap = Value.ToInt();
}

// Reads mirror SetProperty, except that the four margins report effective edges while printing;
// unknown names fall through to the base class and yield Null.
Variant TfrPage::GetProperty(const AnsiString& AName) {
  const AnsiString n = AnsiUpperCase(AName);
  const bool dialog = Type == ptDialog;
  if (n == "NAME") return Name;
  if (n == "TYPE") return static_cast<int>(Type);
  if (n == "VISIBLE") return Visible;
  if (n == "LEFT") return FormLeft;
  if (n == "TOP") return FormTop;
  if (n == "WIDTH") return dialog ? FormWidth : PaperToUnits(Width);
  if (n == "HEIGHT") return dialog ? FormHeight : PaperToUnits(Height);
  if (n == "BORDERSTYLE") return static_cast<int>(BorderStyle);
  if (n == "CAPTION") return Caption;
  if (n == "COLOR") return Color;
  if (n == "POSITION") return static_cast<int>(Position);
  if (n == "SIZE") return Size;
  // Example: LeftMargin 0 with OffsetX 50 reads as 50 while printing and as 0 otherwise.
  if (n == "LEFTMARGIN") return Preparing() ? LeftEdge() : LeftMargin;
  if (n == "TOPMARGIN") return Preparing() ? TopEdge() : TopMargin;
  if (n == "RIGHTMARGIN") return Preparing() ? RightEdge() : RightMargin;
  if (n == "BOTTOMMARGIN") return Preparing() ? BottomEdge() : BottomMargin;
  if (n == "ORIENTATION") return static_cast<int>(Orientation);
  // The Word flags are returned as booleans, so any nonzero stored value reads as true.
  if (n == "PRINTTOPREVPAGE") return PrintToPrevPage != 0;
  if (n == "STRETCHTOPRINTABLE") return StretchToPrintable != 0;
  if (n == "COLUMNS") return Columns;
  if (n == "COLUMNGAP") return ColumnGap;
  return TfrObject::GetProperty(AName);
}

// ---- Record ------------------------------------------------------------------------------------------

void TfrPage::LoadFromStream(TStream& Stream) {
  // The name is read only when frVersion is 24; for other record versions Name keeps its current
  // value.
  if (frVersion == 24) Name = frReadString(Stream);
  Size = frReadInt(Stream);
  Width = frReadInt(Stream);
  Height = frReadInt(Stream);
  LeftMargin = frReadInt(Stream);
  TopMargin = frReadInt(Stream);
  RightMargin = frReadInt(Stream);
  BottomMargin = frReadInt(Stream);
  Orientation = frReadByte(Stream) == 1 ? poLandscape : poPortrait;
  Bin = frReadInt(Stream);
  PrintToPrevPage = frReadWord(Stream);
  StretchToPrintable = frReadWord(Stream);
  Columns = frReadInt(Stream);
  // A stored column count of 0 becomes 1; negative counts are kept as read.
  if (Columns == 0) Columns = 1;
  ColumnGap = frReadInt(Stream);
  Type = frReadByte(Stream) == 1 ? ptDialog : ptReport;
  // Any nonzero word counts as visible; SaveToStream writes 0xFFFF for true.
  Visible = frReadWord(Stream) != 0;
  frReadMemo(Stream, Script);
  BorderStyle = frReadByte(Stream) == 1 ? bsSizeable : bsDialog;
  Caption = frReadString(Stream);
  Color = frReadInt(Stream);
  FormLeft = frReadInt(Stream);
  FormTop = frReadInt(Stream);
  FormWidth = frReadInt(Stream);
  FormHeight = frReadInt(Stream);
  Position = frReadByte(Stream) != 0 ? poScreenCenter : poDesigned;
  // The loaded paper values are only a request: SetPaper lets the printer adjust them and refills
  // PageMetrics.
  SetPaper(Size, Width, Height, Bin, Orientation);
}

// Field order and widths must match LoadFromStream exactly, or every field after a mismatch is
// misread.
void TfrPage::SaveToStream(TStream& Stream) {
  frWriteString(Stream, Name);
  frWriteInt(Stream, Size);
  frWriteInt(Stream, Width);
  frWriteInt(Stream, Height);
  frWriteInt(Stream, LeftMargin);
  frWriteInt(Stream, TopMargin);
  frWriteInt(Stream, RightMargin);
  frWriteInt(Stream, BottomMargin);
  frWriteByte(Stream, Orientation == poLandscape ? 1 : 0);
  frWriteInt(Stream, Bin);
  frWriteWord(Stream, PrintToPrevPage);
  frWriteWord(Stream, StretchToPrintable);
  frWriteInt(Stream, Columns);
  frWriteInt(Stream, ColumnGap);
  frWriteByte(Stream, Type == ptDialog ? 1 : 0);
  frWriteWord(Stream, Visible ? 0xFFFF : 0);
  frWriteMemo(Stream, Script);
  frWriteByte(Stream, BorderStyle == bsSizeable ? 1 : 0);
  frWriteString(Stream, Caption);
  frWriteInt(Stream, Color);
  frWriteInt(Stream, FormLeft);
  frWriteInt(Stream, FormTop);
  frWriteInt(Stream, FormWidth);
  frWriteInt(Stream, FormHeight);
  frWriteByte(Stream, Position == poScreenCenter ? 1 : 0);
}

// ---- TfrPages ----------------------------------------------------------------------------------------

TfrPages::~TfrPages() { Clear(); }

// Example: with pages named "Page1" and "page3", the result is "Page2", since names compare
// case-insensitively.
AnsiString TfrPages::DefaultPageName() const {
  for (int n = 1; n <= 10000; ++n) {
    const AnsiString candidate = "Page" + IntToStr(n);
    bool used = false;
    for (const auto& p : FPages)
      if (AnsiSameText(p->Name, candidate)) {
        used = true;
        break;
      }
    if (!used) return candidate;
  }
  return "Page";
}

TfrPage* TfrPages::Add() {
  auto page = std::make_unique<TfrPage>(9, 0, 0, frDefaultBin, poPortrait);
  // The name is chosen before the page is appended, so the new page's own name does not take part
  // in the search.
  page->Name = DefaultPageName();
  FPages.push_back(std::move(page));
  return FPages.back().get();
}

void TfrPages::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // Erasing destroys the owning pointer, which frees the page and runs its destructor.
  FPages.erase(FPages.begin() + index);
}

void TfrPages::Clear() {
  // Swapping out first leaves FPages empty while the pages are destroyed.
  std::vector<std::unique_ptr<TfrPage>> pages;
  pages.swap(FPages);
  pages.clear();
}

// Matching is by pointer identity; the result is -1 when the page is not in the list, including
// for nullptr.
int TfrPages::IndexOf(const TfrPage* Page) const {
  for (std::size_t i = 0; i < FPages.size(); ++i)
    if (FPages[i].get() == Page) return static_cast<int>(i);
  return -1;
}
