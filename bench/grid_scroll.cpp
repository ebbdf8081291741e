// A draw grid of 100,000 rows and 20 columns, 1280 x 1024 pixels, scrolled from the top to the
// bottom a page at a time; each page is painted at once (every visible cell through OnDrawCell,
// writing its text) and the window's pending events (the scroll bar, the copy to the screen)
// are handled. Counters: "page", the time of one page's scroll and repaint; "paint", the part
// of it spent in the grid's Paint (cell loop, lines, fills and the cells' text).
// Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/BenchSupport.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Grids.h"

namespace {

class TTimedGrid : public TDrawGrid {
 public:
  using TDrawGrid::TDrawGrid;
  double PaintSeconds = 0;

 protected:
  void Paint() override {
    auto start = std::chrono::steady_clock::now();
    TDrawGrid::Paint();
    PaintSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

void BM_DrawGridPageRepaint(benchmark::State& state) {
  bench_support::StartOffscreen();
  auto form = std::make_unique<TForm>(nullptr);
  form->SetClientSize(1280, 1024);
  auto* grid = new TTimedGrid(form.get());
  grid->SetParent(form.get());
  grid->SetAlign(alClient);
  grid->SetColCount(20);
  grid->SetRowCount(100000);
  grid->OnDrawCell = [grid](TObject*, int col, int row, TRect r, TGridDrawState) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d", row, col);
    // The grid filled the cell already: the text goes on it without a background.
    grid->Canvas()->Brush()->SetStyle(bsClear);
    grid->Canvas()->TextRect(r, r.Left + 2, r.Top + 2, text);
  };
  form->Show();
  Application->ProcessMessages();
  grid->Update();

  long pages = 0;
  grid->PaintSeconds = 0;
  for (auto _ : state) {
    grid->SetTopRow(1);
    grid->Update();
    int last = grid->MaxTopLeft().Y;
    while (grid->TopRow() < last) {
      grid->SetTopRow(grid->TopRow() + grid->VisibleRowCount());
      grid->Update();
      Application->ProcessMessages();
      ++pages;
    }
  }
  state.counters["page"] = benchmark::Counter(static_cast<double>(pages),
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["paint"] = grid->PaintSeconds / static_cast<double>(pages);
  state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
  state.counters["rows_per_page"] = grid->VisibleRowCount();
  form.reset();
  DoneApplication();
}
BENCHMARK(BM_DrawGridPageRepaint)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
