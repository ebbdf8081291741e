// A record pasted into the list («Вставить») is posted as the card posts one: the kind's checks
// run, the first that refuses it shows the card's own message, and the row is not stored but
// waits on the card, unposted, until the operator completes it or cancels it.
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

class PastedRecordTest : public WindowTest {
 protected:
  // The live rows the register's file holds, read by a table of its own.
  int StoredRows(const AnsiString& path) {
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(path);
    t->SetExclusive(false);
    t->Open();
    return t->RecordCount();
  }
  // The message the card's post of the current row shows (the row's edit cancelled after it).
  AnsiString CardPostMessage(TCustFrame* w) {
    Boxes.Clear();
    w->dbMain->Edit();
    EXPECT_THROW(w->PostChanges(), EAbort) << "the refusal is silent after its box";
    EXPECT_TRUE(w->IsEditing()) << "the card posted a row its checks refuse";
    w->CancelChanges();
    const auto texts = BoxTexts();
    Boxes.Clear();
    return texts.size() == 1 ? texts.front() : AnsiString("(" + IntToStr(static_cast<int>(texts.size())) + " messages)");
  }
  // The paste of the row copied last, expected to be refused with `message`: nothing stored, the
  // pasted row unposted on the card, then cancelled.
  void ExpectPasteRefused(TCustFrame* w, const AnsiString& path, const AnsiString& message) {
    const int shown = w->dbMain->RecordCount();
    const int stored = StoredRows(path);
    EXPECT_THROW(w->PasteRecord(), EAbort) << "the refusal is silent after its box";
    EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{message});
    EXPECT_EQ(w->dbMain->State(), dsInsert) << "the refused row is not left to complete";
    EXPECT_TRUE(w->CardShown());
    EXPECT_FALSE(w->Pasting());
    EXPECT_EQ(StoredRows(path), stored) << "a refused row went into the file";
    w->CancelChanges();
    EXPECT_EQ(w->dbMain->RecordCount(), shown);
    EXPECT_EQ(StoredRows(path), stored);
    w->ToggleCard();
    EXPECT_TRUE(w->GridShown());
    Boxes.Clear();
  }
};

TEST_F(PastedRecordTest, AMaternityRowWithANegativeAmountIsRefusedWithThePostsMessageAndNotStored) {
  const AnsiString path = MakeMaternity("MBENF08100.dbf", {{"Сидорова", 2},
                                                            {"Минусова", 2, 1, [](const TMatFields& f) {
                                                               f.SUM->SetAsFloat(-5);
                                                             }},
                                                            {"Антонова", 3, 1, [](const TMatFields& f) {
                                                               f.SUM->SetAsFloat(-1);
                                                             }}});
  auto w = OpenMaternity(path);
  TCustFrmP* t2 = w[0];
  ASSERT_TRUE(t2->dbMain->Locate("LNAME", "Минусова"_a, {}));
  const AnsiString message = CardPostMessage(t2);
  EXPECT_EQ(message, "Сумма выплат -5.00 меньше нуля."_a);
  t2->CopyRecord();
  ExpectPasteRefused(t2, path, message);

  // The row the checks accept is stored at once, as before.
  ASSERT_TRUE(t2->dbMain->Locate("LNAME", "Сидорова"_a, {}));
  t2->CopyRecord();
  t2->PasteRecord();
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{});
  EXPECT_FALSE(t2->IsEditing());
  EXPECT_TRUE(t2->GridShown());
  EXPECT_EQ(StoredRows(path), 4);

  // Another kind's window alike.
  TCustFrmP* t3 = w[1];
  ASSERT_TRUE(t3->dbMain->Locate("LNAME", "Антонова"_a, {}));
  const AnsiString own = CardPostMessage(t3);
  EXPECT_EQ(own, "Сумма выплат -1.00 меньше нуля."_a);
  t3->CopyRecord();
  ExpectPasteRefused(t3, path, own);
}

TEST_F(PastedRecordTest, AnAllowanceRowWithANegativeAmountIsRefusedWithThePostsMessageAndNotStored) {
  const AnsiString path = MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1},
                                                            {"Минусова", 2, [](const TT1Fields& f) {
                                                               f.SUM->SetAsFloat(-100);
                                                             }}});
  TFrmT1* w = OpenAllowance(path);
  ASSERT_TRUE(w->dbMain->Locate("LNAME", "Минусова"_a, {}));
  const AnsiString message = CardPostMessage(w);
  EXPECT_NE(message.find("-100.00"), AnsiString::npos) << AnsiToUtf8(message);
  EXPECT_NE(message.find("меньше нуля"_a), AnsiString::npos) << AnsiToUtf8(message);
  w->CopyRecord();
  ExpectPasteRefused(w, path, message);

  // Completed on the card, the refused row is posted as any record: the amount left empty is
  // computed for the period.
  EXPECT_THROW(w->PasteRecord(), EAbort);
  ASSERT_TRUE(w->IsEditing());
  Boxes.Clear();
  w->dbMain->FieldByName("SUM")->SetAsFloat(0);
  w->PostChanges();
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{});
  EXPECT_FALSE(w->IsEditing());
  EXPECT_GT(w->dbMain->FieldByName("SUM")->AsFloat(), 0);
  EXPECT_EQ(w->dbMain->FieldByName("LNAME")->AsString(), "Минусова"_a);
  EXPECT_EQ(StoredRows(path), 3);
}

}  // namespace
