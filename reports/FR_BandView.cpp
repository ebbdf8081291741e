// The band view (a band as the template holds it), the sub-report placeholder, the line and the
// dialog control.
#include "framework/base/Text.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinConsts.h"
#include "reports/FR_Band.h"
#include "reports/FR_DSet.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Page.h"
#include "reports/FR_Utils.h"
#include "reports/FR_Views.h"

namespace {

// Rounds with the library Round and converts to int; the line view uses it for the half-widths of
// its hit region.
int R(double v) { return static_cast<int>(Round(v)); }

// Pairs an upper-case property name with the band flag bit it stands for, so SetProperty and
// GetProperty handle the boolean flags from one table.
struct FlagName {
  const char* Name;
  Word Bit;
};
// Lookups compare against the upper-cased property name, so every name here must stay upper case;
// a boolean property missing from this table, such as Stretched, reaches only the base class.
const FlagName kBandFlags[] = {{"FORMNEWPAGE", flBandNewPageAfter},
                               {"PRINTIFSUBSETEMPTY", flBandPrintIfSubsetEmpty},
                               {"BREAKED", flBandBreaked},
                               {"ONFIRSTPAGE", flBandOnFirstPage},
                               {"ONLASTPAGE", flBandOnLastPage},
                               {"REPEATHEADER", flBandRepeatHeader},
                               {"PRINTCHILDIFINVISIBLE", flBandPrintChildIfInvisible}};

// Sets a fixed 8-point black Arial with the charset from the globals, so design-time captions look
// the same whatever font the canvas held before.
void SmallFont(TCanvas* c) {
  c->Font()->SetName("Arial");
  c->Font()->SetSize(8);
  c->Font()->SetStyle(TFontStyles());
  c->Font()->SetColor(clBlack);
  c->Font()->SetCharset(static_cast<TFontCharset>(frGlobals().DefaultCharset));
}

}  // namespace

// ---- Band view ---------------------------------------------------------------------------------------

TfrBandView::TfrBandView() {
  TypeCode = gtBand;
  Format = 0;
  // New bands print on both the first and the last page until those flags are cleared.
  Flags = flBandOnFirstPage | flBandOnLastPage;
  NamePrefix = "Band";
}

// Adds the band's properties after the base list; booleans get frdtBoolean, DataSource, Condition
// and Master get an editor, and the column numbers get kind 0.
void TfrBandView::BuildPropertyList() {
  TfrView::BuildPropertyList();
  AddProperty("ChildBand", 0);
  for (const char* n : {"PrintChildIfInvisible", "Stretched", "FormNewPage", "PrintIfSubsetEmpty", "Breaked",
                        "OnFirstPage", "OnLastPage", "RepeatHeader"})
    AddProperty(n, frdtBoolean);
  AddProperty("DataSource", frdtHasEditor);
  for (const char* n : {"Columns", "ColumnWidth", "ColumnGap"}) AddProperty(n, 0);
  AddProperty("Condition", frdtHasEditor);
  AddProperty("Master", frdtHasEditor);
}

void TfrBandView::SetProperty(const AnsiString& AName, const Variant& Value) {
  // The name is upper-cased once, so "left", "Left" and "LEFT" all match below.
  const AnsiString n = AnsiUpperCase(AName);
  // While a report is prepared, the geometry and visibility act on the band being printed.
  if (TfrBand* band = ParentBand) {
    // Each of these writes the attached band and returns, so the view's own geometry and flags
    // keep their designed values.
    if (n == "LEFT") {
      band->Left = Value.ToInt();
      return;
    }
    if (n == "TOP") {
      band->Top = Value.ToInt();
      return;
    }
    if (n == "WIDTH") {
      band->Width = Value.ToInt();
      return;
    }
    if (n == "HEIGHT") {
      band->Height = Value.ToInt();
      return;
    }
    if (n == "VISIBLE") {
      band->Visible = Value.ToBool();
      return;
    }
    if (n == "FLAGS") {
      band->Flags = static_cast<Word>(Value.ToInt());
      return;
    }
  }
  // Reached for every other name, and for the geometry names when no band is attached; the base
  // stores what it knows, then the band-only fields below are set.
  TfrView::SetProperty(AName, Value);
  // A flag name sets or clears just its own bit; with Flags = flBandOnFirstPage |
  // flBandOnLastPage, setting "OnLastPage" to false leaves only flBandOnFirstPage.
  if (n == "CHILDBAND")
    ChildBand = VarToStr(Value);
  else if (n == "MASTER")
    Master = VarToStr(Value);
  else if (n == "CONDITION") {
    // Condition and DataSource share FormatPattern, so setting one replaces the other; only
    // Condition is passed on to an attached band.
    FormatPattern = VarToStr(Value);
    if (ParentBand) ParentBand->Condition = FormatPattern;
  } else if (n == "DATASOURCE")
    FormatPattern = VarToStr(Value);
  else if (n == "COLUMNS")
    Columns = Value.ToInt();
  else if (n == "COLUMNGAP")
    ColumnGap = Value.ToInt();
  else if (n == "COLUMNWIDTH")
    ColumnWidth = Value.ToInt();
  else if (n == "NEWCOLUMNAFTER")
    NewColumnAfter = Value.ToInt();
  else
    for (const FlagName& f : kBandFlags)
      if (n == f.Name) Flags = static_cast<Word>(Value.ToBool() ? Flags | f.Bit : Flags & ~f.Bit);
}

// Mirrors SetProperty: geometry, visibility and flags come from an attached band, otherwise from
// the view or its base.
Variant TfrBandView::GetProperty(const AnsiString& AName) {
  const AnsiString n = AnsiUpperCase(AName);
  if (TfrBand* band = ParentBand) {
    if (n == "LEFT") return band->Left;
    if (n == "TOP") return band->Top;
    if (n == "WIDTH") return band->Width;
    if (n == "HEIGHT") return band->Height;
    if (n == "VISIBLE") return band->Visible;
    if (n == "FLAGS") return static_cast<int>(band->Flags);
  }
  if (n == "CHILDBAND") return ChildBand;
  if (n == "MASTER") return Master;
  if (n == "CONDITION" || n == "DATASOURCE") return FormatPattern;
  if (n == "COLUMNS") return Columns;
  if (n == "COLUMNGAP") return ColumnGap;
  if (n == "COLUMNWIDTH") return ColumnWidth;
  if (n == "NEWCOLUMNAFTER") return NewColumnAfter;
  // Reports true when there is no band or no dataset, so a script loop that tests EOF ends at
  // once.
  if (n == "EOF") return ParentBand && ParentBand->Source ? ParentBand->Source->Eof() : true;
  for (const FlagName& f : kBandFlags)
    if (n == f.Name) return (Flags & f.Bit) != 0;
  return TfrView::GetProperty(AName);
}

// NEXT, PRIOR and FIRST move the cursor of the band's dataset and return Null; with no band or
// dataset they do nothing, and any other name goes to the base.
Variant TfrBandView::CallMethod(const AnsiString& AName, const Variant& p1, const Variant& p2,
                                const Variant& p3) {
  const AnsiString n = AnsiUpperCase(AName);
  TfrDataset* source = ParentBand ? ParentBand->Source : nullptr;
  if (n == "NEXT" || n == "PRIOR" || n == "FIRST") {
    if (source) {
      if (n == "NEXT")
        source->Next();
      else if (n == "PRIOR")
        source->Prior();
      else
        source->First();
    }
    return Null();
  }
  return TfrView::CallMethod(AName, p1, p2, p3);
}

void TfrBandView::LoadFromStream(TStream& Stream) {
  LoadCommon(Stream);
  // Band fields are read only when the global frVersion is 24; otherwise only the common part is
  // read and the band fields keep their values. Master needs VersionMajor * 10 + VersionMinor
  // above 20, so 2.1 gives 21 and reads it, while 2.0 gives 20 and does not.
  if (frVersion == 24) {
    ChildBand = frReadString(Stream);
    Columns = frReadInt(Stream);
    ColumnWidth = frReadInt(Stream);
    ColumnGap = frReadInt(Stream);
    NewColumnAfter = frReadInt(Stream);
    if (VersionMajor * 10 + VersionMinor > 20) Master = frReadString(Stream);
  }
}

// Writes all six band fields, Master included, in the order LoadFromStream reads them.
void TfrBandView::SaveToStream(TStream& Stream) {
  SaveCommon(Stream);
  frWriteString(Stream, ChildBand);
  frWriteInt(Stream, Columns);
  frWriteInt(Stream, ColumnWidth);
  frWriteInt(Stream, ColumnGap);
  frWriteInt(Stream, NewColumnAfter);
  frWriteString(Stream, Master);
}

void TfrBandView::Draw(TCanvas* ACanvas) {
  // Bands show only while a template is designed; prepared pages hold none.
  if (frDocMode != dmDesigning) return;
  // A normal band is stretched to the full paper width at x 0 and a cross band to the full paper
  // height at y 0; with no current page the size stays as it was.
  FrameWidth = 1;
  if (!IsCrossBand()) {
    Left = 0;
    Width = CurPage ? CurPage->PageMetrics.PaperWidth : Width;
  } else {
    Top = 0;
    Height = CurPage ? CurPage->PageMetrics.PaperHeight : Height;
  }
  AlignInBand(ACanvas);
  BeginGeometry();
  TCanvas* c = Canvas;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clWhite);
  c->FillRect(InnerRect);
  c->Pen()->SetColor(clBtnFace);
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  c->Brush()->SetStyle(bsClear);
  c->Rectangle(Left, Top, Left + Width + 1, Top + Height + 1);
  // Each column gets a dotted outline measured from the page's left edge; Columns 3, ColumnWidth
  // 200 and ColumnGap 10 give x offsets 0, 210 and 420.
  if (Columns > 1) {
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetStyle(psDot);
    const int pageLeft = CurPage ? CurPage->LeftEdge() : 0;
    for (int i = 1; i <= Columns; ++i) {
      const int x = pageLeft + (i - 1) * (ColumnWidth + ColumnGap);
      c->Rectangle(x, Top, x + ColumnWidth, Top + Height + 1);
    }
    c->Pen()->SetStyle(psSolid);
  }
  SmallFont(c);
  // Only FrameTyp values below 23 index the band name table; any other value gives an empty title.
  const AnsiString title = FrameTyp < 23 ? frGlobals().BandNames[FrameTyp] : AnsiString();
  if (IsCrossBand()) {
    // A cross band's title is turned a quarter turn so it runs up the narrow band.
    c->Font()->SetOrientation(900);
    c->TextOut(Left + 2, Top + 94, title);
  } else {
    c->TextOut(Left + 4, Top + 2, title);
  }
  EndGeometry();
}

HRGN TfrBandView::GetHitRegion(bool Widened) {
  // The +1 takes in the right and bottom edge pixels; Widened grows the region by 10 on every
  // side.
  TRect r{Left, Top, Left + Width + 1, Top + Height + 1};
  if (Widened) r = TRect{r.Left - 10, r.Top - 10, r.Right + 10, r.Bottom + 10};
  return CreateRectRgnIndirect(r);
}

// ---- Sub-report --------------------------------------------------------------------------------------

TfrSubReportView::TfrSubReportView() {
  TypeCode = gtSubReport;
  NamePrefix = "SubReport";
}

// The stream holds the common part followed by the sub-report's page index, the same order
// SaveToStream writes.
void TfrSubReportView::LoadFromStream(TStream& Stream) {
  LoadCommon(Stream);
  SubReportPage = frReadInt(Stream);
}

void TfrSubReportView::SaveToStream(TStream& Stream) {
  SaveCommon(Stream);
  frWriteInt(Stream, SubReportPage);
}

// Draws a white box with a black outline and the view's Name clipped to the inner rectangle.
void TfrSubReportView::Draw(TCanvas* ACanvas) {
  AlignInBand(ACanvas);
  FrameWidth = 1;
  BeginGeometry();
  TCanvas* c = Canvas;
  SmallFont(c);
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetStyle(psSolid);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clWhite);
  c->Rectangle(Left, Top, Left + Width + 1, Top + Height + 1);
  c->Brush()->SetStyle(bsClear);
  c->TextRect(InnerRect, Left + 2, Top + 2, Name);
  EndGeometry();
}

// ---- Line --------------------------------------------------------------------------------------------

TfrLineView::TfrLineView() {
  TypeCode = gtLine;
  // A new line starts vertical, drawn by the left frame edge.
  FrameTyp = frftLeft;
  FillColor = clWhite;
  NamePrefix = "Line";
}

void TfrLineView::BuildPropertyList() {
  TfrView::BuildPropertyList();
  AddProperty("Stretched", frdtBoolean);
}

void TfrLineView::Draw(TCanvas* ACanvas) {
  AlignInBand(ACanvas);
  // The longer side wins: a 100 x 3 view becomes a horizontal line of height 0 drawn by the top
  // edge, and a square 5 x 5 one becomes vertical.
  if (Width <= Height) {
    Width = 0;
    FrameTyp = frftLeft;
  } else {
    Height = 0;
    FrameTyp = frftTop;
  }
  BeginGeometry();
  PaintFrame();
  EndGeometry();
}

HRGN TfrLineView::GetHitRegion(bool Widened) {
  const double w = FrameWidth;
  // Pads the zero-thickness rectangle across the line by about half the pen width on each side; a
  // double frame adds one more pen width to each side.
  int before = R(w / 2), after = R((w - 1) / 2);
  if (FrameStyle == frsDouble) {
    before = R(1.5 * w);
    after = R((w - 1) / 2 + w);
  }
  TRect r{Left, Top, Left + Width + 1, Top + Height + 1};
  // A left frame means a vertical line, so the padding is horizontal; otherwise it is vertical.
  if (FrameTyp & frftLeft) {
    r.Left -= before;
    r.Right += after;
  } else {
    r.Top -= before;
    r.Bottom += after;
  }
  if (Widened) r = TRect{r.Left - 10, r.Top - 10, r.Right + 10, r.Bottom + 10};
  return CreateRectRgnIndirect(r);
}

// ---- Control -----------------------------------------------------------------------------------------

TfrControl::TfrControl() {
  TypeCode = gtAddIn;
  FillColor = clBtnFace;
  // Controls start with the button-face fill and no frame lines.
  FrameTyp = 0;
}

void TfrControl::BuildPropertyList() {
  // Builds on TfrObject's list rather than TfrView's, so a control exposes only its name,
  // geometry, visibility and restrictions.
  TfrObject::BuildPropertyList();
  AddProperty("Name", 257);
  for (const char* n : {"Left", "Top", "Width", "Height"}) AddProperty(n, frdtGeometry);
  AddProperty("Visible", frdtBoolean);
  AddProperty("Restrictions", frdtHasEditor);
}

void TfrControl::SetProperty(const AnsiString& AName, const Variant& Value) {
  TfrView::SetProperty(AName, Value);
  // After the base stores the value, a change of Visible is copied to the live control when there
  // is one.
  if (AnsiUpperCase(AName) == "VISIBLE" && Control) Control->SetVisible(IsVisible());
}

void TfrControl::PlaceControl(TWinControl* Parent) {
  // With no live control there is nothing to place.
  if (!Control) return;
  Control->SetParent(Parent);
  Control->SetBounds(Left, Top, Width, Height);
}

void TfrControl::PaintControl() {
  // Paints into an off-screen bitmap one pixel larger each way, filled with the button face, then
  // draws it at the view's position.
  TBitmap bmp(Width + 1, Height + 1);
  bmp.Canvas()->Brush()->SetColor(clBtnFace);
  bmp.Canvas()->FillRect(TRect{0, 0, Width + 1, Height + 1});
  // A control that is not placed on a window yet shows as its background only.
  if (auto* win = dynamic_cast<TWinControl*>(Control); win && win->Parent()) {
    const int l = win->Left(), t = win->Top();
    // The control is moved to 0,0 for PaintTo and moved back afterwards, so its place on the
    // parent is unchanged.
    win->SetBounds(0, 0, win->Width(), win->Height());
    win->PaintTo(bmp.Canvas(), 0, 0);
    win->SetBounds(l, t, win->Width(), win->Height());
  }
  Canvas->Draw(Left, Top, &bmp);
}

void TfrControl::Draw(TCanvas* ACanvas) {
  AlignInBand(ACanvas);
  // Only the size follows the view; the control keeps its own position.
  if (Control) Control->SetBounds(Control->Left(), Control->Top(), Width, Height);
  BeginGeometry();
  PaintControl();
  EndGeometry();
}
