// Puts the program-wide format settings back as they were when the test ends, whatever it changed
// (separators, date formats).
#pragma once

#include "framework/base/Format.h"

class SettingsGuard {
 public:
  SettingsGuard() : FSaved(FormatSettings()) {}
  ~SettingsGuard() { FormatSettings() = FSaved; }
  SettingsGuard(const SettingsGuard&) = delete;
  SettingsGuard& operator=(const SettingsGuard&) = delete;

 private:
  TFormatSettings FSaved;
};
