// TfrPreviewSearchForm: the preview's "Find text" dialog (the text, case sensitivity, and
// whether the search starts at the first page or the current one). The search itself is the
// preview's (TfrPreviewForm::FindNext, FR_Srch.cpp): each page is drawn once into a metafile and
// its text outputs, in the order they were drawn, are searched.
#pragma once

#include <vector>

#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

class TfrPreviewSearchForm : public TForm {
 public:
  explicit TfrPreviewSearchForm(TComponent* AOwner);
  TLabel* Label1;
  TEdit* Edit1;
  TGroupBox* GroupBox1;
  TCheckBox* CB1;
  TGroupBox* GroupBox2;
  TRadioButton* RB1;
  TRadioButton* RB2;
  TButton* Button1;
  TButton* Button2;

 protected:
  void Activate() override;
};

// One record of a page drawn into a metafile: a text output with its text and its rectangle in
// page units, or another record (IsText false), kept so that positions count records as the
// metafile holds them.
struct TfrPageText {
  bool IsText = false;
  AnsiString Text;
  TRect Bounds;
};
// The records of a prepared page drawn into a metafile of the page's size at 100 %, in the
// order they were drawn. The page's objects stay cached afterwards.
class TfrEMFPages;
std::vector<TfrPageText> frPageRecords(TfrEMFPages& Pages, int Index);
