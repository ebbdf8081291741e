// TfrBand: printing a band onto the prepared page being formed, placing and stretching its
// views, splitting a band across pages, sub-reports, and the band's running totals.
#include "reports/FR_Band.h"

#include <algorithm>
#include <set>

#include "framework/base/Text.h"
#include "reports/FR_DBSet.h"
#include "reports/FR_DSet.h"
#include "reports/FR_EMFPages.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_Views.h"

namespace {

constexpr char kKeySeparator = '\x01';

bool ReportTerminated() { return CurReport && CurReport->Terminated; }

// Bands that keep their template position and never move the page on.
bool FixedPlace(int type) { return type == btPageFooter || type == btOverlay || type == btNone; }

// The pages sub-reports are being formed on now (a sub-report naming one of them again would
// never end).
std::set<TfrPage*>& PagesInForming() {
  static std::set<TfrPage*> pages;
  return pages;
}

}  // namespace

// ---- Keys ----------------------------------------------------------------------------------------------

AnsiString frMakeAggregateKey(const TfrAggregateKey& Key) {
  AnsiString s;
  if (!Key.Prefix.empty()) {
    s += Key.Prefix;
    s += kKeySeparator;
  }
  s += Key.BandName;
  s += kKeySeparator;
  s += static_cast<char>(Key.Kind);
  s += kKeySeparator;
  s += Key.Expression;
  s += kKeySeparator;
  s += Key.Option;
  return s;
}

bool frSplitAggregateKey(const AnsiString& Text, TfrAggregateKey& Key) {
  std::vector<AnsiString> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t sep = Text.find(kKeySeparator, start);
    items.push_back(Text.substr(start, sep == AnsiString::npos ? AnsiString::npos : sep - start));
    if (sep == AnsiString::npos) break;
    start = sep + 1;
  }
  std::size_t first = 0;
  Key = TfrAggregateKey();
  if (!Text.empty() && Text[0] >= '0' && Text[0] <= '9') {
    Key.Prefix = items[0];
    first = 1;
  }
  if (items.size() < first + 4 || items[first + 1].size() != 1) return false;
  Key.BandName = items[first];
  Key.Kind = static_cast<unsigned char>(items[first + 1][0]);
  Key.Expression = items[first + 2];
  Key.Option = Trim(items[first + 3]);
  return true;
}

// ---- Life --------------------------------------------------------------------------------------------

TfrBand::TfrBand(int ABandType, TfrPage* APage) : BandType(ABandType), Page(APage) {}

TfrBand::~TfrBand() {
  // The chain is freed from its head; each band frees the one after it.
  delete NextOfType;
  if (OwnsSource) delete Source;
  if (OwnsCrossSource) delete CrossSource;
}

void TfrBand::BindDataSource(const AnsiString& Text) {
  if (BandType == btGroupHeader) {
    Condition = Text;
    return;
  }
  const AnsiString name = Trim(Text);
  TComponent* owner = CurReport ? CurReport->Owner() : nullptr;
  if (!name.empty() && name.find(';') == AnsiString::npos) {
    bool created = false;
    Source = frResolveDataSource(name, owner, created);
    OwnsSource = created;
  }
  if (BandType == btMasterData && !Source && CurReport && CurReport->ReportType == rtSimple &&
      CurReport->Dataset()) {
    Source = CurReport->Dataset();
    Source->Init();
  }
}

void TfrBand::ReleaseDataSources() {
  if (Source) {
    Source->Exit();
    if (OwnsSource) delete Source;
  }
  if (CrossSource) {
    CrossSource->Exit();
    if (OwnsCrossSource) delete CrossSource;
  }
  Source = CrossSource = nullptr;
  OwnsSource = OwnsCrossSource = false;
}

bool TfrBand::Present() const { return BandView != nullptr || (BandType == btNone && !Objects.empty()); }

bool TfrBand::IsDataBand() const {
  return BandType == btMasterData || BandType == btDetailData || BandType == btSubDetailData;
}

bool TfrBand::HasCrossViews() const {
  for (const TfrView* v : Objects)
    if (v->ParentBand != this && v->TypeCode != gtSubReport) return true;
  return false;
}

bool TfrBand::OwnView(const TfrView* View) const { return View->ParentBand == this; }

TfrBand* TfrBand::LineBand() {
  TfrBand* b = this;
  for (int guard = 0; guard < 64; ++guard) {
    if (b->Source || b->BandType == btGroupHeader) return b;
    TfrBand* up = b->DataOwner ? b->DataOwner : b->ChildOf;
    if (!up && b->IsDataBand()) up = b->PrevOfType;
    if (!up) return b;
    b = up;
  }
  return b;
}

// ---- Printing ----------------------------------------------------------------------------------------

bool TfrBand::Print() {
  TfrReport* report = CurReport;
  CurView = BandView;
  CurBand = this;
  if (!FMeasuredAhead) {
    FMeasured = false;
    MeasuredHeight = -1;
  }
  FMeasuredAhead = false;
  PendingNewPages = PendingNewColumns = 0;
  if (report && report->OnBeginBand) report->OnBeginBand(this);
  bool result = false;

  // A row of band columns another band left open is closed first.
  if (TfrBand* last = Page->LastPrintedBand; last && last != this && last->ColumnNo > 1) {
    Page->XOffset = last->SavedXOffset;
    Page->CurrentY = last->FRowTop + last->FRowHeight;
    last->ColumnNo = 1;
  }

  if (!SkipScript && Script.Count() > 0) {
    KeepScriptY = false;
    CurView = BandView;
    try {
      frInterpretator().DoScript(Script);
    } catch (const std::exception& e) {
      frBuildCalcError(e);
    }
    CurBand = this;
  }
  SkipScript = false;
  if (ReportTerminated()) return false;

  // Breaks the script asked for.
  if (PendingNewPages > 0 || PendingNewColumns > 0) {
    const bool keepY = KeepScriptY;
    const int y = ScriptY;
    const int pages = PendingNewPages, columns = PendingNewColumns;
    for (int i = 0; i < pages; ++i) {
      Page->ColumnNo = std::max(Page->Columns, 1) - 1;
      Page->StartNewColumn(this);
    }
    for (int i = 0; i < columns; ++i) Page->StartNewColumn(this);
    if (keepY) Page->CurrentY = y;
    CurBand = this;
    CurView = BandView;
  }

  if (Visible) {
    if (BandType == btColumnHeader) Page->ColumnTopY = Page->CurrentY;
    if (BandType == btPageFooter) Top = Page->PageBottom;
    if (Present()) {
      if (!FMeasured) MeasuredHeight = Height;
      if (!FixedPlace(BandType) && BandType != btColumnFooter) {
        const int need = TotalHeight();
        if (!Breaked && Page->CurrentY + need > Page->PageBottom) {
          if (Page->RecordMode) return true;
          // At the top of a fresh page or column it would not fit anywhere: it prints here.
          if (!Page->AtFreshTop()) {
            result = true;
            Page->StartNewColumn(this);
            CurBand = this;
            CurView = BandView;
          }
        }
      }
      Finished = true;
      if (IsDataBand() && Source && NextOfType && !NextOfType->Source) {
        for (TfrBand* b = this; b && (b == this || !b->Source); b = b->NextOfType) {
          CurBand = b;
          b->Place();
        }
        CurBand = this;
      } else {
        Place();
        if (ChildBand) ChildBand->Print();
        CurBand = this;
        if (!IsDataBand() && BandType != btGroupHeader && FormNewPage && Visible) Page->StartNewPage();
      }
      if (!Finished) result = true;
    }
  } else {
    if (ChildBand && PrintChildIfInvisible) ChildBand->Print();
    CurBand = this;
    if (IsDataBand()) Accumulate();
  }
  for (TfrBand* c = ChildBand; c; c = c->ChildBand) c->FMeasuredAhead = false;

  if (!KeepValues && (BandType != btPageFooter || !report ||
                      CurPreparedPage >= report->EMFPages().Count() - 1))
    ResetAggregates();
  CurBand = this;
  if (report && report->OnEndBand) report->OnEndBand(this);
  return result;
}

int TfrBand::OwnHeight() {
  if (!Stretched) return Height;
  if (!FMeasured) MeasureHeight();
  return MeasuredHeight;
}

int TfrBand::TotalHeight() {
  if (IsDataBand() && Source && NextOfType && !NextOfType->Source) {
    int h = 0;
    for (TfrBand* b = this; b && (b == this || !b->Source); b = b->NextOfType) {
      CurBand = b;
      h += b->OwnHeight();
    }
    CurBand = this;
    return h;
  }
  if (!ChildBand) return OwnHeight();
  int h = 0;
  for (TfrBand* b = this; b; b = b->ChildBand) {
    if (!b->Visible) continue;
    CurBand = b;
    h += b->OwnHeight();
    if (b != this) b->FMeasuredAhead = b->FMeasured;
  }
  CurBand = this;
  return h;
}

int TfrBand::MeasureHeight() {
  CurBand = this;
  const int h = HasCrossViews() && BandType != btPageFooter ? MeasureCross() : MeasureViews(false);
  MeasuredHeight = h;
  FMeasured = true;
  return h;
}

int TfrBand::MeasureViews(bool CrossMode) {
  int result = Height;
  for (TfrView* v : Objects) {
    if (!CrossMode && !OwnView(v)) continue;
    auto* st = dynamic_cast<TfrStretcheable*>(v);
    if (!st) continue;
    try {
      result = std::max(result, st->ContentHeight() + v->Top);
    } catch (const std::exception& e) {
      frBuildCalcError(e);
    }
    if (CrossMode) st->PreparePass = 0;
    if (ReportTerminated()) break;
  }
  return result;
}

bool TfrBand::NeedsBreak(int ATop, int AHeight, bool TestOnly) {
  if (BandType == btColumnFooter) return false;
  TfrBand* footer = Page->Bands(btColumnFooter);
  const int footerHeight = footer ? footer->Height : 0;
  if (ATop + AHeight + footerHeight <= Page->PageBottom) return false;
  if (TestOnly) return true;
  if (Page->AtFreshTop() || Page->RecordMode || FixedPlace(BandType)) return false;
  Page->StartNewColumn(this);
  CurBand = this;
  CurView = BandView;
  return true;
}

void TfrBand::SaveViewHeights() {
  FSavedHeights.resize(Objects.size());
  for (std::size_t i = 0; i < Objects.size(); ++i) FSavedHeights[i] = Objects[i]->Height;
}

void TfrBand::RestoreViewHeights() {
  for (std::size_t i = 0; i < Objects.size() && i < FSavedHeights.size(); ++i)
    Objects[i]->Height = FSavedHeights[i];
}

void TfrBand::StretchViews(int H) {
  for (TfrView* v : Objects)
    if (OwnView(v) && dynamic_cast<TfrStretcheable*>(v) && (v->Flags & flStretched) && v->Height >= 1)
      v->Height = H - v->Top;
}

void TfrBand::Place() {
  const int savedTop = Top;
  const bool fixed = FixedPlace(BandType);
  if (!fixed) Top = Page->CurrentY;
  FSubReportsMoved = false;
  SaveViewHeights();
  int placed = Height;
  if (Stretched) {
    if (!FMeasured && !fixed) MeasureHeight();
    int h = FMeasured ? MeasuredHeight : Height;
    MeasuredHeight = h;
    if (h > Height) StretchViews(h);
    MaxHeight = h;
    if (!Breaked && !fixed) NeedsBreak(Page->CurrentY, h, false);
    Top = Page->CurrentY;
    placed = h;
    if (Breaked) {
      SplitAcrossPages();
      h = 0;
    } else {
      PrintViews();
      if (HasCrossViews()) PrintCrossRow();
    }
    RestoreViewHeights();
    if (!FSubReportsMoved) Page->CurrentY += h;
  } else {
    if (!fixed) {
      if (!Breaked) NeedsBreak(Page->CurrentY, Height, false);
      Top = Page->CurrentY;
    }
    MeasuredHeight = Height;
    if (Breaked) {
      MaxHeight = Height;
      SplitAcrossPages();
    } else {
      PrintViews();
      if (HasCrossViews()) PrintCrossRow();
      if (!fixed && !FSubReportsMoved) Page->CurrentY += Height;
    }
    RestoreViewHeights();
  }

  // Band columns: the next record prints beside this one until the row is full.
  if (Page->LastPrintedBand != this) ColumnNo = 1;
  Page->LastPrintedBand = this;
  if (BandView && BandView->Columns >= 2 && BandView->NewColumnAfter == 1 && !Breaked) {
    if (ColumnNo == 1) {
      SavedXOffset = Page->XOffset;
      FRowTop = Top;
      FRowHeight = 0;
    }
    FRowHeight = std::max(FRowHeight, placed);
    ++ColumnNo;
    if (ColumnNo <= BandView->Columns) {
      Page->XOffset = (BandView->ColumnWidth + BandView->ColumnGap) * (ColumnNo - 1) + SavedXOffset;
      Page->CurrentY = FRowTop;
    } else {
      Page->XOffset = SavedXOffset;
      Page->CurrentY = FRowTop + FRowHeight;
      ColumnNo = 1;
    }
  }
  Top = savedTop;
  FMeasured = false;
  if (IsDataBand()) Accumulate();
}

// ---- Views -------------------------------------------------------------------------------------------

TStream* frPreparedStream() {
  if (!CurReport) return nullptr;
  TfrEMFPages& pages = CurReport->EMFPages();
  if (CurPreparedPage < 0 || CurPreparedPage >= pages.Count()) return nullptr;
  TStream* s = pages[CurPreparedPage].Stream.get();
  if (s) s->Seek(0, soFromEnd);
  return s;
}

void TfrBand::PrintViews() {
  CurBand = this;
  const int entryY = Page->CurrentY;
  const int entryPage = CurPreparedPage;
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    TfrView* v = Objects[i];
    if (v->TypeCode == gtSubReport) {
      if (!v->IsVisible() || !OwnView(v)) continue;
      FirstSubReport = static_cast<int>(i);
      StartSubReports();
      ContinueSubReports(false);
      if (CurPreparedPage == entryPage) Page->CurrentY = std::max(Page->CurrentY, entryY + Height);
      break;
    }
    if (OwnView(v)) PrintView(v);
    if (ReportTerminated()) break;
  }
}

void TfrBand::PrintView(TfrView* View) {
  CurView = View;
  CurBand = this;
  auto* st = dynamic_cast<TfrStretcheable*>(View);
  if (frIsFirstPass() && !Breaked) {
    // Only the script runs; a memo measured already has run it.
    if (st && st->PreparePass != 0) {
      st->PreparePass = 0;
      return;
    }
    RunViewScript(View);
    return;
  }
  DrawView(View, Page->XOffset - Page->LeftEdge(), Top);
}

void TfrBand::DrawView(TfrView* View, int DX, int DY) {
  CurView = View;
  auto* st = dynamic_cast<TfrStretcheable*>(View);
  const bool hook = dynamic_cast<TfrMemoView*>(View) != nullptr && st->PreparePass < 2;
  View->Left += DX;
  View->Top += DY;
  try {
    if (TStream* s = frPreparedStream()) View->WriteToPreparedPage(*s);
  } catch (const std::exception& e) {
    frBuildCalcError(e);
    if (st) st->PreparePass = 0;
  }
  View->Left -= DX;
  View->Top -= DY;
  if (hook) CallHooks(View);
}

void TfrBand::RunViewScript(TfrView* View) {
  CurView = View;
  try {
    if (View->Script.Count() > 0) frInterpretator().DoScript(View->Script);
  } catch (const std::exception& e) {
    frBuildCalcError(e);
  }
}

void TfrBand::CallHooks(TfrView* View) {
  for (TfrView* h : frHookViews) h->OnHook(View);
}

// ---- Splitting -------------------------------------------------------------------------------------

namespace {

struct SplitItem {
  TfrView* View;
  bool Pending = true;
  bool Later = false;
  int Left, Top, Width, Height;
};

// Moves down by d the views below the stretched one (their top at or below its bottom, their left
// within its width).
void MoveBelow(std::vector<SplitItem>& items, const TfrView* stretched, int d) {
  if (d == 0) return;
  const int bottom = stretched->Top + stretched->Height;
  for (SplitItem& it : items) {
    TfrView* v = it.View;
    if (v == stretched) continue;
    if (v->Top >= bottom && v->Left >= stretched->Left && v->Left <= stretched->Left + stretched->Width)
      v->Top += d;
  }
}

}  // namespace

void TfrBand::SplitAcrossPages() {
  std::vector<SplitItem> items;
  for (TfrView* v : Objects)
    if (OwnView(v) && v->TypeCode != gtSubReport) items.push_back({v, true, false, v->Left, v->Top, v->Width, v->Height});
  // Texts that were not measured (a band that does not stretch) are made ready to be cut.
  for (SplitItem& it : items)
    if (auto* st = dynamic_cast<TfrStretcheable*>(it.View); st && st->PreparePass == 0 && !frIsFirstPass()) {
      const int h = it.View->Height;
      try {
        CurBand = this;
        st->ContentHeight();
      } catch (const std::exception& e) {
        frBuildCalcError(e);
      }
      it.View->Height = h;
    }
  if (ReportTerminated()) return;
  TfrBand* footer = Page->Bands(btColumnFooter);
  const int footerHeight = footer ? footer->Height : 0;

  if (NeedsBreak(Top, MaxHeight, true)) {
    int used = 0;
    for (;;) {
      const int usable = Page->PageBottom - footerHeight - Top - 2;
      used = 0;
      bool drew = false;
      std::vector<int> topsBefore;
      for (const SplitItem& it : items) topsBefore.push_back(it.View->Top);
      for (SplitItem& it : items) {
        if (!it.Pending) continue;
        TfrView* v = it.View;
        auto* st = dynamic_cast<TfrStretcheable*>(v);
        const int t = v->Top, b = t + v->Height;
        if (t >= 0 && t < usable) {
          if (b < usable) {
            used = std::max(used, b);
            PrintView(v);
            it.Pending = false;
            drew = true;
          } else if (!st) {
            v->Top = usable;  // the whole view goes to the next part
          } else {
            const int h = v->Height;
            v->Height = usable - t + 1;
            const int add = st->LeftoverHeight();
            if (st->OneLineHeight() < v->Height) {
              st->PreparePass = 2;
              PrintView(v);
              drew = true;
            }
            v->Height = h;
            MoveBelow(items, v, add);
            v->Height += add;
          }
        } else if (st && t < 0 && b >= 0) {
          if (t + v->Height >= usable) {
            const int h = v->Height;
            v->Top = 0;
            v->Height = usable;
            const int add = st->LeftoverHeight();
            st->PreparePass = 2;
            PrintView(v);
            drew = true;
            v->Top = t;
            v->Height = h;
            MoveBelow(items, v, add);
            v->Height += add;
          } else {
            v->Height = t + v->Height;
            v->Top = 0;
            used = std::max(used, v->Height);
            st->PreparePass = 2;
            it.Pending = false;
            if (v->Flags & flStretched) {
              it.Later = true;
            } else {
              PrintView(v);
              drew = true;
            }
          }
        }
        if (ReportTerminated()) break;
      }
      bool pending = false, moved = false;
      for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Pending) {
          items[i].View->Top -= usable;
          pending = true;
          if (items[i].View->Top < topsBefore[i]) moved = true;
        }
      if (!pending || ReportTerminated()) break;
      if (!drew && (usable <= 0 || !moved)) {
        // Nothing of the band could be placed on a part: another page would not place more.
        CurView = BandView;
        frBuildCalcError(Exception("The band \"" + Name +
                                   "\" cannot be split across pages: an object on it does not fit on an "
                                   "empty page"));
        break;
      }
      Page->StartNewColumn(this);
      CurBand = this;
      Top = Page->CurrentY;
    }
    MaxHeight = used;
  } else {
    PrintViews();
  }
  for (SplitItem& it : items)
    if (it.Later && !ReportTerminated()) {
      it.View->Height = MaxHeight - it.View->Top;
      PrintView(it.View);
    }
  for (SplitItem& it : items) {
    it.View->Left = it.Left;
    it.View->Top = it.Top;
    it.View->Width = it.Width;
    it.View->Height = it.Height;
    if (auto* st = dynamic_cast<TfrStretcheable*>(it.View)) st->PreparePass = 0;
  }
  Page->CurrentY += MaxHeight;
}

// ---- Sub-reports -----------------------------------------------------------------------------------

void TfrBand::StartSubReports() {
  SubReportDone.assign(Objects.size(), true);
  if (!CurReport || FirstSubReport < 0) return;
  for (std::size_t i = static_cast<std::size_t>(FirstSubReport); i < Objects.size(); ++i) {
    auto* view = dynamic_cast<TfrSubReportView*>(Objects[i]);
    if (!view || !view->IsVisible() || !OwnView(view)) continue;
    TfrPages& pages = CurReport->Pages();
    if (view->SubReportPage < 0 || view->SubReportPage >= pages.Count()) continue;
    TfrPage* sub = pages[view->SubReportPage];
    if (sub == Page || sub->Type != ptReport || !sub->Initialised || PagesInForming().count(sub)) continue;
    sub->RecordMode = true;
    sub->ClearActions();
    TfrPage* saved = CurPage;
    CurPage = sub;
    PagesInForming().insert(sub);
    try {
      sub->BuildPage();
    } catch (...) {
      PagesInForming().erase(sub);
      CurPage = saved;
      throw;
    }
    PagesInForming().erase(sub);
    CurPage = saved;
    CurBand = this;
    sub->CurrentY = view->Top + Top;
    sub->PageBottom = Page->PageBottom;
    sub->XOffset = Page->XOffset + view->Left;
    sub->StretchToPrintable = Page->StretchToPrintable;
    sub->LeftMargin = Page->LeftMargin;
    sub->TopMargin = Page->TopMargin;
    sub->RightMargin = Page->RightMargin;
    sub->BottomMargin = Page->BottomMargin;
    sub->Columns = 1;
    sub->ReplayPos = 0;
    sub->PendingBand = nullptr;
    SubReportDone[i] = false;
  }
}

void TfrBand::ContinueSubReports(bool Resume) {
  if (!CurReport) return;
  bool repeat = Resume;
  bool freshPage = false;
  do {
    std::vector<std::pair<std::size_t, TfrPage*>> open;
    for (std::size_t i = 0; i < SubReportDone.size(); ++i)
      if (!SubReportDone[i])
        open.emplace_back(i, CurReport->Pages()[static_cast<TfrSubReportView*>(Objects[i])->SubReportPage]);
    if (repeat)
      for (auto& [i, sub] : open) {
        sub->CurrentY = Page->CurrentY;
        sub->PageBottom = Page->PageBottom;
      }
    Finished = true;
    SubReportBottom = Page->CurrentY;
    bool advanced = false;
    for (auto& [i, sub] : open) {
      const int before = sub->ReplayPos;
      TfrPage* saved = CurPage;
      CurPage = sub;
      const bool stopped = sub->ReplayActions();
      CurPage = saved;
      CurBand = this;
      if (sub->ReplayPos != before) advanced = true;
      if (!stopped) {
        SubReportDone[i] = true;
        SubReportBottom = std::max(SubReportBottom, sub->CurrentY);
      } else {
        Finished = false;
      }
      if (ReportTerminated()) break;
    }
    if (!Finished && !ReportTerminated()) {
      if (Page->RecordMode) {
        Page->PendingBand = this;
        return;
      }
      if (freshPage && !advanced) {
        // It did not fit on an empty page either: another page would not help.
        CurView = BandView;
        frBuildCalcError(Exception("The sub-report of the band \"" + Name + "\" does not fit on an empty page"));
        return;
      }
      SkipScript = true;
      Page->StartNewPage();
      CurBand = this;
      freshPage = true;
    }
    repeat = true;
  } while (!Finished && !ReportTerminated());
  if (Finished) {
    for (std::size_t i = 0; i < SubReportDone.size(); ++i)
      if (auto* view = dynamic_cast<TfrSubReportView*>(Objects[i]))
        if (view->SubReportPage >= 0 && view->SubReportPage < CurReport->Pages().Count())
          if (TfrPage* sub = CurReport->Pages()[view->SubReportPage]; sub != Page) sub->ClearActions();
    Page->CurrentY = SubReportBottom;
    FSubReportsMoved = true;
  }
}

// ---- Aggregates ------------------------------------------------------------------------------------

const TfrAggregateKey* TfrBand::EntryKey(int Index) {
  const int n = Totals.Count();
  if (static_cast<int>(FKeys.size()) != n) {
    const int had = static_cast<int>(FKeys.size());
    FKeys.resize(static_cast<std::size_t>(n));
    FKeyValid.resize(static_cast<std::size_t>(n));
    FCounts.resize(static_cast<std::size_t>(n), 0);
    for (int i = had; i < n; ++i)
      FKeyValid[static_cast<std::size_t>(i)] = frSplitAggregateKey(Totals.Name(i), FKeys[static_cast<std::size_t>(i)]);
  }
  if (Index < 0 || Index >= n || !FKeyValid[static_cast<std::size_t>(Index)]) return nullptr;
  return &FKeys[static_cast<std::size_t>(Index)];
}

void TfrBand::ResetAggregates() {
  if (BandType == btGroupHeader) {
    // The group headers from this one inwards remember the value of their condition.
    for (TfrBand* g = this; g; g = g->InnerGroup) {
      CurBand = g;
      g->GroupValue = CurReport ? CurReport->Calc(g->Condition) : frParser().Calc(g->Condition);
    }
    CurBand = this;
    return;
  }
  TfrBand* a = AggregateBand;
  if (!a) return;
  for (int i = 0; i < a->Totals.Count(); ++i) {
    const TfrAggregateKey* key = a->EntryKey(i);
    if (!key || !AnsiSameText(key->BandName, Name)) continue;
    a->Totals.SetValueByIndex(i, 0);
    a->FCounts[static_cast<std::size_t>(i)] = 0;
  }
  a->TotalCount = 0;
}

void TfrBand::Accumulate() { AccumulateEntries(false); }

void TfrBand::AccumulateEntries(bool CrossColumn) {
  AnsiString column;
  if (CrossColumn) {
    column = IntToStr(Page->CrossColumnNo);
    const int n = Totals.Count();
    for (int i = 0; i < n; ++i) {
      const TfrAggregateKey* key = EntryKey(i);
      if (!key || key->Prefix != "0") continue;
      const AnsiString columnKey = column + Totals.Name(i).substr(1);
      if (Totals.IndexOf(columnKey) < 0) Totals.SetValue(columnKey, 0);
    }
  }
  bool haveLast = false;
  AnsiString lastExpression;
  Variant lastValue;
  const int n = Totals.Count();
  for (int i = 0; i < n; ++i) {
    const TfrAggregateKey* key = EntryKey(i);
    if (!key) continue;
    if (CrossColumn ? key->Prefix != column : !key->Prefix.empty()) continue;
    if (!Visible && key->Option != "1") continue;
    Variant total = Totals.ValueByIndex(i);
    if (total.IsNull() || total.IsEmpty()) total = 0;
    int& count = FCounts[static_cast<std::size_t>(i)];
    if (key->Kind == frAggCount) {
      total = total + Variant(1);
    } else {
      Variant v;
      if (haveLast && key->Expression == lastExpression) {
        v = lastValue;
      } else {
        v = CurReport ? CurReport->Calc(key->Expression) : frParser().Calc(key->Expression);
        lastExpression = key->Expression;
        lastValue = v;
        haveLast = true;
      }
      if (v.IsNull() || v.IsEmpty()) v = 0;
      switch (key->Kind) {
        case frAggSum:
        case frAggAvg:
          total = total + v;
          break;
        case frAggMin:
          if (count == 0 || v < total) total = v;
          break;
        case frAggMax:
          if (count == 0 || v > total) total = v;
          break;
        default:
          break;
      }
    }
    ++count;
    Totals.SetValueByIndex(i, total);
  }
  ++TotalCount;
}

void TfrBand::SetAggregate(const AnsiString& Key, const Variant& Value) { Totals.SetValue(Key, Value); }

Variant TfrBand::GetAggregate(const AnsiString& Key) {
  const int i = Totals.IndexOf(Key);
  if (i < 0) return Null();
  const TfrAggregateKey* key = EntryKey(i);
  Variant v = Totals.ValueByIndex(i);
  if (!key) return v;
  const int count = FCounts[static_cast<std::size_t>(i)];
  if (key->Kind == frAggMin || key->Kind == frAggMax || key->Kind == frAggAvg) {
    if (count == 0) return Null();
    if (key->Kind == frAggAvg) return v / Variant(count);
  }
  return v;
}

// ---- The data set of the band being printed ------------------------------------------------------

TDataSet* frGetBandDataSet() {
  if (!CurBand || !CurBand->Page) return nullptr;
  TfrBand* b = CurBand;
  for (int guard = 0; b->BandType == btChild && b->ChildOf && guard < 64; ++guard) b = b->ChildOf;
  int dataType = -1;
  switch (b->BandType) {
    case btReportTitle:
    case btReportSummary:
    case btPageHeader:
    case btPageFooter:
    case btMasterHeader:
    case btMasterData:
    case btMasterFooter:
    case btGroupHeader:
    case btGroupFooter:
      dataType = btMasterData;
      break;
    case btDetailData:
    case btDetailFooter:
      dataType = btDetailData;
      break;
    case btSubDetailData:
    case btSubDetailFooter:
      dataType = btSubDetailData;
      break;
    case btCrossData:
    case btCrossFooter:
      dataType = btCrossData;
      break;
    default:
      return nullptr;
  }
  TfrBand* data = CurBand->Page->Bands(dataType);
  auto* ds = data ? dynamic_cast<TfrDBDataSet*>(data->Source) : nullptr;
  if (!ds) return nullptr;
  try {
    return ds->GetDataSet();
  } catch (const Exception&) {
    return nullptr;
  }
}
