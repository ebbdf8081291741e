// Private to framework/: the Qt side of TPrinter, shared by the printer and the print dialogs.
#pragma once

#include <QPainter>
#include <QPrinter>
#include <functional>
#include <memory>
#include <vector>

#include "framework/ui/Printers.h"

class TCanvas;

struct TPrinter::TImpl {
  // The device of the current printer; replaced when another printer is chosen.
  std::unique_ptr<QPrinter> Device;
  bool Pdf = false;  // writes a PDF file (the PDF printer, or a scripted one)
  // A PDF job on the device failed or was abandoned: its print engine may keep a write the disk
  // refused and then write nothing of any later job, so the next job gets a new device.
  bool Spent = false;
  // While printing.
  std::unique_ptr<QPainter> Painter;
  HDC__* JobDc = nullptr;
  std::unique_ptr<TCanvas> Canvas;
  AnsiString JobFile;    // the PDF file being written: a working file beside JobTarget
  AnsiString JobTarget;  // the file chosen, which the working file replaces once whole
  // A context for measuring outside a job.
  HDC__* InfoDc = nullptr;
};

// Makes the device for a printer (a PDF one when pdf), with A4 and no margins for PDF.
std::unique_ptr<QPrinter> MakePrinterDevice(const AnsiString& name, bool pdf);

// The paper sources the CUPS server (CUPS_SERVER, else the local one) lists for a printer: the
// InputSlot choices of its printer description when it has one, else its "media-source" values.
// None when the server or the printer cannot be reached.
std::vector<TInputSlot> CupsInputSlots(const AnsiString& printer);
// Runs `work` with the CUPS server out of reach, the server set before coming back after it: a
// job the print engine sends when it ends (it sends even one that was aborted) goes nowhere.
void WithoutPrintServer(const std::function<void()>& work);
// Why the CUPS server would not take a job for `printer` now, in the operator's words: no such
// queue, a queue that rejects jobs, a server that does not answer; empty when it would take one.
// A successful answer leaves the thread's last CUPS error cleared, so that JobRefusal reads the
// answer to the job sent after it.
AnsiString CupsQueueRefusal(const AnsiString& printer);
// Why the CUPS server refused the job the print engine last sent on this thread (the engine
// itself does not tell); empty when it was taken. Read right after the job was sent.
AnsiString CupsJobRefusal();
// What the CUPS server says a printer does with copies (its "copies" range and collated copies
// among its "multiple-document-handling" values); std::nullopt when it cannot be asked.
std::optional<TPrinterCapabilities> CupsCapabilities(const AnsiString& printer);
