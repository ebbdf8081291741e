// The grid unit's free routines that the grid, its columns and its in-place editor share, and
// TDBGridEhStyle, the one process-wide object that decides how selected cells are coloured and
// follows changes of the system colours for every grid registered with it.
#pragma once

#include <vector>

#include "framework/data/DB.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/GridGeometry.h"
#include "grid/DBGridEhShares.h"

// ---- Routines -----------------------------------------------------------------------------------
// The field's integer value when it has one that fits 32 bits: small and plain integers always,
// 64-bit integers within range, floats, money and date-times by AsFloat within range (AsInteger
// rounds), BCD values when not Null and within range; otherwise Default.
int FieldAsIntegerDef(TField* Field, int Default);
// True when every field can be modified (true for none).
bool FieldsCanModify(const std::vector<TField*>& Fields);
TGridRect GridRectEh(int ALeft, int ATop, int ARight, int ABottom);
// Raises EInvalidGridOperation with the message.
[[noreturn]] void RaiseGridError(const AnsiString& S);
// Takes one waiting message of that id off the window's queue; a WM_QUIT taken is posted again,
// so that the program still ends.
void KillMessage(HWND Wnd, UINT Msg);
inline int iMax(int A, int B) { return A > B ? A : B; }
inline int iMin(int A, int B) { return A < B ? A : B; }
inline int IfThenInt(bool Condition, int A, int B) { return Condition ? A : B; }
// Invalidates every cell of the row, columns 0 .. ColCount - 1.
void InvalidateGridRow(TCustomDBGridEh* Grid, int ARow);
// Keeps Left and Top and exchanges the width and the height.
void TransposeRect(TRect& R);
// Measures Text as a cell shows it (DT_CALCRECT | DT_NOPREFIX, with DT_WORDBREAK for WordWrap)
// in a rectangle as wide as the cell less 2 and less Margin (at least 1 pixel): the measured
// width and height come back; true when the text is wider than that or higher than the cell less
// VMargin plus 1.
bool TextDoesNotFit(TCanvas* Canvas, unsigned Format, int Margin, int& TextWidth, int& TextHeight,
                    bool WordWrap, const TRect& Rect, const AnsiString& Text, int VMargin);
// The height of one line of Text.
int TextLineHeight(TCanvas* Canvas, const AnsiString& Text);
// The midpoint of Background and Highlight brightened 60 % towards 225 (and with Darken moved
// further by a quarter of its distance to 122), per channel, rounded and clamped.
TColor MixColors(TColor Background, TColor Highlight, bool Darken);

// The filter row's editor events that may apply the filter at once (the style's apply set).
enum TFilterApplyEventEh { faeCloseUpEh, faeChangeEh, faeExitEh };
using TFilterApplyEventsEh = Set<TFilterApplyEventEh>;

// ---- TDBGridEhStyle -------------------------------------------------------------------------------
// Which ordinals the horizontal and vertical area kinds of a title, indicator or footer cell
// take is the painting's business; the colours below are fixed for the ordinals named.
class TDBGridEhStyle : public TPersistent {
 public:
  TDBGridEhStyle();
  // Releases the colour-change hook, forgets the process-wide reference when it is this object
  // and detaches every registered grid, last first (each grid forgets its style).
  ~TDBGridEhStyle() override;

  void AddGrid(TCustomDBGridEh* Grid);
  void RemoveGrid(TCustomDBGridEh* Grid);
  bool IsGridRegistered(TCustomDBGridEh* Grid) const;
  int GridCount() const { return static_cast<int>(FGrids.size()); }

  // Selected cells blend their own background with the highlight colour (on displays of more
  // than 256 colours).
  bool LuminateSelection() const { return FLuminateSelection; }
  void SetLuminateSelection(bool Value) { FLuminateSelection = Value; }
  // GetDeviceCaps(NUMCOLORS) of the screen: -1 on displays of more than 256 colours.
  int DisplayColorCount() const { return FDisplayColorCount; }
  // The frame around the current row under dghRowHighlight (default on).
  bool RowFocusFrame() const { return FRowFocusFrame; }
  void SetRowFocusFrame(bool Value) { FRowFocusFrame = Value; }
  // The filter editor's events that apply the filter (default none: Enter and the clearing item
  // apply it).
  TFilterApplyEventsEh FilterApplyEvents() const { return FFilterApplyEvents; }
  void SetFilterApplyEvents(TFilterApplyEventsEh Value) { FFilterApplyEvents = Value; }

  // Decides the colours of a data cell: true when it is drawn as selected.
  virtual bool HighlightDataCellColor(TCustomDBGridEh* AGrid, int ACol, int ARow, int AGridCol, int AGridRow,
                                      TFont* AFont, TColor& ABackColor, TGridDrawState AState);
  // Decides the colours of a title, indicator or footer cell of a selected column or row.
  virtual bool HighlightNoDataCellColor(TCustomDBGridEh* AGrid, int ACol, int ARow, int AGridCol, int AGridRow,
                                        int AreaHorz, int AreaVert, TFont* AFont, TColor& ABackColor,
                                        bool IsSelected);
  // WM_SYSCOLORCHANGE re-reads the display's colour count (result 0).
  virtual void WndProc(TMessage& Message);
  virtual void UpdateDisplayColors();

 private:
  std::vector<TCustomDBGridEh*> FGrids;
  bool FLuminateSelection = true;
  int FDisplayColorCount = -1;
  bool FRowFocusFrame = true;
  TFilterApplyEventsEh FFilterApplyEvents;
  int FColorHook = 0;
};

// The process-wide style; nullptr before the grid unit starts and after it ends.
TDBGridEhStyle* DefaultDBGridEhStyle();
void SetDefaultDBGridEhStyle(TDBGridEhStyle* Style);
