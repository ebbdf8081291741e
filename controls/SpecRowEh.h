// The special row that lookup lists and drop-down grids show above their data (a row standing
// for an empty value, say): its cell texts, colour, font, the key value it stands for and the
// short cut that selects it. Its owner (a control) lends the font and colour until they are set.
//
// With it, the routines that resolve a ';'-separated list of field names against a data set
// and write one value to all of them.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/Variant.h"
#include "framework/data/DB.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Graphics.h"

class TSpecRowEh : public TPersistent {
 public:
  explicit TSpecRowEh(TObject* Owner);
  ~TSpecRowEh() override;
  void Assign(TPersistent* Source) override;

  // Cells separated by ';'; a cell that starts with '"' is quoted (a doubled quote stands for
  // one, a ';' inside is kept); codes 1..31 around the separators are skipped, spaces kept; a
  // zero byte ends the text.
  const AnsiString& CellsText() const { return FCellsText; }
  void SetCellsText(const AnsiString& Value);
  int CellCount() const { return FCellsList->Count(); }
  // The cell's text, "" outside 0..CellCount() - 1.
  AnsiString CellText(int Index) const;

  // The owner's colour (a custom control's) until set.
  TColor Color() const;
  void SetColor(TColor Value);
  // The owner's font (a control's) until set; setting it copies Value.
  TFont* Font();
  void SetFont(TFont* Value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  bool ShowIfNotInKeyList() const { return FShowIfNotInKeyList; }
  void SetShowIfNotInKeyList(bool Value);
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

  // Which properties are stored with the owner: the colour and font only once set, the value
  // when it is not Null.
  bool IsColorStored() const { return FColorAssigned; }
  bool IsFontStored() const { return FFontAssigned; }
  bool IsValueStored() const;

  // True when the row is visible and stands for KeyValue.
  bool LocateKey(const Variant& KeyValue) const;

  // OnChanged fires after each change, or once at the outermost EndUpdate.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  TNotifyEvent OnChanged;

  TObject* Owner() const { return FOwner; }

 protected:
  void Changed();
  TColor OwnerColor() const;
  TFont* OwnerFont() const;

 private:
  void FontChanged(TObject* Sender);
  void ParseCells();

  TObject* FOwner;
  AnsiString FCellsText;
  std::unique_ptr<TStringList> FCellsList;
  TColor FColor = clWindow;
  bool FColorAssigned = false;
  std::unique_ptr<TFont> FFont;
  bool FFontAssigned = false;
  TShortCut FShortCut = scAlt | 0x2E;  // Alt+Del
  bool FShowIfNotInKeyList = true;
  Variant FValue;
  bool FVisible = false;
  int FUpdateCount = 0;
};

// ---- Field-name lists --------------------------------------------------------------------------------
// The fields of FieldNames (';'-separated) in that order, appended to List when it is given. A
// name the data set lacks raises EDatabaseError "Field '%s' not found" (prefixed with the
// error component's name) before any later name is looked up; the fields found before it are
// already in List.
void GetFieldsListEh(std::vector<TField*>* List, TDataSet* DataSet, TComponent* ErrorComponent,
                     std::string_view FieldNames);
void GetFieldsArrayEh(TDataSet* DataSet, TComponent* ErrorComponent, std::string_view FieldNames,
                      std::vector<TField*>& Fields);
// Null clears every field named; any other value goes to the data set's FieldValues (a variant
// array of one element per field for several names).
void SetFieldsValuesEh(TDataSet* DataSet, std::string_view FieldNames, const Variant& Value);
