// TfrBand: the run-time band a template page builds from each band view while a report is
// prepared. This header holds what the views read of it (geometry, type, data source); the band
// loop adds its chains, counters and operations.
#pragma once

#include "framework/base/System.h"

class TfrPage;
class TfrBandView;
class TfrDataset;

class TfrBand {
 public:
  TfrBand(int ABandType, TfrPage* APage) : BandType(ABandType), Page(APage) {}
  virtual ~TfrBand() = default;
  TfrBand(const TfrBand&) = delete;
  TfrBand& operator=(const TfrBand&) = delete;

  int BandType;
  TfrPage* Page;
  TfrBandView* BandView = nullptr;
  AnsiString Name;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  Word Flags = 0;
  bool Visible = true;
  TfrDataset* Source = nullptr;  // the data set the band walks
  AnsiString Condition;          // a group header's condition (as its view gives it)
};
