// The lookup grid offscreen over in-memory lists: its row count, the special row standing for a key
// the list lacks and taking the place above the first record, the incremental search with its
// pause, lookup mode taking everything from a lookup field, the key written to the data field.
#include <gtest/gtest.h>

#include <memory>

#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/DBLookupGridsEh.h"
#include "grid/tests/GridFixture.h"

using namespace gridtest;

namespace {

// A document-type list: ID and NAME.
struct TDocTypes : TTable {
  TDocTypes() {
    M->SetName("mtUL");
    AddField<TIntegerField>(M, "ID");
    AddField<TStringField>(M, "NAME", 40);
    M->Open();
    int id = 1;
    for (const char* name :
         {"Паспорт", "Военный билет", "Ивановская справка", "Иное удостоверение", "Свидетельство"})
      Add({{"ID", Variant(id++)}, {"NAME", Utf8ToAnsi(name)}});
  }
};

struct LookupGrid : GridTest {
  TDocTypes L;
  TForm* Form = nullptr;
  TDBLookupGridEh* Grid = nullptr;
  DWORD Now = 100000;
  TTickSource OldTicks;

  void SetUp() override {
    GridTest::SetUp();
    OldTicks = SetTickSource([this] { return Now; });
    Form = new TForm(nullptr);
    Form->SetBounds(50, 50, 400, 300);
    Grid = new TDBLookupGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(10, 10, 250, 150);
    Grid->SetListSource(L.Source);
    Grid->SetKeyField("ID");
    Grid->SetListField("NAME");
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete Form;
    SetTickSource(OldTicks);
    GridTest::TearDown();
  }
  void Key(Word key) {
    Grid->SetFocus();
    KeyClick(key);
    Application->ProcessMessages();
  }
  void Type(char c) {
    Grid->SetFocus();
    KeyClick(static_cast<Word>(c), {}, std::string_view(&c, 1));
    Application->ProcessMessages();
  }
  std::string Shown() { return AnsiToUtf8(Grid->DisplayText()); }
};

}  // namespace

TEST_F(LookupGrid, RowCountIsKeptWithinOneToAHundred) {
  Grid->SetRowCount(0);
  EXPECT_EQ(Grid->RowCount(), 1);
  Grid->SetRowCount(500);
  EXPECT_EQ(Grid->RowCount(), 100);
  Grid->SetRowCount(4);
  EXPECT_EQ(Grid->RowCount(), 4);
  // The height fits the rows exactly; a height asked for gives the rows that fit.
  const int h = Grid->Height();
  Grid->SetHeight(h + Grid->DataRowHeight() / 2);
  EXPECT_EQ(Grid->RowCount(), 4);
  EXPECT_EQ(Grid->Height(), h);
  Grid->SetHeight(1);
  EXPECT_EQ(Grid->RowCount(), 1);
  // The special row takes a row's height above the records: the records still fill the rows.
  Grid->SpecRow()->SetVisible(true);
  Grid->SetRowCount(3);
  Application->ProcessMessages();
  EXPECT_EQ(Grid->RowCount(), 3);
  EXPECT_EQ(Grid->DataLink()->RecordCount(), 3);
}

TEST_F(LookupGrid, TheKeyShowsItsRecordOrTheSpecialRow) {
  ASSERT_TRUE(Grid->ListActive());
  EXPECT_EQ(Grid->DisplayField(), L.F("NAME"));
  Grid->SetKeyValue(Variant(2));
  EXPECT_EQ(Shown(), "Военный билет");
  EXPECT_EQ(L.M->RecNo(), 2);
  // A key the list lacks shows nothing without a special row.
  Grid->SetKeyValue(Variant(99));
  EXPECT_EQ(Shown(), "");
  // With a visible special row that stands for keys not in the list, it is selected.
  Grid->SpecRow()->SetCellsText("<нет>"_a);
  Grid->SpecRow()->SetVisible(true);
  EXPECT_TRUE(Grid->SpecRowSelected());
  EXPECT_EQ(Shown(), "<нет>");
  EXPECT_EQ(Grid->TitleRowCount(), 1);  // it is the grid's fixed row above the records
  Grid->SetKeyValue(Variant(3));
  EXPECT_FALSE(Grid->SpecRowSelected());
  // Without ShowIfNotInKeyList only its own value selects it.
  Grid->SpecRow()->SetShowIfNotInKeyList(false);
  Grid->SetKeyValue(Variant(77));
  EXPECT_FALSE(Grid->SpecRowSelected());
  Grid->SetKeyValue(Null());
  EXPECT_TRUE(Grid->SpecRowSelected());  // the special row's value is Null
}

TEST_F(LookupGrid, UpFromTheFirstRecordSelectsTheSpecialRowAndDownComesBack) {
  Grid->SpecRow()->SetVisible(true);
  Grid->SetKeyValue(Variant(2));
  Key(VK_UP);
  EXPECT_EQ(Grid->KeyValue(), Variant(1));
  Key(VK_UP);
  EXPECT_TRUE(Grid->SpecRowSelected());
  EXPECT_TRUE(VarIsNull(Grid->KeyValue()));
  Key(VK_UP);  // stays
  EXPECT_TRUE(Grid->SpecRowSelected());
  Key(VK_DOWN);
  EXPECT_FALSE(Grid->SpecRowSelected());
  EXPECT_EQ(Grid->KeyValue(), Variant(1));
  Key(VK_END);
  EXPECT_EQ(Grid->KeyValue(), Variant(5));
  Key(VK_HOME);
  EXPECT_EQ(Grid->KeyValue(), Variant(1));
  // Without a special row Up on the first record stays there.
  Grid->SpecRow()->SetVisible(false);
  Key(VK_UP);
  EXPECT_EQ(Grid->KeyValue(), Variant(1));
  // Nothing chosen yet: Down chooses the row the list stands on.
  Grid->SetKeyValue(Null());
  Key(VK_DOWN);
  EXPECT_EQ(Grid->KeyValue(), Variant(1));
}

TEST_F(LookupGrid, TypedLettersSearchTheDisplayedFieldUntilAPause) {
  Type('\xc8');  // И
  Now += 100;
  Type('\xe2');  // в
  EXPECT_EQ(Shown(), "Ивановская справка");
  EXPECT_EQ(AnsiToUtf8(Grid->SearchText()), "Ив");
  Now += 100;
  Type('q');  // no name goes on so: the search keeps its text
  EXPECT_EQ(AnsiToUtf8(Grid->SearchText()), "Ив");
  EXPECT_EQ(Grid->KeyValue(), Variant(3));
  Now += 2001;
  Type('\xf1');  // с, after the pause: a new search
  EXPECT_EQ(Shown(), "Свидетельство");
  EXPECT_EQ(AnsiToUtf8(Grid->SearchText()), "с");
}

TEST_F(LookupGrid, ALookupFieldGivesTheListAndRefusesKeyFieldAndListSource) {
  TTable R;
  AddField<TIntegerField>(R.M, "TDOC");
  auto* ltdoc = AddField<TStringField>(R.M, "LTDOC", 100);
  ltdoc->SetFieldKind(fkLookup);
  ltdoc->SetKeyFields("TDOC");
  ltdoc->SetLookupDataSet(L.M);
  ltdoc->SetLookupKeyFields("ID");
  ltdoc->SetLookupResultField("NAME");
  R.M->Open();
  R.Add({{"TDOC", Variant(4)}});
  R.Add({{"TDOC", Variant(5)}});
  R.M->First();

  auto* g = new TDBLookupGridEh(Form);
  g->SetParent(Form);
  g->SetDataSource(R.Source);
  g->SetDataField("LTDOC");
  EXPECT_TRUE(g->LookupMode());
  EXPECT_EQ(g->KeyField(), "");
  EXPECT_EQ(g->ListSource(), nullptr);
  EXPECT_EQ(g->ListDataSet(), L.M);
  EXPECT_EQ(g->DisplayField(), L.F("NAME"));
  EXPECT_EQ(g->KeyValue(), Variant(4));
  EXPECT_EQ(AnsiToUtf8(g->DisplayText()), "Иное удостоверение");
  // The record moves: the key follows.
  R.M->Next();
  EXPECT_EQ(g->KeyValue(), Variant(5));

  try {
    g->SetKeyField("NAME");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.Message()), "Property already defined by lookup field");
  }
  EXPECT_THROW(g->SetListSource(L.Source), EDatabaseError);
  EXPECT_EQ(g->KeyField(), "");
  EXPECT_EQ(g->ListDataSet(), L.M);

  // Choosing a row writes the key into the record's key field.
  g->SetFocus();
  KeyClick(VK_UP);
  Application->ProcessMessages();
  EXPECT_EQ(R.F("TDOC")->AsInteger(), 4);
  EXPECT_EQ(g->KeyValue(), Variant(4));
  // A data field the data set lacks.
  EXPECT_THROW(g->SetDataField("NOPE"), EDatabaseError);
}

TEST_F(LookupGrid, TheListMayNotHangOnTheDataSourceItself) {
  auto* g = new TDBLookupGridEh(Form);
  g->SetListSource(L.Source);
  g->SetKeyField("ID");
  try {
    g->SetDataSource(L.Source);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.Message()), "Circular datalinks are not allowed");
  }
  EXPECT_EQ(g->DataSource(), nullptr);  // refused: nothing changed
}

TEST_F(LookupGrid, DraggingBeyondTheRowsScrollsByTheTimerNeverFasterThanTenMs) {
  Grid->SetRowCount(3);
  Grid->SetKeyValue(Variant(1));
  Application->ProcessMessages();
  const TRect first = Grid->CellRect(Grid->IndicatorOffset(), Grid->TitleOffset());
  const TRect last = Grid->CellRect(Grid->IndicatorOffset(), Grid->TitleOffset() + 2);
  MouseInput(Grid, miDown, mbLeft, Point(first.Left + 5, first.Top + 2), {ssLeft});
  Application->ProcessMessages();
  EXPECT_EQ(Grid->KeyValue(), Variant(1));
  // Dragged within the rows: the row under the mouse.
  MouseInput(Grid, miMove, mbLeft, Point(last.Left + 5, last.Top + 2), {ssLeft});
  EXPECT_EQ(Grid->KeyValue(), Variant(3));
  // 5 pixels below the rows: 200 - 15 * 5 ms; 13 pixels: 5 ms would starve the painting, so 10.
  const int bottom = last.Bottom + Grid->RowLineHeight();
  MouseInput(Grid, miMove, mbLeft, Point(last.Left + 5, bottom + 4), {ssLeft});
  EXPECT_EQ(Grid->ScrollTimerInterval(), 125);
  MouseInput(Grid, miMove, mbLeft, Point(last.Left + 5, bottom + 12), {ssLeft});
  EXPECT_EQ(Grid->ScrollTimerInterval(), 10);
  Grid->Perform(WM_TIMER, 1, 0);  // one tick: one record on
  EXPECT_EQ(Grid->KeyValue(), Variant(4));
  MouseInput(Grid, miUp, mbLeft, Point(last.Left + 5, bottom + 12));
  EXPECT_EQ(Grid->ScrollTimerInterval(), -1);
}

TEST_F(LookupGrid, TheKeysRowIsHighlightedEvenWhenTheListStandsElsewhere) {
  Grid->SetRowCount(5);
  Grid->SpecRow()->SetCellsText("<нет>"_a);
  Grid->SpecRow()->SetVisible(true);
  Grid->SetKeyValue(Variant(2));
  Application->ProcessMessages();
  auto highlighted = [&](int dataRow) {
    TBitmap b;
    b.SetSize(Grid->Width(), Grid->Height());
    Grid->PaintTo(b.Canvas(), 0, 0);
    const TRect r = Grid->CellRect(Grid->IndicatorOffset(), Grid->TitleOffset() + dataRow);
    int n = 0;
    for (int x = r.Left; x < r.Right; ++x)
      n += ColorToRGB(b.Canvas()->Pixels(x, r.Top + 1)) == ColorToRGB(clHighlight);
    return n > (r.Right - r.Left) / 2;
  };
  EXPECT_TRUE(highlighted(1));
  EXPECT_FALSE(highlighted(0));
  // The special row chosen: no record is.
  Grid->SetKeyValue(Null());
  ASSERT_TRUE(Grid->SpecRowSelected());
  EXPECT_FALSE(highlighted(0));
  EXPECT_FALSE(highlighted(1));
}
