#include "framework/base/System.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Literal, ConvertsRussianTextToCp1251AtCompileTime) {
  EXPECT_EQ("Ёж №1"_a, std::string("\xA8\xE6\x20\xB9\x31"));
  constexpr std::string_view v = "Да"_sv;
  EXPECT_EQ(v, std::string_view("\xC4\xE0"));
  EXPECT_EQ("plain"_a, "plain");
}

// Forms that made clang 14 crash while compiling the literal: the project builds with both g++
// and clang, and these lines keep that so.
static const AnsiString kInitialised = [] { return "ab"_a; }();

TEST(Literal, WorksInInitialiserListsAndStaticInitialisers) {
  std::vector<AnsiString> s = {"a", "ё"_a, ""_a};
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1], "\xB8");
  EXPECT_TRUE(s[2].empty());
  EXPECT_EQ(kInitialised, "ab");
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
