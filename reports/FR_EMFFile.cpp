// The prepared-report file (".frp"): the header, the page records with their streams, and the
// older layout of whole-page pictures (reports/FORMAT.md).
#include <algorithm>

#include "framework/base/Format.h"
#include "reports/FR_EMFPages.h"
#include "reports/FR_FileLayout.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Report.h"
#include "reports/FR_Utils.h"
#include "reports/FR_Views.h"

namespace {

[[noreturn]] void Damaged(const char* what, Int64 value, Int64 at) {
  throw EReadError(
      Format("Damaged prepared report: %s %d at %d", what, static_cast<int>(value), static_cast<int>(at)));
}

// A byte the writer only ever writes as 0 or 1 (a page's orientation, its stretch flag); anything
// else is another kind of file read as a prepared report.
Byte FlagByte(TStream& Stream, const char* what) {
  const Int64 at = Stream.Position();
  const Byte b = frReadByte(Stream);
  if (b > 1) Damaged(what, b, at);
  return b;
}

// The older layout's header is text (a printer name, lines apart by CR): a control byte in it
// (the binary header of a dBase table, say) means the file is no prepared report.
void CheckHeaderText(const TStringList& lines, Int64 start) {
  for (int i = 0; i < lines.Count(); ++i)
    for (const char c : lines.Get(i))
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
        Damaged("control byte in the header text", static_cast<unsigned char>(c), start);
}

}  // namespace

void TfrEMFPages::SaveToStream(TStream& Stream) {
  TfrCompressor& compressor = frCompressor();
  frWriteByte(Stream, static_cast<Byte>(frCurrentVersion));
  frWriteByte(Stream, compressor.Enabled ? 1 : 0);
  frWriteString(Stream, frPrinter().PrinterName());
  frWriteInt(Stream, Count());
  for (int i = 0; i < Count(); ++i) {
    TfrEMFPage& rec = Pages(i);
    const Int64 placeholder = Stream.Position();
    frWriteInt(Stream, 0);
    frWriteWord(Stream, static_cast<Word>(rec.PaperSize));
    frWriteInt(Stream, rec.Width);
    frWriteInt(Stream, rec.Height);
    frWriteByte(Stream, rec.Orientation == poLandscape ? 1 : 0);
    frWriteInt(Stream, rec.Bin);
    frWriteByte(Stream, rec.StretchToPrintable ? 1 : 0);
    frWriteInt(Stream, rec.Margins.Left);
    frWriteInt(Stream, rec.Margins.Top);
    frWriteInt(Stream, rec.Margins.Right);
    frWriteInt(Stream, rec.Margins.Bottom);
    rec.Stream->SetPosition(0);
    if (compressor.Enabled) {
      TMemoryStream packed;
      compressor.Compress(*rec.Stream, packed);
      packed.SaveToStream(Stream);
    } else {
      rec.Stream->SaveToStream(Stream);
    }
    const Int64 end = Stream.Position();
    Stream.SetPosition(placeholder);
    frWriteInt(Stream, static_cast<int>(end));
    Stream.Seek(0, soFromEnd);
  }
}

void TfrEMFPages::LoadFromStream(TStream& Source) {
  // A file is read whole first: a disk that refuses it raises before any page goes.
  TMemoryStream bytes;
  TStream& Stream = frInMemory(Source, bytes);
  Clear();
  const Int64 start = Stream.Position();
  int version = frReadByte(Stream);
  if (version < frPreparedFirstVersion || version > frPreparedLastVersion) {
    version = 0;  // no version byte
    Stream.SetPosition(start);
  }
  const int compressed = frReadByte(Stream);
  if (compressed >= 2 && compressed <= 254) {
    Stream.SetPosition(start);
    ReadLegacy(Stream);
    return;
  }
  const AnsiString printer = frReadString23(Stream);
  if (FParent) FParent->SetPrinterTo(printer);
  const int count = frReadInt(Stream);
  if (count < 0) Damaged("page count", count, start);
  // A file cut short keeps the pages before the cut and the bytes of the page it cuts; pages are
  // read while the stream has any, so a count larger than the file holds allocates nothing.
  const int fixed = version > 23 ? 36 : 16;  // a page's fields before its stream
  for (int i = 0; i < count && Stream.Size() - Stream.Position() >= fixed; ++i) {
    const Int64 at = Stream.Position();
    const int end = frReadInt(Stream);
    auto rec = std::make_unique<TfrEMFPage>();
    rec->PaperSize = frReadWord(Stream);
    rec->Width = frReadInt(Stream);
    rec->Height = frReadInt(Stream);
    rec->Orientation = FlagByte(Stream, "page orientation") == 1 ? poLandscape : poPortrait;
    rec->Bin = version > 23 ? frReadInt(Stream) : -1;
    rec->StretchToPrintable = FlagByte(Stream, "page stretch flag") != 0;
    if (version > 23) {
      rec->Margins.Left = frReadInt(Stream);
      rec->Margins.Top = frReadInt(Stream);
      rec->Margins.Right = frReadInt(Stream);
      rec->Margins.Bottom = frReadInt(Stream);
    }
    const Int64 data = Stream.Position();
    if (end < data) Damaged("page end position", end, at);
    rec->Cut = end > Stream.Size();
    rec->Stream = std::make_unique<TMemoryStream>();
    if (end > data) {
      TMemoryStream raw;
      raw.CopyFrom(Stream, std::min<Int64>(end, Stream.Size()) - data);
      raw.SetPosition(0);
      if (compressed)
        frCompressor().DeCompress(raw, *rec->Stream);
      else
        rec->Stream->CopyFrom(raw, 0);
    }
    TfrPrinter& p = frPrinter();
    p.RequestPaper(rec->PaperSize, rec->Width, rec->Height, rec->Orientation, rec->Bin, false);
    p.GetPageMetrics(rec->PrnInfo);
    const bool cut = rec->Cut;
    FPages.push_back(std::move(rec));
    if (cut) {
      // The object the cut runs through is dropped from the page's stream now, so that the page
      // saves whole.
      TfrPage* const current = CurPage;
      if (FPages.back()->Stream->Size() == 0) frWriteByte(*FPages.back()->Stream, static_cast<Byte>(frCurrentVersion));
      ObjectsToPage(Count() - 1);
      FPages.back()->Page.reset();
      CurPage = current;
      return;
    }
    Stream.SetPosition(end);
  }
}

void TfrEMFPages::ReadLegacy(TStream& Stream) {
  TStringList lines;
  const Int64 header = Stream.Position();
  frReadMemo22(Stream, lines);
  CheckHeaderText(lines, header);
  if (FParent) FParent->SetPrinterTo(lines.Count() > 0 ? lines.Get(0) : AnsiString());
  const Int64 start = Stream.Position();
  const int count = frReadInt(Stream);
  if (count < 0) Damaged("page count", count, start);
  // A page: end position, paper and orientation fields (16 bytes), then its picture. A file cut
  // short keeps the pages before the cut and what is left of the picture it cuts.
  for (int i = 0; i < count && Stream.Size() - Stream.Position() >= 16; ++i) {
    const Int64 at = Stream.Position();
    const int end = frReadInt(Stream);
    auto rec = std::make_unique<TfrEMFPage>();
    rec->PaperSize = frReadWord(Stream);
    rec->Width = frReadInt(Stream);
    rec->Height = frReadInt(Stream);
    rec->Orientation = FlagByte(Stream, "page orientation") == 1 ? poLandscape : poPortrait;
    rec->StretchToPrintable = FlagByte(Stream, "page stretch flag") != 0;
    rec->Bin = -1;
    const Int64 data = Stream.Position();
    if (end < data) Damaged("page end position", end, at);
    std::string bytes(static_cast<std::size_t>(std::min<Int64>(end, Stream.Size()) - data), '\0');
    if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<int>(bytes.size()));
    TfrPrinter& p = frPrinter();
    p.RequestPaper(rec->PaperSize, rec->Width, rec->Height, rec->Orientation, rec->Bin, false);
    p.GetPageMetrics(rec->PrnInfo);
    // The page becomes one picture view covering it and showing the page's metafile.
    TfrPictureView picture;
    picture.Name = "Picture1";
    picture.Flags = flStretched;
    picture.SetBounds(0, 0, rec->PrnInfo.PaperWidth, rec->PrnInfo.PaperHeight);
    TMetafile page;
    try {
      page.LoadFromBytes(bytes.data(), bytes.size());
    } catch (const EInvalidGraphic&) {
      // A page whose picture cannot be read shows an empty one.
    }
    picture.Picture.SetGraphic(&page);
    rec->Stream = std::make_unique<TMemoryStream>();
    frWriteByte(*rec->Stream, static_cast<Byte>(frCurrentVersion));
    frWriteByte(*rec->Stream, gtPicture);
    picture.Prepared = true;
    picture.SaveToStream(*rec->Stream);
    const bool cut = end > Stream.Size();
    FPages.push_back(std::move(rec));
    if (cut) return;
    Stream.SetPosition(end);
  }
}
