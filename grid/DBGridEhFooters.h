// The grid's footer rows: each column has one footer cell per footer row (TColumnFooterEh), that
// shows nothing, a static text, a field's value on the current record, or a running total over
// the data set (sum, average, count) kept by the grid's sum list (TDBGridEhSumList).
//
// A footer of a total type owns one TDBSum in the sum list's collection, kept in line with its
// ValueType and FieldName by UpdateSumItem (the column calls it for all its footers when one of
// them or its field changes); every change of that collection makes the sum list recompute.
//
// Alignment, Color, Font and ToolTips follow a default until set (the column's field, the
// grid's FooterColor, FooterFont and ColumnDefValues.Footer.ToolTips); a value set is flagged
// in AssignedValues and only then stored.
#pragma once

#include <memory>

#include "framework/base/Classes.h"
#include "framework/ui/Graphics.h"
#include "grid/DBGridEhShares.h"
#include "grid/DBSumLst.h"

enum TColumnFooterValueEh { cfvAlignment, cfvFont, cfvColor, cfvToolTips };
using TColumnFooterValuesEh = Set<TColumnFooterValueEh>;

// The group operation of each total footer type (fvtNon maps to goSum and is never used).
inline constexpr TGroupOperation FooterValueTypeGroupOperation[] = {goSum,   goSum, goAvg,
                                                                    goCount, goSum, goSum};

class TColumnFooterEh : public TCollectionItem {
 public:
  // In a column's Footers: the column comes from the collection.
  explicit TColumnFooterEh(TCollection* Collection);
  // A column's single Footer.
  explicit TColumnFooterEh(TColumnEh* Column);
  // Repaints the footer rows and frees the sum item.
  ~TColumnFooterEh() override;
  // From another footer: Alignment, Color and Font where the source set them, then the rest.
  void Assign(TPersistent* Source) override;
  // Forgets every set value: the defaults rule again.
  void RestoreDefaults();

  TColumnEh* Column() const { return FColumn; }
  TColumnFooterValuesEh AssignedValues() const { return FAssignedValues; }
  // The settings kept in a component stream (under the column's "Footer." or as an item of its
  // "Footers"): the flagged ones where stored (IsAlignmentStored ...), the others where they
  // differ from their initial value.
  void DefineProperties(TFiler* Filer) override;

  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);
  TColor Color() const;
  void SetColor(TColor Value);
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& Value);
  bool EndEllipsis() const { return FEndEllipsis; }
  void SetEndEllipsis(bool Value);
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& Value);
  // The footer's own font: while not set it is kept a copy of the default.
  TFont* Font();
  void SetFont(TFont* Value) { Font()->Assign(Value); }
  bool ToolTips() const;
  void SetToolTips(bool Value);
  const AnsiString& Value() const { return FValue; }
  void SetValue(const AnsiString& Value);
  TFooterValueType ValueType() const { return FValueType; }
  void SetValueType(TFooterValueType Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  // Which values a stored form writes (see the header comment).
  bool IsAlignmentStored() const;
  bool IsColorStored() const;
  bool IsFontStored() const { return FAssignedValues.Contains(cfvFont); }
  bool IsToolTipsStored() const { return FAssignedValues.Contains(cfvToolTips) && FToolTips; }

  TAlignment DefaultAlignment() const;
  TColor DefaultColor() const;
  TFont* DefaultFont() const;
  bool DefaultToolTips() const;

  // Keeps the sum item in line with ValueType and FieldName (only inside a grid).
  void UpdateSumItem();
  // The column's field changed: the same.
  void EnsureSumValue() { UpdateSumItem(); }
  TDBSum* SumItem() const { return FDBSum; }

 private:
  void Init();
  void ColumnChanged(bool AllItems);
  void FontChanged(TObject* Sender);
  void RefreshDefaultFont();
  TCustomDBGridEh* Grid() const;
  // Lets the column keep the sum items of all its footers in line.
  void UpdateColumnSumItems();

  TColumnEh* FColumn = nullptr;
  TAlignment FAlignment = taLeftJustify;
  TColor FColor = clWindow;
  AnsiString FDisplayFormat;
  bool FEndEllipsis = false;
  AnsiString FFieldName;
  std::unique_ptr<TFont> FFont;
  bool FToolTips = false;
  AnsiString FValue;
  TFooterValueType FValueType = fvtNon;
  bool FWordWrap = false;
  TColumnFooterValuesEh FAssignedValues;
  TDBSum* FDBSum = nullptr;
  bool FFollowingFont = false;
};

// A column's footers, one per footer row.
class TColumnFootersEh : public TCollection {
 public:
  explicit TColumnFootersEh(TColumnEh* Column);
  TColumnEh* Column() const { return FColumn; }
  TColumnFooterEh* Items(int Index) const { return static_cast<TColumnFooterEh*>(TCollection::Items(Index)); }
  TColumnFooterEh* Add() { return static_cast<TColumnFooterEh*>(TCollection::Add()); }

 private:
  TColumnEh* FColumn;
};

// The grid's running totals. The grid makes it inactive with design-time work on; while the
// grid is being designed, hooking and unhooking only mark the state and leave the data set's
// handlers alone.
class TDBGridEhSumList : public TDBSumListProducer {
 public:
  explicit TDBGridEhSumList(TComponent* AOwner);
  TCustomDBGridEh* Grid() const;
  // From another sum list: its own settings only (ExternalRecalc, VirtualRecords, Active). The
  // totals stay, for each belongs to a footer of this grid, which frees it; the data set stays
  // the grid's, and the events stay the grid's handlers.
  void Assign(TPersistent* Source) override;

 protected:
  void HookDataSetEvents() override;
  void UnhookDataSetEvents() override;
};
