// TGridDataLinkEh: the one link between a grid and its data source. It turns the data set's
// events into calls on the grid and keeps the grid's column-to-field map: per mapped column
// the index of its field in the data set's Fields (-1 when a sparse map found none).
#pragma once

#include <vector>

#include "framework/data/DB.h"
#include "grid/DBGridEhShares.h"

class TGridDataLinkEh : public TDataLink {
 public:
  explicit TGridDataLinkEh(TCustomDBGridEh* AGrid);
  ~TGridDataLinkEh() override;

  TCustomDBGridEh* Grid() const { return FGrid; }

  // Maps the next column to the field of that name (always true). A sparse map takes a missing
  // name as -1; otherwise the data set's "Field '%s' not found" is raised. At 268435455 entries
  // the map is full: EInvalidGridOperation "Grid requested to display more than 256 columns".
  bool AddMapping(const AnsiString& FieldName);
  void ClearMapping();
  // The field of a map entry; nullptr outside the map or for an entry of -1.
  TField* GetMappedField(int ColIndex) const;
  int FieldCount() const { return static_cast<int>(FFieldMap.size()); }
  TField* Fields(int I) const { return GetMappedField(I); }
  // True without a data set; else the data set's DefaultFields, and false in a sparse map that
  // misses a field.
  bool DefaultFields() const;
  // The map was made from the grid's customized columns.
  bool FieldMappedByColumns() const { return FFieldMappedByColumns; }
  void SetFieldMappedByColumns(bool Value) { FFieldMappedByColumns = Value; }
  bool SparseMap() const { return FSparseMap; }
  void SetSparseMap(bool Value) { FSparseMap = Value; }

  // The in-place editor changed the current cell's text (cleared whenever the data set pushes new
  // data to the grid).
  void Modified() { FModified = true; }
  bool IsModified() const { return FModified; }
  // With the editor's text changed the grid reads the record again (the text is dropped);
  // otherwise the data set's edit or insert is cancelled.
  void Reset();

  int MoveBy(int Distance) override;

 protected:
  void ActiveChanged() override;
  void DataEvent(TDataEvent Event, std::intptr_t Info) override;
  void DataSetChanged() override;
  void DataSetScrolled(int Distance) override;
  void EditingChanged() override;
  void FocusControl(TField*& Field) override;
  int GetRecordCount() const override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  TCustomDBGridEh* FGrid;
  std::vector<int> FFieldMap;
  bool FInUpdateData = false;
  bool FModified = false;
  bool FSparseMap = false;
  bool FFieldMappedByColumns = false;
};
