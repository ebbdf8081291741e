/*
 * Starts and stops the printer object, the preview cursors and the macro value array, and measures
 * one image of the system check-box bitmap.
 */
#include "grid/PrnDbgeh.h"

#include <memory>

#include "framework/ui/Gdi.h"
#include "framework/ui/Graphics.h"
#include "grid/PrViewEh.h"
#include "grid/PrntsEh.h"

const char* const PageMacrosEh[PageMacroCountEh] = {"&[Page]", "&[ShortDate]", "&[Date]",
                                                     "&[LongDate]", "&[Time]", "&[Pages]"};

namespace {
std::unique_ptr<AnsiString[]> gMacroValues;
int gCheckWidth = 0;
int gCheckHeight = 0;
}  // namespace

AnsiString* PageMacroValuesEh() { return gMacroValues.get(); }
int PrintCheckBoxWidthEh() { return gCheckWidth; }
int PrintCheckBoxHeightEh() { return gCheckHeight; }

void PrintSupportEhStartUp() {
  PrntsEhStartUp();
  // A cursor that cannot be loaded or registered stops the start-up (EOutOfResources).
  PrViewEhStartUp();
  // Six empty strings, allocated only once across repeated start-ups.
  if (!gMacroValues) gMacroValues = std::make_unique<AnsiString[]>(PageMacroCountEh);
  TBitmap b;
  if (LoadSystemBitmap(OBM_CHECKBOXES, b)) {
    // The bitmap holds four images across and three down; a 52 by 39 bitmap gives 13 by 13.
    gCheckWidth = b.Width() / 4;
    gCheckHeight = b.Height() / 3;
  }
}

void PrintSupportEhShutDown() {
  PrntsEhShutDown();
  gMacroValues.reset();
}
