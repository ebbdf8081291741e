// TfrPage while a report is prepared: building the run-time bands from the band views, finding
// the aggregate calls of each data band's footers, dialog pages, and the end of the preparation.
#include <algorithm>

#include "framework/base/Text.h"
#include "reports/FR_Band.h"
#include "reports/FR_DBRel.h"
#include "reports/FR_Dict.h"
#include "reports/FR_DSet.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_StdLib.h"
#include "reports/FR_Views.h"

namespace {

// Compiles a script in place; a script with an error stops the preparation with its message.
void CompileScript(TStrings& Script, TfrView* View) {
  // An empty script skips the interpreter and keeps its text as it is.
  if (Script.Count() == 0) return;
  TStringList code, errors;
  frInterpretator().PrepareScript(Script, code, errors);
  // The prepared code replaces the source text, so later runs use the compiled form.
  Script.Assign(&code);
  // Only the first error line is reported, and only while frErrorFlag is not already set; CurView
  // names the view the error belongs to (null for the page script).
  if (errors.Count() > 0 && !frErrorFlag) {
    CurView = View;
    frBuildCalcError(Exception("Script error: " + errors.Get(0)));
  }
}

// Relies on the cross band types being numbered contiguously from btCrossHeader to btCrossFooter.
bool IsCrossType(int t) { return t >= btCrossHeader && t <= btCrossFooter; }

// Whether following the child chain from `from` reaches `to`.
bool ChildChainReaches(TfrBand* from, const TfrBand* to) {
  // The guard stops after 1000 links, so a chain that already loops cannot hang the check; it then
  // counts as not reaching.
  for (int guard = 0; from && guard < 1000; from = from->ChildBand, ++guard)
    if (from == to) return true;
  return false;
}

}  // namespace

TfrBand* TfrPage::Bands(int BandType) const {
  // A type out of range gives null instead of indexing FBands; the slots themselves are null
  // before BeginPreparation fills them and after EndPreparation resets them.
  if (BandType < 0 || BandType >= frBandTypeCount) return nullptr;
  return FBands[BandType].get();
}

// ---- Beginning ---------------------------------------------------------------------------------------

void TfrPage::BeginPreparation() {
  // The page script is compiled for dialog pages too, with no view to name in an error.
  CompileScript(Script, nullptr);
  // Dialog pages get no bands: the form is built and shown, or its script run, right away.
  if (Type == ptDialog) {
    Initialised = true;
    PrepareDialog();
    return;
  }
  // Every band type, btNone included, gets a fresh head band; further bands of one type are
  // chained behind the head in SetUpBands.
  for (int t = 0; t < frBandTypeCount; ++t) FBands[t] = std::make_unique<TfrBand>(t, this);
  FBands[btNone]->Name = "None";
  SetUpBands();
  CrossColumnNo = 1;
  RecordNo = 1;
  Initialised = true;
}

// Gives each view of the page to a run-time band in ten steps whose order matters: cross bands
// take views before horizontal bands so that those views stay unplaced and are gathered again, and
// the links between headers, footers, children and groups are made only once all bands exist.
void TfrPage::SetUpBands() {
  TfrReport* report = CurReport;
  const int n = ObjectCount();
  // placed[i] stops later steps from taking a view again; band views count as placed from the
  // start.
  std::vector<bool> placed(static_cast<std::size_t>(n));
  // 1. Every view: not placed yet (band views are), scripts compiled, hooks and sub-report pages.
  for (int i = 0; i < n; ++i) {
    TfrView* v = Objects(i);
    // Clears the band link left by an earlier preparation.
    v->ParentBand = nullptr;
    placed[static_cast<std::size_t>(i)] = v->IsBand();
    CompileScript(v->Script, v);
    if (v->Flags & flHookView) frHookViews.push_back(v);
    // A sub-report view marks its target page, whose bands then ignore NewPageAfter and Breaked;
    // an index outside the report's pages is ignored.
    if (auto* sub = dynamic_cast<TfrSubReportView*>(v); sub && report)
      if (sub->SubReportPage >= 0 && sub->SubReportPage < report->Pages().Count())
        report->Pages()[sub->SubReportPage]->ServesSubReport = true;
  }
  // Copies one band view's settings onto a run-time band and links both ways; used for cross and
  // horizontal bands alike.
  auto takeBandView = [&](TfrBand* b, TfrBandView* bv) {
    b->Memo.Assign(&bv->Memo);
    b->Script.Assign(&bv->Script);
    b->BandView = bv;
    b->Flags = bv->Flags;
    b->Visible = bv->IsVisible();
    b->Name = bv->Name;
    b->Stretched = (bv->Flags & flStretched) != 0;
    b->PrintIfSubsetEmpty = (bv->Flags & flBandPrintIfSubsetEmpty) != 0;
    b->PrintChildIfInvisible = (bv->Flags & flBandPrintChildIfInvisible) != 0;
    b->FormNewPage = !ServesSubReport && (bv->Flags & flBandNewPageAfter) != 0;
    b->Breaked = !ServesSubReport && (bv->Flags & flBandBreaked) != 0;
    bv->ParentBand = b;
    b->BindDataSource(bv->DataSource());
  };

  // 2. Cross bands take their views by horizontal position; those views stay unplaced so that
  // the horizontal bands they cross gather them too.
  for (int i = 0; i < n; ++i) {
    auto* bv = dynamic_cast<TfrBandView*>(Objects(i));
    if (!bv || !bv->IsCrossBand()) continue;
    // Each cross type has only its head band, so with several views of one cross type the last in
    // object order sets it.
    TfrBand* b = FBands[bv->BandType()].get();
    takeBandView(b, bv);
    b->Left = bv->Left;
    b->Width = bv->Width;
  }
  for (int t = btCrossHeader; t <= btCrossFooter; ++t) {
    TfrBand* b = FBands[t].get();
    if (!b->BandView) continue;
    for (int i = 0; i < n; ++i) {
      TfrView* v = Objects(i);
      if (placed[static_cast<std::size_t>(i)] || v->ParentBand || v->TypeCode == gtSubReport) continue;
      // A view must lie wholly inside the band's width: a band at Left 100, Width 50 takes a view
      // at Left 110, Width 30 (110+30 ≤ 150) and stores its Left as 10.
      if (v->Left >= b->Left && v->Left + v->Width <= b->Left + b->Width) {
        b->Objects.push_back(v);
        v->Left -= b->Left;
        v->ParentBand = b;
      }
    }
  }

  // 3. Horizontal bands, each type a chain ordered by top, gather the views they cover.
  for (int t = 0; t < btNone; ++t) {
    if (IsCrossType(t)) continue;
    std::vector<TfrBandView*> views;
    for (int i = 0; i < n; ++i)
      if (auto* bv = dynamic_cast<TfrBandView*>(Objects(i)); bv && bv->BandType() == t) views.push_back(bv);
    // A stable sort keeps object order for bands with equal tops.
    std::stable_sort(views.begin(), views.end(),
                     [](const TfrBandView* a, const TfrBandView* b) { return a->Top < b->Top; });
    TfrBand* previous = nullptr;
    for (TfrBandView* bv : views) {
      // The topmost view of a type uses the head band; each lower one gets a new band linked
      // through NextOfType and PrevOfType.
      TfrBand* b = previous ? new TfrBand(t, this) : FBands[t].get();
      if (previous) {
        previous->NextOfType = b;
        b->PrevOfType = previous;
      }
      previous = b;
      b->Top = bv->Top;
      b->Height = bv->Height;
      b->Left = 0;
      b->Width = bv->Width;
      b->ColumnNo = 1;
      takeBandView(b, bv);
      // A view belongs to the band if its Top lies between the band's top and bottom inclusive;
      // the band handled first takes a view lying on a shared edge.
      const int top = b->Top, bottom = b->Top + b->Height;
      // Sweep 0 takes free views and parents them here, sweep 1 adds views already on a cross band
      // while keeping that parent, and sweep 2 adds sub-report views, so these always come last in
      // Objects.
      for (int sweep = 0; sweep < 3; ++sweep)
        for (int i = 0; i < n; ++i) {
          TfrView* v = Objects(i);
          if (placed[static_cast<std::size_t>(i)] || v->Top < top || v->Top > bottom) continue;
          const bool sub = v->TypeCode == gtSubReport;
          const bool take = sweep == 0 ? !v->ParentBand && !sub : sweep == 1 ? v->ParentBand != nullptr : sub;
          if (!take) continue;
          if (sweep != 1) v->ParentBand = b;
          b->Objects.push_back(v);
          // Top becomes relative to the band, e.g. a view at 120 on a band at 100 stores 20.
          v->Top -= top;
          placed[static_cast<std::size_t>(i)] = true;
        }
    }
    // The head band records the last band of its chain.
    if (!views.empty()) FBands[t]->ChainEnd = previous;
  }

  // 4. What lies on no band prints on the first sheet of each formation.
  TfrBand* none = FBands[btNone].get();
  for (int i = 0; i < n; ++i) {
    TfrView* v = Objects(i);
    if (placed[static_cast<std::size_t>(i)] || v->ParentBand) continue;
    none->Objects.push_back(v);
    v->ParentBand = none;
  }

  // 5. Headers and footers of the three levels.
  const int levels[3][3] = {{btMasterHeader, btMasterData, btMasterFooter},
                            {btDetailHeader, btDetailData, btDetailFooter},
                            {btSubDetailHeader, btSubDetailData, btSubDetailFooter}};
  // Each header goes to the first data band, in top order, that starts at or below its bottom
  // (header Top 10, Height 20 takes data at Top 30), unless that band already has a header; the
  // break keeps a header from passing to later data bands.
  for (const auto& level : levels) {
    for (TfrBand* h = FBands[level[0]].get(); h && h->BandView; h = h->NextOfType)
      for (TfrBand* d = FBands[level[1]].get(); d && d->BandView; d = d->NextOfType)
        if (d->Top >= h->Top + h->Height) {
          if (!d->Header) {
            d->Header = h;
            h->DataOwner = d;
          }
          break;
        }
    // A footer goes to the last data band that ends at or above the footer's top, unless that band
    // already has a footer.
    for (TfrBand* f = FBands[level[2]].get(); f && f->BandView; f = f->NextOfType) {
      TfrBand* found = nullptr;
      for (TfrBand* d = FBands[level[1]].get(); d && d->BandView; d = d->NextOfType)
        if (d->Top + d->Height <= f->Top) found = d;
      if (found && !found->Footer) {
        found->Footer = f;
        f->DataOwner = found;
      }
    }
  }

  // 6. Group footers pair with group headers from the inside out.
  std::vector<TfrBand*> headers, footers;
  for (TfrBand* b = FBands[btGroupHeader].get(); b && b->BandView; b = b->NextOfType) headers.push_back(b);
  for (TfrBand* b = FBands[btGroupFooter].get(); b && b->BandView; b = b->NextOfType) footers.push_back(b);
  // The lowest header pairs with the highest footer: headers H1 above H2 and footers F1 above F2
  // give H2–F1 and H1–F2; surplus headers or footers stay unpaired.
  for (std::size_t i = headers.size(), j = 0; i > 0 && j < footers.size(); --i, ++j)
    headers[i - 1]->Footer = footers[j];

  // 7. Cross data sets named per band: "Band=DataSet;..." on the cross data band.
  if (TfrBand* cross = FBands[btCrossData].get(); cross->BandView) {
    // Only a text with ';' is read as a list, e.g. "Band1 = Set1;Band2=Set2;": names are trimmed,
    // items without '=' and the empty item after the last ';' are skipped.
    const AnsiString text = cross->BandView->DataSource();
    if (text.find(';') != AnsiString::npos) {
      TComponent* owner = report ? report->Owner() : nullptr;
      std::size_t start = 0;
      while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == AnsiString::npos) end = text.size();
        const AnsiString item = text.substr(start, end - start);
        start = end + 1;
        const std::size_t eq = item.find('=');
        if (eq == AnsiString::npos) continue;
        const AnsiString bandName = Trim(item.substr(0, eq)), dataName = Trim(item.substr(eq + 1));
        // Relies on the types from btMasterHeader to btChild being contiguous; every band whose
        // view has the name gets the data set.
        for (int t = btMasterHeader; t <= btChild; ++t)
          for (TfrBand* b = FBands[t].get(); b; b = b->NextOfType) {
            if (!b->BandView || !AnsiSameText(b->BandView->Name, bandName)) continue;
            // A cross source the band created itself is deleted before it is replaced;
            // OwnsCrossSource records whether the new one was created.
            if (b->OwnsCrossSource) delete b->CrossSource;
            bool created = false;
            b->CrossSource = frResolveDataSource(dataName, owner, created);
            b->OwnsCrossSource = created;
          }
      }
    }
  }

  // 8. Child bands (a chain that would come back to itself is not made).
  for (int t = 0; t < frBandTypeCount; ++t)
    for (TfrBand* b = FBands[t].get(); b; b = b->NextOfType) {
      if (!b->BandView || b->BandView->ChildBand.empty()) continue;
      auto* view = dynamic_cast<TfrBandView*>(FindView(b->BandView->ChildBand));
      TfrBand* child = view ? view->ParentBand : nullptr;
      // No link is made when the view is missing or has no band, names its own band, already has a
      // parent band, or would close a loop back to b.
      if (!child || child == b || child->ChildOf || ChildChainReaches(child, b)) continue;
      b->ChildBand = child;
      child->ChildOf = b;
    }

  // 9. Group headers join the group list of their data band, outer to inner.
  if (TfrBand* master = FBands[btMasterData].get(); master->BandView) {
    // A group header without Master joins the master data head band; otherwise the first data band
    // of that name, searched in master, detail and subdetail order. A name that matches none
    // leaves the header out.
    for (TfrBand* g = FBands[btGroupHeader].get(); g && g->BandView; g = g->NextOfType) {
      TfrBand* data = master;
      if (!g->BandView->Master.empty()) {
        data = nullptr;
        for (int t : {btMasterData, btDetailData, btSubDetailData})
          for (TfrBand* d = FBands[t].get(); d && !data; d = d->NextOfType)
            if (d->BandView && AnsiSameText(d->Name, g->BandView->Master)) data = d;
      }
      if (!data) continue;
      // Groups are linked in top order, so the first one becomes the outermost.
      if (data->InnermostGroup) {
        data->InnermostGroup->InnerGroup = g;
        g->OuterGroup = data->InnermostGroup;
      } else {
        data->OutermostGroup = g;
      }
      data->InnermostGroup = g;
      g->GroupData = data;
    }
  }

  // 10. Page columns.
  if (Columns < 1) Columns = 1;
}

// ---- Aggregates --------------------------------------------------------------------------------------

void TfrPage::CollectAggregates() {
  // Only report pages between BeginPreparation and EndPreparation are scanned.
  if (Type != ptReport || !Initialised) return;
  const bool savedNoFormatting = frNoFormatting;
  frCollecting = true;
  frNoFormatting = true;
  // The destructor resets the collecting flags and restores frNoFormatting on every exit,
  // exceptions included.
  struct Restore {
    bool noFormatting;
    ~Restore() {
      frCollecting = false;
      frCollectingBand = nullptr;
      frNoFormatting = noFormatting;
    }
  } restore{savedNoFormatting};
  // View data references are bound before any aggregate is evaluated.
  BindDataReferences();
  // For each data band level, the footer types whose aggregates may count it: its own level's
  // footers and those of outer levels, plus page, column, group footers and the summary.
  const std::vector<int> byLevel[3] = {
      {btPageFooter, btColumnFooter, btMasterFooter, btGroupFooter, btReportSummary},
      {btPageFooter, btColumnFooter, btMasterFooter, btDetailFooter, btGroupFooter, btReportSummary},
      {btPageFooter, btColumnFooter, btMasterFooter, btDetailFooter, btSubDetailFooter, btGroupFooter,
       btReportSummary}};
  const int dataTypes[3] = {btMasterData, btDetailData, btSubDetailData};
  for (int level = 0; level < 3; ++level)
    for (TfrBand* d = FBands[dataTypes[level]].get(); d && d->BandView; d = d->NextOfType) {
      // A data band without a Source is not scanned.
      if (!d->Source) continue;
      // frCollectingBand holds the data band whose footers are scanned until the next one is set.
      frCollectingBand = d;
      for (int t : byLevel[level]) CollectFor(t);
    }
  if (TfrBand* cross = FBands[btCrossData].get(); cross->Present()) {
    frCollectingBand = cross;
    CollectFor(btCrossFooter);
  }
}

// Recomputes DataSet and DataField for every view: a memo whose whole text is "[Orders.Total]"
// yields the name "Orders.Total", looked up in the dictionary first and then split as a field
// reference.
void TfrPage::BindDataReferences() {
  TfrReport* report = CurReport;
  for (TfrView* v : FObjects) {
    v->DataSet = nullptr;
    v->DataField.clear();
    // Without a report, and for text-only memos, both fields stay cleared.
    if (!report || ((v->Flags & flTextOnly) && dynamic_cast<TfrMemoView*>(v))) continue;
    const AnsiString text = v->Memo.Text();
    if (text.size() <= 2 || text[0] != '[') continue;
    const std::size_t close = text.rfind(']');
    // The last ']' closes the name, so "[a] + [b]" yields the name "a] + [b".
    if (close == AnsiString::npos || close < 1) continue;
    const AnsiString name = text.substr(1, close - 1);
    TDataSet* ds = nullptr;
    AnsiString field;
    if (!report->Dictionary().FieldOf(name, ds, field))
      SplitFieldReference(name, ds, field, report->Owner());
    // Both fields are set only when a data set and a field were found.
    if (ds && !field.empty()) {
      v->DataSet = ds;
      v->DataField = field;
    }
  }
}

void TfrPage::CollectFor(int BandType) {
  TfrReport* report = CurReport;
  if (!report) return;
  // CurBand and CurView are set before every call so each aggregate is counted for its own band
  // and view.
  auto evaluate = [&](TfrBand* band, TfrView* view, const TStringList& calls) {
    for (int i = 0; i < calls.Count(); ++i) {
      CurBand = band;
      CurView = view;
      report->Calc(calls.Get(i));
    }
  };
  // Walks every band of the type and each band's child chain.
  for (TfrBand* b = FBands[BandType].get(); b; b = b->NextOfType)
    for (TfrBand* c = b; c; c = c->ChildBand) {
      if (!c->Present()) continue;
      {
        TStringList calls;
        TAggregateFunctionsSplitter splitter(&calls);
        splitter.SplitScript(c->Script);
        evaluate(c, c->BandView, calls);
      }
      for (TfrView* v : c->Objects) {
        TStringList calls;
        TAggregateFunctionsSplitter splitter(&calls);
        // Memo text is read only for memo views not marked text-only; the scripts of all views are
        // read.
        if (dynamic_cast<TfrMemoView*>(v) && !(v->Flags & flTextOnly)) splitter.SplitMemo(v->Memo);
        splitter.SplitScript(v->Script);
        // A view also on a cross band is evaluated with its own parent band, otherwise with the
        // band being scanned.
        evaluate(v->ParentBand ? v->ParentBand : c, v, calls);
      }
    }
}

// ---- Dialog pages ------------------------------------------------------------------------------------

void TfrPage::PrepareDialog() {
  CurPage = this;
  TfrReport* report = CurReport;
  // A fresh form is made on every preparation; ReleaseDialog drops it.
  DialogForm = std::make_unique<TForm>(nullptr);
  bool visibleControls = false;
  for (int i = 0; i < ObjectCount(); ++i) {
    auto* c = dynamic_cast<TfrControl*>(Objects(i));
    if (!c) continue;
    if (c->IsVisible()) visibleControls = true;
    // Each control is offered to OnCustomizeObject before it is placed on the form.
    if (report && report->OnCustomizeObject && c->Control) report->OnCustomizeObject(c->Control);
    c->PlaceControl(DialogForm.get());
  }
  auto runScript = [this] {
    CurPage = this;
    CurView = nullptr;
    try {
      if (Script.Count() > 0) frInterpretator().DoScript(Script);
    } catch (const std::exception& e) {
      frBuildCalcError(e);
    }
  };
  // With no visible control, or a hidden page, the script runs at once and no form is shown.
  if (!visibleControls || !Visible) {
    runScript();
    return;
  }
  TForm* form = DialogForm.get();
  form->SetBorderStyle(BorderStyle);
  form->SetCaption(Caption);
  form->SetColor(Color);
  form->SetPosition(Position);
  form->SetBounds(FormLeft, FormTop, FormWidth, FormHeight);
  bool ran = false;
  // OnShow and OnActivate both call this; ran makes the script run once only.
  auto activate = [&ran, runScript](TObject*) {
    if (ran) return;
    ran = true;
    runScript();
  };
  form->OnShow = activate;
  form->OnActivate = activate;
  const TModalResult result = form->ShowModal();
  // The handlers capture the local ran by reference, so they are removed before the method
  // returns.
  form->OnShow = nullptr;
  form->OnActivate = nullptr;
  // Only Cancel sets frCancelled; other results leave it as it was.
  if (result == mrCancel) frCancelled = true;
}

void TfrPage::ReleaseDialog() {
  if (!DialogForm) return;
  // Controls still on the form are detached first, so they are no longer its children when it is
  // destroyed.
  for (int i = 0; i < ObjectCount(); ++i)
    if (auto* c = dynamic_cast<TfrControl*>(Objects(i));
        c && c->Control && c->Control->Parent() == DialogForm.get())
      c->Control->SetParent(nullptr);
  DialogForm.reset();
}

// ---- Ending ------------------------------------------------------------------------------------------

void TfrPage::EndPreparation() {
  // Dialog pages only release their form; they have no bands.
  if (Type == ptDialog) {
    ReleaseDialog();
    Initialised = false;
    return;
  }
  Initialised = false;
  for (auto& head : FBands)
    for (TfrBand* b = head.get(); b; b = b->NextOfType) b->ReleaseDataSources();
  // Views drop their band links so none points at a destroyed band.
  for (int i = 0; i < ObjectCount(); ++i) Objects(i)->ParentBand = nullptr;
  for (auto& head : FBands) head.reset();
  FQueue.clear();
  ClearActions();
  LastPrintedBand = nullptr;
  RecordMode = false;
}
