/*
 * Collects frame edges through Add; Merged sorts them and joins touching edges of equal width, and
 * Draw strokes the result. frFrameLines is the shared collector that edges are sent to while it is
 * set.
 */
#include "reports/FR_FrameLines.h"

#include <algorithm>
#include <tuple>


TfrFrameLines* frFrameLines = nullptr;

void TfrFrameLines::Add(int x1, int y1, int x2, int y2, int Width) {
  // Ordering the ends so that X1 <= X2, or Y1 <= Y2 for vertical edges, lets Merged compare each
  // line's start with the previous line's end.
  if (y1 == y2 && x2 < x1) std::swap(x1, x2);
  if (x1 == x2 && y2 < y1) std::swap(y1, y2);
  FEdges.push_back({x1, y1, x2, y2, Width});
}

std::vector<TfrFrameLines::TLine> TfrFrameLines::Merged() const {
  std::vector<TLine> level, upright, other;
  for (const TLine& e : FEdges) {
    if (e.Y1 == e.Y2)
      level.push_back(e);
    else if (e.X1 == e.X2)
      upright.push_back(e);
    else
      other.push_back(e);
  }
  // Lines on one row (one column) of one width, in order along it: each one that starts where the
  // last one reaches or before is taken into it.
  std::sort(level.begin(), level.end(), [](const TLine& a, const TLine& b) {
    return std::tie(a.Width, a.Y1, a.X1, a.X2) < std::tie(b.Width, b.Y1, b.X1, b.X2);
  });
  std::sort(upright.begin(), upright.end(), [](const TLine& a, const TLine& b) {
    return std::tie(a.Width, a.X1, a.Y1, a.Y2) < std::tie(b.Width, b.X1, b.Y1, b.Y2);
  });
  std::vector<TLine> out;
  for (const TLine& e : level) {
    // Example: width-1 edges (0,5)-(10,5) and (10,5)-(20,5) become (0,5)-(20,5). An edge starting
    // at 11 would stay separate.
    if (!out.empty() && out.back().Y1 == e.Y1 && out.back().Y2 == e.Y1 && out.back().Width == e.Width &&
        e.X1 <= out.back().X2)
      out.back().X2 = std::max(out.back().X2, e.X2);
    else
      out.push_back(e);
  }
  // Vertical merging looks only past this index, so a vertical line is never joined onto the last
  // horizontal one.
  const std::size_t firstUpright = out.size();
  for (const TLine& e : upright) {
    if (out.size() > firstUpright && out.back().X1 == e.X1 && out.back().Width == e.Width && e.Y1 <= out.back().Y2)
      out.back().Y2 = std::max(out.back().Y2, e.Y2);
    else
      out.push_back(e);
  }
  out.insert(out.end(), other.begin(), other.end());
  return out;
}

void TfrFrameLines::Draw(TCanvas* Canvas, TColor Color) const {
  TPen* pen = Canvas->Pen();
  pen->SetColor(Color);
  pen->SetStyle(psSolid);
  // Merged is rebuilt on every Draw, and the pen width is set again for each line.
  for (const TLine& l : Merged()) {
    pen->SetWidth(l.Width);
    Canvas->Polyline({{l.X1, l.Y1}, {l.X2, l.Y2}});
  }
}
