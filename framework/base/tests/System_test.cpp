#include "framework/base/System.h"

#include <gtest/gtest.h>

TEST(Literal, ConvertsRussianTextToCp1251AtCompileTime) {
  EXPECT_EQ("Ёж №1"_a, std::string("\xA8\xE6\x20\xB9\x31"));
  constexpr std::string_view v = "Да"_sv;
  EXPECT_EQ(v, std::string_view("\xC4\xE0"));
  EXPECT_EQ("plain"_a, "plain");
}

TEST(Exceptions, HandlerHookReplacesDefaultAndAbortIsSilent) {
  std::string seen;
  SetExceptionHandler([&](const std::exception& e) { seen = e.what(); });
  try {
    throw EConvertError("bad");
  } catch (...) {
    HandleCurrentException();
  }
  EXPECT_EQ(seen, "bad");
  SetExceptionHandler(nullptr);
  EXPECT_THROW(Abort(), EAbort);
}
