// Text pasted as an operator pastes what another program copied: Ctrl+V and Shift+Insert take the
// desktop's clipboard, the middle mouse button the desktop's selection. Another X client holds
// either (xselection_owner), so the program reads it from the X server as it reads any other
// program's. An amount is read as a number whatever blanks and decimal mark it carries, or refused
// with the edit's message; a date goes into its mask as typed; a text longer than its field is cut
// at the field's width as it goes in. The card shows what the post stores.
#include "registers/operator_tests/PasteFixture.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class PasteScenario : public PasteTest {
 protected:
  // The middle button clicked at the start of a box's text (x 6 in its client area).
  void MiddleClick(TWinControl* box) {
    const TPoint p = ScreenPoint(box, 6);
    X().Click(p.X, p.Y, 2);
    Settle();
  }
  // A field of the current record of the register's window as the file will hold it.
  std::string FieldText(TCustFrame* w, const char* field) {
    return U(Ui<AnsiString>([&] { return w->dbMain->FieldByName(field)->AsString(); }));
  }
};

std::string Repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The first `bytes` characters of a UTF-8 text as code page 1251 counts them (one byte each), in
// UTF-8 again.
std::string Head(const std::string& utf8, std::size_t bytes) { return U(A(utf8.c_str()).substr(0, bytes)); }

TEST_F(PasteScenario, AnAmountCopiedElsewhereIsReadAsANumberByCtrlV) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    OpenCard(w);
    {
      // Copied from a document that groups thousands with a blank and writes a decimal comma.
      TOtherProgramsSelection copied("CLIPBOARD", "1 234,56", Dir.Path(""));
      ASSERT_TRUE(copied.Ready());
      Click(w->eSUM);
      WaitUntil([&] { return w->eSUM->Focused(); }, "the clicked edit to have the keyboard");
      Key("ctrl+a");
      Key("ctrl+v");
      AwaitShown(w->eSUM, "1234.56");
      // Leaving the box keeps the amount pasted.
      Key("Tab");
      AwaitShown(w->eSUM, "1234.56");
      EXPECT_EQ(FieldText(w, "SUM"), "1234.56");
    }
    {
      // No number: refused with the edit's message, the box as it was.
      TOtherProgramsSelection copied("CLIPBOARD", "12 руб.", Dir.Path(""));
      ASSERT_TRUE(copied.Ready());
      Click(w->eRSUM);
      WaitUntil([&] { return w->eRSUM->Focused(); }, "the clicked edit to have the keyboard");
      Key("ctrl+a");
      const std::string before = U(Ui<AnsiString>([&] { return w->eRSUM->Text(); }));
      Key("ctrl+v");
      EXPECT_NE(MessageIfAny().find("'12 руб.' не является числом"), std::string::npos);
      Shot("refused");
      Key("Return");
      WaitUntil([&] { return NoModalWindow(); }, "the message to close");
      AwaitShown(w->eRSUM, before);
    }
    // The amount differs from the computed 3255.00: the post asks, naming the amount pasted.
    Key("ctrl+s");
    const std::string question = U(WaitForMessage());
    EXPECT_NE(question.find("Cумма выплат 1234.56 за период"), std::string::npos) << question;
    EXPECT_NE(question.find("Сохранить изменения?"), std::string::npos) << question;
    ClickShown(kProgramTitle, "button", A("Да"));
    WaitUntil([&] { return !w->IsEditing(); }, "the record to post");
  });
  EXPECT_EQ(U(Stored(reg, "SUM")), "1234.56");
}

TEST_F(PasteScenario, TheSelectionPastedWithTheMiddleButtonIsAnAmountOrADate) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    OpenCard(w);
    {
      TOtherProgramsSelection selected("PRIMARY", "1 234,56", Dir.Path(""));
      ASSERT_TRUE(selected.Ready());
      ClickAndClear(w->eSUM);
      MiddleClick(w->eSUM);
      AwaitShown(w->eSUM, "1234.56");
    }
    {
      TOtherProgramsSelection selected("PRIMARY", "сто", Dir.Path(""));
      ASSERT_TRUE(selected.Ready());
      ClickAndClear(w->eRSUM);
      MiddleClick(w->eRSUM);
      EXPECT_NE(MessageIfAny().find("'сто' не является числом"), std::string::npos);
      Key("Return");
      WaitUntil([&] { return NoModalWindow(); }, "the message to close");
      AwaitShown(w->eRSUM, "");
    }
    {
      // A date with its points, into the emptied masked box wherever the pointer is.
      TOtherProgramsSelection selected("PRIMARY", "01.02.2008", Dir.Path(""));
      ASSERT_TRUE(selected.Ready());
      ClickAndClear(w->eDBEG);
      const TPoint middle = ScreenPoint(w->eDBEG);
      X().Click(middle.X, middle.Y, 2);
      Settle();
      AwaitShown(w->eDBEG, "01.02.2008");
    }
    Shot("pasted");
    Key("Tab");
    EXPECT_EQ(FieldText(w, "SUM"), "1234.56");
    EXPECT_EQ(FieldText(w, "DBEG"), "01.02.2008");
    Key("Escape");
    Key("Escape");
  });
}

TEST_F(PasteScenario, LongTextsPastedAreCutAtTheFieldsWidth) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  // Cyrillic, one byte a character in code page 1251 (two in UTF-8): 210, 214 and 58 characters
  // for fields of 40, 128 and 40; the names capitalised as the card stores names.
  const std::string surname = "Д" + Repeated("линнаяфамилия", 16) + "я";
  const std::string address = Repeated("ул. Длинная, д. 1, ", 11) + "кв. 7";
  const std::string name = "М" + Repeated("ария", 14) + "я";
  Operate([&] {
    OpenCard(w);
    {
      // Selected in another program, pasted with the middle button into the emptied boxes: the
      // one-line surname and the wrapping address.
      TOtherProgramsSelection selected("PRIMARY", surname, Dir.Path(""));
      ASSERT_TRUE(selected.Ready());
      ClickAndClear(w->eFNAME);
      MiddleClick(w->eFNAME);
      AwaitShown(w->eFNAME, Head(surname, 40));
    }
    {
      TOtherProgramsSelection selected("PRIMARY", address, Dir.Path(""));
      ASSERT_TRUE(selected.Ready());
      ClickAndClear(w->eADR);
      MiddleClick(w->eADR);
      AwaitShown(w->eADR, Head(address, 128));
    }
    {
      // Copied, pasted with Shift+Insert.
      TOtherProgramsSelection copied("CLIPBOARD", name, Dir.Path(""));
      ASSERT_TRUE(copied.Ready());
      ClickAndClear(w->eNAME);
      Key("shift+Insert");
      AwaitShown(w->eNAME, Head(name, 40));
    }
    Shot("cut");
    Post(w, "the card with the pasted texts");
  });
  EXPECT_EQ(U(Stored(reg, "LNAME")), Head(surname, 40));
  EXPECT_EQ(U(Stored(reg, "ADDRESS")), Head(address, 128));
  EXPECT_EQ(U(Stored(reg, "FNAME")), Head(name, 40));
}

}  // namespace
}  // namespace op_test
