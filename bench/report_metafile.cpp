// Painting a prepared page that holds one full-page metafile (as the pages of an older
// prepared-report file arrive) against painting the same page's objects directly: 40 rows of 6
// framed cells of text, on an A4 page at 96 pixels per inch. The metafile is written record by
// record like the older program's pages: per cell a rectangle and a line of UTF-16 text with its
// advances, under one Cyrillic font.
//
// BM_PageObjects and BM_PageMetafile report the time to paint the page once into a bitmap.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchSupport.h"
#include "framework/base/Text.h"
#include "framework/ui/tests/MetafileWriter.h"
#include "reports/FR_Class.h"

namespace {

constexpr int kRows = 40, kColumns = 6, kCellW = 115, kCellH = 24, kLeft = 30, kTop = 60;
const char16_t kCell[] = u"\u0418\u0432\u0430\u043D\u043E\u0432\u0430 \u041C. 12345";  // "Иванова М. 12345"

struct Pages {
  TfrReport report{nullptr};
  Pages() {
    bench_support::StartOffscreen();
    CurReport = &report;
    TfrPage* page = report.Pages().Add();
    // Page 0: the objects themselves.
    report.EMFPages().Add(page);
    TfrEMFPage& direct = report.EMFPages()[0];
    const AnsiString text = "Иванова М. 12345"_a;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        TfrMemoView m;
        m.SetBounds(kLeft + c * kCellW, kTop + r * kCellH, kCellW, kCellH);
        m.FrameTyp = 15;
        m.Font.SetName("Arial");
        m.Font.SetSize(10);
        m.Memo.Add(text);
        m.WriteToPreparedPage(*direct.Stream);
      }
    // Page 1: one picture over the page holding the same cells as metafile records.
    mftest::EmfWriter e(direct.PrnInfo.PaperWidth, direct.PrnInfo.PaperHeight);
    e.Pen(1, 0, 1, 0).Select(1).Select(0x80000005);  // black pen, hollow brush
    e.Font(2, -13, 400, 204, "Arial").Select(2).BkMode(1);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const int x = kLeft + c * kCellW, y = kTop + r * kCellH;
        e.Rectangle(x, y, x + kCellW + 1, y + kCellH + 1);
        e.TextW(x + 2, y + 2, kCell, 7);
      }
    const std::string bytes = e.Bytes();
    TMetafile mf;
    mf.LoadFromBytes(bytes.data(), bytes.size());
    report.EMFPages().Add(page);
    TfrEMFPage& pictured = report.EMFPages()[1];
    TfrPictureView picture;
    picture.Flags = flStretched;
    picture.SetBounds(0, 0, pictured.PrnInfo.PaperWidth, pictured.PrnInfo.PaperHeight);
    picture.Picture.SetGraphic(&mf);
    picture.WriteToPreparedPage(*pictured.Stream);
  }
  void Paint(int index, TBitmap& sheet) {
    TfrEMFPage& rec = report.EMFPages()[index];
    rec.Visible = true;
    report.EMFPages().Draw(index, sheet.Canvas(), TRect{0, 0, sheet.Width(), sheet.Height()});
  }
};

Pages& Shared() {
  static Pages pages;
  return pages;
}

void Run(benchmark::State& state, int index) {
  Pages& pages = Shared();
  TfrEMFPage& rec = pages.report.EMFPages()[0];
  TBitmap sheet(rec.PrnInfo.PaperWidth, rec.PrnInfo.PaperHeight);
  for (auto _ : state) pages.Paint(index, sheet);
}

void BM_PageObjects(benchmark::State& state) { Run(state, 0); }
void BM_PageMetafile(benchmark::State& state) { Run(state, 1); }

BENCHMARK(BM_PageObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageMetafile)->Unit(benchmark::kMillisecond);

}  // namespace
