// Export of a grid's cells to a stream in four formats (tab-separated text, CSV, an RTF table,
// the binary VCLDBIF format), import of text and VCLDBIF back into the grid's data set, and the
// grid's clipboard: copy puts all four formats at once, paste reads VCLDBIF or text, cut is copy
// and delete, delete clears or deletes what the selection covers. grid/FORMAT.md has the byte
// layouts and what each selection kind walks.
//
// An export walks the records and columns of the selection (or all of them), asking each cell
// the parameters the grid paints it with, and hands rows, cells and footers to the virtual
// Write... operations each format overrides. An import first reads and checks its whole stream
// (a malformed one changes no record), then walks the records of the selection, or from the
// current record on, writing the values into the columns' fields, and appends or inserts records
// for what is left when the grid allows appending.
//
// Both keep the grid's position and the data set's controls: they are restored however the walk
// ends (an error, or the silent abort after "No" to an import error's question).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "controls/PlatformEh.h"
#include "framework/base/Streams.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhImpExpFormat.h"

// Footer values of one export: FooterRowCount x exported columns, entry (row r, column c) at
// r * columns + c, in ten-thousandths.
using TFooterValues = std::vector<Currency>;

// The memory stream of an export's buffers (the RTF body, the clipboard's blocks): it grows by
// 65536-byte steps at first, and the step doubles as the stream grows, so that a large export
// is not copied over and over as it grows.
class TExportStreamEh : public TMemoryStreamEh {
 public:
  TExportStreamEh() { CapacityStep = 65536; }

 protected:
  void* Realloc(Int64& NewCapacity) override {
    while (static_cast<Int64>(CapacityStep) * 8 < NewCapacity && CapacityStep < (1 << 26)) CapacityStep *= 2;
    return TMemoryStreamEh::Realloc(NewCapacity);
  }
};

// The separator of the CSV export (";").
extern char DBGridEhImpExpCsvSeparator;

class TDBGridEhExport : public TObject {
 public:
  TDBGridEhExport();
  ~TDBGridEhExport() override;
  TCustomDBGridEh* DBGridEh() const { return FDBGridEh; }
  void SetDBGridEh(TCustomDBGridEh* Value) { FDBGridEh = Value; }
  // The export itself (see the header comment); a grid without a data set, or a selection of
  // kind gstNon without IsExportAll, writes nothing.
  virtual void ExportToStream(TStream* AStream, bool IsExportAll);
  // Exports into the file, replacing it only once the export is whole.
  virtual void ExportToFile(const AnsiString& FileName, bool IsExportAll);

 protected:
  virtual void WritePrefix() {}
  virtual void WriteSuffix() {}
  virtual void WriteTitle(TColumnsEhList* /*ColumnsList*/) {}
  // For each column: the cell's parameters (FillCellParams), then WriteDataCell.
  virtual void WriteDataRow(TColumnsEhList* ColumnsList);
  virtual void WriteDataCell(TColumnEh* /*Column*/, TColCellParamsEh* /*Params*/) {}
  // For each column: the footer cell's parameters (FooterCellParams), then WriteFooterCell.
  virtual void WriteFooter(TColumnsEhList* ColumnsList, int FooterNo);
  virtual void WriteFooterCell(int /*DataCol*/, int /*Row*/, TColumnEh* /*Column*/, TFont* /*AFont*/,
                               TColor /*Background*/, TAlignment /*Alignment*/, const AnsiString& /*Text*/) {}

  // The kind of selection an export walks.
  TDBGridEhSelectionType ExportKind(bool IsExportAll) const;
  // Fills ColCellParams for a column on the current record as painting does: the column's
  // values, the grid's OnGetCellParams (its background kept), the column's own event.
  void FillCellParams(TColumnEh* Column);
  // The parameters of a footer cell: the footer's font, colour and alignment, the text (sums and
  // counts of the exported records), then the grid's OnGetFooterParams. AFont receives the font.
  void FooterCellParams(int Index, int Row, TColumnEh* Column, TFont* AFont, TColor& Background,
                        TAlignment& Alignment, AnsiString& Text);
  void Write(std::string_view Text) { WriteText(*Stream, Text); }

  std::unique_ptr<TColCellParamsEh> ColCellParams;
  TColumnsEhList* ExpCols = nullptr;
  TStream* Stream = nullptr;
  TFooterValues FooterValues;

 private:
  void AccumulateFooterValues();
  TCustomDBGridEh* FDBGridEh = nullptr;
  std::unique_ptr<TColumnsEhList> FOwnCols;
};

class TDBGridEhExportAsText : public TDBGridEhExport {
 public:
  void ExportToStream(TStream* AStream, bool IsExportAll) override;

 protected:
  void WriteTitle(TColumnsEhList* ColumnsList) override;
  void WriteDataRow(TColumnsEhList* ColumnsList) override;
  void WriteDataCell(TColumnEh* Column, TColCellParamsEh* Params) override;
  void WriteFooter(TColumnsEhList* ColumnsList, int FooterNo) override;
  void WriteFooterCell(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor Background,
                       TAlignment Alignment, const AnsiString& Text) override;
  // CR LF before every row but the first; TAB before every cell but a row's first.
  virtual void WriteRowSeparator();
  virtual void WriteCellSeparator();
  // A title or cell text as the format writes it.
  virtual AnsiString CellText(const AnsiString& Text) { return Text; }
  bool FirstRow = true;
  bool FirstCell = true;
};

class TDBGridEhExportAsCSV : public TDBGridEhExportAsText {
 public:
  TDBGridEhExportAsCSV();
  char Separator;

 protected:
  void WriteCellSeparator() override;
  AnsiString CellText(const AnsiString& Text) override;
};

class TDBGridEhExportAsRTF : public TDBGridEhExport {
 public:
  void ExportToStream(TStream* AStream, bool IsExportAll) override;
  // The most of the document's body an export holds in memory (4 MiB); the rest waits in a
  // temporary file until the header, which names every font and colour the rows use, is written.
  static std::size_t KeptBodyBytes;

 protected:
  void WriteSuffix() override;
  void WriteTitle(TColumnsEhList* ColumnsList) override;
  void WriteDataRow(TColumnsEhList* ColumnsList) override;
  void WriteFooter(TColumnsEhList* ColumnsList, int FooterNo) override;

 private:
  struct TCell {
    AnsiString Text;
    std::unique_ptr<TFont> Font;
    TColor Background = clWindow;
    TAlignment Alignment = taLeftJustify;
    bool Empty = false;  // a covered cell of a merged title
    bool BorderLeft = true, BorderTop = true, BorderBottom = true, BorderRight = true;
  };
  void WriteRow(std::vector<TCell>& Cells, TColumnsEhList* ColumnsList, int Spacing);
  void WriteMultiTitle(TColumnsEhList* ColumnsList);
  int Spacing() const;
  std::unique_ptr<TRtfTablesEh> FTables;
  std::vector<int> FEdges;
};

class TDBGridEhExportAsVCLDBIF : public TDBGridEhExport {
 protected:
  void WritePrefix() override;
  void WriteSuffix() override;
  void WriteDataCell(TColumnEh* Column, TColCellParamsEh* Params) override;
};

// An exporter of class T over the grid, into the stream.
template <typename T>
void ExportDBGridEhToStream(TCustomDBGridEh* DBGridEh, TStream* Stream, bool IsExportAll) {
  T exporter;
  exporter.SetDBGridEh(DBGridEh);
  exporter.ExportToStream(Stream, IsExportAll);
}

// ---- Import -----------------------------------------------------------------------------------------

class TDBGridEhImport : public TObject {
 public:
  TCustomDBGridEh* DBGridEh() const { return FDBGridEh; }
  void SetDBGridEh(TCustomDBGridEh* Value) { FDBGridEh = Value; }
  // The import itself (see the header comment).
  virtual void ImportFromStream(TStream* AStream, bool IsImportAll);
  virtual void ImportFromFile(const AnsiString& FileName, bool IsImportAll);

 protected:
  // Reads and checks the whole stream (the format's error when it is malformed).
  virtual void LoadStream() {}
  virtual void ReadPrefix() {}
  virtual void ReadSuffix() {}
  // Gives the record's values to the columns in order.
  virtual void ReadRecord(TColumnsEhList* ColumnsList);
  virtual void ReadValue(TColumnEh* /*Column*/) {}
  // The field a value goes to: the column's, or a lookup field's key field; nullptr when none.
  TField* TargetField(TColumnEh* Column) const;
  // An error while a value is given to a field: unless IgnoreAll, the question; "No" ends the
  // import with a silent abort.
  void ValueError(const Exception& E);

  TStream* Stream = nullptr;
  TColumnsEhList* ImpCols = nullptr;
  bool Eof = false;
  bool IgnoreAll = false;

 private:
  void InsertRest(bool AtEnd);
  TCustomDBGridEh* FDBGridEh = nullptr;
};

class TDBGridEhImportAsText : public TDBGridEhImport {
 public:
  void ImportFromStream(TStream* AStream, bool IsImportAll) override;

 protected:
  void LoadStream() override;
  void ReadRecord(TColumnsEhList* ColumnsList) override;
  void ReadValue(TColumnEh* Column) override;
  AnsiString CurValue;

 private:
  TImportTextLinesEh FLines;
  std::size_t FLine = 0;
};

class TDBGridEhImportAsVCLDBIF : public TDBGridEhImport {
 public:
  void ImportFromStream(TStream* AStream, bool IsImportAll) override;
  const std::vector<TVCLDBIFColumnEh>& ColumnNames() const { return FContents.Columns; }
  bool HasColumnNames() const;

 protected:
  void LoadStream() override;
  void ReadRecord(TColumnsEhList* ColumnsList) override;
  void ReadValue(TColumnEh* Column) override;
  Variant CurValue;

 private:
  TVCLDBIFContentsEh FContents;
  std::size_t FNext = 0;
};

// An importer of class T over the grid, from the stream.
template <typename T>
void ImportDBGridEhFromStream(TCustomDBGridEh* DBGridEh, TStream* Stream, bool IsImportAll) {
  T importer;
  importer.SetDBGridEh(DBGridEh);
  importer.ImportFromStream(Stream, IsImportAll);
}

// ---- Clipboard ---------------------------------------------------------------------------------------
// The formats "VCLDBIF", "Csv" and "Rich Text Format" are CF_VCLDBIF(), CF_CSV() and
// CF_RICH_TEXT_FORMAT() of DBGridEhSettings.h.
void DBGridEhCopyToClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid);
void DBGridEhCutToClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid);
void DBGridEhPasteFromClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid);
// Asks first under dgConfirmDelete (not for ForWholeGrid): records are deleted, cells cleared.
void DBGridEhDeleteSelection(TCustomDBGridEh* DBGridEh, bool ForWholeGrid);
// A stream's bytes as one clipboard format, and back (appended at the stream's position).
void StreamToClipboardFormat(unsigned Format, TMemoryStream* Stream);
void ClipboardFormatToStream(unsigned Format, TStream* Stream);
