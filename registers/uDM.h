// TDM: the program's one data module, created first at start-up and shared by every window
// through DM. It holds
//   - the settings of the reporting body and of the receiving body (ini section "LPU"), as one
//     ordered list of (key, value) pairs, keys upper-cased, looked up without regard to case;
//   - the indexation table "DB/index.dbf" (mInd) with the monthly amount lookup IndexedAmount;
//   - the reference tables of identity documents (mtUL) and recipient categories (mtCateg);
//   - the error log of the record checks (mtErrLog);
//   - the image lists of the windows (imgTools, OvlTree).
//
// Files: the ini file is the executable's name with ".ini"; the indexation table lies in "DB/"
// beside the executable. The program never creates the indexation table: it is delivered with
// the program.
#pragma once

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/DateTime.h"
#include "framework/base/Format.h"

class TDataSet;
class TDateField;
class TField;
class TFloatField;
class TImageList;
class TmDbfTable;
class TmemDs;

// The start-up refusal throws EHalt (framework/base/Services.h) with the exit code; the
// program's main returns it.

// The start-up clock check: the program refuses to run while the computer's clock says
// 01.01.2006 00:00 or earlier.
bool ClockAllowsStart(TDateTime now);

// The program-wide formats every date and number text uses, whatever the computer's regional
// settings: date separator ".", decimal separator ".", short date "dd.mm.yyyy".
void ForceProgramFormats();

class TDM : public TComponent {
 public:
  // Creates the components and runs the start-up steps: the clock check (refusal: the error box,
  // then EHalt(1)), the settings, the indexation table and both reference tables. A missing or
  // damaged indexation table is reported through the program's exception handler
  // (HandleException) and the start-up goes on with the settings and reference tables loaded.
  explicit TDM(TComponent* AOwner);
  ~TDM() override;

  // ---- Components, in the module's order -------------------------------------------------------
  TImageList* imgTools;  // images of the actions, menus and tool bars (ToolGlyphs.h)
  TImageList* OvlTree;   // the second image list, allocated in steps of 8
  TmDbfTable* mInd;      // the indexation table: DATEN, SUMMA, PROCI
  TDateField* mIndDATEN;
  TFloatField* mIndSUMMA;
  TFloatField* mIndPROCI;
  TmemDs* mtUL;      // identity-document kinds: ID, NAME (100)
  TmemDs* mtErrLog;  // errors of the record checks: LINE, ERRTXT (100), PRIM (40)
  TmemDs* mtCateg;   // recipient categories: ID, NAME (10)

  // ---- Settings -----------------------------------------------------------------------------------
  using TCfgPair = std::pair<AnsiString, AnsiString>;
  // The value stored under the key (case ignored); empty when absent.
  AnsiString GetCfgValue(std::string_view key) const;
  // Replaces the value of the key, or appends the key (upper-cased) and the value.
  void SetCfgValue(std::string_view key, const AnsiString& value);
  // The pairs in their order.
  const std::vector<TCfgPair>& CfgValues() const { return FCfg; }
  // Reads section "LPU": for each line the key is the text before the first "=", trimmed and
  // upper-cased, the value the text after it, at most 250 characters, trimmed; a key met again
  // keeps its first value. The new pairs replace the held ones only once the whole section is
  // read; an ini file that exists but cannot be read raises and leaves them as they were. Then
  // opens the indexation table (OpenIndexTable), whose failure passes on.
  void LoadCfg();
  // Writes every pair to section "LPU" in order, all of them or none (other keys and sections
  // stay as they are); on failure the file is unchanged and EIniFileException passes on.
  void SaveCfg();

  // ---- Indexation table ----------------------------------------------------------------------------
  // Opens "DB/index.dbf" beside the executable and sorts it ascending by DATEN. A missing file
  // raises "Файл '<path>' не найден."; a damaged one, the table engine's error. A table that may
  // be read but not written is opened for reading, and then every edit, insert or delete of its
  // rows is refused with the refusal of rights naming the file. An open table stays open.
  void OpenIndexTable();
  // The monthly amount in force on OnDate for a child of number Count (multiplier 0, 1, or 2 for
  // any Count above 1): the row in force is the one whose DATEN equals OnDate, else the last
  // row before it, else the first row; amount = (SUMMA + index part) x multiplier rounded to
  // 0.01 halves away from zero, the index part (only when Indexed) SUMMA x PROCI / 100 rounded
  // to 0.0001 halves to even. Exact: computed on ten-thousandths, never through a double.
  // 0 when the table is closed or empty.
  Currency IndexedAmount(int Count, bool Indexed, TDateTime OnDate);
  // The date of the table's last row (0 when the table is closed or empty): a register of a
  // later year has its amounts computed on that row.
  TDateTime IndexLastDate();

  // ---- Reference tables ------------------------------------------------------------------------------
  // Empty the table and fill it anew; mtUL then sorted by NAME (CompareDocNames).
  void FillDocTypes();
  void FillCategories();
  // Compares NAME of the record under comparison with NAME of the pivot record byte-wise after
  // upper-casing Latin letters only.
  static void CompareDocNames(TDataSet* DataSet, int& Result, int Param);

  // ---- Field handlers of mInd ------------------------------------------------------------------
  // DATEN: the blank mask text "  .  .    " stores the zero date; other text is parsed as a date
  // (the field's conversion error for text that is none).
  void mIndDATENSetText(TField* Sender, const AnsiString& Text);
  // SUMMA, PROCI: "," is taken as the decimal point; text that is not a number is refused with
  // the field's conversion error; blank text stores 0.
  void mIndSUMMASetText(TField* Sender, const AnsiString& Text);

  // ---- Files -----------------------------------------------------------------------------------------
  static AnsiString IniFileName();
  static AnsiString IndexTableFileName();

 private:
  void DataModuleCreate();
  std::vector<TCfgPair> FCfg;
  // The place in FCfg of each key, by its 1251 upper case: the section may hold thousands.
  std::unordered_map<AnsiString, std::size_t> FCfgIndex;
};

// The program's data module (set while one exists).
extern TDM* DM;
