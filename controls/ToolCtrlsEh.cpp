#include "controls/ToolCtrlsEh.h"

bool VarEqualsEh(const Variant& V1, const Variant& V2) {
  const bool a1 = VarIsArray(V1), a2 = VarIsArray(V2);
  if (a1 && a2 && VarArrayDimCount(V1) == VarArrayDimCount(V2) &&
      VarArrayLowBound(V1) == VarArrayLowBound(V2) && VarArrayHighBound(V1) == VarArrayHighBound(V2)) {
    for (int i = VarArrayLowBound(V1); i <= VarArrayHighBound(V1); ++i)
      if (!(V1[i] == V2[i])) return false;
    return true;
  }
  if (a1 != a2) return false;
  if (VarIsEmpty(V1) != VarIsEmpty(V2)) return false;
  // Arrays of different shapes end here too: the variant equality tells them unequal.
  return V1 == V2;
}

#include <cstdlib>

#include "framework/ui/WinApi.h"

bool IsDoubleClickEh(TPoint P1, TPoint P2, long ElapsedMs) {
  return ElapsedMs >= 0 && ElapsedMs <= static_cast<long>(GetDoubleClickTime()) &&
         std::abs(P2.X - P1.X) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
         std::abs(P2.Y - P1.Y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}
