// The grid unit's routines, the style object and the grid's areas: integer values of fields,
// the selection blend, the style's registry of grids, the cell areas with footers and the
// filter row, the raised look and the draw information.
#include "grid/tests/GridFixture.h"

using namespace gridtest;

TEST_F(GridTest, FieldAsIntegerDefTakesOnlyValuesThatFit32Bits) {
  TTable t;
  auto* big = AddField<TLargeintField>(t.M, "BIG");
  auto* f = AddField<TFloatField>(t.M, "F");
  auto* s = AddField<TStringField>(t.M, "S", 10);
  auto* i = AddField<TIntegerField>(t.M, "I");
  t.M->Open();
  t.Add({{"F", Variant(3.6)}, {"S", Variant("12")}, {"I", Variant(7)}});
  t.M->Edit();
  big->SetAsLargeInt(2147483648LL);
  t.M->Post();
  ASSERT_EQ(big->AsLargeInt(), 2147483648LL);
  EXPECT_EQ(FieldAsIntegerDef(big, -9), -9);
  EXPECT_EQ(FieldAsIntegerDef(f, -9), 4);  // rounded, as AsInteger does
  EXPECT_EQ(FieldAsIntegerDef(s, -9), -9);
  EXPECT_EQ(FieldAsIntegerDef(i, -9), 7);
  t.M->Edit();
  big->SetAsLargeInt(-2147483648LL);
  f->SetAsFloat(2147483647.6);  // rounds past the range
  t.M->Post();
  EXPECT_EQ(FieldAsIntegerDef(big, -9), -2147483647 - 1);
  EXPECT_EQ(FieldAsIntegerDef(f, -9), -9);
  EXPECT_EQ(FieldAsIntegerDef(nullptr, -9), -9);
}

TEST_F(GridTest, SelectionBlendAndRectangleRoutines) {
  EXPECT_EQ(MixColors(clWhite, RGB(0, 0, 128), false), 13941434);
  // The system colours are resolved before blending.
  EXPECT_EQ(MixColors(clWindow, clHighlight, false), MixColors(ColorToRGB(clWindow), ColorToRGB(clHighlight), false));
  const TRect r{10, 20, 30, 40};
  EXPECT_TRUE(PointInRectEh(10, 20, r));
  EXPECT_TRUE(PointInRectEh(30, 40, r));  // edges included, the right and bottom ones too
  EXPECT_FALSE(PointInRectEh(31, 40, r));
  EXPECT_TRUE(RectContainsPointEh(Point(30, 40), r));
  TRect t{5, 6, 15, 36};
  TransposeRect(t);
  EXPECT_EQ(t, (TRect{5, 6, 35, 16}));
}

TEST_F(GridTest, StyleRegistersGridsAndDetachesThemWhenItGoes) {
  TDBGridEhStyle* unitStyle = DefaultDBGridEhStyle();
  ASSERT_NE(unitStyle, nullptr);
  TDBGridEh a(nullptr), b(nullptr);
  EXPECT_EQ(a.Style(), unitStyle);
  EXPECT_TRUE(unitStyle->IsGridRegistered(&a));
  EXPECT_TRUE(unitStyle->RowFocusFrame());
  EXPECT_TRUE(unitStyle->FilterApplyEvents().Empty());
  auto own = std::make_unique<TDBGridEhStyle>();
  b.SetStyle(own.get());
  EXPECT_FALSE(unitStyle->IsGridRegistered(&b));
  EXPECT_TRUE(own->IsGridRegistered(&b));
  own.reset();  // the grid forgets the style, and later paints without one
  EXPECT_EQ(b.Style(), nullptr);
  b.SetStyle(nullptr);
  EXPECT_EQ(b.Style(), unitStyle);
  {
    TDBGridEh c(nullptr);
    EXPECT_EQ(unitStyle->GridCount(), 3);
  }
  EXPECT_EQ(unitStyle->GridCount(), 2);
}

TEST_F(GridTest, HighlightOfTitleAndFooterCellsBySelection) {
  TDBGridEh g(nullptr);
  TDBGridEhStyle* style = g.Style();
  TFont font;
  TColor back = clBtnFace;
  EXPECT_FALSE(style->HighlightNoDataCellColor(&g, 0, 0, 0, 0, 0, 0, &font, back, false));
  EXPECT_TRUE(style->HighlightNoDataCellColor(&g, 0, 0, 0, 0, 0, 1, &font, back, true));
  EXPECT_EQ(back, 4210752);
  EXPECT_EQ(font.Color(), 16777215);
  back = clWhite;
  // Not focused: blended with the button shadow.
  EXPECT_TRUE(style->HighlightNoDataCellColor(&g, 0, 0, 0, 0, 1, 3, &font, back, true));
  EXPECT_EQ(back, MixColors(clWhite, clBtnShadow, false));
}

TEST_F(GridTest, CellAreasWithFootersAndFilterRow) {
  TDBGridEh g(nullptr);
  g.Columns()->Add();
  g.Columns()->Add();
  g.SetFooterRowCount(2);
  g.SetRowCount(10);
  int dc = 0, dr = 0;
  EXPECT_EQ(g.GetCellType(0, 0, dc, dr).RowKind, carTitleEh);
  EXPECT_EQ(g.GetCellType(0, 0, dc, dr).ColKind, cakIndicatorEh);
  TCellAreaEh a = g.GetCellType(2, 6, dc, dr);
  EXPECT_EQ(a.ColKind, cakDataColEh);
  EXPECT_EQ(dc, 1);
  EXPECT_EQ(a.RowKind, carDataEh);
  EXPECT_EQ(dr, 5);
  EXPECT_EQ(g.GetCellType(1, 7, dc, dr).RowKind, carGapEh);
  EXPECT_EQ(dr, 0);
  a = g.GetCellType(1, 8, dc, dr);
  EXPECT_EQ(a.RowKind, carFooterEh);
  EXPECT_EQ(dr, 1);
  EXPECT_EQ(g.GetCellType(1, 9, dc, dr).RowKind, carFooterEh);
  EXPECT_EQ(dr, 2);

  // Showing the filter row while the layout waits: rows are still read by the last layout.
  g.BeginLayout();
  g.STFilter()->SetVisible(true);
  EXPECT_NO_THROW(g.GetCellType(1, 1, dc, dr));
  EXPECT_EQ(g.GetCellType(1, 1, dc, dr).RowKind, carDataEh);
  g.EndLayout();
  EXPECT_EQ(g.TitleOffset(), 2);
  EXPECT_EQ(g.GetCellType(1, 1, dc, dr).RowKind, carFilterEh);
  EXPECT_EQ(dr, 0);
  EXPECT_TRUE(g.IsFilterRow(1));

  // Without footers every row from the title offset on is a data row.
  g.SetFooterRowCount(0);
  g.SetRowCount(10);
  EXPECT_EQ(g.GetCellType(1, 9, dc, dr).RowKind, carDataEh);
  EXPECT_EQ(dr, 7);
}

TEST_F(GridTest, RaisedLookOfFixedFrozenAndFilterCells) {
  TDBGridEh g(nullptr);
  for (int i = 0; i < 3; ++i) g.Columns()->Add();
  g.SetFrozenCols(1);
  g.SetOptionsEh({dghFixed3D, dghFrozen3D});
  g.STFilter()->SetVisible(true);  // row 0 titles, row 1 filter
  const TGridDrawState fixed{gdFixed};
  EXPECT_TRUE(g.IsCell3D(2, 0, fixed));   // a title
  EXPECT_TRUE(g.IsCell3D(0, 3, fixed));   // the indicator
  EXPECT_TRUE(g.IsCell3D(1, 3, fixed));   // a frozen data cell
  EXPECT_FALSE(g.IsCell3D(2, 3, {}));     // a plain data cell
  EXPECT_FALSE(g.IsCell3D(2, 1, fixed));  // the filter cell of a column never
  g.SetOptionsEh({dghData3D});
  EXPECT_TRUE(g.IsCell3D(2, 3, {}));
}

TEST_F(GridTest, DrawInfoOfANarrowClientAndOfFooterRows) {
  TDBGridEh g(nullptr);
  for (int i = 0; i < 4; ++i) g.Columns()->Add()->SetWidth(50);
  g.SetFrozenCols(2);
  g.SetFooterRowCount(1);
  g.SetRowCount(6);
  g.SetColWidths(0, 11);
  TGridDrawInfo info;
  g.CalcDrawInfoXY(info, 40, 300);
  // Narrower than the fixed columns: the boundary is the client's edge, no scrollable column whole.
  EXPECT_EQ(info.Horz.GridBoundary, 40);
  EXPECT_EQ(info.Horz.LastFullVisibleCell, info.Horz.FirstGridCell);
  EXPECT_EQ(g.FrozenExtent(), 2 * 51);
  g.CalcDrawInfoXY(info, 1000, 1000);
  EXPECT_EQ(g.FooterExtent(), g.RowHeights(5) + 1);
}
