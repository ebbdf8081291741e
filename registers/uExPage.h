// TExPageControl and TExTabSheet: the page control of the main window, of the register windows
// and of the settings dialog.
//
// Over the framework's page control they add
//   - a border about the page area (BorderWidth, never below 0) and extra room above it
//     (TopIndent): with 4 and 2 the page area is the platform's with 2 pixels more at the top;
//     with 0 and 0 it grows by 4 pixels on each side, so a docked window covers the control's
//     own frame (the main window);
//   - tabs drawn as buttons (Buttons);
//   - tabs drawn by the control itself when DefaultDraw is False: each tab filled with its
//     page's TabColor (clBtnFace for a page that is no TExTabSheet), the caption on one line
//     3 pixels below the tab's top and 4 pixels in from its left (8 on the active tab);
//   - docking (ManualDock) of a control onto it: the control fills a new page of its own,
//     captioned with the form's caption when it is a form, whose tab shows (and which becomes
//     active) when the page control and the control are both visible; a dock that fails
//     leaves no page behind;
//   - hiding the active page's tab makes the first page whose tab is still shown the active page,
//     or leaves no page active when no tab is shown.
#pragma once

#include "framework/ui/ComCtrls.h"

class TExPageControl : public TPageControl {
 public:
  explicit TExPageControl(TComponent* AOwner);

  bool Buttons() const { return FButtons; }
  void SetButtons(bool value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int value);
  int TopIndent() const { return FTopIndent; }
  void SetTopIndent(int value);
  bool DefaultDraw() const { return FDefaultDraw; }
  void SetDefaultDraw(bool value);

  // The page control's own frame inset about the page area, from which BorderWidth counts.
  static constexpr int kFrameInset = 4;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void DoAddDockClient(TControl* Client, const TRect& ARect) override;

 private:
  void DrawTab(const TDrawItemStruct& item);
  void DockClient(TMessage& Message);

  bool FButtons = false;
  int FBorderWidth = 4;
  int FTopIndent = 2;
  bool FDefaultDraw = true;
  // The page a control being docked goes onto, while it is docked.
  TTabSheet* FNewDockSheet = nullptr;
};

class TExTabSheet : public TTabSheet {
 public:
  explicit TExTabSheet(TComponent* AOwner);

  TColor TabColor() const { return FTabColor; }
  void SetTabColor(TColor value);
  // At run time the tab's visibility; hiding the tab of the active page moves the control to the
  // first page with a shown tab (none when no tab is shown).
  bool TabVisible() const { return TTabSheet::TabVisible(); }
  void SetTabVisible(bool value);

 private:
  TColor FTabColor = clBtnFace;
};

// Puts TExTabSheet into the class registry under "TExTabSheet", so that stored form descriptions
// can make it; a class already registered under that name is left as it is.
void RegisterExTabSheetClass();
