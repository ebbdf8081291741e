// TfrMemoView: construction, properties and methods by name, the memo record.
#include "framework/base/Text.h"
#include "reports/FR_DBRel.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Utils.h"

// New memos stretch and wrap, and their charset comes from the engine's globals.
TfrMemoView::TfrMemoView() {
  TypeCode = gtMemo;
  Flags = flStretched | flWordWrap;
  NamePrefix = "Memo";
  Font.SetName("Arial");
  Font.SetSize(10);
  Font.SetColor(clBlack);
  Font.SetCharset(static_cast<TFontCharset>(frGlobals().DefaultCharset));
}

TfrMemoView::~TfrMemoView() = default;

namespace {

struct FlagName {
  const char* Name;
  Word Bit;
};
// Maps the upper-case property names to flag bits; SetProperty and GetProperty both search it.
const FlagName kMemoFlags[] = {{"WORDWRAP", flWordWrap},     {"WORDBREAK", flWordBreak},
                               {"AUTOWIDTH", flAutoWidth},   {"TEXTONLY", flTextOnly},
                               {"SUPPRESS", flSuppress},     {"HIDEZEROS", flHideZeros},
                               {"UNDERLINES", flUnderlines}, {"RTLREADING", flRTLReading}};

}  // namespace

void TfrMemoView::BuildPropertyList() {
  TfrView::BuildPropertyList();
  for (const char* n : {"Font.Name", "Font.Size", "Font.Style", "Font.Color"}) AddProperty(n, 0);
  AddProperty("Font", frdtHasEditor);
  AddProperty("Alignment", 0);
  AddProperty("DisplayFormat", frdtHasEditor);
  AddProperty("Highlight", frdtHasEditor);
  for (const char* n : {"LineSpacing", "CharSpacing", "GapX", "GapY"}) AddProperty(n, 2);
  for (const char* n :
       {"Stretched", "WordWrap", "WordBreak", "AutoWidth", "TextOnly", "Suppress", "HideZeros"})
    AddProperty(n, frdtBoolean);
  // Lines.Count is answered by GetProperty only; SetProperty has no branch for it.
  AddProperty("Lines.Count", 0);
  AddProperty("Underlines", frdtBoolean);
  AddProperty("RTLReading", frdtBoolean);
}

// The base class sees every name first; names are then matched in upper case, and a flag name sets
// or clears its bit from the value's truth.
void TfrMemoView::SetProperty(const AnsiString& AName, const Variant& Value) {
  TfrView::SetProperty(AName, Value);
  const AnsiString n = AnsiUpperCase(AName);
  if (n == "FONT.NAME")
    Font.SetName(VarToStr(Value));
  else if (n == "FONT.SIZE")
    Font.SetSize(Value.ToInt());
  else if (n == "FONT.STYLE")
    Font.SetStyle(IntToFontStyle(Value.ToInt()));
  else if (n == "FONT.COLOR")
    Font.SetColor(Value.ToInt());
  else if (n == "ALIGNMENT")
    Alignment = Value.ToInt();
  else if (n == "LINESPACING")
    LineSpacing = Value.ToInt();
  else if (n == "CHARSPACING")
    CharSpacing = Value.ToInt();
  else
    for (const FlagName& f : kMemoFlags)
      if (n == f.Name) Flags = static_cast<Word>(Value.ToBool() ? Flags | f.Bit : Flags & ~f.Bit);
}

Variant TfrMemoView::GetProperty(const AnsiString& AName) {
  const AnsiString n = AnsiUpperCase(AName);
  if (n == "FONT.NAME") return Font.Name();
  if (n == "FONT.SIZE") return Font.Size();
  if (n == "FONT.STYLE") return FontStyleToInt(Font.Style());
  if (n == "FONT.COLOR") return Font.Color();
  if (n == "ALIGNMENT") return Alignment;
  if (n == "LINESPACING") return LineSpacing;
  if (n == "CHARSPACING") return CharSpacing;
  if (n == "LINES.COUNT") return Memo.Count();
  for (const FlagName& f : kMemoFlags)
    if (n == f.Name) return (Flags & f.Bit) != 0;
  // The base class answers only names this class did not match.
  return TfrView::GetProperty(AName);
}

Variant TfrMemoView::CallMethod(const AnsiString& AName, const Variant& p1, const Variant& p2,
                                const Variant& p3) {
  const AnsiString n = AnsiUpperCase(AName);
  bool handled = false;
  // List methods are tried under the prefix "MEMO" and then "LINES", both acting on Memo, before
  // the base class gets the call.
  Variant result = ListMethod(Memo, "MEMO", n, p1, p2, p3, handled);
  if (handled) return result;
  result = ListMethod(Memo, "LINES", n, p1, p2, p3, handled);
  if (handled) return result;
  return TfrView::CallMethod(AName, p1, p2, p3);
}

// Fields are read in the order SaveToStream writes them, and the highlight fields appear only in
// records that are not prepared.
void TfrMemoView::LoadFromStream(TStream& Stream) {
  LoadCommon(Stream);
  Font.SetName(frReadString(Stream));
  Font.SetSize(frReadInt(Stream));
  Font.SetStyle(IntToFontStyle(frReadWord(Stream)));
  Font.SetColor(frReadInt(Stream));
  Alignment = frReadInt(Stream);
  const Word charset = frReadWord(Stream);
  // The stored charset is taken only from version 23 on; older records use the default charset.
  Font.SetCharset(static_cast<TFontCharset>(frVersion >= 23 ? charset : frGlobals().DefaultCharset));
  if (!Prepared) {
    Highlight.FontStyle = frReadWord(Stream);
    Highlight.FontColor = frReadInt(Stream);
    Highlight.FillColor = frReadInt(Stream);
    HighlightStr = frReadString(Stream);
  }
  // The spacing fields are read only when frVersion is 24.
  if (frVersion == 24) {
    LineSpacing = frReadInt(Stream);
    CharSpacing = frReadInt(Stream);
  }
  // Version 21 design records get word wrap turned on.
  if (frVersion == 21 && !Prepared) Flags |= flWordWrap;
}

void TfrMemoView::SaveToStream(TStream& Stream) {
  SaveCommon(Stream);
  frWriteString(Stream, Font.Name());
  frWriteInt(Stream, Font.Size());
  frWriteWord(Stream, static_cast<Word>(FontStyleToInt(Font.Style())));
  frWriteInt(Stream, Font.Color());
  frWriteInt(Stream, Alignment);
  frWriteWord(Stream, Font.Charset());
  if (!Prepared) {
    frWriteWord(Stream, Highlight.FontStyle);
    frWriteInt(Stream, Highlight.FontColor);
    frWriteInt(Stream, Highlight.FillColor);
    frWriteString(Stream, HighlightStr);
  }
  frWriteInt(Stream, LineSpacing);
  frWriteInt(Stream, CharSpacing);
}

void TfrMemoView::LoadFromBlobField(TField* Field) {
  TMemoryStream bytes;
  CopyBlobTo(Field, &bytes);
  // The field's contents become ExpandedMemo; Memo is left unchanged.
  ExpandedMemo.LoadFromStream(bytes);
}
