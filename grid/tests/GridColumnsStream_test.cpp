// The grid's columns in a component stream: the user's columns written and read into another
// grid come back with every setting kept; columns made from the fields are not written; and a
// damaged or cut stream raises EReadError and leaves the reading grid's columns as they were.
#include "framework/base/Filer.h"
#include "grid/DBGridEhColumns.h"
#include "grid/DBGridEhFooters.h"
#include "grid/DBGridEhTitle.h"
#include "grid/tests/GridFixture.h"

using namespace gridtest;

namespace {

// Each test gets a table with Name (a string of 20) and Amount (an integer) and one record; every
// grid made by NewGrid shares T.Source.
class ColumnsStream : public GridTest {
 protected:
  TTable T;
  void SetUp() override {
    GridTest::SetUp();
    AddField<TStringField>(T.M, "Name", 20);
    AddField<TIntegerField>(T.M, "Amount");
    T.M->Open();
    T.Add({{"Name", "a"}, {"Amount", 1}});
  }
  // The name goes into the written stream and into the reader's error messages ("Grid2.Columns");
  // the round-trip tests swap "Grid1" for "Grid2" in the bytes.
  std::unique_ptr<TDBGridEh> NewGrid(const char* name) {
    auto g = std::make_unique<TDBGridEh>(nullptr);
    g->SetName(name);
    g->SetDataSource(T.Source);
    return g;
  }
  // The user's columns, with most settings away from their defaults.
  void Customize(TDBGridEh* g) {
    TColumnEh* name = g->Columns()->Add();
    name->SetFieldName("Name");
    name->SetWidth(77);
    name->SetAlignment(taRightJustify);
    name->SetColor(clYellow);
    name->Font()->SetName("Courier New");
    name->Font()->SetStyle({fsBold, fsItalic});
    name->Font()->SetColor(clRed);
    name->Title()->SetCaption("Фамилия"_a);
    name->Title()->SetAlignment(taCenter);
    name->Title()->SetColor(clAqua);
    name->Title()->SetHint("the person");
    name->Title()->SetTitleButton(true);
    name->Title()->SetOrientation(tohVertical);
    name->Title()->Font()->SetHeight(-15);
    name->Title()->SetSortMarker(smUpEh);
    name->SetReadOnly(true);
    name->SetWordWrap(true);
    name->SetLayout(tlCenter);
    name->SetEndEllipsis(true);
    name->SetToolTips(true);
    name->SetDisplayFormat("#");
    name->SetEditMask("999;0;_");
    name->SetMinWidth(20);
    name->SetMaxWidth(300);
    name->SetAutoFitColWidth(false);
    name->SetTag(42);
    name->SetButtonStyle(cbsEllipsis);
    name->SetAlwaysShowEditButton(true);
    name->SetDropDownRows(12);
    name->SetDropDownWidth(250);
    name->SetHideDuplicates(true);
    name->SetImeMode(imClose);
    name->SetBiDiMode(bdRightToLeft);
    name->PickList()->SetText("один\r\nдва"_a);
    TColumnEh* amount = g->Columns()->Add();
    amount->SetFieldName("Amount");
    amount->SetVisible(false);
    amount->SetIncrement(0.25);
    amount->SetCheckboxes(true);
    amount->KeyList()->SetText("1\r\n0");
    amount->SetNotInKeyListIndex(2);
    amount->SetCanShowEditor(false);
    amount->SetShowImageAndText(true);
    amount->Title()->SetEndEllipsis(true);
    amount->Title()->SetImageIndex(3);
    amount->Footer()->SetValueType(fvtSum);
    amount->Footer()->SetDisplayFormat("#,##0.00");
    amount->Footer()->SetAlignment(taCenter);
    amount->Footer()->Font()->SetStyle({fsBold});
    TColumnFooterEh* row = amount->Footers()->Add();
    row->SetValueType(fvtStaticText);
    row->SetValue("Итого"_a);
    row->SetColor(clSilver);
    row->SetWordWrap(true);
    amount->Footers()->Add()->SetValueType(fvtCount);
  }
  // Writes g as the root component into a memory stream and returns its bytes. Given an ancestor,
  // the writer writes only what differs from that ancestor, which the field-made-columns test
  // relies on.
  static AnsiString Written(TDBGridEh* g, TDBGridEh* ancestor = nullptr) {
    TMemoryStream s;
    TWriter(s).WriteRootComponent(g, ancestor);
    return AnsiString(static_cast<const char*>(s.Memory()), s.Size());
  }
  // The stream is rewound to 0 after the copy; without that, the reader would start at the end of
  // the data.
  static void Read(TDBGridEh* g, const AnsiString& bytes) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    s.SetPosition(0);
    TReader(s).ReadRootComponent(g);
  }
};

TEST_F(ColumnsStream, StoredColumnsComeBackInAnotherGridWithEverySetting) {
  auto source = NewGrid("Grid1");
  Customize(source.get());
  const AnsiString bytes = Written(source.get());
  // The customized columns must be in the stream, or the checks below would only see defaults.
  ASSERT_NE(bytes.find("Columns"), AnsiString::npos);

  auto copy = NewGrid("Grid2");
  Read(copy.get(), bytes);
  ASSERT_EQ(copy->Columns()->Count(), 2);
  EXPECT_TRUE(copy->Columns()->IsCustomized());
  TColumnEh* name = copy->Columns()->Items(0);
  TColumnEh* amount = copy->Columns()->Items(1);
  EXPECT_EQ(name->FieldName(), "Name");
  EXPECT_EQ(name->Width(), 77);
  EXPECT_EQ(name->Alignment(), taRightJustify);
  EXPECT_EQ(name->Color(), clYellow);
  EXPECT_EQ(name->Font()->Name(), "Courier New");
  EXPECT_EQ(name->Font()->Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(name->Font()->Color(), clRed);
  EXPECT_EQ(name->Title()->Caption(), "Фамилия"_a);
  EXPECT_EQ(name->Title()->Alignment(), taCenter);
  EXPECT_EQ(name->Title()->Color(), clAqua);
  EXPECT_EQ(name->Title()->Hint(), "the person");
  EXPECT_TRUE(name->Title()->TitleButton());
  EXPECT_EQ(name->Title()->Orientation(), tohVertical);
  EXPECT_EQ(name->Title()->Font()->Height(), -15);
  EXPECT_EQ(name->Title()->SortMarker(), smUpEh);
  // Reading the sort marker back must also enter the column in the grid's list of sort-marked
  // columns.
  EXPECT_EQ(copy->SortMarkedColumns()->Count(), 1) << "the loaded grid knows its sort-marked column";
  EXPECT_TRUE(name->ReadOnly());
  EXPECT_TRUE(name->WordWrap());
  EXPECT_EQ(name->Layout(), tlCenter);
  EXPECT_TRUE(name->EndEllipsis());
  EXPECT_TRUE(name->ToolTips());
  EXPECT_EQ(name->DisplayFormat(), "#");
  EXPECT_EQ(name->EditMask(), "999;0;_");
  EXPECT_EQ(name->MinWidth(), 20);
  EXPECT_EQ(name->MaxWidth(), 300);
  EXPECT_FALSE(name->AutoFitColWidth());
  EXPECT_EQ(name->Tag(), 42);
  EXPECT_EQ(name->ButtonStyle(), cbsEllipsis);
  EXPECT_TRUE(name->AlwaysShowEditButton());
  EXPECT_EQ(name->DropDownRows(), 12u);
  EXPECT_EQ(name->DropDownWidth(), 250);
  EXPECT_TRUE(name->HideDuplicates());
  EXPECT_EQ(name->ImeMode(), imClose);
  EXPECT_EQ(name->BiDiMode(), bdRightToLeft);
  // A string list read back ends every line with "\r\n", so the text set without a final break
  // comes back with one.
  EXPECT_EQ(name->PickList()->Text(), "один\r\nдва\r\n"_a);
  EXPECT_EQ(amount->FieldName(), "Amount");
  EXPECT_FALSE(amount->Visible());
  EXPECT_EQ(amount->Increment(), 0.25);
  EXPECT_TRUE(amount->Checkboxes());
  EXPECT_EQ(amount->KeyList()->Text(), "1\r\n0\r\n");
  EXPECT_EQ(amount->NotInKeyListIndex(), 2);
  EXPECT_FALSE(amount->CanShowEditor());
  EXPECT_TRUE(amount->ShowImageAndText());
  EXPECT_TRUE(amount->Title()->EndEllipsis());
  EXPECT_EQ(amount->Title()->ImageIndex(), 3);
  EXPECT_EQ(amount->Footer()->ValueType(), fvtSum);
  EXPECT_EQ(amount->Footer()->DisplayFormat(), "#,##0.00");
  EXPECT_EQ(amount->Footer()->Alignment(), taCenter);
  EXPECT_EQ(amount->Footer()->Font()->Style(), TFontStyles{fsBold});
  ASSERT_EQ(amount->Footers()->Count(), 2);
  EXPECT_EQ(amount->Footers()->Items(0)->ValueType(), fvtStaticText);
  EXPECT_EQ(amount->Footers()->Items(0)->Value(), "Итого"_a);
  EXPECT_EQ(amount->Footers()->Items(0)->Color(), clSilver);
  EXPECT_TRUE(amount->Footers()->Items(0)->WordWrap());
  EXPECT_EQ(amount->Footers()->Items(1)->ValueType(), fvtCount);
  // Beyond the values, both columns must mark the same settings as assigned.
  EXPECT_EQ(copy->Columns()->Items(0)->AssignedValues(), source->Columns()->Items(0)->AssignedValues());
  EXPECT_EQ(copy->Columns()->Items(1)->AssignedValues(), source->Columns()->Items(1)->AssignedValues());

  // Written again, the copy gives the same bytes (the grid's name aside): nothing was lost or
  // made up on the way.
  auto again = Written(copy.get());
  // Only the first "Grid1" is replaced, and both names are five characters long, so every other
  // byte keeps its place; the grid's name is expected to be the first such text in the stream.
  const AnsiString renamed = bytes.substr(0, bytes.find("Grid1")) + "Grid2" + bytes.substr(bytes.find("Grid1") + 5);
  EXPECT_EQ(again, renamed);
}

TEST_F(ColumnsStream, ColumnsMadeFromTheFieldsAreNotWritten) {
  auto made = NewGrid("Grid1");
  // With a data source and no user columns, the grid makes one column for each of the two fields.
  ASSERT_EQ(made->Columns()->Count(), 2) << "the grid made its columns from the fields";
  EXPECT_FALSE(made->Columns()->IsCustomized());
  EXPECT_EQ(Written(made.get()).find("Columns"), AnsiString::npos);

  // Compared with an ancestor: written only where the columns differ from the ancestor's.
  auto ancestor = NewGrid("Base");
  Customize(ancestor.get());
  auto same = NewGrid("Grid2");
  Customize(same.get());
  // Columns set up just like the ancestor's differ in nothing, so nothing about them is written.
  EXPECT_EQ(Written(same.get(), ancestor.get()).find("Columns"), AnsiString::npos);
  same->Columns()->Items(1)->SetWidth(31);
  // A single width changed in the second column is enough for Columns to be written again.
  EXPECT_NE(Written(same.get(), ancestor.get()).find("Columns"), AnsiString::npos);
  auto ownOverDefault = NewGrid("Grid3");
  Customize(ownOverDefault.get());
  EXPECT_NE(Written(ownOverDefault.get(), made.get()).find("Columns"), AnsiString::npos)
      << "the user's columns over an ancestor's field-made ones";
}

TEST_F(ColumnsStream, ADamagedOrCutStreamLeavesTheColumnsAsTheyWere) {
  auto source = NewGrid("Grid1");
  Customize(source.get());
  const AnsiString bytes = Written(source.get());

  auto reader = NewGrid("Grid2");
  TColumnEh* own = reader->Columns()->Add();
  own->SetFieldName("Amount");
  own->SetWidth(55);
  // The reader's own column (Amount, width 55, "own") is how any partial read would show.
  own->Title()->SetCaption("own");
  auto unchanged = [&](const char* what) {
    ASSERT_EQ(reader->Columns()->Count(), 1) << what;
    EXPECT_EQ(reader->Columns()->Items(0)->FieldName(), "Amount") << what;
    EXPECT_EQ(reader->Columns()->Items(0)->Width(), 55) << what;
    EXPECT_EQ(reader->Columns()->Items(0)->Title()->Caption(), "own") << what;
  };
  // Cut anywhere inside the columns' value.
  const std::size_t columns = bytes.find("Columns");
  // Cuts start one byte past the word "Columns" and step by 7. For example, with "Columns" at byte
  // 100, the cuts fall at 108, 115 and so on, and each must raise and leave the own column as it
  // was.
  for (std::size_t cut = columns + 8; cut < bytes.size() - 2; cut += 7) {
    try {
      Read(reader.get(), bytes.substr(0, cut));
      ADD_FAILURE() << "a stream cut at " << cut << " was read";
    } catch (const EReadError& e) {
      // The first 28 characters of the message are the prefix: 14 for "Error reading ", 5 for
      // "Grid2" and 9 for ".Columns:".
      EXPECT_EQ(e.Message().substr(0, 28), "Error reading Grid2.Columns:") << e.Message();
    }
    unchanged("cut");
  }
  // A property no column has, in the second column.
  AnsiString damaged = bytes;
  // The misspelling has the same nine letters as "Increment", so the stream's lengths still hold
  // and only the unknown name makes the read fail.
  damaged.replace(damaged.find("Increment"), 9, "Incremeny");
  try {
    Read(reader.get(), damaged);
    ADD_FAILURE() << "an unknown property was read";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Error reading Grid2.Columns: Property Incremeny does not exist");
  }
  unchanged("unknown property");

  // After the failed reads, an intact stream still replaces the reader's one column with the two
  // written ones.
  Read(reader.get(), bytes);
  EXPECT_EQ(reader->Columns()->Count(), 2) << "a whole stream replaces the columns";
}

}  // namespace

// A column's edit buttons, drop-down box, special row and remembered texts come back with the
// column; links to other components (the box's list source) do not travel, and a column left
// at its defaults writes none of these parts.
TEST_F(ColumnsStream, EditButtonsDropDownBoxSpecialRowAndRememberedTextsComeBack) {
  auto source = NewGrid("Grid1");
  Customize(source.get());
  TColumnEh* name = source->Columns()->Items(0);
  TEditButtonEh* find = name->EditButtons()->Add();
  find->SetStyle(ebsEllipsisEh);
  find->SetHint("Найти получателя"_a);
  find->SetWidth(30);
  find->SetShortCut(scCtrl | 'F');
  // An 8 by 6 red glyph with a single blue pixel at (2, 3), the only pixel that FillRect(2, 3, 3,
  // 4) covers; both colours are checked after reading, to show that the picture travels.
  TBitmap glyph(8, 6);
  glyph.Canvas()->Brush()->SetColor(clRed);
  glyph.Canvas()->FillRect(Rect(0, 0, 8, 6));
  glyph.Canvas()->Brush()->SetColor(clBlue);
  glyph.Canvas()->FillRect(Rect(2, 3, 3, 4));
  find->SetGlyph(&glyph);
  find->SetNumGlyphs(2);
  TEditButtonEh* plus = name->EditButtons()->Add();
  plus->SetStyle(ebsPlusEh);
  plus->SetVisible(false);
  TColumnDropDownBoxEh* box = name->DropDownBox();
  box->SetAlign(daRight);
  box->SetAutoDrop(true);
  box->SetAutoFitColWidths(false);
  box->SetRows(12);
  box->SetShowTitles(true);
  box->SetSizable(true);
  box->SetUseMultiTitle(true);
  box->SetWidth(300);
  // The list source is set here but is expected to come back as null, since links to other
  // components are not written.
  box->SetListSource(T.Source);
  box->SpecRow()->SetCellsText("(нет)"_a);
  // An integer value here and a string value in the column's spec row below, so that the test
  // shows each value keeps its type.
  box->SpecRow()->SetValue(Variant(0));
  box->SpecRow()->SetVisible(true);
  TSpecRowEh* row = name->DropDownSpecRow();
  // The cells are separated by ";", so CellText(1) reads "-".
  row->SetCellsText("Не указан;-"_a);
  row->SetValue(Variant(AnsiString("X")));
  row->SetVisible(true);
  row->SetShowIfNotInKeyList(false);
  row->SetColor(clYellow);
  row->Font()->SetStyle({fsItalic});
  row->SetShortCut(scCtrl | VK_DELETE);
  TMRUListEh* mru = name->MRUList();
  mru->SetActive(true);
  mru->SetAutoAdd(false);
  mru->SetCaseSensitive(true);
  mru->Items()->Add("Иванов"_a);
  mru->Items()->Add("Петров"_a);
  mru->SetLimit(10);
  mru->SetRows(5);
  // The second column's spec row gets only a double value; its font is left alone, so after
  // reading it must not count as stored.
  source->Columns()->Items(1)->DropDownSpecRow()->SetValue(Variant(2.5));
  const AnsiString bytes = Written(source.get());

  auto copy = NewGrid("Grid2");
  Read(copy.get(), bytes);
  TColumnEh* read = copy->Columns()->Items(0);
  ASSERT_EQ(read->EditButtons()->Count(), 2);
  TEditButtonEh* b = read->EditButtons()->Items(0);
  EXPECT_EQ(b->Style(), ebsEllipsisEh);
  EXPECT_EQ(b->Hint(), "Найти получателя"_a);
  EXPECT_EQ(b->Width(), 30);
  EXPECT_EQ(b->ShortCut(), scCtrl | 'F');
  EXPECT_TRUE(b->Visible());
  EXPECT_EQ(b->NumGlyphs(), 2);
  ASSERT_EQ(b->Glyph()->Width(), 8);
  ASSERT_EQ(b->Glyph()->Height(), 6);
  EXPECT_EQ(b->Glyph()->Canvas()->Pixels(0, 0), ColorToRGB(clRed));
  EXPECT_EQ(b->Glyph()->Canvas()->Pixels(2, 3), ColorToRGB(clBlue));
  EXPECT_EQ(read->EditButtons()->Items(1)->Style(), ebsPlusEh);
  EXPECT_FALSE(read->EditButtons()->Items(1)->Visible());
  // Only the hidden plus button's style and visibility were set, so its shortcut must read back as
  // the default Alt+Down.
  EXPECT_EQ(read->EditButtons()->Items(1)->ShortCut(), TShortCut(scAlt | VK_DOWN)) << "the default kept";

  TColumnDropDownBoxEh* rbox = read->DropDownBox();
  EXPECT_EQ(rbox->Align(), daRight);
  EXPECT_TRUE(rbox->AutoDrop());
  EXPECT_FALSE(rbox->AutoFitColWidths());
  EXPECT_EQ(rbox->Rows(), 12);
  EXPECT_TRUE(rbox->ShowTitles());
  EXPECT_TRUE(rbox->Sizable());
  EXPECT_TRUE(rbox->UseMultiTitle());
  EXPECT_EQ(rbox->Width(), 300);
  EXPECT_EQ(rbox->ListSource(), nullptr) << "a link stays out";
  EXPECT_EQ(rbox->SpecRow()->CellsText(), "(нет)"_a);
  EXPECT_EQ(rbox->SpecRow()->Value().ToInt(), 0);
  EXPECT_TRUE(rbox->SpecRow()->Visible());

  TSpecRowEh* rrow = read->DropDownSpecRow();
  EXPECT_EQ(rrow->CellsText(), "Не указан;-"_a);
  EXPECT_EQ(rrow->CellText(1), "-");
  EXPECT_EQ(VarType(rrow->Value()), varString);
  EXPECT_EQ(rrow->Value().ToString(), "X");
  EXPECT_TRUE(rrow->Visible());
  EXPECT_FALSE(rrow->ShowIfNotInKeyList());
  EXPECT_EQ(rrow->Color(), clYellow);
  EXPECT_EQ(rrow->Font()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(rrow->ShortCut(), scCtrl | VK_DELETE);
  EXPECT_EQ(copy->Columns()->Items(1)->DropDownSpecRow()->Value().ToDouble(), 2.5);
  EXPECT_FALSE(copy->Columns()->Items(1)->DropDownSpecRow()->IsFontStored());

  TMRUListEh* rmru = read->MRUList();
  EXPECT_TRUE(rmru->Active());
  EXPECT_FALSE(rmru->AutoAdd());
  EXPECT_TRUE(rmru->CaseSensitive());
  ASSERT_EQ(rmru->Items()->Count(), 2);
  EXPECT_EQ(rmru->Items()->Strings(1), "Петров"_a);
  EXPECT_EQ(rmru->Limit(), 10);
  EXPECT_EQ(rmru->Rows(), 5);

  // Written again, the copy gives the same bytes (but for the grid's name).
  const AnsiString again = Written(copy.get());
  // As in the first round trip, the five-character names swap without moving any other byte.
  const AnsiString renamed = bytes.substr(0, bytes.find("Grid1")) + "Grid2" + bytes.substr(bytes.find("Grid1") + 5);
  EXPECT_EQ(again, renamed);

  // A column at its defaults writes none of these parts.
  auto plain = NewGrid("Grid3");
  // A column with only its field name set: none of the four parts below may appear in its stream.
  plain->Columns()->Add()->SetFieldName("Name");
  const AnsiString none = Written(plain.get());
  for (const char* part : {"EditButtons", "DropDownBox", "DropDownSpecRow", "MRUList"})
    EXPECT_EQ(none.find(part), AnsiString::npos) << part;
}
