// Themed drawing: parts of the platform's controls (check box, push button, tool-bar button,
// combo-box drop-down button, spin buttons) in the look of the platform's widget style, in the
// states normal, hot (under the mouse), pressed and disabled.
//
// Decision: this platform reports themes (its widget style draws these parts), and themed
// painting is a switch that is off until the program turns it on: with it off the controls draw
// their classic faces, which is what the program shows by default.
#pragma once

#include "framework/base/Types.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/StdCtrls.h"

enum TThemedPart { tpCheckBox, tpPushButton, tpToolBarButton, tpComboDropDown, tpSpinUp, tpSpinDown };
enum TThemedState { tsNormal, tsHot, tsPressed, tsDisabled };

class TThemeServices {
 public:
  // Whether the platform has a style that draws the parts (it has, once the application runs).
  bool ThemesAvailable() const;
  // Whether controls draw themed now: available and switched on.
  bool ThemesEnabled() const { return FEnabled && ThemesAvailable(); }
  // Switches themed painting; a change reaches every form and cache of drawn faces as a change
  // of the colour scheme does (everything is painted again).
  void SetThemesEnabled(bool value);
  // Draws a part filling Rect on DC. Check is the check box's state (checked, unchecked, mixed).
  void DrawElement(HDC DC, TThemedPart Part, TThemedState State, const TRect& Rect,
                   TCheckBoxState Check = cbUnchecked) const;

 private:
  bool FEnabled = false;
};

TThemeServices* ThemeServices();
