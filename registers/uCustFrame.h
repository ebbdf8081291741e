// TCustFrame: the register window the main window docks into its pages, one per register kind.
//
// This is the window's plain form, serving until the register windows proper take its place:
// it shows one monthly register file over the fields every register kind shares, as a list
// (the grid page) and as a card of one record (the card page), and carries out every operation
// the main window hands to it: new record, delete, card or list, save, cancel, re-read, copy,
// pack. Printing, export, logical control and adding from a file do what the register windows'
// common base does (nothing); the register kinds bring them.
//
// A register window is created by the main window the first time its kind is asked for (owner:
// the main window), lives to the end of the program, and is docked, undocked and docked again.
#pragma once

#include <array>

#include "framework/ui/ComCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"
#include "registers/uExPage.h"

class TField;
class TmDbfTable;

class TCustFrame : public TForm {
 public:
  explicit TCustFrame(TComponent* AOwner);
  ~TCustFrame() override;

  // ---- Components -------------------------------------------------------------------------------
  TExPageControl* Pgs;
  TExTabSheet* tsGrid;  // page 0: the list of records
  TExTabSheet* tsCard;  // page 1: one record
  TListBox* grdMain;
  TStatusBar* SB;
  TmDbfTable* dbMain;
  // The card's edits: LNAME, FNAME, MNAME, ADDRESS, SDOC, NDOC.
  TEdit* eFNAME;
  TEdit* eNAME;
  TEdit* eMNAME;
  TEdit* eADR;
  TEdit* eSDOC;
  TEdit* eNDOC;

  // ---- The register kind ----------------------------------------------------------------------
  // The kind a class serves (1 to 4); the base serves none.
  static int FrameType() { return 0; }
  virtual int GetFrameType() const { return FrameType(); }

  // ---- Operations the main window calls -------------------------------------------------------
  // Top 0, parent the page, aligned to its whole client area, shown, the list focused.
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
  virtual void ExportToDiskette() {}
  void PostChanges();
  void CancelChanges();
  void RefreshRegister() { RefreshData(); }
  // The card shown, a copy of the current row inserted.
  void InsertCopyOnCard();
  void RunLogicalControl() { LogicalControl(); }
  // Closes the table, drops the rows marked deleted and opens it again.
  virtual void PackTable();

  // Binds the window to a file: closes the table and opens the file ("Файл '%s' поврежден или
  // не является dBase файлом." when that fails), or first writes a new, empty register there.
  virtual void OpenRegister(const AnsiString& FileName);
  virtual void CreateRegister(const AnsiString& FileName);
  virtual void AddFromFile(const AnsiString& /*FileName*/) {}

  // ---- State the main window reads ---------------------------------------------------------------
  // The table is in edit or insert state.
  bool IsEditing() const;
  // The table is closed or holds no rows.
  bool IsRegisterEmpty() const;
  bool IsOpen() const;
  bool GridShown() const;
  bool CardShown() const { return !GridShown(); }
  // The file given to the last OpenRegister or CreateRegister.
  const AnsiString& FileName() const { return FFileName; }

 protected:
  virtual void RefreshData();
  virtual void PostRecord();
  virtual void CancelRecord();
  virtual void InsertCopy();
  virtual void LogicalControl() {}
  // While editing asks "Записать изменения?": Yes posts, No cancels. True when nothing is left
  // in edit.
  bool AskSaveChanges();
  void DoClose(TCloseAction& Action) override;

 private:
  void AddFields();
  void ShowPage(TExTabSheet* page);
  // The list and the card follow the table.
  void FillList();
  void LoadCard();
  void CardEdited(TEdit* edit, const char* fieldName);
  void ShowStatus();
  void ShowRegPeriod(const AnsiString& FileName);
  void OpenTable(const AnsiString& FileName);
  AnsiString FFileName;
  bool FFilling = false;
  bool FLoadingCard = false;
};

// A register window of a given kind: the plain window serving that kind until its own window
// lands.
template <int Kind>
class TStandInFrame : public TCustFrame {
 public:
  using TCustFrame::TCustFrame;
  static int FrameType() { return Kind; }
  int GetFrameType() const override { return Kind; }
};
