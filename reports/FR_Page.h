// TfrPage: one page of a report template: its paper, margins, orientation, page columns and
// views; a dialog page also describes the window that shows its controls. TfrPages: the template
// pages of a report.
//
// Paper sizes are in tenths of a millimetre, margins and edges in page units. A margin of 0 means
// the printer's printable edge. The page record layout is in reports/FORMAT.md.
#pragma once

#include <memory>
#include <vector>

#include "framework/ui/Forms.h"
#include "framework/ui/Printers.h"
#include "reports/FR_Prntr.h"
#include "reports/FR_ViewBase.h"

class TfrReport;

enum TfrPageType { ptReport, ptDialog };

class TfrPage : public TfrObject {
 public:
  // Sets the defaults and the paper (SetPaper).
  TfrPage(int ASize, int AWidth, int AHeight, int ABin, TPrinterOrientation AOrientation);
  ~TfrPage() override;

  // ---- Template fields ----
  TfrPageType Type = ptReport;
  AnsiString Name;
  bool Visible = true;
  int Size = 9;               // paper code
  int Width = 0, Height = 0;  // paper, tenths of a millimetre
  int LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  TPrinterOrientation Orientation = poPortrait;
  int Bin = frDefaultBin;       // low word FFFF: the printer's default bin
  Word PrintToPrevPage = 0;     // continue on the sheet where the previous page ended
  Word StretchToPrintable = 1;  // 0: the edges are the paper's and margins are ignored
  int Columns = 1;
  int ColumnGap = 0;
  TFormBorderStyle BorderStyle = bsDialog;  // bsDialog or bsSizeable
  AnsiString Caption = "Form";
  TColor Color = clBtnFace;
  int FormLeft = 220, FormTop = 120, FormWidth = 380, FormHeight = 300;
  TPosition Position = poScreenCenter;  // poDesigned or poScreenCenter
  TStringList Script;                   // OnBeforePrint of a report page, OnActivate of a dialog page

  // The page's views, owned.
  int ObjectCount() const { return static_cast<int>(FObjects.size()); }
  TfrView* Objects(int index) const { return FObjects.at(static_cast<std::size_t>(index)); }
  // Appends a view and takes it.
  void Add(TfrView* View);
  // Removes a view without freeing it (nullptr when it is not on the page).
  TfrView* Extract(TfrView* View);
  void Delete(int index);
  void Clear();
  // The first view of that name (case ignored); nullptr when absent.
  TfrView* FindView(std::string_view AName) const;

  // The printer's metrics for the paper (filled by SetPaper).
  TfrPageMetrics PageMetrics;
  // Asks the engine's printer for the paper and takes back what it gives: size code, width,
  // height and orientation, the metrics, and the bin (FFFF when the given bin's low word is FFFF).
  void SetPaper(int ASize, int AWidth, int AHeight, int ABin, TPrinterOrientation AOrientation);

  // Edges in page units: the margins, or the printable area where a margin is 0; the paper's
  // edges when StretchToPrintable is off.
  int LeftEdge() const;
  int TopEdge() const;
  int RightEdge() const;
  int BottomEdge() const;
  int ColumnWidth() const;

  // ---- Properties by name ----
  void SetProperty(const AnsiString& AName, const Variant& Value) override;
  Variant GetProperty(const AnsiString& AName) override;
  void BuildPropertyList() override;

  // ---- Record ----
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);

 private:
  std::vector<TfrView*> FObjects;
};

class TfrPages {
 public:
  explicit TfrPages(TfrReport* AParent) : FParent(AParent) {}
  ~TfrPages();
  TfrPages(const TfrPages&) = delete;
  TfrPages& operator=(const TfrPages&) = delete;

  int Count() const { return static_cast<int>(FPages.size()); }
  TfrPage* Pages(int index) const { return FPages.at(static_cast<std::size_t>(index)).get(); }
  TfrPage* operator[](int index) const { return Pages(index); }
  // Appends a page of the engine's default paper (A4 portrait) named "Page" + n.
  TfrPage* Add();
  // Frees the page at the index; an index out of range does nothing.
  void Delete(int index);
  void Clear();
  int IndexOf(const TfrPage* Page) const;
  TfrReport* Parent() const { return FParent; }
  // "Page" + the smallest n from 1 to 10000 that no page uses; "Page" when all are taken.
  AnsiString DefaultPageName() const;

  // The template file's header and records (reports/FORMAT.md); errors propagate.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);

 private:
  TfrReport* FParent;
  std::vector<std::unique_ptr<TfrPage>> FPages;
};
