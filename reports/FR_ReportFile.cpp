// The template file (".frf"): the version byte, the header, page and object records and the
// dictionary block (reports/FORMAT.md). Errors are shown, never raised to the caller.
#include <memory>

#include "framework/base/Format.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "reports/FR_Engine.h"
#include "reports/FR_FileLayout.h"
#include "reports/FR_Report.h"
#include "reports/FR_Utils.h"
#include "reports/FR_Views.h"

namespace {

// The failures that end a template load with "Unsupported FRF format".
BR_DECLARE_EXCEPTION(EUnsupportedTemplate, EReadError)

// Puts the stream version back to the current one when a read ends.
struct VersionScope {
  ~VersionScope() { frVersion = frCurrentVersion; }
};

void ShowError(const AnsiString& text) { ShowMessageBox(text, "Error", MB_ICONERROR); }

// Reads one object record after its tag. An object that cannot be read is dropped; how reading
// goes on depends on the version (reports/FORMAT.md, "Damaged records").
void ReadObject(TfrPages& pages, TStream& s, int tag) {
  const Int64 recordStart = s.Position() - 1;
  const bool framed = frVersion == 24;
  int type = tag;
  AnsiString cls;
  bool extraBytes = false;
  if (tag == gtAddIn) {
    cls = frReadString(s);
    const AnsiString upper = AnsiUpperCase(cls);
    if (upper == "TFRBDELOOKUPCONTROL" || upper == "TFRIBXLOOKUPCONTROL") cls = "TfrDBLookupControl";
    if (upper == "TFRFRAMEDMEMOVIEW") {
      type = gtMemo;
      extraBytes = true;
    }
  }
  const int pageIndex = frReadByte(s);
  Int64 end = 0;
  bool endValid = false;
  if (framed) {
    end = frReadInt(s);
    endValid = end > recordStart && end <= s.Size();
  }
  // Skips the record by its end position; without a usable one the file cannot be read on.
  auto skip = [&](const AnsiString& why) {
    if (framed && endValid) {
      s.SetPosition(end);
      return;
    }
    throw EUnsupportedTemplate(Format("Object record at %d: %s", static_cast<int>(recordStart), why.c_str()));
  };
  std::unique_ptr<TfrView> made;
  try {
    made.reset(frCreateObject(type, cls));
  } catch (const EClassNotFound&) {
    // Listed for the message after the load; the record is skipped where it can be (older files
    // go on where the stream stands).
    if (framed) skip("its class is missing");
    return;
  }
  if (!made) return skip(Format("object type %d is unknown", tag));
  if (pageIndex >= pages.Count()) return skip(Format("page %d of %d pages", pageIndex, pages.Count()));
  TfrPage* page = pages[pageIndex];
  CurPage = page;
  TfrView* v = made.release();
  page->Add(v);
  try {
    v->LoadFromStream(s);
    v->SetProperty("Name", v->Name);
    if (extraBytes) {
      char skipBytes[8];
      s.ReadBuffer(skipBytes, 8);
    }
  } catch (const Exception& e) {
    delete page->Extract(v);
    if (!framed) return;  // older files go on where the stream stands
    return skip(e.Message());
  }
  if (framed) {
    if (endValid)
      s.SetPosition(end);
    else
      delete page->Extract(v);  // a record whose frame is damaged is dropped; its data was whole
  }
}

}  // namespace

void TfrPages::LoadFromStream(TStream& Stream) {
  TfrReport* report = FParent;
  report->UseDefaultPrinter = frReadWord(Stream);
  report->TwoPass = frReadWord(Stream);
  AnsiString printer = frReadString(Stream);
  if (printer == frVirtualPrinterMark)
    printer = frPrinter().PrinterNames.Get(frPrinter().VirtualPrinterIndex);
  report->SetPrinterTo(printer);
  while (Stream.Position() < Stream.Size()) {
    const int tag = frReadByte(Stream);
    if (tag == frTagPage) {
      TfrPage* page = Add();
      page->LoadFromStream(Stream);
    } else if (tag == frTagDictionary) {
      report->Dictionary().LoadFromStream(Stream);
    } else if (tag == frTagAddIns) {
      break;
    } else if (tag <= frTagLastObject) {
      ReadObject(*this, Stream, tag);
    } else {
      throw EUnsupportedTemplate(
          Format("Invalid record tag %d at %d", tag, static_cast<int>(Stream.Position() - 1)));
    }
  }
  if (frErrorFlag) return;  // missing classes: the objects that loaded keep their state
  for (int i = 0; i < Count(); ++i)
    for (int k = 0; k < Pages(i)->ObjectCount(); ++k) Pages(i)->Objects(k)->AfterLoad();
}

void TfrPages::SaveToStream(TStream& Stream) {
  if (Count() > 256) throw EWriteError(Format("A template holds at most 256 pages, not %d", Count()));
  TfrReport* report = FParent;
  frWriteWord(Stream, report->UseDefaultPrinter);
  frWriteWord(Stream, report->TwoPass);
  TfrPrinter& p = frPrinter();
  frWriteString(Stream, p.IsVirtual() ? AnsiString(frVirtualPrinterMark) : p.PrinterName());
  for (int i = 0; i < Count(); ++i) {
    frWriteByte(Stream, frTagPage);
    Pages(i)->SaveToStream(Stream);
  }
  for (int i = 0; i < Count(); ++i) {
    TfrPage* page = Pages(i);
    for (int k = 0; k < page->ObjectCount(); ++k) {
      TfrView* v = page->Objects(k);
      frWriteByte(Stream, v->TypeCode);
      if (v->TypeCode == gtAddIn) frWriteString(Stream, v->ClassName());
      frWriteByte(Stream, static_cast<Byte>(i));
      const Int64 placeholder = Stream.Position();
      frWriteInt(Stream, 0);
      v->Prepared = false;
      v->SaveToStream(Stream);
      const Int64 end = Stream.Position();
      Stream.SetPosition(placeholder);
      frWriteInt(Stream, static_cast<int>(end));
      Stream.Seek(0, soFromEnd);
    }
  }
  frWriteByte(Stream, frTagDictionary);
  report->Dictionary().SaveToStream(Stream);
}

void TfrReport::ReadTemplate(TStream& Stream) {
  VersionScope scope;
  const Int64 start = Stream.Position();
  int version = frReadByte(Stream);
  if (version < frFirstVersion) {
    version = frFirstVersion;
    Stream.SetPosition(start);
  }
  frErrorFlag = false;
  frErrorText.clear();
  if (version > frCurrentVersion) {
    ShowError("Unsupported FRF format");
    LoadStatus = lsFailed;
    return;
  }
  frVersion = version;
  FPages->Clear();
  FDictionary->Clear();
  TwoPass = 0;
  try {
    FPages->LoadFromStream(Stream);
  } catch (const std::exception&) {
    // An invalid tag, or a failure outside an object record: nothing of the file is kept.
    ShowError("Unsupported FRF format");
    FPages->Clear();
    FPages->Add();
    LoadStatus = lsFailed;
    return;
  }
  if (frErrorFlag) {
    ShowError("Report contains the following non-plugged components:\r" + frErrorText +
              "You must include these components into your project.");
    LoadStatus = lsFailed;
    return;
  }
  LoadStatus = lsLoaded;
}

void TfrReport::LoadFromStream(TStream& Stream, const AnsiString& AName) {
  // A file is read whole before the template is touched: a disk that refuses it raises here and
  // leaves the template as it was.
  TMemoryStream bytes;
  TStream& source = frInMemory(Stream, bytes);
  CurReport = this;
  FDictionary->Clear();
  if (source.Position() >= source.Size()) return;
  frDocMode = dmDesigning;
  LoadStatus = lsNone;
  ReadTemplate(source);
  if (LoadStatus == lsLoaded && !AName.empty()) ReportName = AName;
}

void TfrReport::SaveToStream(TStream& Stream) {
  frWriteByte(Stream, static_cast<Byte>(frCurrentVersion));
  FPages->SaveToStream(Stream);
}
