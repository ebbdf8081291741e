// DBGridEhFindDlgs: the grid's find dialog ("Поиск"). Ctrl+F in a grid with dghDialogFind opens
// it through the grid unit's find hook, which the grid unit's start-up fills with
// ExecuteDBGridEhFindDialog. The user searches the displayed text of the grid for a string: in
// one column or in all, anywhere in a cell, the whole cell or its start, upward, downward or
// through all records, with or without case and display format.
//
// The search itself (TDBGridEhFindSearchEh) knows nothing of the form: the form hands it the
// settings of its controls and shows the message when nothing is found.
//
//   a search walks cell by cell: the search columns of one record in list order (reversed when
//   going backward), then the next (or prior) record; a match leaves the grid on its record and
//   column, and the next search starts one cell further
//   "Все" starts at the first record on the first search after a change of the settings
#pragma once

#include <memory>

#include "controls/DBCheckBoxEh.h"
#include "controls/DBComboBoxEh.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"
#include "grid/DBGridEh.h"

// How a cell's text must match: the items of cbMatchinType in order.
enum TDBGridEhFindMatchEh { fmAnyPartEh = 0, fmWholeCellEh = 1, fmCellStartEh = 2 };
// Where the search goes: the items of cbFindDirection in order.
enum TDBGridEhFindDirectionEh { fdUpEh = 0, fdDownEh = 1, fdAllEh = 2 };

// The settings of one search, as the dialog's controls give them.
struct TDBGridEhFindSettingsEh {
  AnsiString Text;
  TDBGridEhFindMatchEh Match = fmAnyPartEh;
  TDBGridEhFindDirectionEh Direction = fdAllEh;
  bool CaseSensitive = false;  // "С учетом ре&гистра"
  bool UseFormat = true;  // "С у&четом формата": the column's displayed text, else AsString
};

enum TDBGridEhFindResultEh {
  frNothingEh,  // nothing searched: no text, no grid, data set or columns
  frFoundEh,    // the grid stands on the matching cell
  frNotFoundEh  // no match; the grid is back where it was
};

class TDBGridEhFindSearchEh {
 public:
  TDBGridEhFindSearchEh();
  ~TDBGridEhFindSearchEh();

  TCustomDBGridEh* Grid() const { return FGrid; }
  void SetGrid(TCustomDBGridEh* Value) { FGrid = Value; }
  // The columns searched, in order.
  TColumnsEhList* FindColumns() const { return FFindColumns.get(); }
  // The position in FindColumns of the cell tested next.
  int ColumnIndex() const { return FColumnIndex; }
  void SetColumnIndex(int Value) { FColumnIndex = Value; }
  // No match was found since the settings changed.
  bool FirstSearch() const { return FFirstSearch; }
  void SetFirstSearch(bool Value) { FFirstSearch = Value; }

  // The settings changed: the next search is a first one, starting at the first search column
  // (the last one going up).
  void Restart(TDBGridEhFindDirectionEh Direction);
  // One press of "На&йти далее": Reverse (Ctrl held) turns the direction round.
  TDBGridEhFindResultEh Find(const TDBGridEhFindSettingsEh& Settings, bool Reverse);
  // The text of a cell of the current record as the search sees it.
  static AnsiString CellText(TColumnEh* Column, bool UseFormat);
  // DecimalMarksAlike: ',' and '.' match each other (a column of amounts, where the operator
  // types either for the decimal separator the cells show).
  static bool TextMatches(const AnsiString& Cell, const TDBGridEhFindSettingsEh& Settings,
                          bool DecimalMarksAlike = false);
  // Whether a column holds fractional numbers (a float, currency or BCD field).
  static bool DecimalMarksAlike(TColumnEh* Column);

 private:
  // One cell on; true when the record move ran past the end.
  bool Advance(TDataSet* DataSet, bool Forward);

  TCustomDBGridEh* FGrid = nullptr;
  std::unique_ptr<TColumnsEhList> FFindColumns;
  int FColumnIndex = -1;
  bool FFirstSearch = true;
};

class TDBGridEhFindDlg : public TForm {
 public:
  explicit TDBGridEhFindDlg(TComponent* AOwner);
  ~TDBGridEhFindDlg() override;

  TDBComboBoxEh* cbText;    // the search text, with the texts searched before
  TButton* bFind;           // "На&йти далее"
  TButton* bCancel;         // "Закрыть"
  TLabel* Label1;           // "&Образец:"
  TDBComboBoxEh* cbFindIn;  // the column captions and "<All>"
  TLabel* Label2;           // "&Поиск в:"
  TDBComboBoxEh* cbMatchinType;  // "С любой части поля", "Поля целиком", "С начала поля"
  TLabel* cbMatchType;             // "&Совпадение:"
  TDBComboBoxEh* cbFindDirection;  // "Вверх", "Вниз", "Все"
  TLabel* Label3;                  // "Прос&мотр:"
  TDBCheckBoxEh* cbCharCase;       // "С учетом ре&гистра"
  TDBCheckBoxEh* cbUseFormat;      // "С у&четом формата"

  TCustomDBGridEh* Grid() const { return FSearch.Grid(); }
  TDBGridEhFindSearchEh& Search() { return FSearch; }
  // The settings as the controls show them now.
  TDBGridEhFindSettingsEh Settings() const;
  // Fills cbFindIn: the caller's columns (their title captions) or the grid's visible columns,
  // then "<All>".
  void FillColumnList(TColumnsEhList* Columns);

  void cbTextChange(TObject* Sender);
  void cbFindInChange(TObject* Sender);
  void bFindClick(TObject* Sender);
  void bCancelClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

 private:
  friend void ExecuteDBGridEhFindDialog(TCustomDBGridEh* Grid, const AnsiString& Text,
                                        TColumnsEhList* Columns, bool Modal);
  TDBGridEhFindSearchEh FSearch;
  bool FFillingList = false;
};

// Shows the find dialog for Grid (made on first use, owned by the application, then reused):
// Text in the search box, the current column chosen, modally or as a window that stays on top.
void ExecuteDBGridEhFindDialog(TCustomDBGridEh* Grid, const AnsiString& Text, TColumnsEhList* Columns,
                               bool Modal);
// The dialog made by the first ExecuteDBGridEhFindDialog (nullptr before).
TDBGridEhFindDlg* DBGridEhFindDlg();
