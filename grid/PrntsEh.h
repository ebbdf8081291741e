// The printer object of grid printing: a fixed set of virtual operations over the program's
// printer (framework/ui/Printers.h), so that a descendant may stand in for the device. One object
// exists from the grid printing units' start-up to their shut-down. Printers are chosen by name
// (GetPrinter and SetPrinter): this system has no device-mode handles to pass around.
#pragma once

#include "framework/ui/Printers.h"

class TVirtualPrinter : public TObject {
 public:
  virtual bool Aborted();
  virtual TCanvas* Canvas();
  // What the selected printer does with a job by itself (copies, orientation, collation).
  virtual TPrinterCapabilities Capabilities();
  // The font families the selected printer prints text in.
  virtual TStrings* Fonts();
  virtual HDC__* Handle();
  virtual int NumCopies();
  virtual TPrinterOrientation Orientation();
  virtual int PageHeight();
  virtual int PageWidth();
  virtual int PageNumber();
  virtual bool Printing();
  virtual AnsiString Title();
  // PageWidth (PageHeight) and twice the printable area's offset from the sheet's edge.
  virtual int FullPageWidth();
  virtual int FullPageHeight();
  virtual int PrinterIndex();
  virtual TStrings* Printers();
  virtual int PixelsPerInchX();
  virtual int PixelsPerInchY();
  virtual void SetPrinterIndex(int Value);
  virtual void SetNumCopies(int Value);
  virtual void SetOrientation(TPrinterOrientation Value);
  virtual void SetTitle(const AnsiString& Value);
  virtual void Abort();
  virtual void BeginDoc();
  virtual void EndDoc();
  virtual void NewPage();
  // The selected printer's name as the device; driver and port are empty and the device mode 0.
  virtual void GetPrinter(AnsiString& Device, AnsiString& Driver, AnsiString& Port, std::uintptr_t& DeviceMode);
  // Selects the printer named Device (EPrinter "Printer selected is not valid" for an unknown one).
  virtual void SetPrinter(const AnsiString& Device, const AnsiString& Driver, const AnsiString& Port,
                          std::uintptr_t DeviceMode);
};

// The object made at start-up (nullptr before and after).
TVirtualPrinter* VPrinter();
void PrntsEhStartUp();
void PrntsEhShutDown();
