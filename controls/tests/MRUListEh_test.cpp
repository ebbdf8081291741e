// The recently-used list: adding, limiting, filtering and the key press that cuts filtering short.
#include <gtest/gtest.h>

#include "controls/MRUListEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"

using ctrltest::Lines;

namespace {
// Tracks update nesting: BeginUpdate adds one and EndUpdate subtracts one, so zero after a call
// means every update begun was ended.
struct TCountingList : TStringList {
  int Updates = 0;  // BeginUpdate minus EndUpdate
  void SetUpdateState(bool updating) override {
    Updates += updating ? 1 : -1;
    TStringList::SetUpdateState(updating);
  }
};
}  // namespace

// An added text equal to a stored one, ignoring case and surrounding blanks, moves the stored
// entry to the end unchanged; a blank-only text is not added, and case folding covers Cyrillic
// letters too.
TEST(TMRUListEh, AddingMovesAnEqualTextToTheEndAsStored) {
  TMRUListEh mru(nullptr);
  mru.Add("ABC");
  mru.Add("x");
  mru.Add("  abc ");
  EXPECT_EQ(Lines(mru.Items()), (std::vector<std::string>{"x", "ABC"}));
  mru.Add("   ");
  EXPECT_EQ(mru.Items()->Count(), 2);
  mru.Add("Ёж"_a);
  mru.Add("ёж"_a);
  EXPECT_EQ(Lines(mru.Items()), (std::vector<std::string>{"x", "ABC", "Ёж"_a}));
  mru.SetCaseSensitive(true);
  mru.Add("abc");
  EXPECT_EQ(Lines(mru.Items()), (std::vector<std::string>{"x", "ABC", "Ёж"_a, "abc"}));
}

// The oldest entries are dropped from the front, both when adding and at once when the limit is
// lowered; a negative limit keeps nothing.
TEST(TMRUListEh, TheLimitDropsTheOldest) {
  TMRUListEh mru(nullptr);
  mru.SetLimit(3);
  for (const char* s : {"a", "b", "c", "d"}) mru.Add(s);
  EXPECT_EQ(Lines(mru.Items()), (std::vector<std::string>{"b", "c", "d"}));
  mru.SetLimit(1);
  EXPECT_EQ(Lines(mru.Items()), (std::vector<std::string>{"d"}));
  mru.SetLimit(-1);  // keeps nothing, and adding does not fail
  EXPECT_EQ(mru.Items()->Count(), 0);
  mru.Add("e");
  EXPECT_EQ(mru.Items()->Count(), 0);
}

// An empty prefix passes every item. OnFilterItem receives the prefix verdict in accept and may
// overturn it; inverting it here passes exactly the items not starting with the case-sensitive
// "ab".
TEST(TMRUListEh, FilteringTakesThePrefixAndTheHandlersWord) {
  TMRUListEh mru(nullptr);
  for (const char* s : {"abc", "ABD", "b", "ab"}) mru.Add(s);
  TStringList out;
  EXPECT_TRUE(mru.FilterItemsTo(&out, ""));
  EXPECT_EQ(out.Count(), 4);
  EXPECT_TRUE(mru.FilterItemsTo(&out, "ab"));
  EXPECT_EQ(Lines(&out), (std::vector<std::string>{"abc", "ABD", "ab"}));
  mru.SetCaseSensitive(true);
  EXPECT_TRUE(mru.FilterItemsTo(&out, "ab"));
  EXPECT_EQ(Lines(&out), (std::vector<std::string>{"abc", "ab"}));
  mru.OnFilterItem = [](TObject*, bool& accept) { accept = !accept; };
  EXPECT_TRUE(mru.FilterItemsTo(&out, "ab"));
  EXPECT_EQ(Lines(&out), (std::vector<std::string>{"ABD", "b"}));
}

TEST(TMRUListEh, AWaitingKeyPressStopsTheFilterWithTheUpdateEnded) {
  TMRUListEh mru(nullptr);
  mru.SetLimit(1000);
  for (int i = 0; i < 250; ++i) mru.Add("item" + std::to_string(i));
  int asked = 0;
  // The probe answers true on its second call, which stops the filtering partway; the previous
  // probe is kept for restoring at the end.
  TKeyPressProbe old = SetKeyPressProbe([&] { return ++asked == 2; });  // at item 100
  TCountingList out;
  EXPECT_FALSE(mru.FilterItemsTo(&out, "item"));
  EXPECT_EQ(out.Count(), 100);
  // The update begun on the output list was ended despite the early stop.
  EXPECT_EQ(out.Updates, 0);
  asked = 0;
  // With CancelOnKey off the probe is never asked and all 250 items pass.
  mru.CancelOnKey = false;
  EXPECT_TRUE(mru.FilterItemsTo(&out, "item"));
  EXPECT_EQ(out.Count(), 250);
  EXPECT_EQ(asked, 0);
  SetKeyPressProbe(std::move(old));
}
