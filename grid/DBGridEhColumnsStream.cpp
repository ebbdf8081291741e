// The grid's columns in a component stream (framework/base/Filer.h): the grid's "Columns", each
// column's settings and its title's, footers', edit buttons', drop-down box's, special row's and
// MRU list's.
//
// Links to other components stay out of the stream: an edit button's drop-down menu, the
// drop-down box's list source, and every event; the form that makes the grid sets them again.
// So do the drop-down box's columns, column defaults and options, which belong to the list grid
// the column makes when its list first drops down.
#include "controls/EditButtonsEh.h"
#include "framework/base/Filer.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhCollection.h"
#include "grid/DBGridEhColumns.h"
#include "grid/DBGridEhFooters.h"
#include "grid/DBGridEhTitle.h"

namespace {

// Each name's position in the table is the number the enum value is written and read as, so the
// order has to follow the enum's own order. Appending a name at the end keeps older streams
// readable; inserting one in the middle shifts every later value.
const char* const kAlignments[] = {"taLeftJustify", "taRightJustify", "taCenter"};
const char* const kLayouts[] = {"tlTop", "tlCenter", "tlBottom"};
const char* const kButtonStyles[] = {"cbsAuto", "cbsEllipsis", "cbsNone", "cbsUpDown", "cbsDropDown"};
const char* const kBiDiModes[] = {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
                                  "bdRightToLeftReadingOnly"};
const char* const kImeModes[] = {"imDisable", "imClose",  "imOpen", "imDontCare", "imSAlpha", "imAlpha",
                                 "imHira",    "imSKata",  "imKata", "imChinese",  "imSHanguel", "imHanguel"};
const char* const kOrientations[] = {"tohHorizontal", "tohVertical"};
const char* const kSortMarkers[] = {"smNoneEh", "smDownEh", "smUpEh"};
const char* const kEditButtonStyles[] = {"ebsDropDownEh", "ebsEllipsisEh", "ebsGlyphEh",
                                         "ebsUpDownEh",   "ebsPlusEh",     "ebsMinusEh"};
const char* const kDropDownAligns[] = {"daLeft", "daRight", "daCenter"};
const char* const kFooterValueTypes[] = {"fvtNon", "fvtSum", "fvtAvg", "fvtCount", "fvtFieldValue", "fvtStaticText"};

// The kinds of value a setting has, each read and written its own way.
void DefineBool(TFiler* F, const char* Name, bool Has, std::function<bool()> Get, std::function<void(bool)> Set) {
  // Has only decides whether the writer emits the value; a value found in the stream is always
  // handed to Set. The setters passed in are the owners' own, so a value read is flagged as
  // assigned exactly as if the user had set it.
  F->DefineProperty(
      Name, [Set](TReader* r) { Set(r->ReadBoolean()); }, [Get](TWriter* w) { w->WriteBoolean(Get()); }, Has);
}
// The same pattern as DefineBool, for a whole number.
void DefineInt(TFiler* F, const char* Name, bool Has, std::function<int()> Get, std::function<void(int)> Set) {
  F->DefineProperty(
      Name, [Set](TReader* r) { Set(r->ReadInt()); }, [Get](TWriter* w) { w->WriteInteger(Get()); }, Has);
}
// The same pattern as DefineBool, for a text.
void DefineText(TFiler* F, const char* Name, bool Has, std::function<AnsiString()> Get,
                std::function<void(const AnsiString&)> Set) {
  F->DefineProperty(
      Name, [Set](TReader* r) { Set(r->ReadString()); }, [Get](TWriter* w) { w->WriteString(Get()); }, Has);
}
// The lambdas keep a copy of the span. It points into the static name tables above, so it remains
// valid as long as the program runs.
void DefineEnum(TFiler* F, const char* Name, bool Has, std::span<const char* const> Names, std::function<int()> Get,
                std::function<void(int)> Set) {
  F->DefineProperty(
      Name, [Set, Names](TReader* r) { Set(r->ReadEnum(Names)); },
      [Get, Names](TWriter* w) { w->WriteEnum(Get(), Names); }, Has);
}
// A list of lines: "Name.Strings" as a list of strings.
void DefineLines(TFiler* F, const AnsiString& Name, bool Has, std::function<TStrings*()> Lines) {
  // Lines() is called only when the value is actually read or written. With Has false, a writer
  // never creates a list that is made on first use, such as the column's KeyList or PickList.
  F->DefineProperty(
      Name + ".Strings",
      [Lines](TReader* r) {
        r->ReadListBegin();
        // The lines are gathered into a local list first and only assigned once the list end has
        // been read. A read therefore replaces the old lines instead of appending to them, and a
        // stream that breaks off midway leaves the target unchanged.
        TStringList read;
        while (!r->EndOfList()) read.Add(r->ReadString());
        r->ReadListEnd();
        Lines()->Assign(&read);
      },
      [Lines](TWriter* w) {
        w->WriteListBegin();
        TStrings* lines = Lines();
        for (int i = 0; i < lines->Count(); ++i) w->WriteString(lines->Strings(i));
        w->WriteListEnd();
      },
      Has);
}

// A key value: a truth value, a number or a text as itself; any other kind as an integer.
void WriteKeyValue(TWriter* w, const Variant& v) {
  // The variant kind chooses the stream value. A date goes out as a float, so it comes back from
  // ReadKeyValue as a plain double rather than as a date.
  switch (VarType(v)) {
    case varBoolean:
      w->WriteBoolean(v.ToBool());
      break;
    case varDouble:
    case varSingle:
    case varCurrency:
    case varDate:
      w->WriteFloat(v.ToDouble());
      break;
    case varString:
    case varOleStr:
      w->WriteString(v.ToString());
      break;
    // Every kind not named above is written through ToInt64.
    default:
      w->WriteInteger(v.ToInt64());
      break;
  }
}
// NextValue only looks at the next value's type without consuming it. The matching Read call then
// takes the value itself.
Variant ReadKeyValue(TReader* r) {
  switch (r->NextValue()) {
    case vaFalse:
    case vaTrue:
      return Variant(r->ReadBoolean());
    case vaDouble:
      return Variant(r->ReadFloat());
    case vaString:
    case vaLString:
      return Variant(r->ReadString());
    default: {
      // An integer that fits in 32 bits comes back as an int, and a larger one as an Int64. For
      // example, 5 gives an int variant, while 3000000000 gives an Int64 variant.
      const Int64 n = r->ReadInteger();
      return n >= INT32_MIN && n <= INT32_MAX ? Variant(static_cast<int>(n)) : Variant(n);
    }
  }
}

// The settings of one edit button, read and written for it.
class TEditButtonSettings : public TPersistent {
 public:
  // The button is not owned. A settings object lives only while one item is being read or written.
  explicit TEditButtonSettings(TEditButtonEh* Button) : B(Button) {}
  void DefineProperties(TFiler* F) override {
    // The lambdas capture the button pointer, not the settings object, so they stay valid after
    // this temporary wrapper is gone.
    TEditButtonEh* b = B;
    F->DefineProperty(
        "Glyph",
        [b](TReader* r) {
          // The glyph travels as the bitmap's bytes inside a string. An empty string leaves the
          // bitmap empty, so reading one clears the button's glyph. It is written only when the
          // glyph is not empty.
          const AnsiString bytes = r->ReadString();
          TBitmap glyph;
          if (!bytes.empty()) glyph.LoadFromBytes(bytes.data(), bytes.size());
          b->SetGlyph(&glyph);
        },
        [b](TWriter* w) { w->WriteString(b->Glyph()->SaveToBytes()); }, !b->Glyph()->Empty());
    DefineText(F, "Hint", !b->Hint().empty(), [b] { return b->Hint(); },
               [b](const AnsiString& s) { b->SetHint(s); });
    // Only a glyph count other than 1 is written, so 1 is what a button is expected to start with.
    DefineInt(F, "NumGlyphs", b->NumGlyphs() != 1, [b] { return b->NumGlyphs(); },
              [b](int n) { b->SetNumGlyphs(n); });
    // Short cut, style and visibility start otherwise for each kind of button: always written.
    DefineInt(F, "ShortCut", true, [b] { return int(b->ShortCut()); },
              [b](int n) { b->SetShortCut(TShortCut(n)); });
    DefineEnum(F, "Style", true, kEditButtonStyles, [b] { return int(b->Style()); },
               [b](int e) { b->SetStyle(TEditButtonStyleEh(e)); });
    DefineBool(F, "Visible", true, [b] { return b->Visible(); }, [b](bool v) { b->SetVisible(v); });
    // A width of 0 is left out of the stream.
    DefineInt(F, "Width", b->Width() != 0, [b] { return b->Width(); }, [b](int n) { b->SetWidth(n); });
  }

 private:
  // The button these settings belong to; not owned.
  TEditButtonEh* B;
};

// The special row's settings, under the name of the part that holds it.
class TSpecRowSettings : public TPersistent {
 public:
  // Wraps the special row of a column or of a drop-down box; the row is not owned.
  explicit TSpecRowSettings(TSpecRowEh* Row) : R(Row) {}
  void DefineProperties(TFiler* F) override {
    TSpecRowEh* r = R;
    DefineText(F, "CellsText", !r->CellsText().empty(), [r] { return r->CellsText(); },
               [r](const AnsiString& s) { r->SetCellsText(s); });
    DefineInt(F, "Color", r->IsColorStored(), [r] { return int(r->Color()); },
              [r](int c) { r->SetColor(TColor(c)); });
    F->DefineSubProperties("Font", r->Font(), r->IsFontStored());
    // Only a short cut that differs from the one compared here is written.
    DefineInt(F, "ShortCut", r->ShortCut() != TShortCut(scAlt | 0x2E), [r] { return int(r->ShortCut()); },
              [r](int n) { r->SetShortCut(TShortCut(n)); });
    // The value is written only when it is false. That makes true the value a row is expected to
    // start with.
    DefineBool(F, "ShowIfNotInKeyList", !r->ShowIfNotInKeyList(), [r] { return r->ShowIfNotInKeyList(); },
               [r](bool b) { r->SetShowIfNotInKeyList(b); });
    // The value is kept in its own kind through WriteKeyValue and ReadKeyValue. It is left out
    // when the row does not store it or when it is Empty.
    F->DefineProperty(
        "Value", [r](TReader* rd) { r->SetValue(ReadKeyValue(rd)); },
        [r](TWriter* w) { WriteKeyValue(w, r->Value()); }, r->IsValueStored() && !VarIsEmpty(r->Value()));
    // The value is written only when it is true, so a hidden row leaves nothing in the stream.
    DefineBool(F, "Visible", r->Visible(), [r] { return r->Visible(); }, [r](bool b) { r->SetVisible(b); });
  }

 private:
  TSpecRowEh* R;
};

// The MRU list's settings. Each one is written only where it differs from the start value compared
// here: Active and CaseSensitive when true, AutoAdd when false, Limit other than 100, Rows other
// than 7.
class TMRUListSettings : public TPersistent {
 public:
  explicit TMRUListSettings(TMRUListEh* List) : L(List) {}
  void DefineProperties(TFiler* F) override {
    TMRUListEh* l = L;
    DefineBool(F, "Active", l->Active(), [l] { return l->Active(); }, [l](bool b) { l->SetActive(b); });
    DefineBool(F, "AutoAdd", !l->AutoAdd(), [l] { return l->AutoAdd(); }, [l](bool b) { l->SetAutoAdd(b); });
    DefineBool(F, "CaseSensitive", l->CaseSensitive(), [l] { return l->CaseSensitive(); },
               [l](bool b) { l->SetCaseSensitive(b); });
    // Reading the items replaces the list's items as a whole, through DefineLines.
    DefineLines(F, "Items", l->Items()->Count() > 0, [l] { return l->Items(); });
    DefineInt(F, "Limit", l->Limit() != 100, [l] { return l->Limit(); }, [l](int n) { l->SetLimit(n); });
    DefineInt(F, "Rows", l->Rows() != 7, [l] { return l->Rows(); }, [l](int n) { l->SetRows(n); });
  }

 private:
  TMRUListEh* L;
};

// The drop-down box's own settings; its columns and options are not part of them.
class TDropDownBoxSettings : public TPersistent {
 public:
  explicit TDropDownBoxSettings(TColumnDropDownBoxEh* Box) : B(Box) {}
  void DefineProperties(TFiler* F) override {
    TColumnDropDownBoxEh* b = B;
    DefineEnum(F, "Align", b->Align() != daLeft, kDropDownAligns, [b] { return int(b->Align()); },
               [b](int e) { b->SetAlign(TDropDownAlign(e)); });
    DefineBool(F, "AutoDrop", b->AutoDrop(), [b] { return b->AutoDrop(); }, [b](bool v) { b->SetAutoDrop(v); });
    DefineBool(F, "AutoFitColWidths", !b->AutoFitColWidths(), [b] { return b->AutoFitColWidths(); },
               [b](bool v) { b->SetAutoFitColWidths(v); });
    DefineInt(F, "Rows", b->Rows() != 7, [b] { return b->Rows(); }, [b](int n) { b->SetRows(n); });
    DefineBool(F, "ShowTitles", b->ShowTitles(), [b] { return b->ShowTitles(); },
               [b](bool v) { b->SetShowTitles(v); });
    DefineBool(F, "Sizable", b->Sizable(), [b] { return b->Sizable(); }, [b](bool v) { b->SetSizable(v); });
    // The box's special row is written nested under "SpecRow". The wrapper is a local that is
    // handed over for this one call.
    TSpecRowSettings row(b->SpecRow());
    F->DefineSubProperties("SpecRow", &row);
    DefineBool(F, "UseMultiTitle", b->UseMultiTitle(), [b] { return b->UseMultiTitle(); },
               [b](bool v) { b->SetUseMultiTitle(v); });
    DefineInt(F, "Width", b->Width() != 0, [b] { return b->Width(); }, [b](int n) { b->SetWidth(n); });
  }

 private:
  TColumnDropDownBoxEh* B;
};

// The edit buttons as a collection: each item's settings in a list of its own.
void DefineEditButtons(TFiler* F, TEditButtonsEh* Buttons) {
  // The buttons are kept as a collection: a collection marker, then each button's properties as a
  // list, then the end of the list.
  F->DefineProperty(
      "EditButtons",
      [Buttons](TReader* r) {
        // A value that does not start with the collection marker is refused before any button is
        // touched.
        if (r->ReadValue() != vaCollection) throw EReadError("Invalid property value");
        Buttons->BeginUpdate();
        try {
          // The existing buttons are cleared first, so a read gives exactly the buttons found in
          // the stream.
          Buttons->Clear();
          while (!r->EndOfList()) {
            const TValueType next = r->NextValue();
            // An item may be preceded by an order number. When there is one it is read and thrown
            // away, because buttons are simply added in stream order.
            if (next == vaInt8 || next == vaInt16 || next == vaInt32) r->ReadInteger();
            // Each item gets a new button, and its properties are read straight into that button
            // through the settings wrapper.
            TEditButtonSettings item(Buttons->Add());
            r->ReadListBegin();
            while (!r->EndOfList()) r->ReadProperty(&item);
            r->ReadListEnd();
          }
          r->ReadListEnd();
        } catch (...) {
          Buttons->EndUpdate();
          throw;
        }
        Buttons->EndUpdate();
      },
      [Buttons](TWriter* w) {
        // No order numbers are written. Item i in the stream is button i.
        w->WriteValue(vaCollection);
        for (int i = 0; i < Buttons->Count(); ++i) {
          TEditButtonSettings item(Buttons->Items(i));
          w->WriteListBegin();
          w->WriteProperties(&item);
          w->WriteListEnd();
        }
        w->WriteListEnd();
      },
      Buttons->Count() > 0);
}

}  // namespace

// v is a copy of the flags as they are at definition time, and every Has decision below is taken
// from it. Flagged values are written only when set, so the getter then returns the column's own
// value. A read goes through the setter, which sets the flag again.
void TColumnEh::DefineProperties(TFiler* Filer) {
  TCollectionItem::DefineProperties(Filer);
  TFiler* F = Filer;
  const TColumnEhValues v = FAssignedValues;
  // FieldName is defined first, so a writer puts it before everything else. A read then binds the
  // field name before the settings that follow the field's defaults.
  DefineText(F, "FieldName", !FFieldName.empty(), [this] { return FFieldName; },
             [this](const AnsiString& s) { SetFieldName(s); });
  DefineEnum(F, "Alignment", v.Contains(cvAlignment), kAlignments, [this] { return int(Alignment()); },
             [this](int e) { SetAlignment(TAlignment(e)); });
  DefineBool(F, "AlwaysShowEditButton", v.Contains(cvAlwaysShowEditButton), [this] { return AlwaysShowEditButton(); },
             [this](bool b) { SetAlwaysShowEditButton(b); });
  DefineBool(F, "AutoDropDown", v.Contains(cvAutoDropDown), [this] { return AutoDropDown(); },
             [this](bool b) { SetAutoDropDown(b); });
  // This value is written only when it is false, so fitting is on for a column with nothing in the
  // stream.
  DefineBool(F, "AutoFitColWidth", !FAutoFitColWidth, [this] { return FAutoFitColWidth; },
             [this](bool b) { SetAutoFitColWidth(b); });
  DefineEnum(F, "BiDiMode", v.Contains(cvBiDiMode), kBiDiModes, [this] { return int(BiDiMode()); },
             [this](int e) { SetBiDiMode(TBiDiMode(e)); });
  // ButtonStyle is written only when it is not cbsAuto.
  DefineEnum(F, "ButtonStyle", FButtonStyle != cbsAuto, kButtonStyles, [this] { return int(FButtonStyle); },
             [this](int e) { SetButtonStyle(TColumnButtonStyleEh(e)); });
  DefineBool(F, "CanShowEditor", !FCanShowEditor, [this] { return FCanShowEditor; },
             [this](bool b) { SetCanShowEditor(b); });
  DefineBool(F, "Checkboxes", v.Contains(cvCheckboxes), [this] { return Checkboxes(); },
             [this](bool b) { SetCheckboxes(b); });
  // A color is written only when it is flagged and differs from the default. A column set to the
  // same color as its default therefore writes nothing, and after a read it follows the default
  // again.
  DefineInt(F, "Color", IsColorStored(), [this] { return int(FColor); },
            [this](int c) { SetColor(TColor(c)); });
  // The drop-down box settings are written nested under "DropDownBox", alongside those of the
  // column itself.
  TDropDownBoxSettings box(FDropDownBox.get());
  Filer->DefineSubProperties("DropDownBox", &box);
  DefineBool(F, "DblClickNextVal", v.Contains(cvDblClickNextVal), [this] { return DblClickNextVal(); },
             [this](bool b) { SetDblClickNextVal(b); });
  DefineText(F, "DisplayFormat", !FDisplayFormat.empty(), [this] { return FDisplayFormat; },
             [this](const AnsiString& s) { SetDisplayFormat(s); });
  // Only a row count other than 7 is written.
  DefineInt(F, "DropDownRows", FDropDownRows != 7, [this] { return int(FDropDownRows); },
            [this](int n) { SetDropDownRows(unsigned(n)); });
  DefineBool(F, "DropDownShowTitles", v.Contains(cvDropDownShowTitles), [this] { return DropDownShowTitles(); },
             [this](bool b) { SetDropDownShowTitles(b); });
  DefineBool(F, "DropDownSizing", v.Contains(cvDropDownSizing), [this] { return DropDownSizing(); },
             [this](bool b) { SetDropDownSizing(b); });
  TSpecRowSettings specRow(FDropDownSpecRow.get());
  Filer->DefineSubProperties("DropDownSpecRow", &specRow);
  DefineInt(F, "DropDownWidth", FDropDownWidth != 0, [this] { return FDropDownWidth; },
            [this](int n) { SetDropDownWidth(n); });
  // Nothing is written when there are no edit buttons.
  DefineEditButtons(F, FEditButtons);
  DefineText(F, "EditMask", !FEditMask.empty(), [this] { return FEditMask; },
             [this](const AnsiString& s) { SetEditMask(s); });
  DefineBool(F, "EndEllipsis", v.Contains(cvEndEllipsis), [this] { return EndEllipsis(); },
             [this](bool b) { SetEndEllipsis(b); });
  // The font is written only when cvFont is flagged. Otherwise the column keeps following the
  // default font.
  Filer->DefineSubProperties("Font", Font(), IsFontStored());
  // The single footer is always offered for its settings. The footer rows are written only when
  // there is at least one.
  Filer->DefineSubProperties("Footer", FFooter);
  F->DefineProperty(
      "Footers", [this](TReader* r) { r->ReadCollection(FFooters); },
      [this](TWriter* w) { w->WriteCollection(FFooters); }, FFooters->Count() > 0);
  DefineBool(F, "HideDuplicates", FHideDuplicates, [this] { return FHideDuplicates; },
             [this](bool b) { SetHideDuplicates(b); });
  DefineBool(F, "HighlightRequired", v.Contains(cvHighlightRequired), [this] { return HighlightRequired(); },
             [this](bool b) { SetHighlightRequired(b); });
  DefineEnum(F, "ImeMode", v.Contains(cvImeMode), kImeModes, [this] { return int(ImeMode()); },
             [this](int e) { SetImeMode(TImeMode(e)); });
  DefineText(F, "ImeName", v.Contains(cvImeName), [this] { return ImeName(); },
             [this](const AnsiString& s) { SetImeName(s); });
  F->DefineProperty(
      "Increment", [this](TReader* r) { SetIncrement(r->ReadFloat()); },
      [this](TWriter* w) { w->WriteFloat(FIncrement); }, FIncrement != 1.0);
  // HasKeyList is false both for a missing list and for an empty one, so writing never creates the
  // list. Reading calls KeyList(), which makes the list when needed.
  DefineLines(F, "KeyList", HasKeyList(), [this] { return KeyList(); });
  DefineEnum(F, "Layout", v.Contains(cvLayout), kLayouts, [this] { return int(Layout()); },
             [this](int e) { SetLayout(TTextLayout(e)); });
  DefineText(F, "LookupDisplayFields", v.Contains(cvLookupDisplayFields), [this] { return LookupDisplayFields(); },
             [this](const AnsiString& s) { SetLookupDisplayFields(s); });
  DefineInt(F, "MaxWidth", FMaxWidth != 0, [this] { return FMaxWidth; }, [this](int n) { SetMaxWidth(n); });
  DefineInt(F, "MinWidth", FMinWidth != 0, [this] { return FMinWidth; }, [this](int n) { SetMinWidth(n); });
  TMRUListSettings mru(FMRUList.get());
  Filer->DefineSubProperties("MRUList", &mru);
  DefineInt(F, "NotInKeyListIndex", FNotInKeyListIndex != -1, [this] { return FNotInKeyListIndex; },
            [this](int n) { SetNotInKeyListIndex(n); });
  // The pick list follows the same rules as the key list above.
  DefineLines(F, "PickList", HasPickList(), [this] { return PickList(); });
  DefineBool(F, "ReadOnly", v.Contains(cvReadOnly), [this] { return ReadOnly(); },
             [this](bool b) { SetReadOnly(b); });
  DefineBool(F, "ShowImageAndText", FShowImageAndText, [this] { return FShowImageAndText; },
             [this](bool b) { SetShowImageAndText(b); });
  // A Tag of 0 is left out of the stream.
  DefineInt(F, "Tag", FTag != 0, [this] { return FTag; }, [this](int n) { SetTag(n); });
  // The title writes its own settings under "Title".
  Filer->DefineSubProperties("Title", FTitle.get());
  DefineBool(F, "ToolTips", v.Contains(cvToolTips), [this] { return ToolTips(); },
             [this](bool b) { SetToolTips(b); });
  DefineBool(F, "TranparanceImage", FTranparanceImage, [this] { return FTranparanceImage; },
             [this](bool b) { SetTranparanceImage(b); });
  // Visible is written only when the column is hidden.
  DefineBool(F, "Visible", !FVisible, [this] { return FVisible; }, [this](bool b) { SetVisible(b); });
  // A width read is the column's own even where it equals the default of the moment.
  DefineInt(F, "Width", IsWidthStored(), [this] { return FWidth; },
            [this](int n) {
              // SetWidth runs first for its effects on the column. FWidth and the flag are then
              // set directly, so the number from the stream is what the column keeps, whatever
              // SetWidth did with it.
              SetWidth(n);
              FWidth = n;
              FAssignedValues << cvWidth;
            });
  DefineBool(F, "WordWrap", v.Contains(cvWordWrap), [this] { return WordWrap(); },
             [this](bool b) { SetWordWrap(b); });
}

void TColumnTitleEh::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  TFiler* F = Filer;
  // The title reads the flags of its column. A title without a column sees no flags, so its
  // EndEllipsis and TitleButton are never written.
  const TColumnEhValues v = FColumn ? FColumn->AssignedValues() : TColumnEhValues{};
  DefineEnum(F, "Alignment", IsAlignmentStored(), kAlignments, [this] { return int(FAlignment); },
             [this](int e) { SetAlignment(TAlignment(e)); });
  DefineText(F, "Caption", IsCaptionStored(), [this] { return FCaption; },
             [this](const AnsiString& s) { SetCaption(s); });
  DefineInt(F, "Color", IsColorStored(), [this] { return int(FColor); }, [this](int c) { SetColor(TColor(c)); });
  DefineBool(F, "EndEllipsis", v.Contains(cvTitleEndEllipsis), [this] { return EndEllipsis(); },
             [this](bool b) { SetEndEllipsis(b); });
  Filer->DefineSubProperties("Font", Font(), IsFontStored());
  DefineText(F, "Hint", !FHint.empty(), [this] { return FHint; }, [this](const AnsiString& s) { SetHint(s); });
  DefineInt(F, "ImageIndex", FImageIndex != -1, [this] { return FImageIndex; },
            [this](int n) { SetImageIndex(n); });
  DefineEnum(F, "Orientation", IsOrientationStored(), kOrientations, [this] { return int(FOrientation); },
             [this](int e) { SetOrientation(TTextOrientationEh(e)); });
  // A sort index of 0 and a sort marker of smNoneEh are both left out of the stream.
  DefineInt(F, "SortIndex", FSortIndex != 0, [this] { return FSortIndex; }, [this](int n) { SetSortIndex(n); });
  DefineEnum(F, "SortMarker", FSortMarker != smNoneEh, kSortMarkers, [this] { return int(FSortMarker); },
             [this](int e) { SetSortMarker(TSortMarkerEh(e)); });
  DefineBool(F, "TitleButton", v.Contains(cvTitleButton), [this] { return TitleButton(); },
             [this](bool b) { SetTitleButton(b); });
  DefineBool(F, "ToolTips", IsToolTipsStored(), [this] { return FToolTips; }, [this](bool b) { SetToolTips(b); });
}

// A footer's settings: each one is written only where it is set or differs from its start value.
void TColumnFooterEh::DefineProperties(TFiler* Filer) {
  TCollectionItem::DefineProperties(Filer);
  TFiler* F = Filer;
  DefineEnum(F, "Alignment", IsAlignmentStored(), kAlignments, [this] { return int(FAlignment); },
             [this](int e) { SetAlignment(TAlignment(e)); });
  DefineInt(F, "Color", IsColorStored(), [this] { return int(FColor); }, [this](int c) { SetColor(TColor(c)); });
  DefineText(F, "DisplayFormat", !FDisplayFormat.empty(), [this] { return FDisplayFormat; },
             [this](const AnsiString& s) { SetDisplayFormat(s); });
  // EndEllipsis and WordWrap are written only when they are true.
  DefineBool(F, "EndEllipsis", FEndEllipsis, [this] { return FEndEllipsis; }, [this](bool b) { SetEndEllipsis(b); });
  DefineText(F, "FieldName", !FFieldName.empty(), [this] { return FFieldName; },
             [this](const AnsiString& s) { SetFieldName(s); });
  Filer->DefineSubProperties("Font", Font(), IsFontStored());
  DefineBool(F, "ToolTips", IsToolTipsStored(), [this] { return FToolTips; }, [this](bool b) { SetToolTips(b); });
  DefineText(F, "Value", !FValue.empty(), [this] { return FValue; }, [this](const AnsiString& s) { SetValue(s); });
  // A value type of fvtNon is left out of the stream.
  DefineEnum(F, "ValueType", FValueType != fvtNon, kFooterValueTypes, [this] { return int(FValueType); },
             [this](int e) { SetValueType(TFooterValueType(e)); });
  DefineBool(F, "WordWrap", FWordWrap, [this] { return FWordWrap; }, [this](bool b) { SetWordWrap(b); });
}

void TCustomDBGridEh::DefineProperties(TFiler* Filer) {
  TCustomGrid::DefineProperties(Filer);
  // Columns the grid made from the fields are made again from them: only the user's are kept.
  bool store = FColumns->IsCustomized();
  // When there is an ancestor grid, the columns are written only if the ancestor's are not
  // customized or differ from this grid's. Columns identical to an inherited set add nothing to
  // the stream.
  if (auto* ancestor = dynamic_cast<TCustomDBGridEh*>(Filer->Ancestor()))
    store = store && (!ancestor->Columns()->IsCustomized() || !CollectionsEqual(FColumns.get(), ancestor->Columns()));
  Filer->DefineProperty(
      "Columns",
      [this](TReader* Reader) {
        // The items are read once into columns of no grid, so that a damaged or cut stream
        // raises before the grid's columns are touched, and then into the grid's.
        const Int64 start = Reader->Stream().Position();
        {
          // The trial collection belongs to no grid and uses the grid's own item class. It is
          // destroyed at the end of the block, before the real read starts.
          TDBGridColumnsEh trial(nullptr, FColumns->ItemClass());
          Reader->ReadCollection(&trial);
        }
        // The stream is rewound to where the columns begin, so the same items are read a second
        // time into the grid's collection.
        Reader->Stream().Seek(start, soFromBeginning);
        Reader->ReadCollection(FColumns.get());
      },
      [this](TWriter* Writer) { Writer->WriteCollection(FColumns.get()); }, store);
}
