// The card: a new record typed in by clicks into every edit, the address memo included, in
// Cyrillic; drop-down lists opened by click and by Alt+Down; a post refused with the check's
// own message and the row kept in edit; a complete record posted.
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/ufrmt1.h"
#include "framework/ui/Graphics.h"

namespace op_test {
namespace {

class CardScenario : public OperatorTest {
 protected:
  // The width of a text in a control's font.
  int TextWidthIn(TControl* c, const char* utf8) {
    return Ui<int>([&] {
      TBitmap b;
      b.Canvas()->Font()->Assign(c->Font());
      return b.Canvas()->TextWidth(A(utf8));
    });
  }
  // Waits for a drop-down or tool tip at least `width` wide to show; `what` names it in a failure.
  void PopupAtLeast(int width, const char* what, const TCallPlace where = TCallPlace::Current()) {
    Await(
        [&] {
          for (const TShownWindow& sw : ShownWindows())
            if (sw.Popup && sw.Bounds.Right - sw.Bounds.Left >= width) return true;
          return false;
        },
        [&] {
          return std::string(what) + " (a drop-down or tip " + std::to_string(width) +
                 " pixels wide at least)";
        },
        where);
  }
};

TEST_F(CardScenario, EveryEditTakesAClickAndCyrillicTextThenAnInvalidPostIsRefusedAndAValidOneKept) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    NewRecordOnCard(w);
    Fill(w->eFNAME, "Петрова", "the surname");
    Fill(w->eNAME, "Анна", "the first name");
    Fill(w->eMNAME, "Ивановна", "the patronymic");
    Fill(w->eADR, "г. Тверь, ул. Советская, д. 5", "the address memo");
    AwaitText([&] { return w->eADR->Text(); }, "г. Тверь, ул. Советская, д. 5");
    AwaitText([&] { return w->eMNAME->Text(); }, "Ивановна", "the address went into the patronymic");
    // Posting a record with its identity document missing: the check's own message, the row kept.
    Key("ctrl+s");
    EXPECT_EQ(Answer("Return"), "Не указана серия удостоверения личности.");
    EXPECT_TRUE(Ui<bool>([&] { return w->IsEditing(); })) << "the refused row left edit";
    // The document kind from its list opened by Alt+Down, the category's by a click.
    Click(w->eTDOC);
    Key("alt+Down");
    Key("ctrl+Home");
    for (int i = 0; i < 5; ++i) Key("Down");
    Key("Return");
    AwaitText([&] { return w->eTDOC->Text(); }, "Паспорт гражданина России");
    // The box cuts the chosen name: resting the mouse on it shows the whole name in a tool tip.
    const TPoint on = ScreenPoint(w->eTDOC, 20);
    X().MoveTo(on.X, on.Y);
    PopupAtLeast(TextWidthIn(w->eTDOC, "Паспорт гражданина России"),
                 "a tool tip with the whole document name");
    Shot("tooltip");
    Fill(w->eSDOC, "45 06", "the document's series");
    Fill(w->eNDOC, "123456", "the document's number");
    Click(w->eKATPOL);
    Shot("category-list");
    Key("ctrl+Home");
    Key("Down");
    Key("Return");
    AwaitText([&] { return w->eKATPOL->Text(); }, "Мать");
    Fill(w->eCHLNAME, "Петров", "the child's surname");
    Fill(w->eCHFNAME, "Иван", "the child's first name");
    Fill(w->eCHMNAME, "Сергеевич", "the child's patronymic");
    Fill(w->eBDATE, "15122007", "the birth date");
    // The certificate kinds' list opens as wide as its longest entry.
    Click(w->eCHTDOC);
    PopupAtLeast(TextWidthIn(w->eCHTDOC, "Иностранное свидетельство о рождении"),
                 "the list as wide as its longest entry");
    Shot("certificate-list");
    Key("Escape");
    Fill(w->eCHNDOC, "1-аб", "the certificate's series");
    Fill(w->eCHSDOC, "123456", "the certificate's number");
    Fill(w->eDBEG, "01012008", "the period's start");
    Fill(w->eDEND, "29022008", "the period's end");
    Fill(w->eRCOEF, "1", "the regional coefficient");
    Fill(w->eSUM, "3255", "the sum");
    Shot("filled");
    Key("ctrl+s");
    WaitUntil([&] { return !w->IsEditing(); }, "the record to post");
    Shot("posted");
  });
  // Both records are in the file, the new one as typed.
  w->dbMain->Close();
  TmDbfTable check(nullptr);
  check.SetTableName(reg);
  check.Open();
  EXPECT_EQ(check.RecordCount(), 2);
  check.Last();
  EXPECT_EQ(U(check.FieldByName("LNAME")->AsString()), "Петрова");
  EXPECT_EQ(U(check.FieldByName("ADDRESS")->AsString()), "г. Тверь, ул. Советская, д. 5");
  EXPECT_EQ(check.FieldByName("TDOC")->AsInteger(), 14);
}

}  // namespace
}  // namespace op_test
