// A small set of enumeration values, as the option sets and state sets of the program use them:
// `Options.Contains(dgEditing)`, `State << csLoading`, `a + b`, `a * b`, `a - b`.
// Values must lie in 0..255.
#pragma once

#include <cstdint>
#include <initializer_list>

template <typename E>
class Set {
 public:
  constexpr Set() = default;
  constexpr Set(std::initializer_list<E> values) {
    for (E e : values) Include(e);
  }

  constexpr bool Contains(E e) const { return (FBits[Word(e)] >> Bit(e)) & 1u; }
  constexpr Set& Include(E e) {
    FBits[Word(e)] |= std::uint64_t(1) << Bit(e);
    return *this;
  }
  constexpr Set& Exclude(E e) {
    FBits[Word(e)] &= ~(std::uint64_t(1) << Bit(e));
    return *this;
  }
  constexpr Set& operator<<(E e) { return Include(e); }
  constexpr Set& operator>>(E e) { return Exclude(e); }

  constexpr bool Empty() const { return !(FBits[0] | FBits[1] | FBits[2] | FBits[3]); }
  constexpr void Clear() { FBits[0] = FBits[1] = FBits[2] = FBits[3] = 0; }

  constexpr Set operator+(const Set& o) const { return Combine(o, [](auto a, auto b) { return a | b; }); }
  constexpr Set operator*(const Set& o) const { return Combine(o, [](auto a, auto b) { return a & b; }); }
  constexpr Set operator-(const Set& o) const { return Combine(o, [](auto a, auto b) { return a & ~b; }); }
  constexpr Set& operator+=(const Set& o) { return *this = *this + o; }
  constexpr Set& operator*=(const Set& o) { return *this = *this * o; }
  constexpr Set& operator-=(const Set& o) { return *this = *this - o; }
  constexpr bool operator==(const Set& o) const = default;
  // Subset test: every member of this set is in o.
  constexpr bool operator<=(const Set& o) const { return (*this - o).Empty(); }

 private:
  static constexpr int Word(E e) { return (static_cast<int>(e) >> 6) & 3; }
  static constexpr int Bit(E e) { return static_cast<int>(e) & 63; }
  template <typename F>
  constexpr Set Combine(const Set& o, F f) const {
    Set r;
    for (int i = 0; i < 4; ++i) r.FBits[i] = f(FBits[i], o.FBits[i]);
    return r;
  }
  std::uint64_t FBits[4]{};
};
