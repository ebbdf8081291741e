/*
 * Loads two cursor resources once and puts each at the first screen cursor number that still holds
 * the default cursor.
 */
#include "grid/PrViewEh.h"

#include "framework/ui/Forms.h"
#include "framework/ui/Resources.h"
#include "framework/ui/WinApi.h"

namespace {
TCursor gMagnifier = 0;
TCursor gHand = 0;
constexpr int MaxUserCursor = 32767;
}  // namespace

TCursor RegisterCursorEh(const AnsiString& ResourceName) {
  HCURSOR cursor = LoadResourceCursor(ResourceName);
  if (!cursor) throw EOutOfResources("Cannot load cursor resource");
  HCURSOR standard = Screen->Cursors(crDefault);
  // A number counts as free while it returns the same handle as crDefault.
  for (int number = 1; number <= MaxUserCursor; ++number) {
    if (Screen->Cursors(number) != standard) continue;
    Screen->SetCursors(number, cursor);
    return number;
  }
  DestroyCursor(cursor);
  throw EOutOfResources("Too many user-defined cursors");
}

TCursor crMagnifierEh() { return gMagnifier; }
TCursor crHandEh() { return gHand; }

void PrViewEhStartUp() {
  // A second start-up returns at once, keeping the numbers already taken.
  if (gMagnifier != 0) return;
  gMagnifier = RegisterCursorEh("MAGNIFIEREH");
  gHand = RegisterCursorEh("HANDEH");
}
