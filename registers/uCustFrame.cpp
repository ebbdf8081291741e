#include "registers/uCustFrame.h"

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "registers/CommVCL.h"
#include "registers/uDM.h"
#include "storage/mtdbf.h"

namespace {

// The column of a record field in a new register file.
struct TFieldSpec {
  const char* Name;
  enum { Text, Small, Float } Kind;
  int Size;            // text fields
  const char* Origin;  // numeric fields: width.decimals
};
constexpr TFieldSpec kFields[] = {
    {"LNAME", TFieldSpec::Text, 40, ""},   {"FNAME", TFieldSpec::Text, 40, ""},
    {"MNAME", TFieldSpec::Text, 40, ""},   {"ADDRESS", TFieldSpec::Text, 128, ""},
    {"TDOC", TFieldSpec::Small, 0, "2.0"}, {"NDOC", TFieldSpec::Text, 10, ""},
    {"SDOC", TFieldSpec::Text, 10, ""},    {"SUM", TFieldSpec::Float, 0, "18.2"},
    {"RSUM", TFieldSpec::Float, 0, "18.2"}, {"RCOEF", TFieldSpec::Float, 0, "4.2"},
    {"RNUM", TFieldSpec::Small, 0, "1.0"},
};

// The passport of the Russian Federation among the identity documents.
constexpr int kDefaultDocType = 14;

// Gives the control the focus when it can take it now (its window shows on the screen).
void FocusIfShowing(TWinControl* control) {
  if (control->IsShowingOnScreen() && control->CanFocus()) control->SetFocus();
}

TLabel* AddLabel(TWinControl* parent, int left, int top, const AnsiString& caption, bool bold = false) {
  auto* l = new TLabel(parent->Owner());
  l->SetParent(parent);
  l->SetBounds(left, top, 120, 16);
  l->SetCaption(caption);
  if (bold) l->Font()->SetStyle({fsBold});
  return l;
}

TEdit* AddEdit(TWinControl* parent, const char* name, int left, int top, int width, int maxLength) {
  auto* e = new TEdit(parent->Owner());
  e->SetName(name);
  e->SetParent(parent);
  e->SetBounds(left, top, width, 21);
  e->SetMaxLength(maxLength);
  return e;
}

}  // namespace

TCustFrame::TCustFrame(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  SetBorderIcons({});
  SetClientSize(519, 437);
  SetColor(clBtnFace);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  dbMain = new TmDbfTable(this);
  dbMain->SetName("dbMain");
  dbMain->SetAutoConvert(false);
  dbMain->SetExclusive(false);
  AddFields();
  dbMain->AfterOpen = [this](TDataSet*) {
    dbMain->First();
    FillList();
  };
  dbMain->AfterClose = [this](TDataSet*) { FillList(); };
  dbMain->AfterScroll = [this](TDataSet*) {
    if (FFilling) return;
    ShowStatus();
    if (grdMain->ItemIndex() != dbMain->RecNo() - 1) grdMain->SetItemIndex(dbMain->RecNo() - 1);
    if (CardShown() && !IsEditing()) LoadCard();
  };
  dbMain->AfterPost = [this](TDataSet*) { FillList(); };
  dbMain->AfterDelete = [this](TDataSet*) { FillList(); };
  dbMain->AfterRefresh = [this](TDataSet*) { FillList(); };
  dbMain->AfterCancel = [this](TDataSet*) { LoadCard(); };
  dbMain->OnNewRecord = [this](TDataSet*) {
    dbMain->FieldByName("TDOC")->SetAsInteger(kDefaultDocType);
    TField* rcoef = dbMain->FieldByName("RCOEF");
    rcoef->SetAsFloat(1.0);
    if (DM) rcoef->SetText(DM->GetCfgValue("RCOEF"));
    dbMain->FieldByName("RNUM")->SetAsInteger(1);
  };

  Pgs = new TExPageControl(this);
  Pgs->SetName("Pgs");
  Pgs->SetParent(this);
  Pgs->SetAlign(alClient);
  Pgs->SetTabStop(false);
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
  grdMain = new TListBox(this);
  grdMain->SetName("grdMain");
  grdMain->SetParent(tsGrid);
  grdMain->SetAlign(alClient);
  grdMain->SetBorderStyle(bsNone);
  grdMain->OnClick = [this](TObject*) {
    const int row = grdMain->ItemIndex();
    if (row >= 0 && dbMain->Active() && row + 1 != dbMain->RecNo()) dbMain->SetRecNo(row + 1);
  };
  grdMain->OnDblClick = [this](TObject*) {
    if (!IsRegisterEmpty()) ToggleCard();
  };

  AddLabel(tsCard, 8, 8, "Получатель пособия"_a, true);
  AddLabel(tsCard, 8, 36, "Фамилия"_a);
  eFNAME = AddEdit(tsCard, "eFNAME", 130, 32, 250, 40);
  AddLabel(tsCard, 8, 62, "Имя"_a);
  eNAME = AddEdit(tsCard, "eNAME", 130, 58, 250, 40);
  AddLabel(tsCard, 8, 88, "Отчество"_a);
  eMNAME = AddEdit(tsCard, "eMNAME", 130, 84, 250, 40);
  AddLabel(tsCard, 8, 114, "Адрес"_a);
  eADR = AddEdit(tsCard, "eADR", 130, 110, 370, 128);
  AddLabel(tsCard, 8, 146, "Удостоверение личности"_a, true);
  AddLabel(tsCard, 8, 174, "Серия"_a);
  eSDOC = AddEdit(tsCard, "eSDOC", 130, 170, 100, 10);
  AddLabel(tsCard, 8, 200, "Номер"_a);
  eNDOC = AddEdit(tsCard, "eNDOC", 130, 196, 100, 10);
  const std::array<std::pair<TEdit*, const char*>, 6> bound = {
      {{eFNAME, "LNAME"}, {eNAME, "FNAME"}, {eMNAME, "MNAME"}, {eADR, "ADDRESS"}, {eSDOC, "SDOC"}, {eNDOC, "NDOC"}}};
  for (const auto& [edit, field] : bound) {
    TEdit* e = edit;
    const char* f = field;
    e->OnChange = [this, e, f](TObject*) { CardEdited(e, f); };
  }

  Pgs->SetActivePage(tsGrid);
  OnCloseQuery = [this](TObject*, bool& CanClose) { CanClose = AskSaveChanges(); };
}

TCustFrame::~TCustFrame() {
  if (dbMain) {
    dbMain->AfterClose = nullptr;
    dbMain->Close();
  }
  DestroyComponents();
}

void TCustFrame::AddFields() {
  for (const TFieldSpec& s : kFields) {
    TField* f = nullptr;
    switch (s.Kind) {
      case TFieldSpec::Text:
        f = new TStringField(this);
        f->SetSize(s.Size);
        break;
      case TFieldSpec::Small:
        f = new TSmallintField(this);
        break;
      case TFieldSpec::Float:
        f = new TFloatField(this);
        static_cast<TFloatField*>(f)->SetDisplayFormat("0.00");
        break;
    }
    f->SetName(AnsiString("dbMain") + s.Name);
    f->SetFieldName(s.Name);
    f->SetOrigin(s.Origin);
    f->SetDataSet(dbMain);
  }
}

// ---- Docking -------------------------------------------------------------------------------------------

void TCustFrame::DockInto(TWinControl* Page) {
  SetTop(0);
  SetParent(Page);
  SetAlign(alClient);
  Show();
  FocusIfShowing(grdMain);
}

void TCustFrame::UndockFrame() {
  Hide();
  dbMain->Close();
  SetParent(nullptr);
}

// ---- Pages ------------------------------------------------------------------------------------------

bool TCustFrame::GridShown() const { return Pgs->ActivePage() == tsGrid; }

void TCustFrame::ShowPage(TExTabSheet* page) {
  Pgs->SetActivePage(page);
  if (page == tsCard) {
    LoadCard();
    FocusIfShowing(eFNAME);
  } else {
    FocusIfShowing(grdMain);
  }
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
    if (AskYesNo("Записать изменения?"_a))
      PostRecord();
    else
      CancelRecord();
  }
  return !IsEditing();
}

void TCustFrame::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  Action = caFree;
}

// ---- Records ----------------------------------------------------------------------------------------

void TCustFrame::InsertRecord() {
  ShowPage(tsCard);
  dbMain->Insert();
  LoadCard();
  Application->ProcessMessages();
}

void TCustFrame::DeleteRecord() {
  if (AskYesNo("Удалить запись?"_a)) dbMain->Delete();
}

void TCustFrame::InsertCopyOnCard() {
  ShowPage(tsCard);
  InsertCopy();
  LoadCard();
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

void TCustFrame::RefreshData() {
  if (dbMain->Active() && GridShown()) dbMain->Refresh();
}

void TCustFrame::PackTable() {
  if (!dbMain->Active()) return;
  dbMain->Close();
  dbMain->PackTable();
  dbMain->Open();
}

bool TCustFrame::IsEditing() const { return dbMain->State() == dsEdit || dbMain->State() == dsInsert; }

bool TCustFrame::IsOpen() const { return dbMain->Active(); }

bool TCustFrame::IsRegisterEmpty() const { return !dbMain->Active() || dbMain->RecordCount() == 0; }

// ---- Files ------------------------------------------------------------------------------------------------

void TCustFrame::OpenTable(const AnsiString& FileName) {
  try {
    dbMain->Open();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    throw Exception(Format("Файл '%s' поврежден или не является dBase файлом."_a, FileName));
  }
  FFileName = FileName;
  ShowRegPeriod(FileName);
}

void TCustFrame::OpenRegister(const AnsiString& FileName) {
  dbMain->Close();
  dbMain->SetTableName(FileName);
  OpenTable(FileName);
}

void TCustFrame::CreateRegister(const AnsiString& FileName) {
  dbMain->Close();
  dbMain->SetTableName(FileName);
  dbMain->CreateTable();
  OpenTable(FileName);
}

// ---- The list, the card and the status --------------------------------------------------------------------

void TCustFrame::FillList() {
  TStringList rows;
  if (dbMain->Active() && !IsEditing()) {
    FFilling = true;
    const int current = dbMain->RecNo();
    try {
      for (dbMain->First(); !dbMain->Eof(); dbMain->Next()) {
        const AnsiString fio = Trim(dbMain->FieldByName("LNAME")->AsString() + " " +
                                    dbMain->FieldByName("FNAME")->AsString() + " " +
                                    dbMain->FieldByName("MNAME")->AsString());
        const AnsiString address = Trim(dbMain->FieldByName("ADDRESS")->AsString());
        rows.Add(Format("%d. %s", dbMain->RecNo(), fio) + (address.empty() ? AnsiString() : ", " + address));
      }
      if (current > 0 && current <= dbMain->RecordCount()) dbMain->SetRecNo(current);
    } catch (...) {
      FFilling = false;
      throw;
    }
    FFilling = false;
  }
  grdMain->Items()->Assign(&rows);
  if (dbMain->Active() && dbMain->RecordCount() > 0) grdMain->SetItemIndex(dbMain->RecNo() - 1);
  ShowStatus();
}

void TCustFrame::LoadCard() {
  FLoadingCard = true;
  const bool rows = dbMain->Active() && (IsEditing() || dbMain->RecordCount() > 0);
  const auto text = [&](const char* name) { return rows ? dbMain->FieldByName(name)->AsString() : AnsiString(); };
  eFNAME->SetText(text("LNAME"));
  eNAME->SetText(text("FNAME"));
  eMNAME->SetText(text("MNAME"));
  eADR->SetText(text("ADDRESS"));
  eSDOC->SetText(text("SDOC"));
  eNDOC->SetText(text("NDOC"));
  FLoadingCard = false;
}

void TCustFrame::CardEdited(TEdit* edit, const char* fieldName) {
  if (FLoadingCard || !dbMain->Active()) return;
  if (!IsEditing()) {
    if (dbMain->RecordCount() == 0) return;
    dbMain->Edit();
  }
  dbMain->FieldByName(fieldName)->SetAsString(edit->Text());
}

void TCustFrame::ShowStatus() {
  if (!dbMain->Active()) {
    SB->Panels()->Items(0)->SetText("");
    return;
  }
  SB->Panels()->Items(0)->SetText(Format("%d:%d", dbMain->RecNo(), dbMain->RecordCount()));
}

void TCustFrame::ShowRegPeriod(const AnsiString& FileName) {
  // Characters 6-7 of the name are the year less 2000, 8-9 the month.
  const AnsiString name = ExtractFileName(FileName);
  if (name.size() < 9) return;
  const int month = StrToIntDef(name.substr(7, 2), 0);
  const int year = 2000 + StrToIntDef(name.substr(5, 2), 0);
  if (month < 1 || month > 12) return;
  SB->Panels()->Items(1)->SetText(Format("%s: %s, %d", name, MonthName(month), year));
  SB->Panels()->Items(1)->SetWidth(std::max(80, SB->Width() - 80));
}
