// The common dialogs: choosing a file to open or save, printing, printer set-up and page
// set-up. Message boxes are the user-interface core's (UiServices.h).
//
// Each dialog is a component whose Execute shows it modally and answers whether the user
// accepted. The showing goes through a replaceable service (Qt's dialogs, or a scripted double
// in tests), so that tests choose the answers without a person.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/Set.h"
#include "framework/base/System.h"
#include "framework/base/Types.h"

// ---- File masks ----------------------------------------------------------------------------------
// A mask matches a file name (the name part, without directories) when '*' stands for any run of
// characters, '?' for any one character, and every other character equals the name's without
// regard to case (1251 letters included), so that "SOBES08030.DBF" shows under "sobes?????.dbf".
bool MatchesMask(std::string_view fileName, std::string_view mask);

// One entry of a dialog's filter: "Реестр|sobes?????.dbf;*.xml" gives the description and the
// masks of a pair.
struct TFileFilter {
  AnsiString Description;
  std::vector<AnsiString> Masks;
};
// The pairs of a Filter text ("description|mask[;mask...]|description|mask...|"); a trailing
// '|' and empty pairs are ignored; a description without its mask part is skipped.
std::vector<TFileFilter> ParseFileFilter(std::string_view filter);
// Whether the name part of fileName matches one of the filter's masks.
bool MatchesFilter(std::string_view fileName, const TFileFilter& filter);

// ---- File dialogs --------------------------------------------------------------------------------
enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing,
  ofDontAddToRecent,
  ofForceShowHidden
};
using TOpenOptions = Set<TOpenOption>;

class TCommonDialog : public TComponent {
 public:
  using TComponent::TComponent;
  virtual bool Execute() = 0;
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;
};

class TOpenDialog;

// What the user chose in a file dialog.
struct TFileDialogAnswer {
  bool Accepted = false;
  std::vector<AnsiString> Files;  // full names, 1251
  int FilterIndex = 1;            // the filter in use when the dialog closed (1-based)
};

// Shows file dialogs. The request is the dialog itself (Title, InitialDir, FileName, Filter,
// FilterIndex, DefaultExt, Options, IsSave). The service keeps the rules that apply while the
// dialog is shown: ofFileMustExist and ofPathMustExist refuse missing files, ofOverwritePrompt
// asks before an existing file is chosen for saving, ofCreatePrompt before a new one is chosen
// for opening.
class TFileDialogService {
 public:
  virtual ~TFileDialogService() = default;
  virtual TFileDialogAnswer Execute(const TOpenDialog& dialog) = 0;
};
TFileDialogService* GetFileDialogService();
TFileDialogService* SetFileDialogService(TFileDialogService* service);
// The ofCreatePrompt rule for a file chosen in an open or save dialog: a file that does not
// exist is taken only when the user agrees to create it (a question box, Yes or No); true when
// the choice stands. Without the option and for existing files, always true.
bool ConfirmCreatePrompt(const TOpenDialog& dialog, const AnsiString& fileName);

// Answers file dialogs from a script: each Answer is used once, in order; with none left a
// dialog is cancelled. An answer the ofCreatePrompt question turns down is passed over, as the
// user would then choose again. Records every dialog shown. Installs itself while it lives.
class TScriptedFileDialogs : public TFileDialogService {
 public:
  struct TShown {
    bool IsSave = false;
    AnsiString Title, InitialDir, FileName, DefaultExt, Filter;
    int FilterIndex = 1;
    TOpenOptions Options;
  };
  TScriptedFileDialogs();
  ~TScriptedFileDialogs() override;
  // The user picks these files (with this filter); Cancel() queues a cancelled dialog.
  void Choose(std::vector<AnsiString> files, int filterIndex = 0);
  void Cancel();
  // Runs when a dialog is shown; may fill the answer itself (return true to use it).
  std::function<bool(const TOpenDialog& dialog, TFileDialogAnswer& answer)> OnShow;
  const std::vector<TShown>& Shown() const { return FShown; }
  TFileDialogAnswer Execute(const TOpenDialog& dialog) override;

 private:
  std::vector<TFileDialogAnswer> FAnswers;
  std::vector<TShown> FShown;
  TFileDialogService* FPrevious;
};

class TOpenDialog : public TCommonDialog {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  // Shows the dialog. On acceptance FileName is the first file chosen (with "." + DefaultExt
  // added when it has no extension), Files all of them and FilterIndex the filter in use.
  bool Execute() override;

  virtual bool IsSave() const { return false; }
  const AnsiString& Title() const { return FTitle; }
  void SetTitle(const AnsiString& value) { FTitle = value; }
  const AnsiString& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const AnsiString& value) { FInitialDir = value; }
  const AnsiString& FileName() const { return FFileName; }
  void SetFileName(const AnsiString& value) { FFileName = value; }
  TStrings* Files() const { return FFiles.get(); }
  // Without the leading point ("dbf").
  const AnsiString& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const AnsiString& value);
  const AnsiString& Filter() const { return FFilter; }
  void SetFilter(const AnsiString& value) { FFilter = value; }
  // 1-based; values out of range show the first filter.
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int value) { FFilterIndex = value; }
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions value) { FOptions = value; }

  TNotifyEvent OnCanClose;

 private:
  AnsiString FTitle, FInitialDir, FFileName, FDefaultExt, FFilter;
  std::unique_ptr<TStringList> FFiles;
  int FFilterIndex = 1;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;
  bool IsSave() const override { return true; }
};

// ---- Print dialogs ------------------------------------------------------------------------------------
// They work on the program's printer (Printer()): what the user chooses there (printer, copies,
// paper, orientation) is the printer's afterwards; a cancelled dialog leaves it as it was.
enum TPrintRange { prAllPages, prSelection, prPageNums };
enum TPrintDialogOption { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
using TPrintDialogOptions = Set<TPrintDialogOption>;

class TPrintDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
  int Copies() const { return FCopies; }
  void SetCopies(int value) { FCopies = std::max(1, value); }
  bool Collate() const { return FCollate; }
  void SetCollate(bool value) { FCollate = value; }
  int FromPage() const { return FFromPage; }
  void SetFromPage(int value) { FFromPage = value; }
  int ToPage() const { return FToPage; }
  void SetToPage(int value) { FToPage = value; }
  int MinPage() const { return FMinPage; }
  void SetMinPage(int value) { FMinPage = value; }
  int MaxPage() const { return FMaxPage; }
  void SetMaxPage(int value) { FMaxPage = value; }
  TPrintRange PrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange value) { FPrintRange = value; }
  TPrintDialogOptions Options() const { return FOptions; }
  void SetOptions(TPrintDialogOptions value) { FOptions = value; }
  bool PrintToFile() const { return FPrintToFile; }
  void SetPrintToFile(bool value) { FPrintToFile = value; }

 private:
  int FCopies = 1;
  bool FCollate = false;
  int FFromPage = 0, FToPage = 0, FMinPage = 0, FMaxPage = 0;
  TPrintRange FPrintRange = prAllPages;
  TPrintDialogOptions FOptions;
  bool FPrintToFile = false;
};

class TPrinterSetupDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
};

// Paper margins in hundredths of a millimetre; the page size in the same unit, read after
// Execute.
class TPageSetupDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
  TRect Margins() const { return FMargins; }
  void SetMargins(const TRect& value) { FMargins = value; }
  int PageWidth() const { return FPageWidth; }
  int PageHeight() const { return FPageHeight; }
  void SetPageSize(int width, int height) {
    FPageWidth = width;
    FPageHeight = height;
  }

 private:
  TRect FMargins;
  int FPageWidth = 0, FPageHeight = 0;
};

// Shows the print dialogs; each answers whether the user accepted.
class TPrintDialogService {
 public:
  virtual ~TPrintDialogService() = default;
  virtual bool ExecutePrint(TPrintDialog& dialog) = 0;
  virtual bool ExecutePrinterSetup(TPrinterSetupDialog& dialog) = 0;
  virtual bool ExecutePageSetup(TPageSetupDialog& dialog) = 0;
};
TPrintDialogService* SetPrintDialogService(TPrintDialogService* service);

// Answers print dialogs from handlers (none: cancelled); installs itself while it lives.
class TScriptedPrintDialogs : public TPrintDialogService {
 public:
  TScriptedPrintDialogs();
  ~TScriptedPrintDialogs() override;
  std::function<bool(TPrintDialog&)> OnPrint;
  std::function<bool(TPrinterSetupDialog&)> OnPrinterSetup;
  std::function<bool(TPageSetupDialog&)> OnPageSetup;
  int Shown = 0;
  bool ExecutePrint(TPrintDialog& d) override;
  bool ExecutePrinterSetup(TPrinterSetupDialog& d) override;
  bool ExecutePageSetup(TPageSetupDialog& d) override;

 private:
  TPrintDialogService* FPrevious;
};
