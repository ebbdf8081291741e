// TfrDBDataSet: a report data set over a table of the program (a TDataSet, given directly or
// through a TDataSource).
//
//   Init   opens the table (OpenDataSource), OnOpen, remembers the current record
//   First  goes to the first record (rbFirst) or back to the remembered one (rbCurrent)
//   Next   with reCurrent, leaving the remembered record ends the walk; then the table's Next
//   Prior  the table's Prior
//   Eof    the range's end, the table's end, or the reCurrent end
//   Exit   with rbCurrent or reCurrent returns the table to the remembered record; OnClose;
//          closes the table (CloseDataSource)
#pragma once

#include "framework/data/DB.h"
#include "reports/FR_DSet.h"

// A TfrDBDataSet without a table.
BR_DECLARE_EXCEPTION(EDSError, Exception)

class TfrDBDataSet : public TfrDataset {
 public:
  explicit TfrDBDataSet(TComponent* AOwner);
  ~TfrDBDataSet() override;

  void Init() override;
  void Exit() override;
  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() override;

  // The table walked: DataSource's data set when both are set, else DataSet; EDSError
  // "Unable to open dataset " + Name when there is neither.
  TDataSet* GetDataSet() const;

  TDataSet* DataSet() const { return FDataSet; }
  // Forgets DataSource.
  void SetDataSet(TDataSet* value);
  TDataSource* DataSource() const { return FDataSource; }
  // A source (not nullptr) makes DataSet forgotten.
  void SetDataSource(TDataSource* value);
  bool OpenDataSource() const { return FOpenDataSource; }
  void SetOpenDataSource(bool value) { FOpenDataSource = value; }
  bool CloseDataSource() const { return FCloseDataSource; }
  void SetCloseDataSource(bool value) { FCloseDataSource = value; }

  TNotifyEvent OnOpen;
  TNotifyEvent OnClose;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSet* FDataSet = nullptr;
  TDataSource* FDataSource = nullptr;
  bool FOpenDataSource = true;
  bool FCloseDataSource = false;
  TBookmark FBookmark;  // the current record at Init
  bool FHasBookmark = false;
  bool FEof = false;  // the reCurrent end was passed
};
