// TfrFmtForm: the dialog that edits the display format of memo views: the packed Format (category
// in bits 24-27, kind in bits 16-23, decimals in bits 8-15, the decimal separator's code in bits
// 0-7; kind 4 is a custom pattern) and its pattern text. The caller sets both, shows the dialog
// and, on OK, reads them back.
#pragma once

#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

// The packing of a closed dialog: decimals is the text's number (0 when it is none), kept within
// 0 to 255 so that it never reaches the kind's bits; the separator is the text's first character,
// "," when it is empty.
int frPackFormat(int Category, int Kind, const AnsiString& Decimals, const AnsiString& Separator);

class TfrFmtForm : public TForm {
 public:
  explicit TfrFmtForm(TComponent* AOwner);

  TListBox* CatLB;
  TListBox* TypeLB;
  TLabel* Label1;  // "Decimal digits"
  TEdit* DecEdit;
  TLabel* Label2;  // "Frac delimiter"
  TEdit* SplEdit;
  TLabel* Label3;  // "Format"
  TEdit* FormatEdit;
  TButton* Button1;
  TButton* Button2;

  int Format = 0;
  AnsiString FormatPattern;

  // The handlers of the dialog's controls.
  void CategoryChosen();
  void ShowFields();

 protected:
  void Activate() override;
  void DoClose(TCloseAction& Action) override;

 private:
  void FillKinds(int Category);
  // The kind of each row of TypeLB (empty kinds are not listed).
  std::vector<int> FKinds;
};
