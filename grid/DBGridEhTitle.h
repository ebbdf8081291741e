// TColumnTitleEh: the header cell of one grid column: its text, look and sort state. A value the
// user has not set follows a default: the grid's title defaults (ColumnDefValues.Title), the
// grid's TitleFont, or the bound field. The assigned-value flags live in the column's set.
//
// Sort marking. Setting a column's SortMarker or SortIndex keeps the other columns and the grid's
// list of sort-marked columns consistent: without dghMultiSortMarking one column at most carries
// a marker (index 1); with it the marked columns are numbered 1, 2, ... in marking order. While
// the column collection is inside BeginUpdate (loading) the values are stored as they come.
#pragma once

#include <memory>

#include "framework/ui/Graphics.h"
#include "grid/DBGridEhShares.h"

class TColumnTitleEh : public TPersistent {
 public:
  explicit TColumnTitleEh(TColumnEh* Column);
  ~TColumnTitleEh() override;

  // From another title: Alignment, Color, Caption and Font only where the source set them; then
  // Hint, ImageIndex, Orientation, SortIndex, SortMarker, TitleButton, EndEllipsis, ToolTips.
  void Assign(TPersistent* Source) override;
  // Clears the title's eight flags and its caption, follows the default font again and reports
  // a change of the column (of all columns when the font had been set).
  virtual void RestoreDefaults();
  TColumnEh* Column() const { return FColumn; }
  TPersistent* GetOwner() const override;
  // The title's settings kept in a component stream (under the column's "Title."): those the
  // grid stores (IsCaptionStored ...), and the plain values that differ from their initial one.
  void DefineProperties(TFiler* Filer) override;

  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);
  // The own caption once set, else the field's display name, else the column's FieldName.
  AnsiString Caption() const;
  // A column the grid made from the fields writes the caption to its field's DisplayLabel.
  virtual void SetCaption(const AnsiString& Value);
  TColor Color() const;
  void SetColor(TColor Value);
  bool EndEllipsis() const;
  void SetEndEllipsis(bool Value);
  TFont* Font();
  void SetFont(TFont* Value) { Font()->Assign(Value); }
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& Value) { FHint = Value; }
  // Index into the grid's TitleImages; -1 for none. A change lays the grid out again.
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  TTextOrientationEh Orientation() const;
  void SetOrientation(TTextOrientationEh Value);
  int SortIndex() const { return FSortIndex; }
  void SetSortIndex(int Value);
  TSortMarkerEh SortMarker() const { return FSortMarker; }
  void SetSortMarker(TSortMarkerEh Value);
  bool TitleButton() const;
  void SetTitleButton(bool Value);
  bool ToolTips() const;
  void SetToolTips(bool Value);

  // The width the sort marker (and its index) takes from the title text.
  int SortMarkingWidth();
  // A title-button click under dghAutoSortMarking: none -> up -> down -> none (KeepOthers) or
  // back to up; without KeepOthers the other columns lose their markers first.
  void CycleSortMarker(bool KeepOthers);

  // Defaults (the values followed while a flag is clear).
  TAlignment DefaultAlignment() const;
  AnsiString DefaultCaption() const;
  TColor DefaultColor() const;
  TFont* DefaultFont() const;
  bool DefaultEndEllipsis() const;
  TTextOrientationEh DefaultOrientation() const;
  bool DefaultTitleButton() const;
  bool DefaultToolTips() const;
  // What the grid stores: values assigned and different from the default.
  bool IsAlignmentStored() const;
  bool IsCaptionStored() const;
  bool IsColorStored() const;
  bool IsFontStored() const;
  bool IsOrientationStored() const;
  bool IsToolTipsStored() const;

  // Follows the default font again (while the font is not set), without marking it set.
  void RefreshDefaultFont();

 private:
  void FontChanged(TObject* Sender);
  TCustomDBGridEh* Grid() const;

  TAlignment FAlignment = taLeftJustify;
  AnsiString FCaption;
  TColor FColor = clBtnFace;
  TColumnEh* FColumn;
  bool FEndEllipsis = false;
  std::unique_ptr<TFont> FFont;
  AnsiString FHint;
  int FImageIndex = -1;
  TTextOrientationEh FOrientation = tohHorizontal;
  int FSortIndex = 0;
  bool FToolTips = false;
  TSortMarkerEh FSortMarker = smNoneEh;
  bool FTitleButton = false;
};
