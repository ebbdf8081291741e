// ToolCtrlsEh: small routines the edit controls and the grid share. This part holds the
// comparison of variant values; the button painter and the other painting routines join it.
#pragma once

#include "framework/base/Variant.h"

// Whether two values are equal: two arrays of the same shape element by element (stopping at
// the first difference); an array and a non-array never; Empty equals only Empty; otherwise the
// variant equality, which never throws (a text that is not a number is unequal to a number).
bool VarEqualsEh(const Variant& V1, const Variant& V2);

#include "framework/base/Types.h"
#include "framework/ui/Messages.h"

// Whether a second click at P2, ElapsedMs after one at P1, makes a double click: within the
// double-click time and the double-click area of the system.
bool IsDoubleClickEh(TPoint P1, TPoint P2, long ElapsedMs);
