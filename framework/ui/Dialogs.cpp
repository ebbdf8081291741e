/*
 * Matches file names against dialog filters, and sends the file and print dialogs through
 * replaceable services. There is one global pointer per kind of dialog, and the Qt service is used
 * while it is unset. The scripted doubles install themselves when constructed and put back the
 * previous service when destroyed, so nested doubles restore correctly only when destroyed in
 * reverse order. TOpenDialog::Execute asks the current service and copies an accepted answer into
 * Files, FileName and FilterIndex. The print dialogs fire OnShow and OnClose around the service
 * call.
 */
#include "framework/ui/Dialogs.h"

#include "framework/base/FileSystem.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/Printers.h"

// ---- Masks ------------------------------------------------------------------------------------------

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Greedy match with one back-tracking point for the last '*'.
  std::size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
  // Each step does one of three things: it records a '*' together with the name position where it
  // began, consumes one matching character, or on a mismatch lets the last '*' swallow one more
  // name character and retries. A mismatch with no '*' seen yet fails.
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || AnsiUpperChar(mask[m]) == AnsiUpperChar(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::vector<TFileFilter> ParseFileFilter(std::string_view filter) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The <= lets a filter ending in '|' stop at start == size without adding an empty part. Empty
  // parts between two bars are kept, so the descriptions and masks stay paired.
  while (start <= filter.size()) {
    std::size_t bar = filter.find('|', start);
    if (bar == std::string_view::npos) {
      if (start < filter.size()) parts.push_back(filter.substr(start));
      break;
    }
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<TFileFilter> out;
  // Parts are taken two at a time; an odd last part, a description with no masks, is dropped, so
  // "Реестр|*.dbf|Все" gives one filter.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    TFileFilter f;
    f.Description = AnsiString(parts[i]);
    std::string_view masks = parts[i + 1];
    std::size_t p = 0;
    // Masks are split at ';', trimmed, and the empty ones are dropped, so "*.dbf; ;*.xml" gives
    // two masks.
    while (p <= masks.size()) {
      std::size_t semi = masks.find(';', p);
      std::string_view one = masks.substr(p, semi == std::string_view::npos ? masks.size() - p : semi - p);
      AnsiString trimmed = Trim(one);
      if (!trimmed.empty()) f.Masks.push_back(trimmed);
      if (semi == std::string_view::npos) break;
      p = semi + 1;
    }
    if (!f.Masks.empty() || !f.Description.empty()) out.push_back(std::move(f));
  }
  return out;
}

bool MatchesFilter(std::string_view fileName, const TFileFilter& filter) {
  // Directories are cut off first, so a mask never has to cover the path.
  AnsiString name = ExtractFileName(fileName);
  for (const AnsiString& m : filter.Masks)
    if (MatchesMask(name, m)) return true;
  return false;
}

// ---- Services ----------------------------------------------------------------------------------------

namespace {
TFileDialogService* gFileDialogs = nullptr;
}  // namespace

// The Qt dialogs live in DialogsQt.cpp.
TFileDialogService* QtFileDialogService();

// Whenever no override is installed, including after the last scripted double restores nullptr,
// the Qt service is used.
TFileDialogService* GetFileDialogService() { return gFileDialogs ? gFileDialogs : QtFileDialogService(); }

TFileDialogService* SetFileDialogService(TFileDialogService* service) {
  TFileDialogService* previous = gFileDialogs;
  gFileDialogs = service;
  return previous;
}

TScriptedFileDialogs::TScriptedFileDialogs() : FPrevious(SetFileDialogService(this)) {}
TScriptedFileDialogs::~TScriptedFileDialogs() { SetFileDialogService(FPrevious); }

void TScriptedFileDialogs::Choose(std::vector<AnsiString> files, int filterIndex) {
  TFileDialogAnswer a;
  a.Accepted = true;
  a.Files = std::move(files);
  a.FilterIndex = filterIndex;
  FAnswers.push_back(std::move(a));
}

void TScriptedFileDialogs::Cancel() { FAnswers.push_back(TFileDialogAnswer{}); }

TFileDialogAnswer TScriptedFileDialogs::Execute(const TOpenDialog& dialog) {
  FShown.push_back({dialog.IsSave(), dialog.Title(), dialog.InitialDir(), dialog.FileName(),
                    dialog.DefaultExt(), dialog.Filter(), dialog.FilterIndex(), dialog.Options()});
  TFileDialogAnswer answer;
  answer.FilterIndex = dialog.FilterIndex();
  // An answer given by OnShow skips both the queue and the create prompt.
  if (OnShow && OnShow(dialog, answer)) return answer;
  while (!FAnswers.empty()) {
    answer = FAnswers.front();
    FAnswers.erase(FAnswers.begin());
    // A scripted FilterIndex of 0, Choose's default, keeps the dialog's own filter index.
    if (answer.FilterIndex == 0) answer.FilterIndex = dialog.FilterIndex();
    // Cancelled or empty answers are returned as they are. An accepted answer whose first file the
    // create prompt turns down is discarded, and the next queued answer is tried.
    if (!answer.Accepted || answer.Files.empty() || ConfirmCreatePrompt(dialog, answer.Files.front()))
      return answer;
  }
  return TFileDialogAnswer{};
}

bool ConfirmCreatePrompt(const TOpenDialog& dialog, const AnsiString& fileName) {
  if (!dialog.Options().Contains(ofCreatePrompt) || FileExists(fileName)) return true;
  AnsiString text = fileName + "\n" + "Этот файл не существует.\nСоздать его?"_a;
  return MessageDlg(text, mtConfirmation, {mbYes, mbNo}) == mrYes;
}

// ---- TOpenDialog -----------------------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}

void TOpenDialog::SetDefaultExt(const AnsiString& value) {
  // Only one leading point is stripped, so ".dbf" and "dbf" are stored alike.
  FDefaultExt = !value.empty() && value[0] == '.' ? value.substr(1) : value;
}

bool TOpenDialog::Execute() {
  if (OnShow) OnShow(this);
  TFileDialogAnswer answer = GetFileDialogService()->Execute(*this);
  if (OnClose) OnClose(this);
  // A cancel leaves FileName, Files and FilterIndex unchanged.
  if (!answer.Accepted || answer.Files.empty()) return false;
  FFiles->Clear();
  for (AnsiString name : answer.Files) {
    // With DefaultExt "dbf", a name with no extension such as "reestr" becomes "reestr.dbf".
    if (!FDefaultExt.empty() && ExtractFileExt(name).empty()) name += "." + FDefaultExt;
    FFiles->Add(name);
  }
  FFileName = FFiles->Strings(0);
  FFilterIndex = answer.FilterIndex;
  return true;
}

// ---- Print dialogs ------------------------------------------------------------------------------------

namespace {
TPrintDialogService* gPrintDialogs = nullptr;
}  // namespace

// The Qt dialogs live in DialogsQt.cpp.
TPrintDialogService* QtPrintDialogService();

static TPrintDialogService* PrintDialogs() { return gPrintDialogs ? gPrintDialogs : QtPrintDialogService(); }

TPrintDialogService* SetPrintDialogService(TPrintDialogService* service) {
  TPrintDialogService* previous = gPrintDialogs;
  gPrintDialogs = service;
  return previous;
}

bool TPrintDialog::Execute() {
  // The print system's printers as they are now: a queue added since the last print is offered.
  Printer()->UpdatePrinters();
  if (OnShow) OnShow(this);
  bool ok = PrintDialogs()->ExecutePrint(*this);
  if (OnClose) OnClose(this);
  return ok;
}

bool TPrinterSetupDialog::Execute() {
  // As in the print dialog, the printer list is refreshed first; the page set-up dialog does not
  // refresh it.
  Printer()->UpdatePrinters();
  if (OnShow) OnShow(this);
  bool ok = PrintDialogs()->ExecutePrinterSetup(*this);
  if (OnClose) OnClose(this);
  return ok;
}

bool TPageSetupDialog::Execute() {
  if (OnShow) OnShow(this);
  bool ok = PrintDialogs()->ExecutePageSetup(*this);
  if (OnClose) OnClose(this);
  return ok;
}

TScriptedPrintDialogs::TScriptedPrintDialogs() : FPrevious(SetPrintDialogService(this)) {}
TScriptedPrintDialogs::~TScriptedPrintDialogs() { SetPrintDialogService(FPrevious); }

bool TScriptedPrintDialogs::ExecutePrint(TPrintDialog& d) {
  ++Shown;
  // With no handler set, the dialog still counts as shown and reports a cancel.
  return OnPrint && OnPrint(d);
}

bool TScriptedPrintDialogs::ExecutePrinterSetup(TPrinterSetupDialog& d) {
  ++Shown;
  return OnPrinterSetup && OnPrinterSetup(d);
}

bool TScriptedPrintDialogs::ExecutePageSetup(TPageSetupDialog& d) {
  ++Shown;
  return OnPageSetup && OnPageSetup(d);
}
