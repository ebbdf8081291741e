// Imports into a grid's data set: malformed streams change nothing, the text cases of a paste,
// the error question, appending; the deletion of a selection and its confirmations; the
// clipboard's formats.
#include "framework/base/Services.h"
#include "framework/ui/Clipbrd.h"
#include "grid/tests/ExportFixture.h"

using namespace gridtest;

namespace {

class Import : public Exchange {
 protected:
  // Every value of every record, as text.
  std::vector<std::string> Snapshot() {
    std::vector<std::string> rows;
    T.M->DisableControls();
    const TBookmarkStr bm = T.M->Bookmark();
    for (T.M->First(); !T.M->Eof(); T.M->Next()) {
      std::string row;
      for (const char* f : {"NAME", "QTY", "SUM", "BORN"})
        row += (T.F(f)->IsNull() ? "<null>" : T.F(f)->AsString()) + "|";
      rows.push_back(row);
    }
    T.M->GotoBookmark(bm);
    T.M->EnableControls();
    return rows;
  }
  template <typename I>
  std::string ImportError(std::string_view bytes, bool all = false) {
    TMemoryStream s;
    if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    s.SetPosition(0);
    try {
      ImportDBGridEhFromStream<I>(Grid(), &s, all);
    } catch (const EAbort&) {
      return "abort";
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
  std::string Paste(std::string_view bytes) { return ImportError<TDBGridEhImportAsText>(bytes); }
  std::string Value(int recNo, const char* field) {
    T.M->SetRecNo(recNo);
    return T.F(field)->IsNull() ? "<null>" : T.F(field)->AsString();
  }
  TScriptedMessageBoxes Boxes;
};

const std::string kVCLDBIFError =
    "TDBGridEhImportAsVCLDBIF.ReadPrefix: " + std::string("Неверный формат VCLDBIF"_a);
const std::string kTextError = "TDBGridEhImportAsText.CheckState: " + std::string("Неверный формат текста"_a);

std::string Int32(std::int32_t n) {
  return {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char((n >> 24) & 0xFF)};
}

}  // namespace

TEST_F(Import, MalformedStreamsChangeNoRecord) {
  const std::vector<std::string> before = Snapshot();
  T.M->SetRecNo(2);
  const std::string header("VCLDBIF\x01", 8);
  const std::string col("\x01\0", 2);
  const std::string z("\0", 1);
  for (const std::string& bad : {
           std::string("XCLDBIF\x01\x01\0\0\0\x01\0\x02\0", 14),  // another magic
           std::string("VCLDBIF\x01\x01", 9),                     // short header
           header + Int32(0) + z,                                 // no column: a paste would append forever
           header + Int32(-3) + z,
           header + Int32(1) + col + "\x05" + Int32(-1) + z,         // a length below 0
           header + Int32(1) + col + "\x05" + Int32(999) + "x" + z,  // a length past the end
           header + Int32(1) + col,                                  // a missing tag
           header + Int32(1) + col + "\x03\x05\0\0\0" + "\x09",      // an unknown tag after a good value
       }) {
    for (bool all : {false, true}) {
      EXPECT_EQ(ImportError<TDBGridEhImportAsVCLDBIF>(bad, all), kVCLDBIFError);
      EXPECT_EQ(Snapshot(), before);
      EXPECT_FALSE(T.M->ControlsDisabled());
      EXPECT_EQ(T.M->State(), dsBrowse);
    }
  }
  // A stream of good values cut at any byte.
  const std::string good = header + Int32(2) + col + col + "\x05" + Int32(1) + "Z" + "\x03" + Int32(42) +
                           "\x02" + "\x04" + std::string("\0\0\0\0\0\0\x14\x40", 8) + z;
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_EQ(ImportError<TDBGridEhImportAsVCLDBIF>(good.substr(0, cut)), kVCLDBIFError) << cut;
    ASSERT_EQ(Snapshot(), before) << cut;
  }
  // A CR without LF, even after good lines.
  EXPECT_EQ(Paste("x\t1\r\ny\t2\rz"), kTextError);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(T.M->RecNo(), 2);
  EXPECT_FALSE(T.M->ControlsDisabled());
  // The whole good stream is taken: two records from the current one.
  T.M->SetRecNo(1);
  EXPECT_EQ(ImportError<TDBGridEhImportAsVCLDBIF>(good), "");
  EXPECT_EQ(Value(1, "NAME"), "Z");
  EXPECT_EQ(Value(1, "QTY"), "42");
  EXPECT_EQ(Value(2, "NAME"), "<null>");
  EXPECT_EQ(Value(2, "QTY"), "5");
}

TEST_F(Import, APasteOfTwoLinesFromTheCurrentCell) {
  Col(3)->SetVisible(false);
  ASSERT_EQ(Grid()->VisibleColumns()->Count(), 3);
  T.M->SetRecNo(1);
  Grid()->SetSelectedIndex(1);
  EXPECT_EQ(Paste(std::string("8\t1.5\r\n9\0", 10)), "");
  EXPECT_EQ(Value(1, "QTY"), "8");
  EXPECT_EQ(Value(1, "SUM"), "1.5");
  EXPECT_EQ(Value(2, "QTY"), "9");
  EXPECT_EQ(Value(2, "SUM"), "200.25");
  EXPECT_EQ(Value(1, "NAME"), AnsiString("Иванов \"мл.\""_a));
  EXPECT_EQ(T.M->RecordCount(), 3);
}

TEST_F(Import, TabRunsLeadingTabsAndKeyLists) {
  T.M->SetRecNo(1);
  Grid()->SetSelectedIndex(0);
  // A leading TAB: an empty first cell; two TABs: an empty cell between.
  EXPECT_EQ(Paste("\t\t7"), "");
  EXPECT_EQ(Value(1, "NAME"), "");
  EXPECT_EQ(Value(1, "QTY"), "<null>");
  EXPECT_EQ(Value(1, "SUM"), "7");
  // A TAB before CR LF gives no cell: the next line starts at the first column again.
  T.M->SetRecNo(2);
  EXPECT_EQ(Paste("p\t\r\nq"), "");
  EXPECT_EQ(Value(2, "NAME"), "p");
  EXPECT_EQ(Value(2, "QTY"), "<null>");
  EXPECT_EQ(Value(3, "NAME"), "q");
  // A column with a pick list and a key list takes the key of the picked text.
  Col(1)->PickList()->SetText("Один\nДва"_a);
  Col(1)->KeyList()->SetText("1\n2");
  T.M->SetRecNo(1);
  Grid()->SetSelectedIndex(1);
  EXPECT_EQ(Paste("Два"_a), "");
  EXPECT_EQ(Value(1, "QTY"), "2");
  EXPECT_EQ(Paste("Три"_a), "");
  EXPECT_EQ(Value(1, "QTY"), "<null>") << "a text not in the pick list clears the field";
}

TEST_F(Import, ErrorsAskAndNoAbortsRestoringEverything) {
  T.M->SetRecNo(1);
  Grid()->SetSelectedIndex(1);
  Boxes.Answer(mrYes);
  EXPECT_EQ(Paste("x\t3\r\n4"), "");
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Type, mtError);
  EXPECT_EQ(Boxes.Calls()[0].Text.substr(0, AnsiString("Ошибка при вставки значения:\n"_a).size()),
            AnsiString("Ошибка при вставки значения:\n"_a));
  EXPECT_EQ(Boxes.Calls()[0].Text.substr(Boxes.Calls()[0].Text.size() - 22),
            AnsiString("\n\nИгнорировать ошибку?"_a));
  EXPECT_EQ(Value(1, "SUM"), "3");
  EXPECT_EQ(Value(2, "QTY"), "4");
  // All: later errors pass silently.
  Boxes.Clear();
  Boxes.Answer(mrAll);
  T.M->SetRecNo(1);
  EXPECT_EQ(Paste("x\t1\r\ny\t2"), "");
  EXPECT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Value(2, "SUM"), "2");
  // No: a silent abort; the controls come back and the current record is the one it was.
  Boxes.Clear();
  Boxes.Answer(mrNo);
  T.M->SetRecNo(2);
  EXPECT_EQ(Paste("x\t9"), "abort");
  EXPECT_FALSE(T.M->ControlsDisabled());
  EXPECT_EQ(T.M->RecNo(), 2);
}

TEST_F(Import, LinesBeyondTheLastRecordAreAppendedOnlyWhenAllowed) {
  T.M->SetRecNo(3);
  Grid()->SetSelectedIndex(0);
  Grid()->SetAllowedOperations({alopUpdateEh});
  EXPECT_EQ(Paste("a\r\nb\r\nc"), "");
  EXPECT_EQ(T.M->RecordCount(), 3);
  EXPECT_EQ(Value(3, "NAME"), "a");
  Grid()->SetAllowedOperations({alopUpdateEh, alopAppendEh});
  T.M->SetRecNo(3);
  EXPECT_EQ(Paste("d\r\ne\r\nf"), "");
  ASSERT_EQ(T.M->RecordCount(), 5);
  EXPECT_EQ(Value(4, "NAME"), "e");
  EXPECT_EQ(Value(5, "NAME"), "f");
}

TEST_F(Import, DeletionAsksForEveryUserSelection) {
  Boxes.Answer(mrCancel);
  Grid()->Selection()->SelectAll();
  DBGridEhDeleteSelection(Grid(), false);
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text, "Delete all selected records?");
  EXPECT_EQ(Boxes.Calls()[0].Type, mtConfirmation);
  EXPECT_EQ(T.M->RecordCount(), 3) << "refused";
  // Columns are cleared after "Очистить выделенные ячейки?".
  Boxes.Clear();
  Boxes.Answer(mrOk);
  Grid()->Selection()->Columns()->Select(Col(2), false);
  T.M->SetRecNo(2);
  DBGridEhDeleteSelection(Grid(), false);
  EXPECT_EQ(Boxes.Calls()[0].Text, AnsiString("Очистить выделенные ячейки?"_a));
  EXPECT_EQ(Value(1, "SUM"), "<null>");
  EXPECT_EQ(Value(2, "SUM"), "<null>");
  EXPECT_EQ(Value(1, "QTY"), "5");
  // A rectangle clears its cells only.
  Boxes.Clear();
  Boxes.Answer(mrOk);
  Grid()->Selection()->Rect()->Select(0, BookmarkOf(1), false);
  Grid()->Selection()->Rect()->Select(1, BookmarkOf(2), true);
  DBGridEhDeleteSelection(Grid(), false);
  EXPECT_EQ(Value(1, "NAME"), "<null>");
  EXPECT_EQ(Value(2, "QTY"), "<null>");
  EXPECT_EQ(Value(3, "NAME"), "a{b}\\c");
  // One selected record: "Delete record?".
  Boxes.Clear();
  Boxes.Answer(mrOk);
  T.M->SetRecNo(3);
  Grid()->SelectedRows()->SetCurrentRowSelected(true);
  DBGridEhDeleteSelection(Grid(), false);
  EXPECT_EQ(Boxes.Calls()[0].Text, "Delete record?");
  EXPECT_EQ(T.M->RecordCount(), 2);
  EXPECT_EQ(Grid()->Selection()->SelectionType(), gstNon);
  // A caller's whole-grid delete asks nothing.
  Boxes.Clear();
  DBGridEhDeleteSelection(Grid(), true);
  EXPECT_TRUE(Boxes.Calls().empty());
  EXPECT_EQ(T.M->RecordCount(), 0);
  EXPECT_FALSE(T.M->ControlsDisabled());
}

TEST_F(Import, CopyPutsFourFormatsAndPasteReadsThemBack) {
  TMemoryClipboard clip;
  Grid()->Selection()->SelectAll();
  DBGridEhCopyToClipboard(Grid(), false);
  EXPECT_EQ(clip.Writes, 1) << "one bracket, one hand-over";
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_CSV()));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_RICH_TEXT_FORMAT()));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_VCLDBIF()));
  const std::string text = Clipboard()->AsText();
  EXPECT_EQ(text.find('\0'), std::string::npos) << "no Windows terminator for the desktop";
  EXPECT_EQ(text.substr(0, text.find("\r\n")), AnsiString("ФИО\tКол-во\tСумма\tДата"_a));
  const std::string rtf = Clipboard()->GetAsBytes(CF_RICH_TEXT_FORMAT());
  EXPECT_EQ(rtf.back(), '}');
  EXPECT_FALSE(Clipboard()->IsOpen());
  EXPECT_TRUE(Grid()->CanCopy());
  EXPECT_TRUE(Grid()->CanPaste());
  // Text from another program: lines end with LF alone.
  Clipboard()->SetAsText("n1\nn2");
  Grid()->Selection()->Clear();
  T.M->SetRecNo(1);
  Grid()->SetSelectedIndex(0);
  DBGridEhPasteFromClipboard(Grid(), false);
  EXPECT_EQ(Value(1, "NAME"), "n1");
  EXPECT_EQ(Value(2, "NAME"), "n2");
  // Cut: copy, then the deletion of the same selection.
  Grid()->Selection()->Columns()->Select(Col(0), false);
  Boxes.Answer(mrOk);
  DBGridEhCutToClipboard(Grid(), false);
  EXPECT_EQ(Value(1, "NAME"), "<null>");
  EXPECT_EQ(Clipboard()->AsText().substr(0, 5), AnsiString("ФИО\r\n"_a));
  Grid()->SetReadOnly(true);
  EXPECT_FALSE(Grid()->CanPaste());
  EXPECT_FALSE(Grid()->CanDelete());
}

// A pasted text binds a lookup column by an exact match (case ignored) before a partial one.
TEST_F(GridTest, APastedLookupTextBindsItsExactMatchFirst) {
  TNullTable names;
  names.M->SetName("mtNames");
  names.M->AddField("ID", ftInteger).AddField("NAME", ftString, 20);
  names.M->AddRecord({1, "Иванов"_a});
  names.M->AddRecord({2, "Иван"_a});
  names.M->AddRecord({3, "Петров"_a});
  TNullTable t;
  t.M->AddField("PERSON", ftInteger);
  t.M->AddRecord({3});
  t.M->AddRecord({3});
  for (int i = 0; i < t.M->FieldDefs()->Count(); ++i)
    t.M->FieldDefs()->Items(i)->CreateField(t.Owner.get(), t.M);
  auto* person = new TStringField(t.Owner.get());
  person->SetFieldName("LPERSON");
  person->SetSize(20);
  person->SetFieldKind(fkLookup);
  person->SetKeyFields("PERSON");
  person->SetLookupDataSet(names.M);
  person->SetLookupKeyFields("ID");
  person->SetLookupResultField("NAME");
  person->SetDataSet(t.M);
  t.M->Open();
  t.AddColumn("LPERSON");
  t.M->First();
  TMemoryStream s;
  const std::string text = "иван\r\nИВАНО"_a;
  s.WriteBuffer(text.data(), static_cast<int>(text.size()));
  s.SetPosition(0);
  ImportDBGridEhFromStream<TDBGridEhImportAsText>(t.Grid.get(), &s, false);
  t.M->First();
  EXPECT_EQ(t.F("PERSON")->AsInteger(), 2) << "Иван, not Иванов";
  t.M->Next();
  EXPECT_EQ(t.F("PERSON")->AsInteger(), 1) << "no exact match: the partial one";
}
