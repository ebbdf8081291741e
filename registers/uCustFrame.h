// TCustFrame: the common base of the register windows. One register window shows one monthly
// register file (one TmDbfTable, dbMain) and is docked, borderless, into one page of the main
// window. It offers two views of the table, the list (grid page, tsGrid) and the card of one
// record (card page, tsCard), and carries what every register kind shares: the recipient fields
// and their card edits, copy and paste of a whole record, sorting by a click on a column title,
// the status bar, going to a record by number and finding a recipient by name, the logical
// control and the act of transfer, and the export that writes one register number of the file,
// packs it into an archive and prints the act.
//
// The rules of the records (fields, text handlers, defaults, checks, the walk over all records)
// live in a rules object (uRegRules.h) that each register kind makes in its constructor and hands
// to InitFrame; the window binds the table's events to it. The kinds derive from this class:
// TFrmT1 (ufrmt1.h) and TCustFrmP (uCustFrmP.h) with its three children. The main window reaches
// a register window only through the operations below.
//
// A register window is created by the main window the first time its kind is asked for (owner:
// the main window), lives to the end of the program, and is docked, undocked and docked again.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "controls/DBCtrlsEh.h"
#include "framework/ui/ActnList.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Menus.h"
#include "framework/ui/StdCtrls.h"
#include "grid/DBGridEh.h"
#include "grid/DBLookupEh.h"
#include "registers/uEditConflict.h"
#include "registers/uExPage.h"
#include "registers/uRegReport.h"
#include "registers/uRegRules.h"
#include "registers/uRegVars.h"
#include "reports/FR_Class.h"
#include "reports/FR_DBSet.h"

class TField;
class TmDbfTable;
class TmemDs;
namespace dbf {
class TRemaking;
}

// ---- Process-wide state of the register windows -----------------------------------------------------------
// The copied record: (field name, field text) pairs, one per field of the table it was copied
// from (pairs of skipped fields empty). One for the whole program, so that a record copied in
// one register window can be pasted into another.
extern std::vector<std::pair<AnsiString, AnsiString>> RecordClipboard;
// The register number (1 or 2) FilterByRegNum accepts; shared by all windows; 1 at start.
extern int RegNumFilter;
// The last archive an export made; printed on the act.
extern TActFile ActFile;

// The message a register window posts to itself with the minimum size its card needs: WParam
// the container, LParam the width in the low and the height in the high 16 bits.
constexpr unsigned WM_ADJUSTMINSIZE = 0x0400 + 104;

// The size (W, H) the visible controls of a container need: every control keeps its margins,
// and a stretched control at least 16 pixels of its own.
TSize ComputeMinSize(TWinControl* Container);

class TCustFrame : public TForm {
 public:
  explicit TCustFrame(TComponent* AOwner);
  ~TCustFrame() override;

  // ---- Components ---------------------------------------------------------------------------------
  TExPageControl* Pgs;
  TExTabSheet* tsGrid;  // page 0: the list of records
  TExTabSheet* tsCard;  // page 1: one record
  TDBGridEh* grdMain;
  TPanel* Prec;      // "  Запись №:" ENREC, "ФИО:" EFIO; hidden at start
  TDBEditEh* ENREC;  // unbound, 5 characters; EditButtons[0] (an ellipsis) goes to the record
  TDBEditEh* EFIO;   // unbound, with its list of recent texts; EditButtons[0] finds the recipient
  TStatusBar* SB;
  // The card's common edits, in tab order after eRNUM.
  TDBComboBoxEh* eRNUM;        // RNUM: "Реестр №1" (1), "Реестр №2" (2)
  TDBEditEh* eFNAME;           // LNAME
  TDBEditEh* eNAME;            // FNAME
  TDBEditEh* eMNAME;           // MNAME
  TDBEditEh* eADR;             // ADDRESS, two lines
  TDBLookupComboboxEh* eTDOC;  // LTDOC, the list typed into and completed
  TDBEditEh* eSDOC;            // SDOC
  TDBEditEh* eNDOC;            // NDOC
  TDataSource* dsmain;
  TmDbfTable* dbMain;
  TSaveDialog* SDlg;
  TfrReport* frRpt;            // the register print
  TfrDBDataSet* frDBDataSet1;  // over dbMain
  TfrCompositeReport* frCRpt;  // the allowance print's reports in one preview
  TfrReport* frAcct;           // the act and the error list
  TmemDs* mtAcct;              // PRICE, CNT (nothing fills it)
  TfrDBDataSet* frDsAcct;      // over mtAcct
  TfrDBDataSet* frDBDataSet2;  // over the data module's error list
  TActionList* AcLst;
  TAction* acCopy;   // "Копировать", Ctrl+C
  TAction* acPaste;  // "Вставить", Ctrl+V
  TPopupMenu* PopMgr;

  // ---- The register kind ----------------------------------------------------------------------------
  // The kind a class serves (1 to 4); the base serves none.
  static int FrameType() { return 0; }
  virtual int GetFrameType() const { return FrameType(); }

  // ---- Operations the main window calls ---------------------------------------------------------------
  // Top 0, parent the page, aligned to its whole client area, its minimum size taken from the
  // card page, shown, the first control focused.
  void DockInto(TWinControl* Page);
  // Hidden, the register table closed, taken off its page.
  void UndockFrame();
  // The card shown, a new row inserted.
  void InsertRecord();
  // Asks "Удалить запись?"; on Yes deletes the current row.
  void DeleteRecord();
  virtual void ToggleCard();
  virtual void PrintRegister1() {}
  virtual void PrintRegister2() {}
  // The export with its archive and act.
  void ExportToDiskette();
  void PostChanges();
  void CancelChanges();
  void RefreshRegister() { RefreshData(); }
  // The kind's view, which an operation narrowed to some rows and could not put back (the file
  // stopped answering meanwhile), put back now on the record it was to stand on, the file read
  // again first unless `Reread` is false (it has just been); raises when the file still does not
  // answer, the view staying owed. Nothing when no view is owed.
  void RestoreOwedView(bool Reread = true);
  // The card shown, a copy of the current row inserted.
  void InsertCopyOnCard();
  void RunLogicalControl() { LogicalControl(); }
  // Closes the table, drops the rows marked deleted and opens it again.
  virtual void PackTable();

  // Binds the window to a file: closes the table and opens the file, or first writes a new,
  // empty register there. A file that is no register is "Файл '%s' поврежден или не является
  // dBase файлом." (with the cause after it when its conversion failed); a file the system
  // refuses (missing, held by another program, no room, no rights) or another copy holds is said
  // so in Russian, naming the file. A register made anew over its file gives `anew`, its hold on
  // the file (dbf::TRemaking): the new file takes the name through it.
  virtual void OpenRegister(const AnsiString& FileName);
  virtual void CreateRegister(const AnsiString& FileName, dbf::TRemaking* anew = nullptr);
  virtual void AddFromFile(const AnsiString& /*FileName*/) {}

  // ---- State the main window reads ---------------------------------------------------------------
  // The table is in edit or insert state.
  bool IsEditing() const;
  // The table is closed or holds no rows.
  bool IsRegisterEmpty() const;
  bool IsOpen() const;
  bool GridShown() const;
  bool CardShown() const { return !GridShown(); }
  // The list page shows on the screen: the window is on the active page of the main window.
  bool ListOnScreen() const;
  // The file given to the last OpenRegister or CreateRegister.
  const AnsiString& FileName() const { return FFileName; }

  // ---- The register's period, filter and order --------------------------------------------------
  // Characters 8-9 and 6-7 of the file name: the month, and the year less 2000.
  int RegMonth() const;
  int RegYear() const;
  // Status panel 1: «SOBES07010.dbf: Январь, 2007».
  void ShowRegPeriod(const AnsiString& FileName);
  // What the status bar adds after the register's period (the allowance window: an indexation
  // table that does not reach the register's year).
  virtual AnsiString PeriodHint() const { return AnsiString(); }
  // RegNumFilter := RegNum; the table filtered by FilterByRegNum and put on its first row.
  void SetRegFilter(int RegNum);
  void FilterByRegNum(TDataSet* DataSet, bool& Accept);
  // The FIO column's marker up (the other markers cleared) and the table sorted by FIO.
  void SortByFIO();
  // The table sorted again by the marked column (a lookup column by its key field), descending
  // for a down marker; nothing without a marked column.
  void ReapplySort();
  // The column of a field, or nullptr.
  TColumnEh* ColumnOfField(const AnsiString& FieldName) const;

  // ---- Operations of the kinds -------------------------------------------------------------------------
  // Posts the minimum size Container needs (WM_ADJUSTMINSIZE); the message's handler sets the
  // window's size constraints and then tells OnMinSizeChanged.
  virtual void AdjustMinSize(TWinControl* Container);
  // The window's minimum size changed (the main window makes room for it).
  std::function<void(TCustFrame* Sender)> OnMinSizeChanged;
  virtual void RefreshData();
  // The register read again from its file (as RefreshData does, whichever page shows) before a
  // walk over its rows: the records other copies posted or deleted since the list was read are
  // taken in; the current record, the order and the filter stay. Nothing happens while the
  // table is closed or a record is in edit.
  void RereadRegister();
  virtual void PostRecord();
  virtual void CancelRecord();
  virtual void InsertCopy();
  virtual void LogicalControl();
  // Checks every record for the act and prints it; `Checked`, when given, is called once the
  // records are checked, before the act is shown.
  virtual void PrintAct(const std::function<void()>& Checked = {});
  virtual void ReportError(bool Logging, const AnsiString& Msg);
  virtual void CopyRecord();
  // The copied record inserted and posted with the kind's checks, as a post from the card; a row
  // a check refuses (its message shown) stays unposted on the card.
  virtual void PasteRecord();
  // The kind's view back on record number RecNo (RestoreView), the controls enabled again.
  virtual void EndExport(int RecNo);
  // Writes the rows of a register number to FileName (may change its extension); the rows
  // written.
  virtual int ExportRegister(AnsiString& FileName, int RegNum);
  virtual int CheckAllRecords();
  // MakeArchive into ActFile, then the table opened when it is not.
  void PackToArchive(const AnsiString& Source, const AnsiString& Archive);

  // ---- Handlers (bound in the constructor; public so that tests can drive them) -----------------
  void grdMainDblClick(TObject* Sender);
  void grdMainKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void grdMainTitleBtnClick(TObject* Sender, int ACol, TColumnEh* Column);
  // The card's keys: Enter and Down move to the next control, Up to the previous one; with Alt,
  // or while the edit's list is open, they stay with the edit.
  void DBEditEh4KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  // Goes to the record whose number ENREC holds (a text that is not a number raises the
  // conversion error; a number outside 1 to the record count does nothing).
  void ENRECEditButtons0Click(TObject* Sender);
  // Sorts by FIO and goes to the first recipient whose FIO begins with EFIO's text.
  void EFIOEditButtons0Click(TObject* Sender);
  void SBDblClick(TObject* Sender);
  void acCopyUpdate(TObject* Sender);
  void acPasteUpdate(TObject* Sender);
  // While editing asks "Записать изменения?": Yes posts, No cancels. True when nothing is left
  // in edit.
  bool AskSaveChanges();
  // The report variables (the report engine's OnGetValue).
  virtual void frRptGetValue(const AnsiString& ParName, Variant& ParValue);

  // Results of the last walk and export (the act prints them).
  int ErrCount() const { return FErrCount; }
  // The records the last CheckAllRecords walked.
  int CheckedCount() const { return FCheckedCount; }
  int ExportCount() const { return FExportCount; }
  bool Pasting() const;
  TRegRules* Rules() const { return FRules.get(); }

 protected:
  // Called by a kind's constructor once it has made its rules (which made the table's fields):
  // the table's events bound, the grid's columns and the card made.
  void InitFrame(std::unique_ptr<TRegRules> rules);
  // The grid's columns (the base's list; each kind replaces it).
  virtual void CreateColumns();
  // Card items after the recipient's names, and after the identity document.
  virtual void AddCardAfterNames() {}
  virtual void AddCardItems() {}
  // The save dialog's filter of the export.
  virtual AnsiString ExportFilter() const { return AnsiString(); }
  // The act's template: "template/act.frf" (kind 1) or "template/act1.frf".
  virtual AnsiString ActTemplate() const;

  // Helpers of the kinds.
  TColumnEh* AddColumn(const char* FieldName, const AnsiString& Caption, int Width, bool Sorting,
                       bool FooterSum = false);
  // Card layout: a bold section caption, then label and control pairs, in a column of the card.
  void CardSection(const AnsiString& Caption);
  TDBEditEh* CardEdit(const AnsiString& Label, const char* FieldName, int Width, int MaxLength = 0);
  void CardControl(const AnsiString& Label, TWinControl* Control, int Width);
  void CardNextColumn();
  // Binds a card control to the table and the card key handler.
  void BindCardControl(TWinControl* Control, const char* FieldName);
  // Goes to record number RecNo when it is one of the table's.
  void GotoRecNo(int RecNo);
  // The kind's own filter and order back, on record RecNo (the base: only the record).
  virtual void RestoreView(int RecNo) { GotoRecNo(RecNo); }
  // RestoreView; when it fails, the view is owed (RestoreOwedView) and the failure raised.
  void RestoreViewOrOwe(int RecNo);
  // Shows Report over the rows of register RegNum in the marked column's order (Load, when
  // given, runs once they are filtered); afterwards, also when that fails, the kind's view comes
  // back on the record it stood on and the controls are enabled again.
  void ShowRegisterRows(int RegNum, TfrReport* Report, const std::function<void()>& Load = {});
  // Shows (and so prints) one of the register's reports, named after the register's file where
  // the report has no title of its own: the name its print jobs carry in the print queue and in
  // a PDF. Released as for ShowRegReport.
  void ShowTitledReport(TfrReport* Report, const std::function<void()>& Released = {});
  // A copy of the current row (its stored fields) inserted as a new row; the fields named in
  // Skipped stay as the new row's defaults leave them.
  void InsertCopyExcept(std::initializer_list<const char*> Skipped);
  // Older files of the register are converted to table version Version on opening; the progress
  // shows on status panel 1.
  void BindTableConversion(int Version);
  // One bold footer row on money green.
  void SetUpFooter();
  // The card's regional coefficient (RCOEF), 1.00 to 2.00 in steps of 0.01.
  TDBNumberEditEh* CardCoefEdit(const AnsiString& Label);
  // A card amount (SUM, RSUM): a number edit over its float field, so that "," and "." both type
  // the decimal point and nothing but a number with two decimals gets in.
  TDBNumberEditEh* CardAmountEdit(const AnsiString& Label, const char* FieldName, int Width);
  void ShowStatus();
  void SetBusy(bool busy);
  TRegVarContext VarContext() const;
  void Dispatch(TMessage& Message) override;
  void DoClose(TCloseAction& Action) override;

  AnsiString FFileName;
  // The titles the reports were given after the register's file (ShowTitledReport).
  std::map<const TfrReport*, AnsiString> FGivenTitles;
  int FErrCount = 0;
  int FCheckedCount = 0;
  int FExportCount = 0;
  AnsiString FActMD5;
  // While a logical control shows its error list: the report variables leave the last archive out.
  bool FCheckingOnly = false;
  // An operation's view left in place of the kind's (RestoreViewOrOwe), and the record to stand on.
  bool FViewOwed = false;
  int FOwedRecNo = 0;

 private:
  void ShowPage(TExTabSheet* page);
  void FocusFirstCardControl();
  // For the question about an edit another user overtook (uEditConflict.h): the record's name
  // (the recipient's names as the card holds them), and a changed field as the card shows it
  // (its label, under its section's caption where the card has that label more than once; the
  // text a list shows for a key) or, for a field the card does not show, as the list titles it.
  AnsiString EditedRecordName() const;
  TShownChange ShownChange(const TChangedField& Changed) const;
  void OpenTable(const AnsiString& FileName);
  std::unique_ptr<TRegRules> FRules;
  // The card's controls as the operator reads them: each control's label and section, and the
  // control bound to each field (by upper-case field name).
  struct TCardItem {
    TWinControl* Control = nullptr;
    AnsiString Label;
    AnsiString Section;
  };
  std::map<const TWinControl*, TCardItem> FCardItems;
  std::map<AnsiString, TCardItem> FCardFields;
  AnsiString FCardSection;
  int FCardX = 4;
  int FCardY = 4;
  int FBusy = 0;
};
