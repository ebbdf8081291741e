// TfrPrinter: the engine's one printer object. It keeps the selected paper (size code, width and
// height in tenths of a millimetre, orientation, bin) and turns it into page metrics in the
// engine's page units: pixels at 91.6256157635468 to the inch.
//
// The "Virtual printer" needs no driver: its papers come from the table below and its printable
// area is the sheet less a 5 mm border. It is always the last entry of PrinterNames. The engine's
// printer attaches the program's printers when it is made (the print system's and the PDF
// printer, framework/ui/Printers.h), before the virtual one, in the same order, so that an index
// of PrinterNames below VirtualPrinterIndex is an index of Printer()->Printers(); it starts on
// the program's current printer, and a template naming an installed printer is laid out on it.
// A template that names the virtual printer (as the delivered ones do) is laid out alike on
// every machine. A real printer keeps its papers, bins and metrics in the program's TPrinter;
// this object reads them back after every change.
#pragma once

#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/System.h"
#include "framework/ui/Printers.h"

// Page units to the inch.
constexpr double frPageUnitsPerInch = 91.6256157635468;

// One row of the paper table: the platform's paper number and the portrait size in tenths of a
// millimetre (the custom size 256 has none).
struct TfrPaperInfo {
  int Code;
  int Width;
  int Height;
};
extern const TfrPaperInfo frPaperInfo[67];
constexpr int frPaperCount = 67;
constexpr int frCustomPaper = 256;
// The bin that means the printer's default.
constexpr int frDefaultBin = 0xFFFF;

// A page's geometry for its paper: in printer pixels and in page units.
struct TfrPageMetrics {
  // Printer pixels (not set by the virtual printer).
  int PaperWidthPx = 0, PaperHeightPx = 0;
  int OffsetXPx = 0, OffsetYPx = 0;
  int PrintableWidthPx = 0, PrintableHeightPx = 0;
  // Page units.
  int PaperWidth = 0, PaperHeight = 0;
  int OffsetX = 0, OffsetY = 0;
  int PrintableWidth = 0, PrintableHeight = 0;
  bool operator==(const TfrPageMetrics&) const = default;
};

class TfrPrinter {
 public:
  TfrPrinter();
  TfrPrinter(const TfrPrinter&) = delete;
  TfrPrinter& operator=(const TfrPrinter&) = delete;

  // Lists the program's printers (Printer()) before "Virtual printer" and selects the one the
  // program's printer has now, reading its settings. Attaching again reads the list afresh.
  void AttachPrinter();
  // Back to "Virtual printer" alone (selected), as with no printer at all.
  void DetachPrinter();
  bool Attached() const { return FAttached; }

  // The printers: the system's (after AttachPrinter) and "Virtual printer" last.
  TStringList PrinterNames;
  int SelectedPrinter = 0;
  int VirtualPrinterIndex = 0;
  bool IsVirtual() const { return SelectedPrinter == VirtualPrinterIndex; }
  // The name of the selected printer.
  AnsiString PrinterName() const { return PrinterNames.Get(SelectedPrinter); }

  // The papers of the selected printer (names and codes) and its bins.
  TStringList PaperNameList;
  TStringList BinNameList;
  std::vector<int> PaperCodes;
  std::vector<int> BinCodes;
  int PaperCount = 0;
  int BinCount = 0;

  // The selected paper.
  TPrinterOrientation PaperOrientation = poPortrait;
  int PaperCode = 9;
  int PaperW = 0, PaperH = 0;  // tenths of a millimetre as placed (landscape swapped)
  int PaperBin = frDefaultBin;

  // Selects a printer by its index in PrinterNames; nothing when unchanged or out of range. A real
  // printer becomes the program's current printer (with its own paper) and its settings are
  // read; the virtual printer takes the paper table.
  void SelectPrinter(int Index);
  // Selects the printer of that name; false (nothing changes) when PrinterNames has none.
  bool SelectPrinterNamed(const AnsiString& Name);
  // Asks for a paper. Unless Forced, nothing happens when it equals the current one: the custom
  // size may differ by at most 1 in width and in height (same orientation); other sizes need the
  // same code and orientation and the same bin or a default bin. Nothing while printing.
  void RequestPaper(int Size, int Width, int Height, TPrinterOrientation Orientation, int Bin, bool Forced);
  // Makes the stored paper the printer's (for the virtual printer: the paper list from the table,
  // and the table's size for a known code, swapped for landscape; for a real one: the program's
  // printer takes the paper, orientation and one copy, and the settings are read back). The bin is
  // kept as asked for but not given to the program's printer: laying pages out and drawing them
  // leaves its paper source as the operator chose it.
  void ApplyPaper();
  // Inside a print job on a printer that writes one file: the paper and orientation of the pages
  // after the current one (the job's NewPage starts them on it). Nothing for the virtual printer.
  void ChangePaperInJob(int Size, int Width, int Height, TPrinterOrientation Orientation, int Bin);
  // Before a document of a print job: the printer takes the paper, orientation and bin of the
  // page that opens it. A default bin (and a bin the printer does not have) is OwnSource, the
  // source the program's printer had when the job began, whatever bin an earlier document of the
  // job asked for. Nothing while printing.
  void SetUpSheet(int Size, int Width, int Height, TPrinterOrientation Orientation, int Bin, int OwnSource);
  // The metrics of the current paper.
  void GetPageMetrics(TfrPageMetrics& Metrics) const;
  // The properties dialog of the selected real printer (the platform's printer set-up); when it
  // is confirmed the settings are read back. False when cancelled or on the virtual printer.
  bool ShowDriverProperties();
  // Reads the settings of the selected printer again.
  void Refresh();
  // Whether a print job runs on the program's printer.
  bool Printing() const;

 private:
  // Reads paper, papers, bins and orientation from the program's printer; a printer that cannot
  // tell them is left for the virtual printer.
  void ReadDriverSettings();
  void ApplyVirtualPaper();
  bool FAttached = false;
};

// The engine's printer, made when the engine starts (on first use).
TfrPrinter& frPrinter();
