// Common controls: the page control with its tab sheets, the status bar, the tool bar with its
// buttons, and the month calendar.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/ui/ActnList.h"
#include "framework/base/Classes.h"
#include "framework/ui/Controls.h"
#include "framework/base/DateTime.h"

class TCustomImageList;
class TPopupMenu;
class TMenuItem;
class TPageControl;

// The page control asks itself for its page area with this message (LParam: the TRect to
// adjust, in client coordinates; WParam 0), so that a descendant can widen or narrow it.
constexpr Cardinal TCM_ADJUSTRECT = 0x1328;
// Styles a descendant may add in CreateParams: tabs drawn as buttons, tabs drawn by the owner
// (TCS_OWNERDRAWFIXED, see TPageControl).
constexpr unsigned TCS_BUTTONS = 0x0100;
constexpr unsigned TCS_OWNERDRAWFIXED = 0x2000;

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// ---- Page control -------------------------------------------------------------------------------------
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* value);
  int PageIndex() const;
  void SetPageIndex(int value);
  // Whether the page has a tab. A page whose tab is hidden can still be the active page.
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool value);
  // The position of the page's tab among the shown tabs, -1 when hidden.
  int TabIndex() const;
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value);
  void SetParent(TWinControl* AParent) override;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
  int FImageIndex = -1;
};

// Pages with tabs above them. The active page fills the page area; the others are hidden.
// Changing the page from code (ActivePage, ActivePageIndex, TabIndex) raises no events; a
// change the user makes (clicking a tab, Ctrl+Tab) asks OnChanging first, which may refuse it,
// and reports OnChange after it.
//
// Tabs drawn by the owner: when CreateParams adds TCS_OWNERDRAWFIXED, the control draws each
// tab's raised frame (the active tab's 2 pixels taller than the others) and asks for its inside
// with CN_DRAWITEM, once per shown tab from left to right, the active tab last: a
// TDrawItemStruct with CtlType ODT_TAB, itemID the tab's position among the shown tabs,
// itemState ODS_SELECTED for the active page's tab, rcItem the inside of the frame in client
// coordinates, itemData the page, and hDC with the control's font and font colour selected. The
// page control's own handling fills the rectangle with its colour and centres the caption.
class TPageControl : public TCustomControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int value);
  // The active page's position among the shown tabs (-1 when none is active or its tab is
  // hidden); setting it activates the page of that tab.
  int TabIndex() const;
  void SetTabIndex(int value);
  // The pages whose tabs are shown, left to right.
  std::vector<TTabSheet*> VisibleTabs() const;
  TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const;
  // As the user does: with OnChanging and OnChange.
  void SelectNextPage(bool goForward, bool checkTabVisible = true);
  // The user clicked the tab of page: OnChanging may refuse; then OnChange. True when changed.
  bool UserSelect(TTabSheet* page);
  TTabStyle Style() const { return FStyle; }
  void SetStyle(TTabStyle value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  // The tab at a client point (its position among shown tabs), -1 when none.
  int IndexOfTabAt(int X, int Y) const;
  // The rectangle of a shown tab in client coordinates.
  TRect TabRect(int tabIndex) const;
  // The page area in client coordinates.
  TRect DisplayRect();

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  friend class TTabSheet;
  friend class TTabBarWatcher;
  friend class TPageTabBar;
  virtual bool CanChange();
  virtual void Change();
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void UpdateTabs();
  int TabHeight() const;
  // True when the window was made with TCS_OWNERDRAWFIXED.
  bool OwnerDrawsTabs() const;
  // Draws the tabs' frames on dc (the tab bar's painting) and asks for each tab's inside.
  void DrawOwnerTabs(HDC dc);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  TTabStyle FStyle = tsTabs;
  TCustomImageList* FImages = nullptr;
};

// ---- Status bar --------------------------------------------------------------------------------------
enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusBar;

class TStatusPanel : public TCollectionItem {
 public:
  explicit TStatusPanel(TCollection* collection);
  const AnsiString& Text() const { return FText; }
  void SetText(const AnsiString& value);
  int Width() const { return FWidth; }
  void SetWidth(int value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel value);
  TStatusPanelStyle Style() const { return FStyle; }
  void SetStyle(TStatusPanelStyle value);

 private:
  AnsiString FText;
  int FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
  TStatusPanelStyle FStyle = psText;
};

class TStatusPanels : public TCollection {
 public:
  explicit TStatusPanels(TStatusBar* bar);
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TStatusPanel* Items(int index) const { return static_cast<TStatusPanel*>(TCollection::Items(index)); }

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TStatusBar* FBar;
};

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

class TStatusBar : public TCustomControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;
  TStatusPanels* Panels() const { return FPanels.get(); }
  // One panel with SimpleText instead of the panels.
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool value);
  const AnsiString& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const AnsiString& value);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool value);
  // The rectangle of panel index in client coordinates.
  TRect PanelRect(int index) const;
  TDrawPanelEvent OnDrawPanel;

 protected:
  void Paint() override;
  virtual void DrawPanel(TStatusPanel* Panel, const TRect& Rect);

 private:
  std::unique_ptr<TStatusPanels> FPanels;
  bool FSimplePanel = false;
  AnsiString FSimpleText;
  bool FSizeGrip = true;
};

// ---- Tool bar
// ----------------------------------------------------------------------------------------------
enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolBar;

// A button of a tool bar (it has no window of its own). Its Action gives it its image, hint,
// enabled and checked (Down) state; a check button stays down after a click; a drop-down button
// opens DropdownMenu from its arrow (and from the whole button when it has no action or click
// handler).
class TToolButton : public TGraphicControl {
 public:
  explicit TToolButton(TComponent* AOwner);
  ~TToolButton() override;
  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle value);
  bool Down() const { return FDown; }
  void SetDown(bool value);
  // Check buttons of a group: one down at a time.
  bool Grouped() const { return FGrouped; }
  void SetGrouped(bool value) { FGrouped = value; }
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value) { FAllowAllUp = value; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value);
  TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* value);
  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);
  bool Wrap() const { return FWrap; }
  void SetWrap(bool value);
  int Index() const;
  TToolBar* ToolBar() const;
  // Shows the drop-down menu under the button; true when there is one.
  bool CheckMenuDropdown();
  void Click() override;
  void SetParent(TWinControl* AParent) override;
  // The width of the drop-down arrow part.
  static constexpr int DropDownWidth = 14;

 protected:
  friend class TToolButtonActionLink;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TToolButtonStyle FStyle = tbsButton;
  bool FDown = false;
  bool FGrouped = false;
  bool FAllowAllUp = false;
  int FImageIndex = -1;
  bool FWrap = false;
  TPopupMenu* FDropdownMenu = nullptr;
  std::unique_ptr<TBasicActionLink> FActionLink;
  bool FPressed = false;
  bool FTracking = false;
  bool FMouseInside = false;
};

class TToolBar : public TCustomControl {
 public:
  explicit TToolBar(TComponent* AOwner);
  ~TToolBar() override;
  int ButtonCount() const { return static_cast<int>(FButtons.size()); }
  TToolButton* Buttons(int index) const { return FButtons.at(index); }
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int value);
  int ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  TCustomImageList* DisabledImages() const { return FDisabledImages; }
  void SetDisabledImages(TCustomImageList* value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool value);
  int Indent() const { return FIndent; }
  void SetIndent(int value);
  bool Wrapable() const { return FWrapable; }
  void SetWrapable(bool value);
  // Places the buttons again.
  void Relayout();

 protected:
  friend class TToolButton;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void InsertButton(TToolButton* button);
  void RemoveButton(TToolButton* button);

 private:
  std::vector<TToolButton*> FButtons;
  int FButtonWidth = 23;
  int FButtonHeight = 22;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FDisabledImages = nullptr;
  bool FFlat = true;
  bool FShowCaptions = false;
  int FIndent = 0;
  bool FWrapable = true;
  bool FLayingOut = false;
};

// ---- Month calendar
// ------------------------------------------------------------------------------------------
struct TSystemTime {
  Word wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;  // wDayOfWeek: 0 Sunday .. 6 Saturday
  Word wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};

// What MCM_HITTEST fills: pt (client coordinates) in, the hit code (MCHT_) and, on a day, its
// date out.
struct TMCHitTestInfo {
  UINT cbSize = sizeof(TMCHitTestInfo);
  TPoint pt;
  UINT uHit = 0;
  TSystemTime st;
};

// Where the parts of a one-month calendar lie in its client area: the title band with the month
// and year between the buttons to the previous and next month, the row of weekday names over a
// line, six rows of seven days, and the line with today's date under them. Worked out from the
// font's measures alone, so that it is tested without a window.
struct TMonthCalendarLayout {
  // The font's measures: the line height, the widest text of a day cell (a day number or a
  // weekday name), the month and year of the title in its bold font (the widest month name, and
  // the shown one with the space before the year), and the today line's text in bold.
  struct TMeasures {
    int TextHeight = 0;
    int CellTextWidth = 0;
    int WidestTitleWidth = 0;
    int MonthWidth = 0, SpaceWidth = 0, YearWidth = 0;
    int TodayWidth = 0;
  };
  static TMonthCalendarLayout Make(const TMeasures& m, int clientWidth, int clientHeight);

  int CellWidth = 0, CellHeight = 0;
  TSize MinSize;  // the smallest client size that shows everything
  int ClientWidth = 0, ClientHeight = 0;
  TRect Title, PrevButton, NextButton, TitleMonth, TitleYear;
  TRect DayNames;  // the weekday names; the line under them lies at DayNames.Bottom
  TRect Days;      // six rows of seven cells
  TRect Today;     // the today line: its mark at the left, then the text
  // The cell of a row (0..5) and column (0..6) of days.
  TRect Cell(int row, int col) const;
  // What lies at a client point (an MCHT_ code); on a day, its cell (row * 7 + col) in cell.
  UINT HitTest(TPoint p, int& cell) const;
};

// Messages: MCM_GETMINREQRECT gives the smallest size that shows a whole month (in the TRect at
// LParam, at (0, 0)); MCM_HITTEST tells what lies at a point. Keys move the chosen day as the
// keyboard of the window system's calendar does (arrows by a day or a week, Page Up and Down by a
// month, with Ctrl by a year, Home and End to the month's first and last day), also when sent by
// code while the calendar sits in a popup without focus. The month, the weekday names (from
// Monday) and the today line come from the program's format settings (Russian).
class TMonthCalendar : public TCustomControl {
 public:
  explicit TMonthCalendar(TComponent* AOwner);
  ~TMonthCalendar() override;
  // The chosen day (no time of day); kept within MinDate..MaxDate when they are set (not 0).
  // The calendar shows the chosen day's month.
  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime value);
  TDateTime MinDate() const { return FMinDate; }
  void SetMinDate(TDateTime value);
  TDateTime MaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime value);
  // The first day of the week shown (0 Sunday .. 6 Saturday; default Monday).
  int FirstDayOfWeek() const { return FFirstDayOfWeek; }
  void SetFirstDayOfWeek(int value);
  // The date in the first cell of the day rows: the first row holds the month's first day
  // unless that is the first day of the week, when the whole week before fills it.
  static TDateTime FirstShownDay(Word year, Word month, int firstDayOfWeek);
  // The parts' places for the current font and client size.
  TMonthCalendarLayout Layout();
  // The user chose a day (a click on a day or on the today line).
  TNotifyEvent OnClick;
  // The chosen day changed.
  TNotifyEvent OnChange;
  // The user confirmed a day (double click or Enter).
  TNotifyEvent OnDblClick;

 protected:
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Dispatch(TMessage& Message) override;

 private:
  // The date in a day cell of the shown month's page.
  TDateTime CellDate(int cell) const;
  bool WithinLimits(TDateTime value) const;
  TMonthCalendarLayout::TMeasures Measure();
  TDateTime FDate = 0;
  TDateTime FMinDate = 0, FMaxDate = 0;
  int FFirstDayOfWeek = 1;
  bool FPressedOnDay = false;  // a left press chose a day; its release reports the click
  int FPressedButton = 0;      // the title's button held down: -1 previous, 1 next
};
