// The grid's layout: the pass that rebuilds the columns from the fields, decides the fixed
// columns, measures the row and title heights, fits the columns to the width and lays out the
// rows (titles, filter row, records, gap and footers); the two scroll bars; scaling; the end of
// loading; the window's creation; and the reactions to widths and columns the user changed.
#include <algorithm>
#include <cmath>

#include "controls/ToolCtrlsEh.h"
#include "framework/base/Format.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"

namespace {
constexpr int IndicatorWidth = 11;

// A screen context for measuring while the grid has no window.
struct TScreenMeasure {
  HDC DC = nullptr;
  TCanvas Canvas;
  TScreenMeasure() : DC(GetDC(nullptr)) { Canvas.SetHandle(DC); }
  ~TScreenMeasure() {
    Canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, DC);
  }
};

// Sets a flag for the lifetime of the guard.
struct TFlagGuard {
  bool& Flag;
  bool Saved;
  explicit TFlagGuard(bool& f) : Flag(f), Saved(f) { Flag = true; }
  ~TFlagGuard() { Flag = Saved; }
};
}  // namespace

// ---- Measuring -----------------------------------------------------------------------------------
void TCustomDBGridEh::LayoutFontMetrics(TFont* AFont, TTextMetric& Metrics) {
  TScreenMeasure m;
  m.Canvas.Font()->Assign(AFont);
  GetTextMetrics(m.Canvas.Handle(), Metrics);
}

int TCustomDBGridEh::LayoutTextHeight(TFont* AFont, const AnsiString& Text) {
  TScreenMeasure m;
  m.Canvas.Font()->Assign(AFont);
  return m.Canvas.TextHeight(Text);
}

// ---- The layout pass -------------------------------------------------------------------------------
void TCustomDBGridEh::InternalLayout() {
  if (FLayoutLock == 0) {
    // Called outside the lock: run under it, so that column changes made here do not lay out again.
    BeginLayout();
    try {
      InternalLayout();
    } catch (...) {
      EndUpdateLayout();
      throw;
    }
    EndUpdateLayout();
    return;
  }
  if (ComponentState().Contains(csLoading)) return;
  if (HandleAllocated()) KillMessage(Handle(), CM_DEFERLAYOUTEH);
  TFlagGuard inLayout(FInLayout);

  // Default columns followed by the user's: the default ones go.
  bool seenDefault = false;
  for (int i = 0; i < FColumns->Count(); ++i) {
    if (!FColumns->Items(i)->Stored()) {
      seenDefault = true;
    } else if (seenDefault) {
      for (int j = FColumns->Count() - 1; j >= 0; --j)
        if (!FColumns->Items(j)->Stored()) delete FColumns->Items(j);
      break;
    }
  }
  CalcTitleOffset();
  FDataLink->ClearMapping();
  if (FDataLink->Active()) DefineFieldMap();
  if (FColumns->IsCustomized()) {
    FColumns->ResetCachedState();
  } else {
    // Columns made from the fields follow the field map: a column keeps its place while its
    // field stays mapped.
    if (!FDataLink->Active() && FDataLink->DefaultFields()) {
      FColumns->Clear();
    } else {
      for (int i = FColumns->Count() - 1; i >= 0; --i) {
        TColumnEh* column = FColumns->Items(i);
        TField* field = column->Field();
        bool mapped = false;
        for (int j = 0; j < FDataLink->FieldCount() && !mapped; ++j) mapped = FDataLink->Fields(j) == field;
        if (!field || !mapped) delete column;
      }
    }
    const int passes = FDataLink->FieldCount() > 0 ? FDataLink->FieldCount() : FColumns->Count() == 0 ? 1 : 0;
    for (int j = 0; j < passes; ++j) {
      TField* field = FDataLink->Fields(j);
      TColumnEh* found = nullptr;
      for (int i = j; i < FColumns->Count() && !found; ++i)
        if (FColumns->Items(i)->BoundTo(field)) found = FColumns->Items(i);
      if (!found) {
        found = FColumns->Add();
        found->SetStored(false);
        if (field) found->SetField(field);
      }
      if (found->Index() != j) found->TCollectionItem::SetIndex(j);
    }
  }

  // The filter row forgets the cells of columns that went.
  for (auto it = FFilterDropDowns.begin(); it != FFilterDropDowns.end();) {
    bool present = false;
    for (int c = 0; c < FColumns->Count() && !present; ++c) present = FColumns->Items(c) == it->first;
    it = present ? std::next(it) : FFilterDropDowns.erase(it);
  }

  // Visible columns, and the hidden ones that stand among or right after the frozen ones.
  FVisibleColumns->Clear();
  for (int i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Visible()) FVisibleColumns->Add(FColumns->Items(i));
  int hidden = 0;
  int i = 0;
  const int count = FColumns->Count();
  while (i < count && i < FFrozenCols + hidden) {
    if (!FColumns->Items(i)->Visible()) ++hidden;
    ++i;
  }
  while (i < count && !FColumns->Items(i)->Visible()) {
    ++hidden;
    ++i;
  }
  if (FVisibleColumns->Count() == 0 && hidden > 0) --hidden;

  const int cols = std::max(1, count) + FIndicatorOffset;
  int fixed = FIndicatorOffset + hidden;
  if (FDataLink->Active() || FColumns->IsCustomized()) fixed += FFrozenCols;
  // One column at least scrolls: the base grid refuses a fixed count reaching the column count.
  fixed = std::min(fixed, cols - 1);
  if (FixedCols() >= cols) SetFixedCols(0);
  SetColCount(cols);
  SetFixedCols(fixed);
  CalcTitleOffset();

  CalcDefaultRowHeight();
  CalcTitleHeights();

  // The window's horizontal bar is the base grid's; the vertical one is the grid's own.
  const bool horz = FHorzScrollBar->Visible() && !FHorzScrollBar->ExtScrollBar() &&
                    !(FAutoFitColWidths && !ComponentState().Contains(csDesigning));
  const TScrollStyle style = horz ? ssHorizontal : ssNone;
  if (ScrollBars() != style) {
    SetScrollBars(style);
    if (HandleAllocated()) {
      FLastVertScrollMode = -1;
      UpdateVertScrollBar();
    }
  }

  SetColumnAttributes();
  if (FAutoFitColWidths && !ComponentState().Contains(csDesigning) && HandleAllocated()) AutoFitColumns();

  if (FOptions.Contains(dgTitles) && (FTitleHeight != 0 || FTitleLines != 0 || FUseMultiTitle)) CalcTitleHeights();

  SetColumnAttributes();
  const int savedLeft = LeftCol();
  UpdateRowCount();
  if (FOptions.Contains(dgRowSelect) && savedLeft < ColCount()) SetLeftCol(savedLeft);
  UpdateActive();
  UpdateHorzScrollBar();
  Invalidate();
  if (FSelection) FSelection->Refresh();
  UpdateFilterEdit(false);
  if (FColumns->Count() > 0 && (SelectedIndex() < 0 || SelectedIndex() >= FColumns->Count()))
    SetSelectedIndex(0);
}

// Text metrics of the grid's font give the default row height; with dghFitRowHeightToText the
// rows take whole text lines.
void TCustomDBGridEh::CalcDefaultRowHeight() {
  TTextMetric tm;
  LayoutFontMetrics(Font(), tm);
  const int H = std::max(1, tm.tmHeight);
  const int E = tm.tmExternalLeading;
  const int L = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
  const int M = (FFlat ? 1 : 3) + L;
  int height = H;
  const bool fit = FOptionsEh.Contains(dghFitRowHeightToText);
  if (FRowHeight > 0 || FRowLines > 1) {
    // Fitting counts whole lines of the text height alone: the external leading, added again at
    // every pass, would make each pass a line taller than the one before.
    height = (fit ? H : H + E) * FRowLines + FRowHeight;
  } else {
    height = H + M;
  }
  if (fit) {
    const int h = height - M;
    if (h % H > H / 2 || h / H == 0)
      height = (h / H + 1) * H + M;
    else
      height = (h / H) * H + M;
    FRowLines = (height - M) / H;
    FRowHeight = M;
  }
  if (FRowLines < 2) height += 2;
  SetDefaultRowHeight(height);
  FAllowWordWrap = H + E + tm.tmInternalLeading + FTitleInterline < height;
  const int half = static_cast<int>(std::lround(FEditButtonWidth * 3.0 / 2.0));
  if (height > half)
    FEditButtonHeight = FFlat ? half : FEditButtonWidth;
  else
    FEditButtonHeight = height;
}

// The title row: plain (the tallest title font), sized by TitleLines/TitleHeight, or the
// multi-line title tree.
void TCustomDBGridEh::CalcTitleHeights() {
  if (!FOptions.Contains(dgTitles)) return;
  const int lines = FOptions.Contains(dgRowLines) ? 1 : 0;
  if (!FUseMultiTitle) {
    int tallest = 0;
    TFont* tallestFont = FTitleFont.get();
    for (int c = 0; c < FColumns->Count(); ++c) {
      TFont* f = FColumns->Items(c)->Title()->Font();
      const int h = LayoutTextHeight(f, "Wg");
      if (h > tallest) {
        tallest = h;
        tallestFont = f;
      }
    }
    if (FColumns->Count() == 0) tallest = LayoutTextHeight(FTitleFont.get(), "Wg");
    int height = tallest + FTitleInterline;
    if (FTitleHeight != 0 || FTitleLines != 0) {
      TTextMetric tm;
      LayoutFontMetrics(tallestFont, tm);
      FFullTitleHeight = FTitleLines * tm.tmHeight + tm.tmExternalLeading + 2 + FTitleHeight + lines;
      height = FFullTitleHeight;
    }
    SetRowHeights(0, height);
    return;
  }
  FLeafFieldArr.assign(FColumns->Count(), nullptr);
  BuildHeadTree();
  const int h = CalcTitleNodeHeights(FHeadTree.get());
  SetRowHeights(0, std::max(1, h - (FOptionsEh.Contains(dghFixed3D) ? 1 : 3)));
}

// Shares the client width among the fitting columns by their base widths, in passes: a column
// its own limits hold is settled and the others share what remains.
void TCustomDBGridEh::AutoFitColumns() {
  const int visible = FVisibleColumns->Count();
  if (visible == 0) return;
  std::vector<bool> settled(FColumns->Count(), false);
  int sum = 0, free = 0;
  for (int pass = 0; pass < visible; ++pass) {
    UpdateVertScrollBar();
    int fixedWidth = 0, base = 0;
    for (int v = 0; v < visible; ++v) {
      TColumnEh* c = FVisibleColumns->Items(v);
      if (!c->AutoFitColWidth() || settled[c->Index()])
        fixedWidth += c->Width();
      else
        base += c->StoredWidth();
    }
    free = std::max(ClientWidth(), FMinAutoFitWidth) - fixedWidth;
    if (free < 0) free = 0;
    if (FOptions.Contains(dgIndicator)) free -= ColWidths(0);
    if (FOptions.Contains(dgColLines)) free -= visible;
    if (FOptions.Contains(dgIndicator) && FOptions.Contains(dgColLines)) free -= 1;
    sum = 0;
    bool changed = false;
    for (int v = 0; v < visible; ++v) {
      TColumnEh* c = FVisibleColumns->Items(v);
      if (!c->AutoFitColWidth() || settled[c->Index()]) continue;
      // Nothing to share out while the fitting columns have no base width.
      const int want = base > 0 ? MulDiv(c->StoredWidth(), free, base) : 0;
      c->SetWidth(want);
      if (c->Width() != want) {
        settled[c->Index()] = true;
        changed = true;
      }
      sum += c->Width();
    }
    SetColumnAttributes();
    if (!changed) break;
  }
  if (sum != free) {
    for (int v = visible - 1; v >= 0; --v) {
      TColumnEh* c = FVisibleColumns->Items(v);
      if (!c->AutoFitColWidth() || settled[c->Index()]) continue;
      const int w = c->Width() + free - sum;
      c->SetWidth(w < 0 ? 0 : w);
      SetColumnAttributes();
      break;
    }
  }
}

void TCustomDBGridEh::SetColumnAttributes() {
  const bool lines = FOptions.Contains(dgColLines);
  for (int i = 0; i < FColumns->Count() && i + FIndicatorOffset < ColCount(); ++i) {
    TColumnEh* column = FColumns->Items(i);
    TField* field = column->Field();
    bool writable = column->Visible() && !column->ReadOnly() && FDataLink->Active() && field &&
                    field->FieldKind() != fkCalculated && !field->ReadOnly();
    if (writable && field->FieldKind() == fkLookup) {
      std::vector<TField*> keys;
      field->DataSet()->GetFieldList(keys, field->KeyFields());
      bool anyWritable = keys.empty();
      for (TField* k : keys) anyWritable = anyWritable || !k->ReadOnly();
      writable = anyWritable;
    }
    SetTabStops(i + FIndicatorOffset, writable);
    SetColWidths(i + FIndicatorOffset, column->Visible() ? column->Width() : lines ? -1 : 0);
  }
  if (FOptions.Contains(dgIndicator) && ColCount() > 0) SetColWidths(0, IndicatorWidth);
}

// ---- Rows ---------------------------------------------------------------------------------------------
void TCustomDBGridEh::UpdateRowCount() {
  if (!FDataLink) return;
  if (VirtualRecordsMode()) {
    UpdateRowCountDirect();
    return;
  }
  const int oldRows = RowCount();
  if (RowCount() <= FTitleOffset) {
    if (Row() >= FTitleOffset + 1) SetRow(FTitleOffset);
    SetRowCount(FTitleOffset + 1);
  }
  if (FixedRows() != FTitleOffset) SetFixedRows(std::min(FTitleOffset, RowCount() - 1));
  const int L = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
  const int titleHeight = FOptions.Contains(dgTitles) ? RowHeights(0) : 0;
  int reserved = 0;
  if (FOptions.Contains(dgTitles)) reserved += titleHeight + L;
  if (FilterRowCount() > 0) reserved += DefaultRowHeight() + L;
  // Fixed rows a descendant adds below the title (the lookup grid's special row) take a data row's height.
  reserved += (DefaultRowHeight() + L) * std::max(0, TitleRowCount() - (FOptions.Contains(dgTitles) ? 1 : 0));
  reserved += (DefaultRowHeight() + L) * FFooterRowCount;
  if (FFooterRowCount > 0) reserved += L;
  // Every row back to the default height, the title's kept.
  SetDefaultRowHeight(DefaultRowHeight());
  if (FOptions.Contains(dgTitles)) SetRowHeights(0, titleHeight);
  if (TopRow() != FixedRows()) SetTopRow(FixedRows());
  const int rowSpan = std::max(1, DefaultRowHeight() + L);
  if (FDataLink->Active() && FDataLink->RecordCount() > 0 && HandleAllocated()) {
    const int n = std::max(1, (ClientHeight() - reserved) / rowSpan);
    FDataLink->SetBufferCount(n);
    const int records = FDataLink->RecordCount();
    reserved += records * rowSpan;
    if (FFooterRowCount > 0) {
      SetRowCount(FTitleOffset + records + 1 + FFooterRowCount);
      SetRowHeights(FTitleOffset + records, std::max(0, ClientHeight() - reserved));
    } else {
      SetRowCount(FTitleOffset + records);
    }
    UpdateActive();
  } else {
    SetRowCount(FTitleOffset + 1);
    if (HandleAllocated() && FFooterRowCount > 0) {
      SetRowCount(FFooterRowCount + RowCount() + 1);
      SetRowHeights(FTitleOffset + 1, std::max(0, ClientHeight() - reserved - DefaultRowHeight() - L));
    }
  }
  if (RowCount() != oldRows) Invalidate();
}

// ---- Scroll bars ----------------------------------------------------------------------------------

void TCustomDBGridEh::UpdateVertScrollBar() {
  if (!FDataLink || !HandleAllocated() || FInScrollUpdate) return;
  if (VirtualRecordsMode()) {
    UpdateVertScrollBarDirect();
    return;
  }
  TFlagGuard guard(FInScrollUpdate);
  const TScrollBarVisibleModeEh mode = FVertScrollBar->VisibleMode();
  TScrollInfo old;
  old.fMask = SIF_ALL;
  ::GetScrollInfo(Handle(), SB_VERT, old);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  if (mode == sbAlwaysShowEh) si.fMask |= SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nPage = 2;
  si.nMax = 1;
  si.nPos = 0;
  if (FDataLink->Active()) {
    TDataSet* ds = FDataLink->DataSet();
    // The sum list tells record numbers: the data set's, or its own list of records.
    if (FSumList->IsSequenced()) {
      si.nMin = 1;
      int page = VisibleRowCount() - (FFooterRowCount > 0 ? FFooterRowCount + 1 : 0);
      page = std::max(1, page);
      si.nPage = static_cast<UINT>(page);
      si.nMax = FSumList->GetRecordCount() + page - 1;
      const TDataSetState st = ds->State();
      si.nPos = (st == dsInactive || st == dsBrowse || st == dsEdit) ? FSumList->GetRecNo() : old.nPos;
    } else {
      si.nMin = 0;
      si.nPage = 0;
      si.nMax = 4;
      si.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
    }
  }
  TScrollBar* ext = FVertScrollBar->ExtScrollBar();
  const int trueMax = si.nMax;
  if (!FVertScrollBar->Visible() || ext) si.nMax = si.nMin;
  const bool unchanged = old.nMin == si.nMin && old.nMax == si.nMax && old.nPage == si.nPage &&
                         old.nPos == si.nPos && FLastVertScrollMode == static_cast<int>(mode);
  if (!unchanged) {
    if (mode == sbAlwaysShowEh && !ext) {
      ::SetScrollInfo(Handle(), SB_VERT, si, true);
      ShowScrollBar(Handle(), SB_VERT, true);
      const bool fits = si.nMax - si.nMin + 1 <= static_cast<int>(si.nPage);
      EnableScrollBar(Handle(), SB_VERT, fits ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
    } else {
      if (FLastVertScrollMode != static_cast<int>(mode)) EnableScrollBar(Handle(), SB_VERT, ESB_ENABLE_BOTH);
      ::SetScrollInfo(Handle(), SB_VERT, si, true);
    }
    FLastVertScrollMode = static_cast<int>(mode);
  }
  if (ext) {
    ext->SetPageSize(0);
    int lo = si.nMin, hi = trueMax;
    if (lo > hi) lo = hi;
    ext->SetParams(si.nPos, lo, hi);
    ext->SetPageSize(static_cast<int>(si.nPage));
  }
}

void TCustomDBGridEh::UpdateHorzScrollBar() {
  TScrollBar* ext = FHorzScrollBar->ExtScrollBar();
  if (!ext) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int page = std::max(0, info.Horz.LastFullVisibleCell - LeftCol() + 1);
  const bool allVisible = LeftCol() == FixedCols() && info.Horz.LastFullVisibleCell >= ColCount() - 1;
  const int max = allVisible ? 0 : 127;
  // The largest left column that still shows the last column whole.
  int maxLeft = ColCount() - 1;
  int used = ColWidths(maxLeft) > 0 ? ColWidths(maxLeft) + info.Horz.EffectiveLineWidth : 0;
  while (maxLeft > FixedCols()) {
    const int w = ColWidths(maxLeft - 1);
    const int span = w > 0 ? w + info.Horz.EffectiveLineWidth : 0;
    if (info.Horz.FixedBoundary + used + span > ClientWidth()) break;
    used += span;
    --maxLeft;
  }
  // Decision: the page is the number of visible columns, but no more than the range holds; the
  // platform's scroll bar refuses a larger page (with every column showing it reads 1).
  page = std::min(page, max + 1);
  // Every column showing leaves nothing to scroll: the position stays 0.
  const int pos = maxLeft > FixedCols() ? MulDiv(LeftCol() - FixedCols(), 127, maxLeft - FixedCols()) : 0;
  if (ext->Position() == pos && ext->Min() == 0 && ext->Max() == max && ext->PageSize() == page) return;
  ext->SetPageSize(0);
  ext->SetParams(pos, 0, max);
  ext->SetPageSize(page);
}

void TCustomDBGridEh::UpdateScrollAndFooter() {
  static thread_local bool running = false;
  if (!HandleAllocated() || running) return;
  TFlagGuard guard(running);
  // The data set changed as a whole (a jump, records added or gone): the rows follow it.
  if (!FInLayout && FLayoutLock == 0) {
    UpdateRowCount();
    UpdateActive();
  }
  const bool wasShowing = FVertScrollBar->IsScrollBarShowing();
  UpdateVertScrollBar();
  if (wasShowing != FVertScrollBar->IsScrollBarShowing() && FAutoFitColWidths &&
      !ComponentState().Contains(csDesigning))
    PostDeferredLayout();
  if (FFooterRowCount > 0)
    for (int r = RowCount() - FFooterRowCount; r < RowCount(); ++r) InvalidateRow(r);
  ValidateRect(Handle(), nullptr);
  Invalidate();
}

// ---- Scaling, loading, the window -----------------------------------------------------------------
void TCustomDBGridEh::ChangeScale(int M, int D) {
  if (M == D || D == 0) return;
  const bool loading = ComponentState().Contains(csLoading);
  (void)loading;  // fonts scale in both cases here
  if (!ParentFont()) {
    FTitleFont->SetSize(MulDiv(Font()->Size(), M, D));
    FFooterFont->SetSize(MulDiv(FFooterFont->Size(), M, D));
  }
  FColumns->BeginUpdate();
  try {
    int sum = 0, scaledSum = 0;
    for (int i = 0; i < FColumns->Count(); ++i) {
      TColumnEh* c = FColumns->Items(i);
      if (c->IsFontStored()) c->Font()->SetSize(MulDiv(c->Font()->Size(), M, D));
      if (c->Title()->IsFontStored()) c->Title()->Font()->SetSize(MulDiv(c->Title()->Font()->Size(), M, D));
      // The footers' own fonts too.
      if (c->Footer()->IsFontStored()) c->Footer()->Font()->SetSize(MulDiv(c->Footer()->Font()->Size(), M, D));
      for (int f = 0; f < c->Footers()->Count(); ++f) {
        TColumnFooterEh* footer = c->Footers()->Items(f);
        if (footer->IsFontStored()) footer->Font()->SetSize(MulDiv(footer->Font()->Size(), M, D));
      }
      sum += c->Width();
      const int scaled = MulDiv(sum, M, D);
      c->SetWidth(scaled - scaledSum);
      scaledSum = scaled;
    }
  } catch (...) {
    FColumns->EndUpdate();
    throw;
  }
  FColumns->EndUpdate();
  Font()->SetSize(MulDiv(Font()->Size(), M, D));
}

void TCustomDBGridEh::Loaded() {
  TCustomGrid::Loaded();
  if (FColumns->Count() > 0) {
    SetColCount(FColumns->Count() + FIndicatorOffset);
    if (FAutoFitColWidths && !ComponentState().Contains(csDesigning)) {
      FColumns->BeginUpdate();
      for (int i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->SetStoredWidth(FColumns->Items(i)->Width());
      FColumns->EndUpdate();
      SetScrollBars(ssNone);
    }
    RebuildSortMarkedColumns();
  }
  // The sum list waited for the grid to load before counting.
  if (FDataLink->DataSource() && FSumList->Active() && FSumList->DataSet()) FSumList->OwnerLoaded();
  LayoutChanged();
  PostDeferredLayout();
}

void TCustomDBGridEh::CreateParams(TCreateParams& Params) {
  TCustomGrid::CreateParams(Params);
  // The flat grid draws its own one-pixel border instead of the sunken edge.
  if (FFlat && Ctl3D() && BorderStyle() == bsSingle) {
    Params.ExStyle &= ~static_cast<unsigned>(WS_EX_CLIENTEDGE);
    Params.Style |= WS_BORDER;
  }
}

void TCustomDBGridEh::CreateWnd() {
  TCustomGrid::CreateWnd();
  FEditButtonWidth = FFlat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
  const int half = static_cast<int>(std::lround(FEditButtonWidth * 3.0 / 2.0));
  FEditButtonHeight = DefaultRowHeight() > half ? (FFlat ? half : FEditButtonWidth) : DefaultRowHeight();
  FLastVertScrollMode = -1;
}

// The window stands in its place (WM_CREATE): the rows and the bars follow its size.
void TCustomDBGridEh::WindowCreated() {
  if (!FAutoFitColWidths) {
    UpdateRowCount();
    UpdateActive();
  } else {
    LayoutChanged();
  }
  UpdateScrollAndFooter();
}

// ---- Widths and columns the user changed ------------------------------------------------------------
void TCustomDBGridEh::ColumnMoved(int FromIndex, int ToIndex) {
  const int from = RawToDataColumn(FromIndex), to = RawToDataColumn(ToIndex);
  if (from >= 0 && from < FColumns->Count() && to >= 0 && to < FColumns->Count()) {
    FColumns->Items(from)->SetIndex(to);
    if (OnColumnMoved) OnColumnMoved(this, from, to);
  }
  ColEnter();
}

void TCustomDBGridEh::ColWidthsChanged() {
  if (ComponentState().Contains(csDestroying) || !FColumns) {
    TCustomGrid::ColWidthsChanged();
    return;
  }
  if ((FDataLink->Active() || FColumns->IsCustomized()) && AcquireLayoutLock()) {
    try {
      TCustomGrid::ColWidthsChanged();
      for (int i = 0; i < FColumns->Count(); ++i) {
        const int raw = DataToRawColumn(i);
        if (raw >= ColCount()) break;
        TColumnEh* c = FColumns->Items(i);
        const int w = ColWidths(raw);
        if (w > 0) {
          const int limited = c->LimitWidth(w);
          if (limited != w) FGeometry.SetColWidths(raw, limited);
        }
      }
      const bool fitting = FAutoFitColWidths && !ComponentState().Contains(csDesigning);
      for (int i = 0; i < FColumns->Count(); ++i) {
        const int raw = DataToRawColumn(i);
        if (raw >= ColCount()) break;
        TColumnEh* c = FColumns->Items(i);
        if (!c->Visible()) continue;
        const int w = ColWidths(raw);
        if (!fitting) {
          c->SetWidth(w);
          continue;
        }
        if (c->Width() == w) continue;
        if (!FOptionsEh.Contains(dghResizeWholeRightPart)) {
          if (!c->AutoFitColWidth()) {
            c->SetWidth(w);
            continue;
          }
          const int oldStored = c->StoredWidth();
          // A column without width gives no scale: its base stays.
          if (c->Width() != 0) c->SetStoredWidth(MulDiv(oldStored, w, c->Width()));
          const int vi = FVisibleColumns->IndexOf(c);
          if (vi >= 0 && vi < FVisibleColumns->Count() - 1) {
            TColumnEh* next = FVisibleColumns->Items(vi + 1);
            const int nw = next->StoredWidth() + oldStored - c->StoredWidth();
            next->SetStoredWidth(nw < 0 ? 0 : nw);
          }
        } else {
          // The resized column and the fitting columns right of it share the change.
          const int delta = w - c->Width();
          if (c->AutoFitColWidth()) {
            if (c->Width() != 0) c->SetStoredWidth(MulDiv(w, c->StoredWidth(), c->Width()));
          } else {
            c->SetWidth(w);
          }
          int sum = 0;
          for (int j = i + 1; j < FColumns->Count(); ++j) {
            TColumnEh* r = FColumns->Items(j);
            if (r->Visible() && r->AutoFitColWidth()) sum += r->Width();
          }
          if (sum != 0)
            for (int j = i + 1; j < FColumns->Count(); ++j) {
              TColumnEh* r = FColumns->Items(j);
              if (r->Visible() && r->AutoFitColWidth())
                r->SetStoredWidth(std::max(1, MulDiv(sum - delta, r->StoredWidth(), sum)));
            }
        }
      }
    } catch (...) {
      EndLayout();
      throw;
    }
    EndLayout();
  } else {
    TCustomGrid::ColWidthsChanged();
  }
  UpdateScrollAndFooter();
  if (OnColWidthsChanged) OnColWidthsChanged(this);
  UpdateHorzScrollBar();
  UpdateFilterEdit(false);
}

void TCustomDBGridEh::RowHeightsChanged() {
  TCustomGrid::RowHeightsChanged();
  // A row the user sized gives the data rows their new height.
  if (!FRowSizingAllowed || FInLayout || GridState() != gsRowSizing) return;
  const int last = RowCount() - (FFooterRowCount > 0 ? FFooterRowCount + 1 : 0);
  for (int r = FTitleOffset; r < last; ++r)
    if (RowHeights(r) != DefaultRowHeight()) {
      FRowHeight = RowHeights(r);
      FRowLines = 0;
      PostDeferredLayout();
      break;
    }
}

void TCustomDBGridEh::TopLeftChanged() {
  TCustomGrid::TopLeftChanged();
  // The titles change their look at the leftmost position.
  if (FOptions.Contains(dgTitles))
    for (int r = 0; r < FTitleOffset; ++r) InvalidateRow(r);
  UpdateHorzScrollBar();
  UpdateFilterEdit(false);
}
