// The grid's cell matrix without a window: hidden columns, fixed counts, cell rectangles and
// hit tests, the last page, and the sizing and moving states.
#include <gtest/gtest.h>

#include "framework/ui/GridGeometry.h"
#include "framework/ui/Grids.h"

namespace {

// 5 x 5, one fixed row and column, 64 x 24 cells with 1-pixel lines, a 400 x 200 client.
TGridGeometry MakeGrid() {
  TGridGeometry g;
  // Only the client size is set; the cell counts, fixed counts, sizes and lines are the geometry's
  // defaults.
  g.SetClientSize(400, 200);
  return g;
}

}  // namespace

TEST(GridGeometry, HiddenColumnsTakeNoRoomAndAreNeverHit) {
  TGridGeometry g = MakeGrid();
  TRect before = g.CellRect(3, 1);
  // Each column takes 64 pixels plus a 1-pixel line, so column 3 starts at 3 × 65 = 195.
  EXPECT_EQ(before, Rect(195, 25, 259, 49));
  g.SetColWidths(2, -1);
  TRect after = g.CellRect(3, 1);
  EXPECT_EQ(after.Left, before.Left - 65)
      << "a -1 column with 1-pixel lines takes no room, its line included";
  EXPECT_EQ(after.Width(), 64);
  EXPECT_TRUE(IsRectEmpty(g.CellRect(2, 1)));
  for (int x = 0; x < 400; ++x) EXPECT_NE(g.MouseCoord(x, 30).X, 2) << "x " << x;

  g.SetColWidths(2, 0);
  // A width of 0 keeps the 1-pixel line, so column 3 starts at 131, one pixel right of the 130 it
  // had with column 2 hidden.
  EXPECT_EQ(g.CellRect(3, 1).Left, before.Left - 64) << "a 0 column keeps only its line";
  g.SetColWidths(2, -5);
  EXPECT_EQ(g.ColWidths(2), -1) << "anything below -1 hides the same way";

  // Without lines a hidden column still takes nothing and never pulls cells back.
  g.SetOptions({});
  // With no lines and column 2 still hidden, columns 0 and 1 take 64 pixels each, which puts
  // column 3 at 128.
  EXPECT_EQ(g.CellRect(3, 1).Left, 128);
}

TEST(GridGeometry, FixedCountsStayBelowTheCellCounts) {
  TGridGeometry g = MakeGrid();
  // With 5 columns, 4 is the most fixed columns allowed; at least one column must scroll.
  EXPECT_THROW(g.SetFixedCols(5), EInvalidGridOperation);
  EXPECT_THROW(g.SetFixedRows(7), EInvalidGridOperation);
  EXPECT_THROW(g.SetColCount(1), EInvalidGridOperation) << "would leave no scrollable column";
  EXPECT_EQ(g.FixedCols(), 1);
  EXPECT_EQ(g.ColCount(), 5);
  // With 4 fixed columns only column 4 scrolls, so both the current cell and the left column move
  // onto it.
  g.SetFixedCols(4);
  EXPECT_EQ(g.Current().X, 4) << "the current cell leaves the fixed columns";
  EXPECT_EQ(g.LeftCol(), 4);

  // The control refuses the same way, also before it has a window.
  TDrawGrid grid(nullptr);
  EXPECT_THROW(grid.SetFixedCols(grid.ColCount()), EInvalidGridOperation);
  grid.SetColCount(3);
  EXPECT_THROW(grid.SetFixedCols(3), EInvalidGridOperation);
  EXPECT_EQ(grid.FixedCols(), 1);
  // With ColCount 3, index 3 is outside the columns.
  EXPECT_THROW(grid.SetColWidths(3, 10), EInvalidGridOperation);
}

TEST(GridGeometry, CellsAndPointsMapBothWaysAndScrolledCellsAreEmpty) {
  TGridGeometry g = MakeGrid();
  // With 100 rows the rows run past the client; the loop skips cells whose rectangle is empty.
  g.SetRowCount(100);
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 5; ++col) {
      TRect r = g.CellRect(col, row);
      if (IsRectEmpty(r)) continue;
      EXPECT_EQ(g.MouseCoord(r.Left, r.Top), (TGridCoord{col, row}));
      EXPECT_EQ(g.MouseCoord(r.Right, r.Bottom), (TGridCoord{col, row}))
          << "the line after a cell is the cell's";
    }
  // The 5 columns end with the line at 324, so x 399 hits no column.
  EXPECT_EQ(g.MouseCoord(399, 10), (TGridCoord{-1, -1})) << "right of the last column";
  g.SetClientSize(400, 190);
  // Row 7 spans 175 to 199 and is cut at the client's bottom edge of 190.
  EXPECT_EQ(g.CellRect(4, 7).Bottom, 190) << "a cut cell ends at the client edge";
  g.SetClientSize(400, 200);
  EXPECT_TRUE(IsRectEmpty(g.CellRect(1, 9))) << "below the client";

  ASSERT_TRUE(g.SetTopLeft(1, 10));
  EXPECT_TRUE(IsRectEmpty(g.CellRect(1, 5))) << "scrolled above the top row";
  EXPECT_EQ(g.CellRect(1, 10).Top, 25) << "the top row follows the fixed row";
  EXPECT_EQ(g.CellRect(0, 10).Left, 0) << "fixed columns stay";
  EXPECT_EQ(g.MouseCoord(10, 30), (TGridCoord{0, 10}));
  // The box runs from column 1's left (65) to column 2's right (194), and from row 10's top (25)
  // to row 11's bottom (25 + 25 + 24 = 74).
  EXPECT_EQ(g.BoxRect({1, 10, 2, 11}), Rect(65, 25, 194, 74));
  EXPECT_TRUE(IsRectEmpty(g.BoxRect({1, 2, 2, 3})));
}

TEST(GridGeometry, TheLargestTopLeftFillsTheLastPage) {
  TGridGeometry g = MakeGrid();
  g.SetRowCount(1000);
  g.SetColCount(20);
  // Below the fixed row (25 pixels) 175 of the 200 take 7 rows of 25; across, 335 of the 400
  // take 5 columns of 65.
  TGridCoord max = g.MaxTopLeft();
  EXPECT_EQ(max.Y, 1000 - 7);
  EXPECT_EQ(max.X, 20 - 5);
  // A top row past the maximum is clamped to 993.
  g.SetTopLeft(1, 2000);
  EXPECT_EQ(g.TopRow(), max.Y);
  EXPECT_EQ(g.VisibleRowCount(), 7);
  // Rows hidden at the end do not count.
  g.SetRowHeights(999, -1);
  // Hiding row 999 lets one more row fit on the last page: 8 rows, so the maximum drops to 992.
  EXPECT_EQ(g.MaxTopLeft().Y, 1000 - 8);
  // A grid smaller than the client never scrolls.
  g.SetRowCount(3);
  EXPECT_EQ(g.MaxTopLeft().Y, 1);
  EXPECT_EQ(g.TopRow(), 1) << "shrinking pulls the top row back";

  // The top-left that shows a cell: it moves only as far as needed.
  g.SetRowCount(1000);
  g.SetTopLeft(1, 1);
  EXPECT_EQ(g.TopLeftShowing(1, 5).Y, 1) << "already shows";
  // 20 − 7 + 1 = 14 puts row 20 as the seventh and last whole row.
  EXPECT_EQ(g.TopLeftShowing(1, 20).Y, 14) << "the cell becomes the last whole row";
  g.SetTopLeft(1, 50);
  EXPECT_EQ(g.TopLeftShowing(1, 20).Y, 20) << "above: the cell becomes the top row";
}

TEST(GridGeometry, SizingStartsOnTitleBordersAndKeepsAPixel) {
  TGridGeometry g = MakeGrid();
  g.SetOptions(g.Options() + TGridOptions{goColSizing, goRowSizing});
  TGridDrawInfo info;
  g.CalcDrawInfo(info);
  // Column 2 ends at 194; its line is 194.
  TGridSizingHit hit = g.HitSizing(196, 10, info);
  EXPECT_EQ(hit.State, gsColSizing);
  EXPECT_EQ(hit.Index, 2);
  EXPECT_EQ(hit.Pos, 194);
  EXPECT_EQ(hit.Ofs, -2);
  EXPECT_EQ(g.HitSizing(198, 10, info).State, gsNormal) << "outside the 7-pixel band";
  EXPECT_EQ(g.HitSizing(196, 40, info).State, gsNormal) << "only within the fixed rows";
  // Row 1's line is at 25 + 24 = 49; x 20 lies in fixed column 0.
  EXPECT_EQ(g.HitSizing(20, 49, info).State, gsRowSizing) << "row borders within the fixed columns";

  g.SetColWidths(2, -1);
  g.CalcDrawInfo(info);
  // With column 2 hidden, column 1's line at 129 is the one grabbed.
  EXPECT_EQ(g.HitSizing(129, 10, info).Index, 1) << "a hidden column is never grabbed";

  g.SetColWidths(2, 64);
  g.CalcDrawInfo(info);
  g.BeginSizing(g.HitSizing(194, 10, info));
  EXPECT_EQ(g.State(), gsColSizing);
  EXPECT_EQ(g.TrackSizing(214, 10), 214);
  // Column 2 starts at 130, so a drag to 0 is held at 130 + 1.
  EXPECT_EQ(g.TrackSizing(0, 10), 131) << "the column keeps one pixel";
  int index = 0, extent = 0;
  ASSERT_TRUE(g.EndSizing(214, 10, index, extent));
  EXPECT_EQ(index, 2);
  // 214 − 194 = 20 pixels more, and 64 + 20 gives 84.
  EXPECT_EQ(extent, 84);
  EXPECT_EQ(g.State(), gsNormal);

  g.BeginSizing(g.HitSizing(194, 10, info));
  EXPECT_FALSE(g.EndSizing(194, 10, index, extent)) << "released where it started";
  g.BeginSizing(g.HitSizing(194, 10, info));
  g.CancelTracking();
  EXPECT_EQ(g.State(), gsNormal);
}

TEST(GridGeometry, MovingTargetsAndTheCurrentCellFollowingTheMove) {
  TGridGeometry g = MakeGrid();
  g.SetColCount(10);
  g.BeginMoving(gsColMoving, 1);
  // x 200 falls in column 3, which spans 195 to 259.
  EXPECT_EQ(g.TrackMoving(200, 10), 3);
  EXPECT_EQ(g.TrackMoving(10, 10), 1) << "over the fixed column: the first scrollable one";
  EXPECT_EQ(g.TrackMoving(500, 10), 6) << "past the client: the next column beyond the page";
  int from = 0, to = 0;
  ASSERT_TRUE(g.EndMoving(200, 10, from, to));
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 3);

  g.SetCurrent(1, 1, true);
  g.SetColWidths(1, 30);
  // MoveColumn carries the column's width, tab stop and the current cell along with it.
  g.MoveColumn(1, 3);
  EXPECT_EQ(g.ColWidths(3), 30) << "the width travels with the column";
  EXPECT_EQ(g.ColWidths(1), 64);
  EXPECT_EQ(g.Current().X, 3) << "the current cell follows its column";
  g.SetCurrent(2, 1, true);
  g.MoveColumn(4, 1);
  // Moving column 4 to 1 shifts columns 1 to 3 one place to the right, so the current column 2
  // becomes 3.
  EXPECT_EQ(g.Current().X, 3) << "columns between shift by one";
  g.SetTabStops(5, false);
  g.MoveColumn(5, 2);
  EXPECT_FALSE(g.TabStops(2));
  EXPECT_TRUE(g.TabStops(5));
}

TEST(GridGeometry, SelectionFollowsTheAnchorAndRowSelect) {
  TGridGeometry g = MakeGrid();
  g.SetCurrent(2, 2, true);
  // false keeps the anchor from the previous call at (2, 2) and moves only the current cell.
  g.SetCurrent(4, 3, false);
  EXPECT_EQ(g.Selection(), (TGridRect{2, 2, 4, 3}));
  g.SetCurrent(1, 1, false);
  EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 2, 2})) << "corners in any order";
  g.SetOptions(g.Options() + TGridOptions{goRowSelect});
  // Column 0 is fixed, so a whole row covers columns 1 to 4.
  EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 4, 2})) << "whole rows of scrollable columns";
  // The empty options clear range select, so the next SetCurrent moves the anchor as well.
  g.SetOptions({});
  g.SetCurrent(3, 3, false);
  EXPECT_EQ(g.Selection(), (TGridRect{3, 3, 3, 3})) << "without range select the anchor follows";
}

TEST(GridGeometry, StringGridCellsRowsAndColumnsWithoutAWindow) {
  TStringGrid grid(nullptr);
  grid.SetCells(2, 3, "x");
  grid.Rows(3)->Put(4, "y");
  EXPECT_EQ(grid.Cols(4)->Strings(3), "y");
  EXPECT_EQ(grid.Rows(3)->Count(), 5);
  // The row has 5 cells; the empty ones still get their commas.
  EXPECT_EQ(grid.Rows(3)->CommaText(), ",,x,,y");
  // The default string grid has 5 columns, so column 5 is outside them.
  EXPECT_THROW(grid.SetCells(5, 0, "out"), EInvalidGridOperation);
  EXPECT_THROW(grid.Rows(3)->Strings(5), EStringListError);
  // Cells cut off by shrinking are gone when the grid grows again.
  grid.SetColCount(3);
  grid.SetColCount(5);
  EXPECT_EQ(grid.Cells(4, 3), "");
  EXPECT_EQ(grid.Cells(2, 3), "x");
  // Clearing the row's strings empties the grid's cells in that row.
  grid.Rows(3)->Clear();
  EXPECT_EQ(grid.Cells(2, 3), "");
}
