// TfrTemplateBuilder: report templates written in code. Pages, bands and views are appended in
// order and named as a designer would name them (Page1, Band1, Memo1, ...); the result is saved
// as a ".frf" file that the report engine reads.
//
//   TfrTemplateBuilder b;
//   b.Page().Margins(40, 40, 40, 40);
//   b.Band(btMasterData, 100, 20, "frDBDataSet1");
//   b.Memo(40, 100, 200, 20, "[frDBDataSet1.\"LNAME\"]").Font.SetStyle({fsBold});
//   b.Variable("Total", "SUM([frDBDataSet1.\"SUMMA\"])");
//   b.SaveToFile("template/act.frf");
//
// Templates made here name the virtual printer and do not use the default printer: loading or
// preparing one selects the virtual printer, so that pages are laid out alike on every machine
// (the engine's printer otherwise starts on the machine's default printer).
#pragma once

#include <memory>

#include "reports/FR_Class.h"

class TfrTemplateBuilder {
 public:
  TfrTemplateBuilder();
  ~TfrTemplateBuilder();
  TfrTemplateBuilder(const TfrTemplateBuilder&) = delete;
  TfrTemplateBuilder& operator=(const TfrTemplateBuilder&) = delete;

  // The report being built (its pages, dictionary and header fields).
  TfrReport& Report() { return *FReport; }

  // Appends a page of that paper and makes it the current one.
  TfrTemplateBuilder& Page(int Size = 9, TPrinterOrientation Orientation = poPortrait);
  TfrTemplateBuilder& Margins(int Left, int Top, int Right, int Bottom);
  TfrPage& CurrentPage();

  // Views on the current page (a page is made when there is none). Geometry in page units.
  TfrBandView& Band(int BandType, int Top, int Height, const AnsiString& DataSource = AnsiString());
  TfrMemoView& Memo(int Left, int Top, int Width, int Height, const AnsiString& Text);
  TfrLineView& Line(int Left, int Top, int Width, int Height);
  TfrPictureView& Picture(int Left, int Top, int Width, int Height);
  TfrSubReportView& SubReport(int Left, int Top, int Width, int Height, int PageIndex);

  // Dictionary entries.
  TfrTemplateBuilder& Variable(const AnsiString& Name, const AnsiString& Text);
  TfrTemplateBuilder& Alias(const AnsiString& Name, const AnsiString& StandsFor);

  void SaveToStream(TStream& Stream);
  void SaveToFile(const AnsiString& FileName);

 private:
  template <typename T>
  T& Place(T* view, int Left, int Top, int Width, int Height);
  std::unique_ptr<TfrReport> FReport;
  TfrPage* FPage = nullptr;
};
