// The report object model's roots: TfrObject (properties by name for scripts and expressions)
// and TfrView, the base of every object placed on a report page; TfrStretcheable, a view whose
// height can follow its content.
//
// Geometry is in page units (the engine's pixels, 91.6256157635468 to the inch); a view's
// Left and Top are relative to its page. A view belongs to its page's object list; during a
// preparation ParentBand names the run-time band that prints it.
//
// A view is stored as a record (FR_ViewRecord.cpp; reports/FORMAT.md). A template record holds
// everything; a prepared record (Prepared set) leaves out the parts only a template needs and
// holds the expanded text.
#pragma once

#include <string_view>
#include <tuple>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/Streams.h"
#include "framework/base/Variant.h"
#include "framework/base/Types.h"
#include "framework/ui/Graphics.h"

class TDataSet;
class TField;
class TfrBand;
class TfrReport;
class TfrPage;

// ---- Properties by name ---------------------------------------------------------------------------
// Kind bits of a property record (only a property inspector reads them).
enum : Byte {
  frdtHasEditor = 64,
  frdtGeometry = 128,
  frdtBoolean = 8,
  frdtColor = 16,
  frdtEnum = 32,
};

struct TfrPropRec {
  AnsiString Name;
  int Kind = 0;
  AnsiString EnumNames;         // ";"-separated names of an enumeration
  std::vector<int> EnumValues;  // their values
};

class TfrObject : public TObject {
 public:
  TfrObject() = default;
  ~TfrObject() override = default;

  // Names are taken without regard to case. An unknown name is ignored by SetProperty and gives
  // Null from GetProperty; each class lets its parent try a name first.
  virtual void SetProperty(const AnsiString& Name, const Variant& Value);
  virtual Variant GetProperty(const AnsiString& Name);
  // A method by name with up to three arguments; Null when unknown.
  virtual Variant CallMethod(const AnsiString& Name, const Variant& p1, const Variant& p2, const Variant& p3);
  // Fills the property list (after clearing it).
  virtual void BuildPropertyList();

  // The property record of that name (locale compare, case ignored); builds the list when it is
  // empty. nullptr when absent.
  const TfrPropRec* FindProperty(std::string_view Name);
  const std::vector<TfrPropRec>& PropertyList();
  void ClearPropertyList() { FProps.clear(); }

 protected:
  void AddProperty(const AnsiString& Name, int Kind, const AnsiString& EnumNames = AnsiString(),
                   std::vector<int> EnumValues = {});

 private:
  std::vector<TfrPropRec> FProps;
};

// ---- Views -----------------------------------------------------------------------------------------
// Type codes of the views the engine knows; add-in views are gtAddIn (created by class name).
enum : Byte {
  gtMemo = 0,
  gtPicture = 1,
  gtBand = 2,
  gtSubReport = 3,
  gtLine = 4,
  gtAddIn = 10,
};

// Flag bits of every view.
constexpr Word flStretched = 1;

// Frame sides (FrameTyp).
constexpr Word frftRight = 1;
constexpr Word frftBottom = 2;
constexpr Word frftLeft = 4;
constexpr Word frftTop = 8;

// Frame styles (FrameStyle).
constexpr Word frsSolid = 0;
constexpr Word frsDash = 1;
constexpr Word frsDot = 2;
constexpr Word frsDashDot = 3;
constexpr Word frsDashDotDot = 4;
constexpr Word frsDouble = 5;

// Band alignments (BandAlign).
enum TfrBandAlign : Byte { baNone, baLeft, baRight, baCenter, baWidth, baBottom, baTop, baRest };

class TfrView : public TfrObject {
 public:
  TfrView();
  ~TfrView() override;

  // ---- Properties by name ----
  void SetProperty(const AnsiString& Name, const Variant& Value) override;
  Variant GetProperty(const AnsiString& Name) override;
  Variant CallMethod(const AnsiString& Name, const Variant& p1, const Variant& p2,
                     const Variant& p3) override;
  void BuildPropertyList() override;

  // ---- Drawing (FR_ViewDraw.cpp) ----
  virtual void PaintFill();
  virtual void PaintFrame();
  // The content of a BLOB field becomes the view's content (a memo's text, a picture's graphic).
  virtual void LoadFromBlobField(TField* Field) { (void)Field; }
  // Called for every object after a template has been read.
  virtual void AfterLoad() {}
  // Replaces Left, Top, Width, Height, FrameWidth, GapX, GapY by their scaled form and computes
  // InnerRect; always paired with EndGeometry, which puts them back.
  virtual void BeginGeometry();
  virtual void EndGeometry();
  virtual void Draw(TCanvas* Canvas) = 0;
  // Writes the view into the stream of the prepared page being formed (type byte, class name
  // for add-ins, prepared record), unless it is invisible.
  virtual void WriteToPreparedPage(TStream& Stream);
  // Hands the view to the report's export target.
  virtual void ExportObject();
  // Called after each memo drawn into a prepared page while this view is in the engine's hook
  // list (flag bit 32768); the engine's own views do nothing.
  virtual void OnHook(TfrView* View) { (void)View; }
  // ---- Records (FR_ViewRecord.cpp) ----
  virtual void LoadFromStream(TStream& Stream);
  virtual void SaveToStream(TStream& Stream);
  // The region a click hits (the caller deletes it); widened: 10 units more on every side.
  virtual HRGN GetHitRegion(bool Widened);

  // Sets the view's canvas, makes it the current view and places it by BandAlign.
  void AlignInBand(TCanvas* Canvas);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  // Gives the view the name NamePrefix + n, n the smallest from 1 to 10000 that no object of
  // CurReport uses; when all are taken the name stays empty.
  void MakeUniqueName();
  // Expands every bracket of Text in place (FR_MemoText.cpp).
  void ExpandTag(AnsiString& Text);
  bool IsBand() const { return TypeCode == gtBand; }

  // ---- Fields (in the order the record stores most of them) ----
  AnsiString Name;
  Byte TypeCode = gtAddIn;
  Byte VersionMajor = 2;  // record version written: 2.0 (bands 2.1)
  Byte VersionMinor = 0;
  int ObjectID = 0;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  Word Flags = flStretched;
  Word FrameTyp = 0;  // frame sides; the band type for band views
  float FrameWidth = 1;
  TColor FrameColor = clBlack;
  Word FrameStyle = frsSolid;
  TColor FillColor = clNone;
  int Format = 0;            // packed display format (FR_Format.h)
  AnsiString FormatPattern;  // custom format text; a group header band's condition
  Word Visible = 0xFFFF;     // nonzero: visible
  int GapX = 2, GapY = 1;
  Word Restrictions = 0;
  AnsiString Tag;
  TStringList Memo;
  TStringList Script;
  Byte BandAlign = baNone;
  AnsiString NamePrefix = "View";

  // ---- Working state ----
  TStringList ExpandedMemo;
  bool Prepared = false;  // the view belongs to a prepared page: the short record
  TfrBand* ParentBand = nullptr;
  TCanvas* Canvas = nullptr;
  TRect InnerRect;
  double HScale = 1, VScale = 1;
  int HOffset = 0, VOffset = 0;
  bool ToPrinter = false;
  // BLOB binding made by the preparation.
  TDataSet* DataSet = nullptr;
  AnsiString DataField;

  bool IsVisible() const { return Visible != 0; }

 protected:
  // The common record and the geometry saved by BeginGeometry.
  void LoadCommon(TStream& Stream);
  void SaveCommon(TStream& Stream);
  // Writes the type byte, the class name of an add-in and the prepared record.
  void WritePreparedRecord(TStream& Stream);
  // Band alignments that need the band being printed (baBottom, baTop, baWidth).
  void AlignToCurrentBand();
  int SavedLeft = 0, SavedTop = 0, SavedWidth = 0, SavedHeight = 0;
  float SavedFrameWidth = 0;
  int SavedGapX = 0, SavedGapY = 0;
  // The fields BeginGeometry scales and EndGeometry puts back, and their saved copies, in one
  // order.
  auto GeometryFields() { return std::tie(Left, Top, Width, Height, FrameWidth, GapX, GapY); }
  auto SavedGeometryFields() {
    return std::tie(SavedLeft, SavedTop, SavedWidth, SavedHeight, SavedFrameWidth, SavedGapX, SavedGapY);
  }
  // Runs Script through the engine's interpreter.
  void RunScript();
  // The memo list a list method name refers to (MEMO, and LINES for memos).
  Variant ListMethod(TStrings& List, const AnsiString& ListName, const AnsiString& Name, const Variant& p1,
                     const Variant& p2, const Variant& p3, bool& Handled);
};

// A view whose height can follow its content.
class TfrStretcheable : public TfrView {
 public:
  // The height the content needs.
  virtual int ContentHeight() = 0;
  // The height of the smallest piece that can stand on a page.
  virtual int OneLineHeight() = 0;
  // The part of Height that whole content lines do not fill.
  virtual int LeftoverHeight() = 0;
  // 0 normal; 1 the content was measured (and expanded) by ContentHeight; 2 the view is being
  // split between pages. Set by the band code, reset after each write.
  int PreparePass = 0;
};

// The flag a view carries when it asks to be told of every memo drawn after it (kept as read).
constexpr Word flHookView = 0x8000;
