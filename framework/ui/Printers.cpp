#include "framework/ui/Printers.h"

#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinterInfo>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "framework/ui/Dialogs.h"
#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Leftovers.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/PrinterImpl.h"
#include "framework/ui/QtBackend.h"
#include "framework/base/Text.h"

namespace {

QString Q(const AnsiString& ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }
AnsiString A(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

class TSystemPrinters : public TPrintSystem {
 public:
  std::vector<AnsiString> PrinterNames() override {
    std::vector<AnsiString> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(A(n));
    return names;
  }
  AnsiString DefaultPrinterName() override { return A(QPrinterInfo::defaultPrinterName()); }
  std::vector<TInputSlot> InputSlots(const AnsiString& printer) override { return CupsInputSlots(printer); }
  std::optional<TPrinterCapabilities> Capabilities(const AnsiString& printer) override {
    return CupsCapabilities(printer);
  }
};

TSystemPrinters gSystemPrinters;
TPrintSystem* gPrintSystem = nullptr;
TPrinter* gPrinter = nullptr;

bool Scripted() { return dynamic_cast<TScriptedPrintSystem*>(GetPrintSystem()) != nullptr; }

// Whether the PDF the print engine wrote to `h` is whole: it ends with its trailer, and the
// cross-reference table the trailer points at lies where it says. The engine does not report a
// write the disk refused (no room), so a file it could not finish is known by this.
bool PdfWhole(THandle h) {
  const Int64 size = FileSeek(h, 0, 2);
  if (size <= 0) return false;
  const int tail = static_cast<int>(std::min<Int64>(size, 256));
  std::string end(static_cast<std::size_t>(tail), '\0');
  if (FileSeek(h, size - tail, 0) != size - tail || FileRead(h, end.data(), tail) != tail) return false;
  const std::size_t start = end.rfind("startxref");
  if (start == std::string::npos || end.find("%%EOF", start) == std::string::npos) return false;
  const long long at = std::atoll(end.c_str() + start + 9);
  char xref[4];
  return at > 0 && at < size && FileSeek(h, at, 0) == at && FileRead(h, xref, 4) == 4 &&
         std::string_view(xref, 4) == "xref";
}

// Puts the PDF written to `work` in the place of `target`: checked whole, made durable, then
// renamed over it in one step, and the folder flushed. Returns what the operator is told when it
// cannot be (empty when it was).
AnsiString PutPdfInPlace(const AnsiString& work, const AnsiString& target) {
  THandle h = FileOpen(work, fmOpenReadWrite | fmShareExclusive);
  if (h == INVALID_HANDLE_VALUE) return FileRefusal(target);
  const bool whole = PdfWhole(h);
  const bool flushed = whole && FileSystem().Flush(h);
  const DWORD code = GetLastError();
  // Held until it has its name: another copy's leftovers cleaner leaves alone a file an open holds.
  const bool renamed = flushed && FileSystem().RenameOpen(h, work, target);
  const DWORD renameCode = GetLastError();
  if (h != INVALID_HANDLE_VALUE) FileClose(h);
  if (!whole)
    return Format("Файл '%s' записан не полностью: на диске не хватило места, или диск не отвечает."_a,
                  target);
  if (!flushed) return FileRefusal(target, code);
  if (!renamed) return FileRefusal(target, renameCode);
  FileSystem().FlushFolderOf(target);
  return AnsiString();
}

// The paper sizes offered by the PDF printer.
const QPageSize::PageSizeId kPdfPapers[] = {
    QPageSize::A3,      QPageSize::A4,         QPageSize::A5,         QPageSize::A6,
    QPageSize::B4,      QPageSize::Letter,     QPageSize::Legal,      QPageSize::Executive,
    QPageSize::Tabloid, QPageSize::EnvelopeDL, QPageSize::EnvelopeC5, QPageSize::EnvelopeC4};

int TenthsMm(double mm) { return static_cast<int>(std::lround(mm * 10)); }

TPaperInfo PaperOf(const QPageSize& size) {
  QSizeF mm = size.size(QPageSize::Millimeter);
  TPaperInfo p;
  p.Code = size.windowsId() > 0 ? size.windowsId() : DMPAPER_USER;
  p.Name = A(size.name());
  p.Width = TenthsMm(std::min(mm.width(), mm.height()));
  p.Height = TenthsMm(std::max(mm.width(), mm.height()));
  return p;
}

// The platform's paper source numbers of Qt's sources.
struct TSourceCode {
  QPrinter::PaperSource Source;
  int Code;
  const char* Name;
};
const TSourceCode kSources[] = {{QPrinter::OnlyOne, 1, "Upper"},
                                {QPrinter::Lower, 2, "Lower"},
                                {QPrinter::Middle, 3, "Middle"},
                                {QPrinter::Manual, 4, "Manual"},
                                {QPrinter::Envelope, 5, "Envelope"},
                                {QPrinter::EnvelopeManual, 6, "Envelope manual"},
                                {QPrinter::Auto, 7, "Automatic"},
                                {QPrinter::Tractor, 8, "Tractor"},
                                {QPrinter::SmallFormat, 9, "Small format"},
                                {QPrinter::LargeFormat, 10, "Large format"},
                                {QPrinter::LargeCapacity, 11, "Large capacity"},
                                {QPrinter::Cassette, 14, "Cassette"},
                                {QPrinter::FormSource, 15, "Form source"}};

// The print engine property that carries the job's CUPS options (name, value, name, value, ...)
// in Qt's CUPS print engine.
const QPrintEngine::PrintEnginePropertyKey kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// A device's job options without those of the names given.
QStringList JobOptionsWithout(QPrinter* device, std::initializer_list<const char*> names) {
  const QStringList in = device->printEngine()->property(kCupsOptions).toStringList();
  QStringList out;
  for (qsizetype i = 0; i + 1 < in.size(); i += 2) {
    bool named = false;
    for (const char* name : names) named = named || in[i] == QLatin1String(name);
    if (!named) out << in[i] << in[i + 1];
  }
  return out;
}

}  // namespace

std::unique_ptr<QPrinter> MakePrinterDevice(const AnsiString& name, bool pdf) {
  auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (pdf) {
    device->setOutputFormat(QPrinter::PdfFormat);
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  } else {
    device->setOutputFormat(QPrinter::NativeFormat);
    device->setPrinterName(Q(name));
  }
  return device;
}

AnsiString PdfPrinterName() { return "Печать в файл PDF"_a; }

TPrintSystem* GetPrintSystem() { return gPrintSystem ? gPrintSystem : &gSystemPrinters; }

TPrintSystem* SetPrintSystem(TPrintSystem* system) {
  TPrintSystem* previous = gPrintSystem;
  gPrintSystem = system;
  // The program's printer (its own one too) reads the new system's printers.
  Printer()->Refresh();
  return previous;
}

TScriptedPrintSystem::TScriptedPrintSystem(std::vector<AnsiString> names, AnsiString defaultName)
    : FNames(std::move(names)), FDefault(std::move(defaultName)), FPrevious(SetPrintSystem(this)) {}
TScriptedPrintSystem::~TScriptedPrintSystem() { SetPrintSystem(FPrevious); }

std::optional<TPrinterCapabilities> TScriptedPrintSystem::Capabilities(const AnsiString& printer) {
  auto found = FCapabilities.find(printer);
  if (found != FCapabilities.end()) return found->second;
  return TPrinterCapabilities{pcCopies, pcOrientation, pcCollation};
}

TPrinter* Printer() {
  if (gPrinter) return gPrinter;
  static TPrinter own;
  return &own;
}

TPrinter* SetPrinter(TPrinter* printer) {
  TPrinter* previous = Printer();
  gPrinter = printer;
  return previous;
}

// ---- TPrinter -------------------------------------------------------------------------------------------

TPrinter::TPrinter() : FImpl(std::make_unique<TImpl>()), FPrinters(std::make_unique<TStringList>()) {}

TPrinter::~TPrinter() {
  if (FPrinting) Abort();
  ReleaseInfoDc();
  if (gPrinter == this) gPrinter = nullptr;
}

void TPrinter::ReleaseInfoDc() {
  if (FPrinting) return;  // a change during a job: the job's context follows at the next page
  if (FImpl->InfoDc) DeleteDC(FImpl->InfoDc);
  FImpl->InfoDc = nullptr;
}

void TPrinter::CheckNotPrinting() {
  if (FPrinting) throw EPrinter("Printing in progress");
}

void TPrinter::CheckPrinting() {
  if (!FPrinting) throw EPrinter("Printer is not currently printing");
}

TStrings* TPrinter::Printers() {
  if (!FPrintersRead) {
    FPrinters->Clear();
    for (const AnsiString& n : GetPrintSystem()->PrinterNames()) FPrinters->Add(n);
    FPrinters->Add(PdfPrinterName());
    FPrintersRead = true;
  }
  return FPrinters.get();
}

void TPrinter::Refresh() {
  if (FPrinting) return;
  ReleaseInfoDc();
  FPrintersRead = false;
  FFonts.reset();
  FPrinterIndex = -2;
  FSlotsOf = -2;
  FImpl->Device.reset();
}

void TPrinter::UpdatePrinters() {
  if (FPrinting) return;
  const bool chosen = FPrintersRead && FPrinterIndex >= 0 && FPrinterIndex < FPrinters->Count();
  const AnsiString current = chosen ? FPrinters->Strings(FPrinterIndex) : AnsiString();
  const bool pdf = chosen && FPrinterIndex == FPrinters->Count() - 1;
  FPrintersRead = false;
  Printers();
  if (!chosen) return;
  const int index = pdf ? PdfPrinterIndex() : FPrinters->IndexOf(current);
  if (index >= 0) {
    // The same printer at its new place; its paper sources go with it.
    FSlotsOf = FSlotsOf == FPrinterIndex ? index : -2;
    FPrinterIndex = index;
    return;
  }
  // The queue is gone: the default one takes its place, its device made from the old one's
  // settings (the old index may now be another printer's).
  FPrinterIndex = -2;
  FSlotsOf = -2;
  SetPrinterIndex(-1);
}

int TPrinter::PdfPrinterIndex() { return Printers()->Count() - 1; }

bool TPrinter::IsPdfPrinter() { return PrinterIndex() == PdfPrinterIndex(); }

bool TPrinter::PrintsToFile() {
  PrinterIndex();
  return FImpl->Pdf;
}

int TPrinter::PrinterIndex() {
  if (FPrinterIndex == -2) SetPrinterIndex(-1);
  return FPrinterIndex;
}

void TPrinter::SetPrinterIndex(int value) {
  CheckNotPrinting();
  TStrings* names = Printers();
  if (value == -1) {
    AnsiString def = GetPrintSystem()->DefaultPrinterName();
    int found = def.empty() ? -1 : names->IndexOf(def);
    value = found >= 0 ? found : 0;
  }
  if (value < 0 || value >= names->Count()) throw EPrinter("Printer selected is not valid");
  if (value == FPrinterIndex && FImpl->Device) return;
  qtui::EnsureApplication();
  ReleaseInfoDc();
  bool pdf = value == names->Count() - 1 || Scripted();
  std::unique_ptr<QPrinter> device = MakePrinterDevice(names->Strings(value), pdf);
  if (QPrinter* old = FImpl->Device.get()) {
    device->setCopyCount(old->copyCount());
    device->setCollateCopies(old->collateCopies());
    device->setPageOrientation(old->pageLayout().orientation());
    QPageSize size = old->pageLayout().pageSize();
    bool offered = pdf;
    if (!pdf)
      for (const QPageSize& s : QPrinterInfo(*device).supportedPageSizes())
        offered = offered || s.isEquivalentTo(size);
    if (offered) device->setPageSize(size);
  }
  FImpl->Device = std::move(device);
  FImpl->Spent = false;
  FImpl->Pdf = pdf;
  FPrinterIndex = value;
  FSlotsOf = -2;  // the new device has no source asked for
}

void TPrinter::RenewDevice() {
  QPrinter* old = FImpl->Device.get();
  if (!old || FPrinting) return;
  ReleaseInfoDc();
  std::unique_ptr<QPrinter> device = MakePrinterDevice(Printers()->Strings(FPrinterIndex), FImpl->Pdf);
  device->setPageLayout(old->pageLayout());
  device->setCopyCount(old->copyCount());
  device->setCollateCopies(old->collateCopies());
  device->setColorMode(old->colorMode());
  device->setDuplex(old->duplex());
  device->setPrintRange(old->printRange());
  device->setFromTo(old->fromPage(), old->toPage());
  if (!old->outputFileName().isEmpty()) device->setOutputFileName(old->outputFileName());
  if (!FImpl->Pdf) device->printEngine()->setProperty(kCupsOptions, old->printEngine()->property(kCupsOptions));
  FImpl->Device = std::move(device);
  FImpl->Spent = false;
}

AnsiString TPrinter::Refusal(const AnsiString& why) {
  return Format("Принтер '%s' не принял задание печати: %s."_a, Printers()->Strings(FPrinterIndex), why);
}

void TPrinter::CheckQueue() {
  if (FImpl->Pdf) return;
  const AnsiString why = CupsQueueRefusal(Printers()->Strings(FPrinterIndex));
  if (!why.empty()) throw EPrinter(Refusal(why));
}

void TPrinter::DeviceChosen() {
  QPrinter* device = FImpl->Device.get();
  if (!device || FPrinting) return;
  ReleaseInfoDc();
  if (device->outputFormat() == QPrinter::PdfFormat && !Scripted()) {
    FPrinterIndex = PdfPrinterIndex();
    FImpl->Pdf = true;
    if (!device->outputFileName().isEmpty()) FOutputFileName = A(device->outputFileName());
    return;
  }
  if (device->outputFormat() == QPrinter::PdfFormat) return;
  int index = Printers()->IndexOf(A(device->printerName()));
  if (index < 0) {
    FPrintersRead = false;
    index = Printers()->IndexOf(A(device->printerName()));
  }
  if (index >= 0) {
    FPrinterIndex = index;
    FImpl->Pdf = false;
  }
}

int TPrinter::Copies() {
  PrinterIndex();
  return FImpl->Device->copyCount();
}

void TPrinter::SetCopies(int value) {
  CheckNotPrinting();
  PrinterIndex();
  FImpl->Device->setCopyCount(std::max(1, value));
}

bool TPrinter::Collate() {
  PrinterIndex();
  return FImpl->Device->collateCopies();
}

void TPrinter::SetCollate(bool value) {
  CheckNotPrinting();
  PrinterIndex();
  FImpl->Device->setCollateCopies(value);
}

TPrinterOrientation TPrinter::Orientation() {
  PrinterIndex();
  return FImpl->Device->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation value) {
  ReleaseInfoDc();
  PrinterIndex();
  FImpl->Device->setPageOrientation(value == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

TPrinterCapabilities TPrinter::Capabilities() {
  const int index = PrinterIndex();
  if (index != PdfPrinterIndex())
    if (std::optional<TPrinterCapabilities> told = GetPrintSystem()->Capabilities(Printers()->Strings(index)))
      return *told;
  // The device's own facts: Qt's PDF writer makes one copy, a print engine that makes copies
  // says so; neither tells of collation.
  TPrinterCapabilities caps{pcOrientation};
  if (FImpl->Device->supportsMultipleCopies()) caps << pcCopies;
  return caps;
}

TStrings* TPrinter::Fonts() {
  if (!FFonts) {
    qtui::EnsureApplication();
    FFonts = std::make_unique<TStringList>();
    AnsiString name;
    for (const QString& family : QFontDatabase::families())
      if (TryUtf8ToAnsi(family.toStdString(), name)) FFonts->Add(name);
  }
  return FFonts.get();
}

int TPrinter::XDpi() {
  PrinterIndex();
  return FImpl->Device->resolution();
}

int TPrinter::YDpi() { return XDpi(); }

int TPrinter::PageWidth() {
  PrinterIndex();
  return FImpl->Device->pageLayout().paintRectPixels(XDpi()).width();
}

int TPrinter::PageHeight() {
  PrinterIndex();
  return FImpl->Device->pageLayout().paintRectPixels(XDpi()).height();
}

TSize TPrinter::PaperPixels() {
  PrinterIndex();
  QRect r = FImpl->Device->pageLayout().fullRectPixels(XDpi());
  return {r.width(), r.height()};
}

TPoint TPrinter::PrintableOffset() {
  PrinterIndex();
  QRect r = FImpl->Device->pageLayout().paintRectPixels(XDpi());
  return {r.x(), r.y()};
}

std::vector<TPaperInfo> TPrinter::Papers() {
  PrinterIndex();
  std::vector<TPaperInfo> out;
  if (FImpl->Pdf) {
    for (QPageSize::PageSizeId id : kPdfPapers) out.push_back(PaperOf(QPageSize(id)));
  } else {
    for (const QPageSize& s : QPrinterInfo(*FImpl->Device).supportedPageSizes()) out.push_back(PaperOf(s));
  }
  return out;
}

int TPrinter::PaperCode() {
  PrinterIndex();
  return PaperOf(FImpl->Device->pageLayout().pageSize()).Code;
}

TSize TPrinter::PaperSize() {
  PrinterIndex();
  TPaperInfo p = PaperOf(FImpl->Device->pageLayout().pageSize());
  return {p.Width, p.Height};
}

void TPrinter::SetPaper(int code) {
  ReleaseInfoDc();
  PrinterIndex();
  QPageSize::PageSizeId id = QPageSize::id(code);
  if (code == DMPAPER_USER || id == QPageSize::Custom)
    throw EPrinter("Unknown paper size " + std::to_string(code));
  FImpl->Device->setPageSize(QPageSize(id));
}

void TPrinter::SetCustomPaper(int width, int height) {
  ReleaseInfoDc();
  PrinterIndex();
  if (width <= 0 || height <= 0) throw EPrinter("Invalid paper size");
  FImpl->Device->setPageSize(QPageSize(QSizeF(width / 10.0, height / 10.0), QPageSize::Millimeter));
}

const std::vector<TInputSlot>& TPrinter::Slots() {
  const int index = PrinterIndex();
  if (FSlotsOf != index) {
    FSlots = FImpl->Pdf ? std::vector<TInputSlot>() : GetPrintSystem()->InputSlots(Printers()->Strings(index));
    FSlotsOf = index;
    FSlot = -1;
  }
  return FSlots;
}

std::vector<TBinInfo> TPrinter::Bins() {
  std::vector<TBinInfo> out;
  const std::vector<TInputSlot>& sources = Slots();
  if (!sources.empty()) {
    for (std::size_t i = 0; i < sources.size(); ++i)
      out.push_back({DMBIN_USER + static_cast<int>(i), sources[i].Name.empty() ? sources[i].Value : sources[i].Name});
    return out;
  }
  // A printer that tells no sources: the current one is offered.
  int code = Bin();
  for (const TSourceCode& s : kSources)
    if (s.Code == code) out.push_back({s.Code, s.Name});
  return out;
}

int TPrinter::Bin() {
  PrinterIndex();
  if (!Slots().empty() && FSlot >= 0) return DMBIN_USER + FSlot;
  QPrinter::PaperSource src = FImpl->Device->paperSource();
  for (const TSourceCode& s : kSources)
    if (s.Source == src) return s.Code;
  return 0;
}

void TPrinter::SetBin(int code) {
  CheckNotPrinting();
  PrinterIndex();
  const std::vector<TInputSlot>& sources = Slots();
  const int slot = code - DMBIN_USER;
  if (slot >= 0 && slot < static_cast<int>(sources.size())) {
    FSlot = slot;
    PutSlotOption();
    return;
  }
  if (code == 0) {
    if (FSlot >= 0) {
      FSlot = -1;
      PutSlotOption();
    }
    return;
  }
  for (const TSourceCode& s : kSources)
    if (s.Code == code) {
      if (FSlot >= 0) {
        FSlot = -1;
        PutSlotOption();
      }
      FImpl->Device->setPaperSource(s.Source);
    }
}

void TPrinter::PutSlotOption() {
  if (FImpl->Pdf) return;
  // The print system's options of the job (the CUPS job options of Qt's print engine): the source
  // replaces any source named before, the other options stay.
  QStringList options = JobOptionsWithout(FImpl->Device.get(), {"InputSlot", "media-source"});
  if (FSlot >= 0 && FSlot < static_cast<int>(FSlots.size()))
    options << Q(FSlots[FSlot].Option) << Q(FSlots[FSlot].Value);
  FImpl->Device->printEngine()->setProperty(kCupsOptions, options);
}

void TPrinter::DescribeSheet(HDC__* dc) {
  TSize paper = PaperPixels();
  TPoint offset = PrintableOffset();
  dc->Surface->Physical = QSize(paper.cx, paper.cy);
  dc->Surface->PhysicalOffset = QPoint(offset.X, offset.Y);
}

// ---- The job ---------------------------------------------------------------------------------------------

void TPrinter::BeginDoc() {
  CheckNotPrinting();
  PrinterIndex();
  if (FImpl->Spent) RenewDevice();
  QPrinter* device = FImpl->Device.get();
  AnsiString file, work;
  if (FImpl->Pdf) {
    file = FOutputFileName;
    if (file.empty()) {
      TSaveDialog dlg(nullptr);
      dlg.SetFilter("PDF|*.pdf");
      dlg.SetDefaultExt("pdf");
      dlg.SetFileName(FTitle.empty() ? AnsiString("document.pdf") : FTitle + ".pdf");
      dlg.SetOptions({ofOverwritePrompt, ofPathMustExist, ofEnableSizing});
      if (!dlg.Execute()) ::Abort();
      file = dlg.FileName();
    }
    // The engine writes into a new file beside the one chosen, which takes its name only once
    // whole (EndDoc): a job that fails or is abandoned leaves an earlier file of that name as it
    // was. Made here through the file service, so that a folder without rights or a missing
    // one is said in the operator's words before the job starts.
    RemoveLeftovers(file);
    work = NameBesideKeepingExt(file);
    const THandle h = FileCreate(work, fmShareExclusive);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      throw EPrinter(FileRefusal(file, code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code));
    }
    FileClose(h);
    device->setOutputFileName(Q(work));
  }
  if (!FImpl->Pdf) {
    CheckQueue();
    // The device of a queue the print system did not list when it was made is on another queue
    // (the print engine keeps its default one): it is made again for the queue chosen.
    if (device->printerName() != Q(Printers()->Strings(FPrinterIndex))) {
      RenewDevice();
      device = FImpl->Device.get();
    }
    // Qt's print engine names collated copies only; uncollated ones are said so, so that a queue
    // whose own default collates still gives page by page.
    QStringList options = JobOptionsWithout(device, {"Collate"});
    if (!device->collateCopies()) options << QStringLiteral("Collate") << QStringLiteral("False");
    device->printEngine()->setProperty(kCupsOptions, options);
  }
  device->setDocName(Q(FTitle));
  device->setCreator(QStringLiteral("BenefitRegisters"));
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(device)) {
    if (!work.empty()) {
      DeleteFile(work);
      device->setOutputFileName(Q(file));
      FImpl->Spent = true;
      throw EPrinter(Format("Не удалось начать печать в файл '%s'."_a, file));
    }
    throw EPrinter(Format("Принтер '%s' не принял задание печати."_a, Printers()->Strings(FPrinterIndex)));
  }
  ReleaseInfoDc();
  FImpl->Painter = std::move(painter);
  FImpl->JobFile = work;
  FImpl->JobTarget = file;
  int dpi = device->resolution();
  FImpl->JobDc = CreatePainterDC(FImpl->Painter.get(), device, dpi, dpi);
  DescribeSheet(FImpl->JobDc);
  FImpl->Canvas = std::make_unique<TCanvas>();
  FImpl->Canvas->Font()->SetPixelsPerInch(dpi);
  FImpl->Canvas->Font()->SetSize(10);
  FImpl->Canvas->SetHandle(FImpl->JobDc);
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
}

void TPrinter::NewPage() {
  CheckPrinting();
  FImpl->Canvas->Refresh();
  // The device takes a paper or orientation set during the job when it starts the next page.
  FImpl->Device->newPage();
  DescribeSheet(FImpl->JobDc);
  ++FPageNumber;
}

void TPrinter::EndJob() {
  if (FImpl->Canvas) FImpl->Canvas->SetHandle(nullptr);
  FImpl->Canvas.reset();
  if (FImpl->JobDc) DeleteDC(FImpl->JobDc);
  FImpl->JobDc = nullptr;
  FPrinting = false;
}

void TPrinter::EndDoc() {
  CheckPrinting();
  if (!FImpl->Pdf) {
    // The queue may have gone, or stopped taking jobs, while the job was drawn: it is asked
    // again, and a job it would not take is not sent.
    try {
      CheckQueue();
    } catch (const EPrinter&) {
      Abort();
      throw;
    }
  }
  bool ok = FImpl->Painter->end();
  // The print engine sends the job as it ends without telling how the print system answered:
  // the answer is read here, on the thread that sent it.
  const AnsiString refused = FImpl->Pdf ? AnsiString() : CupsJobRefusal();
  EndJob();
  FImpl->Painter.reset();
  FPageNumber = 0;
  const AnsiString work = std::exchange(FImpl->JobFile, AnsiString());
  const AnsiString target = std::exchange(FImpl->JobTarget, AnsiString());
  // The print dialog proposes the file chosen, never the working one.
  if (!target.empty()) FImpl->Device->setOutputFileName(Q(target));
  if (work.empty()) {
    if (!refused.empty()) throw EPrinter(Refusal(refused));
    if (!ok)
      throw EPrinter(Format("Принтер '%s' не принял задание печати."_a, Printers()->Strings(FPrinterIndex)));
    return;
  }
  AnsiString refusal = ok ? PutPdfInPlace(work, target) : Format("Файл '%s' не записан."_a, target);
  if (refusal.empty()) return;
  DeleteFile(work);
  // The print engine keeps a write it could not make and would write nothing of any later job.
  FImpl->Spent = true;
  if (FileExists(target)) refusal += "\n" + Format("Файл '%s' оставлен как был."_a, target);
  throw EPrinter(refusal);
}

void TPrinter::Abort() {
  if (!FPrinting) return;
  FImpl->Device->abort();
  // The print system's engine sends what was drawn to the queue when it ends, aborted or not: an
  // abandoned job is ended with the print system out of reach, so that no part of it is printed.
  if (FImpl->Pdf)
    FImpl->Painter->end();
  else
    WithoutPrintServer([this] { FImpl->Painter->end(); });
  EndJob();
  FImpl->Painter.reset();
  if (!FImpl->JobFile.empty()) DeleteFile(FImpl->JobFile);
  if (!FImpl->JobTarget.empty()) FImpl->Device->setOutputFileName(Q(FImpl->JobTarget));
  FImpl->JobFile.clear();
  FImpl->JobTarget.clear();
  FAborted = true;
  FPageNumber = 0;
  // A file job may have been abandoned for a write the disk refused, which its engine keeps.
  if (FImpl->Pdf) FImpl->Spent = true;
}

TCanvas* TPrinter::Canvas() {
  CheckPrinting();
  return FImpl->Canvas.get();
}

HDC__* TPrinter::Handle() {
  if (FPrinting) return FImpl->JobDc;
  PrinterIndex();
  if (!FImpl->InfoDc) {
    int dpi = FImpl->Device->resolution();
    FImpl->InfoDc = CreatePainterDC(nullptr, FImpl->Device.get(), dpi, dpi);
    DescribeSheet(FImpl->InfoDc);
  }
  return FImpl->InfoDc;
}
