#include "registers/uCustFrame.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Services.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/WinApi.h"
#include "framework/ui/WinConsts.h"
#include "registers/CommVCL.h"
#include "registers/uArchive.h"
#include "registers/uCnvert.h"
#include "registers/uDM.h"
#include "registers/udlgPrn.h"
#include "registers/uReadProgress.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

std::vector<std::pair<AnsiString, AnsiString>> RecordClipboard;
int RegNumFilter = 1;
TActFile ActFile;

namespace {

// The card: two columns of labelled controls. A label's column takes the longest label
// ("По числу рожденных ранее"); the window asks the main window for the room the card needs.
constexpr int kCardLabelWidth = 150;
constexpr int kCardRowHeight = 21;
constexpr int kCardSectionHeight = 17;
constexpr int kCardColumnWidth = 303;
constexpr int kCardControlWidth = 145;
constexpr int kCardTop = 4;

// Fields a copied record leaves out: the kind of a maternity row and the amounts and counts that
// belong to one payment only.
bool SkippedOnCopy(const AnsiString& name) {
  for (const char* skipped : {"RTYPE", "NUL", "QUANTITY", "RSUM", "RDAY"})
    if (SameText(name, skipped)) return true;
  return false;
}

// The error list once the operator has closed its preview: the next walk fills it anew, and a
// register of a million rows leaves as many lines.
void ReleaseErrorList() {
  if (!DM || !DM->mtErrLog->Active()) return;
  DM->mtErrLog->Close();
  DM->mtErrLog->Open();
}

// Gives the control the focus when it can take it now (its window shows on the screen).
void FocusIfShowing(TWinControl* control) {
  if (control && control->IsShowingOnScreen() && control->CanFocus()) control->SetFocus();
}

// Reaches the protected AdjustClientRect of any windowed control.
struct TClientRectProbe : TWinControl {
  using TWinControl::AdjustClientRect;
};

}  // namespace

// ---- Minimum size ----------------------------------------------------------------------------------------

TSize ComputeMinSize(TWinControl* Container) {
  int sumW = 0, sumH = 0, maxRight = 0, maxBottom = 0;
  const int clientW = Container->ClientWidth();
  const int clientH = Container->ClientHeight();
  int freeW = clientW, freeH = clientH;
  for (int i = 0; i < Container->ControlCount(); ++i) {
    TControl* c = Container->Controls(i);
    if (!c->Visible()) continue;
    const TRect r = c->BoundsRect();
    const TAnchors a = c->Anchors();
    switch (c->Align()) {
      case alNone:
      case alCustom:
        if (!(a.Contains(akLeft) && a.Contains(akRight)))
          maxRight = std::max(maxRight, r.Right);
        else
          freeW = std::min(freeW, c->Width() - 16);
        if (!(a.Contains(akTop) && a.Contains(akBottom)))
          maxBottom = std::max(maxBottom, r.Bottom);
        else
          freeH = std::min(freeH, c->Height() - 16);
        break;
      case alTop:
      case alBottom:
        sumH += c->Height();
        freeW = std::min(freeW, c->Width() - 16);
        break;
      case alLeft:
      case alRight:
        sumW += c->Width();
        freeH = std::min(freeH, c->Height() - 16);
        break;
      case alClient:
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
          const TSize inner = ComputeMinSize(w);
          sumW += inner.cx;
          sumH += inner.cy;
        }
        break;
    }
  }
  TRect adjusted = Container->ClientRect();
  (Container->*(&TClientRectProbe::AdjustClientRect))(adjusted);
  const int borderW = clientW - adjusted.Width();
  const int borderH = clientH - adjusted.Height();
  const int w = std::max({sumW, maxRight, clientW - freeW, 16}) + borderW;
  const int h = std::max({sumH, maxBottom, clientH - freeH, 16}) + borderH + 5;
  return TSize{w, h};
}

// ---- Construction ----------------------------------------------------------------------------------------

TCustFrame::TCustFrame(TComponent* AOwner) : TForm(AOwner) {
  // The grid unit's shared resources (style, images, short cuts): a grid made before they exist
  // goes without them.
  if (!DBGridEhStarted()) DBGridEhStartUp();
  SetBorderStyle(bsNone);
  SetBorderIcons({});
  SetClientSize(519, 437);
  SetColor(clBtnFace);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  dbMain = new TmDbfTable(this);
  dbMain->SetName("dbMain");
  dbMain->SetAutoConvert(false);
  dbMain->SetExclusive(false);  // FormCreate
  dbMain->AfterOpen = [this](TDataSet*) { dbMain->First(); };
  dbMain->AfterScroll = [this](TDataSet*) {
    if (!dbMain->ControlsDisabled()) ShowStatus();
  };
  // The record count of the status changes with a post or a deletion too.
  dbMain->AfterPost = [this](TDataSet*) { ShowStatus(); };
  dbMain->AfterDelete = [this](TDataSet*) { ShowStatus(); };
  dsmain = new TDataSource(this);
  dsmain->SetName("dsmain");
  dsmain->SetDataSet(dbMain);
  // A walk with the controls disabled (the grid's find dialog) moves without AfterScroll: the
  // status follows when the controls show the table again.
  dsmain->OnDataChange = [this](TObject*, TField* field) {
    if (!field && !dbMain->ControlsDisabled()) ShowStatus();
  };

  SDlg = new TSaveDialog(this);
  SDlg->SetName("SDlg");

  // The reports find their data sets by name among the window's components.
  frRpt = new TfrReport(this);
  frRpt->SetName("frRpt");
  frRpt->OnGetValue = [this](const AnsiString& n, Variant& v) { frRptGetValue(n, v); };
  frDBDataSet1 = new TfrDBDataSet(this);
  frDBDataSet1->SetName("frDBDataSet1");
  frDBDataSet1->SetDataSet(dbMain);
  frCRpt = new TfrCompositeReport(this);
  frCRpt->SetName("frCRpt");
  frAcct = new TfrReport(this);
  frAcct->SetName("frAcct");
  frAcct->OnGetValue = [this](const AnsiString& n, Variant& v) { frRptGetValue(n, v); };
  mtAcct = new TmemDs(this);
  mtAcct->SetName("mtAcct");
  auto* price = new TFloatField(this);
  price->SetFieldName("PRICE");
  price->SetDataSet(mtAcct);
  auto* cnt = new TIntegerField(this);
  cnt->SetFieldName("CNT");
  cnt->SetDataSet(mtAcct);
  mtAcct->Open();
  frDsAcct = new TfrDBDataSet(this);
  frDsAcct->SetName("frDsAcct");
  frDsAcct->SetDataSet(mtAcct);
  frDBDataSet2 = new TfrDBDataSet(this);
  frDBDataSet2->SetName("frDBDataSet2");
  frDBDataSet2->SetDataSet(DM ? DM->mtErrLog : nullptr);

  Pgs = new TExPageControl(this);
  Pgs->SetName("Pgs");
  Pgs->SetParent(this);
  Pgs->SetAlign(alClient);
  Pgs->SetTabStop(false);
  Pgs->SetButtons(false);
  Pgs->SetBorderWidth(0);
  Pgs->SetTopIndent(0);
  tsGrid = new TExTabSheet(this);
  tsGrid->SetName("tsGrid");
  tsGrid->SetPageControl(Pgs);
  tsGrid->SetTabVisible(false);
  tsCard = new TExTabSheet(this);
  tsCard->SetName("tsCard");
  tsCard->SetPageControl(Pgs);
  tsCard->SetTabVisible(false);

  SB = new TStatusBar(this);
  SB->SetName("SB");
  SB->SetParent(tsGrid);
  SB->SetAlign(alBottom);
  SB->Panels()->Add()->SetWidth(80);
  SB->Panels()->Add()->SetWidth(80);
  SB->OnDblClick = [this](TObject* s) { SBDblClick(s); };

  Prec = new TPanel(this);
  Prec->SetName("Prec");
  Prec->SetParent(tsGrid);
  Prec->SetAlign(alBottom);
  Prec->SetHeight(30);
  Prec->SetCaption("  Запись №:"_a);
  Prec->SetAlignment(taLeftJustify);
  Prec->SetVisible(false);
  ENREC = new TDBEditEh(this);
  ENREC->SetName("ENREC");
  ENREC->SetParent(Prec);
  ENREC->SetBounds(76, 4, 80, 21);
  ENREC->SetMaxLength(5);
  TEditButtonEh* goTo = ENREC->EditButtons()->Add();
  goTo->SetStyle(ebsEllipsisEh);
  goTo->OnClick = [this](TObject* s, bool&) { ENRECEditButtons0Click(s); };
  auto* fioLabel = new TLabel(this);
  fioLabel->SetParent(Prec);
  fioLabel->SetBounds(170, 8, 30, 16);
  fioLabel->SetCaption("ФИО:"_a);
  EFIO = new TDBEditEh(this);
  EFIO->SetName("EFIO");
  EFIO->SetParent(Prec);
  EFIO->SetBounds(204, 4, 240, 21);
  EFIO->MRUList()->SetActive(true);
  TEditButtonEh* find = EFIO->EditButtons()->Add();
  find->SetStyle(ebsEllipsisEh);
  find->OnClick = [this](TObject* s, bool&) { EFIOEditButtons0Click(s); };

  grdMain = new TDBGridEh(this);
  grdMain->SetName("grdMain");
  grdMain->SetParent(tsGrid);
  grdMain->SetAlign(alClient);
  grdMain->SetBorderStyle(bsNone);
  grdMain->SetFlat(true);
  grdMain->SetDataSource(dsmain);
  // A list to read: nothing is edited, inserted or deleted in the grid itself.
  grdMain->SetAllowedOperations({});
  grdMain->SetOptions({dgTitles, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgCancelOnExit});
  grdMain->SetOptionsEh({dghFixed3D, dghHighlightFocus, dghClearSelection, dghRowHighlight, dghDialogFind});
  grdMain->SetSortLocal(true);
  grdMain->SetUseMultiTitle(true);
  grdMain->SetVTitleMargin(2);
  grdMain->OnDblClick = [this](TObject* s) { grdMainDblClick(s); };
  grdMain->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { grdMainKeyDown(s, k, sh); };
  grdMain->OnTitleBtnClick = [this](TObject* s, int c, TColumnEh* col) { grdMainTitleBtnClick(s, c, col); };
  grdMain->OnDrawColumnCell = [this](TObject*, TRect& r, int dataCol, TColumnEh*, TGridDrawState) {
    if (dataCol == 0 && !IsRegisterEmpty() && DM && DM->imgTools)
      DM->imgTools->Draw(grdMain->Canvas(), r.Left + 2, r.Top - 1, 65);
  };

  AcLst = new TActionList(this);
  AcLst->SetName("AcLst");
  acCopy = new TAction(this);
  acCopy->SetName("acCopy");
  acCopy->SetCaption("Копировать"_a);
  acCopy->SetShortCut(ShortCut('C', {ssCtrl}));
  acCopy->OnUpdate = [this](TObject* s) { acCopyUpdate(s); };
  acCopy->OnExecute = [this](TObject*) { CopyRecord(); };
  acCopy->SetActionList(AcLst);
  acPaste = new TAction(this);
  acPaste->SetName("acPaste");
  acPaste->SetCaption("Вставить"_a);
  acPaste->SetShortCut(ShortCut('V', {ssCtrl}));
  acPaste->OnUpdate = [this](TObject* s) { acPasteUpdate(s); };
  acPaste->OnExecute = [this](TObject*) { PasteRecord(); };
  acPaste->SetActionList(AcLst);
  PopMgr = new TPopupMenu(this);
  PopMgr->SetName("PopMgr");
  for (TAction* a : {acCopy, acPaste}) {
    auto* item = new TMenuItem(this);
    item->SetAction(a);
    PopMgr->Items()->Add(item);
  }
  grdMain->SetPopupMenu(PopMgr);

  Pgs->SetActivePage(tsGrid);
  OnCloseQuery = [this](TObject*, bool& CanClose) { CanClose = AskSaveChanges(); };
}

TCustFrame::~TCustFrame() {
  if (dbMain) {
    dbMain->AfterClose = nullptr;
    dbMain->BeforeClose = nullptr;
    dbMain->Close();
  }
  // The grid goes first: its columns hold the table's fields, which go with the other components.
  delete grdMain;
  grdMain = nullptr;
  DestroyComponents();
}

void TCustFrame::InitFrame(std::unique_ptr<TRegRules> rules) {
  FRules = std::move(rules);
  FRules->OnBusy = [this](bool busy) { SetBusy(busy); };
  FRules->BindTableEvents();
  CreateColumns();

  // The card, in tab order: the register number, the recipient, the identity document, then
  // what the kind adds.
  CardSection("Номер реестра"_a);
  eRNUM = new TDBComboBoxEh(this);
  eRNUM->SetName("eRNUM");
  eRNUM->Items()->Add("Реестр №1"_a);
  eRNUM->Items()->Add("Реестр №2"_a);
  eRNUM->KeyItems()->Add("1");
  eRNUM->KeyItems()->Add("2");
  eRNUM->DropDownBox()->SetAutoDrop(true);
  CardControl("", eRNUM, 120);
  BindCardControl(eRNUM, "RNUM");
  CardSection("Получатель пособия"_a);
  eFNAME = CardEdit("Фамилия"_a, "LNAME", 220);
  eFNAME->SetName("eFNAME");
  eNAME = CardEdit("Имя"_a, "FNAME", 220);
  eNAME->SetName("eNAME");
  eMNAME = CardEdit("Отчество"_a, "MNAME", 220);
  eMNAME->SetName("eMNAME");
  AddCardAfterNames();
  eADR = CardEdit("Адрес"_a, "ADDRESS", 240);
  eADR->SetName("eADR");
  eADR->SetWordWrap(true);
  eADR->SetHeight(34);
  FCardY += 14;  // the second line
  CardSection("Удостоверение личности"_a);
  eTDOC = new TDBLookupComboboxEh(this);
  eTDOC->SetName("eTDOC");
  eTDOC->SetStyle(csDropDownEh);
  CardControl("Название"_a, eTDOC, 240);
  BindCardControl(eTDOC, "LTDOC");
  eSDOC = CardEdit("Серия"_a, "SDOC", 100);
  eSDOC->SetName("eSDOC");
  eNDOC = CardEdit("Номер"_a, "NDOC", 100);
  eNDOC->SetName("eNDOC");
  CardNextColumn();
  AddCardItems();

  // Every post of an edit (Ctrl+S, the card's save question, the list shown, a print, the program
  // closed) that another user's saved change overtook asks the operator what to keep.
  TConflictView view;
  view.RecordName = [this] { return EditedRecordName(); };
  view.Show = [this](const TChangedField& changed) { return ShownChange(changed); };
  view.BackToEdit = [this] {
    if (GridShown()) ShowPage(tsCard);
  };
  view.Merged = [this] { Rules()->RecheckMerged(); };
  view.MergeNote = [this] { return Rules()->MergeNote(); };
  BindEditConflictQuestion(dbMain, std::move(view));
}

// ---- Grid columns --------------------------------------------------------------------------------------

TColumnEh* TCustFrame::AddColumn(const char* FieldName, const AnsiString& Caption, int Width, bool Sorting,
                                      bool FooterSum) {
  TColumnEh* c = grdMain->Columns()->Add();
  c->SetFieldName(FieldName);
  c->Title()->SetCaption(Caption);
  c->SetWidth(Width);
  c->Title()->SetTitleButton(Sorting);
  if (FooterSum) c->Footer()->SetValueType(fvtSum);
  return c;
}

void TCustFrame::CreateColumns() {
  AddColumn("RNUM", "Номер реестра"_a, 50, true);
  AddColumn("FIO", "Получатель пособия|ФИО"_a, 281, true);
  AddColumn("ADDRESS", "Получатель пособия|Адрес"_a, 337, false);
  AddColumn("LTDOC", "Удостоверение личности|Тип"_a, 363, false);
  AddColumn("SDOC", "Удостоверение личности|Серия"_a, 92, true);
  AddColumn("NDOC", "Удостоверение личности|Номер"_a, 97, false);
}

TColumnEh* TCustFrame::ColumnOfField(const AnsiString& FieldName) const {
  for (int i = 0; i < grdMain->Columns()->Count(); ++i)
    if (SameText(grdMain->Columns()->Items(i)->FieldName(), FieldName)) return grdMain->Columns()->Items(i);
  return nullptr;
}

// ---- Card layout -----------------------------------------------------------------------------------------

void TCustFrame::CardSection(const AnsiString& Caption) {
  auto* l = new TLabel(this);
  l->SetParent(tsCard);
  l->SetBounds(FCardX, FCardY + 2, kCardColumnWidth - 8, 14);
  l->SetCaption(Caption);
  l->Font()->SetStyle({fsBold});
  FCardY += kCardSectionHeight;
  FCardSection = Caption;
}

void TCustFrame::CardControl(const AnsiString& Label, TWinControl* Control, int Width) {
  FCardItems[Control] = TCardItem{Control, Label, FCardSection};
  if (!Label.empty()) {
    auto* l = new TLabel(this);
    l->SetParent(tsCard);
    l->SetBounds(FCardX + 6, FCardY + 3, kCardLabelWidth - 6, 14);
    l->SetCaption(Label);
  }
  Control->SetParent(tsCard);
  Control->SetBounds(FCardX + kCardLabelWidth, FCardY, std::min(Width, kCardControlWidth), 20);
  FCardY += kCardRowHeight;
  // A list's entries can be longer than the card's column is wide: the list opens as wide as
  // its longest entry, and a chosen text the box cuts shows whole in a tool tip.
  if (auto* combo = dynamic_cast<TDBComboBoxEh*>(Control)) {
    combo->DropDownBox()->SetWidth(-1);
    combo->SetTooltips(true);
  } else if (auto* lookup = dynamic_cast<TDBLookupComboboxEh*>(Control)) {
    lookup->DropDownBox()->SetWidth(-1);
    lookup->SetTooltips(true);
  }
}

TDBEditEh* TCustFrame::CardEdit(const AnsiString& Label, const char* FieldName, int Width, int MaxLength) {
  auto* e = new TDBEditEh(this);
  CardControl(Label, e, Width);
  BindCardControl(e, FieldName);
  if (MaxLength > 0) e->SetMaxLength(MaxLength);
  return e;
}

void TCustFrame::BindCardControl(TWinControl* Control, const char* FieldName) {
  if (auto* l = dynamic_cast<TCustomDBLookupComboboxEh*>(Control)) {
    l->SetDataSource(dsmain);
    l->SetDataField(FieldName);
  } else if (auto* e = dynamic_cast<TCustomDBEditEh*>(Control)) {
    e->SetDataSource(dsmain);
    e->SetDataField(FieldName);
  }
  Control->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { DBEditEh4KeyDown(s, k, sh); };
  const auto item = FCardItems.find(Control);
  FCardFields[UpperCase(FieldName)] =
      item != FCardItems.end() ? item->second : TCardItem{Control, AnsiString(), FCardSection};
}

AnsiString TCustFrame::EditedRecordName() const {
  AnsiString name;
  for (const char* field : {"LNAME", "FNAME", "MNAME"})
    if (TField* f = dbMain->FindField(field)) {
      const AnsiString part = Trim(f->AsString());
      if (!part.empty()) name += (name.empty() ? "" : " ") + part;
    }
  return name;
}

TShownChange TCustFrame::ShownChange(const TChangedField& Changed) const {
  TShownChange shown{Changed.Caption, Changed.Began, Changed.Stored, Changed.Edited};
  // The card's control of the field, or of the lookup field whose key it is (a document kind
  // chosen by its name, stored as its code).
  auto item = FCardFields.find(UpperCase(Changed.FieldName));
  TField* lookup = nullptr;
  for (int i = 0; item == FCardFields.end() && i < dbMain->FieldCount(); ++i) {
    TField* f = dbMain->Fields(i);
    if (f->FieldKind() != fkLookup || !SameText(f->KeyFields(), Changed.FieldName)) continue;
    item = FCardFields.find(UpperCase(f->FieldName()));
    if (item != FCardFields.end()) lookup = f;
  }
  if (item == FCardFields.end()) {
    if (TColumnEh* column = ColumnOfField(Changed.FieldName)) {
      AnsiString title = column->Title()->Caption();
      std::replace(title.begin(), title.end(), '|', ' ');
      shown.Caption = Trim(title);
    }
    return shown;
  }
  const TCardItem& card = item->second;
  int sameLabel = 0;
  for (const auto& [control, other] : FCardItems) sameLabel += other.Label == card.Label;
  shown.Caption = card.Label.empty() ? card.Section
                  : sameLabel > 1    ? card.Label + " (" + card.Section + ")"
                                     : card.Label;
  std::function<AnsiString(const AnsiString&)> text;
  if (auto* combo = dynamic_cast<TCustomDBComboBoxEh*>(card.Control);
      combo && combo->KeyItems()->Count() > 0) {
    text = [combo](const AnsiString& key) {
      const int i = combo->KeyItems()->IndexOf(key);
      return i >= 0 && i < combo->Items()->Count() ? combo->Items()->Get(i) : key;
    };
  } else if (lookup && lookup->LookupDataSet() && lookup->LookupDataSet()->Active()) {
    TField* keyField = dbMain->FindField(Changed.FieldName);
    text = [lookup, keyField](const AnsiString& key) {
      if (Trim(key).empty()) return key;
      Variant k(key);
      if (keyField && (keyField->DataType() == ftSmallint || keyField->DataType() == ftInteger ||
                       keyField->DataType() == ftWord || keyField->DataType() == ftLargeint))
        k = Variant(StrToIntDef(Trim(key), 0));
      const Variant v =
          lookup->LookupDataSet()->Lookup(lookup->LookupKeyFields(), k, lookup->LookupResultField());
      return VarIsNull(v) || VarIsEmpty(v) ? key : AnsiString(v.ToString());
    };
  }
  if (text) {
    shown.Began = text(Changed.Began);
    shown.Stored = text(Changed.Stored);
    shown.Edited = text(Changed.Edited);
  }
  return shown;
}

void TCustFrame::CardNextColumn() {
  FCardX += kCardColumnWidth;
  FCardY = kCardTop;
}

// ---- Docking -------------------------------------------------------------------------------------------

void TCustFrame::DockInto(TWinControl* Page) {
  SetTop(0);
  SetParent(Page);
  SetAlign(alClient);
  AdjustMinSize(tsCard);
  Show();
  if (GridShown())
    FocusIfShowing(grdMain);
  else
    FocusFirstCardControl();
}

void TCustFrame::UndockFrame() {
  Hide();
  dbMain->Close();
  SetParent(nullptr);
}

void TCustFrame::AdjustMinSize(TWinControl* Container) {
  const TSize size = ComputeMinSize(Container);
  const LPARAM packed = static_cast<LPARAM>((static_cast<unsigned>(size.cy) & 0xFFFF) << 16 |
                                            (static_cast<unsigned>(size.cx) & 0xFFFF));
  PostMessage(Handle(), WM_ADJUSTMINSIZE, reinterpret_cast<WPARAM>(Container), packed);
}

void TCustFrame::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_ADJUSTMINSIZE) {
    Constraints()->SetMinWidth(static_cast<int>(Message.LParam & 0xFFFF));
    Constraints()->SetMinHeight(static_cast<int>((Message.LParam >> 16) & 0xFFFF));
    if (OnMinSizeChanged) OnMinSizeChanged(this);
    return;
  }
  if (Message.Msg == CM_CHILDKEY && LoWord(Message.WParam) == VK_TAB && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    // Tab goes round the card's own controls: from the last one to the first, not on to the
    // main window's page tabs, which would take the focus without showing it.
    auto* from = LParamToPtr<TWinControl>(Message.LParam);
    if (from && !GridShown() && tsCard->ContainsControl(from)) {
      if (TWinControl* next = tsCard->FindNextControl(from, GetKeyState(VK_SHIFT) >= 0, true, false))
        FocusIfShowing(next);
      Message.Result = 1;
      return;
    }
  }
  TForm::Dispatch(Message);
}

void TCustFrame::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  Action = caFree;
}

// ---- Pages ----------------------------------------------------------------------------------------------

bool TCustFrame::GridShown() const { return Pgs->ActivePage() == tsGrid; }

void TCustFrame::FocusFirstCardControl() {
  // The card opens on the recipient's surname, the control after eRNUM: most records go into
  // register No 1, and eRNUM is one Shift+Tab or Up away.
  if (!tsCard->IsShowingOnScreen()) return;
  if (TWinControl* first = tsCard->FindNextControl(eRNUM, true, true, false)) FocusIfShowing(first);
}

void TCustFrame::ShowPage(TExTabSheet* page) {
  Pgs->SetActivePage(page);
  if (page == tsCard)
    FocusFirstCardControl();
  else
    FocusIfShowing(grdMain);
}

void TCustFrame::ToggleCard() {
  if (GridShown())
    ShowPage(tsCard);
  else if (AskSaveChanges())
    ShowPage(tsGrid);
  Application->ProcessMessages();
}

bool TCustFrame::AskSaveChanges() {
  if (IsEditing()) {
    if (AskYesNo("Записать изменения?"_a)) {
      try {
        PostRecord();
      } catch (const EAbort&) {
        // The post stopped without a word where the operator chose to: a check's message was
        // shown, or the operator went back to the card rather than decide on a colleague's
        // change. The edit stays, and is what the answer below says.
      }
    } else {
      CancelRecord();
    }
  }
  return !IsEditing();
}

// ---- Records --------------------------------------------------------------------------------------------

void TCustFrame::InsertRecord() {
  ShowPage(tsCard);
  dbMain->Insert();
  FocusFirstCardControl();
  Application->ProcessMessages();
}

void TCustFrame::DeleteRecord() {
  if (AskYesNo("Удалить запись?"_a)) dbMain->Delete();
}

void TCustFrame::InsertCopyOnCard() {
  ShowPage(tsCard);
  InsertCopy();
  FocusFirstCardControl();
  Application->ProcessMessages();
}

void TCustFrame::InsertCopy() { dbMain->Insert(); }

void TCustFrame::PostChanges() {
  if (IsEditing()) PostRecord();
}

void TCustFrame::CancelChanges() {
  if (IsEditing()) CancelRecord();
}

void TCustFrame::PostRecord() {
  if (IsEditing()) dbMain->Post();
}

void TCustFrame::CancelRecord() {
  if (IsEditing()) dbMain->Cancel();
}

void TCustFrame::RereadRegister() {
  // A record in edit is neither posted nor dropped by a walk: the walks start from the list,
  // where nothing is in edit, and one started otherwise reads the rows as they are held.
  if (!dbMain->Active() || IsEditing()) return;
  TReadProgress progress(dbMain, "Чтение реестра"_a, ExtractFileName(dbMain->TableName()));
  dbMain->Refresh();
  if (grdMain->SumList()->Active()) grdMain->SumList()->RecalcAll();
}

void TCustFrame::RestoreViewOrOwe(int RecNo) {
  // Cleared first: a kind's RestoreView rereads the data, which puts back an owed view.
  FViewOwed = false;
  try {
    RestoreView(RecNo);
  } catch (...) {
    FViewOwed = true;
    FOwedRecNo = RecNo;
    throw;
  }
}

void TCustFrame::RestoreOwedView(bool Reread) {
  if (!FViewOwed || !dbMain->Active() || IsEditing()) return;
  // The file is read again first: a share client that lost its server may serve the register
  // only through a new open, which a reread makes.
  if (Reread) dbMain->Refresh();
  RestoreViewOrOwe(FOwedRecNo);
}

void TCustFrame::RefreshData() {
  if (!dbMain->Active() || !GridShown()) return;
  TReadProgress progress(dbMain, "Чтение реестра"_a, ExtractFileName(dbMain->TableName()));
  dbMain->Refresh();
  // The rows an operation that failed part way left shown (one register number of an export)
  // give way to the kind's own view.
  RestoreOwedView(false);
  // Rows another window (or another program) posted change the totals too: the footers are
  // recalculated with the rows.
  if (grdMain->SumList()->Active()) grdMain->SumList()->RecalcAll();
}

void TCustFrame::PackTable() {
  if (!dbMain->Active()) return;
  dbMain->Close();
  // A pack refused (another copy holds the file) or failed leaves the register as it was: the
  // window opens it again before the error is shown.
  try {
    dbMain->PackTable();
  } catch (...) {
    if (!dbMain->Active()) dbMain->Open();
    throw;
  }
  dbMain->Open();
}

bool TCustFrame::IsEditing() const { return dbMain->State() == dsEdit || dbMain->State() == dsInsert; }

bool TCustFrame::IsOpen() const { return dbMain->Active(); }

bool TCustFrame::IsRegisterEmpty() const { return !dbMain->Active() || dbMain->RecordCount() == 0; }

bool TCustFrame::Pasting() const { return FRules && FRules->Pasting(); }

void TCustFrame::GotoRecNo(int RecNo) {
  if (dbMain->Active() && RecNo >= 1 && RecNo <= dbMain->RecordCount()) dbMain->SetRecNo(RecNo);
}

void TCustFrame::ShowRegisterRows(int RegNum, TfrReport* Report, const std::function<void()>& Load) {
  // The register printed is the file as it is now, other copies' records included.
  RereadRegister();
  const int R = dbMain->RecNo();
  dbMain->DisableControls();
  // The kind's filter and order come back before the record, so that the record is the one the
  // operator was on. A view the file does not let come back (it stopped answering) is owed to
  // the next command, and the list works on meanwhile.
  const auto restore = [&] {
    try {
      RestoreViewOrOwe(R);
    } catch (...) {
      dbMain->EnableControls();
      throw;
    }
    dbMain->EnableControls();
  };
  try {
    SetRegFilter(RegNum);
    ReapplySort();
    if (Load) Load();
    ShowTitledReport(Report);
  } catch (...) {
    // The print's own failure is what the operator is told.
    try {
      restore();
    } catch (...) {
    }
    throw;
  }
  restore();
}

void TCustFrame::ShowTitledReport(TfrReport* Report, const std::function<void()>& Released) {
  // A title the report was given here before follows the file the window shows now.
  auto given = FGivenTitles.find(Report);
  if (Report->Title.empty() || (given != FGivenTitles.end() && Report->Title == given->second)) {
    Report->Title = ExtractFileName(FFileName);
    FGivenTitles[Report] = Report->Title;
  }
  ShowRegReport(Report, Released);
}

void TCustFrame::InsertCopyExcept(std::initializer_list<const char*> Skipped) {
  const auto skipped = [&](const AnsiString& name) {
    for (const char* s : Skipped)
      if (SameText(name, s)) return true;
    return false;
  };
  std::vector<std::pair<TField*, AnsiString>> kept;
  if (!IsRegisterEmpty())
    for (TField* f : *dbMain->Fields())
      if (f->FieldKind() == fkData && !skipped(f->FieldName())) kept.emplace_back(f, f->Text());
  dbMain->Insert();
  for (const auto& [f, text] : kept) f->SetText(text);
}

void TCustFrame::BindTableConversion(int Version) {
  TConvertView view;
  view.Version = Version;
  view.ShowStatus = [this](const AnsiString& text) {
    SB->Panels()->Items(1)->SetText(text);
    SB->Repaint();
  };
  dbMain->OnUserConvert = [view](TmDbfTable* sender, TmDbfTable* old, Byte oldVersion) {
    ConvertTable(view, sender, old, oldVersion);
  };
}

void TCustFrame::SetUpFooter() {
  grdMain->SetFooterRowCount(1);
  grdMain->SetFooterColor(clMoneyGreen);
  grdMain->FooterFont()->SetStyle({fsBold});
}

TDBNumberEditEh* TCustFrame::CardCoefEdit(const AnsiString& Label) {
  auto* e = new TDBNumberEditEh(this);
  e->SetName("eRCOEF");
  e->SetMinValue(1.0);
  e->SetMaxValue(2.0);
  e->SetDisplayFormat("0.00");
  e->SetIncrement(0.01);
  CardControl(Label, e, 60);
  BindCardControl(e, "RCOEF");
  return e;
}

TDBNumberEditEh* TCustFrame::CardAmountEdit(const AnsiString& Label, const char* FieldName, int Width) {
  auto* e = new TDBNumberEditEh(this);
  CardControl(Label, e, Width);
  BindCardControl(e, FieldName);
  return e;
}

void TCustFrame::ReportError(bool Logging, const AnsiString& Msg) { FRules->ReportError(Logging, Msg); }

int TCustFrame::CheckAllRecords() {
  FCheckedCount = 0;
  if (!FRules) return 0;
  TReadProgress progress(dbMain, "Проверка реестра"_a, ExtractFileName(dbMain->TableName()));
  const int errors = FRules->CheckAllRecords();
  FCheckedCount = FRules->CheckedCount();
  return errors;
}

void TCustFrame::CopyRecord() {
  if (IsRegisterEmpty()) return;
  RecordClipboard.assign(static_cast<std::size_t>(dbMain->FieldCount()), {});
  for (int i = 0; i < dbMain->FieldCount(); ++i) {
    TField* f = dbMain->Fields(i);
    if (SkippedOnCopy(f->FieldName())) continue;
    RecordClipboard[static_cast<std::size_t>(i)] = {f->FieldName(), f->Text()};
  }
}

void TCustFrame::PasteRecord() {
  if (RecordClipboard.empty() || IsEditing() || !dbMain->Active()) return;
  // The pasted row is posted as the card posts a row: the kind's checks run and the first one
  // that refuses it says why and keeps it out of the file. The row stays unposted on the card
  // with what was pasted, for the operator to complete and save, or to cancel.
  try {
    for (const auto& [name, text] : RecordClipboard) {
      if (name.empty()) continue;
      // Only stored fields: a calculated or lookup field is worked out from them.
      TField* f = dbMain->FindField(name);
      if (!f || f->FieldKind() != fkData) continue;
      if (dbMain->State() != dsInsert) dbMain->Insert();
      f->SetText(text);
    }
    if (IsEditing()) dbMain->Post();
  } catch (...) {
    if (IsEditing()) ShowPage(tsCard);
    throw;
  }
}

// ---- Files ------------------------------------------------------------------------------------------------

namespace {

// Whether the failure is the system refusing a file (missing, held by another program, no room,
// no rights), which the table engine says in the operator's words, as against a file that is no
// register.
bool RefusedBySystem(const std::exception& e) {
  return dynamic_cast<const EOSError*>(&e) || dynamic_cast<const EStreamError*>(&e) ||
         dynamic_cast<const EDBFRefused*>(&e);
}

// The same for the cause nested in a failed conversion.
bool ConversionRefusedBySystem(const std::exception& e) {
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& cause) {
    return RefusedBySystem(cause) || ConversionRefusedBySystem(cause);
  } catch (...) {
  }
  return false;
}

}  // namespace

void TCustFrame::OpenTable(const AnsiString& FileName) {
  try {
    TReadProgress progress(dbMain, "Открытие реестра"_a, ExtractFileName(FileName));
    dbMain->Open();
  } catch (const EAbort&) {
    throw;
  } catch (const EDBFBusy&) {
    throw;  // another copy packs, converts or holds the register: said as it is
  } catch (const std::exception& e) {
    // A refusal says what happened to which file; a file gone since it was chosen is missing,
    // not damaged.
    if (RefusedBySystem(e)) throw;
    if (!FileExists(FileName)) throw Exception(Format("Файл '%s' не найден."_a, FileName));
    const auto* failed = dynamic_cast<const EDBFNotConverted*>(&e);
    // A conversion that failed left the register as it was: its cause follows, after the
    // damage only when the cause is in the file.
    if (failed && ConversionRefusedBySystem(e)) throw Exception(failed->Message());
    AnsiString message = Format("Файл '%s' поврежден или не является dBase файлом."_a, FileName);
    if (failed) message += "\n" + failed->Message();
    throw Exception(message);
  }
  FFileName = FileName;
  ShowRegPeriod(FileName);
  ShowStatus();
}

void TCustFrame::OpenRegister(const AnsiString& FileName) {
  FViewOwed = false;
  dbMain->Close();
  dbMain->SetTableName(FileName);
  if (FRules) FRules->SetFileName(FileName);
  OpenTable(FileName);
}

void TCustFrame::CreateRegister(const AnsiString& FileName, dbf::TRemaking* anew) {
  FViewOwed = false;
  dbMain->Close();
  dbMain->SetTableName(FileName);
  if (FRules) FRules->SetFileName(FileName);
  dbMain->CreateTable("", anew);
  OpenTable(FileName);
}

// ---- Period, filter, order --------------------------------------------------------------------------------

int TCustFrame::RegMonth() const { return StrToIntDef(Copy(ExtractFileName(FFileName), 8, 2), 0); }

int TCustFrame::RegYear() const { return 2000 + StrToIntDef(Copy(ExtractFileName(FFileName), 6, 2), 0); }

void TCustFrame::ShowRegPeriod(const AnsiString& FileName) {
  const AnsiString name = ExtractFileName(FileName);
  if (name.size() < 9) return;
  const int month = StrToIntDef(Copy(name, 8, 2), 0);
  const int year = 2000 + StrToIntDef(Copy(name, 6, 2), 0);
  if (month < 1 || month > 12) return;
  AnsiString text = Format("%s: %s, %d", name, MonthName(month), year);
  const AnsiString hint = PeriodHint();
  if (!hint.empty()) text += "  " + hint;
  SB->Panels()->Items(1)->SetText(text);
  SB->Panels()->Items(1)->SetWidth(std::max(80, SB->Width() - 80));
}

void TCustFrame::ShowStatus() {
  if (!dbMain->Active()) {
    SB->Panels()->Items(0)->SetText("");
    return;
  }
  SB->Panels()->Items(0)->SetText(Format("%d:%d", dbMain->RecNo(), dbMain->RecordCount()));
}

void TCustFrame::SetRegFilter(int RegNum) {
  RegNumFilter = RegNum;
  dbMain->OnFilterRecord = [this](TDataSet* ds, bool& accept) { FilterByRegNum(ds, accept); };
  dbMain->SetFiltered(true);
  dbMain->First();
}

void TCustFrame::FilterByRegNum(TDataSet*, bool& Accept) {
  Accept = FRules->BaseFields().RNUM->AsInteger() == RegNumFilter;
}

namespace {

// The field a column sorts by: a lookup column by its key field.
TField* SortFieldOf(TDataSet* ds, TColumnEh* column) {
  TField* f = column->Field();
  if (f && f->FieldKind() == fkLookup) f = ds->FindField(f->KeyFields());
  return f;
}

// One marker at a time: every column but `keep` loses its marker.
void ClearOtherMarkers(TDBGridEh* grid, TColumnEh* keep) {
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (grid->Columns()->Items(i) != keep) grid->Columns()->Items(i)->Title()->SetSortMarker(smNoneEh);
}

}  // namespace

void TCustFrame::SortByFIO() {
  TColumnEh* column = ColumnOfField("FIO");
  if (!column || !dbMain->Active()) return;
  ClearOtherMarkers(grdMain, column);
  column->Title()->SetSortMarker(smUpEh);
  dbMain->SortByField(column->Field(), false);
}

void TCustFrame::ReapplySort() {
  if (!dbMain->Active()) return;
  for (int i = 0; i < grdMain->Columns()->Count(); ++i) {
    TColumnEh* column = grdMain->Columns()->Items(i);
    const TSortMarkerEh marker = column->Title()->SortMarker();
    if (marker == smNoneEh) continue;
    TField* f = SortFieldOf(dbMain, column);
    if (!f) continue;
    dbMain->SortByField(f, marker == smDownEh);
    return;
  }
}

void TCustFrame::grdMainTitleBtnClick(TObject*, int, TColumnEh* Column) {
  if (!Column || !dbMain->Active()) return;
  TField* f = SortFieldOf(dbMain, Column);
  if (!f) return;
  SetBusy(true);
  try {
    ClearOtherMarkers(grdMain, Column);
    switch (Column->Title()->SortMarker()) {
      case smNoneEh:
        dbMain->SortByField(f, false);
        Column->Title()->SetSortMarker(smUpEh);
        break;
      case smUpEh:
        dbMain->SortByField(f, true);
        Column->Title()->SetSortMarker(smDownEh);
        break;
      case smDownEh:
        dbMain->SortByField(nullptr, false);
        Column->Title()->SetSortMarker(smNoneEh);
        break;
    }
  } catch (...) {
    SetBusy(false);
    throw;
  }
  SetBusy(false);
}

// ---- Handlers -----------------------------------------------------------------------------------------------

void TCustFrame::grdMainDblClick(TObject*) {
  if (!IsRegisterEmpty()) ToggleCard();
}

void TCustFrame::grdMainKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (!Shift.Contains(ssShift) || grdMain->EditorIsShowing()) return;
  const int col = grdMain->SelectedIndex();
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT: {
      const TDBGridOptions options = grdMain->Options();
      if (col < 0 || col >= grdMain->Columns()->Count() || !options.Contains(dgColumnResize) ||
          options.Contains(dgRowSelect))
        break;
      TColumnEh* c = grdMain->Columns()->Items(col);
      const int step = Shift.Contains(ssCtrl) ? 1 : 4;
      c->SetWidth(c->Width() + (Key == VK_LEFT ? -step : step));
      break;
    }
    case VK_UP: {
      const int lines = grdMain->RowLines() == 2 ? 0 : grdMain->RowLines() - 1;
      if (lines >= 0) grdMain->SetRowLines(lines);
      break;
    }
    case VK_DOWN:
      grdMain->SetRowLines(grdMain->RowLines() == 0 ? 2 : grdMain->RowLines() + 1);
      break;
    default:
      return;
  }
  Key = 0;
}

void TCustFrame::DBEditEh4KeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  if (Key != VK_RETURN && Key != VK_DOWN && Key != VK_UP) return;
  auto* current = dynamic_cast<TWinControl*>(Sender);
  if (!current) return;
  // Alt+Down and Alt+Up open and close an edit's list; while a list is open the arrows move in
  // it and Enter takes its row: the keys stay with the edit.
  if (Shift.Contains(ssAlt)) return;
  if (auto* edit = dynamic_cast<TCustomDBEditEh*>(current); edit && edit->DroppedDown()) return;
  if (TWinControl* next = tsCard->FindNextControl(current, Key != VK_UP, true, false)) FocusIfShowing(next);
  Key = 0;
}

void TCustFrame::ENRECEditButtons0Click(TObject*) {
  const int N = StrToInt(Trim(ENREC->Text()));
  if (!dbMain->Active() || N < 1 || N > dbMain->RecordCount()) return;
  dbMain->SetRecNo(N);
  ShowStatus();
  FocusIfShowing(grdMain);
}

void TCustFrame::EFIOEditButtons0Click(TObject*) {
  const AnsiString T = AnsiUpperCase(Trim(EFIO->Text()));
  if (T.empty() || !dbMain->Active()) return;
  SortByFIO();
  dbMain->FindByField("FIO", T, 3);
  ShowStatus();
  FocusIfShowing(grdMain);
}

void TCustFrame::SBDblClick(TObject*) { Prec->SetVisible(!Prec->Visible()); }

// The main window walks the action lists of every register window it owns for a short cut, the
// hidden ones too: only the window on the active page (its list on the screen) may take it.
bool TCustFrame::ListOnScreen() const { return Showing() && GridShown(); }

void TCustFrame::acCopyUpdate(TObject*) { acCopy->SetEnabled(!IsRegisterEmpty() && ListOnScreen()); }

void TCustFrame::acPasteUpdate(TObject*) { acPaste->SetEnabled(!RecordClipboard.empty() && ListOnScreen()); }

void TCustFrame::SetBusy(bool busy) {
  FBusy += busy ? 1 : -1;
  if (FBusy < 0) FBusy = 0;
  Screen->SetCursor(FBusy > 0 ? crHourGlass : crDefault);
}

// ---- Report variables, logical control, act -------------------------------------------------------------

TRegVarContext TCustFrame::VarContext() const {
  TRegVarContext c;
  c.RegNumFilter = RegNumFilter;
  c.Settings = DM;
  c.FileName = dbMain->TableName().empty() ? FFileName : dbMain->TableName();
  c.Table = dbMain;
  // The act of an export names the archive it made; a logical control's error list names the
  // register checked, whatever archive an export made before.
  c.ActFile = FCheckingOnly ? nullptr : &ActFile;
  c.ErrCount = FErrCount;
  c.CheckedCount = FCheckedCount;
  c.ExportCount = FExportCount;
  c.ActMD5 = FActMD5;
  if (DlgParam) {
    c.ActNumber = DlgParam->ActNumber();
    c.ActDate = DlgParam->ActDate();
  }
  return c;
}

void TCustFrame::frRptGetValue(const AnsiString& ParName, Variant& ParValue) {
  ::frRptGetValue(VarContext(), ParName, ParValue);
}

AnsiString TCustFrame::ActTemplate() const {
  return ProgramDir() + (GetFrameType() == 1 ? "template/act.frf" : "template/act1.frf");
}

namespace {

// Loads an act's template. A template the disk refuses raises (naming it) and nothing of it is
// printed; one that went missing since it was checked is said to be missing rather than leaving
// the template loaded before to be printed. A damaged template has shown its box and prints what
// it holds.
void LoadActTemplate(TfrReport* Report, const AnsiString& Template) {
  if (!Report->LoadFromFile(Template)) CheckTemplate(Template);
}

}  // namespace

void TCustFrame::LogicalControl() {
  const AnsiString Template = ProgramDir() + "template/act.frf";
  CheckTemplate(Template);
  // The rows checked are the file's as they are now, other copies' records included, read once
  // for the list and the checks.
  {
    TOneReading reading(dbMain);
    RereadRegister();
    FErrCount = CheckAllRecords();
  }
  LoadActTemplate(frAcct, Template);
  // The act's page goes: what is previewed is the error list.
  if (frAcct->Pages().Count() > 0) frAcct->Pages().Delete(0);
  FCheckingOnly = true;
  try {
    ShowTitledReport(frAcct, [] { ReleaseErrorList(); });
  } catch (...) {
    FCheckingOnly = false;
    throw;
  }
  FCheckingOnly = false;
}

void TCustFrame::PrintAct(const std::function<void()>& Checked) {
  const AnsiString Template = ActTemplate();
  CheckTemplate(Template);
  FErrCount = CheckAllRecords();
  if (Checked) Checked();
  LoadActTemplate(frAcct, Template);
  // Without errors the act is printed alone.
  if (FErrCount == 0 && frAcct->Pages().Count() > 1) frAcct->Pages().Delete(1);
  ShowTitledReport(frAcct, [] { ReleaseErrorList(); });
}

// ---- Export ---------------------------------------------------------------------------------------------------

void TCustFrame::EndExport(int RecNo) {
  // A view that cannot be restored (the register cannot be read just now) still leaves the
  // controls working, and is put back by the next command.
  try {
    RestoreViewOrOwe(RecNo);
  } catch (...) {
    dbMain->EnableControls();
    throw;
  }
  dbMain->EnableControls();
}

int TCustFrame::ExportRegister(AnsiString&, int) { return 0; }

void TCustFrame::PackToArchive(const AnsiString& Source, const AnsiString& Archive) {
  MakeArchive(Source, Archive, ActFile);
  if (!dbMain->Active()) dbMain->Open();
}

void TCustFrame::ExportToDiskette() {
  int R = dbMain->RecNo();
  FExportCount = 0;
  if (!DlgParam || !DlgParam->Execute()) return;
  const int regNum = DlgParam->RegNum();
  const AnsiString Tmp = ProgramDir() + "tmp/";
  if (!DirectoryExists(Tmp) && !CreateDir(Tmp)) throw Exception(Format("Ошибка создания каталога '%s'"_a, Tmp));

  // The archives' folder beside the program, made when missing as "tmp" is: the save dialog
  // opens in it (where it cannot be made, the dialog starts in the program's folder).
  const AnsiString Out = ProgramDir() + "OUT";
  if (!DirectoryExists(Out)) CreateDir(Out);
  SDlg->SetInitialDir(Out);
  SDlg->SetFilterIndex(1);
  SDlg->SetDefaultExt("rar");
  SDlg->SetFilter(ExportFilter());
  TOpenOptions options = SDlg->Options();
  options << ofOverwritePrompt << ofCreatePrompt;
  SDlg->SetOptions(options);
  RegNumFilter = regNum;
  const AnsiString proposed = ProposedArchiveName(FFileName, regNum);
  SDlg->SetFileName(proposed);
  if (!SDlg->Execute()) return;

  // The export's last step, whatever happens before it: the list's view and current record, its
  // controls and the cursor come back, even when restoring the view fails, which is then
  // reported.
  const auto finish = [&] {
    try {
      EndExport(R);
    } catch (...) {
      dbMain->EnableControls();
      SetBusy(false);
      throw;
    }
    dbMain->EnableControls();
    SetBusy(false);
  };
  // What is handed over is the file as it is now: the records other copies posted (or deleted)
  // since this list was read are read in before the rows are written, and the act counts them.
  // The list comes back on the same record, wherever the new rows put it. The rows are read once
  // for the copy and the act's checks (a register on a share is not fetched again for each
  // walk). A long reading shows its progress until the archive is made (the act has its own).
  std::optional<TOneReading> reading(std::in_place, dbMain);
  std::optional<TReadProgress> progress(std::in_place, dbMain, "Экспорт реестра"_a, ExtractFileName(FFileName));
  RereadRegister();
  R = dbMain->RecNo();
  dbMain->DisableControls();
  try {
    AnsiString Staging = Tmp + ChangeFileExt(proposed, ".dbf");
    SetBusy(true);
    Application->ProcessMessages();
    FExportCount = ExportRegister(Staging, regNum);
    PackToArchive(Staging, SDlg->FileName());
    progress.reset();
    // The archive is in place and stays: an act that cannot be printed says where the archive is
    // and why the act is missing.
    try {
      PrintAct([&] { reading.reset(); });
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      throw Exception(Format("Архив '%s' создан, но акт передачи не напечатан.\n%s"_a,
                             ExtractFilePath(SDlg->FileName()) + ActFile.Name, e.Message()));
    }
  } catch (...) {
    // The export's own failure is what the operator is told.
    try {
      finish();
    } catch (...) {
    }
    throw;
  }
  finish();
}
