/*
 * Supplies the helpers the grid code shares for reading fields as integers, measuring text,
 * adjusting rectangles and blending colours, and the style object whose two highlight methods
 * choose a selected cell's background and font colour. Grids join a style through AddGrid and
 * leave through RemoveGrid, and the destructor calls StyleDestroyed on each grid still registered.
 * A system colour-change hook set in the constructor feeds WM_SYSCOLORCHANGE into WndProc. WndProc
 * refreshes the cached display colour count that both highlight methods read to choose between
 * blended and flat colours.
 */
#include "grid/DBGridEhStyle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/ToolCtrlsEh.h"
#include "framework/base/Format.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"

// ---- Routines -----------------------------------------------------------------------------------
namespace {
// Guards the AsInteger calls below: a double beyond int's range, such as 3e9, fails here and the
// caller returns Default.
bool FitsInt32(double v) {
  return v >= static_cast<double>(std::numeric_limits<int>::min()) &&
         v <= static_cast<double>(std::numeric_limits<int>::max());
}
// Set only through SetDefaultDBGridEhStyle, and cleared by a style's destructor when that style is
// the one stored.
TDBGridEhStyle* GDefaultStyle = nullptr;
}  // namespace

int FieldAsIntegerDef(TField* Field, int Default) {
  if (!Field) return Default;
  switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
      return Field->AsInteger();
    case ftLargeint: {
      if (Field->IsNull()) return Default;
      Int64 v = Field->AsLargeInt();
      // Example: 5000000000 is above 2147483647, so Default comes back rather than a truncated
      // value.
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return static_cast<int>(v);
      return Default;
    }
    case ftFloat:
    case ftCurrency:
    case ftDateTime: {
      double v = Field->AsFloat();
      // AsInteger rounds; a value that rounds past the range is out of it too.
      if (FitsInt32(v) && FitsInt32(static_cast<double>(Round(v)))) return Field->AsInteger();
      return Default;
    }
    case ftBCD:
    case ftFMTBcd: {
      Variant v = Field->Value();
      if (v.IsNull() || v.IsEmpty()) return Default;
      double d = v.ToDouble();
      if (FitsInt32(d) && FitsInt32(static_cast<double>(Round(d)))) return Field->AsInteger();
      return Default;
    }
    default:
      return Default;
  }
}

bool FieldsCanModify(const std::vector<TField*>& Fields) {
  return std::all_of(Fields.begin(), Fields.end(), [](TField* f) { return f->CanModify(); });
}

TGridRect GridRectEh(int ALeft, int ATop, int ARight, int ABottom) { return TGridRect{ALeft, ATop, ARight, ABottom}; }

void RaiseGridError(const AnsiString& S) { throw EInvalidGridOperation(S); }

void KillMessage(HWND Wnd, UINT Msg) {
  TMsg m;
  if (PeekMessage(m, Wnd, Msg, Msg, PM_REMOVE) && m.message == WM_QUIT) PostQuitMessage(static_cast<int>(m.wParam));
}

void InvalidateGridRow(TCustomDBGridEh* Grid, int ARow) {
  for (int i = 0; i < Grid->ColCount(); ++i) Grid->InvalidateCell(i, ARow);
}

void TransposeRect(TRect& R) {
  const int w = R.Width();
  const int h = R.Height();
  // Example: a rect at (5,5), 30 wide and 10 high, becomes Right = 15 and Bottom = 35.
  R.Right = R.Left + h;
  R.Bottom = R.Top + w;
}

bool TextDoesNotFit(TCanvas* Canvas, unsigned Format, int Margin, int& TextWidth, int& TextHeight, bool WordWrap,
                    const TRect& Rect, const AnsiString& Text, int VMargin) {
  unsigned flags = Format | DT_CALCRECT | DT_NOPREFIX;
  if (WordWrap) flags |= DT_WORDBREAK;
  // With DT_CALCRECT, DrawText writes the text's extent into r instead of drawing. Example: a cell
  // 100 wide with Margin 4 gives a measuring width of 94.
  TRect r{0, 0, std::max(1, Rect.Width() - 2 - Margin), 0};
  DrawText(Canvas->Handle(), Text, r, flags);
  TextWidth = r.Width();
  TextHeight = r.Height();
  // Example: a cell 20 high with VMargin 4 accepts text up to 17 pixels high.
  return TextWidth > Rect.Width() - 2 - Margin || TextHeight > Rect.Height() - VMargin + 1;
}

int TextLineHeight(TCanvas* Canvas, const AnsiString& Text) {
  TRect r{0, 0, 1, 0};
  DrawText(Canvas->Handle(), Text, r, DT_CALCRECT | DT_NOPREFIX);
  return r.Height();
}

bool PointInRectEh(int X, int Y, const TRect& R) {
  // Both edges are inclusive, so a point exactly on Right or Bottom counts as inside.
  return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}

TColor MixColors(TColor Background, TColor Highlight, bool Darken) {
  const TColor b = ColorToRGB(Background);
  const TColor h = ColorToRGB(Highlight);
  auto mix = [Darken](int bc, int hc) {
    // Example for one channel: background 255 and highlight 0 give 127.5, then 127.5 + 0.6·97.5 =
    // 186; with Darken, 186 − 0.25·(122 − 186) = 202.
    double m = (hc - bc) * 0.5 + bc;
    m = (225 - m) * 0.6 + m;
    if (Darken) m = m - (122 - m) * 0.25;
    Int64 r = Round(m);
    return static_cast<int>(std::clamp<Int64>(r, 0, 255));
  };
  // Red goes in the low byte and blue in the high byte, the layout GetRValue, GetGValue and
  // GetBValue read back.
  return mix(GetRValue(b), GetRValue(h)) + mix(GetGValue(b), GetGValue(h)) * 256 +
         mix(GetBValue(b), GetBValue(h)) * 65536;
}

// ---- TDBGridEhStyle -------------------------------------------------------------------------------
TDBGridEhStyle::TDBGridEhStyle() {
  // The system's colour-change notice stands for the hidden window's WM_SYSCOLORCHANGE.
  FColorHook = AddSysColorChangeHandler([this] {
    TMessage m;
    m.Msg = WM_SYSCOLORCHANGE;
    // The call goes through the virtual WndProc, so an overriding WndProc also sees the change.
    WndProc(m);
  });
  // Inside the constructor this runs this class's UpdateDisplayColors, replacing the default -1
  // before any painting.
  UpdateDisplayColors();
}

TDBGridEhStyle::~TDBGridEhStyle() {
  RemoveSysColorChangeHandler(FColorHook);
  if (GDefaultStyle == this) GDefaultStyle = nullptr;
  // Each grid is popped before StyleDestroyed runs, so a RemoveGrid call made from there finds
  // nothing to erase and the loop still ends.
  while (!FGrids.empty()) {
    TCustomDBGridEh* grid = FGrids.back();
    FGrids.pop_back();
    grid->StyleDestroyed(this);
  }
}

void TDBGridEhStyle::AddGrid(TCustomDBGridEh* Grid) {
  // Adding a grid twice is ignored, so GridCount counts each grid once.
  if (!IsGridRegistered(Grid)) FGrids.push_back(Grid);
}

void TDBGridEhStyle::RemoveGrid(TCustomDBGridEh* Grid) { std::erase(FGrids, Grid); }

bool TDBGridEhStyle::IsGridRegistered(TCustomDBGridEh* Grid) const {
  return std::find(FGrids.begin(), FGrids.end(), Grid) != FGrids.end();
}

void TDBGridEhStyle::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SYSCOLORCHANGE) {
    UpdateDisplayColors();
    Message.Result = 0;
  }
}

void TDBGridEhStyle::UpdateDisplayColors() {
  HDC dc = GetDC(nullptr);
  FDisplayColorCount = GetDeviceCaps(dc, NUMCOLORS);
  ReleaseDC(nullptr, dc);
}

namespace {
TColor NearestColor(TCustomDBGridEh* grid, TColor color) {
  HDC dc = grid->Canvas()->Handle();
  // When there is no device context or GetNearestColor fails, the blended colour is used as
  // computed.
  TColor c = dc ? GetNearestColor(dc, color) : CLR_INVALID;
  return c == CLR_INVALID ? color : c;
}
}  // namespace

bool TDBGridEhStyle::HighlightDataCellColor(TCustomDBGridEh* AGrid, int ACol, int /*ARow*/, int AGridCol,
                                            int AGridRow, TFont* AFont, TColor& ABackColor, TGridDrawState AState) {
  const bool manyColors = FDisplayColorCount < 0 || FDisplayColorCount > 256;
  const TDBGridOptions options = AGrid->Options();
  const bool currentRow = AGridRow == AGrid->Row();
  const bool currentCol = AGridCol == AGrid->Col();
  const bool focused = AGrid->IsGridFocused();
  bool selected = false;
  bool focusHighlight = false;
  // A cell inside the grid's own selection counts as selected outright and skips the focus and
  // option tests below.
  if (AGrid->DataLink()->Active() && AGrid->IsDataCellSelected(ACol)) {
    selected = true;
  } else {
    focusHighlight = focused && AGrid->OptionsEh().Contains(dghHighlightFocus);
    // Under dghRowHighlight, the current row's other cells are treated as selected and
    // focus-highlighted, but only while SelectionType is gstNon.
    if (AGrid->OptionsEh().Contains(dghRowHighlight) && currentRow && AGrid->SelectionType() == gstNon &&
        !currentCol) {
      focusHighlight = true;
      AState << gdSelected;
    }
    // All three must hold: a selected state, or the current row under dgRowSelect; selection shown
    // always, or the focus highlight; and no update lock unless dgRowSelect is set.
    selected = (AState.Contains(gdSelected) || (currentRow && options.Contains(dgRowSelect))) &&
               (options.Contains(dgAlwaysShowSelection) || focusHighlight) &&
               (AGrid->UpdateLock() == 0 || options.Contains(dgRowSelect));
  }
  if (!selected) return false;
  const bool isCurrentCell = currentRow && (currentCol || options.Contains(dgRowSelect));
  if (focused) {
    // The current cell is never blended; it takes the plain highlight colours so that it stands
    // out from the rest of the selection.
    if (FLuminateSelection && manyColors && !isCurrentCell) {
      ABackColor = NearestColor(AGrid, MixColors(ABackColor, clHighlight, false));
    } else {
      ABackColor = clHighlight;
      AFont->SetColor(clHighlightText);
    }
  } else if (isCurrentCell && (options.Contains(dgAlwaysShowSelection) || focusHighlight)) {
    ABackColor = clBtnShadow;
    AFont->SetColor(clHighlightText);
  } else {
    ABackColor = manyColors ? NearestColor(AGrid, MixColors(ABackColor, clBtnShadow, false)) : clBtnFace;
  }
  return true;
}

bool TDBGridEhStyle::HighlightNoDataCellColor(TCustomDBGridEh* AGrid, int /*ACol*/, int /*ARow*/, int /*AGridCol*/,
                                              int /*AGridRow*/, int AreaHorz, int AreaVert, TFont* AFont,
                                              TColor& ABackColor, bool IsSelected) {
  if (!IsSelected) return false;
  const bool manyColors = FDisplayColorCount < 0 || FDisplayColorCount > 256;
  // Fixed colours apply when the horizontal area is 0 and the vertical area is not 3, or when the
  // horizontal area is 1 and the vertical area is 0 or 1.
  if ((AreaHorz == 0 && AreaVert != 3) || (AreaHorz == 1 && AreaVert < 2)) {
    ABackColor = 4210752;
    AFont->SetColor(16777215);
  } else if (!AGrid->IsGridFocused()) {
    ABackColor = manyColors ? MixColors(ABackColor, clBtnShadow, false) : clBtnFace;
  } else if (FLuminateSelection && manyColors) {
    // Unlike data cells, this blend passes Darken and skips NearestColor.
    ABackColor = MixColors(ABackColor, clHighlight, true);
  } else {
    ABackColor = clHighlight;
    AFont->SetColor(clHighlightText);
  }
  return true;
}

TDBGridEhStyle* DefaultDBGridEhStyle() { return GDefaultStyle; }
void SetDefaultDBGridEhStyle(TDBGridEhStyle* Style) { GDefaultStyle = Style; }

