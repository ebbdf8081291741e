// The selection model: column shift extensions, rectangles, select all, the allowed kinds, and
// the edit actions that a focused grid takes.
#include "framework/base/Services.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/StdActns.h"
#include "grid/tests/ExportFixture.h"

using namespace gridtest;

namespace {

class Selection : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    for (const char* f : {"A", "B", "C", "D", "E", "F"}) T.M->AddField(f, ftInteger);
    for (int r = 1; r <= 4; ++r) T.M->AddRecord({r, r, r, r, r, r});
    T.M->Open();
    for (const char* f : {"A", "B", "C", "D", "E", "F"}) T.AddColumn(f);
    T.Grid->SetOptions(T.Grid->Options() + TDBGridOptions{dgMultiSelect});
  }
  TColumnEh* Col(int i) const { return T.Grid->Columns()->Items(i); }
  TDBGridEhSelection* Sel() const { return T.Grid->Selection(); }
  std::string Selected() const {
    std::string s;
    for (int i = 0; i < Sel()->Columns()->Count(); ++i) s += Sel()->Columns()->Items(i)->FieldName();
    return s;
  }
  TBookmarkStr BookmarkOf(int recNo) {
    T.M->SetRecNo(recNo);
    return T.M->Bookmark();
  }
  TNullTable T;
};

}  // namespace

TEST_F(Selection, AShiftExtensionTurningBackUndoesOnlyItsOwnWork) {
  Sel()->Columns()->Select(Col(1), false);  // B
  Sel()->Columns()->InvertColumn(Col(2));   // B C, anchor C
  EXPECT_EQ(Selected(), "BC");
  Sel()->Columns()->SelectShift(Col(4));  // C..E
  EXPECT_EQ(Selected(), "BCDE");
  Sel()->Columns()->SelectShift(Col(0));  // past the anchor: D E go, A..C
  EXPECT_EQ(Selected(), "ABC");
  Sel()->Columns()->SelectShift(Col(3));  // back again: A goes, B stays (it was there before)
  EXPECT_EQ(Selected(), "BCD");
  Sel()->Columns()->SelectShift(Col(2));  // towards the anchor: D goes
  EXPECT_EQ(Selected(), "BC");
  EXPECT_EQ(Sel()->SelectionType(), gstColumns);
  // Deselecting from an anchor that is not selected removes, and turning back restores.
  Sel()->Columns()->InvertColumn(Col(2));  // B, anchor C unselected
  Sel()->Columns()->InvertColumn(Col(4));
  Sel()->Columns()->InvertColumn(Col(4));  // anchor E, unselected
  Sel()->Columns()->InvertColumn(Col(3));  // B D
  Sel()->Columns()->InvertColumn(Col(3));  // B, anchor D unselected
  Sel()->Columns()->SelectShift(Col(1));
  EXPECT_EQ(Selected(), "");
  EXPECT_EQ(Sel()->SelectionType(), gstNon);
  Sel()->Columns()->SelectShift(Col(5));
  EXPECT_EQ(Selected(), "B") << "B comes back, E..F were not selected";
  // Ctrl on the only selected column leaves nothing.
  Sel()->Columns()->Select(Col(0), false);
  Sel()->Columns()->InvertColumn(Col(0));
  EXPECT_EQ(Sel()->SelectionType(), gstNon);
  // A column that leaves the grid leaves the selection at the next refresh.
  Sel()->Columns()->Select(Col(5), false);
  Sel()->Columns()->InvertColumn(Col(1));
  delete Col(5);
  Sel()->Refresh();
  EXPECT_EQ(Selected(), "B");
}

TEST_F(Selection, RectanglesAndSelectAll) {
  const TBookmarkStr b2 = BookmarkOf(2), b3 = BookmarkOf(3), b4 = BookmarkOf(4);
  Sel()->Rect()->Select(1, b3, false);
  Sel()->Rect()->Select(1, b3, true);
  EXPECT_EQ(Sel()->SelectionType(), gstNon) << "one cell is no rectangle";
  Sel()->Rect()->Select(3, b2, true);
  ASSERT_EQ(Sel()->SelectionType(), gstRectangle);
  EXPECT_EQ(Sel()->Rect()->TopRow(), b2);
  EXPECT_EQ(Sel()->Rect()->BottomRow(), b3);
  EXPECT_EQ(Sel()->Rect()->LeftCol(), 1);
  EXPECT_EQ(Sel()->Rect()->RightCol(), 3);
  EXPECT_TRUE(Sel()->DataCellSelected(2, b2));
  EXPECT_FALSE(Sel()->DataCellSelected(2, b4));
  EXPECT_FALSE(Sel()->DataCellSelected(0, b3));
  // Selecting a column drops the rectangle.
  Sel()->Columns()->Select(Col(0), false);
  EXPECT_EQ(Sel()->SelectionType(), gstColumns);
  EXPECT_TRUE(Sel()->DataCellSelected(0, b4));
  int changes = 0;
  T.Grid->OnSelectionChanged = [&](TObject*) { ++changes; };
  Sel()->SelectAll();
  const int afterFirst = changes;
  EXPECT_GE(afterFirst, 1);
  Sel()->SelectAll();
  EXPECT_EQ(changes, afterFirst) << "already everything: no event";
  EXPECT_TRUE(Sel()->DataCellSelected(5, b4));
  // A rectangle's bounds without an open data set are an error.
  T.M->Close();
  EXPECT_EQ(Sel()->SelectionType(), gstNon) << "the link's switch clears the selection";
  EXPECT_THROW(Sel()->Rect()->BottomRow(), EInvalidGridOperation);
  EXPECT_THROW(Sel()->Rect()->CellSelected(1, b2), EInvalidGridOperation);
}

TEST_F(Selection, AllowedKindsAndWhatTheActionsMayDo) {
  Sel()->Columns()->Select(Col(0), false);
  T.Grid->SetAllowedSelections({gstRecordBookmarks, gstRectangle, gstAll});
  EXPECT_EQ(Sel()->SelectionType(), gstNon) << "a kind no longer allowed is cleared";
  EXPECT_TRUE(T.Grid->CanSelectType(gstRectangle));
  EXPECT_FALSE(T.Grid->CanSelectType(gstColumns));
  EXPECT_TRUE(T.Grid->CanSelectType(gstNon));
  T.Grid->SetOptions(T.Grid->Options() + TDBGridOptions{dgRowSelect});
  EXPECT_FALSE(T.Grid->CanSelectType(gstRectangle));
  EXPECT_TRUE(T.Grid->CanSelectType(gstRecordBookmarks));
  T.Grid->SetOptions(T.Grid->Options() - TDBGridOptions{dgMultiSelect, dgRowSelect});
  EXPECT_FALSE(T.Grid->CanSelectType(gstAll));

  EXPECT_FALSE(T.Grid->CanCopy());
  EXPECT_FALSE(T.Grid->CanDelete());
  Sel()->Rect()->Select(0, BookmarkOf(1), false);
  Sel()->Rect()->Select(1, BookmarkOf(2), true);
  T.Grid->SetAllowedOperations({alopDeleteEh});
  EXPECT_FALSE(T.Grid->CanDelete()) << "cells are cleared: that is an update";
  T.Grid->SetAllowedOperations({alopUpdateEh});
  EXPECT_TRUE(T.Grid->CanDelete());
  EXPECT_TRUE(T.Grid->CanCut());
  Sel()->SelectAll();
  EXPECT_FALSE(T.Grid->CanDelete()) << "records are deleted: that needs alopDeleteEh";
  EXPECT_TRUE(T.Grid->CanSelectAll());
  TMemoryClipboard clip;
  EXPECT_FALSE(T.Grid->CanPaste()) << "nothing on the clipboard";
  Clipboard()->SetAsText("1");
  EXPECT_TRUE(T.Grid->CanPaste());
  T.M->ReadOnlyData = true;
  EXPECT_FALSE(T.Grid->CanPaste());
}

TEST_F(Selection, EachEditActionRunsOnlyItsOwnBranch) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(50, 50, 400, 300);
  T.Grid->SetParent(form.get());
  T.Grid->SetBounds(0, 0, 380, 250);
  auto* list = new TActionList(form.get());
  auto* selectAll = new TEditSelectAll(form.get());
  selectAll->SetActionList(list);
  auto* del = new TEditDelete(form.get());
  del->SetActionList(list);
  form->Show();
  T.Grid->SetFocus();
  Application->ProcessMessages();
  ASSERT_TRUE(T.Grid->IsGridFocused());
  TScriptedMessageBoxes boxes;
  // Only deleting is allowed: Select All is not the grid's, and never deletes.
  T.Grid->SetEditActions({geaDeleteEh});
  T.Grid->SetAllowedOperations({alopDeleteEh});
  EXPECT_FALSE(selectAll->Execute());
  EXPECT_EQ(T.M->RecordCount(), 4);
  EXPECT_EQ(Sel()->SelectionType(), gstNon);
  list->UpdateActions();
  EXPECT_FALSE(del->Enabled()) << "nothing selected";
  // With Select All allowed too, it selects; Delete then asks and deletes.
  T.Grid->SetEditActions({geaDeleteEh, geaSelectAllEh});
  EXPECT_TRUE(selectAll->Execute());
  EXPECT_EQ(Sel()->SelectionType(), gstAll);
  EXPECT_EQ(T.M->RecordCount(), 4);
  boxes.Answer(mrOk);
  EXPECT_TRUE(del->Execute());
  EXPECT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(T.M->RecordCount(), 0);
  T.Grid->SetParent(nullptr);
}
