// TPrinter: printing over the system's print support.
//
// The printers are those the print system (CUPS) knows, in its order, followed by one that is
// always there and writes PDF files (PdfPrinterName). A print job is BeginDoc, drawing on Canvas,
// NewPage between pages, and EndDoc (or Abort, which throws the job away: a PDF file begun is
// deleted). Canvas coordinates are device pixels of the current printer with (0, 0) at the top
// left of the printable area; PageWidth and PageHeight are that area's size.
//
// Paper sizes are given by the platform's paper numbers (9 is A4, 1 Letter, 256 a custom size)
// and measured in tenths of a millimetre in portrait orientation. Paper and orientation may change
// inside a job: a change made while printing holds from the next page on (one document whose
// pages differ), and the sheet's metrics change with it when NewPage starts that page.
//
// Which printers exist, and what each of them can do with a job, is a replaceable service (the
// print system's, or TScriptedPrintSystem in tests); the PDF printer does not depend on it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/System.h"
#include "framework/base/Types.h"

class TCanvas;
struct HDC__;

BR_DECLARE_EXCEPTION(EPrinter, Exception)

enum TPrinterOrientation { poPortrait, poLandscape };

constexpr int DMPAPER_LETTER = 1;
constexpr int DMPAPER_A4 = 9;
constexpr int DMPAPER_USER = 256;
constexpr int DMBIN_USER = 256;

// What a printer does with a job by itself: several copies, either orientation, collated copies.
enum TPrinterCapability { pcCopies, pcOrientation, pcCollation };
using TPrinterCapabilities = Set<TPrinterCapability>;

struct TPaperInfo {
  int Code = 0;     // the platform's paper number
  AnsiString Name;  // as the print system names it
  int Width = 0;    // tenths of a millimetre, portrait
  int Height = 0;
};

struct TBinInfo {
  int Code = 0;  // the platform's paper source number (1 upper, 2 lower, 4 manual, 7 automatic, ...)
  AnsiString Name;
};

// A paper source of a print-system printer: the job option that picks it and its name.
struct TInputSlot {
  AnsiString Option;  // "InputSlot" (the printer's description lists it) or "media-source"
  AnsiString Value;   // the option's value, as the print system spells it
  AnsiString Name;    // for people
};

// The printers of the print system, without the PDF printer.
class TPrintSystem {
 public:
  virtual ~TPrintSystem() = default;
  virtual std::vector<AnsiString> PrinterNames() = 0;
  // "" when there is no default.
  virtual AnsiString DefaultPrinterName() = 0;
  // The paper sources of a printer, in the print system's order; none when it tells none.
  virtual std::vector<TInputSlot> InputSlots(const AnsiString& printer) {
    (void)printer;
    return {};
  }
  // What a printer can do: the print system's answer, or nothing known (std::nullopt) when it
  // cannot be asked; the printer then goes by the device's own facts.
  virtual std::optional<TPrinterCapabilities> Capabilities(const AnsiString& printer) {
    (void)printer;
    return std::nullopt;
  }
};
TPrintSystem* GetPrintSystem();
// The CUPS server the print system asks ("host:port"; empty: the one the environment names, else
// the local one); the program's printer reads its list again.
void SetPrintServer(const AnsiString& server);
// The caller keeps what it sets; nullptr restores the print system's. Returns the previous one.
TPrintSystem* SetPrintSystem(TPrintSystem* system);

// A print system with the printers a test names (nothing is ever printed on them: a job on one
// of them is written as PDF to its OutputFileName). Installs itself while it lives.
class TScriptedPrintSystem : public TPrintSystem {
 public:
  explicit TScriptedPrintSystem(std::vector<AnsiString> names = {}, AnsiString defaultName = "");
  ~TScriptedPrintSystem() override;
  std::vector<AnsiString> PrinterNames() override { return FNames; }
  AnsiString DefaultPrinterName() override { return FDefault; }
  // A printer's capabilities as a test sets them; copies, orientation and collation (what a
  // print system does for any queue) until set.
  void SetCapabilities(const AnsiString& printer, TPrinterCapabilities value) { FCapabilities[printer] = value; }
  std::optional<TPrinterCapabilities> Capabilities(const AnsiString& printer) override;

 private:
  std::vector<AnsiString> FNames;
  AnsiString FDefault;
  std::map<AnsiString, TPrinterCapabilities> FCapabilities;
  TPrintSystem* FPrevious;
};

class TPrinter : public TObject {
 public:
  TPrinter();
  ~TPrinter() override;

  // ---- Choosing a printer ---------------------------------------------------------------------
  // The names; the PDF printer is the last. Read afresh by Refresh.
  TStrings* Printers();
  void Refresh();
  // Reads the print system's printers again, as a print dialog does when it opens: a queue added
  // since is offered, one removed is not. The current printer stays current, with its device and
  // the job's settings, while it is listed; one no longer listed gives way to the default one
  // (the job's settings kept). Nothing while printing.
  void UpdatePrinters();
  // The current printer. -1 selects the default one (the print system's default, else the
  // first, else the PDF printer). EPrinter "Printer selected is not valid" for an index out of
  // range, "Printing in progress" while a job runs. The job settings (title, copies, orientation,
  // paper when the new printer has it) are kept.
  int PrinterIndex();
  void SetPrinterIndex(int value);
  int PdfPrinterIndex();
  bool IsPdfPrinter();
  // A job of the current printer is written to a file (OutputFileName): the PDF printer's, and a
  // scripted print system's printers. Otherwise the job goes to the print system, one print-system
  // job per document (BeginDoc to EndDoc) with that document's paper, source and copies.
  bool PrintsToFile();
  // Where the PDF printer (and a scripted printer) writes. When empty, BeginDoc asks for a file
  // name with the save dialog; a cancelled dialog aborts silently (EAbort).
  const AnsiString& OutputFileName() const { return FOutputFileName; }
  void SetOutputFileName(const AnsiString& value) { FOutputFileName = value; }

  // ---- The job ---------------------------------------------------------------------------------------
  const AnsiString& Title() const { return FTitle; }
  void SetTitle(const AnsiString& value) { FTitle = value; }
  int Copies();
  void SetCopies(int value);
  // Whether the printer's own copies of a job come out as whole sets (1 2 3, 1 2 3) or page by
  // page (1 1, 2 2, 3 3); a print-system job says which either way.
  bool Collate();
  void SetCollate(bool value);
  TPrinterOrientation Orientation();
  // While printing: for the pages after the current one.
  void SetOrientation(TPrinterOrientation value);
  // EPrinter "Printing in progress" when a job runs; EPrinter naming the printer and why when the
  // print system would not take the job (no such queue, a queue that rejects jobs, the print
  // service out of reach), before anything is drawn.
  void BeginDoc();
  // EPrinter "Printer is not currently printing" outside a job.
  void NewPage();
  // Sends the job. EPrinter naming the printer and why when the print system did not take it
  // (asked again just before it is sent, and its answer to the job read): nothing of it is
  // queued and the printer is free for the next job. A PDF file not written whole is said too.
  void EndDoc();
  // Ends the job and throws away what was printed; nothing happens outside a job.
  void Abort();
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  int PageNumber() const { return FPageNumber; }
  // Draws on the current page; usable only while printing (EPrinter "Printer is not currently
  // printing" otherwise). Its font's PixelsPerInch is the printer's resolution.
  TCanvas* Canvas();
  // A device context of the printer: the job's while printing, else one for measuring only.
  // GetDeviceCaps on it gives HORZRES/VERTRES (the printable area), PHYSICALWIDTH/HEIGHT (the
  // sheet), PHYSICALOFFSETX/Y and LOGPIXELSX/Y.
  HDC__* Handle();

  // ---- The device -------------------------------------------------------------------------------------
  int XDpi();
  int YDpi();
  // Printable area, in device pixels.
  int PageWidth();
  int PageHeight();
  // The whole paper in device pixels, and the offset of the printable area from its top left.
  TSize PaperPixels();
  TPoint PrintableOffset();

  // What the current printer does with a job by itself. A print-system printer answers as the
  // print system describes its queue; the PDF printer writes one copy of each page in either
  // orientation (copies and collation are the caller's to repeat).
  TPrinterCapabilities Capabilities();
  // The font families text can be printed in: the platform's families (the program draws every
  // printer's text itself, so each printer has them all), without names code page 1251 cannot
  // spell. Read afresh by Refresh.
  TStrings* Fonts();

  // ---- Paper --------------------------------------------------------------------------------------------
  std::vector<TPaperInfo> Papers();
  int PaperCode();          // DMPAPER_USER for a size without a number
  TSize PaperSize();        // tenths of a millimetre, portrait
  // While printing both hold for the pages after the current one.
  void SetPaper(int code);  // EPrinter "Unknown paper size <code>" for a number without a size
  void SetCustomPaper(int width, int height);  // tenths of a millimetre, portrait
  // The paper sources. A print-system printer that lists its sources (its input slots) offers
  // each under the code DMBIN_USER + its index; otherwise the current source is offered.
  std::vector<TBinInfo> Bins();
  int Bin();  // 0 when the printer has no choice of source
  // A code of Bins(); a listed input slot is asked for by its job option (the job's other options
  // stay). 0 asks for no source of the program's: the job then goes to the source the print
  // system's own settings name. A code the printer does not have changes nothing.
  void SetBin(int code);

  // The Qt side (framework only).
  struct TImpl;
  TImpl* Impl() const { return FImpl.get(); }
  // A print dialog chose a printer on the device: it becomes the current printer.
  void DeviceChosen();

 private:
  void CheckNotPrinting();
  void CheckPrinting();
  void EndJob();
  // A new device of the current printer in the place of the one it has, with its settings.
  void RenewDevice();
  // Throws EPrinter naming the current printer and why, when the print system would not take a
  // job for it now (a print-system printer only).
  void CheckQueue();
  // The refusal of a job by the current printer, in the operator's words.
  AnsiString Refusal(const AnsiString& why);
  void ReleaseInfoDc();
  // Tells a device context of the printer the sheet's size and the printable area's offset.
  void DescribeSheet(HDC__* dc);
  // The input slots of the current printer, read once per printer chosen.
  const std::vector<TInputSlot>& Slots();
  // Puts the source asked for (FSlot) into the device's print-system options, in place of the
  // one asked for before.
  void PutSlotOption();
  std::unique_ptr<TImpl> FImpl;
  std::vector<TInputSlot> FSlots;
  int FSlotsOf = -2;  // the printer index FSlots belongs to
  int FSlot = -1;     // the input slot asked for, -1 none
  std::unique_ptr<TStringList> FPrinters;
  bool FPrintersRead = false;
  std::unique_ptr<TStringList> FFonts;
  int FPrinterIndex = -2;  // -2: not chosen yet
  AnsiString FTitle;
  AnsiString FOutputFileName;
  bool FPrinting = false;
  bool FAborted = false;
  int FPageNumber = 0;
};

// The name of the printer that writes PDF files.
AnsiString PdfPrinterName();

// The program's printer object, made on first use.
TPrinter* Printer();
// Replaces it (the caller keeps the new one; nullptr goes back to the program's own) and returns
// the previous one.
TPrinter* SetPrinter(TPrinter* printer);
