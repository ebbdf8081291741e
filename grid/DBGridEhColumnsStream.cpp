// The grid's columns in a component stream (framework/base/Filer.h): the grid's "Columns", each
// column's settings and its title's.
#include "framework/base/Filer.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhCollection.h"
#include "grid/DBGridEhColumns.h"
#include "grid/DBGridEhFooters.h"
#include "grid/DBGridEhTitle.h"

namespace {

const char* const kAlignments[] = {"taLeftJustify", "taRightJustify", "taCenter"};
const char* const kLayouts[] = {"tlTop", "tlCenter", "tlBottom"};
const char* const kButtonStyles[] = {"cbsAuto", "cbsEllipsis", "cbsNone", "cbsUpDown", "cbsDropDown"};
const char* const kBiDiModes[] = {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
                                  "bdRightToLeftReadingOnly"};
const char* const kImeModes[] = {"imDisable", "imClose",  "imOpen", "imDontCare", "imSAlpha", "imAlpha",
                                 "imHira",    "imSKata",  "imKata", "imChinese",  "imSHanguel", "imHanguel"};
const char* const kOrientations[] = {"tohHorizontal", "tohVertical"};
const char* const kSortMarkers[] = {"smNoneEh", "smDownEh", "smUpEh"};
const char* const kFooterValueTypes[] = {"fvtNon", "fvtSum", "fvtAvg", "fvtCount", "fvtFieldValue", "fvtStaticText"};

// The kinds of value a setting has, each read and written its own way.
void DefineBool(TFiler* F, const char* Name, bool Has, std::function<bool()> Get, std::function<void(bool)> Set) {
  F->DefineProperty(
      Name, [Set](TReader* r) { Set(r->ReadBoolean()); }, [Get](TWriter* w) { w->WriteBoolean(Get()); }, Has);
}
void DefineInt(TFiler* F, const char* Name, bool Has, std::function<int()> Get, std::function<void(int)> Set) {
  F->DefineProperty(
      Name, [Set](TReader* r) { Set(r->ReadInt()); }, [Get](TWriter* w) { w->WriteInteger(Get()); }, Has);
}
void DefineText(TFiler* F, const char* Name, bool Has, std::function<AnsiString()> Get,
                std::function<void(const AnsiString&)> Set) {
  F->DefineProperty(
      Name, [Set](TReader* r) { Set(r->ReadString()); }, [Get](TWriter* w) { w->WriteString(Get()); }, Has);
}
void DefineEnum(TFiler* F, const char* Name, bool Has, std::span<const char* const> Names, std::function<int()> Get,
                std::function<void(int)> Set) {
  F->DefineProperty(
      Name, [Set, Names](TReader* r) { Set(r->ReadEnum(Names)); },
      [Get, Names](TWriter* w) { w->WriteEnum(Get(), Names); }, Has);
}
// A list of lines: "Name.Strings" as a list of strings.
void DefineLines(TFiler* F, const AnsiString& Name, bool Has, std::function<TStrings*()> Lines) {
  F->DefineProperty(
      Name + ".Strings",
      [Lines](TReader* r) {
        r->ReadListBegin();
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

}  // namespace

void TColumnEh::DefineProperties(TFiler* Filer) {
  TCollectionItem::DefineProperties(Filer);
  TFiler* F = Filer;
  const TColumnEhValues v = FAssignedValues;
  DefineText(F, "FieldName", !FFieldName.empty(), [this] { return FFieldName; },
             [this](const AnsiString& s) { SetFieldName(s); });
  DefineEnum(F, "Alignment", v.Contains(cvAlignment), kAlignments, [this] { return int(Alignment()); },
             [this](int e) { SetAlignment(TAlignment(e)); });
  DefineBool(F, "AlwaysShowEditButton", v.Contains(cvAlwaysShowEditButton), [this] { return AlwaysShowEditButton(); },
             [this](bool b) { SetAlwaysShowEditButton(b); });
  DefineBool(F, "AutoDropDown", v.Contains(cvAutoDropDown), [this] { return AutoDropDown(); },
             [this](bool b) { SetAutoDropDown(b); });
  DefineBool(F, "AutoFitColWidth", !FAutoFitColWidth, [this] { return FAutoFitColWidth; },
             [this](bool b) { SetAutoFitColWidth(b); });
  DefineEnum(F, "BiDiMode", v.Contains(cvBiDiMode), kBiDiModes, [this] { return int(BiDiMode()); },
             [this](int e) { SetBiDiMode(TBiDiMode(e)); });
  DefineEnum(F, "ButtonStyle", FButtonStyle != cbsAuto, kButtonStyles, [this] { return int(FButtonStyle); },
             [this](int e) { SetButtonStyle(TColumnButtonStyleEh(e)); });
  DefineBool(F, "CanShowEditor", !FCanShowEditor, [this] { return FCanShowEditor; },
             [this](bool b) { SetCanShowEditor(b); });
  DefineBool(F, "Checkboxes", v.Contains(cvCheckboxes), [this] { return Checkboxes(); },
             [this](bool b) { SetCheckboxes(b); });
  DefineInt(F, "Color", IsColorStored(), [this] { return int(FColor); },
            [this](int c) { SetColor(TColor(c)); });
  DefineBool(F, "DblClickNextVal", v.Contains(cvDblClickNextVal), [this] { return DblClickNextVal(); },
             [this](bool b) { SetDblClickNextVal(b); });
  DefineText(F, "DisplayFormat", !FDisplayFormat.empty(), [this] { return FDisplayFormat; },
             [this](const AnsiString& s) { SetDisplayFormat(s); });
  DefineInt(F, "DropDownRows", FDropDownRows != 7, [this] { return int(FDropDownRows); },
            [this](int n) { SetDropDownRows(unsigned(n)); });
  DefineBool(F, "DropDownShowTitles", v.Contains(cvDropDownShowTitles), [this] { return DropDownShowTitles(); },
             [this](bool b) { SetDropDownShowTitles(b); });
  DefineBool(F, "DropDownSizing", v.Contains(cvDropDownSizing), [this] { return DropDownSizing(); },
             [this](bool b) { SetDropDownSizing(b); });
  DefineInt(F, "DropDownWidth", FDropDownWidth != 0, [this] { return FDropDownWidth; },
            [this](int n) { SetDropDownWidth(n); });
  DefineText(F, "EditMask", !FEditMask.empty(), [this] { return FEditMask; },
             [this](const AnsiString& s) { SetEditMask(s); });
  DefineBool(F, "EndEllipsis", v.Contains(cvEndEllipsis), [this] { return EndEllipsis(); },
             [this](bool b) { SetEndEllipsis(b); });
  Filer->DefineSubProperties("Font", Font(), IsFontStored());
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
  DefineLines(F, "KeyList", HasKeyList(), [this] { return KeyList(); });
  DefineEnum(F, "Layout", v.Contains(cvLayout), kLayouts, [this] { return int(Layout()); },
             [this](int e) { SetLayout(TTextLayout(e)); });
  DefineText(F, "LookupDisplayFields", v.Contains(cvLookupDisplayFields), [this] { return LookupDisplayFields(); },
             [this](const AnsiString& s) { SetLookupDisplayFields(s); });
  DefineInt(F, "MaxWidth", FMaxWidth != 0, [this] { return FMaxWidth; }, [this](int n) { SetMaxWidth(n); });
  DefineInt(F, "MinWidth", FMinWidth != 0, [this] { return FMinWidth; }, [this](int n) { SetMinWidth(n); });
  DefineInt(F, "NotInKeyListIndex", FNotInKeyListIndex != -1, [this] { return FNotInKeyListIndex; },
            [this](int n) { SetNotInKeyListIndex(n); });
  DefineLines(F, "PickList", HasPickList(), [this] { return PickList(); });
  DefineBool(F, "ReadOnly", v.Contains(cvReadOnly), [this] { return ReadOnly(); },
             [this](bool b) { SetReadOnly(b); });
  DefineBool(F, "ShowImageAndText", FShowImageAndText, [this] { return FShowImageAndText; },
             [this](bool b) { SetShowImageAndText(b); });
  DefineInt(F, "Tag", FTag != 0, [this] { return FTag; }, [this](int n) { SetTag(n); });
  Filer->DefineSubProperties("Title", FTitle.get());
  DefineBool(F, "ToolTips", v.Contains(cvToolTips), [this] { return ToolTips(); },
             [this](bool b) { SetToolTips(b); });
  DefineBool(F, "TranparanceImage", FTranparanceImage, [this] { return FTranparanceImage; },
             [this](bool b) { SetTranparanceImage(b); });
  DefineBool(F, "Visible", !FVisible, [this] { return FVisible; }, [this](bool b) { SetVisible(b); });
  // A width read is the column's own even where it equals the default of the moment.
  DefineInt(F, "Width", IsWidthStored(), [this] { return FWidth; },
            [this](int n) {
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
  DefineInt(F, "SortIndex", FSortIndex != 0, [this] { return FSortIndex; }, [this](int n) { SetSortIndex(n); });
  DefineEnum(F, "SortMarker", FSortMarker != smNoneEh, kSortMarkers, [this] { return int(FSortMarker); },
             [this](int e) { SetSortMarker(TSortMarkerEh(e)); });
  DefineBool(F, "TitleButton", v.Contains(cvTitleButton), [this] { return TitleButton(); },
             [this](bool b) { SetTitleButton(b); });
  DefineBool(F, "ToolTips", IsToolTipsStored(), [this] { return FToolTips; }, [this](bool b) { SetToolTips(b); });
}

void TColumnFooterEh::DefineProperties(TFiler* Filer) {
  TCollectionItem::DefineProperties(Filer);
  TFiler* F = Filer;
  DefineEnum(F, "Alignment", IsAlignmentStored(), kAlignments, [this] { return int(FAlignment); },
             [this](int e) { SetAlignment(TAlignment(e)); });
  DefineInt(F, "Color", IsColorStored(), [this] { return int(FColor); }, [this](int c) { SetColor(TColor(c)); });
  DefineText(F, "DisplayFormat", !FDisplayFormat.empty(), [this] { return FDisplayFormat; },
             [this](const AnsiString& s) { SetDisplayFormat(s); });
  DefineBool(F, "EndEllipsis", FEndEllipsis, [this] { return FEndEllipsis; }, [this](bool b) { SetEndEllipsis(b); });
  DefineText(F, "FieldName", !FFieldName.empty(), [this] { return FFieldName; },
             [this](const AnsiString& s) { SetFieldName(s); });
  Filer->DefineSubProperties("Font", Font(), IsFontStored());
  DefineBool(F, "ToolTips", IsToolTipsStored(), [this] { return FToolTips; }, [this](bool b) { SetToolTips(b); });
  DefineText(F, "Value", !FValue.empty(), [this] { return FValue; }, [this](const AnsiString& s) { SetValue(s); });
  DefineEnum(F, "ValueType", FValueType != fvtNon, kFooterValueTypes, [this] { return int(FValueType); },
             [this](int e) { SetValueType(TFooterValueType(e)); });
  DefineBool(F, "WordWrap", FWordWrap, [this] { return FWordWrap; }, [this](bool b) { SetWordWrap(b); });
}

void TCustomDBGridEh::DefineProperties(TFiler* Filer) {
  TCustomGrid::DefineProperties(Filer);
  // Columns the grid made from the fields are made again from them: only the user's are kept.
  bool store = FColumns->IsCustomized();
  if (auto* ancestor = dynamic_cast<TCustomDBGridEh*>(Filer->Ancestor()))
    store = store && (!ancestor->Columns()->IsCustomized() || !CollectionsEqual(FColumns.get(), ancestor->Columns()));
  Filer->DefineProperty(
      "Columns",
      [this](TReader* Reader) {
        // The items are read once into columns of no grid, so that a damaged or cut stream
        // raises before the grid's columns are touched, and then into the grid's.
        const Int64 start = Reader->Stream().Position();
        {
          TDBGridColumnsEh trial(nullptr, FColumns->ItemClass());
          Reader->ReadCollection(&trial);
        }
        Reader->Stream().Seek(start, soFromBeginning);
        Reader->ReadCollection(FColumns.get());
      },
      [this](TWriter* Writer) { Writer->WriteCollection(FColumns.get()); }, store);
}
