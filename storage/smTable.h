// TmemDs: a data set whose records live only in memory, laid out from the persistent fields,
// with append, insert, edit, delete, an equality search behind Locate and an in-place sort
// driven by a compare method.
//
// Record layout (stored records and the model's record buffers alike): the data fields' native
// forms one after the other in field order (a string field Size + 1 bytes, zero-terminated);
// then the calculated area (CalcFieldsSize bytes); then, in record buffers only, a 4-byte
// bookmark and the bookmark flag byte. A bookmark is the record's id, unique for the life of the
// table, so a bookmark of a deleted record never names another one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/data/DB.h"

// Sets Result below 0, 0 or above 0 when the record under comparison (the fields' current
// values) comes before, together with or after the pivot record (the fields' old values).
using TmemDsCompareEvent = std::function<void(TDataSet* DataSet, int& Result, int Param)>;

class TmemDs : public TDataSet {
 public:
  explicit TmemDs(TComponent* AOwner);
  ~TmemDs() override;

  // When set the data set refuses modification.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }

  // Sorts the records in place with `compare` (called with `Param`); the current record number
  // stays the same number (not the same record). Equal records keep no particular order.
  void Sort(int Param, TmemDsCompareEvent compare);

  // 1-based index of the first record whose field `fieldName` equals `text` (options: bit 0
  // without regard to case, bit 1 as a prefix, for text fields); -1 when there is none. Text
  // for other field types is converted by the field itself, without touching any shown record.
  virtual int FindIndex(const AnsiString& fieldName, const AnsiString& text, int options);
  // Goes to the first record FindIndex finds, or to the last record when there is none; the
  // answer is whether one was found. Null key values answer false and move nothing.
  bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) override;

  bool IsSequenced() const override { return true; }
  void SetRecNo(int value) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
  bool BookmarkValid(const TBookmark& bookmark) override;

  // The record buffer field access uses in the current state; false when there is none.
  virtual bool GetActiveRecBuf(TRecordBuffer& buffer);

  bool GetFieldData(TField* field, void* buffer) override;
  void SetFieldData(TField* field, const void* buffer) override;

 protected:
  bool GetCanModify() const override { return !FReadOnly; }
  int GetRecordCount() override;
  int GetRecNo() override;
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  int GetRecordSize() const override { return FRecordDataSize; }
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalDelete() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalPost() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) override;
  void InternalClose() override;
  void InternalHandleException() override;
  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  bool IsCursorOpen() const override { return FRecords != nullptr; }

 private:
  struct TRec {
    std::uint32_t Id = 0;
    std::vector<Byte> Data;  // record data and calculated area
  };
  using TRecList = std::vector<std::unique_ptr<TRec>>;

  int IndexOfId(std::uint32_t id) const;
  int FieldOffset(const TField* field) const;
  void QuickSort(int L, int R);
  int RecordCountInternal() const { return FRecords ? int(FRecords->size()) : 0; }

  std::vector<int> FFieldOffsets;  // by FieldNo - 1
  std::unique_ptr<TRecList> FRecords;
  int FRecordDataSize = 0;
  int FCurRec = -1;
  int FRecBufSize = 0;
  std::uint32_t FNextId = 1;
  TmemDsCompareEvent FCompare;
  int FCompareParam = 0;
  TRec* FPivot = nullptr;
  // Set while FindIndex converts its text: field writes go to this scratch record.
  TRecordBuffer FScratch = nullptr;
  bool FReadOnly = false;
};
