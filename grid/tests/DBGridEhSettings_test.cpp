// The settings objects, the interceptors of stored column layouts, the data service and the grid
// unit's start-up.
#include "framework/ui/StdCtrls.h"
#include "grid/tests/GridFixture.h"

using namespace gridtest;

namespace {
// Gives each test a fresh unowned grid holding three columns bound by name to fields A, B and C,
// with no data source attached.
struct ThreeColumns : GridTest {
  std::unique_ptr<TDBGridEh> Grid;
  void SetUp() override {
    GridTest::SetUp();
    Grid = std::make_unique<TDBGridEh>(nullptr);
    for (const char* name : {"A", "B", "C"}) Grid->Columns()->Add()->SetFieldName(name);
  }
  // Joins the field names in column order, so a result of "ACB" means the column for A is first
  // and B is last.
  std::string Order() {
    std::string s;
    for (int i = 0; i < Grid->Columns()->Count(); ++i) s += Grid->Columns()->Items(i)->FieldName();
    return s;
  }
};
}  // namespace

TEST_F(ThreeColumns, ColumnsIndexReadsAndReordersTheColumns) {
  const TInterceptorClassEh* cls = FindPropertyInterceptorEh(typeid(TDBGridColumnsEh));
  ASSERT_NE(cls, nullptr);
  std::unique_ptr<TStoragePropertyInterceptor> base(cls->Create(Grid->Columns()));
  auto* i = dynamic_cast<TColumnsEhPropertyInterceptor*>(base.get());
  ASSERT_NE(i, nullptr);
  TPropertyTableEh props = i->Properties();
  // The index reads back as the quoted field names, comma-separated, in the current column order.
  EXPECT_EQ(VarToStr(props.Get("ColumnsIndex")), "\"A\",\"B\",\"C\"");
  // A name twice moves its column twice; unknown names are skipped; names match case-sensitively.
  props.Set("ColumnsIndex", Variant("\"B\",\"A\",\"X\",\"B\",\"c\""));
  // From ABC the result is ACB: the later B wins and puts B last, while X and lowercase c leave
  // the other columns alone.
  EXPECT_EQ(Order(), "ACB");
  TDBGridColumnsEh none(nullptr, ItemClassOf<TDBGridColumnEh>());
  // A collection with no columns gives an empty index string.
  EXPECT_EQ(TColumnsEhPropertyInterceptor(&none).ColumnsIndex(), "");
  // Asking for a property the table does not know throws rather than returning an empty variant.
  EXPECT_THROW(props.Get("Nothing"), EPropertyError);
}

// While auto-fitting is on, a stored width is held back in SavedWidth; turning auto-fitting off
// applies it, and after that a stored width applies at once.
TEST_F(ThreeColumns, AStoredWidthUnderFittingWaitsForFittingToEnd) {
  TColumnEh* a = Grid->Columns()->Items(0);
  a->SetWidth(80);
  Grid->SetAutoFitColWidths(true);
  std::unique_ptr<TStoragePropertyInterceptor> base(FindPropertyInterceptorEh(typeid(TDBGridColumnEh))->Create(a));
  auto* i = dynamic_cast<TColumnEhPropertyInterceptor*>(base.get());
  ASSERT_NE(i, nullptr);
  TPropertyTableEh props = i->Properties();
  EXPECT_THROW(props.Get("Width"), EPropertyError);  // written only
  props.Set("Width", Variant(120));
  EXPECT_EQ(a->Width(), 80);
  EXPECT_EQ(a->SavedWidth(), 120);
  Grid->SetAutoFitColWidths(false);
  EXPECT_EQ(a->Width(), 120);
  props.Set("Width", Variant(90));
  EXPECT_EQ(a->Width(), 90);
}

TEST_F(ThreeColumns, ScrollBarVisibilityAndTheExternalBar) {
  TDBGridEhScrollBar* v = Grid->VertScrollBar();
  EXPECT_NE(dynamic_cast<TVertDBGridEhScrollBar*>(v), nullptr);
  EXPECT_EQ(dynamic_cast<TVertDBGridEhScrollBar*>(Grid->HorzScrollBar()), nullptr);
  EXPECT_EQ(v->VisibleMode(), sbAutoShowEh);
  v->SetVisible(false);
  // Hiding the bar turns its mode to "never show", not just its current visibility.
  EXPECT_EQ(v->VisibleMode(), sbNeverShowEh);
  v->SetVisibleMode(sbAlwaysShowEh);
  EXPECT_TRUE(v->Visible());
  v->SetVisible(true);
  EXPECT_EQ(v->VisibleMode(), sbAutoShowEh);  // not "always"

  auto bar = std::make_unique<TScrollBar>(nullptr);
  bar->SetName("ScrollBar1");
  int ownScrolls = 0;
  bar->OnScroll = [&](TObject*, TScrollCode, int&) { ++ownScrolls; };
  // The grid takes over the external bar's scrolling but keeps calling the bar's own OnScroll
  // handler after its own.
  v->SetExtScrollBar(bar.get());
  int pos = 0;
  bar->OnScroll(bar.get(), scLineDown, pos);
  EXPECT_EQ(ownScrolls, 1);  // the bar's own handler still runs after the grid's
  TDBGridEh other(nullptr);
  try {
    // A bar already attached to one grid is refused by another; the message names the bar, and the
    // second grid is left with no external bar.
    other.VertScrollBar()->SetExtScrollBar(bar.get());
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Possible ScrollBar1 already attached to the other control.");
  }
  EXPECT_EQ(other.VertScrollBar()->ExtScrollBar(), nullptr);
  TScrollInfo info;
  // With position 3 in a range of 0 to 10, the grid's scroll information is read from the external
  // bar, so nPos comes back as 3.
  bar->SetParams(3, 0, 10);
  EXPECT_TRUE(v->GetScrollInfo(info));
  EXPECT_EQ(info.nPos, 3);
  // Freed bars are forgotten; a bar given back is free for another grid.
  v->SetExtScrollBar(nullptr);
  bar->OnScroll(bar.get(), scLineDown, pos);
  EXPECT_EQ(ownScrolls, 2);
  other.VertScrollBar()->SetExtScrollBar(bar.get());
  // Destroying the bar clears it from the grid that holds it, so no dangling reference is left.
  bar.reset();
  EXPECT_EQ(other.VertScrollBar()->ExtScrollBar(), nullptr);
}

TEST_F(ThreeColumns, TitleDefaultsAssignOnlyWhatTheTargetHasSet) {
  TDBGridEh source(nullptr);
  source.ColumnDefValues()->Title()->SetAlignment(taRightJustify);
  source.ColumnDefValues()->Title()->SetColor(clRed);
  source.ColumnDefValues()->Title()->SetTitleButton(true);
  source.ColumnDefValues()->SetAutoDropDown(true);
  source.ColumnDefValues()->SetLayout(tlBottom);
  TColumnTitleDefValuesEh* title = Grid->ColumnDefValues()->Title();
  title->SetColor(clBlue);  // set here: takes the source's
  // Alignment was set in the source but not here, so it stays at its default; colour was set here,
  // so it takes the source's red.
  Grid->ColumnDefValues()->Assign(source.ColumnDefValues());
  EXPECT_EQ(title->Alignment(), taLeftJustify);  // not set here: keeps its default
  EXPECT_EQ(title->Color(), clRed);
  EXPECT_TRUE(title->TitleButton());
  EXPECT_TRUE(Grid->ColumnDefValues()->AutoDropDown());
  EXPECT_EQ(Grid->ColumnDefValues()->Layout(), tlTop);  // the layout is not copied
  // Columns follow the defaults until set.
  EXPECT_TRUE(Grid->Columns()->Items(0)->Title()->TitleButton());
  EXPECT_EQ(Grid->Columns()->Items(0)->Title()->Color(), clRed);
  // An unset title colour follows the grid's fixed colour.
  EXPECT_EQ(title->DefaultColor(), Grid->FixedColor());
}

TEST_F(ThreeColumns, DropDownBoxWithoutALookupOwner) {
  TColumnDropDownBoxEh* box = Grid->Columns()->Items(0)->DropDownBox();
  // A fresh box auto-fits its widths, shows 7 rows and has no column collection.
  EXPECT_TRUE(box->AutoFitColWidths());
  EXPECT_EQ(box->Rows(), 7);
  EXPECT_EQ(box->Columns(), nullptr);
  box->SetOptions({dlgColLinesEh});
  // Options set on this box do not take; it still reports an empty set.
  EXPECT_TRUE(box->Options().Empty());
  TTable t;
  box->SetListSource(t.Source);
  box->SetSizable(true);
  TColumnDropDownBoxEh copy(nullptr);
  copy.Assign(box);
  EXPECT_EQ(copy.ListSource(), t.Source);
  EXPECT_TRUE(copy.Sizable());
  // The copy takes the list source and sizing, but its special row has no owner.
  EXPECT_EQ(copy.SpecRow()->Owner(), nullptr);
}

TEST_F(GridTest, StartUpIsCountedAndBuildsTheSharedResources) {
  DBGridEhStartUp();  // a second start (the fixture made the first)
  DBGridEhShutDown();
  // Start-up is counted: a second start followed by one shut-down leaves the unit started.
  ASSERT_TRUE(DBGridEhStarted());
  ASSERT_NE(DBGridEhIndicators(), nullptr);
  EXPECT_EQ(DBGridEhIndicators()->Count(), 7);
  EXPECT_EQ(DBGridEhSortMarkerImages()->Count(), 2);
  EXPECT_EQ(SortIndexFont()->Name(), "Arial");
  // The sort index font height is derived from the marker image height: one minus that height.
  EXPECT_EQ(SortIndexFont()->Height(), 1 - DBGridEhSortMarkerImages()->Height());
  EXPECT_NE(CF_VCLDBIF(), 0u);
  EXPECT_NE(CF_CSV(), CF_VCLDBIF());
  EXPECT_EQ(DBGridEhShortCuts().PreviousRecordValue, ShortCut(222, {ssCtrl}));
  EXPECT_EQ(DBGridEhShortCuts().SearchPrior, ShortCut(VK_RETURN, {ssCtrl, ssShift}));
  EXPECT_EQ(DBGridEhIncSearchTimeOut(), 1500);
  EXPECT_EQ(DBGridEhIncSearchBackColor(), 65535);
  EXPECT_NE(DBGridEhColCellParams(), nullptr);
  EXPECT_NE(FindPropertyInterceptorEh(typeid(TColumnEh)), nullptr);
}

TEST_F(GridTest, TheDataServiceHandsSortingToTheDataSetsFeatures) {
  struct TFeatures : TDatasetFeaturesEh {
    int Sorts = 0, Filters = 0;
    void ApplySorting(TCustomDBGridEh*, TDataSet*, bool) override { ++Sorts; }
    void ApplyFilter(TCustomDBGridEh*, TDataSet*, bool) override { ++Filters; }
  } features;
  TTable t;
  AddField<TStringField>(t.M, "A", 5);
  t.M->Open();
  TDBGridEh g(nullptr);
  g.SetDataSource(t.Source);
  TDBGridEhDataService* service = DBGridEhDataService();
  // With no features registered for the data set's class, this call does nothing and raises no
  // error.
  service->ApplySorting(&g);  // nothing registered: nothing happens
  RegisterDatasetFeaturesEh("TDataSet", &features);
  service->ApplySorting(&g);
  service->ApplyFilter(&g);
  EXPECT_EQ(features.Sorts, 1);
  EXPECT_EQ(features.Filters, 1);
  // Moving records with a null target reports that nothing was moved.
  EXPECT_FALSE(service->ApplyMoveRecords(&g, nullptr, 1, 0, true));
  int handled = 0;
  service->OnApplySorting = [&](TObject*, TCustomDBGridEh*) { ++handled; };
  g.SetOptionsEh(g.OptionsEh() << dghAutoSortMarking);
  g.Columns()->Items(0)->Title()->SetSortMarker(smUpEh);
  // With OnApplySorting set, the handler runs instead of the features, so Sorts stays at 1.
  service->ApplySorting(&g);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(features.Sorts, 1);
  service->OnApplySorting = nullptr;
  // Registering null removes the entry, so later tests start with nothing registered.
  RegisterDatasetFeaturesEh("TDataSet", nullptr);
}

namespace {
// A subclass with no registration of its own, so the lookup has to walk up to an ancestor.
class TKeptTable : public TmemDs {
 public:
  using TmemDs::TmemDs;
};
}  // namespace

TEST_F(GridTest, TheNearestRegisteredAncestorGivesTheFeatures) {
  TDatasetFeaturesEh base, memory;
  RegisterDatasetFeaturesEh("TDataSet", &base);
  // Class names are matched without regard to case, so "tmemds" registers for TmemDs.
  RegisterDatasetFeaturesEh("tmemds", &memory);
  TKeptTable kept(nullptr);
  EXPECT_EQ(GetDatasetFeaturesForDataSet(&kept), &memory) << "the nearer class, found whatever its case";
  TmemDs plain(nullptr);
  EXPECT_EQ(GetDatasetFeaturesForDataSet(&plain), &memory);
  // Removing the TmemDs entry, named here in capitals, makes the lookup fall back to TDataSet;
  // removing that too leaves nothing.
  RegisterDatasetFeaturesEh("TMEMDS", nullptr);
  EXPECT_EQ(GetDatasetFeaturesForDataSet(&kept), &base);
  RegisterDatasetFeaturesEh("TDataSet", nullptr);
  EXPECT_EQ(GetDatasetFeaturesForDataSet(&kept), nullptr);
}

namespace {
// Counts destructor runs, so the test can tell which registered objects the unit freed.
int FreedFeatures = 0;
struct TCountedFeatures : TDatasetFeaturesEh {
  ~TCountedFeatures() override { ++FreedFeatures; }
};
}  // namespace

TEST_F(GridTest, FeaturesLeftRegisteredAreFreedWhenTheGridUnitStops) {
  FreedFeatures = 0;
  // A heap object left registered is owned by the registry and is freed when the unit shuts down.
  RegisterDatasetFeaturesEh("TDataSet", new TCountedFeatures);
  TCountedFeatures kept;
  RegisterDatasetFeaturesEh("TmemDs", &kept);
  RegisterDatasetFeaturesEh("TmemDs", nullptr);  // taken back: the caller's again
  DBGridEhShutDown();
  ASSERT_FALSE(DBGridEhStarted());
  // Only the heap object is freed: the stack object was taken back before the shut-down.
  EXPECT_EQ(FreedFeatures, 1);
  TmemDs ds(nullptr);
  EXPECT_EQ(GetDatasetFeaturesForDataSet(&ds), nullptr);
  // Restarts the unit so that it is left started, as the fixture's start-up set it.
  DBGridEhStartUp();
}
