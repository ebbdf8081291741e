// The frame edges of a printed page gathered and drawn together: edges on one line that touch or
// overlap become one line, so a table's grid is a few long lines instead of four edges per cell.
// Drawn with round ends and one solid pen per width, the merged lines cover exactly what the
// separate edges covered. TfrEMFPages::Draw gathers them for a printer's page whose ink is all
// of one colour (where the order of drawing does not change the page).
#pragma once

#include <vector>

#include "framework/ui/Graphics.h"


class TfrFrameLines {
 public:
  // A horizontal (y1 == y2) or vertical (x1 == x2) edge; others are drawn as they come.
  void Add(int x1, int y1, int x2, int y2, int Width);
  // The lines after merging: per width, horizontal ones by y then x, vertical ones by x then y.
  struct TLine {
    int X1, Y1, X2, Y2, Width;
    bool operator==(const TLine&) const = default;
  };
  std::vector<TLine> Merged() const;
  // Draws the merged lines with a solid pen of the colour given.
  void Draw(TCanvas* Canvas, TColor Color) const;
  bool Empty() const { return FEdges.empty(); }

 private:
  std::vector<TLine> FEdges;
};

// Where TfrView::PaintFrame puts solid edges instead of drawing them, while set.
extern TfrFrameLines* frFrameLines;
