// The direct-access mode with a fake data set, the selection colours of data cells, copying
// columns, and the widths of columns made from fields.
#include "grid/tests/GridFixture.h"

using namespace gridtest;

namespace {
// An in-memory table that also offers the direct-access interface, counting record-number jumps.
class TDirectTable : public TmemDs, public IDirectAccessDataSetEh {
 public:
  using TmemDs::TmemDs;
  int Jumps = 0;
  int Active = -1;
  void SetRecNo(int value) override {
    ++Jumps;
    TmemDs::SetRecNo(value);
  }
  int RecordCount() override { return TDataSet::RecordCount(); }
  int CurrentRecordIndex() override { return RecNo() - 1; }
  void SetActiveRecordIndex(int Index) override { Active = Index; }
  void RestoreActiveRecord() override { Active = -1; }
  void FetchRecords(int) override {}
};
}  // namespace

TEST_F(GridTest, DirectAccessScrollsByRecordNumberWithoutFooters) {
  TComponent owner(nullptr);
  auto* ds = new TDirectTable(&owner);
  AddField<TIntegerField>(ds, "N");
  auto* source = new TDataSource(&owner);
  source->SetDataSet(ds);
  ds->Open();
  TDBGridEh g(nullptr);
  g.SetDataSource(source);
  g.SetDirectAccess(true);
  ASSERT_TRUE(g.VirtualRecordsMode());
  EXPECT_EQ(g.RowCount(), g.TitleOffset() + 1);  // an empty data set still has one data row
  for (int i = 1; i <= 8; ++i) {
    ds->Append();
    ds->FieldByName("N")->SetAsInteger(i);
    ds->Post();
  }
  ds->First();
  EXPECT_EQ(g.DataLink()->MoveBy(3), 3);
  EXPECT_EQ(ds->Jumps, 1);
  EXPECT_EQ(ds->RecNo(), 4);
  EXPECT_EQ(g.DataLink()->MoveBy(1), 1);  // a single step goes the plain way
  EXPECT_EQ(ds->Jumps, 1);
  EXPECT_EQ(g.DataLink()->MoveBy(10), 3);  // past the end: the plain way, to the last record
  EXPECT_EQ(ds->Jumps, 1);
  g.SetActiveRecordForRow(g.TitleOffset() + 5);
  EXPECT_EQ(ds->Active, 5);
  g.RestoreActiveRecord();
  EXPECT_EQ(ds->Active, -1);
  EXPECT_EQ(g.RecordNumberOfRow(2), 3);
  EXPECT_TRUE(g.IsActiveRecordRow(g.TitleOffset() + 7));
  // Footer rows end the mode.
  g.SetFooterRowCount(1);
  EXPECT_FALSE(g.VirtualRecordsMode());
  ds->First();
  EXPECT_EQ(g.DataLink()->MoveBy(3), 3);
  EXPECT_EQ(ds->Jumps, 1);
  g.SetDataSource(nullptr);
}

TEST_F(GridTest, SelectedDataCellsTakeTheHighlightOrABlend) {
  TForm form(nullptr);
  form.SetBounds(10, 10, 300, 200);
  auto* g = new TDBGridEh(&form);
  g->SetParent(&form);
  g->SetBounds(0, 0, 280, 180);
  g->Columns()->Add();
  g->Columns()->Add();
  g->SetRowCount(5);
  form.Show();
  Application->ProcessMessages();
  g->SetFocus();
  Application->ProcessMessages();
  TDBGridEhStyle* style = g->Style();
  ASSERT_NE(style, nullptr);
  TFont font;
  TColor back = clWhite;
  // Without the data link nothing is in a selection; a cell the draw state marks as selected
  // counts only with the focus highlight or dgAlwaysShowSelection.
  g->SetOptionsEh(g->OptionsEh() >> dghHighlightFocus);
  EXPECT_FALSE(style->HighlightDataCellColor(g, 0, 0, 1, 1, &font, back, {gdSelected}));
  g->SetOptionsEh(g->OptionsEh() << dghHighlightFocus);
  ASSERT_TRUE(g->IsGridFocused());
  g->SetCol(1);
  g->SetRow(1);
  EXPECT_TRUE(style->HighlightDataCellColor(g, 0, 0, 1, 1, &font, back, {gdSelected}));
  EXPECT_EQ(back, clHighlight);  // the current cell
  EXPECT_EQ(font.Color(), clHighlightText);
  back = clWhite;
  font.SetColor(clBlack);
  g->SetOptions(g->Options() << dgRowSelect);
  EXPECT_TRUE(style->HighlightDataCellColor(g, 1, 0, 2, 1, &font, back, {}));
  EXPECT_EQ(back, clHighlight);  // the whole row with dgRowSelect
  back = clWhite;
  font.SetColor(clBlack);
  EXPECT_TRUE(style->HighlightDataCellColor(g, 0, 1, 1, 2, &font, back, {gdSelected}));
  EXPECT_EQ(back, MixColors(clWhite, clHighlight, false));  // another row: blended, font kept
  EXPECT_EQ(font.Color(), clBlack);
  // An update in progress hides the selection unless whole rows are selected.
  g->SetOptions(g->Options() >> dgRowSelect);
  g->BeginUpdate();
  back = clWhite;
  EXPECT_FALSE(style->HighlightDataCellColor(g, 0, 0, 1, 1, &font, back, {gdSelected}));
  g->EndUpdate();
}

TEST_F(GridTest, ACopiedColumnTakesWhatTheSourceSet) {
  TDBGridEh g(nullptr);
  TColumnEh* a = g.Columns()->Add();
  a->SetFieldName("A");
  a->SetWidth(77);
  a->SetColor(clRed);
  a->Title()->SetCaption("Caption");
  a->PickList()->Add("x");
  a->SetIncrement(2.5);
  a->SetStoredWidth(91);
  a->OnCloseUp = [](TObject*, AnsiString& v) { v = "closed"; };
  TColumnEh* b = g.Columns()->Add();
  b->SetFont(a->Font());  // the font is set here, not in the source
  b->Assign(a);
  EXPECT_EQ(b->FieldName(), "A");
  EXPECT_EQ(b->Width(), 77);
  EXPECT_EQ(b->Color(), clRed);
  EXPECT_EQ(b->Title()->Caption(), "Caption");
  EXPECT_EQ(b->PickList()->Count(), 1);
  EXPECT_DOUBLE_EQ(b->Increment(), 2.5);
  EXPECT_EQ(b->StoredWidth(), 91);
  EXPECT_FALSE(b->AssignedValues().Contains(cvFont));  // the defaults came first
  AnsiString text;
  b->CloseUp(text);
  EXPECT_EQ(text, "closed");
  b->RestoreDefaults();
  EXPECT_FALSE(b->AssignedValues().Contains(cvColor));
  EXPECT_EQ(b->Color(), g.Color());
  EXPECT_FALSE(b->HasPickList());
}

TEST_F(GridTest, ColumnsMadeFromFieldsMeasureTheField) {
  TTable t;
  auto* name = AddField<TStringField>(t.M, "NAME", 20);
  auto* hidden = AddField<TIntegerField>(t.M, "HIDDEN");
  hidden->SetVisible(false);
  t.M->Open();
  TDBGridEh g(nullptr);
  g.SetDataSource(t.Source);
  ASSERT_EQ(g.Columns()->Count(), 1);  // only the visible fields
  TColumnEh* c = g.Columns()->Items(0);
  EXPECT_EQ(c->Field(), name);
  const int w20 = c->Width();
  name->SetDisplayWidth(10);
  EXPECT_LT(c->Width(), w20);
  EXPECT_TRUE(c->WordWrap());  // strings wrap by default
  EXPECT_EQ(c->Alignment(), taLeftJustify);
  // A stored column over a hidden field is hidden too, and its width follows the grid's.
  TColumnEh* h = g.Columns()->Add();
  h->SetFieldName("HIDDEN");
  EXPECT_FALSE(h->Visible());
  EXPECT_EQ(g.Columns()->Count(), 1);  // the default column gave way to the user's
  EXPECT_EQ(g.Columns()->Items(0), h);
  TColumnEh alone(nullptr);
  EXPECT_EQ(alone.Width(), 64);
  EXPECT_EQ(alone.Grid(), nullptr);
}
