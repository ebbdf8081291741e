/*
 * Forwards each virtual operation of TVirtualPrinter to the framework's Printer() object, and adds
 * device measures read through GetDeviceCaps on that printer's handle. One instance lives in
 * gVPrinter between PrntsEhStartUp and PrntsEhShutDown, and VPrinter returns nullptr outside that
 * span. Printers are named by their entries in Printers(), and GetPrinter and SetPrinter translate
 * between such a name and PrinterIndex.
 */
#include "grid/PrntsEh.h"

#include <memory>

#include "framework/base/Format.h"
#include "framework/ui/Gdi.h"

namespace {
std::unique_ptr<TVirtualPrinter> gVPrinter;
}

bool TVirtualPrinter::Aborted() { return Printer()->Aborted(); }
TCanvas* TVirtualPrinter::Canvas() { return Printer()->Canvas(); }
TPrinterCapabilities TVirtualPrinter::Capabilities() { return Printer()->Capabilities(); }
TStrings* TVirtualPrinter::Fonts() { return Printer()->Fonts(); }

HDC__* TVirtualPrinter::Handle() { return Printer()->Handle(); }
int TVirtualPrinter::NumCopies() { return Printer()->Copies(); }
TPrinterOrientation TVirtualPrinter::Orientation() { return Printer()->Orientation(); }
int TVirtualPrinter::PageHeight() { return Printer()->PageHeight(); }
int TVirtualPrinter::PageWidth() { return Printer()->PageWidth(); }
int TVirtualPrinter::PageNumber() { return Printer()->PageNumber(); }
bool TVirtualPrinter::Printing() { return Printer()->Printing(); }
AnsiString TVirtualPrinter::Title() { return Printer()->Title(); }
// Adds the physical offset on both sides: a page width of 4800 with an offset of 100 gives 5000.
int TVirtualPrinter::FullPageWidth() { return PageWidth() + 2 * GetDeviceCaps(Handle(), PHYSICALOFFSETX); }
int TVirtualPrinter::FullPageHeight() { return PageHeight() + 2 * GetDeviceCaps(Handle(), PHYSICALOFFSETY); }
int TVirtualPrinter::PrinterIndex() { return Printer()->PrinterIndex(); }
TStrings* TVirtualPrinter::Printers() { return Printer()->Printers(); }
// Measured on the printer's device context, so a valid Handle is needed.
int TVirtualPrinter::PixelsPerInchX() { return GetDeviceCaps(Handle(), LOGPIXELSX); }
int TVirtualPrinter::PixelsPerInchY() { return GetDeviceCaps(Handle(), LOGPIXELSY); }
void TVirtualPrinter::SetPrinterIndex(int Value) { Printer()->SetPrinterIndex(Value); }
void TVirtualPrinter::SetNumCopies(int Value) { Printer()->SetCopies(Value); }
void TVirtualPrinter::SetOrientation(TPrinterOrientation Value) { Printer()->SetOrientation(Value); }
void TVirtualPrinter::SetTitle(const AnsiString& Value) { Printer()->SetTitle(Value); }
void TVirtualPrinter::Abort() { Printer()->Abort(); }
void TVirtualPrinter::BeginDoc() { Printer()->BeginDoc(); }
void TVirtualPrinter::EndDoc() { Printer()->EndDoc(); }
void TVirtualPrinter::NewPage() { Printer()->NewPage(); }

void TVirtualPrinter::GetPrinter(AnsiString& Device, AnsiString& Driver, AnsiString& Port,
                                 std::uintptr_t& DeviceMode) {
  TStrings* names = Printers();
  const int index = PrinterIndex();
  // An index outside the list, such as -1, yields an empty device name.
  Device = index >= 0 && index < names->Count() ? names->Strings(index) : AnsiString();
  Driver.clear();
  Port.clear();
  DeviceMode = 0;
}

// Driver, port and device mode play no part; only the name chooses, by its position in Printers().
void TVirtualPrinter::SetPrinter(const AnsiString& Device, const AnsiString&, const AnsiString&, std::uintptr_t) {
  const int index = Printers()->IndexOf(Device);
  if (index < 0) throw EPrinter("Printer selected is not valid");
  SetPrinterIndex(index);
}

TVirtualPrinter* VPrinter() { return gVPrinter.get(); }
void PrntsEhStartUp() {
  // Repeated start-ups keep the existing object.
  if (!gVPrinter) gVPrinter = std::make_unique<TVirtualPrinter>();
}
void PrntsEhShutDown() { gVPrinter.reset(); }
