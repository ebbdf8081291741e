// Columns and titles over an in-memory table: sort marking, the text of key and pick lists, check
// boxes from key lists, width limits, stepping values, default columns writing to their fields,
// the collection's updates and the data link's field map and moves.
#include "controls/EditButtonsEh.h"
#include "controls/ToolCtrlsEh.h"
#include "framework/ui/WinApi.h"
#include "grid/tests/GridFixture.h"

using namespace gridtest;

namespace {
struct Columns3 : GridTest {
  TTable T;
  std::unique_ptr<TGridOver> G;
  TColumnEh *A = nullptr, *B = nullptr, *C = nullptr;
  void SetUp() override {
    GridTest::SetUp();
    AddField<TStringField>(T.M, "A", 10);
    AddField<TIntegerField>(T.M, "N");
    AddField<TStringField>(T.M, "S", 10);
    T.M->Open();
    G = std::make_unique<TGridOver>(T);
    A = G->AddColumn("A");
    B = G->AddColumn("N");
    C = G->AddColumn("S");
  }
  TDBGridEh& Grid() { return *G->Grid; }
  std::vector<TColumnEh*> Marked() {
    std::vector<TColumnEh*> out;
    for (int i = 0; i < Grid().SortMarkedColumns()->Count(); ++i) out.push_back(Grid().SortMarkedColumns()->Items(i));
    return out;
  }
};
}  // namespace

TEST_F(Columns3, SingleSortMarkingKeepsOneMarkedColumn) {
  A->Title()->SetSortMarker(smUpEh);
  B->Title()->SetSortMarker(smDownEh);
  EXPECT_EQ(A->Title()->SortMarker(), smNoneEh);
  EXPECT_EQ(A->Title()->SortIndex(), 0);
  EXPECT_EQ(B->Title()->SortIndex(), 1);
  EXPECT_EQ(Marked(), std::vector<TColumnEh*>{B});
  B->Title()->SetSortMarker(smNoneEh);
  EXPECT_EQ(B->Title()->SortIndex(), 0);
  EXPECT_TRUE(Marked().empty());
}

TEST_F(Columns3, MultiSortMarkingNumbersInMarkingOrder) {
  Grid().SetOptionsEh(Grid().OptionsEh() << dghMultiSortMarking);
  A->Title()->SetSortMarker(smUpEh);
  B->Title()->SetSortMarker(smUpEh);
  C->Title()->SetSortMarker(smDownEh);
  EXPECT_EQ(C->Title()->SortIndex(), 3);
  B->Title()->SetSortMarker(smNoneEh);
  EXPECT_EQ(A->Title()->SortIndex(), 1);
  EXPECT_EQ(B->Title()->SortIndex(), 0);
  EXPECT_EQ(C->Title()->SortIndex(), 2);
  EXPECT_EQ(Marked(), (std::vector<TColumnEh*>{A, C}));
  C->Title()->SetSortMarker(smUpEh);  // down to up keeps the numbering
  EXPECT_EQ(C->Title()->SortIndex(), 2);

  // SortIndex exchanges places with the column holding the index, and only with one.
  C->Title()->SetSortIndex(1);
  EXPECT_EQ(C->Title()->SortIndex(), 1);
  EXPECT_EQ(A->Title()->SortIndex(), 2);
  EXPECT_EQ(Marked(), (std::vector<TColumnEh*>{C, A}));
  A->Title()->SetSortIndex(3);
  EXPECT_EQ(A->Title()->SortIndex(), 2);
  A->Title()->SetSortIndex(-5);  // taken as 0: no partner
  EXPECT_EQ(A->Title()->SortIndex(), 2);
  B->Title()->SetSortIndex(1);  // a title without a marker ignores it
  EXPECT_EQ(B->Title()->SortIndex(), 0);

  // Loading stores what comes without renumbering.
  Grid().Columns()->BeginUpdate();
  B->Title()->SetSortIndex(7);
  B->Title()->SetSortMarker(smDownEh);
  Grid().Columns()->EndUpdate();
  EXPECT_EQ(B->Title()->SortIndex(), 7);

  // Dropping multi-marking keeps the first marked column's marker only.
  Grid().SetOptionsEh(Grid().OptionsEh() >> dghMultiSortMarking);
  EXPECT_EQ(C->Title()->SortMarker(), smUpEh);
  EXPECT_EQ(A->Title()->SortMarker(), smNoneEh);
}

TEST_F(Columns3, CycleOfTheSortMarker) {
  A->Title()->CycleSortMarker(false);
  EXPECT_EQ(A->Title()->SortMarker(), smUpEh);
  A->Title()->CycleSortMarker(false);
  EXPECT_EQ(A->Title()->SortMarker(), smDownEh);
  A->Title()->CycleSortMarker(false);
  EXPECT_EQ(A->Title()->SortMarker(), smUpEh);
  Grid().SetOptionsEh(Grid().OptionsEh() << dghMultiSortMarking);
  B->Title()->CycleSortMarker(true);
  EXPECT_EQ(A->Title()->SortMarker(), smUpEh);
  B->Title()->CycleSortMarker(true);
  B->Title()->CycleSortMarker(true);
  EXPECT_EQ(B->Title()->SortMarker(), smNoneEh);
}

TEST_F(Columns3, TitleDefaultsFollowTheFieldAndTheGrid) {
  EXPECT_EQ(B->Title()->Caption(), "N");
  T.F("N")->SetDisplayLabel("Number");
  EXPECT_EQ(B->Title()->Caption(), "Number");
  TColumnEh* free = Grid().Columns()->Add();
  free->SetFieldName("NOPE");
  EXPECT_EQ(free->Title()->Caption(), "NOPE");
  EXPECT_EQ(free->Field(), nullptr);

  EXPECT_EQ(A->Title()->Alignment(), taLeftJustify);
  Grid().SetUseMultiTitle(true);
  EXPECT_EQ(A->Title()->Alignment(), taCenter);
  A->Title()->SetAlignment(taCenter);  // equal to the default, still marked as set
  EXPECT_TRUE(A->AssignedValues().Contains(cvTitleAlignment));
  EXPECT_FALSE(A->Title()->IsAlignmentStored());
  Grid().TitleFont()->SetHeight(-20);
  EXPECT_EQ(A->Title()->Font()->Height(), -20);
  EXPECT_FALSE(A->AssignedValues().Contains(cvTitleFont));
  A->Title()->Font()->SetHeight(-9);
  Grid().TitleFont()->SetHeight(-30);
  EXPECT_EQ(A->Title()->Font()->Height(), -9);
  A->Title()->RestoreDefaults();
  EXPECT_EQ(A->Title()->Font()->Height(), -30);
  EXPECT_FALSE(A->AssignedValues().Contains(cvTitleAlignment));
}

TEST_F(Columns3, KeyAndPickListTexts) {
  T.Add({{"N", Variant(3)}});
  B->KeyList()->Add("1");
  B->KeyList()->Add("2");
  B->PickList()->Add("Yes");
  B->PickList()->Add("No");
  B->SetNotInKeyListIndex(1);
  EXPECT_EQ(B->GetColumnType(), cckKeyPickList);
  EXPECT_EQ(B->DisplayText(), "No");
  B->SetNotInKeyListIndex(-1);
  EXPECT_EQ(B->DisplayText(), "");
  T.M->Edit();
  T.F("N")->SetAsInteger(2);
  T.M->Post();
  EXPECT_EQ(B->DisplayText(), "No");
  EXPECT_EQ(B->GetImageIndex(), 1);
  B->SetKeyList(nullptr);
  EXPECT_EQ(B->GetColumnType(), cckPickList);
  B->SetDisplayFormat("0.00");
  B->SetPickList(nullptr);
  EXPECT_EQ(B->DisplayText(), "2.00");
}

TEST_F(Columns3, CheckBoxesFromKeyLines) {
  T.Add({{"S", Variant("1")}});
  C->SetCheckboxes(true);
  C->KeyList()->Add("Y;1");
  C->KeyList()->Add("N;0");
  EXPECT_EQ(C->GetColumnType(), cckCheckBox);
  EXPECT_EQ(C->CheckboxState(), cbChecked);
  auto set = [&](const char* s) {
    T.M->Edit();
    T.F("S")->SetAsString(s);
    T.M->Post();
  };
  set("N");
  EXPECT_EQ(C->CheckboxState(), cbUnchecked);
  set("x");
  EXPECT_EQ(C->CheckboxState(), cbGrayed);
  // Writing a state writes the first value of its line.
  T.M->Edit();
  C->SetCheckboxState(cbChecked);
  EXPECT_EQ(T.F("S")->AsString(), "Y");
  C->SetCheckboxState(cbUnchecked);
  EXPECT_EQ(T.F("S")->AsString(), "N");
  T.M->Cancel();
}

TEST_F(Columns3, WidthLimitsAndTheWidthRule) {
  A->SetMaxWidth(300);
  A->SetMinWidth(400);
  A->SetWidth(500);
  EXPECT_EQ(A->Width(), 400);  // the minimum wins
  EXPECT_EQ(A->LimitWidth(10), 400);
  B->SetMaxWidth(50);
  B->SetWidth(80);
  EXPECT_EQ(B->Width(), 50);
  B->SetWidth(-1);  // ignored
  EXPECT_EQ(B->Width(), 50);
  TColumnEh* loose = Grid().Columns()->Add();
  EXPECT_EQ(loose->Width(), Grid().DefaultColWidth());
  EXPECT_FALSE(loose->AssignedValues().Contains(cvWidth));
}

TEST_F(Columns3, SteppingGoesByTheSignOfTheIncrement) {
  T.Add({{"A", Variant("b")}, {"N", Variant(5)}, {"S", Variant("0")}});
  A->PickList()->Add("a");
  A->PickList()->Add("b");
  A->PickList()->Add("c");
  // A step between 0 and 1 goes forward, as a step of 1 does.
  A->SetNextFieldValue(0.5);
  EXPECT_EQ(T.F("A")->AsString(), "c");
  A->SetNextFieldValue(1);
  EXPECT_EQ(T.F("A")->AsString(), "a");  // wraps
  A->SetNextFieldValue(-0.5);
  EXPECT_EQ(T.F("A")->AsString(), "c");
  A->SetNextFieldValue(0);
  EXPECT_EQ(T.F("A")->AsString(), "c");
  B->SetNextFieldValue(2);
  EXPECT_EQ(T.F("N")->AsInteger(), 7);
  C->SetCheckboxes(true);
  C->KeyList()->Add("1");
  C->KeyList()->Add("0");
  C->SetNextFieldValue(-1);  // anything but checked becomes checked
  EXPECT_EQ(T.F("S")->AsString(), "1");
  EXPECT_EQ(T.M->State(), dsEdit);
  T.M->Post();
  // A read-only grid steps nothing.
  Grid().SetReadOnly(true);
  B->SetNextFieldValue(1);
  EXPECT_EQ(T.F("N")->AsInteger(), 7);
  EXPECT_EQ(T.M->State(), dsBrowse);
}

TEST(GridColumnsAlone, DefaultColumnsWriteThroughToTheirFields) {
  Application->Initialize();
  DBGridEhStartUp();
  {
    TTable t;
    AddField<TStringField>(t.M, "NAME", 20);
    AddField<TIntegerField>(t.M, "AGE");
    t.M->Open();
    TDBGridEh grid(nullptr);
    grid.SetDataSource(t.Source);
    ASSERT_EQ(grid.Columns()->Count(), 2);
    EXPECT_FALSE(grid.Columns()->IsCustomized());
    TColumnEh* name = grid.Columns()->Items(0);
    EXPECT_FALSE(name->Stored());
    name->Title()->SetCaption("Имя"_a);
    name->SetAlignment(taRightJustify);
    name->SetReadOnly(true);
    EXPECT_EQ(t.F("NAME")->DisplayLabel(), "Имя"_a);
    EXPECT_FALSE(name->AssignedValues().Contains(cvTitleCaption));
    EXPECT_EQ(t.F("NAME")->Alignment(), taRightJustify);
    EXPECT_TRUE(t.F("NAME")->ReadOnly());
    // Columns made again from the fields show the values.
    grid.LayoutChanged();
    name = grid.Columns()->Items(0);
    EXPECT_EQ(name->Title()->Caption(), "Имя"_a);
    EXPECT_EQ(name->Alignment(), taRightJustify);
    EXPECT_TRUE(name->ReadOnly());
    // One stored column makes the columns the user's.
    grid.Columns()->Clear();
    EXPECT_FALSE(grid.Columns()->IsCustomized());
    grid.Columns()->Add()->SetFieldName("AGE");
    EXPECT_TRUE(grid.Columns()->IsCustomized());
  }
  DBGridEhShutDown();
}

TEST_F(Columns3, HidingTheCurrentColumnMovesToTheFirstVisible) {
  Grid().LayoutChanged();
  Grid().SetSelectedIndex(1);
  ASSERT_EQ(Grid().SelectedIndex(), 1);
  B->SetVisible(false);
  EXPECT_EQ(Grid().SelectedIndex(), 0);
  EXPECT_EQ(Grid().ColWidths(Grid().DataToRawColumn(1)), -1);
  A->SetVisible(false);
  C->SetVisible(false);
  EXPECT_EQ(Grid().SelectedIndex(), 2);  // none visible: it stays
  Grid().SetOptions(Grid().Options() >> dgColLines);
  EXPECT_EQ(Grid().ColWidths(Grid().DataToRawColumn(1)), 0);
}

TEST_F(Columns3, FittedWidthsScaleOnlyByAColumnThatHasAWidth) {
  Grid().SetOptions(Grid().Options() >> dgColLines);
  A->SetWidth(100);
  B->SetWidth(100);
  C->SetWidth(100);
  Grid().SetAutoFitColWidths(true);
  Grid().LayoutChanged();
  B->SetVisible(false);  // its grid width is now 0
  const int stored = B->StoredWidth();
  EXPECT_NO_THROW(B->SetWidth(120));
  EXPECT_EQ(B->StoredWidth(), stored);
  // A shown column scales its base by its new width against the grid's, and hands the
  // difference to the next column.
  A->SetStoredWidth(100);
  Grid().SetColWidths(1, 100);
  Grid().BeginUpdate();  // keep the layout from setting the grid width again
  A->SetWidth(150);
  Grid().EndUpdate();
  EXPECT_EQ(A->StoredWidth(), 150);
  EXPECT_EQ(B->StoredWidth(), stored - 50);
}

TEST_F(Columns3, FieldMapIsSparseForTheUsersColumns) {
  TGridDataLinkEh* link = Grid().DataLink();
  TColumnEh* missing = Grid().Columns()->Add();
  missing->SetFieldName("NOPE");
  Grid().LayoutChanged();
  ASSERT_EQ(link->FieldCount(), 4);
  EXPECT_EQ(link->Fields(0), T.F("A"));
  EXPECT_EQ(link->Fields(3), nullptr);
  EXPECT_FALSE(link->DefaultFields());
  link->ClearMapping();
  link->SetSparseMap(false);
  EXPECT_THROW(link->AddMapping("NOPE"), EDatabaseError);
  EXPECT_EQ(link->GetMappedField(99), nullptr);
}

TEST_F(Columns3, LinkMovesAndResets) {
  for (int i = 1; i <= 5; ++i) T.Add({{"N", Variant(i)}});
  T.M->First();
  TGridDataLinkEh* link = Grid().DataLink();
  // A page jump past the end goes through the plain move: it stops at the last record.
  EXPECT_EQ(link->MoveBy(10), 4);
  EXPECT_EQ(T.M->RecNo(), 5);

  T.M->Edit();
  T.F("N")->SetAsInteger(50);
  link->Modified();
  link->Reset();  // the editor's text is dropped; the data set keeps editing
  EXPECT_EQ(T.M->State(), dsEdit);
  EXPECT_FALSE(link->IsModified());
  link->Reset();  // nothing typed: the edit is cancelled
  EXPECT_EQ(T.M->State(), dsBrowse);
  EXPECT_EQ(T.F("N")->AsInteger(), 5);
}

TEST_F(Columns3, FocusControlSelectsTheFirstColumnOfTheField) {
  T.Add({{"N", Variant(1)}});
  G->AddColumn("N");
  Grid().LayoutChanged();
  T.F("N")->FocusControl();
  EXPECT_EQ(Grid().SelectedIndex(), 1);
  EXPECT_EQ(Grid().SelectedField(), T.F("N"));
}

TEST_F(Columns3, EditButtonsWidenTheButtonStripByTheVisibleOnes) {
  const int sys = GetSystemMetrics(SM_CXVSCROLL);
  A->SetButtonStyle(cbsEllipsis);
  TEditButtonEh* wide = A->EditButtons()->Add();
  EXPECT_TRUE(wide->Visible());  // the column's buttons show by default
  wide->SetWidth(30);
  A->EditButtons()->Add();  // the default width
  TEditButtonEh* hidden = A->EditButtons()->Add();
  hidden->SetVisible(false);
  EXPECT_EQ(A->EditButtonsWidth(), sys + 30 + sys);
  Grid().SetFlat(true);
  const int flat = FlatButtonWidth();
  // On a flat grid each button adds the pixel of its separator.
  EXPECT_EQ(A->EditButtonsWidth(), (flat + 1) + (30 + 1) + (flat + 1));

  // A copied column brings its buttons; deleting a column frees them with it.
  TColumnEh* copy = G->AddColumn("S");
  copy->Assign(A);
  ASSERT_EQ(copy->EditButtons()->Count(), 3);
  EXPECT_EQ(copy->EditButtons()->Items(0)->Width(), 30);
  EXPECT_FALSE(copy->EditButtons()->Items(2)->Visible());
  delete copy;
}

TEST_F(Columns3, AnAssignedCopyKeepsTheValuesItWasGiven) {
  ASSERT_FALSE(A->AlwaysShowEditButton());
  TColumnEh* copy = Grid().Columns()->Add();
  copy->Assign(A);
  Grid().ColumnDefValues()->SetAlwaysShowEditButton(true);
  EXPECT_TRUE(A->AlwaysShowEditButton()) << "the source follows the grid's default";
  EXPECT_FALSE(copy->AlwaysShowEditButton()) << "the copy keeps what it was given";
}
