#include "reports/FR_Prntr.h"

#include <cmath>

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

}  // namespace

TfrPrinter::TfrPrinter() {
  PrinterNames.Add(frLoadStr(frRes_VirtualPrinter));
  VirtualPrinterIndex = PrinterNames.Count() - 1;
  SelectedPrinter = VirtualPrinterIndex;
  ApplyPaper();
}

void TfrPrinter::SelectPrinter(int Index) {
  if (Index == SelectedPrinter || Index < 0 || Index >= PrinterNames.Count()) return;
  SelectedPrinter = Index;
  ApplyPaper();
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
  // Only the virtual printer is known here; real printers read their driver.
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

void TfrPrinter::GetPageMetrics(TfrPageMetrics& Metrics) const {
  Metrics = TfrPageMetrics();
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
