// TNewDlg: the dialog in which the operator chooses the year, the month, the kind and the
// directory of a new register. Created once at start-up and reused, so every use starts from
// the values of the previous one.
#pragma once

#include "controls/DBComboBoxEh.h"
#include "controls/DBEditEh.h"
#include "controls/DBNumberEditEh.h"
#include "framework/ui/ActnList.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"
#include "registers/RegFileName.h"

class TNewDlg : public TForm {
 public:
  explicit TNewDlg(TComponent* AOwner);

  TDBNumberEditEh* eY;    // "Год:", 2007 to 2078, with an up-down button
  // The month and the kind are combo boxes whose key items are their items: only a listed
  // entry can be chosen, by the list, the arrows, Home and End or typing its first letters.
  TDBComboBoxEh* eM;     // "Месяц:", the twelve month names
  TDBComboBoxEh* eTYPE;  // "Тип реестра:", the two register kinds; nothing chosen at first
  TDBEditEh* ePth;        // "Рабочий каталог:"
  TButton* OKBtn;    // "Создать" (acCreate), the default button
  TButton* CancelBtn;
  TActionList* AcLst;
  TAction* acCreate;

  static constexpr int kMinYear = 2007;
  static constexpr int kMaxYear = 2078;

  // Shows the dialog modally; true when it closed with OK.
  bool Execute();
  // The year typed, when it is a number within 2007..2078; else 0.
  int Year() const;
  // The month chosen, 1..12; 0 when none is.
  int Month() const;
  bool KindChosen() const;
  TRegKind Kind() const;
  AnsiString MonthText() const;
  AnsiString YearText() const;
  // The directory (the program's directory when blank), the prefix of the kind, the year's last
  // two digits, the month's two digits and "0.dbf". Only for a complete choice (acCreate
  // enabled): the name is made of the numeric year and a listed month.
  AnsiString MakeRegFileName() const;

  // Every showing starts with the keyboard in the year.
  void FormShow(TObject* Sender);
  // acCreate is enabled while the year is a year of the range, a month is listed and a kind is
  // chosen.
  void acCreateUpdate(TObject* Sender);
  // OK; when the directory is blank or does not exist the operator is asked whether to create it
  // (with its missing parents); No, or a directory that cannot be made, closes the dialog with
  // Cancel. A directory the system refuses to look at is said so (FileRefusal's sentence naming
  // it) and closes the dialog with Cancel, unasked.
  void acCreateExecute(TObject* Sender);
};

extern TNewDlg* NewDlg;
