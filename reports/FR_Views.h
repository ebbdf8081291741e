// The view kinds other than the memo: pictures, lines, bands (the template form of a band),
// sub-report placeholders and dialog controls.
#pragma once

#include <memory>

#include "reports/FR_ViewBase.h"

class TControl;
class TWinControl;

// Picture flag bits (besides flStretched).
constexpr Word flPictCenter = 2;
constexpr Word flPictRatio = 4;

// How the bytes of a BLOB field are read into a picture.
enum : Byte { btBMP = 0, btJPG = 1, btICO = 2, btWMF = 3 };

// The picture kind of a record: what graphic it holds.
enum : Byte { pkNone = 0, pkBitmap = 1, pkMetafile = 2, pkIcon = 3 };

class TfrPictureView : public TfrView {
 public:
  TfrPictureView();
  ~TfrPictureView() override;
  void SetProperty(const AnsiString& Name, const Variant& Value) override;
  Variant GetProperty(const AnsiString& Name) override;
  Variant CallMethod(const AnsiString& Name, const Variant& p1, const Variant& p2,
                     const Variant& p3) override;
  void BuildPropertyList() override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void LoadFromBlobField(TField* Field) override;
  void Draw(TCanvas* Canvas) override;

  // The rectangle the graphic is drawn into, with the geometry set (BeginGeometry).
  TRect PictureRect() const;
  // The picture kind of the graphic held (pkNone when empty).
  Byte PictureKind() const;

  TPicture Picture;
  Byte BlobType = btBMP;
};

// Band flag bits (besides flStretched).
constexpr Word flBandNewPageAfter = 2;        // FormNewPage
constexpr Word flBandPrintIfSubsetEmpty = 4;  // PrintIfSubsetEmpty
constexpr Word flBandBreaked = 8;             // Breaked
constexpr Word flBandOnFirstPage = 16;        // OnFirstPage
constexpr Word flBandOnLastPage = 32;         // OnLastPage
constexpr Word flBandRepeatHeader = 64;       // RepeatHeader
constexpr Word flBandPrintChildIfInvisible = 128;

// Band types: FrameTyp of a band view.
enum TfrBandType : int {
  btReportTitle,
  btReportSummary,
  btPageHeader,
  btPageFooter,
  btMasterHeader,
  btMasterData,
  btMasterFooter,
  btDetailHeader,
  btDetailData,
  btDetailFooter,
  btSubDetailHeader,
  btSubDetailData,
  btSubDetailFooter,
  btOverlay,
  btColumnHeader,
  btColumnFooter,
  btGroupHeader,
  btGroupFooter,
  btCrossHeader,
  btCrossData,
  btCrossFooter,
  btChild,
  btNone,
};

class TfrBandView : public TfrView {
 public:
  TfrBandView();
  void SetProperty(const AnsiString& Name, const Variant& Value) override;
  Variant GetProperty(const AnsiString& Name) override;
  Variant CallMethod(const AnsiString& Name, const Variant& p1, const Variant& p2,
                     const Variant& p3) override;
  void BuildPropertyList() override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void Draw(TCanvas* Canvas) override;
  HRGN GetHitRegion(bool Widened) override;

  int BandType() const { return FrameTyp; }
  bool IsCrossBand() const { return FrameTyp >= btCrossHeader && FrameTyp <= btCrossFooter; }
  // The band's data source text, or a group header's condition: both are kept in FormatPattern
  // (a band has no display format).
  const AnsiString& DataSource() const { return FormatPattern; }
  void SetDataSource(const AnsiString& value) { FormatPattern = value; }
  AnsiString ChildBand;
  AnsiString Master;
  int Columns = 1;
  int ColumnWidth = 200;
  int ColumnGap = 20;
  int NewColumnAfter = 1;
};

class TfrSubReportView : public TfrView {
 public:
  TfrSubReportView();
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void Draw(TCanvas* Canvas) override;
  int SubReportPage = 0;  // index of the template page holding the sub-report
};

class TfrLineView : public TfrStretcheable {
 public:
  TfrLineView();
  void BuildPropertyList() override;
  void Draw(TCanvas* Canvas) override;
  HRGN GetHitRegion(bool Widened) override;
  int ContentHeight() override { return Height; }
  int OneLineHeight() override { return 1; }
  int LeftoverHeight() override { return 0; }
};

// A window control on a dialog page. The engine registers no control class of its own; add-in
// classes derive from this one and give it their control.
class TfrControl : public TfrView {
 public:
  TfrControl();
  void SetProperty(const AnsiString& Name, const Variant& Value) override;
  void BuildPropertyList() override;
  void Draw(TCanvas* Canvas) override;
  // Paints the control into a bitmap of the view's size and draws it at (Left, Top).
  virtual void PaintControl();
  // Gives the control a parent window and the view's bounds.
  virtual void PlaceControl(TWinControl* Parent);
  TControl* Control = nullptr;  // owned by the add-in class
};
