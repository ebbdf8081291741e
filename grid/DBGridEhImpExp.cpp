/*
 * Exports the grid's records, either all of them or the current selection, as tab text, CSV, RTF
 * or VCLDBIF, and imports text or VCLDBIF back into the grid's data set; the clipboard functions
 * at the end build on both. TDBGridEhExport::ExportToStream picks the columns by the kind of
 * selection and walks the records inside a TWalkGuard. During the walk it calls the hooks
 * WritePrefix, WriteTitle, WriteDataRow, WriteFooter and WriteSuffix, which each format overrides,
 * and it adds up sum and count totals for the footer rows. TDBGridEhImport::ImportFromStream first
 * loads the whole stream through LoadStream, then walks the records in the same way and sets each
 * cell through ReadValue. A value that cannot be set asks the user to go on, ignore all further
 * errors or abort. For RTF, the rows are buffered in TRtfBodyEh until the font and colour tables
 * for the document header are known.
 */
#include "grid/DBGridEhImpExp.h"

#include <algorithm>
#include <string>
#include <vector>

#include "controls/ConstsEh.h"
#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Leftovers.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"
#include "grid/DBGridEhFooters.h"

// Read only when a CSV exporter is constructed, so a change here affects exporters made
// afterwards.
char DBGridEhImpExpCsvSeparator = ';';

namespace {

// Returns null when there is no grid or the grid has no data source.
TDataSet* GridDataSet(TCustomDBGridEh* Grid) {
  TDataSource* source = Grid ? Grid->DataSource() : nullptr;
  return source ? source->DataSet() : nullptr;
}

// Restores the grid's position and the data set's controls on every way out of a walk.
class TWalkGuard {
 public:
  // The bookmark is saved before the data set's controls are disabled; the destructor undoes these
  // two steps in reverse order.
  TWalkGuard(TCustomDBGridEh* Grid, TDataSet* DataSet, bool SaveBookmark)
      : FGrid(Grid), FDataSet(DataSet), FBookmark(SaveBookmark) {
    if (FBookmark) FGrid->SaveBookmark();
    FDataSet->DisableControls();
  }
  ~TWalkGuard() {
    try {
      if (FBookmark) FGrid->RestoreBookmark();
    } catch (...) {
      // The walk's own error (or its success) is what the caller learns of; a failed return to
      // the old record leaves the data set where the walk ended.
    }
    // Runs even when restoring the bookmark failed, so controls never stay disabled after a walk.
    FDataSet->EnableControls();
  }
  TWalkGuard(const TWalkGuard&) = delete;
  TWalkGuard& operator=(const TWalkGuard&) = delete;

 private:
  TCustomDBGridEh* FGrid;
  TDataSet* FDataSet;
  bool FBookmark;
};

// The visible columns whose data index lies between Left and Right, in display order.
void VisibleColumnsBetween(TCustomDBGridEh* Grid, int Left, int Right, TColumnsEhList& List) {
  // Left and Right are compared with each column's collection Index, not its visible position:
  // with Left 2 and Right 4 and column 3 hidden, the result is columns 2 and 4.
  TColumnsEhList* visible = Grid->VisibleColumns();
  for (int i = 0; i < visible->Count(); ++i) {
    const int index = visible->Items(i)->Index();
    if (index >= Left && index <= Right) List.Add(visible->Items(i));
  }
}

// The field a footer adds up: the footer's FieldName, else the column's.
TField* FooterField(TColumnEh* Column, TColumnFooterEh* Footer) {
  // Returns null when the column has no grid or the grid has no data set.
  TDataSet* ds = Column->Grid() ? GridDataSet(Column->Grid()) : nullptr;
  if (!ds) return nullptr;
  return ds->FindField(Footer->FieldName().empty() ? Column->FieldName() : Footer->FieldName());
}

// The text of an exported sum, by the field's type (the export's own rules, see FORMAT.md).
AnsiString ExportSumText(TField* Field, Currency Total) {
  // Without a field, or for a data type not listed below, the text is empty.
  if (!Field) return "";
  const double value = Total.ToDouble();
  const AnsiString& format = Field->DisplayFormat();
  switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      // Integer fields with no display format show the rounded total, so 41 shows as "41".
      return format.empty() ? IntToStr(Round(value)) : FormatFloat(format, value);
    case ftFloat:
    case ftCurrency: {
      if (!format.empty()) return FormatFloat(format, value);
      auto* f = dynamic_cast<TFloatField*>(Field);
      if (f && f->Currency())
        return FloatToStrF(value, ffCurrency, f->Precision(), FormatSettings().CurrencyDecimals);
      // A float field that is not a TFloatField is formatted with a precision of 15.
      return FloatToStrF(value, ffGeneral, f ? f->Precision() : 15, 0);
    }
    case ftBCD:
    case ftFMTBcd: {
      if (!format.empty()) return FormatCurr(format, Total);
      auto* f = dynamic_cast<TBCDField*>(Field);
      // BCD totals are formatted as Currency directly and are not converted to a double.
      if (f && f->Currency()) return CurrToStrF(Total, ffCurrency, FormatSettings().CurrencyDecimals);
      return CurrToStrF(Total, ffGeneral, 0);
    }
    default:
      return "";
  }
}

}  // namespace

// ---- TDBGridEhExport -----------------------------------------------------------------------------------

TDBGridEhExport::TDBGridEhExport() : ColCellParams(std::make_unique<TColCellParamsEh>()) {}

TDBGridEhExport::~TDBGridEhExport() = default;

TDBGridEhSelectionType TDBGridEhExport::ExportKind(bool IsExportAll) const {
  // Returns gstNon when there is no grid or no data set; an export of everything ignores the
  // selection.
  if (!FDBGridEh || !GridDataSet(FDBGridEh)) return gstNon;
  return IsExportAll ? gstAll : FDBGridEh->Selection()->SelectionType();
}

void TDBGridEhExport::ExportToFile(const AnsiString& FileName, bool IsExportAll) {
  // Exported whole into memory first, then put in place in one step: an export that fails part
  // way leaves the file that was there before.
  TMemoryStream bytes;
  // The whole export is built in memory before the file is written.
  ExportToStream(&bytes, IsExportAll);
  bytes.SaveToFile(FileName);
}

void TDBGridEhExport::ExportToStream(TStream* AStream, bool IsExportAll) {
  // Stream is set before the check for an empty export, so even an export that writes nothing
  // leaves Stream pointing at AStream.
  Stream = AStream;
  const TDBGridEhSelectionType kind = ExportKind(IsExportAll);
  if (kind == gstNon) return;
  TCustomDBGridEh* grid = FDBGridEh;
  TDataSet* ds = GridDataSet(grid);
  TDBGridEhSelection* sel = grid->Selection();
  {
    TWalkGuard guard(grid, ds, true);
    // FOwnCols owns the rectangle's column list only for the length of the export; the other kinds
    // borrow the selection's or the grid's list.
    FOwnCols.reset();
    switch (kind) {
      case gstRectangle:
        FOwnCols = std::make_unique<TColumnsEhList>();
        VisibleColumnsBetween(grid, sel->Rect()->LeftCol(), sel->Rect()->RightCol(), *FOwnCols);
        ExpCols = FOwnCols.get();
        break;
      case gstColumns:
        ExpCols = sel->Columns();
        break;
      default:
        ExpCols = grid->VisibleColumns();
    }
    // One zeroed total per footer row and exported column, stored at r * cols + c: with 2 footer
    // rows and 3 columns there are 6 entries, and footer row 1, column 2 is entry 5.
    FooterValues.assign(static_cast<std::size_t>(grid->FooterRowCount() * ExpCols->Count()), Currency());
    WritePrefix();
    // A title row is written only when the grid shows titles.
    if (grid->Options().Contains(dgTitles)) WriteTitle(ExpCols);
    switch (kind) {
      case gstRecordBookmarks: {
        TBookmarkListEh* rows = sel->Rows();
        // Records are visited in the order of the selection's bookmark list.
        for (int i = 0; i < rows->Count(); ++i) {
          ds->GotoBookmark(rows->Items(i));
          AccumulateFooterValues();
          WriteDataRow(ExpCols);
        }
        break;
      }
      case gstRectangle: {
        // The rectangle is walked from its top bookmark through its bottom one inclusive, and the
        // walk also stops at Eof if the bottom is never reached.
        const TBookmarkStr bottom = sel->Rect()->BottomRow();
        ds->GotoBookmark(sel->Rect()->TopRow());
        for (;;) {
          WriteDataRow(ExpCols);
          AccumulateFooterValues();
          if (ds->CompareBookmarks(ds->Bookmark(), bottom) == 0) break;
          ds->Next();
          if (ds->Eof()) break;
        }
        break;
      }
      default:
        // For all records and for whole selected columns, every record from the first one is
        // exported.
        for (ds->First(); !ds->Eof(); ds->Next()) {
          WriteDataRow(ExpCols);
          AccumulateFooterValues();
        }
    }
    // Footers come after the last data row, so the totals cover every exported record.
    for (int i = 0; i < grid->FooterRowCount(); ++i) WriteFooter(ExpCols, i);
    ExpCols = nullptr;
    FOwnCols.reset();
  }
  // The suffix is written after the guard has restored the bookmark and re-enabled controls.
  WriteSuffix();
}

void TDBGridEhExport::AccumulateFooterValues() {
  // Only sum and count footers collect totals here; every other footer type takes its text from
  // the grid when the footer is written.
  const int cols = ExpCols->Count();
  for (int r = 0; r < FDBGridEh->FooterRowCount(); ++r)
    for (int c = 0; c < cols; ++c) {
      TColumnEh* column = ExpCols->Items(c);
      TColumnFooterEh* footer = column->UsedFooter(r);
      if (!footer) continue;
      Currency& entry = FooterValues[static_cast<std::size_t>(r * cols + c)];
      if (footer->ValueType() == fvtCount) {
        // Every exported record counts, in a column without a field too, as the grid's count does.
        entry += Currency::FromRaw(10000);
      } else if (footer->ValueType() == fvtSum) {
        TField* field = FooterField(column, footer);
        // Null values are skipped, and non-null values are added as SumScaledValue returns them.
        if (field && !field->IsNull()) entry += SumScaledValue(field);
      }
    }
}

void TDBGridEhExport::FillCellParams(TColumnEh* Column) {
  TColCellParamsEh* p = ColCellParams.get();
  // The column fills the parameters, then the grid's hook may change font and background, then the
  // column's GetCellParams runs last. The background kept from the grid's hook is written back
  // afterwards, so it overrides any background that GetCellParams set.
  Column->FillColCellParams(p);
  TColor background = p->Background();
  FDBGridEh->GetCellParams(Column, p->Font(), background, {});
  Column->GetCellParams(false, p);
  p->SetBackground(background);
}

void TDBGridEhExport::WriteDataRow(TColumnsEhList* ColumnsList) {
  for (int i = 0; i < ColumnsList->Count(); ++i) {
    TColumnEh* column = ColumnsList->Items(i);
    FillCellParams(column);
    WriteDataCell(column, ColCellParams.get());
  }
}

void TDBGridEhExport::FooterCellParams(int Index, int Row, TColumnEh* Column, TFont* AFont,
                                       TColor& Background, TAlignment& Alignment, AnsiString& Text) {
  // Font, colour and alignment start from the footer; the grid's GetFooterParams at the end may
  // still change them and the text.
  TColumnFooterEh* footer = Column->UsedFooter(Row);
  AFont->Assign(footer->Font());
  Background = footer->Color();
  Alignment = footer->Alignment();
  const std::size_t entry = static_cast<std::size_t>(Row * ExpCols->Count() + Index);
  switch (footer->ValueType()) {
    case fvtSum:
      // A sum shows the total over the exported records only, formatted by its field's type.
      Text = ExportSumText(FooterField(Column, footer), FooterValues[entry]);
      break;
    case fvtCount:
      Text = FloatToStr(FooterValues[entry].ToDouble());
      break;
    default:
      // Other footer types show the grid's own footer text, which is not limited to the exported
      // records.
      Text = FDBGridEh->FooterValueText(Row, Column->Index());
  }
  FDBGridEh->GetFooterParams(Index, Row, Column, AFont, Background, Alignment, {}, Text);
}

void TDBGridEhExport::WriteFooter(TColumnsEhList* ColumnsList, int FooterNo) {
  // One font object is reused for every cell of the row, while background, alignment and text
  // start fresh for each cell.
  TFont font;
  for (int i = 0; i < ColumnsList->Count(); ++i) {
    TColumnEh* column = ColumnsList->Items(i);
    TColor background = clWindow;
    TAlignment alignment = taLeftJustify;
    AnsiString text;
    FooterCellParams(i, FooterNo, column, &font, background, alignment, text);
    WriteFooterCell(i, FooterNo, column, &font, background, alignment, text);
  }
}

// ---- Text and CSV --------------------------------------------------------------------------------------

void TDBGridEhExportAsText::ExportToStream(TStream* AStream, bool IsExportAll) {
  // Resetting FirstRow means the first row of each export gets no leading line break.
  FirstRow = true;
  TDBGridEhExport::ExportToStream(AStream, IsExportAll);
}

// Rows are separated by CR LF written before every row except the first, so the output has no
// trailing line break.
void TDBGridEhExportAsText::WriteRowSeparator() {
  if (FirstRow)
    FirstRow = false;
  else
    Write("\r\n");
}

// The first cell of a row has no tab in front of it; WriteTitle, WriteDataRow and WriteFooter set
// FirstCell before each row.
void TDBGridEhExportAsText::WriteCellSeparator() {
  if (FirstCell)
    FirstCell = false;
  else
    Write("\t");
}

void TDBGridEhExportAsText::WriteTitle(TColumnsEhList* ColumnsList) {
  WriteRowSeparator();
  FirstCell = true;
  for (int i = 0; i < ColumnsList->Count(); ++i) {
    WriteCellSeparator();
    Write(CellText(ColumnsList->Items(i)->Title()->Caption()));
  }
}

void TDBGridEhExportAsText::WriteDataRow(TColumnsEhList* ColumnsList) {
  WriteRowSeparator();
  FirstCell = true;
  TDBGridEhExport::WriteDataRow(ColumnsList);
}

void TDBGridEhExportAsText::WriteDataCell(TColumnEh*, TColCellParamsEh* Params) {
  WriteCellSeparator();
  Write(CellText(Params->Text()));
}

void TDBGridEhExportAsText::WriteFooter(TColumnsEhList* ColumnsList, int FooterNo) {
  WriteRowSeparator();
  FirstCell = true;
  TDBGridEhExport::WriteFooter(ColumnsList, FooterNo);
}

void TDBGridEhExportAsText::WriteFooterCell(int, int, TColumnEh*, TFont*, TColor, TAlignment,
                                            const AnsiString& Text) {
  WriteCellSeparator();
  Write(CellText(Text));
}

// The separator is fixed when the exporter is constructed.
TDBGridEhExportAsCSV::TDBGridEhExportAsCSV() : Separator(DBGridEhImpExpCsvSeparator) {}

void TDBGridEhExportAsCSV::WriteCellSeparator() {
  if (FirstCell)
    FirstCell = false;
  else
    Write(std::string_view(&Separator, 1));
}

// The text is wrapped in double quotes with inner quotes doubled, so a"b becomes "a""b".
AnsiString TDBGridEhExportAsCSV::CellText(const AnsiString& Text) { return AnsiQuotedStr(Text, '"'); }

// ---- RTF -------------------------------------------------------------------------------------------------

namespace {

// Right and centre alignment have their own paragraph controls; every other alignment is written
// left-aligned.
AnsiString AlignmentControl(TAlignment Alignment) {
  switch (Alignment) {
    case taRightJustify:
      return "\\qr";
    case taCenter:
      return "\\qc";
    default:
      return "\\ql";
  }
}

int PixelsToTwips(int Pixels) {
  // 1440 twips make an inch, so 100 pixels at 96 pixels per inch become 1500 twips.
  return static_cast<int>(Round(Pixels / double(Screen->PixelsPerInch()) * 1440.0));
}

// The RTF body while its rows are written: its font and colour tables, which the document's
// header holds, are known only once every row has been. Up to `kept` bytes it stays in memory;
// beyond, it goes on in a temporary file (through the file service, beside the other temporary
// files of the system), so that an export of any number of rows holds a few megabytes rather than
// the whole document (twice, with the copy behind the header). A temporary file the system
// refuses (no room, no rights) is named with its cause in the operator's words.
class TRtfBodyEh : public TStream {
 public:
  // kept is the number of bytes the body may hold in memory before it moves to a temporary file.
  explicit TRtfBodyEh(std::size_t kept) : FKeptBytes(kept) {}
  ~TRtfBodyEh() override {
    // Only a body that moved to a file has a file to close and delete.
    if (FFile == INVALID_HANDLE_VALUE) return;
    FileClose(FFile);
    DeleteFile(FPath);
  }
  // The body is never read back through the stream interface; CopyTo reads the file directly.
  int Read(void*, int) override { return -1; }
  int Write(const void* buffer, int count) override {
    if (count <= 0) return 0;
    const auto n = static_cast<std::size_t>(count);
    // Bytes stay in memory while the total fits within FKeptBytes. The first write that would pass
    // the limit moves everything already kept into the file and is then written to the file
    // itself.
    if (FFile == INVALID_HANDLE_VALUE && FKept.size() + n <= FKeptBytes) {
      FKept.append(static_cast<const char*>(buffer), n);
    } else {
      // Returns -1 when the temporary file cannot be made or does not take the whole write, and
      // then FSize does not grow.
      if (FFile == INVALID_HANDLE_VALUE && !Spill()) return -1;
      if (FileWrite(FFile, buffer, count) != count) return -1;
    }
    FSize += count;
    return count;
  }
  // Seeking does not move anything; it only reports the size written so far.
  Int64 Seek(Int64, int) override { return FSize; }  // written only forward
  Int64 Size() override { return FSize; }
  // Writes the whole body to `out` in pieces.
  void CopyTo(TStream& out) {
    if (FFile == INVALID_HANDLE_VALUE) {
      if (!FKept.empty()) out.WriteBuffer(FKept.data(), static_cast<int>(FKept.size()));
      return;
    }
    // The file is rewound before it is copied; a rewind or read that fails raises an error naming
    // the file.
    if (FileSeek(FFile, 0, 0) != 0) throw EReadError(FileRefusal(FPath));
    // The file is copied in pieces of 1 MiB (1 << 20 bytes).
    std::vector<char> piece(std::size_t(1) << 20);
    for (Int64 left = FSize; left > 0;) {
      const int want = static_cast<int>(std::min<Int64>(left, Int64(piece.size())));
      const int got = FileRead(FFile, piece.data(), want);
      if (got < 0) throw EReadError(FileRefusal(FPath));
      // A read that returns nothing before all FSize bytes are copied means the file holds fewer
      // bytes than were written.
      if (got == 0) throw EReadError(FileRefusal(FPath, ERROR_HANDLE_EOF));
      out.WriteBuffer(piece.data(), got);
      left -= got;
    }
  }

 protected:
  [[noreturn]] void WriteFailed() override {
    // Before any file has been made, the error names the base name.
    throw EWriteError(FileRefusal(FPath.empty() ? BaseName() : FPath));
  }

 private:
  // The temporary file's name without its writer's mark; what killed exports left under it goes
  // before a new one is made.
  static AnsiString BaseName() { return GetTempDir() + "grid-export.rtf"; }
  // Moves what memory holds into a new temporary file; false (the last error telling why) when
  // none can be made or written.
  bool Spill() {
    // Leftover files under the base name are removed before a new name beside it is chosen.
    RemoveLeftovers(BaseName());
    const AnsiString path = NameBeside(BaseName());
    FFile = FileCreate(path, fmShareExclusive);
    if (FFile == INVALID_HANDLE_VALUE) return false;
    FPath = path;
    // If writing the kept bytes fails, FPath is already set, so the destructor still deletes the
    // file.
    if (!FKept.empty() && FileWrite(FFile, FKept.data(), static_cast<int>(FKept.size())) != int(FKept.size()))
      return false;
    // Swapping with an empty string releases the memory the kept bytes used.
    std::string().swap(FKept);
    return true;
  }
  std::size_t FKeptBytes;
  std::string FKept;
  THandle FFile = INVALID_HANDLE_VALUE;
  AnsiString FPath;
  Int64 FSize = 0;
};

}  // namespace

// 4 MiB (4 << 20 bytes) of body stay in memory before it moves to a file.
std::size_t TDBGridEhExportAsRTF::KeptBodyBytes = std::size_t(4) << 20;

void TDBGridEhExportAsRTF::ExportToStream(TStream* AStream, bool IsExportAll) {
  // An empty export writes nothing at all to AStream.
  if (ExportKind(IsExportAll) == gstNon) return;
  TRtfBodyEh body(KeptBodyBytes);
  // Clearing the edges makes the first row of this export measure the columns again.
  FEdges.clear();
  FTables = std::make_unique<TRtfTablesEh>();
  // TDrop frees the tables on every way out, including an exception thrown while exporting.
  struct TDrop {
    std::unique_ptr<TRtfTablesEh>& T;
    ~TDrop() { T.reset(); }
  } drop{FTables};
  // Every row, and the closing brace from WriteSuffix, go into the body. The header can be written
  // only now, once every font and colour has entered the tables, and the body is copied after it.
  TDBGridEhExport::ExportToStream(&body, IsExportAll);
  Stream = AStream;
  FTables->WriteHeader(*AStream);
  body.CopyTo(*AStream);
}

void TDBGridEhExportAsRTF::WriteSuffix() { Write("}"); }

// The spacing above and below each paragraph, in twips: 12 for a flat grid and 24 otherwise.
int TDBGridEhExportAsRTF::Spacing() const { return DBGridEh()->Flat() ? 12 : 24; }

void TDBGridEhExportAsRTF::WriteRow(std::vector<TCell>& Cells, TColumnsEhList* ColumnsList, int Spacing) {
  // The right edges are measured once an export: a column's width may come from measuring text.
  if (FEdges.size() != Cells.size()) {
    FEdges.clear();
    int right = 0;
    for (int i = 0; i < ColumnsList->Count(); ++i)
      FEdges.push_back(right += PixelsToTwips(ColumnsList->Items(i)->Width()));
  }
  AnsiString s = "\\trowd\\trgaph40\r\n";
  for (std::size_t i = 0; i < Cells.size(); ++i) {
    const TCell& c = Cells[i];
    if (c.BorderLeft) s += "\\clbrdrl\\brdrs\\brdrcf0\r\n";
    if (c.BorderTop) s += "\\clbrdrt\\brdrs\\brdrcf0\r\n";
    if (c.BorderBottom) s += "\\clbrdrb\\brdrs\\brdrcf0\r\n";
    if (c.BorderRight) s += "\\clbrdrr\\brdrs\\brdrcf0\r\n";
    // Full shading (10000) in the background's colour gives each cell its background colour.
    s += "\\clshdng10000\\clcfpat" + IntToStr(FTables->ColorIndex(c.Background)) + "\\cellx" +
         IntToStr(FEdges[i]) + "\r\n";
  }
  s += "{\\trrh0\r\n";
  for (TCell& c : Cells) {
    if (c.Empty) {
      // An empty cell writes no text but still closes its cell, so the row keeps one cell per
      // column.
      s += "\\pard\\intbl{\\qc\\cell}\r\n";
      continue;
    }
    TFont* f = c.Font.get();
    s += "\\pard\\intbl{" + AlignmentControl(c.Alignment);
    // A negative spacing leaves out the space-before and space-after controls.
    if (Spacing >= 0) s += "\\sb" + IntToStr(Spacing) + "\\sa" + IntToStr(Spacing);
    // RTF font sizes are in half points, so a 10 pt font is written as \fs20.
    s += "\\fs" + IntToStr(2 * f->Size());
    if (f->Style().Contains(fsBold)) s += "\\b";
    if (f->Style().Contains(fsItalic)) s += "\\i";
    if (f->Style().Contains(fsStrikeOut)) s += "\\strike";
    if (f->Style().Contains(fsUnderline)) s += "\\ul";
    s += "\\f" + IntToStr(FTables->FontIndex(f->Name()));
    s += "\\cf" + IntToStr(FTables->ColorIndex(f->Color()));
    s += "\\cb" + IntToStr(FTables->ColorIndex(c.Background));
    s += " " + RtfEscapeText(c.Text) + "\\cell}\r\n";
  }
  s += "\\pard\\intbl\\row}\r\n";
  Write(s);
}

void TDBGridEhExportAsRTF::WriteTitle(TColumnsEhList* ColumnsList) {
  // With multi-line titles, the title takes as many rows as the header tree has levels.
  if (DBGridEh()->UseMultiTitle()) {
    WriteMultiTitle(ColumnsList);
    return;
  }
  std::vector<TCell> cells(static_cast<std::size_t>(ColumnsList->Count()));
  for (int i = 0; i < ColumnsList->Count(); ++i) {
    TColumnTitleEh* t = ColumnsList->Items(i)->Title();
    TCell& c = cells[static_cast<std::size_t>(i)];
    c.Text = t->Caption();
    c.Font = std::make_unique<TFont>();
    c.Font->Assign(t->Font());
    c.Background = t->Color();
    c.Alignment = t->Alignment();
  }
  WriteRow(cells, ColumnsList, Spacing());
}

void TDBGridEhExportAsRTF::WriteMultiTitle(TColumnsEhList* ColumnsList) {
  TCustomDBGridEh* grid = DBGridEh();
  const int n = ColumnsList->Count();
  // Leaves are looked up by column Index; a column without a leaf is empty on every title row.
  const auto& leaves = grid->LeafFieldArr();
  // Each column climbs from its leaf; a level closes at the lowest upper edge, and the columns
  // whose node reached it move up to the parent. The root never forms a level.
  std::vector<THeadTreeNode*> cur(static_cast<std::size_t>(n), nullptr);
  std::vector<int> upper(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    const int index = ColumnsList->Items(i)->Index();
    THeadTreeNode* leaf =
        index < static_cast<int>(leaves.size()) ? leaves[static_cast<std::size_t>(index)] : nullptr;
    cur[static_cast<std::size_t>(i)] = leaf;
    upper[static_cast<std::size_t>(i)] = leaf ? leaf->Height : 0;
  }
  std::vector<std::vector<THeadTreeNode*>> levels;  // bottom level first
  for (;;) {
    int lowest = -1;
    for (int i = 0; i < n; ++i)
      if (cur[static_cast<std::size_t>(i)] && (lowest < 0 || upper[static_cast<std::size_t>(i)] < lowest))
        lowest = upper[static_cast<std::size_t>(i)];
    // Stops when no column has a node left.
    if (lowest < 0) break;
    levels.push_back(cur);
    bool moved = false;
    for (int i = 0; i < n; ++i) {
      THeadTreeNode*& node = cur[static_cast<std::size_t>(i)];
      if (!node || upper[static_cast<std::size_t>(i)] != lowest) continue;
      THeadTreeNode* parent = node->Parent;
      if (parent && parent->Parent) {
        node = parent;
        upper[static_cast<std::size_t>(i)] += parent->Height;
        moved = true;
      } else {
        node = nullptr;
      }
    }
    // If no column climbed, the next pass would only repeat the same level.
    if (!moved) break;
  }
  std::reverse(levels.begin(), levels.end());
  const int rows = static_cast<int>(levels.size());
  const int spacing =
      std::abs(static_cast<int>(Round(grid->VTitleMargin() / 2.0 / Screen->PixelsPerInch() * 1440.0 - 20.0)));
  for (int r = 0; r < rows; ++r) {
    std::vector<TCell> cells(static_cast<std::size_t>(n));
    // The bottom row uses each column's own title font and colour; the rows above use the grid's
    // title font and fixed colour.
    const bool bottom = r == rows - 1;
    for (int i = 0; i < n; ++i) {
      THeadTreeNode* node = levels[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)];
      TCell& c = cells[static_cast<std::size_t>(i)];
      TColumnEh* column = ColumnsList->Items(i);
      auto same = [&](int rr, int ii) {
        return rr >= 0 && rr < rows && ii >= 0 && ii < n &&
               levels[static_cast<std::size_t>(rr)][static_cast<std::size_t>(ii)] == node;
      };
      // Neighbouring cells that hold the same node form one block. Borders are drawn only around
      // the outside of each block, and only its top-left cell gets the text, so C in the example
      // above shows once, across both rows.
      const bool topLeft = !same(r - 1, i) && !same(r, i - 1);
      c.BorderLeft = !same(r, i - 1);
      c.BorderRight = !same(r, i + 1);
      c.BorderTop = !same(r - 1, i);
      c.BorderBottom = !same(r + 1, i);
      c.Font = std::make_unique<TFont>();
      if (bottom) {
        c.Font->Assign(column->Title()->Font());
        c.Background = column->Title()->Color();
      } else {
        c.Font->Assign(grid->TitleFont());
        c.Background = grid->FixedColor();
      }
      c.Alignment = taCenter;
      if (!node || !topLeft) {
        c.Empty = true;
        continue;
      }
      c.Text = node->Text;
    }
    WriteRow(cells, ColumnsList, spacing);
  }
}

void TDBGridEhExportAsRTF::WriteDataRow(TColumnsEhList* ColumnsList) {
  std::vector<TCell> cells(static_cast<std::size_t>(ColumnsList->Count()));
  for (int i = 0; i < ColumnsList->Count(); ++i) {
    FillCellParams(ColumnsList->Items(i));
    TCell& c = cells[static_cast<std::size_t>(i)];
    c.Text = ColCellParams->Text();
    c.Font = std::make_unique<TFont>();
    c.Font->Assign(ColCellParams->Font());
    c.Background = ColCellParams->Background();
    c.Alignment = ColCellParams->Alignment();
  }
  WriteRow(cells, ColumnsList, Spacing());
}

void TDBGridEhExportAsRTF::WriteFooter(TColumnsEhList* ColumnsList, int FooterNo) {
  std::vector<TCell> cells(static_cast<std::size_t>(ColumnsList->Count()));
  for (int i = 0; i < ColumnsList->Count(); ++i) {
    TCell& c = cells[static_cast<std::size_t>(i)];
    c.Font = std::make_unique<TFont>();
    // FooterCellParams writes its results straight into the cell.
    FooterCellParams(i, FooterNo, ColumnsList->Items(i), c.Font.get(), c.Background, c.Alignment, c.Text);
  }
  WriteRow(cells, ColumnsList, Spacing());
}

// ---- VCLDBIF -------------------------------------------------------------------------------------------

void TDBGridEhExportAsVCLDBIF::WritePrefix() {
  // The header carries the column count, followed by one visibility flag per exported column.
  VCLDBIFWriteHeader(*Stream, ExpCols->Count());
  for (int i = 0; i < ExpCols->Count(); ++i) VCLDBIFWriteColumn(*Stream, ExpCols->Items(i)->Visible());
}

void TDBGridEhExportAsVCLDBIF::WriteSuffix() { VCLDBIFWriteTrailer(*Stream); }

void TDBGridEhExportAsVCLDBIF::WriteDataCell(TColumnEh* Column, TColCellParamsEh*) {
  TField* field = Column->Field();
  // A lookup column exports the value of its first key field; a lookup without key fields writes a
  // null field.
  if (field && field->Lookup()) {
    std::vector<TField*> keys;
    if (!field->KeyFields().empty()) field->DataSet()->GetFieldList(keys, field->KeyFields());
    field = keys.empty() ? nullptr : keys.front();
  }
  VCLDBIFWriteField(*Stream, field);
}

// ---- TDBGridEhImport -------------------------------------------------------------------------------------

void TDBGridEhImport::ImportFromFile(const AnsiString& FileName, bool IsImportAll) {
  // The file is opened for reading only and closed when the import returns or throws.
  TFileStream file(FileName, fmOpenRead);
  ImportFromStream(&file, IsImportAll);
}

TField* TDBGridEhImport::TargetField(TColumnEh* Column) const {
  TField* field = Column->Field();
  // Fields that are not lookups are their own target; a lookup targets its first key field, and a
  // lookup without key fields has no target.
  if (!field || !field->Lookup()) return field;
  if (field->KeyFields().empty()) return nullptr;
  std::vector<TField*> keys;
  field->DataSet()->GetFieldList(keys, field->KeyFields());
  return keys.empty() ? nullptr : keys.front();
}

void TDBGridEhImport::ValueError(const Exception& E) {
  // Once the user has chosen All, later errors are passed over silently.
  if (IgnoreAll) return;
  const AnsiString text =
      AnsiString(SErrorDuringInsertValueEh) + "\n" + E.Message() + "\n\n" + AnsiString(SIgnoreErrorEh);
  // Yes skips this value, All skips it and every later error, and any other answer aborts the
  // import through Abort.
  const int answer = MessageDlg(text, mtError, {mbYes, mbNo, mbAll});
  if (answer == mrAll)
    IgnoreAll = true;
  else if (answer != mrYes)
    Abort();
}

void TDBGridEhImport::ReadRecord(TColumnsEhList* ColumnsList) {
  for (int i = 0; i < ColumnsList->Count(); ++i) ReadValue(ColumnsList->Items(i));
}

// Adds one record per remaining source record, each posted in turn. Without AtEnd each record is
// inserted at the current position, and Next then moves on past it.
void TDBGridEhImport::InsertRest(bool AtEnd) {
  TDataSet* ds = GridDataSet(FDBGridEh);
  while (!Eof) {
    if (AtEnd)
      ds->Append();
    else
      ds->Insert();
    ReadRecord(ImpCols);
    ds->Post();
    if (!AtEnd) ds->Next();
  }
}

void TDBGridEhImport::ImportFromStream(TStream* AStream, bool IsImportAll) {
  Stream = AStream;
  Eof = false;
  TCustomDBGridEh* grid = FDBGridEh;
  TDataSet* ds = GridDataSet(grid);
  // Without a data set nothing is read.
  if (!ds) return;
  // The whole stream is read and checked before any record is touched.
  LoadStream();
  TDBGridEhSelection* sel = grid->Selection();
  // Importing everything clears the selection and moves to the first record and the first visible
  // column.
  if (IsImportAll) {
    sel->Clear();
    ds->First();
    if (grid->VisibleColumns()->Count() > 0)
      grid->SetSelectedIndex(grid->VisibleColumns()->Items(0)->Index());
  }
  // These are taken before the walk. A data set that is inserting a record gets no bookmark saved,
  // and all its source records are inserted.
  const bool atEnd = ds->Eof();
  const bool inserting = ds->State() == dsInsert;
  std::unique_ptr<TColumnsEhList> own;
  {
    TWalkGuard guard(grid, ds, !inserting);
    const TDBGridEhSelectionType kind = sel->SelectionType();
    switch (kind) {
      case gstRectangle:
        own = std::make_unique<TColumnsEhList>();
        VisibleColumnsBetween(grid, sel->Rect()->LeftCol(), sel->Rect()->RightCol(), *own);
        ImpCols = own.get();
        break;
      case gstColumns:
        ImpCols = sel->Columns();
        break;
      // With no selection, the columns are the selected one and every visible column to its right,
      // in display order.
      case gstNon: {
        own = std::make_unique<TColumnsEhList>();
        TColumnsEhList* visible = grid->VisibleColumns();
        bool from = false;
        for (int i = 0; i < visible->Count(); ++i) {
          from = from || visible->Items(i)->Index() == grid->SelectedIndex();
          if (from) own->Add(visible->Items(i));
        }
        ImpCols = own.get();
        break;
      }
      default:
        ImpCols = grid->VisibleColumns();
    }
    ReadPrefix();
    if (inserting) {
      InsertRest(atEnd);
    } else {
      switch (kind) {
        case gstRecordBookmarks: {
          TBookmarkListEh* rows = sel->Rows();
          // The walk stops at whichever runs out first, the bookmarks or the source records.
          for (int i = 0; i < rows->Count() && !Eof; ++i) {
            ds->GotoBookmark(rows->Items(i));
            ReadRecord(ImpCols);
          }
          break;
        }
        case gstRectangle: {
          const TBookmarkStr bottom = sel->Rect()->BottomRow();
          ds->GotoBookmark(sel->Rect()->TopRow());
          while (!Eof) {
            ReadRecord(ImpCols);
            if (ds->CompareBookmarks(ds->Bookmark(), bottom) == 0) break;
            ds->Next();
            if (ds->Eof()) break;
          }
          break;
        }
        case gstColumns:
        case gstAll:
          for (ds->First(); !ds->Eof() && !Eof; ds->Next()) ReadRecord(ImpCols);
          break;
        case gstNon:
          // With no selection, existing records from the current one onward are overwritten;
          // source records left over are appended only when the grid allows appending.
          while (!ds->Eof() && !Eof) {
            ReadRecord(ImpCols);
            ds->Next();
          }
          if (grid->AllowedOperations().Contains(alopAppendEh)) InsertRest(true);
          break;
      }
      // A value written to the last record is posted, as moving on posts the others.
      if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Post();
    }
    // The column list, owned or borrowed, is released before the guard restores the position.
    ImpCols = nullptr;
  }
  // The suffix is read after the bookmark has been restored and controls re-enabled.
  ReadSuffix();
}

// ---- Text import ---------------------------------------------------------------------------------------

void TDBGridEhImportAsText::ImportFromStream(TStream* AStream, bool IsImportAll) {
  // Every import starts by asking again on errors.
  IgnoreAll = false;
  TDBGridEhImport::ImportFromStream(AStream, IsImportAll);
}

void TDBGridEhImportAsText::LoadStream() {
  // The text becomes a list of lines, each a list of cells; an empty list means there is nothing
  // to import.
  FLines = ReadImportText(*Stream);
  FLine = 0;
  Eof = FLines.empty();
}

void TDBGridEhImportAsText::ReadRecord(TColumnsEhList* ColumnsList) {
  if (Eof) return;
  const std::vector<AnsiString>& cells = FLines[FLine++];
  // Eof is set as soon as the last line is taken, so the walk stops after this record. Cells
  // beyond the column count are dropped, and missing cells leave their columns unchanged.
  Eof = FLine >= FLines.size();
  for (std::size_t i = 0; i < cells.size() && i < static_cast<std::size_t>(ColumnsList->Count()); ++i) {
    CurValue = cells[i];
    ReadValue(ColumnsList->Items(static_cast<int>(i)));
  }
}

void TDBGridEhImportAsText::ReadValue(TColumnEh* Column) {
  try {
    // Columns and data sets that cannot be changed are skipped without an error.
    if (!Column->CanModify(false)) return;
    TField* shown = Column->Field();
    TField* field = TargetField(Column);
    if (!field) return;
    TDataSet* ds = field->DataSet();
    if (!ds->CanModify()) return;
    ds->Edit();
    // If Edit did not put the data set into editing, the value is skipped.
    if (ds->State() != dsEdit && ds->State() != dsInsert) return;
    if (shown->Lookup()) {
      TDataSet* lookup = shown->LookupDataSet();
      if (!lookup) return;
      // An exact match (without regard to case) before a partial one: "Иван" is not "Иванов".
      bool found = lookup->Locate(shown->LookupResultField(), Variant(CurValue), {loCaseInsensitive});
      if (!found)
        found =
            lookup->Locate(shown->LookupResultField(), Variant(CurValue), {loCaseInsensitive, loPartialKey});
      // The matched lookup record's key values are copied into the data set's key fields.
      if (found) ds->SetFieldValues(shown->KeyFields(), lookup->FieldValues(shown->LookupKeyFields()));
    } else if (Column->GetColumnType() == cckKeyPickList) {
      // A key pick list stores the KeyList entry at the same index as the matching PickList text;
      // text that is not in the list clears the field.
      const int index = Column->PickList()->IndexOf(CurValue);
      if (index >= 0 && index < Column->KeyList()->Count())
        field->SetText(Column->KeyList()->Get(index));
      else
        field->Clear();
    } else {
      field->SetAsString(CurValue);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    ValueError(e);
  }
}

// ---- VCLDBIF import ---------------------------------------------------------------------------------------

void TDBGridEhImportAsVCLDBIF::ImportFromStream(TStream* AStream, bool IsImportAll) {
  IgnoreAll = false;
  // Contents left over from a previous import are dropped before this one is loaded.
  FContents = {};
  TDBGridEhImport::ImportFromStream(AStream, IsImportAll);
}

// Returns true when at least one column in the stream carries a name.
bool TDBGridEhImportAsVCLDBIF::HasColumnNames() const {
  for (const TVCLDBIFColumnEh& c : FContents.Columns)
    if (!c.Name.empty()) return true;
  return false;
}

void TDBGridEhImportAsVCLDBIF::LoadStream() {
  FContents = ReadVCLDBIF(*Stream);
  FNext = 0;
  // An import with no values counts as already at its end.
  Eof = FContents.Values.empty();
}

void TDBGridEhImportAsVCLDBIF::ReadRecord(TColumnsEhList* ColumnsList) {
  if (Eof) return;
  const std::size_t count = FContents.Columns.size();
  // Values are stored flat, one per source column for each record. With 3 columns and 7 values,
  // the third record gets the 7th value and two empty ones. Source columns beyond the target
  // columns are used up but not written.
  for (std::size_t i = 0; i < count; ++i) {
    CurValue = FNext < FContents.Values.size() ? FContents.Values[FNext] : Variant();
    ++FNext;
    if (i < static_cast<std::size_t>(ColumnsList->Count()))
      ReadValue(ColumnsList->Items(static_cast<int>(i)));
  }
  Eof = FNext >= FContents.Values.size();
}

void TDBGridEhImportAsVCLDBIF::ReadValue(TColumnEh* Column) {
  // An empty value leaves the cell as it is.
  if (CurValue.IsEmpty()) return;
  try {
    if (!Column->CanModify(false)) return;
    TField* field = TargetField(Column);
    if (!field) return;
    TDataSet* ds = field->DataSet();
    if (!ds->CanModify()) return;
    ds->Edit();
    if (ds->State() == dsEdit || ds->State() == dsInsert) field->SetValue(CurValue);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    ValueError(e);
  }
}

// ---- Clipboard -------------------------------------------------------------------------------------------

namespace {
// The grid unit registers the three formats when it starts; before that they are registered here.
unsigned FormatOf(unsigned Registered, const char* Name) {
  // A format of 0 means it has not been registered yet, so it is registered by name.
  return Registered ? Registered : RegisterClipboardFormat(Name);
}
unsigned VCLDBIFFormat() { return FormatOf(CF_VCLDBIF(), "VCLDBIF"); }
unsigned CsvFormat() { return FormatOf(CF_CSV(), "Csv"); }
unsigned RtfFormat() { return FormatOf(CF_RICH_TEXT_FORMAT(), "Rich Text Format"); }
}  // namespace

namespace {

std::string_view StreamBytes(TMemoryStream& S) {
  // The view points into the stream's memory and is valid only until the stream changes.
  return {static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size())};
}

// Closes the clipboard on every way out.
struct TClipboardBracket {
  TClipboardBracket() { Clipboard()->Open(); }
  // The clipboard is closed even when the block it guards throws.
  ~TClipboardBracket() { Clipboard()->Close(); }
};

}  // namespace

void StreamToClipboardFormat(unsigned Format, TMemoryStream* Stream) {
  TClipboardBracket open;
  Clipboard()->SetAsBytes(Format, StreamBytes(*Stream));
}

void ClipboardFormatToStream(unsigned Format, TStream* Stream) {
  const std::string bytes = Clipboard()->GetAsBytes(Format);
  // An empty or missing format writes nothing.
  if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

void DBGridEhCopyToClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
  TDataSet* ds = GridDataSet(DBGridEh);
  if (!ds) return;
  // The clipboard stays open, and the data set's controls disabled, across all four exports.
  TClipboardBracket open;
  ds->DisableControls();
  struct TEnable {
    TDataSet* D;
    ~TEnable() { D->EnableControls(); }
  } enable{ds};
  TExportStreamEh stream;
  // Text always goes (a desktop program reading text finds it); the 0 byte that ends a Windows
  // clipboard block is not handed to the desktop.
  ExportDBGridEhToStream<TDBGridEhExportAsText>(DBGridEh, &stream, ForWholeGrid);
  Clipboard()->SetAsText(AnsiString(StreamBytes(stream)));
  // The one stream is emptied and reused for each format.
  stream.Clear();
  ExportDBGridEhToStream<TDBGridEhExportAsCSV>(DBGridEh, &stream, ForWholeGrid);
  StreamToClipboardFormat(CsvFormat(), &stream);
  stream.Clear();
  ExportDBGridEhToStream<TDBGridEhExportAsRTF>(DBGridEh, &stream, ForWholeGrid);
  StreamToClipboardFormat(RtfFormat(), &stream);
  stream.Clear();
  ExportDBGridEhToStream<TDBGridEhExportAsVCLDBIF>(DBGridEh, &stream, ForWholeGrid);
  StreamToClipboardFormat(VCLDBIFFormat(), &stream);
}

void DBGridEhCutToClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
  DBGridEhCopyToClipboard(DBGridEh, ForWholeGrid);
  // Cut copies the selection first, then deletes that same selection, which may ask for
  // confirmation.
  DBGridEhDeleteSelection(DBGridEh, ForWholeGrid);
}

void DBGridEhPasteFromClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
  // The clipboard is read and released before anything is imported: an error question shown
  // during the import does not hold it.
  std::string bytes;
  bool binary = false;
  {
    TClipboardBracket open;
    // VCLDBIF is taken in preference to plain text when both are present.
    if (Clipboard()->HasFormat(VCLDBIFFormat())) {
      bytes = Clipboard()->GetAsBytes(VCLDBIFFormat());
      binary = true;
    } else if (Clipboard()->HasFormat(CF_TEXT)) {
      // Desktop programs end lines with LF alone; the importer reads CR LF, and a final 0.
      const AnsiString text = Clipboard()->AsText();
      bytes.reserve(text.size() + 8);
      for (std::size_t i = 0; i < text.size(); ++i) {
        // Existing CR LF pairs are kept as they are, so "a\nb" becomes "a\r\nb" while "a\r\nb"
        // stays unchanged.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) bytes += '\r';
        bytes += text[i];
      }
      bytes += '\0';
    } else {
      // With neither format on the clipboard, nothing is imported.
      return;
    }
  }
  TMemoryStream stream;
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  // The importer reads from the start of the stream.
  stream.SetPosition(0);
  if (binary)
    ImportDBGridEhFromStream<TDBGridEhImportAsVCLDBIF>(DBGridEh, &stream, ForWholeGrid);
  else
    ImportDBGridEhFromStream<TDBGridEhImportAsText>(DBGridEh, &stream, ForWholeGrid);
}

namespace {

// Clears the cells of the current record in the columns that allow it.
void ClearRecordCells(TColumnsEhList* Columns) {
  // Lookup columns clear their first key field, and columns or data sets that cannot be changed
  // are skipped.
  for (int i = 0; i < Columns->Count(); ++i) {
    TColumnEh* column = Columns->Items(i);
    if (!column->CanModify(false)) continue;
    TField* field = column->Field();
    if (field && field->Lookup()) {
      std::vector<TField*> keys;
      if (!field->KeyFields().empty()) field->DataSet()->GetFieldList(keys, field->KeyFields());
      field = keys.empty() ? nullptr : keys.front();
    }
    if (!field) continue;
    TDataSet* ds = field->DataSet();
    if (!ds->CanModify()) continue;
    ds->Edit();
    if (ds->State() == dsEdit || ds->State() == dsInsert) field->Clear();
  }
}

}  // namespace

void DBGridEhDeleteSelection(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
  TDataSet* ds = GridDataSet(DBGridEh);
  TDBGridEhSelection* sel = DBGridEh->Selection();
  // A whole-grid delete covers every record regardless of the selection.
  const TDBGridEhSelectionType kind = ForWholeGrid ? gstAll : sel->SelectionType();
  if (kind == gstNon || !ds) return;
  // A caller's whole-grid delete asks nothing; a user's selection is confirmed under
  // dgConfirmDelete, also when it covers everything or whole columns.
  if (!ForWholeGrid && DBGridEh->Options().Contains(dgConfirmDelete)) {
    AnsiString question;
    switch (kind) {
      case gstRecordBookmarks:
        question = sel->Rows()->Count() < 2 ? "Delete record?" : "Delete all selected records?";
        break;
      case gstAll:
        question = "Delete all selected records?";
        break;
      default:
        question = AnsiString(SClearSelectedCellsEh);
    }
    if (MessageDlg(question, mtConfirmation, {mbOK, mbCancel}) != mrOk) return;
  }
  // The record the user was on is restored afterwards if its bookmark still works.
  TWalkGuard guard(DBGridEh, ds, true);
  switch (kind) {
    case gstRecordBookmarks: {
      TBookmarkListEh* rows = sel->Rows();
      // Bookmarks are copied before any delete, and those that no longer point to a record are
      // skipped.
      std::vector<TBookmarkStr> marks;
      for (int i = 0; i < rows->Count(); ++i) marks.push_back(rows->Items(i));
      for (const TBookmarkStr& bm : marks) {
        if (!ds->BookmarkValid(bm)) continue;
        ds->GotoBookmark(bm);
        ds->Delete();
      }
      sel->Clear();
      break;
    }
    case gstRectangle: {
      TColumnsEhList cols;
      VisibleColumnsBetween(DBGridEh, sel->Rect()->LeftCol(), sel->Rect()->RightCol(), cols);
      const TBookmarkStr bottom = sel->Rect()->BottomRow();
      ds->GotoBookmark(sel->Rect()->TopRow());
      for (;;) {
        ClearRecordCells(&cols);
        if (ds->CompareBookmarks(ds->Bookmark(), bottom) == 0) break;
        ds->Next();
        if (ds->Eof()) break;
      }
      // The edit of the last cleared record is posted here, since no Next follows it.
      if (ds->State() == dsEdit) ds->Post();
      break;
    }
    case gstColumns:
      for (ds->First(); !ds->Eof(); ds->Next()) ClearRecordCells(sel->Columns());
      if (ds->State() == dsEdit) ds->Post();
      break;
    case gstAll:
      // Deletes from the first record on until the data set is empty or at its end.
      ds->First();
      while (!ds->Eof() && !ds->IsEmpty()) ds->Delete();
      break;
    case gstNon:
      break;
  }
}
