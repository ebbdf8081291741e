// Bitmaps and cursors the program carries, found by name.
//
// There are no resource files: each is drawn by code the first time it is asked for. The
// framework draws the ones its grid and report preview load:
//
//   bitmaps  "DBGARROWEH", "DBEDITEH", "DBINSERTEH", "DBMULTIDOTEH", "DBMULTIARROWEH" (10 x 10,
//            black on white: the record indicator's current, editing, inserting, selected and
//            current-selected marks), "DBGARROWEHW" (10 x 10, the current mark white with a black
//            edge on teal $808000), "DBSMDOWNEH" and "DBSMUPEH" (9 x 8, the sort markers in grey
//            on magenta $FF00FF)
//   cursors  "DOWNCUREH", "RIGHTCUREH", "LEFTCUREH" (thick arrows, the hot spot at the tip),
//            "MAGNIFIEREH" (a magnifier, hot at the lens's centre), "HANDEH" (an open hand)
//
// A subsystem may register drawings of its own under other names. Names ignore case.
#pragma once

#include <functional>

#include "framework/ui/Graphics.h"
#include "framework/ui/Messages.h"

// Draws a bitmap resource: sizes the bitmap and paints it.
using TResourceBitmapPainter = std::function<void(TBitmap& bitmap)>;
// Draws a cursor resource: sizes and paints the bitmap (Transparent, its transparent colour
// showing the screen) and sets the hot spot.
using TResourceCursorPainter = std::function<void(TBitmap& bitmap, TPoint& hotSpot)>;

// Adds (or replaces) a drawing under a name.
void RegisterResourceBitmap(const AnsiString& name, TResourceBitmapPainter painter);
void RegisterResourceCursor(const AnsiString& name, TResourceCursorPainter painter);

// Fills bitmap with the named picture; false (bitmap unchanged) for a name nobody registered.
bool LoadResourceBitmap(const AnsiString& name, TBitmap& bitmap);
// A new cursor of the named drawing, to be freed with DestroyCursor (or given to
// Screen->SetCursors, which then owns it); nullptr for a name nobody registered.
HCURSOR LoadResourceCursor(const AnsiString& name);
