// TfrBand: a band split across pages line by line, and the sub-reports a band holds.
#include <algorithm>
#include <set>

#include "reports/FR_Band.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_Views.h"

namespace {

bool ReportTerminated() { return CurReport && CurReport->Terminated; }

// The pages sub-reports are being formed on now (a sub-report naming one of them again would
// never end).
std::set<TfrPage*>& PagesInForming() {
  static std::set<TfrPage*> pages;
  return pages;
}

}  // namespace

// ---- Splitting -------------------------------------------------------------------------------------

namespace {

// Keeps each view's original geometry so it can be restored after splitting. Pending means the
// view is not yet fully printed. Later marks a stretched view whose final part is printed after
// the loop, once MaxHeight is known.
struct SplitItem {
  TfrView* View;
  bool Pending = true;
  bool Later = false;
  int Left, Top, Width, Height;
};

// Moves down by d the views below the stretched one (their top at or below its bottom, their left
// within its width).
void MoveBelow(std::vector<SplitItem>& items, const TfrView* stretched, int d) {
  // Example: a stretched view at Top 10, Height 20, Left 0, Width 100 has its bottom at 30. A view
  // at Top 35, Left 50 moves down by d. Views at Top 25 or at Left 150 stay where they are.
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

// Prints the band in parts when it does not fit. In each part, view Tops are relative to that
// part's top. Views ending inside the usable height are printed whole, stretchable ones crossing
// the boundary are cut, and still-pending views are then shifted up by the usable height before a
// new column starts. Geometry is restored at the end, and CurrentY advances by MaxHeight.
void TfrBand::SplitAcrossPages() {
  std::vector<SplitItem> items;
  for (TfrView* v : Objects)
    if (OwnView(v) && v->TypeCode != gtSubReport)
      items.push_back({v, true, false, v->Left, v->Top, v->Width, v->Height});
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

  // Splitting happens only when the band at MaxHeight runs past the page; the test starts no
  // column itself.
  if (NeedsBreak(Top, MaxHeight, true)) {
    int used = 0;
    for (;;) {
      // Example: PageBottom 1000, column footer 50 and Top 900 give a usable height of 48.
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
            // A view that cannot be cut is moved to the boundary, so the shift below makes its Top
            // 0 on the next part.
            v->Top = usable;  // the whole view goes to the next part
          } else {
            const int h = v->Height;
            // The view is shortened to the room left. It is printed only when that room is larger
            // than one line. Afterwards the height is restored, and LeftoverHeight's amount pushes
            // the views below it and grows the view.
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
            // The rest ends on this part. Example: Top -30, Height 50 becomes Top 0, Height 20.
            // Stretched views wait so they can take the band's final height.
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
      // Pending views are shifted up by the usable height. moved notes whether any pending view's
      // Top actually dropped.
      bool pending = false, moved = false;
      for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Pending) {
          items[i].View->Top -= usable;
          pending = true;
          if (items[i].View->Top < topsBefore[i]) moved = true;
        }
      if (!pending || ReportTerminated()) break;
      // If nothing was printed and there was no room, or no pending view moved up, another page
      // would repeat the same part. The split stops with an error instead of looping forever.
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
    // After a split, MaxHeight is the height used on the last part, which CurrentY then advances
    // by.
    MaxHeight = used;
  } else {
    PrintViews();
  }
  for (SplitItem& it : items)
    if (it.Later && !ReportTerminated()) {
      // Deferred stretched views reach down to the bottom of the band's last part.
      it.View->Height = MaxHeight - it.View->Top;
      PrintView(it.View);
    }
  // Views belong to the page and serve every record, so their template geometry and PreparePass
  // are put back.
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
  // All entries start as done; only sub-reports launched below are marked not done.
  SubReportDone.assign(Objects.size(), true);
  if (!CurReport || FirstSubReport < 0) return;
  for (std::size_t i = static_cast<std::size_t>(FirstSubReport); i < Objects.size(); ++i) {
    auto* view = dynamic_cast<TfrSubReportView*>(Objects[i]);
    if (!view || !view->IsVisible() || !OwnView(view)) continue;
    TfrPages& pages = CurReport->Pages();
    if (view->SubReportPage < 0 || view->SubReportPage >= pages.Count()) continue;
    TfrPage* sub = pages[view->SubReportPage];
    // Skips the band's own page, non-report pages, uninitialised pages and pages already being
    // formed. The last check stops a sub-report that names one of its callers from recursing
    // forever.
    if (sub == Page || sub->Type != ptReport || !sub->Initialised || PagesInForming().count(sub)) continue;
    // The sub-report is built with CurPage switched to it, after its actions are cleared.
    // ContinueSubReports later replays what it recorded.
    sub->RecordMode = true;
    sub->ClearActions();
    TfrPage* saved = CurPage;
    CurPage = sub;
    PagesInForming().insert(sub);
    try {
      sub->BuildPage();
    } catch (...) {
      // On an exception the forming set and CurPage are restored before rethrowing, so a later
      // attempt is not refused.
      PagesInForming().erase(sub);
      CurPage = saved;
      throw;
    }
    PagesInForming().erase(sub);
    CurPage = saved;
    CurBand = this;
    // The sub-report starts at the view's place in the band. Example: band Top 200 and view Top
    // 30, Left 40 give CurrentY 230 and the parent's XOffset plus 40.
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

// Each round replays every open sub-report once; a replay that reports a stop leaves Finished
// false. A new page is then started and the round repeats, with each open sub-report continuing at
// the new page's CurrentY. SubReportBottom keeps the lowest bottom of the sub-reports that ended.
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
      // advanced notes whether any replay moved on during this round; it is used to detect no
      // progress on a fresh page.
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
      // On a page that is itself being recorded, the band waits as that page's PendingBand instead
      // of starting pages.
      if (Page->RecordMode) {
        Page->PendingBand = this;
        return;
      }
      if (freshPage && !advanced) {
        // It did not fit on an empty page either: another page would not help.
        CurView = BandView;
        frBuildCalcError(
            Exception("The sub-report of the band \"" + Name + "\" does not fit on an empty page"));
        return;
      }
      SkipScript = true;
      Page->StartNewPage();
      CurBand = this;
      freshPage = true;
    }
    repeat = true;
  } while (!Finished && !ReportTerminated());
  // Once every sub-report has ended, each sub-report page named by a view on the band has its
  // actions cleared. The band's page continues below the lowest one.
  if (Finished) {
    for (std::size_t i = 0; i < SubReportDone.size(); ++i)
      if (auto* view = dynamic_cast<TfrSubReportView*>(Objects[i]))
        if (view->SubReportPage >= 0 && view->SubReportPage < CurReport->Pages().Count())
          if (TfrPage* sub = CurReport->Pages()[view->SubReportPage]; sub != Page) sub->ClearActions();
    Page->CurrentY = SubReportBottom;
    FSubReportsMoved = true;
  }
}
