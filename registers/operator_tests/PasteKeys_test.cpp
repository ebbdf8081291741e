// The other keys an operator pastes with: Ctrl+Shift+Insert (X's paste of the selection), the
// keyboard's Paste key and F18 (the Paste key of some keyboards) go through the card's boxes as
// Ctrl+V does: cut at the field's width, an amount read as a number or refused, an integer shown
// in a plain box filtered as typing is. Text the register cannot hold (a letter its page lacks, a
// sign the program's page lacks, a control character) is refused where it enters, naming it.
#include "registers/operator_tests/PasteFixture.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class PasteKeysScenario : public PasteTest {
 protected:
  // The message showing now, closed with Enter.
  std::string Refusal() {
    const std::string text = MessageIfAny();
    if (!text.empty()) {
      Key("Return");
      WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    }
    return text;
  }
};

TEST_F(PasteKeysScenario, CtrlShiftInsertAndThePasteKeysAreTheBoxesOwnPaste) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  // 50 Latin letters for a surname 40 wide.
  const std::string surname = "Dlinnaya" + std::string(42, 'a');
  Operate([&] {
    OpenCard(w);
    {
      // Selected in another program, pasted with Ctrl+Shift+Insert.
      TOtherProgramsSelection selected("PRIMARY", surname, Dir.Path(""));
      ASSERT_TRUE(selected.Ready());
      ClickAndClear(w->eFNAME);
      Key("ctrl+shift+Insert");
      AwaitShown(w->eFNAME, surname.substr(0, 40));
    }
    {
      // Copied, pasted with the keyboard's Paste key into the amount: no number, refused.
      TOtherProgramsSelection copied("CLIPBOARD", "abc 1 234.56", Dir.Path(""));
      ASSERT_TRUE(copied.Ready());
      ClickAndClear(w->eRSUM);
      Key("XF86Paste");
      EXPECT_NE(Refusal().find("'abc 1 234.56' не является числом"), std::string::npos);
      AwaitShown(w->eRSUM, "");
    }
    {
      TOtherProgramsSelection copied("CLIPBOARD", "1 234,56", Dir.Path(""));
      ASSERT_TRUE(copied.Ready());
      ClickAndClear(w->eRSUM);
      Key("F18");
      AwaitShown(w->eRSUM, "1234.56");
    }
    {
      // An integer field in a plain box: the comma a key would not type is left out.
      TOtherProgramsSelection copied("CLIPBOARD", "2,5", Dir.Path(""));
      ASSERT_TRUE(copied.Ready());
      for (const char* key : {"ctrl+v", "XF86Paste", "F18"}) {
        ClickAndClear(w->eCHNUM);
        Key(key);
        AwaitShown(w->eCHNUM, "25", key);
      }
    }
    Shot("pasted");
    Key("Escape");
    Key("Escape");
  });
}

TEST_F(PasteKeysScenario, WhatTheRegisterCannotHoldIsRefusedWhereItEnters) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  const std::string before = U(Stored(reg, "LNAME"));
  Operate([&] {
    OpenCard(w);
    {
      // A letter the program's page lacks: the paste is refused, naming it; the box keeps its text.
      TOtherProgramsSelection copied("CLIPBOARD", "Müller-Çelik", Dir.Path(""));
      ASSERT_TRUE(copied.Ready());
      ClickAndClear(w->eFNAME);
      Key("ctrl+v");
      const std::string said = Refusal();
      EXPECT_NE(said.find("Символ U+00FC ('u' с диакритическим знаком) недопустим"), std::string::npos) << said;
      AwaitShown(w->eFNAME, "");
    }
    {
      // Typed on a keyboard that has it: refused with a word, not dropped in silence.
      ClickAndClear(w->eFNAME);
      Type("Mü");
      const std::string said = Refusal();
      EXPECT_NE(said.find("Символ U+00FC ('u' с диакритическим знаком) недопустим"), std::string::npos) << said;
      AwaitShown(w->eFNAME, "M");
    }
    {
      // A sign 1251 has and the register's page lacks: refused when the box gives up its text.
      TOtherProgramsSelection copied("CLIPBOARD", "Ёлочка €5", Dir.Path(""));
      ASSERT_TRUE(copied.Ready());
      ClickAndClear(w->eADR);
      Key("shift+Insert");
      AwaitShown(w->eADR, "Ёлочка €5");
      Key("Tab");
      const std::string said = Refusal();
      EXPECT_NE(said.find("Символ '€' недопустим для поля"), std::string::npos) << said;
    }
    {
      // A vertical tab: refused at entry, not left for the export.
      TOtherProgramsSelection copied("CLIPBOARD", "ул. Новая\v1", Dir.Path(""));
      ASSERT_TRUE(copied.Ready());
      ClickAndClear(w->eADR);
      Key("ctrl+v");
      const std::string said = Refusal();
      EXPECT_NE(said.find("Управляющий символ U+000B недопустим"), std::string::npos) << said;
      AwaitShown(w->eADR, "");
    }
    {
      // The Unicode minus reads as a minus: the amount is refused as below zero, not as '?5'.
      TOtherProgramsSelection copied("CLIPBOARD", "−5", Dir.Path(""));
      ASSERT_TRUE(copied.Ready());
      ClickAndClear(w->eRSUM);
      Key("ctrl+v");
      const std::string said = Refusal();
      EXPECT_EQ(said.find("?5"), std::string::npos) << said;
    }
    Shot("refused");
    Key("Escape");
    Key("Escape");
    Key("Escape");
  });
  EXPECT_EQ(U(Stored(reg, "LNAME")), before) << "nothing refused was stored";
}

}  // namespace
}  // namespace op_test
