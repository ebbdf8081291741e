/*
 * Renders report files as text, one item per line. frDumpFile loads a file into memory and reads
 * it either as prepared pages or as a template. frDumpTemplate walks the header, each page with
 * its views, and the dictionary lists; frDumpPrepared builds each prepared page's objects, dumps
 * them and releases them. Both use DumpView, which leaves out format, visibility, script and
 * highlight lines for prepared views. CapturedBoxes swaps the message box service for the whole
 * load, so engine messages are recorded and, for templates, are printed as "error:" lines ahead of
 * the dump.
 */
#include "tools/frf/FrfDump.h"

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "reports/FR_Utils.h"

namespace {

// Escapes CR, LF, byte 1, quote and backslash so every value stays on one line; for example, a
// memo holding A, CR, LF, B prints as "A\r\nB".
AnsiString Quoted(const AnsiString& s) {
  AnsiString r = "\"";
  for (char c : s) {
    if (c == '\r')
      r += "\\r";
    else if (c == '\n')
      r += "\\n";
    else if (c == '\x01')
      r += "\\1";
    else if (c == '"' || c == '\\')
      r += AnsiString("\\") + c;
    else
      r += c;
  }
  return r + "\"";
}

// Eight hex digits of the value taken as unsigned, so a negative colour shows its bit pattern; for
// example, -1 gives FFFFFFFF.
AnsiString Hex(int v) { return IntToHex(static_cast<unsigned>(v), 8); }

// Any TypeCode not listed, gtAddIn included, is shown as addin.
const char* Kind(const TfrView* v) {
  switch (v->TypeCode) {
    case gtMemo:
      return "memo";
    case gtPicture:
      return "picture";
    case gtBand:
      return "band";
    case gtSubReport:
      return "subreport";
    case gtLine:
      return "line";
    default:
      return "addin";
  }
}

void Lines(AnsiString& out, const char* indent, const char* label, const TStrings& list) {
  for (int i = 0; i < list.Count(); ++i) out += AnsiString(indent) + label + " " + Quoted(list.Get(i)) + "\n";
}

void DumpView(AnsiString& out, TfrView* v, bool prepared) {
  out += Format("  %s %s [%d,%d %dx%d] flags %d frame %d width %s colour %s style %d fill %s", Kind(v),
                Quoted(v->Name).c_str(), v->Left, v->Top, v->Width, v->Height, int(v->Flags),
                int(v->FrameTyp), FloatToStr(v->FrameWidth).c_str(), Hex(v->FrameColor).c_str(),
                int(v->FrameStyle), Hex(v->FillColor).c_str());
  // Add-in views add their class name, because their kind alone does not tell them apart.
  if (v->TypeCode == gtAddIn) out += " class " + v->ClassName();
  out += "\n";
  if (!prepared)
    out += Format("    format %s pattern %s visible %d\n", Hex(v->Format).c_str(),
                  Quoted(v->FormatPattern).c_str(), int(v->Visible));
  out += Format("    restrictions %d tag %s gaps %d/%d band align %d record %d.%d\n", int(v->Restrictions),
                Quoted(v->Tag).c_str(), v->GapX, v->GapY, int(v->BandAlign), int(v->VersionMajor),
                int(v->VersionMinor));
  Lines(out, "    ", "text", v->Memo);
  if (!prepared) Lines(out, "    ", "script", v->Script);
  // Type-specific lines come only from the first branch that matches, tested as memo, band,
  // picture, then subreport.
  if (auto* m = dynamic_cast<TfrMemoView*>(v)) {
    out += Format("    font %s %d style %d colour %s charset %d alignment %d spacing %d/%d\n",
                  Quoted(m->Font.Name()).c_str(), m->Font.Size(), FontStyleToInt(m->Font.Style()),
                  Hex(m->Font.Color()).c_str(), int(m->Font.Charset()), m->Alignment, m->LineSpacing,
                  m->CharSpacing);
    if (!prepared)
      out += Format("    highlight style %d colour %s fill %s when %s\n", int(m->Highlight.FontStyle),
                    Hex(m->Highlight.FontColor).c_str(), Hex(m->Highlight.FillColor).c_str(),
                    Quoted(m->HighlightStr).c_str());
  } else if (auto* b = dynamic_cast<TfrBandView*>(v)) {
    out += Format("    band type %d child %s columns %d width %d gap %d new column after %d master %s\n",
                  b->BandType(), Quoted(b->ChildBand).c_str(), b->Columns, b->ColumnWidth, b->ColumnGap,
                  b->NewColumnAfter, Quoted(b->Master).c_str());
  } else if (auto* p = dynamic_cast<TfrPictureView*>(v)) {
    out += Format("    picture kind %d blob type %d size %dx%d\n", int(p->PictureKind()), int(p->BlobType),
                  p->Picture.Width(), p->Picture.Height());
  } else if (auto* s = dynamic_cast<TfrSubReportView*>(v)) {
    out += Format("    subreport page %d\n", s->SubReportPage);
  }
}

// Prints the count line first, then one name = value line per entry, with each value converted by
// VarToStr.
void DumpList(AnsiString& out, const char* label, const TfrVariables& list) {
  out += Format("  %s %d\n", label, list.Count());
  for (int i = 0; i < list.Count(); ++i)
    out += "    " + Quoted(list.Name(i)) + " = " + Quoted(VarToStr(list.ValueByIndex(i))) + "\n";
}

// Keeps the engine's boxes out of the dump: they become lines of it.
class CapturedBoxes : public TMessageBoxService {
 public:
  // Installs itself as the message box service and keeps the previous service, which the
  // destructor restores. Boxes are never shown; each is answered OK, so a load does not wait for a
  // user.
  CapturedBoxes() : FPrevious(SetMessageBoxService(this)) {}
  ~CapturedBoxes() override { SetMessageBoxService(FPrevious); }
  // The caption and flags are dropped; only the text is recorded.
  int MessageBox(const AnsiString& text, const AnsiString&, unsigned) override {
    Texts += "error: " + Quoted(text) + "\n";
    return IDOK;
  }
  int MessageDlg(const AnsiString& msg, const AnsiString&, TMsgDlgType, TMsgDlgButtons) override {
    Texts += "error: " + Quoted(msg) + "\n";
    return mrOk;
  }
  AnsiString Texts;

 private:
  TMessageBoxService* FPrevious;
};

}  // namespace

// Version is printed as passed in. After the header, each page prints its lines, script and views
// in object order, followed by the three dictionary lists.
AnsiString frDumpTemplate(TfrReport& Report, int Version) {
  AnsiString out =
      Format("template version %d use default printer %d two pass %d printer %s\n", Version,
             int(Report.UseDefaultPrinter), int(Report.TwoPass), Quoted(Report.PrinterName).c_str());
  for (int i = 0; i < Report.Pages().Count(); ++i) {
    TfrPage* p = Report.Pages()[i];
    out += Format("page %d %s %s size %d %dx%d %s bin %d margins %d %d %d %d\n", i, Quoted(p->Name).c_str(),
                  p->Type == ptDialog ? "dialog" : "report", p->Size, p->Width, p->Height,
                  p->Orientation == poLandscape ? "landscape" : "portrait", p->Bin, p->LeftMargin,
                  p->TopMargin, p->RightMargin, p->BottomMargin);
    out += Format("  continues %d stretch %d columns %d gap %d visible %d\n", int(p->PrintToPrevPage),
                  int(p->StretchToPrintable), p->Columns, p->ColumnGap, int(p->Visible));
    out += Format("  dialog %s border %d colour %s bounds %d,%d %dx%d position %d\n",
                  Quoted(p->Caption).c_str(), int(p->BorderStyle), Hex(p->Color).c_str(), p->FormLeft,
                  p->FormTop, p->FormWidth, p->FormHeight, int(p->Position));
    Lines(out, "  ", "script", p->Script);
    for (int k = 0; k < p->ObjectCount(); ++k) DumpView(out, p->Objects(k), false);
  }
  out += "dictionary\n";
  DumpList(out, "variables", Report.Dictionary().Variables);
  DumpList(out, "aliases", Report.Dictionary().FieldAliases);
  DumpList(out, "extras", Report.Dictionary().Extras);
  return out;
}

// ObjectsToPage builds the page's objects from its stored stream. Resetting rec.Page after the
// dump releases them, so only one page's objects are held at a time.
AnsiString frDumpPrepared(TfrEMFPages& Pages) {
  AnsiString out = Format("prepared pages %d\n", Pages.Count());
  for (int i = 0; i < Pages.Count(); ++i) {
    TfrEMFPage& rec = Pages[i];
    out += Format("page %d size %d %dx%d %s bin %d stretch %d margins %d %d %d %d\n", i, rec.PaperSize,
                  rec.Width, rec.Height, rec.Orientation == poLandscape ? "landscape" : "portrait", rec.Bin,
                  int(rec.StretchToPrintable), rec.Margins.Left, rec.Margins.Top, rec.Margins.Right,
                  rec.Margins.Bottom);
    Pages.ObjectsToPage(i);
    for (int k = 0; k < rec.Page->ObjectCount(); ++k) DumpView(out, rec.Page->Objects(k), true);
    rec.Page.reset();
  }
  return out;
}

AnsiString frDumpFile(const AnsiString& FileName, bool Prepared) {
  CapturedBoxes boxes;
  TMemoryStream bytes;
  bytes.LoadFromFile(FileName);
  TfrReport report(nullptr);
  // A prepared report is chosen by the Prepared flag or by an ".frp" extension in any letter case.
  if (Prepared || AnsiSameText(ExtractFileExt(FileName), ".frp")) {
    try {
      // A file the engine refuses gives just the error line, with no header.
      report.EMFPages().LoadFromStream(bytes);
    } catch (const Exception& e) {
      return "error: " + Quoted(e.Message()) + "\n";
    }
    AnsiString header;
    // The first two file bytes are shown as the version and the compressed flag; a file under two
    // bytes gets no header line.
    if (bytes.Size() >= 2) {
      const auto* b = static_cast<const unsigned char*>(bytes.Memory());
      header = Format("prepared report version %d compressed %d printer %s\n", int(b[0]), int(b[1]),
                      Quoted(report.PrinterName).c_str());
    }
    return header + frDumpPrepared(report.EMFPages());
  }
  // The template version is the first file byte, or 0 for an empty file. A template that fails to
  // load is not caught here; the exception reaches the caller.
  const int version = bytes.Size() > 0 ? *static_cast<const unsigned char*>(bytes.Memory()) : 0;
  report.LoadFromStream(bytes);
  // Messages captured during loading come before the dump.
  return boxes.Texts + frDumpTemplate(report, version);
}
