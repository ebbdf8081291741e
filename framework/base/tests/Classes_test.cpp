/*
 * Tests of the object model: class names and inheritance read from the run-time type, component
 * ownership, names, free notifications and loading brackets, collections with ids and update
 * notices, the pointer list, string lists, the class registry and data module events. The helper
 * types record what happens to them: TTestComponent appends destructions, lost peers and Loaded
 * calls to a log the test owns and shares between components, and TLoggedCollection appends its
 * Update and Notify calls. Each test then compares that log with the exact order it expects. So a
 * change to the order of destruction or notification in the framework shows up as a different log.
 */
#include "framework/base/Classes.h"

#include <gtest/gtest.h>

#include "framework/base/tests/ErrorText.h"

#include <memory>
#include <string>
#include <vector>

// A component that writes its destruction, the loss of its peer and its Loaded call into an
// optional shared log; the log is not owned and must outlive every component that writes to it.
class TTestComponent : public TComponent {
 public:
  TTestComponent(TComponent* owner, std::string tag, std::vector<std::string>* log = nullptr)
      : TComponent(owner), FLabel(std::move(tag)), FLog(log) {}
  ~TTestComponent() override {
    // Logging before DestroyComponents puts an owner's "~" entry ahead of those of the components
    // it owns.
    if (FLog) FLog->push_back("~" + FLabel);
    // The notifications that reach this object from here on must not come back into this
    // class: peers and owned components still see a TComponent.
    DestroyComponents();
  }
  // Refers to another component and asks to hear of its destruction.
  void SetPeer(TComponent* peer) {
    // The old peer's free notification is dropped first, so a peer this object no longer refers to
    // cannot reach it when that peer is freed.
    if (FPeer) RemoveFreeNotification(FPeer);
    FPeer = peer;
    if (peer) peer->FreeNotification(this);
  }
  TComponent* Peer() const { return FPeer; }
  // Each "lost peer" this object heard of, for tests that run without a log.
  std::vector<std::string> Seen;
  // How many times Loaded ran; a loading bracket is expected to run it exactly once.
  int LoadedCalls = 0;
  // Whether the owner still had csLoading when this object's Loaded ran.
  bool LoadingDuringLoaded = false;

 protected:
  // The base runs first; clearing FPeer on opRemove of the peer keeps the pointer from dangling
  // after the peer is freed.
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == FPeer) {
      FPeer = nullptr;
      Seen.push_back("lost peer");
      if (FLog) FLog->push_back(FLabel + " lost peer");
    }
  }
  void Loaded() override {
    TComponent::Loaded();
    ++LoadedCalls;
    if (FLog) FLog->push_back("loaded " + FLabel);
    // Owner() may be null for a top-level component, so it is checked before its state is read.
    LoadingDuringLoaded = Owner() && Owner()->ComponentState().Contains(csLoading);
  }

 private:
  std::string FLabel;
  std::vector<std::string>* FLog;
  TComponent* FPeer = nullptr;
};

namespace app {
// An empty subclass inside a namespace: its class name comes out without the namespace, as
// "TRegisterList".
class TRegisterList : public TStringList {};
}  // namespace app

TEST(ObjectModel, ClassNamesAndInheritanceComeFromTheRunTimeType) {
  TStringList list;
  EXPECT_EQ(list.ClassName(), "TStringList");
  app::TRegisterList derived;
  EXPECT_EQ(derived.ClassName(), "TRegisterList");
  EXPECT_TRUE(derived.InheritsFrom("TStrings"));
  // InheritsFrom and InheritanceDistance ignore case: "tpersistent" and "tstringlist" match.
  EXPECT_TRUE(derived.InheritsFrom("tpersistent"));
  EXPECT_TRUE(derived.InheritsFrom("TRegisterList"));
  EXPECT_FALSE(derived.InheritsFrom("TComponent"));
  // The distance counts steps up the chain: 0 for the class itself, 1 for TStringList, 2 for
  // TStrings, -1 for a class that is not an ancestor.
  EXPECT_EQ(derived.InheritanceDistance("TRegisterList"), 0);
  EXPECT_EQ(derived.InheritanceDistance("tstringlist"), 1);
  EXPECT_EQ(derived.InheritanceDistance("TStrings"), 2);
  EXPECT_EQ(derived.InheritanceDistance("TComponent"), -1);
  TStrings& asBase = derived;
  EXPECT_EQ(asBase.ClassName(), "TRegisterList");
}

TEST(ObjectModel, AssignBetweenUnrelatedClassesNamesBothClasses) {
  TStringList list;
  TCollection collection(ItemClassOf<TCollectionItem>());
  try {
    collection.Assign(&list);
    FAIL();
  } catch (const EConvertError& e) {
    // The message names the source class first, then the target; a null source is named "nil".
    EXPECT_EQ(e.Message(), "Cannot assign a TStringList to a TCollection");
  }
  try {
    list.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TStringList");
  }
}

// ---- Components ------------------------------------------------------------------------------------

TEST(Components, OwnerDestroysOwnedLastCreatedFirstAndDeletedChildLeavesOwner) {
  // Trace: owner owns a, b, c and d, and b owns b1. Deleting d logs "~d" and takes it out of its
  // owner (4 to 3). The owner then logs "~owner" and frees what it owns last created first: c,
  // then b (which frees b1), then a.
  std::vector<std::string> log;
  auto owner = std::make_unique<TTestComponent>(nullptr, "owner", &log);
  new TTestComponent(owner.get(), "a", &log);
  auto* b = new TTestComponent(owner.get(), "b", &log);
  new TTestComponent(b, "b1", &log);
  new TTestComponent(owner.get(), "c", &log);
  auto* d = new TTestComponent(owner.get(), "d", &log);
  EXPECT_EQ(owner->ComponentCount(), 4);
  // The index is the position in the owner's list: d was created fourth, so 3.
  EXPECT_EQ(d->ComponentIndex(), 3);
  delete d;
  EXPECT_EQ(owner->ComponentCount(), 3);
  owner.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"~d", "~owner", "~c", "~b", "~b1", "~a"}));
}

TEST(Components, InsertMovesBetweenOwnersAndRefusesCycles) {
  TComponent first(nullptr), second(nullptr);
  auto* child = new TComponent(&first);
  auto* grandchild = new TComponent(child);
  // InsertComponent takes the child away from its former owner; the grandchild moves with it.
  second.InsertComponent(child);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(child->Owner(), &second);
  // A component may not be put under one of its own descendants or under itself.
  EXPECT_THROW(grandchild->InsertComponent(&second), EComponentError);
  EXPECT_THROW(child->InsertComponent(child), EComponentError);
  second.RemoveComponent(child);
  EXPECT_EQ(child->Owner(), nullptr);
  delete child;  // takes the grandchild with it
}

TEST(Components, NamesAreIdentifiersUniqueAmongSiblingsWithoutRegardToCase) {
  TComponent form(nullptr);
  auto* table = new TComponent(&form);
  auto* grid = new TComponent(&form);
  table->SetName("dbMain");
  try {
    grid->SetName("DBMAIN");
    FAIL();
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), "A component named DBMAIN already exists");
  }
  try {
    grid->SetName("1grid");
    FAIL();
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), "Component name \"1grid\" is not a valid identifier");
  }
  // A blank inside a name makes it an invalid identifier.
  EXPECT_THROW(grid->SetName("grd Main"), EComponentError);
  grid->SetName("grdMain");
  table->SetName("DBMain");  // a change of case only is no clash with itself
  // An empty name is allowed, and clearing a name frees it for a sibling.
  grid->SetName("");
  table->SetName("");
  grid->SetName("dbMain");
  table->SetName("dbMain2");
  EXPECT_EQ(form.FindComponent("DBMAIN"), grid);
  EXPECT_EQ(form.FindComponent("dbmain2"), table);
  // FindComponent ignores case and never matches an empty name.
  EXPECT_EQ(form.FindComponent(""), nullptr);
  EXPECT_EQ(form.FindComponent("none"), nullptr);
  TComponent other(nullptr);
  auto* clash = new TComponent(&other);
  clash->SetName("dbMain");
  // Insertion checks the name against the new siblings and throws, leaving the component with its
  // old owner, which frees it later.
  EXPECT_THROW(form.InsertComponent(clash), EComponentError);
  EXPECT_EQ(clash->Owner(), &other);
}

TEST(Components, FreeNotificationClearsReferencesBothWays) {
  auto source = std::make_unique<TTestComponent>(nullptr, "source");
  auto link = std::make_unique<TTestComponent>(nullptr, "link");
  // Each component refers to the other, so the destruction of either one must reach the one that
  // remains.
  link->SetPeer(source.get());
  source->SetPeer(link.get());
  source.reset();
  EXPECT_EQ(link->Peer(), nullptr);
  EXPECT_EQ(link->Seen, std::vector<std::string>{"lost peer"});

  // The other way round, and after the link let go nothing reaches it.
  auto target = std::make_unique<TTestComponent>(nullptr, "target");
  link->SetPeer(target.get());
  target->SetPeer(link.get());
  link->SetPeer(nullptr);
  target->SetPeer(nullptr);
  link.reset();
  // Once both let go, neither is subscribed to the other, so freeing link reaches target not at
  // all.
  EXPECT_TRUE(target->Seen.empty());
}

TEST(Components, NotificationCyclesUnderOneOwnerAndAcrossOwnersEndSafely) {
  std::vector<std::string> log;
  auto form = std::make_unique<TTestComponent>(nullptr, "form", &log);
  auto* a = new TTestComponent(form.get(), "a", &log);
  auto* b = new TTestComponent(form.get(), "b", &log);
  auto* c = new TTestComponent(b, "c", &log);
  a->SetPeer(b);
  b->SetPeer(a);
  c->SetPeer(a);
  auto outside = std::make_unique<TTestComponent>(nullptr, "outside", &log);
  outside->SetPeer(c);
  // Trace: the form logs "~form" and frees b first, as it was created after a; a is told that b
  // left before b's destructor runs. b then frees c, whose removal reaches outside. a is freed
  // last. No "b lost peer" or "c lost peer" appears because a outlives both, and the a/b cycle
  // ends after one notice each.
  form.reset();
  EXPECT_EQ(outside->Peer(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"~form", "a lost peer", "~b", "~c", "outside lost peer", "~a"}));
  outside.reset();
}

TEST(Components, DestroyingStateIsVisibleToTheOwnedWhileTheyAreRemoved) {
  // Static, so that the local class can write to it without a capture.
  static bool sawOwnerDestroying = false;
  class TWatcher : public TComponent {
   public:
    using TComponent::TComponent;

   protected:
    void Notification(TComponent* c, TOperation op) override {
      TComponent::Notification(c, op);
      // The notification about the component itself is skipped; only another component's removal
      // reads the owner's state.
      if (op == opRemove && c != this) sawOwnerDestroying = Owner()->ComponentState().Contains(csDestroying);
    }
  };
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* watcher = new TWatcher(owner.get());
  bool seen = false;
  struct TProbe : TComponent {
    TProbe(TComponent* o, bool* flag) : TComponent(o), Flag(flag) {}
    ~TProbe() override { *Flag = ComponentState().Contains(csDestroying); }
    bool* Flag;
  };
  new TProbe(owner.get(), &seen);
  // Destroying marks the owner and the components it owns; the watcher's state is checked before
  // anything is freed.
  owner->Destroying();
  EXPECT_TRUE(watcher->ComponentState().Contains(csDestroying));
  owner->DestroyComponents();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(sawOwnerDestroying);
  EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST(Components, LoadingBracketCallsLoadedOnceEachOwnedFirst) {
  std::vector<std::string> log;
  TTestComponent form(nullptr, "form", &log);
  form.BeginLoading();
  auto* grid = new TTestComponent(&form, "grid", &log);
  // A component created under a loading owner starts in csLoading itself.
  EXPECT_TRUE(grid->ComponentState().Contains(csLoading));
  // A component with a bracket of its own, inside the owner's: nothing happens at its end.
  grid->BeginLoading();
  auto* column = new TTestComponent(grid, "column", &log);
  // The inner bracket ends without Loaded because grid stays in csLoading while its owner loads.
  grid->EndLoading();
  EXPECT_TRUE(grid->ComponentState().Contains(csLoading));
  EXPECT_TRUE(log.empty());
  form.BeginLoading();  // nested
  form.EndLoading();
  EXPECT_TRUE(log.empty());
  // Only the outermost EndLoading runs Loaded: owned components first (column, then grid), then
  // the form.
  form.EndLoading();
  EXPECT_EQ(log, (std::vector<std::string>{"loaded column", "loaded grid", "loaded form"}));
  EXPECT_FALSE(form.ComponentState().Contains(csLoading));
  EXPECT_FALSE(column->ComponentState().Contains(csLoading));
  // The owner's csLoading is already cleared when the owned components' Loaded runs.
  EXPECT_FALSE(grid->LoadingDuringLoaded);
  EXPECT_EQ(grid->LoadedCalls, 1);
  // Created after the bracket: not loading.
  auto* late = new TTestComponent(&form, "late", &log);
  EXPECT_FALSE(late->ComponentState().Contains(csLoading));
  form.EndLoading();  // unbalanced: harmless
  EXPECT_EQ(late->LoadedCalls, 0);
}

// ---- Collections -----------------------------------------------------------------------------------

namespace {

// A collection item with text; Assign copies the text from another TNamedItem and passes any other
// source to the base.
class TNamedItem : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  std::string Text;
  void SetText(const std::string& s) {
    Text = s;
    // Changed(false) reports a change of this item alone, which the collection logs as "update
    // <text>".
    Changed(false);
  }
  void Assign(TPersistent* source) override {
    if (auto* other = dynamic_cast<TNamedItem*>(source)) {
      Text = other->Text;
      return;
    }
    TCollectionItem::Assign(source);
  }
};

class TLoggedCollection : public TCollection {
 public:
  TLoggedCollection() : TCollection(ItemClassOf<TNamedItem>()) {}
  ~TLoggedCollection() override { Log = nullptr; }
  std::vector<std::string>* Log = nullptr;
  TNamedItem* At(int i) const { return static_cast<TNamedItem*>(Items(i)); }

 protected:
  void Update(TCollectionItem* item) override {
    if (Log) Log->push_back(item ? "update " + static_cast<TNamedItem*>(item)->Text : "update all");
  }
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    // Indexed by the notification's value, so the order must match that of
    // TCollectionNotification.
    static const char* names[] = {"added", "extracting", "deleting"};
    if (Log) Log->push_back(std::string(names[action]) + " " + std::to_string(item->ID()));
  }
};

}  // namespace

// Trace: each Add logs "added <id>" and then "update all". Delete(0) logs "deleting 0", then
// "extracting 0", then "update all". The third Add gets id 2, not 0.
TEST(Collections, IdsUpdatesAndNotificationsFollowEachChange) {
  std::vector<std::string> log;
  TLoggedCollection c;
  c.Log = &log;
  c.Add();
  c.Add();
  c.Delete(0);
  c.Add();
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Items(0)->ID(), 1);
  EXPECT_EQ(c.Items(1)->ID(), 2);  // ids are never reused
  EXPECT_EQ(c.FindItemID(2), c.Items(1));
  // The deleted id 0 is found no more.
  EXPECT_EQ(c.FindItemID(0), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"added 0", "update all", "added 1", "update all", "deleting 0",
                                           "extracting 0", "update all", "added 2", "update all"}));
  log.clear();
  c.At(0)->SetText("x");
  EXPECT_EQ(log, std::vector<std::string>{"update x"});
  log.clear();
  c.BeginUpdate();
  c.BeginUpdate();
  c.Add();
  c.At(0)->SetText("y");
  c.Items(2)->SetIndex(0);
  c.EndUpdate();
  // Within the nested update, Notify still fires ("added 3") but Update waits; the text change and
  // the move log nothing yet.
  EXPECT_EQ(log, (std::vector<std::string>{"added 3"}));
  c.EndUpdate();
  // The outer EndUpdate gives one "update all" for the add, the text change and the move together.
  EXPECT_EQ(log, (std::vector<std::string>{"added 3", "update all"}));
  // SetIndex(0) moved the item with id 3 to the front.
  EXPECT_EQ(c.Items(0)->ID(), 3);
  EXPECT_EQ(c.Items(1)->Index(), 1);
  // With three items, index 3 is out of range both for a move and for a read.
  EXPECT_THROW(c.Items(0)->SetIndex(3), EListError);
  EXPECT_THROW(c.Items(3), EListError);
  c.EndUpdate();  // unbalanced: no update, no negative count
  EXPECT_EQ(c.UpdateCount(), 0);
}

TEST(Collections, InsertAssignAndItemsThatLeaveOnTheirOwn) {
  TLoggedCollection a, b;
  static_cast<TNamedItem*>(a.Add())->Text = "one";
  static_cast<TNamedItem*>(a.Add())->Text = "three";
  // Insert(1) puts "two" between "one" and "three".
  static_cast<TNamedItem*>(a.Insert(1))->Text = "two";
  EXPECT_THROW(a.Insert(4), EListError);
  ASSERT_EQ(a.Count(), 3);
  EXPECT_EQ(a.At(1)->Text, "two");
  b.Add();
  // Assign drops b's own item and copies a's three through TNamedItem::Assign; the copies belong
  // to b.
  b.Assign(&a);
  ASSERT_EQ(b.Count(), 3);
  EXPECT_EQ(b.At(2)->Text, "three");
  EXPECT_EQ(b.At(0)->Collection(), &b);
  EXPECT_EQ(b.At(0)->GetOwner(), &b);
  // Deleting an item takes it out of its collection.
  delete b.Items(1);
  EXPECT_EQ(b.Count(), 2);
  // SetCollection moves the item to the end of a: a goes from 3 to 4 items, b from 2 to 1.
  b.Items(0)->SetCollection(&a);
  EXPECT_EQ(a.Count(), 4);
  EXPECT_EQ(a.At(3)->Text, "one");
  EXPECT_EQ(b.Count(), 1);
}

// ---- TList -----------------------------------------------------------------------------------------

TEST(Lists, PointerListKeepsOrderAndReportsBadIndexes) {
  int v[5] = {};
  TList list;
  for (int& x : v) list.Add(&x);
  // Trace: [0,1,2,3,4] becomes [1,2,3,4,0] after the move and [2,1,3,4,0] after the exchange.
  list.Move(0, 4);
  EXPECT_EQ(list.Items(4), &v[0]);
  EXPECT_EQ(list.First(), &v[1]);
  list.Exchange(0, 1);
  EXPECT_EQ(list.IndexOf(&v[2]), 0);
  // Remove returns the index the item had (2), or -1 when it is not in the list.
  EXPECT_EQ(list.Remove(&v[3]), 2);
  EXPECT_EQ(list.Remove(&v[3]), -1);
  EXPECT_EQ(list.Extract(&v[4]), &v[4]);
  EXPECT_EQ(list.Extract(&v[4]), nullptr);
  list.Add(nullptr);
  list.Insert(0, nullptr);
  // Pack removes both nulls, leaving [2,1,0].
  list.Pack();
  EXPECT_EQ(list.Count(), 3);
  try {
    list.Items(3);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (3)");
  }
  // With three items, insertion at 4 and a move to 3 are out of range.
  EXPECT_THROW(list.Insert(4, nullptr), EListError);
  EXPECT_THROW(list.Move(0, 3), EListError);
  TList empty;
  EXPECT_THROW(empty.Last(), EListError);
  // A stable sort: equal keys keep their order.
  std::pair<int, int> p[4] = {{2, 0}, {1, 1}, {2, 2}, {1, 3}};
  TList pairs;
  for (auto& x : p) pairs.Add(&x);
  // The comparer orders by first only: (1,1) and (1,3) come before (2,0) and (2,2), each pair in
  // the order it was added.
  pairs.Sort([](void* a, void* b) {
    return static_cast<std::pair<int, int>*>(a)->first - static_cast<std::pair<int, int>*>(b)->first;
  });
  EXPECT_EQ(pairs.Items(0), &p[1]);
  EXPECT_EQ(pairs.Items(1), &p[3]);
  EXPECT_EQ(pairs.Items(2), &p[0]);
  EXPECT_EQ(pairs.Items(3), &p[2]);
}

// ---- String lists ----------------------------------------------------------------------------------

namespace {
// An object that counts its own destruction, so a test can see when an owning list frees it.
class TCounted : public TObject {
 public:
  explicit TCounted(int* deaths) : FDeaths(deaths) {}
  ~TCounted() override { ++*FDeaths; }

 private:
  int* FDeaths;
};

// The list's lines, copied so they can be compared with a vector.
std::vector<std::string> Lines(const TStrings& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.Count(); ++i) out.push_back(s[i]);
  return out;
}
}  // namespace

TEST(StringLists, MadeSortedAListKeepsTheOrderOfEqualLinesAndTellsOfTheChange) {
  // Two input orders give the same result: equal lines keep the order in which they came, with "a"
  // before "A" and "b" before "B".
  for (bool inOrder : {true, false}) {
    TStringList list;
    int changed = 0;
    list.OnChange = [&](TObject*) { ++changed; };
    for (const char* line : inOrder ? std::vector<const char*>{"a", "A", "b", "B", "c"}
                                    : std::vector<const char*>{"b", "a", "B", "A", "c"})
      list.Add(line);
    changed = 0;
    list.SetSorted(true);
    // Sorting the whole list raises one OnChange.
    EXPECT_EQ(changed, 1) << inOrder;
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "A", "b", "B", "c"})) << "equal lines as they came";
    int index = -1;
    // Find ignores case by default, so "C" finds "c" at 4.
    EXPECT_TRUE(list.Find("C", index));
    EXPECT_EQ(index, 4);
  }
}

TEST(StringLists, SortedListHandlesDuplicatesByItsRule) {
  TStringList list;
  list.SetSorted(true);
  EXPECT_EQ(list.Add("b"), 0);
  // Trace: "a" goes before "b", and "c" ends up at 2. "B" equals "b" when case is ignored, so
  // under the default rule the existing index 1 comes back and the count stays 3.
  EXPECT_EQ(list.Add("a"), 0);
  EXPECT_EQ(list.Add("c"), 2);
  EXPECT_EQ(list.Add("B"), 1);  // dupIgnore: the existing line's index, nothing added
  EXPECT_EQ(list.Count(), 3);
  list.SetDuplicates(dupError);
  try {
    list.Add("A");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }
  list.SetDuplicates(dupAccept);
  list.Add("b");
  list.Add("bb");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "b", "bb", "c"}));
  int index = -1;
  EXPECT_TRUE(list.Find("B", index));
  EXPECT_EQ(index, 1);  // the first of equal lines
  EXPECT_FALSE(list.Find("ba", index));
  // "ba" sorts after "b" and before "bb", so a failed Find gives index 3, where it would be
  // inserted.
  EXPECT_EQ(index, 3);  // where it would go
  // A sorted list refuses insertion and replacement at a given position.
  EXPECT_THROW(list.Insert(0, "z"), EStringListError);
  EXPECT_THROW(list.Put(0, "z"), EStringListError);
  list.SetSorted(false);
  list.Insert(0, "z");
  // Sorting again moves "z" to the end, index 5.
  list.SetSorted(true);
  EXPECT_EQ(list[5], "z");
}

TEST(StringLists, CaseAndOrderFollowTheRussianLocale) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  for (const AnsiString& s : {"Жуков"_a, "Ёлкина"_a, "ежов"_a, "Ежов"_a, "Abc"_a}) list.Add(s);
  EXPECT_EQ(list[0], "Abc");  // Latin before Cyrillic
  // Ё sorts after Е and before Ж, so "Ёлкина" follows both spellings of "ежов" and precedes
  // "Жуков".
  EXPECT_EQ(list[3], "Ёлкина"_a);
  EXPECT_EQ(list[4], "Жуков"_a);
  EXPECT_EQ(list.IndexOf("ЁЛКИНА"_a), 3);  // case ignored by default
  list.SetCaseSensitive(true);
  // Making the list case-sensitive sorts it again, with the lower-case line first.
  EXPECT_EQ(Lines(list)[1], "ежов"_a);  // lower case first once case counts
  EXPECT_EQ(Lines(list)[2], "Ежов"_a);
  EXPECT_EQ(list.IndexOf("ЁЛКИНА"_a), -1);
  EXPECT_EQ(list.IndexOf("Ежов"_a), 2);
  int i;
  EXPECT_TRUE(list.Find("ежов"_a, i));
  EXPECT_EQ(i, 1);
  TStringList plain;
  plain.Add("ЁЖ"_a);
  // Ё and ё differ only in case, so they match until the list becomes case-sensitive.
  EXPECT_EQ(plain.IndexOf("ёж"_a), 0);
  plain.SetCaseSensitive(true);
  EXPECT_EQ(plain.IndexOf("ёж"_a), -1);
}

TEST(StringLists, CommaTextQuotesWhatWouldNotSurviveAndRoundTrips) {
  TStringList list;
  for (const AnsiString& s :
       {"plain"_a, "with blank"_a, ""_a, "say \"hi\""_a, "a,b"_a, " lead"_a, "Фамилия"_a})
    list.Add(s);
  AnsiString text = list.CommaText();
  // A line is quoted when it is empty or holds a blank, a comma, a quote or a leading blank; a
  // quote inside is doubled. Cyrillic text alone is not quoted.
  EXPECT_EQ(text, "plain,\"with blank\",,\"say \"\"hi\"\"\",\"a,b\",\" lead\",Фамилия"_a);
  TStringList back;
  back.SetCommaText(text);
  EXPECT_TRUE(back.Equals(list));

  // A lone empty line, and empty lines at the ends.
  TStringList one;
  one.Add("");
  // A lone empty line is written as a quoted empty string, so it reads back as one line rather
  // than none.
  EXPECT_EQ(one.CommaText(), "\"\"");
  back.SetCommaText(one.CommaText());
  EXPECT_EQ(back.Count(), 1);
  TStringList ends;
  for (const char* s : {"", "x", ""}) ends.Add(s);
  back.SetCommaText(ends.CommaText());
  EXPECT_EQ(Lines(back), (std::vector<std::string>{"", "x", ""}));
  back.SetCommaText("");
  EXPECT_EQ(back.Count(), 0);

  // Unquoted blanks separate; blanks around items and a trailing comma.
  back.SetCommaText("  a b , \"c d\"x,,\"unterminated ,");
  // Outside quotes a blank separates items, so "a b" gives two lines and x after the closing quote
  // starts a new one; ",," gives an empty line, and an unterminated quote takes the rest of the
  // text, comma included.
  EXPECT_EQ(Lines(back), (std::vector<std::string>{"a", "b", "c d", "x", "", "unterminated ,"}));
  back.SetCommaText("a, ");
  // A trailing comma followed by blanks still gives a final empty line.
  EXPECT_EQ(Lines(back), (std::vector<std::string>{"a", ""}));

  // DelimitedText with other characters.
  TStringList fields;
  fields.Delimiter = ';';
  fields.QuoteChar = '\'';
  fields.SetDelimitedText("LNAME;'FIRST NAME';'it''s'");
  EXPECT_EQ(Lines(fields), (std::vector<std::string>{"LNAME", "FIRST NAME", "it's"}));
  EXPECT_EQ(fields.DelimitedText(), "LNAME;'FIRST NAME';'it''s'");
  // CommaText always uses a comma and a double quote, whatever Delimiter and QuoteChar are, and
  // "it's" needs no quoting there.
  EXPECT_EQ(fields.CommaText(), "LNAME,\"FIRST NAME\",it's");
}

TEST(StringLists, TextNamesAndValues) {
  TStringList list;
  list.SetText("a\r\nb\nc\rd\r\n\r\ne");
  // Lines end at CRLF, at a lone LF or at a lone CR; the empty line between two CRLFs is kept.
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  list.SetText("x\r\n");
  EXPECT_EQ(list.Count(), 1);
  // A final line break adds no empty line, and Text ends every line with CRLF.
  EXPECT_EQ(list.Text(), "x\r\n");
  list.SetText(std::string_view("n\0ul", 4));
  EXPECT_EQ(list[0].size(), 4u);  // a zero byte is a character, not the end

  list.Clear();
  list.Add("LPU=Районный отдел"_a);
  list.Add("no separator");
  list.Add("Code==5");
  EXPECT_EQ(list.Values("lpu"), "Районный отдел"_a);
  EXPECT_EQ(list.Names(0), "LPU");
  // A line without a separator has an empty name and an empty value.
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.ValueFromIndex(1), "");
  // Only the first separator splits name from value, so "Code==5" has the value "=5"; names are
  // matched without regard to case.
  EXPECT_EQ(list.Values("CODE"), "=5");
  EXPECT_EQ(list.IndexOfName("code"), 2);
  list.SetValue("Code", "6");
  EXPECT_EQ(list[2], "Code=6");
  list.SetValue("New", "1");
  EXPECT_EQ(list[3], "New=1");
  // Setting an empty value deletes the line, leaving three.
  list.SetValue("lpu", "");
  EXPECT_EQ(list.IndexOfName("LPU"), -1);
  EXPECT_EQ(list.Count(), 3);
  list.NameValueSeparator = ':';
  list.Add("k:v");
  EXPECT_EQ(list.Values("K"), "v");
}

TEST(StringLists, ChangeEventsAreHeldBackByUpdates) {
  TStringList list;
  int changing = 0, changed = 0;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changing;
  };
  list.OnChange = [&](TObject*) { ++changed; };
  list.Add("a");
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);
  list.BeginUpdate();
  // The first BeginUpdate raises OnChanging at once; the nested one and the changes inside raise
  // nothing more.
  EXPECT_EQ(changing, 2);
  list.BeginUpdate();
  list.Add("b");
  list.Delete(0);
  list.SetCommaText("x,y,z");
  list.EndUpdate();
  EXPECT_EQ(changed, 1);
  list.EndUpdate();
  EXPECT_EQ(changing, 2);
  // OnChange is held back until the outer EndUpdate, which raises it once.
  EXPECT_EQ(changed, 2);
  list.SetCommaText("p,q");
  EXPECT_EQ(changed, 3);  // one change for the whole text
  list.Clear();
  list.Clear();  // nothing to clear: no event
  EXPECT_EQ(changed, 4);
  // Deleting from an empty list throws before any event is raised.
  EXPECT_THROW(list.Delete(0), EStringListError);
  EXPECT_EQ(changed, 4);
}

TEST(StringLists, OwnedObjectsAreFreedOnlyWhenTheyLeave) {
  int deaths = 0;
  {
    TStringList list;
    list.SetOwnsObjects(true);
    for (const char* s : {"a", "b", "c", "d"}) list.AddObject(s, new TCounted(&deaths));
    TObject* c = list.Objects(2);
    // Trace: moving and exchanging turn a,b,c,d into c,d,b,a without freeing anything.
    list.Move(2, 0);
    list.Exchange(1, 3);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(list.Objects(0), c);
    EXPECT_EQ(list.IndexOfObject(c), 0);
    // Deleting frees c; the next deletion frees d, and Clear frees b and a.
    list.Delete(0);
    EXPECT_EQ(deaths, 1);
    list.Put(0, "changed");  // text only
    EXPECT_EQ(deaths, 1);
    TStringList copy;
    copy.Assign(&list);  // shares the pointers; the copy does not own them
    EXPECT_EQ(copy.Objects(1), list.Objects(1));
    list.Delete(0);
    EXPECT_EQ(deaths, 2);
    list.Clear();
    EXPECT_EQ(deaths, 4);
    list.AddObject("e", new TCounted(&deaths));
  }
  // The list frees e when it goes out of scope; the copy frees none of the objects it points to.
  EXPECT_EQ(deaths, 5);
}

TEST(StringLists, AssignCopiesLinesAndSettingsAndCustomSortSeesIndexes) {
  TStringList a;
  a.Delimiter = ';';
  for (const char* s : {"10", "9", "100"}) a.Add(s);
  TStringList b;
  b.Add("old");
  b.Assign(&a);
  EXPECT_TRUE(b.Equals(a));
  EXPECT_EQ(b.Delimiter, ';');
  // Assigning a list to itself keeps its three lines.
  b.Assign(&b);
  EXPECT_EQ(b.Count(), 3);
  // The comparer gets the list and two indexes, and orders the lines by number: 9, 10, 100. Sort
  // then orders them as text: "10", "100", "9".
  b.CustomSort([](TStringList* l, int x, int y) { return std::stoi(l->Get(x)) - std::stoi(l->Get(y)); });
  EXPECT_EQ(Lines(b), (std::vector<std::string>{"9", "10", "100"}));
  b.Sort();
  EXPECT_EQ(Lines(b), (std::vector<std::string>{"10", "100", "9"}));
  EXPECT_THROW(b.Get(-1), EStringListError);
  // With three lines, index 4 is out of range for an insertion.
  EXPECT_THROW(b.InsertObject(4, "x", nullptr), EStringListError);
}

namespace {

class TRegisteredView : public TComponent {
 public:
  using TComponent::TComponent;
};
class TRegisteredPen : public TPersistent {};
class TOtherView : public TComponent {
 public:
  using TComponent::TComponent;
};

}  // namespace

TEST(ClassRegistry, NamesGiveFactoriesAndUnknownNamesFailClearly) {
  RegisterClass<TRegisteredView>();
  RegisterClass<TRegisteredPen>();
  // Registering the same class again is accepted and leaves the registry unchanged.
  RegisterClass<TRegisteredView>();  // again: nothing changes
  // Lookup ignores case; GetClass returns null for an unknown name, while FindClass throws
  // EClassNotFound.
  const TPersistentClass* c = GetClass("tregisteredview");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Name, "TRegisteredView");
  TComponent owner(nullptr);
  // The factory passes the owner on, so the owner frees the new view.
  TPersistent* made = c->Create(&owner);
  auto* view = dynamic_cast<TRegisteredView*>(made);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Owner(), &owner) << "the owner frees it";
  std::unique_ptr<TPersistent> pen(FindClass("TRegisteredPen").Create(nullptr));
  EXPECT_EQ(pen->ClassName(), "TRegisteredPen");
  EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
  EXPECT_EQ(ErrorText([] { FindClass("TNoSuchClass"); }), "Class TNoSuchClass not found");
  EXPECT_THROW(FindClass("TNoSuchClass"), EClassNotFound);
  // A name taken by another class is refused; unregistering frees it.
  EXPECT_EQ(ErrorText([] {
              RegisterClass("TRegisteredView", typeid(TOtherView),
                            [](TComponent* o) { return new TOtherView(o); });
            }),
            "A class named TRegisteredView already exists");
  // Unregistering removes that name alone; the pen's registration is removed next.
  UnRegisterClass("TRegisteredView");
  EXPECT_EQ(GetClass("TRegisteredView"), nullptr);
  EXPECT_NE(GetClass("TRegisteredPen"), nullptr) << "the others stay";
  UnRegisterClass("TRegisteredPen");
}

namespace {

// A data module that creates an owned, named table in its constructor, so that its create and
// destroy handlers can see whether the table is still there.
class TSettingsModule : public TDataModule {
 public:
  explicit TSettingsModule(TComponent* owner, std::vector<std::string>& log) : TDataModule(owner), Log(log) {
    Table = new TComponent(this);
    Table->SetName("Table");
    OnCreate = [this](TObject*) { Log.push_back(Table ? "create with table" : "create"); };
    // The handler runs after this class's destructor: it reaches the module only as a TDataModule.
    std::vector<std::string>* log2 = &log;
    // The handler captures only the log's address, not this, and finds the table by name through
    // the sender.
    OnDestroy = [log2](TObject* sender) {
      auto* module = static_cast<TDataModule*>(sender);
      log2->push_back(module->FindComponent("Table") ? "destroy with table" : "destroy");
    };
  }
  std::vector<std::string>& Log;
  TComponent* Table = nullptr;
};

}  // namespace

TEST(DataModules, CreateAndDestroyEventsSeeTheComponents) {
  std::vector<std::string> log;
  {
    TSettingsModule module(nullptr, log);
    EXPECT_TRUE(log.empty()) << "OnCreate waits for the construction to end";
    // OnCreate runs in AfterConstruction, and only once although it is called twice; OnDestroy
    // runs while the table is still owned.
    module.AfterConstruction();
    module.AfterConstruction();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"create with table", "destroy with table"}));
  // A failing OnCreate is reported, not thrown: the module still exists and can be freed.
  std::vector<std::string> reported;
  // A handler that throws is passed to this exception handler; the handler is reset afterwards so
  // that later tests see the default behaviour.
  SetExceptionHandler([&](const std::exception& e) { reported.push_back(e.what()); });
  {
    TSettingsModule module(nullptr, log);
    module.OnCreate = [](TObject*) { throw Exception("settings table missing"); };
    module.AfterConstruction();
  }
  SetExceptionHandler(nullptr);
  EXPECT_EQ(reported, std::vector<std::string>{"settings table missing"});
}
