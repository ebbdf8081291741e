// The grid's find dialog: its search walked over an in-memory register (every match once, the
// reversed direction, formatted and raw dates, the found cell made current), what an empty text
// or data set does, and the form itself (the hook, the column list, its keys).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/base/DateTime.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/Timer.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEhFindDlgs.h"
#include "grid/tests/GridFixture.h"

using namespace gridtest;

namespace {

// Records the message boxes instead of showing them.
struct TMessages : TMessageBoxService {
  std::vector<std::string> Texts;
  int MessageBox(const AnsiString& text, const AnsiString&, unsigned) override {
    Texts.push_back(AnsiToUtf8(text));
    return IDOK;
  }
  int MessageDlg(const AnsiString& msg, const AnsiString&, TMsgDlgType, TMsgDlgButtons) override {
    Texts.push_back(AnsiToUtf8(msg));
    return mrOk;
  }
};

struct Find : GridTest {
  TTable T;
  std::unique_ptr<TGridOver> G;
  TColumnEh *Name = nullptr, *Town = nullptr, *Born = nullptr;
  TDBGridEhFindSearchEh S;
  TMessages Messages;
  TMessageBoxService* OldMessages = nullptr;

  void SetUp() override {
    GridTest::SetUp();
    OldMessages = SetMessageBoxService(&Messages);
    AddField<TStringField>(T.M, "NAME", 20);
    AddField<TStringField>(T.M, "TOWN", 20);
    AddField<TDateField>(T.M, "BDATE")->SetDisplayFormat("yyyy-mm-dd");
    AddField<TFloatField>(T.M, "SUM")->SetDisplayFormat("0.00");
    T.M->Open();
    T.Add({{"NAME", "Иванов"_a}, {"TOWN", "Уфа"_a}, {"BDATE", Variant(EncodeDate(2024, 5, 1))}});
    T.Add({{"NAME", "Петров"_a}, {"TOWN", "Иваново"_a}, {"BDATE", Variant(EncodeDate(2023, 1, 2))}});
    T.Add({{"NAME", "Сидоров"_a},
           {"TOWN", "Москва"_a},
           {"BDATE", Variant(EncodeDate(2022, 3, 4))},
           {"SUM", Variant(2087.88)}});
    T.Add({{"NAME", "Иванова"_a}, {"TOWN", "Иваново"_a}, {"BDATE", Variant(EncodeDate(2021, 7, 8))}});
    G = std::make_unique<TGridOver>(T);
    Name = G->AddColumn("NAME");
    Town = G->AddColumn("TOWN");
    Born = G->AddColumn("BDATE");
    G->Grid->LayoutChanged();
    S.SetGrid(G->Grid.get());
    for (TColumnEh* c : {Name, Town, Born}) S.FindColumns()->Add(c);
    T.M->First();
  }
  void TearDown() override {
    SetMessageBoxService(OldMessages);
    GridTest::TearDown();
  }
  TDBGridEhFindSettingsEh Settings(const char* utf8, TDBGridEhFindDirectionEh dir = fdAllEh) {
    TDBGridEhFindSettingsEh s;
    s.Text = Utf8ToAnsi(utf8);
    s.Direction = dir;
    return s;
  }
  // Where the grid stands: the record number and the current column's field.
  std::pair<int, std::string> At() {
    return {T.M->RecNo(), std::string(G->Grid->CurrentColumn()->FieldName())};
  }
};

}  // namespace

TEST_F(Find, AllVisitsEveryMatchOnceRowByRowThenReportsNoneAndStays) {
  T.M->Last();  // "Все" starts at the first record whatever the position
  const TDBGridEhFindSettingsEh s = Settings("иванов");
  S.Restart(s.Direction);
  std::vector<std::pair<int, std::string>> visits;
  while (S.Find(s, false) == frFoundEh) {
    visits.push_back(At());
    ASSERT_LT(visits.size(), 10u);
  }
  EXPECT_EQ(visits,
            (std::vector<std::pair<int, std::string>>{{1, "NAME"}, {2, "TOWN"}, {4, "NAME"}, {4, "TOWN"}}));
  // Nothing further: the grid is back on the last match.
  EXPECT_EQ(At(), (std::pair<int, std::string>{4, "TOWN"}));
  EXPECT_FALSE(S.FirstSearch());
}

TEST_F(Find, ReverseDirectionAndTheFirstSearchOfAllWithCtrl) {
  // Down from the third record reversed (Ctrl) goes up: the third record's columns backward, then
  // the second's.
  T.M->MoveBy(2);
  TDBGridEhFindSettingsEh s = Settings("ов", fdDownEh);
  S.Restart(s.Direction);
  ASSERT_EQ(S.Find(s, true), frFoundEh);
  EXPECT_EQ(At(), (std::pair<int, std::string>{3, "NAME"}));
  ASSERT_EQ(S.Find(s, true), frFoundEh);
  EXPECT_EQ(At(), (std::pair<int, std::string>{2, "TOWN"}));
  ASSERT_EQ(S.Find(s, true), frFoundEh);
  EXPECT_EQ(At(), (std::pair<int, std::string>{2, "NAME"}));
  // And forward again from there.
  ASSERT_EQ(S.Find(s, false), frFoundEh);
  EXPECT_EQ(At(), (std::pair<int, std::string>{2, "TOWN"}));

  // "Все" with Ctrl on a first search starts at the first record and goes backward: it looks
  // at the first record only.
  s = Settings("Москва");
  S.Restart(s.Direction);
  EXPECT_EQ(S.Find(s, true), frNotFoundEh);
  EXPECT_EQ(T.M->RecNo(), 2);  // where it stood
}

TEST_F(Find, DatesByTheirDisplayedOrRawTextAndMatchKinds) {
  TDBGridEhFindSettingsEh s = Settings("2023-01-02", fdDownEh);
  S.Restart(s.Direction);
  ASSERT_EQ(S.Find(s, false), frFoundEh);
  EXPECT_EQ(At(), (std::pair<int, std::string>{2, "BDATE"}));
  s.UseFormat = false;
  S.Restart(s.Direction);
  T.M->First();
  EXPECT_EQ(S.Find(s, false), frNotFoundEh);
  s.Text = "02.01.2023";
  S.Restart(s.Direction);
  ASSERT_EQ(S.Find(s, false), frFoundEh);
  EXPECT_EQ(At(), (std::pair<int, std::string>{2, "BDATE"}));

  // The kinds of match, and case.
  TDBGridEhFindSettingsEh m = Settings("ИВАНОВ");
  EXPECT_TRUE(TDBGridEhFindSearchEh::TextMatches("Иваново"_a, m));
  m.Match = fmWholeCellEh;
  EXPECT_FALSE(TDBGridEhFindSearchEh::TextMatches("Иваново"_a, m));
  EXPECT_TRUE(TDBGridEhFindSearchEh::TextMatches("иванов"_a, m));
  m.Match = fmCellStartEh;
  EXPECT_TRUE(TDBGridEhFindSearchEh::TextMatches("Иваново"_a, m));
  EXPECT_FALSE(TDBGridEhFindSearchEh::TextMatches("Ив"_a, m));
  m.CaseSensitive = true;
  EXPECT_FALSE(TDBGridEhFindSearchEh::TextMatches("Иваново"_a, m));
}

TEST_F(Find, AnAmountIsFoundByADecimalCommaOrPoint) {
  TColumnEh* sum = G->AddColumn("SUM");
  G->Grid->LayoutChanged();
  S.FindColumns()->Clear();
  S.FindColumns()->Add(sum);
  for (const char* text : {"2087,88", "2087.88", "7,8"}) {
    T.M->First();
    const TDBGridEhFindSettingsEh s = Settings(text);
    S.Restart(s.Direction);
    EXPECT_EQ(S.Find(s, false), frFoundEh) << text;
    EXPECT_EQ(T.M->RecNo(), 3) << text;
  }
  // In a column of text a comma is a comma.
  EXPECT_FALSE(TDBGridEhFindSearchEh::TextMatches("1.5", Settings("1,5")));
}

TEST_F(Find, ACaseSensitiveMatchMakesItsColumnCurrentToo) {
  G->Grid->SetSelectedIndex(Name->Index());
  TDBGridEhFindSettingsEh s = Settings("Москва", fdDownEh);
  s.CaseSensitive = true;
  S.Restart(s.Direction);
  ASSERT_EQ(S.Find(s, false), frFoundEh);
  EXPECT_EQ(At(), (std::pair<int, std::string>{3, "TOWN"}));
}

TEST_F(Find, NothingHappensWithoutTextRecordsOrColumns) {
  T.M->MoveBy(1);
  EXPECT_EQ(S.Find(Settings(""), false), frNothingEh);  // an empty text would match every start
  EXPECT_EQ(T.M->RecNo(), 2);
  // An empty data set, and a closed one.
  TTable empty;
  AddField<TStringField>(empty.M, "NAME", 20);
  empty.M->Open();
  TGridOver g(empty);
  TDBGridEhFindSearchEh s;
  s.SetGrid(g.Grid.get());
  s.FindColumns()->Add(g.AddColumn("NAME"));
  EXPECT_EQ(s.Find(Settings("x"), false), frNothingEh);
  empty.M->Close();
  EXPECT_EQ(s.Find(Settings("x"), false), frNothingEh);
  TDBGridEhFindSearchEh none;
  EXPECT_EQ(none.Find(Settings("x"), false), frNothingEh);
}

TEST_F(Find, TheDialogSearchesThroughItsControlsAndReportsWhatItDidNotFind) {
  // The grid unit's start-up put the dialog into the grid's hook.
  ASSERT_TRUE(ExecuteDBGridEhFindDialogProc());
  G->Grid->SetSelectedIndex(Town->Index());
  ExecuteDBGridEhFindDialogProc()(G->Grid.get(), "Иваново"_a, nullptr, false);
  TDBGridEhFindDlg* dlg = DBGridEhFindDlg();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(AnsiToUtf8(dlg->Caption()), "Поиск");
  EXPECT_EQ(dlg->FormStyle(), fsStayOnTop);
  EXPECT_TRUE(dlg->Visible());
  // The columns' captions and "<All>"; the current column is chosen and searched alone.
  ASSERT_EQ(dlg->cbFindIn->Items()->Count(), 4);
  EXPECT_EQ(dlg->cbFindIn->Items()->Get(3), "<All>");
  EXPECT_EQ(dlg->cbFindIn->Text(), "TOWN");
  ASSERT_EQ(dlg->Search().FindColumns()->Count(), 1);
  EXPECT_EQ(dlg->Search().FindColumns()->Items(0), Town);
  EXPECT_EQ(AnsiToUtf8(dlg->cbMatchinType->Text()), "С любой части поля");
  EXPECT_EQ(AnsiToUtf8(dlg->cbFindDirection->Text()), "Все");
  EXPECT_TRUE(dlg->cbUseFormat->Checked());
  EXPECT_FALSE(dlg->cbCharCase->Checked());

  dlg->bFindClick(dlg->bFind);
  EXPECT_EQ(T.M->RecNo(), 2);
  dlg->bFindClick(dlg->bFind);
  EXPECT_EQ(T.M->RecNo(), 4);
  dlg->bFindClick(dlg->bFind);
  EXPECT_EQ(Messages.Texts, std::vector<std::string>{"Строка \"Иваново\" не найдена."});
  EXPECT_EQ(dlg->cbText->Items()->Count(), 1);  // the text joined the history once

  // "<All>" searches every listed column; a change of the settings starts over.
  dlg->cbFindIn->SetItemIndex(3);
  EXPECT_EQ(dlg->Search().FindColumns()->Count(), 3);
  EXPECT_TRUE(dlg->Search().FirstSearch());
  // Enter in the form searches (the combo box does not want it while closed).
  dlg->cbText->SetText("Сидоров"_a);
  dlg->SetActiveControl(dlg->cbText);
  Application->ProcessMessages();
  KeyClick(VK_RETURN);
  Application->ProcessMessages();
  EXPECT_EQ(T.M->RecNo(), 3);
  // Escape closes the modeless dialog.
  KeyClick(VK_ESCAPE);
  Application->ProcessMessages();
  EXPECT_FALSE(dlg->Visible());
}

TEST_F(Find, EscapeClosesTheModalDialogAsItsCancelButton) {
  TTimer person(nullptr);
  person.SetInterval(20);
  person.OnTimer = [&](TObject*) {
    person.SetEnabled(false);
    KeyClick(VK_ESCAPE);
  };
  TTimer guard(nullptr);  // a hung loop fails the test instead of hanging it
  guard.SetInterval(5000);
  guard.OnTimer = [&](TObject*) {
    if (DBGridEhFindDlg()) DBGridEhFindDlg()->SetModalResult(mrAbort);
  };
  ExecuteDBGridEhFindDialog(G->Grid.get(), "x", nullptr, true);
  TDBGridEhFindDlg* dlg = DBGridEhFindDlg();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->ModalResult(), 2);
  EXPECT_EQ(dlg->FormStyle(), fsNormal);
  EXPECT_FALSE(dlg->Visible());
  // The caller's own columns, by their captions.
  TColumnsEhList mine;
  mine.Add(Born);
  dlg->FillColumnList(&mine);
  ASSERT_EQ(dlg->cbFindIn->Items()->Count(), 2);
  EXPECT_EQ(dlg->cbFindIn->Items()->Get(0), "BDATE");
}
