// TfrPrintForm: the dialog that asks, before prepared pages are printed, for the printer, the
// number of copies, collation, the page range and odd or even pages. The caller reads the
// controls after the dialog closes with OK.
//
// CB1 lists the printers of the program (the print system's and the PDF printer; never the
// virtual printer, which only lays pages out) and starts on the program's current printer.
// Choosing one there selects it in the engine's printer at once; a dialog closed any other way
// than with OK puts back the engine's printer as it was when the dialog was made.
#pragma once

#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"
#include "reports/FR_Ctrls.h"

class TfrPrintForm : public TForm {
 public:
  explicit TfrPrintForm(TComponent* AOwner);

  TGroupBox* GroupBox1;
  TLabel* Label4;
  TComboBox* CB1;
  TButton* PropButton;
  TGroupBox* GroupBox3;
  TLabel* Label1;
  TEdit* E1;
  TfrSpeedButton* frSpeedButton1;
  TfrSpeedButton* frSpeedButton2;
  TCheckBox* CollateCB;
  TLabel* Label3;
  TPaintBox* PB1;
  TImage* CollateImg;
  TImage* NonCollateImg;
  TImage* Image1;
  TGroupBox* GroupBox2;
  TRadioButton* RB1;
  TRadioButton* RB2;
  TRadioButton* RB3;
  TEdit* E2;
  TLabel* Label2;
  TLabel* Label5;
  TComboBox* CB2;
  TButton* Button1;
  TButton* Button2;

  // The engine's printer when the dialog was made (its name: the list is read afresh).
  const AnsiString& OldPrinter() const { return FOldPrinter; }

  // The handlers, for the dialog's own controls.
  void CB1Change();
  void CopiesUp();
  void CopiesDown();
  void PB1Paint();
  void CB1DrawItem(int Index, TRect Rect);

 protected:
  void DoClose(TCloseAction& Action) override;

 private:
  AnsiString FOldPrinter;
};
