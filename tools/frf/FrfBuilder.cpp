/*
 * Builds a report template in memory. Page appends a page and makes it current; each view method
 * creates a view, sets its own fields and hands it to Place, which sizes it, names it and adds it
 * to the current page, making a page first when there is none. Names are made while CurrentReport
 * holds the builder's report as the engine's global CurReport, and the previous one is restored
 * afterwards. Variable and Alias write straight into the report's dictionary. SaveToStream writes
 * the report with the virtual printer selected, then restores the previous selection.
 */
#include "tools/frf/FrfBuilder.h"

#include "framework/base/Streams.h"

namespace {

// The builder's report is the engine's current one while views are named.
class CurrentReport {
 public:
  // Saves the global CurReport and points it at r; the destructor puts the saved one back, also
  // when an exception leaves the scope. Copying is deleted, so the restore happens exactly once.
  explicit CurrentReport(TfrReport* r) : FSaved(CurReport) { CurReport = r; }
  ~CurrentReport() { CurReport = FSaved; }
  CurrentReport(const CurrentReport&) = delete;
  CurrentReport& operator=(const CurrentReport&) = delete;

 private:
  TfrReport* FSaved;
};

}  // namespace

TfrTemplateBuilder::TfrTemplateBuilder() : FReport(std::make_unique<TfrReport>(nullptr)) {
  FReport->UseDefaultPrinter = 0;  // the named virtual printer is selected on every machine
}

TfrTemplateBuilder::~TfrTemplateBuilder() = default;

TfrTemplateBuilder& TfrTemplateBuilder::Page(int Size, TPrinterOrientation Orientation) {
  FPage = FReport->Pages().Add();
  FPage->SetPaper(Size, 0, 0, frDefaultBin, Orientation);
  return *this;
}

TfrTemplateBuilder& TfrTemplateBuilder::Margins(int Left, int Top, int Right, int Bottom) {
  TfrPage& p = CurrentPage();
  p.LeftMargin = Left;
  p.TopMargin = Top;
  p.RightMargin = Right;
  p.BottomMargin = Bottom;
  return *this;
}

TfrPage& TfrTemplateBuilder::CurrentPage() {
  // Calls Page() with its defaults on first need, so Margins and the view methods work before any
  // Page call.
  if (!FPage) Page();
  return *FPage;
}

template <typename T>
T& TfrTemplateBuilder::Place(T* view, int Left, int Top, int Width, int Height) {
  // MakeUniqueName runs while this builder's report is CurReport.
  CurrentReport current(FReport.get());
  TfrPage& page = CurrentPage();
  view->SetBounds(Left, Top, Width, Height);
  view->MakeUniqueName();
  page.Add(view);
  return *view;
}

TfrBandView& TfrTemplateBuilder::Band(int BandType, int Top, int Height, const AnsiString& DataSource) {
  auto* b = new TfrBandView;
  b->FrameTyp = static_cast<Word>(BandType);
  b->SetDataSource(DataSource);
  // Bands are placed at Left 0 with Width 0. The band type is stored in FrameTyp and the data
  // source by name.
  return Place(b, 0, Top, 0, Height);
}

TfrMemoView& TfrTemplateBuilder::Memo(int Left, int Top, int Width, int Height, const AnsiString& Text) {
  auto* m = new TfrMemoView;
  m->Memo.SetText(Text);
  return Place(m, Left, Top, Width, Height);
}

TfrLineView& TfrTemplateBuilder::Line(int Left, int Top, int Width, int Height) {
  return Place(new TfrLineView, Left, Top, Width, Height);
}

TfrPictureView& TfrTemplateBuilder::Picture(int Left, int Top, int Width, int Height) {
  return Place(new TfrPictureView, Left, Top, Width, Height);
}

TfrSubReportView& TfrTemplateBuilder::SubReport(int Left, int Top, int Width, int Height, int PageIndex) {
  auto* s = new TfrSubReportView;
  s->SubReportPage = PageIndex;
  return Place(s, Left, Top, Width, Height);
}

TfrTemplateBuilder& TfrTemplateBuilder::Variable(const AnsiString& Name, const AnsiString& Text) {
  FReport->Dictionary().Variables.SetValue(Name, Text);
  return *this;
}

TfrTemplateBuilder& TfrTemplateBuilder::Alias(const AnsiString& Name, const AnsiString& StandsFor) {
  FReport->Dictionary().FieldAliases.SetValue(Name, StandsFor);
  return *this;
}

void TfrTemplateBuilder::SaveToStream(TStream& Stream) {
  // The virtual printer is selected while the template is written, so that it is named.
  TfrPrinter& p = frPrinter();
  // The previous selection is restored both after a failed save, before rethrowing, and after a
  // successful one.
  const int selected = p.SelectedPrinter;
  p.SelectPrinter(p.VirtualPrinterIndex);
  try {
    FReport->SaveToStream(Stream);
  } catch (...) {
    p.SelectPrinter(selected);
    throw;
  }
  p.SelectPrinter(selected);
}

void TfrTemplateBuilder::SaveToFile(const AnsiString& FileName) {
  // The whole template is written to memory first, so a failing SaveToStream writes no file.
  TMemoryStream bytes;
  SaveToStream(bytes);
  bytes.SaveToFile(FileName);
}
