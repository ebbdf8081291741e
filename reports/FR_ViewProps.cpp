// TfrView: construction, properties and methods by name, unique names, and writing a view into a
// prepared page.
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "reports/FR_Band.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_TextMeasure.h"
#include "reports/FR_Utils.h"
#include "reports/FR_Views.h"

namespace {

// Calculates a script argument rather than taking it as literal text: through the current report's
// Calc when a report is current, through frParser() otherwise.
Variant Evaluate(const Variant& text) {
  const AnsiString s = VarToStr(text);
  return CurReport ? CurReport->Calc(s) : frParser().Calc(s);
}

// Each name's position matches the value at that position in the list given with it in
// BuildPropertyList, so order and length must stay in step.
const char* const kFrameStyles = "psSolid;psDash;psDot;psDashDot;psDashDotDot;psDouble";
const char* const kBandAligns = "baNone;baLeft;baRight;baCenter;baWidth;baBottom;baTop;baRest";

}  // namespace

// Puts 2 in the high byte and the locale's decimal separator in the low byte: with '.' (46),
// Format is 558. The cast keeps a separator above 127 from going negative.
TfrView::TfrView() { Format = 2 * 256 + static_cast<unsigned char>(FormatSettings().DecimalSeparator); }

// Clears the shared CurView if it still names this view, so nothing reaches the destroyed object
// through it.
TfrView::~TfrView() {
  if (CurView == this) CurView = nullptr;
}

void TfrView::BuildPropertyList() {
  TfrObject::BuildPropertyList();
  AddProperty("Name", 257);
  AddProperty("Left", frdtGeometry);
  AddProperty("Top", frdtGeometry);
  AddProperty("Width", frdtGeometry);
  AddProperty("Height", frdtGeometry);
  AddProperty("Flags", 0);
  if (TypeCode != gtBand && TypeCode != gtSubReport) {
    AddProperty("FrameTyp", 2);
    AddProperty("FrameWidth", 132);
    AddProperty("FrameColor", frdtColor);
    AddProperty("FrameStyle", frdtEnum, kFrameStyles, {0, 1, 2, 3, 4, 5});
    AddProperty("FillColor", frdtColor);
    AddProperty("Tag", 320);
    AddProperty("BandAlign", frdtEnum, kBandAligns, {0, 1, 2, 3, 4, 5, 6, 7});
  }
  AddProperty("Visible", frdtBoolean);
  AddProperty("Memo", 320);
  AddProperty("Memo.Count", 0);
  AddProperty("Restrictions", frdtHasEditor);
}

// Every name goes to TfrObject first and is then matched here without regard to case; names not
// listed change nothing at this level.
void TfrView::SetProperty(const AnsiString& AName, const Variant& Value) {
  TfrObject::SetProperty(AName, Value);
  const AnsiString n = AnsiUpperCase(AName);
  // Visible is stored as 0xFFFF or 0, Stretched sets or clears only flStretched in Flags, and
  // DataField replaces the whole memo just as Memo does.
  if (n == "NAME")
    Name = VarToStr(Value);
  else if (n == "LEFT")
    Left = Value.ToInt();
  else if (n == "TOP")
    Top = Value.ToInt();
  else if (n == "WIDTH")
    Width = Value.ToInt();
  else if (n == "HEIGHT")
    Height = Value.ToInt();
  else if (n == "FLAGS")
    Flags = static_cast<Word>(Value.ToInt());
  else if (n == "FRAMETYP")
    FrameTyp = static_cast<Word>(Value.ToInt());
  else if (n == "FRAMEWIDTH")
    FrameWidth = static_cast<float>(Value.ToDouble());
  else if (n == "FRAMECOLOR")
    FrameColor = Value.ToInt();
  else if (n == "FRAMESTYLE")
    FrameStyle = static_cast<Word>(Value.ToInt());
  else if (n == "FILLCOLOR")
    FillColor = Value.ToInt();
  else if (n == "VISIBLE")
    Visible = Value.ToBool() ? 0xFFFF : 0;
  else if (n == "MEMO")
    Memo.SetText(VarToStr(Value));
  else if (n == "GAPX")
    GapX = Value.ToInt();
  else if (n == "GAPY")
    GapY = Value.ToInt();
  else if (n == "STRETCHED")
    Flags = static_cast<Word>(Value.ToBool() ? Flags | flStretched : Flags & ~flStretched);
  else if (n == "BANDALIGN")
    BandAlign = static_cast<Byte>(Value.ToInt());
  else if (n == "DATAFIELD")
    Memo.SetText(VarToStr(Value));
  else if (n == "TAG")
    Tag = VarToStr(Value);
}

// Names are matched here before TfrObject, so these win over a base property of the same name.
// DataField gives the first memo line, or an empty string for an empty memo.
Variant TfrView::GetProperty(const AnsiString& AName) {
  const AnsiString n = AnsiUpperCase(AName);
  if (n == "NAME") return Name;
  if (n == "LEFT") return Left;
  if (n == "TOP") return Top;
  if (n == "WIDTH") return Width;
  if (n == "HEIGHT") return Height;
  if (n == "FLAGS") return static_cast<int>(Flags);
  if (n == "FRAMETYP") return static_cast<int>(FrameTyp);
  if (n == "FRAMEWIDTH") return static_cast<double>(FrameWidth);
  if (n == "FRAMECOLOR") return FrameColor;
  if (n == "FRAMESTYLE") return static_cast<int>(FrameStyle);
  if (n == "FILLCOLOR") return FillColor;
  if (n == "VISIBLE") return IsVisible();
  if (n == "MEMO") return Memo.Text();
  if (n == "GAPX") return GapX;
  if (n == "GAPY") return GapY;
  if (n == "STRETCHED") return (Flags & flStretched) != 0;
  if (n == "BANDALIGN") return static_cast<int>(BandAlign);
  if (n == "DATAFIELD") return Memo.Count() > 0 ? Memo.Get(0) : AnsiString();
  if (n == "TAG") return Tag;
  if (n == "MEMO.COUNT") return Memo.Count();
  return TfrObject::GetProperty(AName);
}

// Expects Name in upper case, as CallMethod passes it: for ListName "MEMO", "MEMO.ADD" appends the
// calculated p1. GetIndexProperty and SetIndexProperty take the list name in p1 in any case and
// use p2 and p3 uncalculated. Handled turns false for any other name.
Variant TfrView::ListMethod(TStrings& List, const AnsiString& ListName, const AnsiString& Name,
                            const Variant& p1, const Variant& p2, const Variant& p3, bool& Handled) {
  Handled = true;
  if (Name == ListName + ".ADD") {
    List.Add(VarToStr(Evaluate(p1)));
  } else if (Name == ListName + ".CLEAR") {
    List.Clear();
  } else if (Name == ListName + ".DELETE") {
    List.Delete(Evaluate(p1).ToInt());
  } else if (Name == ListName + ".INDEXOF") {
    return List.IndexOf(VarToStr(Evaluate(p1)));
  } else if (Name == "GETINDEXPROPERTY" && AnsiUpperCase(VarToStr(p1)) == ListName) {
    return List.Get(p2.ToInt());
  } else if (Name == "SETINDEXPROPERTY" && AnsiUpperCase(VarToStr(p1)) == ListName) {
    List.Put(p2.ToInt(), VarToStr(p3));
  } else {
    Handled = false;
  }
  return Null();
}

// Memo list methods come first, then Hide and Show. These go through SetProperty so TfrObject also
// sees Visible change. Any other name reaches TfrObject in its original case.
Variant TfrView::CallMethod(const AnsiString& AName, const Variant& p1, const Variant& p2,
                            const Variant& p3) {
  const AnsiString n = AnsiUpperCase(AName);
  bool handled = false;
  Variant result = ListMethod(Memo, "MEMO", n, p1, p2, p3, handled);
  if (handled) return result;
  if (n == "HIDE") {
    SetProperty("VISIBLE", false);
    return Null();
  }
  if (n == "SHOW") {
    SetProperty("VISIBLE", true);
    return Null();
  }
  return TfrObject::CallMethod(AName, p1, p2, p3);
}

void TfrView::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  Left = ALeft;
  Top = ATop;
  Width = AWidth;
  Height = AHeight;
}

// Takes NamePrefix plus the first number from 1 to 10000 that the current report has no object
// for: with Memo1 and Memo2 taken and prefix "Memo", it gives Memo3. With no current report it
// takes 1, and with all 10000 taken the name is emptied.
void TfrView::MakeUniqueName() {
  for (int n = 1; n <= 10000; ++n) {
    AnsiString candidate = NamePrefix + IntToStr(n);
    if (!CurReport || !CurReport->FindObject(candidate)) {
      Name = candidate;
      return;
    }
  }
  Name.clear();
}

void TfrView::RunScript() {
  if (Script.Count() > 0) frInterpretator().DoScript(Script);
}

// Only bottom, top and width alignment are handled here. With a band at 100 that is 40 high, a
// 20-high baBottom view gets Top 100 + 40 - 20 = 120. baWidth applies to cross bands only.
void TfrView::AlignToCurrentBand() {
  if (!CurBand) return;
  switch (BandAlign) {
    case baBottom:
      Top = CurBand->Top + CurBand->Height - Height;
      break;
    case baTop:
      Top = CurBand->Top;
      break;
    case baWidth:
      if (CurBand->BandType >= btCrossHeader && CurBand->BandType <= btCrossFooter) Width = CurBand->Width;
      break;
    default:
      break;
  }
}

// Writes the type byte, then the class name for an add-in, then the record. Prepared is set while
// saving, under which SaveCommon writes ExpandedMemo and leaves out format, script and Visible.
// The old value is restored even when saving throws.
void TfrView::WritePreparedRecord(TStream& Stream) {
  const Byte type = TypeCode;
  Stream.WriteBuffer(&type, 1);
  if (TypeCode == gtAddIn) frWriteString(Stream, ClassName());
  const bool wasPrepared = Prepared;
  Prepared = true;
  try {
    SaveToStream(Stream);
  } catch (...) {
    Prepared = wasPrepared;
    throw;
  }
  Prepared = wasPrepared;
}

// The before-print handler and the script run before the visibility test, so either can hide the
// view, and an invisible view writes nothing. A Tag holding '[' is expanded for this record only
// and put back afterwards, also when writing throws.
void TfrView::WriteToPreparedPage(TStream& Stream) {
  AlignInBand(frMeasureCanvas());
  ExpandedMemo.Assign(&Memo);
  if (CurReport) CurReport->DoBeforePrint(&ExpandedMemo, this);
  RunScript();
  if (!IsVisible()) return;
  const AnsiString savedTag = Tag;
  if (Tag.find('[') != AnsiString::npos) ExpandTag(Tag);
  AlignToCurrentBand();
  try {
    WritePreparedRecord(Stream);
  } catch (...) {
    Tag = savedTag;
    throw;
  }
  Tag = savedTag;
}

void TfrView::ExportObject() {
  if (CurReport) CurReport->ExportObject(this);
}
