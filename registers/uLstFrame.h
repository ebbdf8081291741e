// The frame registry: which register-window class serves which register kind.
//
// Register kinds: 1 allowance up to 1.5 years, 2 pregnancy and childbirth, 3 early
// registration, 4 at childbirth. Each register-window unit registers its class at start-up
// (explicitly, from the program's start-up code, in the order 1 to 4); the main window then
// finds the class of a kind and creates its window on first use.
#pragma once

#include <functional>
#include <typeinfo>
#include <utility>
#include <vector>

class TComponent;
class TCustomForm;

// A class reference to a register-window class: its exact type, its kind number (the class's
// FrameType) and how to make an instance owned by a component.
struct TFrameClassInfo {
  const std::type_info* Type;
  int FrameType;
  std::function<TCustomForm*(TComponent* owner)> Create;
};
using TFrameClass = const TFrameClassInfo*;

// The class reference of T, which has a static `int FrameType()` and a constructor taking its
// owner. One object per class, living to the program's end.
template <typename T>
TFrameClass FrameClassOf() {
  static const TFrameClassInfo info{&typeid(T), T::FrameType(),
                                    [](TComponent* owner) -> TCustomForm* { return new T(owner); }};
  return &info;
}

// Pairs of (class, kind number) in the order of registration; a number is held at most once.
class TFrameRegistry {
 public:
  // Adds the class under its FrameType unless a class is already registered under that number
  // (the first registration wins). A null class is ignored.
  void RegisterFrameClass(TFrameClass frameClass);
  // The class registered under the number, or nullptr.
  TFrameClass FindFrameClass(int number) const;
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  std::vector<std::pair<TFrameClass, int>> FItems;
};

// The program's registry and its two operations.
TFrameRegistry& FrameRegistry();
void RegisterFrameClass(TFrameClass frameClass);
TFrameClass FindFrameClass(int number);

// The open form whose class is exactly frameClass's (descendants do not count), scanning the
// screen's forms from the last to the first; nullptr when there is none.
TCustomForm* FindFormOfClass(TFrameClass frameClass);
