#include "reports/FR_Prntr.h"

#include <cmath>

#include "framework/ui/Dialogs.h"
#include "reports/FR_Locale.h"

// Sizes as the platform's paper numbers define them; inch sizes converted at 254 tenths of a
// millimetre to the inch, halves rounded up.
const TfrPaperInfo frPaperInfo[67] = {
    {1, 2159, 2794},   {2, 2159, 2794},  {3, 2794, 4318},  {4, 4318, 2794},  {5, 2159, 3556},
    {6, 1397, 2159},   {7, 1842, 2667},  {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970},
    {11, 1480, 2100},  {12, 2570, 3640}, {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750},
    {16, 2540, 3556},  {17, 2794, 4318}, {18, 2159, 2794}, {19, 984, 2254},  {20, 1048, 2413},
    {21, 1143, 2635},  {22, 1207, 2794}, {23, 1270, 2921}, {24, 4318, 5588}, {25, 5588, 8636},
    {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
    {31, 1140, 1620},  {32, 1140, 2290}, {33, 2500, 3530}, {34, 1760, 2500}, {35, 1760, 1250},
    {36, 1100, 2300},  {37, 984, 1905},  {38, 921, 1651},  {39, 3778, 2794}, {40, 2159, 3048},
    {41, 2159, 3302},  {42, 2500, 3530}, {43, 1000, 1480}, {44, 2286, 2794}, {45, 2540, 2794},
    {46, 3810, 2794},  {47, 2200, 2200}, {50, 2413, 3048}, {51, 2413, 3810}, {52, 2969, 4572},
    {53, 2355, 3223},  {54, 2159, 2794}, {55, 2100, 2970}, {56, 2413, 3048}, {57, 2270, 3560},
    {58, 3050, 4870},  {59, 2159, 3223}, {60, 2100, 3300}, {61, 1480, 2100}, {62, 1820, 2570},
    {63, 3220, 4450},  {64, 1740, 2350}, {65, 2010, 2760}, {66, 4200, 5940}, {67, 2970, 4200},
    {68, 3220, 4450},  {256, 0, 0},
};

namespace {

int ToPageUnits(int tenthsOfMm) {
  return static_cast<int>(std::lround(tenthsOfMm * frPageUnitsPerInch / 254.0));
}

const TfrPaperInfo* FindPaper(int code) {
  for (const TfrPaperInfo& p : frPaperInfo)
    if (p.Code == code) return &p;
  return nullptr;
}

int PixelsToUnits(int pixels, int dpi) {
  return dpi > 0 ? static_cast<int>(std::lround(pixels * frPageUnitsPerInch / dpi)) : 0;
}

}  // namespace

// Made when the engine starts: the machine's printers are listed from the start.
TfrPrinter::TfrPrinter() { AttachPrinter(); }

void TfrPrinter::DetachPrinter() {
  FAttached = false;
  PrinterNames.Clear();
  PrinterNames.Add(frLoadStr(frRes_VirtualPrinter));
  VirtualPrinterIndex = 0;
  SelectedPrinter = 0;
  ApplyVirtualPaper();
}

void TfrPrinter::AttachPrinter() {
  TPrinter* system = Printer();
  PrinterNames.Clear();
  SelectedPrinter = 0;
  TStrings* names = system->Printers();
  for (int i = 0; i < names->Count(); ++i) PrinterNames.Add(names->Strings(i));
  PrinterNames.Add(frLoadStr(frRes_VirtualPrinter));
  VirtualPrinterIndex = PrinterNames.Count() - 1;
  FAttached = true;
  if (VirtualPrinterIndex == 0) {
    ApplyVirtualPaper();
    return;
  }
  SelectedPrinter = system->PrinterIndex();
  ReadDriverSettings();
}

void TfrPrinter::SelectPrinter(int Index) {
  if (Index == SelectedPrinter || Index < 0 || Index >= PrinterNames.Count()) return;
  SelectedPrinter = Index;
  if (IsVirtual()) {
    ApplyVirtualPaper();
    return;
  }
  try {
    Printer()->SetPrinterIndex(Index);
  } catch (const EPrinter&) {
    // A job runs on the program's printer: it stays as it is.
  }
  ReadDriverSettings();
}

bool TfrPrinter::SelectPrinterNamed(const AnsiString& Name) {
  const int index = PrinterNames.IndexOf(Name);
  if (index < 0) return false;
  SelectPrinter(index);
  return true;
}

void TfrPrinter::RequestPaper(int Size, int Width, int Height, TPrinterOrientation Orientation, int Bin,
                              bool Forced) {
  if (Printing()) return;
  if (!Forced) {
    bool same;
    if (Size == frCustomPaper && PaperCode == frCustomPaper)
      same =
          std::abs(Width - PaperW) <= 1 && std::abs(Height - PaperH) <= 1 && Orientation == PaperOrientation;
    else
      same = Size == PaperCode && Orientation == PaperOrientation &&
             (Bin == PaperBin || (Bin & 0xFFFF) == frDefaultBin);
    if (same) return;
  }
  PaperCode = Size;
  PaperW = Width;
  PaperH = Height;
  PaperOrientation = Orientation;
  PaperBin = Bin;
  ApplyPaper();
}

void TfrPrinter::ApplyPaper() {
  if (IsVirtual()) {
    ApplyVirtualPaper();
    return;
  }
  // The bin stays the one asked for: the paper source of the program's printer is not the
  // engine's to change while it lays pages out or draws them (a later print through the program's
  // printer comes from the source the operator chose); SetUpSheet puts a page's bin on the printer
  // for the document that prints it.
  const int bin = PaperBin;
  TPrinter* system = Printer();
  try {
    if (PaperCode == frCustomPaper) {
      if (PaperW > 0 && PaperH > 0) system->SetCustomPaper(std::min(PaperW, PaperH), std::max(PaperW, PaperH));
    } else {
      system->SetPaper(PaperCode);
    }
  } catch (const EPrinter&) {
    // A paper the printer has no size for: it keeps its own.
  }
  system->SetOrientation(PaperOrientation);
  if (!system->Printing()) system->SetCopies(1);
  ReadDriverSettings();
  PaperBin = bin;
}

void TfrPrinter::ChangePaperInJob(int Size, int Width, int Height, TPrinterOrientation Orientation, int Bin) {
  if (IsVirtual()) return;
  PaperCode = Size;
  PaperW = Width;
  PaperH = Height;
  PaperOrientation = Orientation;
  PaperBin = Bin;
  TPrinter* system = Printer();
  try {
    if (Size == frCustomPaper) {
      if (Width > 0 && Height > 0) system->SetCustomPaper(std::min(Width, Height), std::max(Width, Height));
    } else {
      system->SetPaper(Size);
    }
  } catch (const EPrinter&) {
  }
  system->SetOrientation(Orientation);
}

void TfrPrinter::SetUpSheet(int Size, int Width, int Height, TPrinterOrientation Orientation, int Bin,
                            int OwnSource) {
  if (Printing()) return;
  PaperCode = Size;
  PaperW = Width;
  PaperH = Height;
  PaperOrientation = Orientation;
  PaperBin = Bin;
  ApplyPaper();
  if (IsVirtual()) return;
  // The printer's own source first: a bin it does not have leaves it there, not on the source an
  // earlier document of the job asked for.
  TPrinter* system = Printer();
  system->SetBin(OwnSource);
  if ((Bin & 0xFFFF) != frDefaultBin) system->SetBin(Bin);
}

void TfrPrinter::ApplyVirtualPaper() {
  PaperNameList.Clear();
  PaperCodes.clear();
  for (int i = 0; i < frPaperCount; ++i) {
    PaperNameList.Add(frLoadStr(frRes_PaperNames + i));
    PaperCodes.push_back(frPaperInfo[i].Code);
  }
  PaperCount = frPaperCount;
  BinNameList.Clear();
  BinCodes.clear();
  BinNameList.Add(frLoadStr(frRes_DefaultBin));
  BinCodes.push_back(frDefaultBin);
  BinCount = 1;
  if (PaperCode != frCustomPaper)
    if (const TfrPaperInfo* p = FindPaper(PaperCode)) {
      PaperW = p->Width;
      PaperH = p->Height;
      if (PaperOrientation == poLandscape) std::swap(PaperW, PaperH);
    }
}

void TfrPrinter::ReadDriverSettings() {
  TPrinter* system = Printer();
  try {
    PaperCode = system->PaperCode();
    const int dpiX = system->XDpi(), dpiY = system->YDpi();
    const TSize px = system->PaperPixels();
    PaperW = static_cast<int>(std::lround(static_cast<double>(px.cx) / dpiX * 254));
    PaperH = static_cast<int>(std::lround(static_cast<double>(px.cy) / dpiY * 254));
    PaperNameList.Clear();
    PaperCodes.clear();
    for (const TPaperInfo& paper : system->Papers()) {
      PaperCodes.push_back(paper.Code);
      PaperNameList.Add(paper.Name);
    }
    PaperCount = static_cast<int>(PaperCodes.size());
    const int bin = system->Bin();
    PaperBin = bin > 0 ? bin : frDefaultBin;
    BinNameList.Clear();
    BinCodes.clear();
    BinNameList.Add(frLoadStr(frRes_DefaultBin));
    BinCodes.push_back(frDefaultBin);
    for (const TBinInfo& b : system->Bins()) {
      BinCodes.push_back(b.Code);
      BinNameList.Add(b.Name);
    }
    BinCount = static_cast<int>(BinCodes.size());
    PaperOrientation = system->Orientation();
  } catch (const EPrinter&) {
    // The printer cannot tell its settings: the pages are laid out on the virtual printer.
    SelectedPrinter = VirtualPrinterIndex;
    ApplyVirtualPaper();
  }
}

bool TfrPrinter::ShowDriverProperties() {
  if (IsVirtual()) return false;
  TPrinterSetupDialog dialog(nullptr);
  if (!dialog.Execute()) return false;
  // The dialog may have chosen another printer of the program's.
  const int index = Printer()->PrinterIndex();
  if (index >= 0 && index < VirtualPrinterIndex) SelectedPrinter = index;
  ReadDriverSettings();
  return true;
}

void TfrPrinter::Refresh() {
  if (IsVirtual())
    ApplyVirtualPaper();
  else
    ReadDriverSettings();
}

bool TfrPrinter::Printing() const { return FAttached && Printer()->Printing(); }

void TfrPrinter::GetPageMetrics(TfrPageMetrics& Metrics) const {
  Metrics = TfrPageMetrics();
  if (!IsVirtual()) {
    TPrinter* system = Printer();
    const int dpiX = system->XDpi(), dpiY = system->YDpi();
    const TSize paper = system->PaperPixels();
    const TPoint offset = system->PrintableOffset();
    Metrics.PaperWidthPx = paper.cx;
    Metrics.PaperHeightPx = paper.cy;
    Metrics.OffsetXPx = offset.X;
    Metrics.OffsetYPx = offset.Y;
    Metrics.PrintableWidthPx = system->PageWidth();
    Metrics.PrintableHeightPx = system->PageHeight();
    Metrics.PaperWidth = PixelsToUnits(Metrics.PaperWidthPx, dpiX);
    Metrics.PaperHeight = PixelsToUnits(Metrics.PaperHeightPx, dpiY);
    Metrics.OffsetX = PixelsToUnits(Metrics.OffsetXPx, dpiX);
    Metrics.OffsetY = PixelsToUnits(Metrics.OffsetYPx, dpiY);
    Metrics.PrintableWidth = PixelsToUnits(Metrics.PrintableWidthPx, dpiX);
    Metrics.PrintableHeight = PixelsToUnits(Metrics.PrintableHeightPx, dpiY);
    return;
  }
  Metrics.PaperWidth = ToPageUnits(PaperW);
  Metrics.PaperHeight = ToPageUnits(PaperH);
  // A 5 mm border all round.
  Metrics.OffsetX = Metrics.OffsetY = ToPageUnits(50);
  Metrics.PrintableWidth = Metrics.PaperWidth - 2 * Metrics.OffsetX;
  Metrics.PrintableHeight = Metrics.PaperHeight - 2 * Metrics.OffsetY;
}

TfrPrinter& frPrinter() {
  // Made once and kept: the engine's objects refer to it until the program ends.
  static TfrPrinter* printer = new TfrPrinter;
  return *printer;
}
