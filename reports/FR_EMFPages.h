// TfrEMFPages: the result of a preparation, one record per printed page. A record keeps the
// page's paper settings and a memory stream of the page's objects as prepared view records; the
// objects are made again from the stream whenever the page is drawn, hit-tested or exported,
// and kept as a cached page until the record is released.
//
// The ".frp" file stores the records (reports/FORMAT.md). TfrCompressor stands between the page
// streams and the file; this system never enables it, and its operations copy their source.
#pragma once

#include <memory>
#include <vector>

#include "framework/base/Streams.h"
#include "framework/base/Types.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/Printers.h"
#include "reports/FR_Prntr.h"

class TfrPage;
class TfrReport;
class TfrView;

struct TfrEMFPage {
  TRect ScreenRect;  // the page in the preview at the current zoom (the preview's)
  int PaperSize = 0;
  int Width = 0, Height = 0;  // tenths of a millimetre
  TPrinterOrientation Orientation = poPortrait;
  int Bin = -1;
  bool StretchToPrintable = true;
  TRect Margins;  // left, top, right, bottom, page units
  TfrPageMetrics PrnInfo;
  bool Visible = false;  // set while the page is being drawn
  // The file ended inside this page's stream: its last object may be cut, and is then left out.
  bool Cut = false;
  std::unique_ptr<TMemoryStream> Stream;
  std::unique_ptr<TfrPage> Page;  // the objects made from the stream (a cache)
  TfrEMFPage();
  ~TfrEMFPage();
};

class TfrCompressor {
 public:
  bool Enabled = false;
  // Both read the source from its position to its end and append to the destination.
  virtual void Compress(TStream& Source, TStream& Dest);
  virtual void DeCompress(TStream& Source, TStream& Dest);
  virtual ~TfrCompressor() = default;
};

// The engine's compressor.
TfrCompressor& frCompressor();

class TfrEMFPages {
 public:
  explicit TfrEMFPages(TfrReport* AParent) : FParent(AParent) {}
  ~TfrEMFPages();
  TfrEMFPages(const TfrEMFPages&) = delete;
  TfrEMFPages& operator=(const TfrEMFPages&) = delete;

  int Count() const { return static_cast<int>(FPages.size()); }
  TfrEMFPage& Pages(int index) const { return *FPages.at(static_cast<std::size_t>(index)); }
  TfrEMFPage& operator[](int index) const { return Pages(index); }
  void Clear();
  void Delete(int index);
  // A new record at the index (appended at or past the end) with a stream holding only the
  // version byte, the paper, margins and metrics of the template page.
  void Insert(int index, TfrPage* Page);
  // Insert at the end, then OnBeginPage of CurReport (and of MasterReport when it is another)
  // with the page counter.
  void Add(TfrPage* Page);

  // Makes the record's objects again from its stream (the cached page); PageToObjects writes the
  // cached page's objects back into the stream.
  void ObjectsToPage(int index);
  void PageToObjects(int index);
  // Draws the page into Rect of the canvas (scaled from the page size); a record whose Visible is
  // clear releases its cached page instead.
  void Draw(int index, TCanvas* Canvas, const TRect& Rect);
  // Hands each object of the page to the report's export target.
  void ExportData(int index);
  // The object under a point: on a click OnObjectClick, otherwise OnMouseOverObject. True when
  // such an event was called.
  bool DoClick(int index, const TPoint& pt, bool Click, TCursor& Cursor);

  // The ".frp" file. Loading raises EReadError for a page count or an end position the stream
  // cannot hold; other stream and object errors propagate. A file's stream is read whole before
  // the pages are cleared: a read the disk refuses raises and leaves them as they were.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);

  TfrReport* Parent() const { return FParent; }

 private:
  void ReadLegacy(TStream& Stream);
  TfrReport* FParent;
  std::vector<std::unique_ptr<TfrEMFPage>> FPages;
};
