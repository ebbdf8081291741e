// The calculator's keys, display and the Ok/= rule.
#include <gtest/gtest.h>

#include "controls/CalcEngineEh.h"

namespace {
// Feeds each character to CalcKey in turn and returns the same engine, so one call chains straight
// into Display or OkCaption.
TCalcEngineEh& Keys(TCalcEngineEh& c, const std::string& keys) {
  for (char k : keys) c.CalcKey(k);
  return c;
}
}  // namespace

TEST(TCalcEngineEh, ArithmeticAndPercent) {
  TCalcEngineEh c;
  // While an operation waits for its second operand the Ok key reads "="; once "=" computes 5 it
  // reads "Ok" again.
  EXPECT_EQ(Keys(c, "2+3").OkCaption(), std::string("="));
  EXPECT_EQ(Keys(c, "=").Display(), "5");
  EXPECT_EQ(c.OkCaption(), std::string("Ok"));
  c.Clear();
  // Percent after + adds that share of the first operand: 200 + 20 = 220; after * the display
  // shows 20.
  EXPECT_EQ(Keys(c, "200+10%").Display(), "220");
  c.Clear();
  EXPECT_EQ(Keys(c, "200*10%").Display(), "20");
  c.Clear();
  EXPECT_EQ(Keys(c, "10%").Display(), "10");  // nothing pending: the display stays
  c.Clear();
  EXPECT_EQ(Keys(c, "1.5*4\r").Display(), "6");
  c.Clear();
  EXPECT_EQ(Keys(c, "9S").Display(), "3");
  EXPECT_EQ(Keys(c, "4R").Display(), "0.25");
  EXPECT_EQ(Keys(c, "I").Display(), "-0.25");
}

TEST(TCalcEngineEh, ErrorsHoldUntilCleared) {
  TCalcEngineEh c;
  EXPECT_EQ(Keys(c, "1/0=").Display(), "Error");
  EXPECT_EQ(c.Status(), csError);
  // In the error state, further keys, the wheel and pastes all leave "Error" until c clears it.
  EXPECT_EQ(Keys(c, "5+").Display(), "Error");
  c.Wheel(true);
  EXPECT_EQ(c.Display(), "Error");
  c.PasteText("7");
  EXPECT_EQ(c.Display(), "Error");
  EXPECT_EQ(c.PopupValue().VarType(), varError);
  EXPECT_EQ(Keys(c, "c").Display(), "0");
  EXPECT_EQ(c.Status(), csFirst);
  EXPECT_EQ(Keys(c, "0R").Display(), "Error");
  Keys(c, "C5IS");
  EXPECT_EQ(c.Display(), "Error");
  // A result too large to show is an error, not "INF".
  c.Clear();
  Keys(c, "999999999999999*");
  // Twenty-six multiplications by 999999999999999 overflow, so the display shows Error and
  // DisplayValue reads 0.
  for (int i = 0; i < 25; ++i) Keys(c, "999999999999999*");
  EXPECT_EQ(c.Display(), "Error");
  EXPECT_DOUBLE_EQ(c.DisplayValue(), 0);
}

TEST(TCalcEngineEh, DigitsBackspaceAndSeparator) {
  TCalcEngineEh c;
  Keys(c, "1234567890123456");
  EXPECT_EQ(c.Display(), "123456789012345");
  c.Clear();
  // The second point and the trailing comma are ignored, so the text stays 1.5.
  Keys(c, "1..5,");
  EXPECT_EQ(c.Display(), "1.5");
  Keys(c, "\b\b\b");
  EXPECT_EQ(c.Display(), "0");
  c.Clear();
  // Backspace on -12 leaves -1, and on -1 leaves 0.
  Keys(c, "12I\b");
  EXPECT_EQ(c.Display(), "-1");
  Keys(c, "\b");
  EXPECT_EQ(c.Display(), "0");
  c.SetPopupValue(Null());
  EXPECT_EQ(c.Display(), "0");
  c.SetPopupValue(Variant(12.5));
  EXPECT_EQ(c.Display(), "12.5");
  // Wheel(false) lowers the value by one: 12.5 becomes 11.5.
  c.Wheel(false);
  EXPECT_DOUBLE_EQ(c.PopupValue().ToDouble(), 11.5);
}

TEST(TCalcEngineEh, APendingOperationDoesNotDependOnTheOperand) {
  TCalcEngineEh c;
  Keys(c, "0-5");
  EXPECT_FALSE(c.OkState());
  EXPECT_EQ(Keys(c, "=").Display(), "-5");
  // "-5" typed on an empty field (the drop-down opened at 0).
  c.SetPopupValue(Null());
  Keys(c, "-5");
  EXPECT_FALSE(c.OkState());
  EXPECT_EQ(Keys(c, "\r").Display(), "-5");
  EXPECT_TRUE(c.OkState());
  c.Clear();
  Keys(c, "0*5");
  EXPECT_EQ(c.OkCaption(), std::string("="));
}

TEST(TCalcEngineEh, PastedNumbersTakePartInThePendingOperation) {
  TCalcEngineEh c;
  Keys(c, "2+");
  // The spaces round " 3 " are ignored and it serves as the pending operand; "abc" throws and
  // leaves 5 shown.
  c.PasteText(" 3 ");
  EXPECT_EQ(c.OkCaption(), std::string("="));
  EXPECT_EQ(Keys(c, "=").Display(), "5");
  EXPECT_THROW(c.PasteText("abc"), EConvertError);
  EXPECT_EQ(c.Display(), "5");
  EXPECT_EQ(c.CopyText(), "5");
}
