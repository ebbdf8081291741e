// TfrPictureView: a bitmap, metafile or icon from the template, a file or a BLOB field.
#include "framework/base/Text.h"
#include "framework/data/DBFields.h"
#include "framework/ui/Resources.h"
#include "reports/FR_DBRel.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Locale.h"
#include "reports/FR_Report.h"
#include "reports/FR_Utils.h"
#include "reports/FR_Views.h"

namespace {

// Rounds a scaled size to whole pixels, as PictureRect needs for sizes scaled by HScale, VScale or
// a ratio factor.
int R(double v) { return static_cast<int>(Round(v)); }

// An empty graphic of a picture kind; nullptr for a kind without a graphic class.
std::unique_ptr<TGraphic> NewGraphic(Byte kind) {
  switch (kind) {
    case pkBitmap:
      return std::make_unique<TBitmap>();
    case pkMetafile:
      return std::make_unique<TMetafile>();
    case pkIcon:
      return std::make_unique<TIcon>();
    default:
      return nullptr;
  }
}

// Loads the bytes into a graphic of the kind; a graphic that cannot read them stays empty.
void LoadGraphic(TPicture& picture, Byte kind, const std::string& bytes) {
  std::unique_ptr<TGraphic> g = NewGraphic(kind);
  // A kind with no graphic class clears the picture rather than leaving its previous graphic in
  // place.
  if (!g) {
    picture.SetGraphic(nullptr);
    return;
  }
  try {
    if (!bytes.empty()) g->LoadFromBytes(bytes.data(), bytes.size());
  } catch (const Exception&) {
    // A damaged graphic leaves an empty one of its kind; the record is still read to its end.
    g = NewGraphic(kind);
  }
  picture.SetGraphic(g.get());
}

// The mark of an empty picture while designing: a small framed landscape, 16 x 16.
const TBitmap& EmptyPictureMark() {
  // The lambda runs on the first call only, so the drawing is registered and loaded once; the
  // bitmap is then kept for the rest of the run.
  static TBitmap* mark = [] {
    RegisterResourceBitmap("FR_EMPTY", [](TBitmap& b) {
      b.SetSize(16, 16);
      TCanvas* c = b.Canvas();
      c->Brush()->SetColor(clWhite);
      c->FillRect(TRect{0, 0, 16, 16});
      c->Brush()->SetColor(clGray);
      c->FrameRect(TRect{0, 0, 16, 16});
      c->Brush()->SetColor(clYellow);
      c->FillRect(TRect{10, 3, 13, 6});  // the sun
      c->Pen()->SetColor(clGreen);
      c->Brush()->SetColor(clGreen);
      c->Polygon({{2, 13}, {6, 7}, {9, 11}, {11, 9}, {13, 13}});
    });
    auto* b = new TBitmap;
    LoadResourceBitmap("FR_EMPTY", *b);
    return b;
  }();
  return *mark;
}

// Maps the BlobType property (btBMP, btJPG, btICO, btWMF, as BuildPropertyList lists them) to the
// kind LoadFromBlobField loads; btJPG falls to pkNone and so gives no picture.
Byte BlobKind(Byte blobType) {
  switch (blobType) {
    case btBMP:
      return pkBitmap;
    case btICO:
      return pkIcon;
    case btWMF:
      return pkMetafile;
    default:
      return pkNone;  // no graphic class reads the other kinds
  }
}

}  // namespace

TfrPictureView::TfrPictureView() {
  TypeCode = gtPicture;
  Flags = flStretched | flPictRatio;
  NamePrefix = "Picture";
}

TfrPictureView::~TfrPictureView() = default;

// Gives the kind byte SaveToStream writes and LoadFromStream hands back to NewGraphic; a graphic
// of any other class counts as pkNone and is saved without bytes.
Byte TfrPictureView::PictureKind() const {
  TGraphic* g = Picture.Graphic();
  if (!g) return pkNone;
  if (dynamic_cast<TBitmap*>(g)) return pkBitmap;
  if (dynamic_cast<TMetafile*>(g)) return pkMetafile;
  if (dynamic_cast<TIcon*>(g)) return pkIcon;
  return pkNone;
}

void TfrPictureView::BuildPropertyList() {
  TfrView::BuildPropertyList();
  AddProperty("Picture", frdtHasEditor);
  for (const char* n : {"Stretched", "Center", "KeepAspect"}) AddProperty(n, frdtBoolean);
  AddProperty("DataField", 0);
  AddProperty("BlobType", frdtEnum, "btBMP;btJPG;btICO;btWMF", {0, 1, 2, 3});
}

void TfrPictureView::SetProperty(const AnsiString& AName, const Variant& Value) {
  TfrView::SetProperty(AName, Value);
  const AnsiString n = AnsiUpperCase(AName);
  // Sets the bit when the value is true and clears it otherwise; the cast back to Word is needed
  // because ~bit is an int.
  auto flag = [&](Word bit) { Flags = static_cast<Word>(Value.ToBool() ? Flags | bit : Flags & ~bit); };
  if (n == "CENTER")
    flag(flPictCenter);
  else if (n == "KEEPASPECT")
    flag(flPictRatio);
  else if (n == "BLOBTYPE")
    BlobType = static_cast<Byte>(Value.ToInt());
}

Variant TfrPictureView::GetProperty(const AnsiString& AName) {
  const AnsiString n = AnsiUpperCase(AName);
  if (n == "CENTER") return (Flags & flPictCenter) != 0;
  if (n == "KEEPASPECT") return (Flags & flPictRatio) != 0;
  if (n == "BLOBTYPE") return static_cast<int>(BlobType);
  return TfrView::GetProperty(AName);
}

Variant TfrPictureView::CallMethod(const AnsiString& AName, const Variant& p1, const Variant& p2,
                                   const Variant& p3) {
  // The argument is an expression, not a file name: the current report evaluates it when there is
  // one, the global parser otherwise, and the resulting text names the file.
  if (AnsiUpperCase(AName) == "LOADFROMFILE") {
    const AnsiString s = VarToStr(p1);
    Picture.LoadFromFile(VarToStr(CurReport ? CurReport->Calc(s) : frParser().Calc(s)));
    return Null();
  }
  return TfrView::CallMethod(AName, p1, p2, p3);
}

// A picture record holds the common view data, the kind byte, BlobType for versions above 1.0, the
// absolute stream position where the graphic ends, then the graphic's bytes.
void TfrPictureView::LoadFromStream(TStream& Stream) {
  LoadCommon(Stream);
  const Byte kind = frReadByte(Stream);
  // Version 1.0 gives 10, which is not above 10, so its records hold no BlobType byte and the
  // property keeps its value; 1.1 gives 11 and reads it.
  if (VersionMajor * 10 + VersionMinor > 10) BlobType = frReadByte(Stream);
  const int end = frReadInt(Stream);
  const Int64 here = Stream.Position();
  // An end before the current position or past the stream's size raises EReadError before anything
  // is read, which keeps end - here between 0 and the bytes left.
  if (end < here || end > Stream.Size())
    throw EReadError(::Format("Damaged picture \"%s\": its graphic ends at %d, outside %d..%d", Name.c_str(),
                              end, static_cast<int>(here), static_cast<int>(Stream.Size())));
  std::string bytes(static_cast<std::size_t>(end - here), '\0');
  if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<int>(bytes.size()));
  if (kind == pkNone)
    Picture.SetGraphic(nullptr);
  else
    LoadGraphic(Picture, kind, bytes);
  Stream.SetPosition(end);
}

void TfrPictureView::SaveToStream(TStream& Stream) {
  SaveCommon(Stream);
  const Byte kind = PictureKind();
  frWriteByte(Stream, kind);
  frWriteByte(Stream, BlobType);
  // The end position is unknown until the graphic is written: an int 0 holds its place and is
  // overwritten below with the absolute position after the bytes.
  const Int64 placeholder = Stream.Position();
  frWriteInt(Stream, 0);
  if (kind != pkNone) {
    const std::string bytes = Picture.Graphic()->SaveToBytes();
    if (!bytes.empty()) Stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  }
  const Int64 end = Stream.Position();
  Stream.SetPosition(placeholder);
  frWriteInt(Stream, static_cast<int>(end));
  Stream.Seek(0, soFromEnd);
}

void TfrPictureView::LoadFromBlobField(TField* Field) {
  const Byte kind = BlobKind(BlobType);
  // A missing field, a null value or a BlobType with no graphic class all leave the view with no
  // picture.
  if (!Field || Field->IsNull() || kind == pkNone) {
    Picture.SetGraphic(nullptr);
    return;
  }
  TMemoryStream bytes;
  CopyBlobTo(Field, &bytes);
  std::string data(static_cast<std::size_t>(bytes.Size()), '\0');
  if (!data.empty()) bytes.ReadBuffer(data.data(), static_cast<int>(data.size()));
  LoadGraphic(Picture, kind, data);
}

// Without a usable graphic the whole InnerRect is used. Unstretched, the graphic keeps its size
// times HScale and VScale, at the top-left corner or centered: a 40 x 20 graphic in a 100 x 60
// inner area starts 30 and 20 pixels in, and a larger graphic gets a negative offset and spills
// over both sides. Stretched without KeepAspect, it fills InnerRect.
TRect TfrPictureView::PictureRect() const {
  TRect r = InnerRect;
  TGraphic* g = Picture.Graphic();
  if (!g || g->Width() <= 0 || g->Height() <= 0) return r;
  const int gw = g->Width(), gh = g->Height();
  const int innerW = InnerRect.Right - InnerRect.Left, innerH = InnerRect.Bottom - InnerRect.Top;
  const bool center = (Flags & flPictCenter) != 0;
  if (!(Flags & flStretched)) {
    const int w = R(gw * HScale), h = R(gh * VScale);
    if (center) {
      r.Left += (innerW - w) / 2;
      r.Top += (innerH - h) / 2;
    }
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
  } else if (Flags & flPictRatio) {
    // The factors come from the view's Width and Height, and the smaller one scales both sides:
    // Width 100, Height 60, graphic 50 x 50 gives kx = 2 and ky = 1.2, so the width becomes R(50 *
    // 1.2) = 60 and the height stays the inner height.
    const double kx = static_cast<double>(Width) / gw, ky = static_cast<double>(Height) / gh;
    if (kx < ky)
      r.Bottom = r.Top + R(gh * kx);
    else
      r.Right = r.Left + R(gw * ky);
    if (center) {
      const int w = r.Right - r.Left, h = r.Bottom - r.Top;
      r.Left = InnerRect.Left + (innerW - w) / 2;
      r.Top = InnerRect.Top + (innerH - h) / 2;
      r.Right = r.Left + w;
      r.Bottom = r.Top + h;
    }
  }
  return r;
}

void TfrPictureView::Draw(TCanvas* ACanvas) {
  AlignInBand(ACanvas);
  BeginGeometry();
  PaintFill();
  TGraphic* g = Picture.Graphic();
  // An empty picture shows only while designing, as a caption beside the 16 x 16 mark; otherwise
  // nothing but fill and frame is drawn.
  if (!g || g->Empty()) {
    if (frDocMode == dmDesigning) {
      Canvas->Font()->SetName("Arial");
      Canvas->Font()->SetSize(8);
      Canvas->Font()->SetStyle(TFontStyles());
      Canvas->Font()->SetColor(clBlack);
      Canvas->Brush()->SetStyle(bsClear);
      Canvas->TextRect(InnerRect, Left + 20, Top + 3, frLoadStr(frRes_EmptyPicture));
      Canvas->Draw(Left + 1, Top + 2, const_cast<TBitmap*>(&EmptyPictureMark()));
    }
  } else if (ToPrinter && !dynamic_cast<TMetafile*>(g) && !dynamic_cast<TBitmap*>(g)) {
    // The printer takes raster images only: another graphic is drawn onto a bitmap first.
    TBitmap b(g->Width(), g->Height());
    // The conversion keeps the graphic's own size; only the bitmap is then stretched to
    // PictureRect.
    b.SetPixelFormat(pf24bit);
    b.Canvas()->StretchDraw(TRect{0, 0, g->Width(), g->Height()}, g);
    Canvas->StretchDraw(PictureRect(), &b);
  } else {
    Canvas->StretchDraw(PictureRect(), g);
  }
  PaintFrame();
  EndGeometry();
}
