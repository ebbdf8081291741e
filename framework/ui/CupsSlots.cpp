// What the CUPS server tells of a printer: its paper sources (the InputSlot choices of its printer
// description (PPD), which name the trays as the maker does, else the "media-source" values the
// destination supports) and what it does with a job's copies.
#include <cups/cups.h>
#include <unistd.h>

#include <string>

#include "framework/base/Text.h"
#include "framework/ui/PrinterImpl.h"

// The printer-description calls are marked deprecated by CUPS; they are still how a queue's
// trays are named for people.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

std::vector<TInputSlot> FromDescription(const char* printer) {
  std::vector<TInputSlot> out;
  const char* file = cupsGetPPD2(CUPS_HTTP_DEFAULT, printer);
  if (!file) return out;
  if (ppd_file_t* ppd = ppdOpenFile(file)) {
    if (ppd_option_t* option = ppdFindOption(ppd, "InputSlot"))
      for (int i = 0; i < option->num_choices; ++i) {
        const ppd_choice_t& c = option->choices[i];
        out.push_back({"InputSlot", c.choice, Utf8ToAnsi(c.text[0] ? c.text : c.choice)});
      }
    ppdClose(ppd);
  }
  unlink(file);
  return out;
}

#pragma GCC diagnostic pop

std::vector<TInputSlot> FromDestination(const char* printer) {
  std::vector<TInputSlot> out;
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer, nullptr);
  if (!dest) return out;
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
    if (ipp_attribute_t* a = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "media-source"))
      for (int i = 0; i < ippGetCount(a); ++i)
        if (const char* value = ippGetString(a, i, nullptr)) {
          const char* name = cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, dest, info, "media-source", value);
          out.push_back({"media-source", value, Utf8ToAnsi(name ? name : value)});
        }
    cupsFreeDestInfo(info);
  }
  cupsFreeDests(1, dest);
  return out;
}

// A refusal of the print system in the operator's words.
AnsiString RefusalText(ipp_status_t status, const char* text) {
  switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
      return "такой очереди печати нет"_a;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
      return "очередь печати не принимает задания"_a;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      return "служба печати не отвечает"_a;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
      return "печать на этом принтере не разрешена"_a;
    default:
      break;
  }
  AnsiString said;
  if (!text || !*text || !TryUtf8ToAnsi(text, said)) said = ippErrorString(status);
  return "служба печати ответила: "_a + said;
}

// Whether an answer of the print system is a refusal (not a success of any kind).
bool Refused(ipp_status_t status) { return status >= IPP_STATUS_REDIRECTION_OTHER_SITE; }

}  // namespace

AnsiString CupsQueueRefusal(const AnsiString& printer) {
  const std::string name = AnsiToUtf8(printer);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   name.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-is-accepting-jobs");
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  const ipp_status_t status = cupsLastError();
  bool accepting = true;
  if (response)
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
      accepting = ippGetBoolean(a, 0) != 0;
  ippDelete(response);
  if (status == IPP_STATUS_ERROR_NOT_FOUND) {
    // A printer the server finds on the network is made a queue only when a job comes: the
    // server's list of destinations has it.
    if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr)) {
      cupsFreeDests(1, dest);
      return AnsiString();
    }
  }
  if (Refused(status)) return RefusalText(status, cupsLastErrorString());
  if (!accepting) return RefusalText(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, nullptr);
  return AnsiString();
}

AnsiString CupsJobRefusal() {
  const ipp_status_t status = cupsLastError();
  return Refused(status) ? RefusalText(status, cupsLastErrorString()) : AnsiString();
}

std::optional<TPrinterCapabilities> CupsCapabilities(const AnsiString& printer) {
  const std::string name = AnsiToUtf8(printer);
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (!dest) return std::nullopt;
  std::optional<TPrinterCapabilities> out;
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
    // The program lays out a landscape page itself, so every queue takes either orientation.
    TPrinterCapabilities caps{pcOrientation};
    if (ipp_attribute_t* a = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, CUPS_COPIES)) {
      int upper = 1;
      if (ippGetValueTag(a) == IPP_TAG_RANGE) ippGetRange(a, 0, &upper);
      else if (ippGetValueTag(a) == IPP_TAG_INTEGER) upper = ippGetInteger(a, 0);
      if (upper > 1) caps << pcCopies;
    }
    if (cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, "multiple-document-handling",
                               "separate-documents-collated-copies"))
      caps << pcCollation;
    cupsFreeDestInfo(info);
    out = caps;
  }
  cupsFreeDests(1, dest);
  return out;
}

void SetPrintServer(const AnsiString& server) {
  cupsSetServer(server.empty() ? nullptr : server.c_str());
  if (TPrinter* p = Printer()) p->Refresh();
}

void WithoutPrintServer(const std::function<void()>& work) {
  // A local socket that does not exist: every request fails at once, without a wait.
  const std::string server = cupsServer();
  const int port = ippPort();
  cupsSetServer("/nonexistent/br-abandoned-job.sock");
  struct TBack {
    const std::string& Server;
    int Port;
    ~TBack() {
      cupsSetServer(Server.c_str());
      ippSetPort(Port);
    }
  } back{server, port};
  work();
}

std::vector<TInputSlot> CupsInputSlots(const AnsiString& printer) {
  const std::string name = AnsiToUtf8(printer);
  std::vector<TInputSlot> found = FromDescription(name.c_str());
  if (found.empty()) found = FromDestination(name.c_str());
  return found;
}
