#include "registers/uCfgDlg.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "framework/ui/WinConsts.h"
#include "registers/CommVCL.h"
#include "registers/uDM.h"
#include "registers/uEditConflict.h"
#include "storage/mtdbf.h"

namespace {

constexpr int kLabelLeft = 8;
constexpr int kEditLeft = 150;
// Eight rows fit the page of the dialog's designed size (392 x 272) whole.
constexpr int kRowHeight = 23;

bool IsIndexTableEditing() {
  return DM && DM->mInd->Active() && (DM->mInd->State() == dsEdit || DM->mInd->State() == dsInsert);
}

}  // namespace

// ---- The dialog ------------------------------------------------------------------------------------------

TEdit* TDlgCfg::AddEdit(TWinControl* page, const char* name, const AnsiString& label, int top, int maxLength) {
  auto* l = new TLabel(this);
  l->SetParent(page);
  l->SetBounds(kLabelLeft, top + 4, kEditLeft - kLabelLeft - 4, 16);
  l->SetCaption(label);
  auto* e = new TEdit(this);
  e->SetName(name);
  e->SetParent(page);
  e->SetBounds(kEditLeft, top, 224, 21);
  e->SetMaxLength(maxLength);
  FEdits.push_back(e);
  return e;
}

TDlgCfg::TDlgCfg(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Конфигурация"_a);
  SetBorderStyle(bsToolWindow);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(392, 272);

  pnlButtons = new TPanel(this);
  pnlButtons->SetParent(this);
  pnlButtons->SetAlign(alBottom);
  pnlButtons->SetHeight(41);
  pnlButtons->SetBevelOuter(bvNone);
  const auto addButton = [this](const char* name, int left, const AnsiString& caption, TNotifyEvent onClick) {
    auto* b = new TButton(this);
    b->SetName(name);
    b->SetParent(pnlButtons);
    b->SetBounds(left, 8, 80, 25);
    b->SetCaption(caption);
    b->OnClick = std::move(onClick);
    return b;
  };
  savecfg = addButton("savecfg", 214, "Сохранить"_a, [this](TObject* s) { savecfgClick(s); });
  savecfg->SetDefault(true);
  cancelcfg = addButton("cancelcfg", 302, "Закрыть"_a, [this](TObject* s) { cancelcfgClick(s); });
  cancelcfg->SetCancel(true);

  pgs = new TExPageControl(this);
  pgs->SetName("pgs");
  pgs->SetParent(this);
  pgs->SetAlign(alClient);
  const auto addPage = [this](const char* name, const AnsiString& caption) {
    auto* ts = new TExTabSheet(this);
    ts->SetName(name);
    ts->SetCaption(caption);
    ts->SetPageControl(pgs);
    return ts;
  };
  tsLpu = addPage("tsLpu", "Реквизиты органа соц. защиты"_a);
  tsFin = addPage("tsFin", "Реквизиты КЕВ"_a);
  tsIndex = addPage("tsIndex", "Индексация"_a);

  int top = 6;
  const auto next = [&top] { return std::exchange(top, top + kRowHeight); };
  e_INN = AddEdit(tsLpu, "e_INN", "ИНН:"_a, next(), 12);
  e_NAME = AddEdit(tsLpu, "e_NAME", "Название:"_a, next(), 200);
  e_BOSS = AddEdit(tsLpu, "e_BOSS", "Руководитель:"_a, next(), 40);
  e_Buh = AddEdit(tsLpu, "e_Buh", "Глав. бух.:"_a, next(), 40);
  e_Isp = AddEdit(tsLpu, "e_Isp", "Исполнитель:"_a, next(), 40);
  e_TEL = AddEdit(tsLpu, "e_TEL", "Телефон:"_a, next(), 40);
  {
    const int top = next();
    auto* l = new TLabel(this);
    l->SetParent(tsLpu);
    l->SetBounds(kLabelLeft, top + 4, kEditLeft - kLabelLeft - 4, 16);
    l->SetCaption("Районный коэффициент:"_a);
    e_RCOEF = new TDBNumberEditEh(this);
    e_RCOEF->SetName("e_RCOEF");
    e_RCOEF->SetParent(tsLpu);
    e_RCOEF->SetBounds(kEditLeft, top, 60, 21);
    e_RCOEF->SetDisplayFormat("0.00");
    e_RCOEF->SetMinValue(1.0);
    e_RCOEF->SetMaxValue(2.0);
    FEdits.push_back(e_RCOEF);
  }
  top = 6;
  e_FINN = AddEdit(tsFin, "e_FINN", "ИНН:"_a, next(), 12);
  e_FKPP = AddEdit(tsFin, "e_FKPP", "КПП:"_a, next(), 9);
  e_FNAME = AddEdit(tsFin, "e_FNAME", "Название:"_a, next(), 200);
  e_FADRES = AddEdit(tsFin, "e_FADRES", "Адрес:"_a, next(), 200);
  E_FACC = AddEdit(tsFin, "E_FACC", "Расч. счет:"_a, next(), 20);
  e_FBNAME = AddEdit(tsFin, "e_FBNAME", "Наименование банка:"_a, next(), 200);
  e_FBIC = AddEdit(tsFin, "e_FBIC", "БИК:"_a, next(), 10);
  e_FKACC = AddEdit(tsFin, "e_FKACC", "К. сч.:"_a, next(), 20);

  dsmi = new TDataSource(this);
  dsmi->SetName("dsmi");
  if (DM) dsmi->SetDataSet(DM->mInd);
  // The grid's own editing: a row is posted when the grid leaves it, Escape reverts the cell and
  // then drops the row, Ctrl+Del asks before deleting (dgConfirmDelete), Down on the last row
  // appends one.
  DBGridEh1 = new TDBGridEh(this);
  DBGridEh1->SetName("DBGridEh1");
  DBGridEh1->SetParent(tsIndex);
  DBGridEh1->SetAlign(alClient);
  DBGridEh1->SetDataSource(dsmi);
  const auto addColumn = [this](const char* field, const AnsiString& title, int width) {
    TColumnEh* c = DBGridEh1->Columns()->Add();
    c->SetFieldName(field);
    c->Title()->SetCaption(title);
    c->Title()->SetAlignment(taCenter);
    c->SetWidth(width);
  };
  addColumn("DATEN", "Дата"_a, 100);
  addColumn("SUMMA", "Базовая сумма"_a, 98);
  addColumn("PROCI", "% инд."_a, 82);
  // A row another user changed and saved while it was edited here is asked about at its post.
  if (DM) {
    TConflictView view;
    view.OnCard = false;
    view.RecordName = [] { return DM->mIndDATEN->AsString(); };
    view.Show = [this](const TChangedField& changed) {
      TShownChange shown{changed.Caption, changed.Began, changed.Stored, changed.Edited};
      for (int i = 0; i < DBGridEh1->Columns()->Count(); ++i)
        if (SameText(DBGridEh1->Columns()->Items(i)->FieldName(), changed.FieldName))
          shown.Caption = DBGridEh1->Columns()->Items(i)->Title()->Caption();
      return shown;
    };
    view.BackToEdit = [this] { pgs->SetActivePage(tsIndex); };
    BindEditConflictQuestion(DM->mInd, std::move(view));
  }

  // The dialog opens ready for typing the first detail of the reporting body; Tab goes through
  // the pages' edits before the buttons.
  pgs->SetTabOrder(0);
  OnShow = [this](TObject*) { SetActiveControl(e_INN); };
}

TDlgCfg::~TDlgCfg() {
  if (DM) DM->mInd->OnPostError = nullptr;
  DestroyComponents();
}

AnsiString TDlgCfg::KeyOf(const TCustomEdit* edit) { return UpperCase(edit->Name().substr(2, 10)); }

void TDlgCfg::LoadEdits() {
  for (TCustomEdit* e : FEdits)
    if (e != e_RCOEF) e->SetText(DM ? DM->GetCfgValue(KeyOf(e)) : AnsiString());
  // The regional coefficient is a number within the box's bounds: a setting that is missing, no
  // number or outside 1.00 to 2.00 shows the lowest allowed value, which «Сохранить» then writes.
  double rcoef = 0;
  AnsiString text = Trim(DM ? DM->GetCfgValue(KeyOf(e_RCOEF)) : AnsiString());
  std::replace(text.begin(), text.end(), ',', '.');
  if (text.empty() || !TryStrToFloat(text, rcoef) || !(rcoef >= e_RCOEF->MinValue() && rcoef <= e_RCOEF->MaxValue()))
    rcoef = e_RCOEF->MinValue();
  e_RCOEF->SetValue(rcoef);
}

AnsiString TDlgCfg::CfgText(TCustomEdit* e) const {
  if (e != e_RCOEF) return e->Text();
  // The value, not the text: while the edit has the focus its text is what was typed ("5"
  // saved by Enter), the value is already held within 1.00 to 2.00. Emptied, the edit gives
  // the lowest coefficient, so the setting never goes empty.
  const Variant v = e_RCOEF->Value();
  return FormatFloat("0.00", VarIsNull(v) || VarIsEmpty(v) ? e_RCOEF->MinValue() : v.ToDouble());
}

void TDlgCfg::savecfgClick(TObject*) {
  if (!DM) return;
  std::vector<std::pair<AnsiString, AnsiString>> before;
  try {
    // A row still being typed is written first; the grid hands over the text of its open cell
    // editor as the row is posted.
    if (IsIndexTableEditing()) DM->mInd->Post();
    for (TCustomEdit* e : FEdits) {
      before.emplace_back(KeyOf(e), DM->GetCfgValue(KeyOf(e)));
      DM->SetCfgValue(KeyOf(e), CfgText(e));
    }
    DM->SaveCfg();
  } catch (const std::exception& e) {
    // Nothing is taken as saved: the held settings go back to what the file holds and the
    // dialog stays open with what was typed.
    for (const auto& [key, value] : before) DM->SetCfgValue(key, value);
    Application->HandleException(e);
    return;
  }
  SetModalResult(mrOk);
}

void TDlgCfg::CancelPendingIndexRow() {
  if (IsIndexTableEditing()) DM->mInd->Cancel();
}

void TDlgCfg::cancelcfgClick(TObject*) {
  CancelPendingIndexRow();
  SetModalResult(mrCancel);
}

void TDlgCfg::DoClose(TCloseAction& Action) {
  if (ModalResult() != mrOk) CancelPendingIndexRow();
  TForm::DoClose(Action);
}

void ShowCfgDialog() {
  auto dialog = std::make_unique<TDlgCfg>(Application);
  if (DM) DM->LoadCfg();
  dialog->LoadEdits();
  dialog->pgs->SetActivePageIndex(0);
  dialog->ShowModal();
}
