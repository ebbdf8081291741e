/*
 * Collects the grid's supporting settings and the shared state behind them: a name-keyed property
 * table used by the interceptors, title, footer and column default objects that notify the grid on
 * each change, scroll-bar settings that can hook an external scroll bar, drop-down box settings
 * forwarded to an owner interface, and the registry of data-set features used by the data service.
 * DBGridEhStartUp builds the shared resources (clipboard formats, cursors, indicator and sort
 * images, style, data service, shortcuts) under a start count, and DBGridEhShutDown frees them
 * when the last caller leaves. Until start-up and after the last shut-down, the resource accessors
 * return null, zero or empty defaults.
 */
#include "grid/DBGridEhSettings.h"

#include <map>

#include "controls/PlatformEh.h"
#include "framework/base/Text.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Resources.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhFindDlgs.h"

// ---- Property tables ----------------------------------------------------------------------------
void TPropertyTableEh::Add(const AnsiString& Name, std::function<Variant()> Read,
                           std::function<void(const Variant&)> Write) {
  // Entries are appended without a duplicate check; Find returns the first one of a name.
  FItems.push_back({Name, std::move(Read), std::move(Write)});
}

const TPropertyEh* TPropertyTableEh::Find(std::string_view Name) const {
  // Case-insensitive linear search; null when no entry has the name.
  for (const TPropertyEh& p : FItems)
    if (AnsiCompareText(p.Name, Name) == 0) return &p;
  return nullptr;
}

Variant TPropertyTableEh::Get(std::string_view Name) const {
  const TPropertyEh* p = Find(Name);
  // The two errors tell a missing property from one that has no reader.
  if (!p) throw EPropertyError(Format("Property %s does not exist", AnsiString(Name)));
  if (!p->Read) throw EPropertyError(Format("Property %s is write-only", AnsiString(Name)));
  return p->Read();
}

void TPropertyTableEh::Set(std::string_view Name, const Variant& Value) const {
  const TPropertyEh* p = Find(Name);
  if (!p) throw EPropertyError(Format("Property %s does not exist", AnsiString(Name)));
  if (!p->Write) throw EPropertyError(Format("Property %s is read-only", AnsiString(Name)));
  p->Write(Value);
}

// ---- Column defaults -----------------------------------------------------------------------------
TAlignment TColumnTitleDefValuesEh::DefaultAlignment() const {
  // Titles centre under multi-line titles and left-justify otherwise, also when there is no grid.
  return FGrid && FGrid->UseMultiTitle() ? taCenter : taLeftJustify;
}

TColor TColumnTitleDefValuesEh::DefaultColor() const { return FGrid ? FGrid->FixedColor() : clBtnFace; }

// Until a value is assigned the alignment follows the grid's default, so grid changes show
// through.
TAlignment TColumnTitleDefValuesEh::Alignment() const { return FAlignmentAssigned ? FAlignment : DefaultAlignment(); }

void TColumnTitleDefValuesEh::SetAlignment(TAlignment Value) {
  // Only an equal value already assigned is skipped; assigning the default value still marks the
  // alignment as assigned.
  if (FAlignmentAssigned && FAlignment == Value) return;
  FAlignment = Value;
  FAlignmentAssigned = true;
  // Alignment changes relayout the grid, while colour and ellipsis changes only repaint it.
  if (FGrid) FGrid->LayoutChanged();
}

TColor TColumnTitleDefValuesEh::Color() const { return FColorAssigned ? FColor : DefaultColor(); }

void TColumnTitleDefValuesEh::SetColor(TColor Value) {
  if (FColorAssigned && FColor == Value) return;
  FColor = Value;
  FColorAssigned = true;
  if (FGrid) FGrid->Invalidate();
}

void TColumnTitleDefValuesEh::SetEndEllipsis(bool Value) {
  if (FEndEllipsis == Value) return;
  FEndEllipsis = Value;
  if (FGrid) FGrid->Invalidate();
}

void TColumnTitleDefValuesEh::SetOrientation(TTextOrientationEh Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  if (FGrid) FGrid->LayoutChanged();
}

void TColumnTitleDefValuesEh::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TColumnTitleDefValuesEh*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Only the values this object already holds as set take the source's (a footer's defaults
  // look at the source's set instead).
  if (FAlignmentAssigned) SetAlignment(src->Alignment());
  if (FColorAssigned) SetColor(src->Color());
  // The remaining values are copied unconditionally through their setters, each of which notifies
  // the grid only when the value changes.
  SetEndEllipsis(src->EndEllipsis());
  SetTitleButton(src->TitleButton());
  SetToolTips(src->ToolTips());
  SetOrientation(src->Orientation());
}

void TColumnFooterDefValuesEh::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TColumnFooterDefValuesEh*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Only the tooltips flag is copied.
  FToolTips = src->ToolTips();
}

TColumnDefValuesEh::TColumnDefValuesEh(TCustomDBGridEh* Grid)
    : FGrid(Grid),
      FFooter(std::make_unique<TColumnFooterDefValuesEh>()),
      FTitle(std::make_unique<TColumnTitleDefValuesEh>(Grid)) {}

TColumnDefValuesEh::~TColumnDefValuesEh() = default;

void TColumnDefValuesEh::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TColumnDefValuesEh*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Values with setters repaint the grid on change; the rest are stored directly without a
  // repaint.
  FTitle->Assign(src->Title());
  SetAlwaysShowEditButton(src->AlwaysShowEditButton());
  SetEndEllipsis(src->EndEllipsis());
  FAutoDropDown = src->AutoDropDown();
  FDblClickNextVal = src->DblClickNextVal();
  FToolTips = src->ToolTips();
  FDropDownSizing = src->DropDownSizing();
  FDropDownShowTitles = src->DropDownShowTitles();
}

void TColumnDefValuesEh::Repaint() {
  if (FGrid) FGrid->Invalidate();
}

void TColumnDefValuesEh::SetAlwaysShowEditButton(bool Value) {
  if (FAlwaysShowEditButton == Value) return;
  FAlwaysShowEditButton = Value;
  Repaint();
}

void TColumnDefValuesEh::SetEndEllipsis(bool Value) {
  if (FEndEllipsis == Value) return;
  FEndEllipsis = Value;
  Repaint();
}

void TColumnDefValuesEh::SetHighlightRequired(bool Value) {
  if (FHighlightRequired == Value) return;
  FHighlightRequired = Value;
  Repaint();
}

void TColumnDefValuesEh::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Repaint();
}

// ---- Scroll bars ---------------------------------------------------------------------------------
namespace {
// Which settings object holds each attached scroll-bar control.
std::map<TScrollBar*, TDBGridEhScrollBar*>& AttachedBars() {
  // A function-local static, created on first use and shared by every scroll-bar settings object.
  static std::map<TScrollBar*, TDBGridEhScrollBar*> bars;
  return bars;
}
}  // namespace

TDBGridEhScrollBar::TDBGridEhScrollBar(TCustomDBGridEh* AGrid, TScrollBarKind AKind) : FGrid(AGrid), FKind(AKind) {}

TDBGridEhScrollBar::~TDBGridEhScrollBar() { Detach(); }

void TDBGridEhScrollBar::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TDBGridEhScrollBar*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  SetVisible(src->Visible());
  SetTracking(src->Tracking());
  SetExtScrollBar(src->ExtScrollBar());
}

void TDBGridEhScrollBar::Detach() {
  // Nothing is attached: no-op. Otherwise the bar gets back the handler it had before attaching
  // and leaves the registry.
  if (!FExtScrollBar) return;
  FExtScrollBar->OnScroll = std::move(FSavedOnScroll);
  FSavedOnScroll = nullptr;
  AttachedBars().erase(FExtScrollBar);
  FExtScrollBar = nullptr;
}

void TDBGridEhScrollBar::SetExtScrollBar(TScrollBar* Value) {
  // Setting the bar already attached changes nothing, not even the layout.
  if (Value == FExtScrollBar) return;
  // At design time there is no ownership check, no registry entry and no scroll hook.
  const bool designing = FGrid && FGrid->ComponentState().Contains(csDesigning);
  if (Value && !designing) {
    auto it = AttachedBars().find(Value);
    // Throws when another settings object holds the bar; attaching the same bar again to this
    // object passes.
    if (it != AttachedBars().end() && it->second != this)
      throw Exception("Possible " + Value->Name() + " already attached to the other control.");
  }
  Detach();
  FExtScrollBar = Value;
  if (Value) {
    // The grid is told when the bar is destroyed, which reaches BarFreed.
    if (FGrid) Value->FreeNotification(FGrid);
    if (!designing) {
      AttachedBars()[Value] = this;
      // The bar's scroll notices reach the grid first, then the bar's own handler.
      FSavedOnScroll = Value->OnScroll;
      // The handler captures this; Detach, called by the destructor, and BarFreed remove the link
      // before the object goes.
      Value->OnScroll = [this](TObject* Sender, TScrollCode ScrollCode, int& ScrollPos) {
        if (FGrid && FGrid->HandleAllocated())
          FGrid->Perform(FKind == sbHorizontal ? WM_HSCROLL : WM_VSCROLL,
                         MakeWParam(static_cast<int>(ScrollCode), ScrollPos), 0);
        if (FSavedOnScroll) FSavedOnScroll(Sender, ScrollCode, ScrollPos);
      };
    }
    // The external bar's visibility follows these settings.
    Value->SetVisible(Visible());
  }
  // No relayout while the grid is being destroyed; a vertical bar also refreshes the scroll state
  // and the footer first.
  if (FGrid && !FGrid->ComponentState().Contains(csDestroying)) {
    if (FKind == sbVertical) FGrid->UpdateScrollAndFooter();
    FGrid->LayoutChanged();
  }
}

void TDBGridEhScrollBar::BarFreed(TComponent* AComponent) {
  // The bar is being destroyed: its own members (OnScroll among them) are gone already, so only
  // our references to it are dropped.
  if (!AComponent || AComponent != FExtScrollBar) return;
  AttachedBars().erase(FExtScrollBar);
  FSavedOnScroll = nullptr;
  FExtScrollBar = nullptr;
}

void TDBGridEhScrollBar::SetVisibleMode(TScrollBarVisibleModeEh Value) {
  if (FVisibleMode == Value) return;
  FVisibleMode = Value;
  if (!FGrid) return;
  // Without a grid the mode is stored only.
  if (FKind == sbVertical) FGrid->UpdateScrollAndFooter();
  FGrid->LayoutChanged();
}

bool TDBGridEhScrollBar::IsScrollBarShowing() {
  // An external bar answers by its own visibility; otherwise both Visible and the grid's
  // ScrollBars style must allow this direction.
  if (FExtScrollBar) return FExtScrollBar->Visible();
  if (!Visible() || !FGrid) return false;
  const TScrollStyle style = FGrid->ScrollBars();
  return style == ssBoth || (FKind == sbHorizontal ? style == ssHorizontal : style == ssVertical);
}

bool TDBGridEhScrollBar::GetScrollInfo(TScrollInfo& ScrollInfo) {
  // From an external bar the track position is its current position; the bar's page size is cast
  // to the unsigned field.
  if (FExtScrollBar) {
    ScrollInfo.nMin = FExtScrollBar->Min();
    ScrollInfo.nMax = FExtScrollBar->Max();
    ScrollInfo.nPage = static_cast<UINT>(FExtScrollBar->PageSize());
    ScrollInfo.nPos = FExtScrollBar->Position();
    ScrollInfo.nTrackPos = FExtScrollBar->Position();
    return true;
  }
  if (!FGrid || !FGrid->HandleAllocated()) return false;
  // The caller's structure goes to the Windows call as is, so its size and mask fields must
  // already be set; false without a window handle.
  return ::GetScrollInfo(FGrid->Handle(), FKind == sbHorizontal ? SB_HORZ : SB_VERT, ScrollInfo);
}

// ---- Drop-down box ---------------------------------------------------------------------------------
TColumnDropDownBoxEh::TColumnDropDownBoxEh(TPersistent* Owner)
    : FOwner(Owner), FSpecRow(std::make_unique<TSpecRowEh>(Owner)) {}

TColumnDropDownBoxEh::~TColumnDropDownBoxEh() = default;

// An owner that does not implement the interface yields null, after which the accessors return
// null or empty options and the setters do nothing.
IDropDownBoxOwnerEh* TColumnDropDownBoxEh::LookupOwner() const { return dynamic_cast<IDropDownBoxOwnerEh*>(FOwner); }

TDBGridEhColumnDefValuesEh* TColumnDropDownBoxEh::ColumnDefValues() const {
  IDropDownBoxOwnerEh* owner = LookupOwner();
  return owner ? owner->LookupGridColumnDefValues() : nullptr;
}

TDBGridColumnsEh* TColumnDropDownBoxEh::Columns() const {
  IDropDownBoxOwnerEh* owner = LookupOwner();
  return owner ? owner->LookupGridColumns() : nullptr;
}

TDBLookupGridEhOptions TColumnDropDownBoxEh::Options() const {
  IDropDownBoxOwnerEh* owner = LookupOwner();
  return owner ? owner->LookupGridOptions() : TDBLookupGridEhOptions{};
}

void TColumnDropDownBoxEh::SetOptions(TDBLookupGridEhOptions Value) {
  if (IDropDownBoxOwnerEh* owner = LookupOwner()) owner->SetLookupGridOptions(Value);
}

void TColumnDropDownBoxEh::SetListSource(TDataSource* Value) {
  // The owner is told only of a real change.
  if (FListSource == Value) return;
  FListSource = Value;
  if (IDropDownBoxOwnerEh* owner = LookupOwner()) owner->SetLookupGridListSource(Value);
}

void TColumnDropDownBoxEh::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TColumnDropDownBoxEh*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  FAlign = src->Align();
  FAutoDrop = src->AutoDrop();
  FAutoFitColWidths = src->AutoFitColWidths();
  // The column defaults are copied only when both sides have them.
  if (ColumnDefValues() && src->ColumnDefValues()) ColumnDefValues()->Assign(src->ColumnDefValues());
  if (TDBGridColumnsEh* columns = Columns()) {
    // The source's columns are copied only when customized; otherwise this box's columns are
    // cleared.
    if (src->Columns() && src->Columns()->IsCustomized())
      columns->Assign(src->Columns());
    else
      columns->Clear();
  }
  SetOptions(src->Options());
  FRows = src->Rows();
  FWidth = src->Width();
  FSizable = src->Sizable();
  FShowTitles = src->ShowTitles();
  FUseMultiTitle = src->UseMultiTitle();
  SetListSource(src->ListSource());
}

// ---- Interceptors ----------------------------------------------------------------------------------
void TColumnEhPropertyInterceptor::SetWidth(int Value) {
  // A target that is not a column is ignored. Under AutoFitColWidths the width goes to the saved
  // width, leaving the shown width to auto-fit.
  auto* column = dynamic_cast<TColumnEh*>(Target());
  if (!column) return;
  TCustomDBGridEh* grid = column->Grid();
  if (grid && grid->AutoFitColWidths())
    column->SetSavedWidth(Value);
  else
    column->SetWidth(Value);
}

TPropertyTableEh TColumnEhPropertyInterceptor::Properties() {
  TPropertyTableEh t;
  // Width is write-only: no reader is given.
  t.Add("Width", nullptr, [this](const Variant& v) { SetWidth(v.ToInt()); });
  return t;
}

AnsiString TColumnsEhPropertyInterceptor::ColumnsIndex() const {
  auto* columns = dynamic_cast<TDBGridColumnsEh*>(Target());
  AnsiString result;
  if (!columns) return result;
  for (int i = 0; i < columns->Count(); ++i) {
    if (i > 0) result += ',';
    // Each field name in double quotes, comma-separated: columns on fields A and B give "A","B".
    result += '"' + columns->Items(i)->FieldName() + '"';
  }
  return result;
}

void TColumnsEhPropertyInterceptor::SetColumnsIndex(const AnsiString& Value) {
  // The text is kept even when the target is not a columns collection.
  FColumnsIndex = Value;
  auto* columns = dynamic_cast<TDBGridColumnsEh*>(Target());
  if (!columns) return;
  TStringList names;
  names.SetCommaText(Value);
  columns->BeginUpdate();
  try {
    // Each name moves the first column with that field name to position i, capped at the last.
    // Names "B","A" over columns A, B, C move B to 0 and A to 1, giving B, A, C; an unknown name
    // is skipped but still uses up its position.
    for (int i = 0; i < names.Count() && columns->Count() > 0; ++i)
      for (int j = 0; j < columns->Count(); ++j)
        if (NlsCompareStrEh(columns->Items(j)->FieldName(), names.Get(i)) == 0) {
          columns->Items(j)->SetIndex(std::min(i, columns->Count() - 1));
          break;
        }
  } catch (...) {
    // EndUpdate is paired with BeginUpdate even when a move throws.
    columns->EndUpdate();
    throw;
  }
  columns->EndUpdate();
}

TPropertyTableEh TColumnsEhPropertyInterceptor::Properties() {
  TPropertyTableEh t;
  t.Add(
      "ColumnsIndex", [this]() { return Variant(ColumnsIndex()); },
      [this](const Variant& v) { SetColumnsIndex(VarToStr(v)); });
  return t;
}

// ---- Data service ---------------------------------------------------------------------------------
namespace {
std::vector<std::pair<AnsiString, TDatasetFeaturesEh*>>& FeaturesRegistry() {
  // Pairs of data-set class name and features object, in registration order.
  static std::vector<std::pair<AnsiString, TDatasetFeaturesEh*>> registry;
  return registry;
}

TDatasetFeaturesEh* GridFeatures(TCustomDBGridEh* grid, TDataSet*& ds) {
  // Sets the data-set out parameter as well; null features when there is no grid, data source or
  // data set.
  ds = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
  return ds ? GetDatasetFeaturesForDataSet(ds) : nullptr;
}
}  // namespace

void RegisterDatasetFeaturesEh(const AnsiString& DataSetClassName, TDatasetFeaturesEh* Features) {
  auto& r = FeaturesRegistry();
  // Any entry of the same class name, compared case-insensitively, is replaced; a null Features
  // only removes it.
  std::erase_if(r, [&](const auto& e) { return SameText(e.first, DataSetClassName); });
  if (Features) r.emplace_back(DataSetClassName, Features);
}

TDatasetFeaturesEh* GetDatasetFeaturesForDataSet(TDataSet* DataSet) {
  if (!DataSet) return nullptr;
  // The entry of the nearest ancestor wins (the first registered on a tie).
  TDatasetFeaturesEh* found = nullptr;
  int nearest = -1;
  for (const auto& [name, features] : FeaturesRegistry()) {
    // A negative distance means the data set does not inherit from that class. With entries at
    // distances 2 and 0, the entry at 0 wins; the strict comparison keeps the earlier one on a
    // tie.
    const int distance = DataSet->InheritanceDistance(name);
    if (distance >= 0 && (nearest < 0 || distance < nearest)) {
      nearest = distance;
      found = features;
    }
  }
  return found;
}

bool TDBGridEhDataService::ApplyMoveRecords(TCustomDBGridEh* Grid, TStrings* BookmarkList, int ToRecNo,
                                            int TreeLevel, bool CheckOnly) {
  return DefaultMoveRecords(Grid, BookmarkList, ToRecNo, TreeLevel, CheckOnly);
}

bool TDBGridEhDataService::DefaultMoveRecords(TCustomDBGridEh* Grid, TStrings* BookmarkList, int ToRecNo,
                                              int TreeLevel, bool CheckOnly) {
  TDataSet* ds = nullptr;
  TDatasetFeaturesEh* features = GridFeatures(Grid, ds);
  // False when the data set has no registered features.
  return features && features->MoveRecords(Grid, ds, BookmarkList, ToRecNo, TreeLevel, CheckOnly);
}

void TDBGridEhDataService::ApplyFilter(TCustomDBGridEh* Grid) {
  // An assigned handler replaces the default filter entirely; sorting works the same way.
  if (OnApplyFilter)
    OnApplyFilter(this, Grid);
  else
    DefaultFilter(Grid);
}

void TDBGridEhDataService::ApplySorting(TCustomDBGridEh* Grid) {
  if (OnApplySorting)
    OnApplySorting(this, Grid);
  else
    DefaultSorting(Grid);
}

void TDBGridEhDataService::DefaultFilter(TCustomDBGridEh* Grid) {
  TDataSet* ds = nullptr;
  if (TDatasetFeaturesEh* features = GridFeatures(Grid, ds)) features->ApplyFilter(Grid, ds, false);
}

void TDBGridEhDataService::DefaultSorting(TCustomDBGridEh* Grid) {
  TDataSet* ds = nullptr;
  if (TDatasetFeaturesEh* features = GridFeatures(Grid, ds)) features->ApplySorting(Grid, ds, false);
}

// ---- Shared resources ------------------------------------------------------------------------------
namespace {
// Created as a whole at start-up and destroyed at the last shut-down.
struct TGridUnitResources {
  std::unique_ptr<TImageList> Indicators;
  std::unique_ptr<TImageList> SortMarkers;
  std::unique_ptr<TFont> SortIndexFont;
  std::unique_ptr<TDBGridEhStyle> Style;
  std::unique_ptr<TDBGridEhDataService> DataService;
  std::unique_ptr<TColCellParamsEh> ColCellParams;
  TDBGridEhShortCuts ShortCuts;
  unsigned CFVCLDBIF = 0, CFCsv = 0, CFRtf = 0;
};
// Counts nested start-ups; only the first builds the resources and only the last shut-down frees
// them.
int GStartCount = 0;
std::unique_ptr<TGridUnitResources> GResources;
int GIncSearchTimeOut = 1500;
TColor GIncSearchBackColor = 65535;
TColor GIncSearchFontColor = 0;
bool GNoDoubleBuffer = false;
TExecuteDBGridEhFindDialogProc GFindDialogProc;

constexpr TColor clTealMask = 0x808000;
constexpr TColor clMagentaMask = 0xFF00FF;

unsigned RegisterFormat(const char* name) {
  const unsigned id = RegisterClipboardFormat(name);
  // Throws ERangeError for an identifier beyond 16 bits.
  if (id > 0xFFFF) throw ERangeError("Range check error");
  return id;
}

void LoadCursorEh(TCursor number, const char* name) {
  HCURSOR cursor = LoadResourceCursor(name);
  // Throws EOutOfResources when the cursor resource cannot be loaded; otherwise the cursor is
  // registered with Screen under the given number.
  if (!cursor) throw EOutOfResources("Cannot load cursor resource");
  Screen->SetCursors(number, cursor);
}

void BuildImages(TGridUnitResources& r) {
  TBitmap bitmap;
  LoadResourceBitmap("DBGARROWEH", bitmap);
  r.Indicators = std::make_unique<TImageList>(nullptr);
  // The first indicator bitmap sets the image size for the whole list.
  r.Indicators->SetSize(bitmap.Width(), bitmap.Height());
  for (const char* name : {"DBGARROWEH", "DBEDITEH", "DBINSERTEH", "DBMULTIDOTEH", "DBMULTIARROWEH"}) {
    TBitmap b;
    LoadResourceBitmap(name, b);
    // Five indicators at indexes 0 to 4 take white as transparent; the light mark added next
    // becomes index 5.
    r.Indicators->AddMasked(&b, clWhite);
  }
  TBitmap light;
  LoadResourceBitmap("DBGARROWEHW", light);
  r.Indicators->AddMasked(&light, clTealMask);
  // The current mark of a search: the light mark drawn over the search highlight.
  TColor back = GIncSearchBackColor == clTealMask ? TColor(0x7F7F00) : GIncSearchBackColor;
  TImageList temporary(nullptr);
  temporary.SetSize(light.Width(), light.Height());
  temporary.AddMasked(&light, clTealMask);
  TBitmap search;
  search.SetSize(light.Width(), light.Height());
  search.Canvas()->Brush()->SetColor(back);
  search.Canvas()->FillRect(Rect(0, 0, light.Width(), light.Height()));
  // Draws the light mark over the filled background; the background is not the mask colour, so it
  // stays opaque in the added image.
  temporary.Draw(search.Canvas(), 0, 0, 0);
  // The search image is kept at index 6 by replacing any image already there.
  if (r.Indicators->Count() >= 7) r.Indicators->Delete(6);
  r.Indicators->AddMasked(&search, clTealMask);

  TBitmap down;
  LoadResourceBitmap("DBSMDOWNEH", down);
  r.SortMarkers = std::make_unique<TImageList>(nullptr);
  r.SortMarkers->SetSize(down.Width(), down.Height());
  r.SortMarkers->AddMasked(&down, clMagentaMask);
  TBitmap up;
  LoadResourceBitmap("DBSMUPEH", up);
  r.SortMarkers->AddMasked(&up, clMagentaMask);

  r.SortIndexFont = std::make_unique<TFont>();
  r.SortIndexFont->SetName("Arial");
  // A negative height sets the character height: an 8-pixel marker gives -7, that is characters 7
  // pixels high.
  r.SortIndexFont->SetHeight(1 - down.Height());
}
}  // namespace

void DBGridEhStartUp() {
  // Post-increment: only the call that finds the count at 0 goes on to build.
  if (GStartCount++ > 0) return;
  try {
    auto r = std::make_unique<TGridUnitResources>();
    r->CFVCLDBIF = RegisterFormat("VCLDBIF");
    r->CFCsv = RegisterFormat("Csv");
    r->CFRtf = RegisterFormat("Rich Text Format");
    RegisterPropertyInterceptorEh(typeid(TColumnEh), InterceptorClassOf<TColumnEhPropertyInterceptor>());
    RegisterPropertyInterceptorEh(typeid(TDBGridColumnEh), InterceptorClassOf<TColumnEhPropertyInterceptor>());
    RegisterPropertyInterceptorEh(typeid(TDBGridColumnsEh), InterceptorClassOf<TColumnsEhPropertyInterceptor>());
    r->Style = std::make_unique<TDBGridEhStyle>();
    r->DataService = std::make_unique<TDBGridEhDataService>();
    LoadCursorEh(crDownCursorEh, "DOWNCUREH");
    LoadCursorEh(crRightCursorEh, "RIGHTCUREH");
    LoadCursorEh(crLeftCursorEh, "LEFTCUREH");
    r->ShortCuts.IncSearch = ShortCut('F', {ssCtrl});
    r->ShortCuts.SearchNext = ShortCut(VK_RETURN, {ssCtrl});
    r->ShortCuts.SearchPrior = ShortCut(VK_RETURN, {ssCtrl, ssShift});
    r->ShortCuts.PreviousRecordValue = ShortCut(222, {ssCtrl});
    r->ShortCuts.FindDialog = ShortCut('F', {ssCtrl});
    // The search settings return to their defaults on each first start-up.
    GIncSearchTimeOut = 1500;
    GIncSearchBackColor = 65535;
    GIncSearchFontColor = 0;
    BuildImages(*r);
    r->ColCellParams = std::make_unique<TColCellParamsEh>();
    GNoDoubleBuffer = false;
    SetDefaultDBGridEhStyle(r->Style.get());
    SetExecuteDBGridEhFindDialogProc(ExecuteDBGridEhFindDialog);
    // The resources are published only after every step succeeded; on failure the partly built
    // bundle is freed with r and the count is reset, so a later call tries again.
    GResources = std::move(r);
  } catch (...) {
    GStartCount = 0;
    throw;
  }
}

void DBGridEhShutDown() {
  // A shut-down without a start-up is ignored; only the last one releases.
  if (GStartCount == 0 || --GStartCount > 0) return;
  for (TCursor c : {crDownCursorEh, crRightCursorEh, crLeftCursorEh}) Screen->SetCursors(c, nullptr);
  UnregisterClassInterceptor(typeid(TColumnEh), typeid(TColumnEhPropertyInterceptor));
  UnregisterClassInterceptor(typeid(TDBGridColumnEh), typeid(TColumnEhPropertyInterceptor));
  UnregisterClassInterceptor(typeid(TDBGridColumnsEh), typeid(TColumnsEhPropertyInterceptor));
  GResources.reset();
  // The features still registered are the registry's to free (a destructor cannot raise here).
  auto& features = FeaturesRegistry();
  // The features objects still registered are deleted here and the registry emptied.
  for (auto& [name, object] : features) delete object;
  features.clear();
}

bool DBGridEhStarted() { return GStartCount > 0; }

// Each resource accessor returns null before start-up and after the last shut-down.
TCustomImageList* DBGridEhIndicators() { return GResources ? GResources->Indicators.get() : nullptr; }
TCustomImageList* DBGridEhSortMarkerImages() { return GResources ? GResources->SortMarkers.get() : nullptr; }
TFont* SortIndexFont() { return GResources ? GResources->SortIndexFont.get() : nullptr; }
TDBGridEhDataService* DBGridEhDataService() { return GResources ? GResources->DataService.get() : nullptr; }
TColCellParamsEh* DBGridEhColCellParams() { return GResources ? GResources->ColCellParams.get() : nullptr; }
unsigned CF_VCLDBIF() { return GResources ? GResources->CFVCLDBIF : 0; }
unsigned CF_CSV() { return GResources ? GResources->CFCsv : 0; }
unsigned CF_RICH_TEXT_FORMAT() { return GResources ? GResources->CFRtf : 0; }

const TDBGridEhShortCuts& DBGridEhShortCuts() {
  // A default-constructed set of shortcuts is returned while not started.
  static const TDBGridEhShortCuts none;
  return GResources ? GResources->ShortCuts : none;
}
// These settings are plain globals, readable without start-up.
int DBGridEhIncSearchTimeOut() { return GIncSearchTimeOut; }
TColor DBGridEhIncSearchBackColor() { return GIncSearchBackColor; }
TColor DBGridEhIncSearchFontColor() { return GIncSearchFontColor; }
bool DBGridEhNoDoubleBuffer() { return GNoDoubleBuffer; }

// The procedure is kept apart from the resources, so it survives shut-down until replaced.
void SetExecuteDBGridEhFindDialogProc(TExecuteDBGridEhFindDialogProc Proc) { GFindDialogProc = std::move(Proc); }
const TExecuteDBGridEhFindDialogProc& ExecuteDBGridEhFindDialogProc() { return GFindDialogProc; }
