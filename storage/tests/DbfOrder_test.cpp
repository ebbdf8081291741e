// The cursor's order: placing, moving and finding records agree with a full stable sort.
#include <gtest/gtest.h>

#include <random>

#include "storage/DbfOrder.h"

using namespace dbf;

namespace {

std::vector<TEntry> Entries(std::initializer_list<const char*> keys) {
  std::vector<TEntry> v;
  std::int32_t n = 0;
  for (const char* k : keys) v.push_back({n++, k});
  return v;
}

std::vector<std::int32_t> RecNos(const TDbfOrder& o) {
  std::vector<std::int32_t> r;
  for (const TEntry& e : o.Entries()) r.push_back(e.RecNo);
  return r;
}

}  // namespace

TEST(DbfOrder, SortIsByteWiseAndStable) {
  TDbfOrder o;
  // OEM bytes: 0x80 'А' sorts after Latin, 0xA0 'а' after 0x9F 'Я'; equal keys keep file order.
  o.Assign(Entries({"\xA0", "B", "\x80", "B", "A", "AB"}), true, false);
  EXPECT_EQ(RecNos(o), (std::vector<std::int32_t>{4, 5, 1, 3, 2, 0}));
  o.Assign(Entries({"\xA0", "B", "\x80", "B", "A", "AB"}), true, true);
  EXPECT_EQ(RecNos(o), (std::vector<std::int32_t>{0, 2, 1, 3, 5, 4}));
  o.Assign(Entries({"c", "a", "b"}), false, false);
  EXPECT_EQ(RecNos(o), (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(o.IndexOf(2), 2);
  EXPECT_EQ(o.IndexOf(7), -1);
}

TEST(DbfOrder, InsertAndRepositionMatchAFullSort) {
  std::mt19937 rng(7);
  for (bool descending : {false, true}) {
    TDbfOrder o;
    std::vector<TEntry> all;
    for (std::int32_t n = 0; n < 300; ++n) {
      TEntry e{n, std::string(1, char('a' + rng() % 5)) + char('0' + rng() % 3)};
      all.push_back(e);
      o.Insert(e);
      if (n % 7 == 3) {  // an edit changes some record's key
        const std::int32_t victim = std::int32_t(rng() % all.size());
        all[std::size_t(victim)].Key = std::string(1, char('a' + rng() % 5));
        const int i = o.IndexOf(victim);
        o.SetPosition(i);
        const int to = o.Reposition(i, all[std::size_t(victim)].Key);
        EXPECT_EQ(o.Position(), to);  // the changed record stays current
        EXPECT_EQ(o.CurrentRecNo(), victim);
      }
      if (o.Count() == 1) o.Assign(all, true, descending);
    }
    TDbfOrder full;
    full.Assign(all, true, descending);
    EXPECT_EQ(RecNos(o), RecNos(full)) << "descending " << descending;
    for (int i = 0; i < o.Count(); ++i) EXPECT_EQ(o.IndexOf(o.Entry(i).RecNo), i);
  }
}

TEST(DbfOrder, PositionFollowsItsRecord) {
  TDbfOrder o;
  o.Assign(Entries({"b", "d", "f"}), true, false);
  o.SetPosition(1);  // "d"
  o.Insert({3, "a"});
  EXPECT_EQ(o.CurrentRecNo(), 1);
  o.Insert({4, "z"});
  EXPECT_EQ(o.CurrentRecNo(), 1);
  o.RemoveAt(0);  // "a" goes: the position moves back with "d"
  EXPECT_EQ(o.CurrentRecNo(), 1);
  o.RemoveAt(o.Position());  // the current one goes: the next takes its place
  EXPECT_EQ(o.CurrentRecNo(), 2);
  o.SetPosition(o.Count());  // after the last
  o.Insert({5, "c"});
  EXPECT_EQ(o.Position(), o.Count());
  o.RemoveAt(0);
  EXPECT_EQ(o.Position(), o.Count());
  while (o.Count()) o.RemoveAt(0);
  EXPECT_EQ(o.Position(), -1);
  // A re-sort keeps the current record current.
  o.Assign(Entries({"c", "a", "b"}), false, false);
  o.SetPosition(0);
  o.Resort(Entries({"c", "a", "b"}), true, false);
  EXPECT_EQ(o.CurrentRecNo(), 0);
  EXPECT_EQ(o.Position(), 2);
}

TEST(DbfOrder, FindFirstMatch) {
  TDbfOrder o;
  o.Assign(Entries({"IVANOV", "PETROV", "IVANOVA", "IVANOV", "ABAKUMOV"}), true, false);
  EXPECT_EQ(o.Entry(o.Find("IVANOV", false, {})).RecNo, 0);  // the first of the equal keys
  EXPECT_EQ(o.Entry(o.Find("IVAN", true, {})).RecNo, 0);
  EXPECT_EQ(o.Find("IVAN", false, {}), -1);
  EXPECT_EQ(o.Find("ZZZ", true, {}), -1);
  EXPECT_EQ(o.Find("", true, {}), 0);

  // Folded keys are not in order on mixed-case data; the search still finds the first match.
  // OEM: "ИВЯ" = 88 82 9F, "Иванов" = 88 A2 A0 AD AE A2, "ИВАН" = 88 82 80 8D.
  TDbfOrder mixed;
  mixed.Assign(Entries({"\x88\x82\x9F", "\x88\xA2\xA0\xAD\xAE\xA2", "\x88\x82\x80\x8D"}), true, false);
  const std::string key = OemUpperCase("\xA8\xA2\xA0\xAD");  // "иван"
  const int i = mixed.Find(key, true, [](std::string_view s) { return OemUpperCase(s); });
  ASSERT_GE(i, 0);
  EXPECT_EQ(mixed.Entry(i).RecNo, 2);  // "ИВАН" (88 82 ...) comes before "Иванов" (88 A2 ...)
  // Latin letters do not fold in an OEM table.
  EXPECT_EQ(OemUpperCase("abc\xF1\xE0\xEF"), "abc\xF0\x90\x9F");
}

TEST(DbfOrder, Padding) {
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("abcdef", 4), "abcd");
  EXPECT_EQ(PadLeft("12", 5), "   12");
  EXPECT_EQ(PadLeft("123456", 4), "3456");
  EXPECT_EQ(PadLeft("x", 0), "x");
}
