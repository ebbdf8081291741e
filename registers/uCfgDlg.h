// TDlgCfg: the settings dialog. The operator edits the details of the reporting body, the
// details of the receiving body (ini section "LPU", through the data module's settings) and the
// indexation table "DB/index.dbf".
//
// Every settings edit carries its key in its name from the third character on ("e_INN" edits
// INN). The indexation table is edited in the data-aware grid straight over the data module's
// table. "Сохранить" posts a pending row of the indexation table, stores every edit's text (the
// regional coefficient's value, as "0.00") and writes section "LPU"; when any of it fails the
// error is shown and the dialog stays open with what was typed. "Закрыть" (or the close box)
// drops a pending row of the indexation table and leaves the settings as they were; rows
// already posted stay written.
#pragma once

#include "controls/DBNumberEditEh.h"

#include <vector>

#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"
#include "grid/DBGridEh.h"
#include "registers/uExPage.h"


class TDlgCfg : public TForm {
 public:
  explicit TDlgCfg(TComponent* AOwner);
  ~TDlgCfg() override;

  TExPageControl* pgs;
  TExTabSheet* tsLpu;    // "Реквизиты органа соц. защиты"
  TExTabSheet* tsFin;    // "Реквизиты КЕВ"
  TExTabSheet* tsIndex;  // "Индексация"
  TEdit *e_INN, *e_NAME, *e_BOSS, *e_Buh, *e_Isp, *e_TEL;
  TDBNumberEditEh* e_RCOEF;  // "0.00", 1.00 to 2.00: no other text gets in

  TEdit *e_FINN, *e_FKPP, *e_FNAME, *e_FADRES, *E_FACC, *e_FBNAME, *e_FBIC, *e_FKACC;
  // The indexation table DM->mInd, edited in place: a row is written on leaving it, Escape drops
  // what was typed, Ctrl+Del deletes the row after the grid's question.
  TDataSource* dsmi;
  TDBGridEh* DBGridEh1;
  TPanel* pnlButtons;
  TButton* savecfg;
  TButton* cancelcfg;

  // The settings edits, in the dialog's order.
  const std::vector<TCustomEdit*>& CfgEdits() const { return FEdits; }
  // The key an edit is bound to: its name from the third character on, upper-cased.
  static AnsiString KeyOf(const TCustomEdit* edit);
  // Fills the edits from the settings: a regional coefficient that is empty or no number shows
  // as 0 (in the format "0.00").
  void LoadEdits();
  // What "Сохранить" stores for an edit: its text; for the regional coefficient its value as
  // "0.00" (an empty edit: 1.00).
  AnsiString CfgText(TCustomEdit* e) const;
  void savecfgClick(TObject* Sender);
  void cancelcfgClick(TObject* Sender);

 protected:
  void DoClose(TCloseAction& Action) override;

 private:
  TEdit* AddEdit(TWinControl* page, const char* name, const AnsiString& label, int top, int maxLength);
  // The row being typed into the indexation table dropped, the grid's editor with it.
  void CancelPendingIndexRow();
  std::vector<TCustomEdit*> FEdits;
};

// Reads the settings afresh (DM->LoadCfg), shows them in a new settings dialog and frees it
// after use.
void ShowCfgDialog();
