// The frame registry: the first class of a kind wins, lookups by kind, and finding the open
// window of exactly a class.
#include "registers/uLstFrame.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/ui/Forms.h"

namespace {

struct TKind1 : TForm {
  using TForm::TForm;
  static int FrameType() { return 1; }
};
struct TKind2 : TForm {
  using TForm::TForm;
  static int FrameType() { return 2; }
};
struct TOtherKind2 : TForm {
  using TForm::TForm;
  static int FrameType() { return 2; }
};
// A descendant of a registered class, with a kind of its own.
struct TKind1Child : TKind1 {
  using TKind1::TKind1;
  static int FrameType() { return 3; }
};

}  // namespace

TEST(FrameRegistry, FirstRegistrationOfAKindWins) {
  TFrameRegistry r;
  r.RegisterFrameClass(FrameClassOf<TKind1>());
  r.RegisterFrameClass(FrameClassOf<TKind2>());
  r.RegisterFrameClass(FrameClassOf<TOtherKind2>());
  r.RegisterFrameClass(FrameClassOf<TKind2>());
  r.RegisterFrameClass(nullptr);
  EXPECT_EQ(r.Count(), 2);
  EXPECT_EQ(r.FindFrameClass(1), FrameClassOf<TKind1>());
  EXPECT_EQ(r.FindFrameClass(2), FrameClassOf<TKind2>());
  EXPECT_EQ(r.FindFrameClass(3), nullptr);
  EXPECT_EQ(r.FindFrameClass(0), nullptr);
  EXPECT_EQ(FrameClassOf<TKind1>(), FrameClassOf<TKind1>());  // one reference per class
  EXPECT_EQ(FrameClassOf<TKind2>()->FrameType, 2);
}

TEST(FrameRegistry, ProgramRegistryAndExactClassLookup) {
  RegisterFrameClass(FrameClassOf<TKind1>());
  RegisterFrameClass(FrameClassOf<TKind1Child>());
  ASSERT_EQ(FindFrameClass(1), FrameClassOf<TKind1>());

  auto owner = std::make_unique<TComponent>(nullptr);
  EXPECT_EQ(FindFormOfClass(FindFrameClass(1)), nullptr);
  TCustomForm* child = FindFrameClass(3)->Create(owner.get());
  EXPECT_EQ(child->Owner(), owner.get());
  // A descendant does not count as its base class.
  EXPECT_EQ(FindFormOfClass(FindFrameClass(1)), nullptr);
  EXPECT_EQ(FindFormOfClass(FindFrameClass(3)), child);
  TCustomForm* first = FindFrameClass(1)->Create(owner.get());
  TCustomForm* second = FindFrameClass(1)->Create(owner.get());
  EXPECT_NE(dynamic_cast<TKind1*>(first), nullptr);
  // The last of the screen's forms first.
  EXPECT_EQ(FindFormOfClass(FindFrameClass(1)), second);
  delete second;
  EXPECT_EQ(FindFormOfClass(FindFrameClass(1)), first);
  owner.reset();
  EXPECT_EQ(FindFormOfClass(FindFrameClass(1)), nullptr);
  EXPECT_EQ(FindFormOfClass(nullptr), nullptr);
}
