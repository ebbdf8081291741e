// The cursors of a print preview of grids: a magnifier for zooming and a hand for moving the page,
// registered in the screen's cursor table at the first free numbers.
#pragma once

#include "framework/ui/Controls.h"

// Puts the named cursor resource at the first number from 1 up that still holds the default
// cursor and returns the number. EOutOfResources "Cannot load cursor resource" for a resource
// that does not exist, "Too many user-defined cursors" when the numbers up to 32767 are taken.
TCursor RegisterCursorEh(const AnsiString& ResourceName);

// "MAGNIFIEREH" and "HANDEH", registered by the start-up (0 before).
TCursor crMagnifierEh();
TCursor crHandEh();
void PrViewEhStartUp();
