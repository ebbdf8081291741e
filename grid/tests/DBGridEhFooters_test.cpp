// Footers and the grid's sum list: the texts of sums, averages and counts, the sum items that
// follow a footer's type and field, the defaults a footer follows until set.
#include "grid/DBGridEhFooters.h"

#include "grid/tests/GridFixture.h"

using namespace gridtest;

namespace {

class Footers : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    Sum = AddField<TFloatField>(T.M, "SUM");
    Sum->SetDisplayFormat("0.00");
    Day = AddField<TIntegerField>(T.M, "DAY");
    Name = AddField<TStringField>(T.M, "NAME", 20);
    T.M->Open();
    G.Grid->SetFooterRowCount(1);
  }
  TColumnEh* Column(const char* field, TFooterValueType type) {
    TColumnEh* c = G.AddColumn(field);
    c->Footer()->SetValueType(type);
    return c;
  }
  AnsiString Text(TColumnEh* c, int row = 0) { return G.Grid->FooterValueText(row, c->Index()); }
  TTable T;
  TGridOver G{T};
  TFloatField* Sum = nullptr;
  TIntegerField* Day = nullptr;
  TStringField* Name = nullptr;
};

}  // namespace

TEST_F(Footers, SumsFollowEveryPostOnceTheSumListIsActive) {
  TColumnEh* sum = Column("SUM", fvtSum);
  T.Add({{"SUM", 100.5}, {"DAY", 1}});
  T.Add({{"SUM", 200.25}, {"DAY", 2}});
  EXPECT_EQ(Text(sum), "0.00") << "inactive: nothing counted";
  G.Grid->SumList()->SetActive(true);
  EXPECT_EQ(Text(sum), "300.75");
  T.Add({{"SUM", Null()}, {"DAY", 3}});
  T.Add({{"SUM", 1.0}, {"DAY", 4}});
  EXPECT_EQ(Text(sum), "301.75");
  sum->Footer()->SetDisplayFormat("#,##0.0");
  EXPECT_EQ(Text(sum), "301.8") << "the footer's format comes before the field's";
  Sum->SetDisplayFormat("");
  sum->Footer()->SetDisplayFormat("");
  EXPECT_EQ(Text(sum), "301.75");
  // A footer naming another field sums that one.
  sum->Footer()->SetFieldName("DAY");
  EXPECT_EQ(Text(sum), "10");
  EXPECT_EQ(G.Grid->SumList()->SumCollection()->Count(), 1);
  EXPECT_EQ(sum->Footer()->SumItem()->FieldName(), "DAY");
}

TEST_F(Footers, CountsAndAverages) {
  TColumnEh* count = Column("NAME", fvtCount);
  TColumnEh* avg = Column("DAY", fvtAvg);
  G.Grid->SumList()->SetActive(true);
  EXPECT_EQ(Text(count), "0");
  EXPECT_EQ(Text(avg), "0");
  T.Add({{"DAY", 1}});
  T.Add({{"DAY", 2}});
  // 1.5 rounds half to even, to 2; so does 2.5.
  EXPECT_EQ(Text(avg), "2");
  T.Add({{"DAY", 2}});
  T.Add({{"DAY", 5}});
  EXPECT_EQ(Text(avg), "2");
  avg->Footer()->SetDisplayFormat("0.00");
  EXPECT_EQ(Text(avg), "2.50");
  for (int i = 0; i < 21; ++i) T.Add({{"NAME", "x"}});
  EXPECT_EQ(Text(count), "25");
  count->Footer()->SetDisplayFormat("#,##0");
  for (int i = 0; i < 1000; ++i) T.Add({});
  EXPECT_EQ(Text(count), AnsiString("1") + FormatSettings().ThousandSeparator + "025");
}

TEST_F(Footers, ValueTypeChangesMakeAndDropSumItems) {
  TColumnEh* c = Column("SUM", fvtSum);
  TDBSumCollection* sums = G.Grid->SumList()->SumCollection();
  ASSERT_EQ(sums->Count(), 1);
  EXPECT_EQ(sums->Items(0)->FieldName(), "SUM") << "an empty FieldName sums the column's own field";
  c->Footer()->SetValueType(fvtStaticText);
  c->Footer()->SetValue("Итого"_a);
  EXPECT_EQ(sums->Count(), 0);
  EXPECT_EQ(Text(c), "Итого"_a);
  c->Footer()->SetValueType(fvtSum);
  EXPECT_EQ(sums->Count(), 1);
  c->Footer()->SetValueType(fvtCount);
  EXPECT_EQ(sums->Items(0)->GroupOperation(), goCount);
  EXPECT_EQ(sums->Items(0)->FieldName(), "");
  // A column's Footers that are fewer than the footer rows leave the rest to Footer.
  G.Grid->SetFooterRowCount(2);
  TColumnFooterEh* first = c->Footers()->Add();
  first->SetValueType(fvtStaticText);
  first->SetValue("a");
  EXPECT_EQ(Text(c, 0), "a");
  EXPECT_EQ(Text(c, 1), "0");
  delete first;
  EXPECT_EQ(Text(c, 0), "0");
  // Destroying the column frees its sum item.
  delete c;
  EXPECT_EQ(sums->Count(), 0);
}

TEST_F(Footers, FaultyFootersShowZeroOrNothing) {
  TColumnEh* none = Column("SUM", fvtSum);
  none->Footer()->SetFieldName("NOPE");
  EXPECT_EQ(Text(none), "0");
  // While it is there, the pass over the data set stops at the missing field.
  EXPECT_THROW(G.Grid->SumList()->SetActive(true), EDatabaseError);
  none->Footer()->SetValueType(fvtStaticText);
  TColumnEh* text = Column("NAME", fvtSum);
  G.Grid->SumList()->SetActive(true);
  EXPECT_EQ(Text(text), "0") << "a text field has no total text";
  TColumnEh* value = Column("NAME", fvtFieldValue);
  EXPECT_EQ(Text(value), "") << "no FieldName";
  value->Footer()->SetFieldName("NOPE");
  EXPECT_EQ(Text(value), "") << "no such field: nothing, not an error from painting";
  T.Add({{"NAME", "Иванов"_a}, {"SUM", 2.5}});
  value->Footer()->SetFieldName("SUM");
  EXPECT_EQ(Text(value), "2.50");
  value->Footer()->SetDisplayFormat("0.0");
  EXPECT_EQ(Text(value), "2.5");
  T.M->Close();
  EXPECT_EQ(Text(value), "");
  EXPECT_EQ(Text(text), "0");
  EXPECT_EQ(G.Grid->FooterValueText(0, 99), "");
}

TEST_F(Footers, DefaultsAreFollowedUntilSet) {
  TColumnEh* c = Column("SUM", fvtNon);
  TColumnFooterEh* f = c->Footer();
  EXPECT_EQ(f->Alignment(), taRightJustify) << "the field's";
  EXPECT_EQ(f->Color(), G.Grid->FooterColor());
  G.Grid->FooterFont()->SetSize(14);
  EXPECT_EQ(f->Font()->Size(), 14);
  EXPECT_FALSE(f->IsFontStored());
  f->Font()->SetSize(9);
  EXPECT_TRUE(f->IsFontStored());
  G.Grid->FooterFont()->SetSize(16);
  EXPECT_EQ(f->Font()->Size(), 9);
  f->RestoreDefaults();
  EXPECT_EQ(f->Font()->Size(), 16);
  f->SetToolTips(false);
  EXPECT_FALSE(f->IsToolTipsStored());
  f->SetToolTips(true);
  EXPECT_TRUE(f->IsToolTipsStored());
  f->SetColor(G.Grid->FooterColor());
  EXPECT_FALSE(f->IsColorStored()) << "set but equal to the default";
  f->SetColor(clRed);
  TColumnEh* d = Column("DAY", fvtNon);
  d->Footer()->Assign(f);
  EXPECT_EQ(d->Footer()->Color(), clRed);
  EXPECT_TRUE(d->Footer()->ToolTips());
  EXPECT_FALSE(d->Footer()->AssignedValues().Contains(cfvAlignment));
}

TEST_F(Footers, TheSumListForwardsItsEventsToTheGrid) {
  Column("SUM", fvtSum);
  int before = 0, after = 0;
  G.Grid->OnSumListRecalcAll = [&](TObject* s) { before += s == G.Grid.get(); };
  G.Grid->OnSumListAfterRecalcAll = [&](TObject* s) { after += s == G.Grid.get(); };
  G.Grid->SumList()->SetActive(true);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  G.Grid->SumList()->SetActive(false);
  EXPECT_FALSE(G.Grid->SumList()->Hooked());
  EXPECT_EQ(G.Grid->VisibleDataRowCount() >= 1, true);
}

TEST_F(GridTest, AGridLoadedWithAnActiveSumListShowsItsTotalsAtOnce) {
  TTable t;
  AddField<TFloatField>(t.M, "SUM");
  t.M->Open();
  for (double v : {1.5, 2.0, 4.0}) t.Add({{"SUM", Variant(v)}});
  TDBGridEh g(nullptr);
  g.BeginLoading();
  g.SetDataSource(t.Source);
  TColumnEh* sum = g.Columns()->Add();
  sum->SetFieldName("SUM");
  sum->Footer()->SetValueType(fvtSum);
  g.SetFooterRowCount(1);
  g.SumList()->SetActive(true);
  g.EndLoading();
  EXPECT_EQ(g.FooterValueText(0, 0), FloatToStr(7.5));
}

// A sum list handed to the grid gives its settings to the grid's own, whose totals stay those
// of the grid's footers: they go on counting, and the grid frees each once, with its footer.
TEST_F(Footers, AnAssignedSumListGivesItsSettingsAndTheFootersKeepTheirTotals) {
  TColumnEh* sum = Column("SUM", fvtSum);
  TColumnEh* count = Column("NAME", fvtCount);
  T.Add({{"SUM", 2087.88}});
  T.Add({{"SUM", 100.5}});
  TDBGridEhSumList* own = G.Grid->SumList();
  TDBSum* sumItem = sum->Footer()->SumItem();
  ASSERT_NE(sumItem, nullptr);
  int recalcs = 0;
  G.Grid->OnSumListRecalcAll = [&](TObject*) { ++recalcs; };

  TDBGridEhSumList given(nullptr);
  given.SetActive(true);
  given.SumCollection()->Add()->SetFieldName("DAY");
  G.Grid->SetSumList(&given);
  EXPECT_EQ(G.Grid->SumList(), own);
  EXPECT_TRUE(own->Active());
  EXPECT_EQ(own->DataSet(), T.M) << "the grid's data set, not the given list's none";
  ASSERT_EQ(own->SumCollection()->Count(), 2) << "the footers' totals, not the given list's";
  EXPECT_EQ(sum->Footer()->SumItem(), sumItem);
  EXPECT_EQ(Text(sum), "2188.38");
  EXPECT_EQ(Text(count), "2");
  EXPECT_GT(recalcs, 0) << "the grid's handlers stay";

  // External recalculation handed over as well: the full pass is left to the application.
  TDBGridEhSumList external(nullptr);
  external.SetActive(true);
  external.SetExternalRecalc(true);
  G.Grid->SetSumList(&external);
  EXPECT_TRUE(own->ExternalRecalc());
  sum->Footer()->SetValueType(fvtNon);
  EXPECT_EQ(own->SumCollection()->Count(), 1);
  // Posts still reach the footers (the full pass left to the application), and the grid goes
  // away with every total freed once.
  const int counted = StrToInt(Text(count));
  T.Add({{"SUM", 1.0}});
  EXPECT_EQ(StrToInt(Text(count)), counted + 1);
}
