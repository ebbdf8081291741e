#include "registers/uNewDlg.h"

#include <algorithm>

#include "framework/base/DateTime.h"
#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/WinConsts.h"
#include "registers/CommVCL.h"

TNewDlg* NewDlg = nullptr;

namespace {

TLabel* AddLabel(TForm* form, int left, int top, const AnsiString& caption) {
  auto* l = new TLabel(form);
  l->SetParent(form);
  l->SetBounds(left, top, 110, 16);
  l->SetCaption(caption);
  return l;
}

}  // namespace

TNewDlg::TNewDlg(TComponent* AOwner) : TForm(AOwner) {
  NewDlg = this;
  SetName("NewDlg");
  SetCaption("Создание нового реестра"_a);
  SetBorderStyle(bsToolWindow);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(420, 137);
  OnShow = [this](TObject* s) { FormShow(s); };

  AcLst = new TActionList(this);
  acCreate = new TAction(this);
  acCreate->SetName("acCreate");
  acCreate->SetCaption("Создать"_a);
  acCreate->OnUpdate = [this](TObject* s) { acCreateUpdate(s); };
  acCreate->OnExecute = [this](TObject* s) { acCreateExecute(s); };
  acCreate->SetActionList(AcLst);

  AddLabel(this, 8, 12, "Год:"_a);
  eY = new TDBNumberEditEh(this);
  eY->SetName("eY");
  eY->SetParent(this);
  eY->SetBounds(120, 8, 70, 21);
  eY->SetDecimalPlaces(0);
  eY->SetDisplayFormat("0");
  eY->SetMinValue(kMinYear);
  eY->SetMaxValue(kMaxYear);
  eY->SetMaxLength(4);
  eY->EditButton()->SetStyle(ebsUpDownEh);
  eY->EditButton()->SetVisible(true);
  AddLabel(this, 210, 12, "Месяц:"_a);
  eM = new TDBComboBoxEh(this);
  eM->SetName("eM");
  eM->SetParent(this);
  eM->SetBounds(270, 8, 140, 21);
  for (int m = 1; m <= 12; ++m) eM->Items()->Add(MonthName(m));
  eM->SetKeyItems(eM->Items());
  AddLabel(this, 8, 40, "Тип реестра:"_a);
  // The kind is chosen among the two as the month is (its key items are its items too).
  eTYPE = new TDBComboBoxEh(this);
  eTYPE->SetName("eTYPE");
  eTYPE->SetParent(this);
  eTYPE->SetBounds(120, 36, 290, 21);
  eTYPE->Items()->Add("Реестр получателей до 1.5 лет "_a);
  eTYPE->Items()->Add("Реестр получателей материнских пособий"_a);
  eTYPE->SetKeyItems(eTYPE->Items());
  AddLabel(this, 8, 68, "Рабочий каталог:"_a);
  ePth = new TDBEditEh(this);
  ePth->SetName("ePth");
  ePth->SetParent(this);
  ePth->SetBounds(120, 64, 290, 21);

  OKBtn = new TButton(this);
  OKBtn->SetName("OKBtn");
  OKBtn->SetParent(this);
  OKBtn->SetBounds(244, 102, 80, 25);
  OKBtn->SetAction(acCreate);
  OKBtn->SetDefault(true);
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  CancelBtn->SetBounds(330, 102, 80, 25);
  CancelBtn->SetCaption("Отменить"_a);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  // FormCreate: this year within the range, this month, the program's "DB/" directory.
  Word y, m, d;
  DecodeDate(Date(), y, m, d);
  eY->SetValue(std::clamp<int>(y, kMinYear, kMaxYear));
  eM->SetItemIndex(m - 1);
  ePth->SetText(ProgramDir() + "DB/");
}

bool TNewDlg::Execute() { return ShowModal() == mrOk; }

// The dialog is made once and reused: a form that is shown again gives the keyboard to the box
// that had it when the form was left, the directory when the operator went there last. The year
// is the box the operator types first, so every showing starts there.
void TNewDlg::FormShow(TObject*) { SetActiveControl(eY); }

int TNewDlg::Year() const {
  const int year = StrToIntDef(Trim(eY->Text()), 0);
  return year >= kMinYear && year <= kMaxYear ? year : 0;
}

int TNewDlg::Month() const {
  const int i = eM->ItemIndex();
  return i >= 0 && i < 12 ? i + 1 : 0;
}

bool TNewDlg::KindChosen() const { return eTYPE->ItemIndex() == 0 || eTYPE->ItemIndex() == 1; }

TRegKind TNewDlg::Kind() const { return eTYPE->ItemIndex() == 1 ? TRegKind::Maternity : TRegKind::Allowance; }

AnsiString TNewDlg::MonthText() const { return Month() ? MonthName(Month()) : AnsiString(); }

AnsiString TNewDlg::YearText() const { return Year() ? IntToStr(Year()) : Trim(eY->Text()); }

AnsiString TNewDlg::MakeRegFileName() const {
  return ::MakeRegFileName(ePth->Text(), Kind(), Year(), Month());
}

void TNewDlg::acCreateUpdate(TObject*) { acCreate->SetEnabled(Year() != 0 && Month() != 0 && KindChosen()); }

void TNewDlg::acCreateExecute(TObject*) {
  // A blank directory is no directory either: the question names it empty, and Yes makes the
  // register in the program's directory. A directory that cannot be made is reported and the
  // dialog closes with Cancel, so no register is made anywhere else. One the system cannot look
  // at (no rights, a network folder that does not answer) is not missing: the refusal is said,
  // naming it, and the dialog closes with Cancel as well.
  TModalResult result = mrOk;
  const AnsiString dir = ePth->Text();
  bool missing = Trim(dir).empty();
  if (!missing) {
    TFileInfo info;
    if (FileSystem().PathInfo(ExpandProgramPath(dir), info)) {
      missing = !info.IsDirectory;
    } else if (const DWORD code = GetLastError(); code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      missing = true;
    } else {
      ErrorBox(FileRefusal(dir, code));
      SetModalResult(mrCancel);
      return;
    }
  }
  if (missing) {
    result = mrCancel;
    if (AskYesNoFmt("Директория '%s' не существует, создать?"_a, dir)) {
      try {
        ForceDir(dir);
        result = mrOk;
      } catch (const EAbort&) {
        throw;
      } catch (const Exception& e) {
        Application->ShowException(e);
      }
    }
  }
  SetModalResult(result);
}
