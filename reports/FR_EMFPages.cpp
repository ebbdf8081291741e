// TfrEMFPages: prepared-page records, their objects made again from the page streams, drawing,
// hit-testing and export.
#include "reports/FR_EMFPages.h"

#include "framework/base/Format.h"
#include "framework/ui/Gdi.h"
#include "reports/FR_Engine.h"
#include "reports/FR_FrameLines.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_TextMeasure.h"
#include "reports/FR_Utils.h"

namespace {

// Rounds a scaled page coordinate to whole device units.
int R(double v) { return static_cast<int>(Round(v)); }

// Reading a page sets frVersion from the stream's first byte; this restores the current version
// when the reader leaves scope, also when an object raises.
struct VersionScope {
  ~VersionScope() { frVersion = frCurrentVersion; }
};

// Reads the next object of a page stream (type byte, class name of an add-in, prepared record).
std::unique_ptr<TfrView> ReadPreparedObject(TStream& s) {
  // The object's start position, kept for the error text.
  const Int64 at = s.Position();
  const int type = frReadByte(s);
  // Only add-ins write a class name after the type byte; frCreateObject finds the factory by that
  // name.
  const AnsiString cls = type == gtAddIn ? frReadString(s) : AnsiString();
  std::unique_ptr<TfrView> v(frCreateObject(type, cls));
  if (!v)
    throw EReadError(Format("Unknown object type %d at %d of a prepared page", type, static_cast<int>(at)));
  // Prepared is raised only for the read, so LoadFromStream takes the prepared record layout; the
  // view is returned with it cleared.
  v->Prepared = true;
  v->LoadFromStream(s);
  v->Prepared = false;
  return v;
}

// The next object of a page stream, or none where a cut file's end ran through it: the stream
// then ends before that object.
std::unique_ptr<TfrView> ReadPageObject(bool cut, TMemoryStream& s) {
  // In a stream that is not cut, every read error propagates.
  if (!cut) return ReadPreparedObject(s);
  const Int64 objectStart = s.Position();
  try {
    return ReadPreparedObject(s);
  } catch (const EReadError&) {
    // The stream is truncated where the broken object began. For example, an object starting at
    // 120 whose record runs past the end leaves a stream of 120 bytes, so later reads and saves
    // see only whole objects.
    s.SetSize(objectStart);
    return nullptr;
  }
}

}  // namespace

TfrEMFPage::TfrEMFPage() = default;
TfrEMFPage::~TfrEMFPage() = default;

// Copies without compressing; when the source is at its end (n of 0 or less), nothing is appended.
void TfrCompressor::Compress(TStream& Source, TStream& Dest) {
  const Int64 n = Source.Size() - Source.Position();
  if (n > 0) Dest.CopyFrom(Source, n);
}

void TfrCompressor::DeCompress(TStream& Source, TStream& Dest) {
  const Int64 n = Source.Size() - Source.Position();
  if (n > 0) Dest.CopyFrom(Source, n);
}

// A single function-local instance is shared by saving and loading, so one Enabled setting governs
// both.
TfrCompressor& frCompressor() {
  static TfrCompressor compressor;
  return compressor;
}

TfrEMFPages::~TfrEMFPages() { Clear(); }

// The records go to a local vector, so FPages is already empty while the old records and their
// cached pages are destroyed.
void TfrEMFPages::Clear() {
  std::vector<std::unique_ptr<TfrEMFPage>> pages;
  pages.swap(FPages);
}

void TfrEMFPages::Delete(int index) {
  // An index out of range is ignored.
  if (index < 0 || index >= Count()) return;
  FPages.erase(FPages.begin() + index);
}

void TfrEMFPages::Insert(int index, TfrPage* Page) {
  auto rec = std::make_unique<TfrEMFPage>();
  rec->PaperSize = Page->Size;
  rec->Width = Page->Width;
  rec->Height = Page->Height;
  rec->Orientation = Page->Orientation;
  rec->Bin = Page->Bin;
  rec->StretchToPrintable = Page->StretchToPrintable != 0;
  rec->Margins = TRect{Page->LeftMargin, Page->TopMargin, Page->RightMargin, Page->BottomMargin};
  rec->PrnInfo = Page->PageMetrics;
  rec->Stream = std::make_unique<TMemoryStream>();
  frWriteByte(*rec->Stream, static_cast<Byte>(frCurrentVersion));
  // A negative index, or one at or past the end, appends.
  if (index < 0 || index >= Count())
    FPages.push_back(std::move(rec));
  else
    FPages.insert(FPages.begin() + index, std::move(rec));
}

void TfrEMFPages::Add(TfrPage* Page) {
  Insert(Count(), Page);
  // The handlers receive frPageNo, the preparation's page counter, not the index of the new
  // record.
  if (CurReport && CurReport->OnBeginPage) CurReport->OnBeginPage(frPageNo);
  if (MasterReport && MasterReport != CurReport && MasterReport->OnBeginPage)
    MasterReport->OnBeginPage(frPageNo);
}

// CurPage points at the new page while its views load, because views read the shared context; it
// is left pointing there afterwards.
void TfrEMFPages::ObjectsToPage(int index) {
  TfrEMFPage& rec = Pages(index);
  rec.Page.reset();
  auto page = std::make_unique<TfrPage>(rec.PaperSize, rec.Width, rec.Height, rec.Bin, rec.Orientation);
  page->LeftMargin = rec.Margins.Left;
  page->TopMargin = rec.Margins.Top;
  page->RightMargin = rec.Margins.Right;
  page->BottomMargin = rec.Margins.Bottom;
  page->StretchToPrintable = rec.StretchToPrintable ? 1 : 0;
  CurPage = page.get();
  VersionScope scope;
  TMemoryStream& s = *rec.Stream;
  s.SetPosition(0);
  // The first byte is the version the records were written with; views read it through frVersion.
  frVersion = frReadByte(s);
  while (s.Position() < s.Size()) {
    std::unique_ptr<TfrView> v = ReadPageObject(rec.Cut, s);
    if (!v) break;
    TfrView* view = v.get();
    page->Add(v.release());
    // An auto-width memo is drawn once on the measuring canvas, so it has its width before the
    // page is drawn or hit-tested.
    if (view->TypeCode == gtMemo && (view->Flags & flAutoWidth)) view->Draw(frMeasureCanvas());
  }
  // Once the broken object has been dropped, the stream ends at a whole object, so the record no
  // longer counts as cut.
  rec.Cut = false;
  rec.Page = std::move(page);
}

void TfrEMFPages::PageToObjects(int index) {
  TfrEMFPage& rec = Pages(index);
  // Without a cached page there is nothing newer than the stream, which is kept as it is.
  if (!rec.Page) return;
  TMemoryStream& s = *rec.Stream;
  s.Clear();
  frWriteByte(s, static_cast<Byte>(frCurrentVersion));
  for (int i = 0; i < rec.Page->ObjectCount(); ++i) {
    TfrView* v = rec.Page->Objects(i);
    frWriteByte(s, v->TypeCode);
    if (v->TypeCode == gtAddIn) frWriteString(s, v->ClassName());
    // ExpandedMemo takes the current Memo, so the prepared record saves the text the view now
    // holds.
    v->ExpandedMemo.Assign(&v->Memo);
    v->Prepared = true;
    v->SaveToStream(s);
    v->Prepared = false;
  }
}

namespace {

// Whether everything the page's objects draw is of one colour (ink): memos without fill whose
// text and frame (or underlines) are all of that colour.
bool OneColourPage(TfrPage& page, TColor& ink) {
  // clNone means no colour has been seen yet; the first colour met becomes the ink.
  ink = clNone;
  auto same = [&](TColor c) {
    if (ink == clNone) ink = c;
    return c == ink;
  };
  for (int i = 0; i < page.ObjectCount(); ++i) {
    TfrView* v = page.Objects(i);
    auto* memo = dynamic_cast<TfrMemoView*>(v);
    if (!memo || v->TypeCode != gtMemo || v->FillColor != clNone) return false;
    // A frame edge (any of the low four FrameTyp bits) or underlines must match the ink. Two
    // black-text, black-framed memos give true with black ink; a red frame among them gives false.
    if (((v->FrameTyp & 0x0F) || (v->Flags & flUnderlines)) && !same(v->FrameColor)) return false;
    if (memo->Memo.Count() > 0 && !same(memo->Font.Color())) return false;
  }
  // A page whose memos are all empty and unframed never sets the ink, and counts as not
  // one-coloured.
  return ink != clNone;
}

}  // namespace

void TfrEMFPages::Draw(int index, TCanvas* Canvas, const TRect& Rect) {
  TfrEMFPage& rec = Pages(index);
  // Drawing for the printer: the printer's own canvas while it prints. The printer and metafiles
  // get every object; the screen only those that show.
  const bool toPrinter = frPrinter().Printing() && Canvas == Printer()->Canvas();
  // Metafile canvases record every object; the screen skips objects outside the clip region.
  const bool everything = toPrinter || dynamic_cast<TMetafileCanvas*>(Canvas) != nullptr;
  if (!rec.Visible) {
    rec.Page.reset();
    return;
  }
  if (!rec.Page) ObjectsToPage(index);
  TfrPage* page = rec.Page.get();
  CurPage = page;
  // The scale maps paper units to the target rectangle. A Rect 600 wide on paper 2100 wide gives
  // 0.2857, so an object at Left 700 starts at 200 + Rect.Left.
  const double hs =
      rec.PrnInfo.PaperWidth > 0 ? static_cast<double>(Rect.Right - Rect.Left) / rec.PrnInfo.PaperWidth : 1;
  const double vs =
      rec.PrnInfo.PaperHeight > 0 ? static_cast<double>(Rect.Bottom - Rect.Top) / rec.PrnInfo.PaperHeight : 1;
  // A printer's page whose ink is all of one colour does not change with the order of drawing:
  // its frame edges are gathered and drawn at the end, joined into long lines.
  TColor ink = clNone;
  TfrFrameLines lines;
  struct TGather {
    TfrFrameLines* Previous = frFrameLines;
    ~TGather() { frFrameLines = Previous; }
  } gather;
  // The gather guard restores the previous frFrameLines on every exit, including an exception from
  // a view's Draw.
  if (toPrinter && OneColourPage(*page, ink)) frFrameLines = &lines;
  for (int i = 0; i < page->ObjectCount(); ++i) {
    TfrView* v = page->Objects(i);
    if (!everything) {
      // Each object's box is grown by 10 units on every side, so frames drawn at its edge still
      // count as visible.
      const TRect area{R(v->Left * hs) + Rect.Left - 10, R(v->Top * vs) + Rect.Top - 10,
                       R((v->Left + v->Width) * hs) + Rect.Left + 10,
                       R((v->Top + v->Height) * vs) + Rect.Top + 10};
      if (!RectVisible(Canvas->Handle(), area)) continue;
    }
    v->HScale = hs;
    v->VScale = vs;
    v->HOffset = Rect.Left;
    v->VOffset = Rect.Top;
    v->ToPrinter = toPrinter;
    v->Draw(Canvas);
  }
  if (frFrameLines == &lines) {
    // frFrameLines is set back before the gathered lines are drawn.
    frFrameLines = gather.Previous;
    lines.Draw(Canvas, ink);
  }
}

// Export reads fresh objects from the stream rather than using the cached page; each one is freed
// after it is exported.
void TfrEMFPages::ExportData(int index) {
  TfrEMFPage& rec = Pages(index);
  VersionScope scope;
  TMemoryStream& s = *rec.Stream;
  s.SetPosition(0);
  frVersion = frReadByte(s);
  while (s.Position() < s.Size()) {
    std::unique_ptr<TfrView> v = ReadPageObject(rec.Cut, s);
    if (!v) break;
    v->ExportObject();
  }
}

bool TfrEMFPages::DoClick(int index, const TPoint& pt, bool Click, TCursor& Cursor) {
  TfrEMFPage& rec = Pages(index);
  if (!rec.Page) ObjectsToPage(index);
  TfrPage* page = rec.Page.get();
  double kx = 1, ky = 1;
  int ox = 0, oy = 0;
  // With StretchToPrintable clear, page units map onto the printable area less the margins and are
  // offset by the printer offset plus the margin. Paper 2100, printable 2000 and margins 50 + 50
  // give kx = 1900/2100 ≈ 0.905.
  if (!rec.StretchToPrintable) {
    const TfrPageMetrics& m = rec.PrnInfo;
    if (m.PaperWidth > 0)
      kx = static_cast<double>(m.PrintableWidth - rec.Margins.Left - rec.Margins.Right) / m.PaperWidth;
    if (m.PaperHeight > 0)
      ky = static_cast<double>(m.PrintableHeight - rec.Margins.Top - rec.Margins.Bottom) / m.PaperHeight;
    ox = m.OffsetX + rec.Margins.Left;
    oy = m.OffsetY + rec.Margins.Top;
  }
  // The search runs from the last object back, so the object drawn on top is found first.
  for (int i = page->ObjectCount() - 1; i >= 0; --i) {
    TfrView* v = page->Objects(i);
    const TRect r{R(v->Left * kx) + ox, R(v->Top * ky) + oy, R((v->Left + v->Width) * kx) + ox,
                  R((v->Top + v->Height) * ky) + oy};
    if (pt.X < r.Left || pt.X > r.Right || pt.Y < r.Top || pt.Y > r.Bottom) continue;
    TfrReport* report = FParent;
    if (Click) {
      if (report && report->OnObjectClick) {
        report->OnObjectClick(v);
        return true;
      }
    } else if (report && report->OnMouseOverObject) {
      report->OnMouseOverObject(v, Cursor);
      return true;
    }
    // The topmost object under the point ends the search even when no handler fits: the objects
    // beneath it are not asked.
    return false;
  }
  return false;
}
