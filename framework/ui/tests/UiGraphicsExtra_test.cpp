// Text metrics that do not depend on the machine (shipped faces, character extra, justification),
// wide pens with flat ends and mitre joins, the system-colour change notice, the drawn bitmaps
// and cursors by name, metafiles (kept bytes, recordings with their text) and icons.
#include <QBuffer>
#include <QFontInfo>
#include <QImageWriter>
#include <string>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/Resources.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

class GraphicsExtra : public uitest::UiTest {
 protected:
  // The leftmost and rightmost columns holding a pixel of colour in rows [y0, y1).
  static std::pair<int, int> Columns(TCanvas* c, int w, int y0, int y1, TColor color) {
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
      for (int y = y0; y < y1; ++y)
        if (c->Pixels(x, y) == color) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
};

TEST_F(GraphicsExtra, NamedFacesMeasureAlikeOnEveryMachine) {
  EXPECT_EQ(FontFaceName("Arial"), "Liberation Sans");
  EXPECT_EQ(FontFaceName("ms sans serif"), "Liberation Sans");
  EXPECT_EQ(FontFaceName("Tahoma"), "Liberation Sans");
  EXPECT_EQ(FontFaceName("Times New Roman"), "Liberation Serif");
  EXPECT_EQ(FontFaceName("Courier New"), "Liberation Mono");
  EXPECT_EQ(FontFaceName("Some Face"), "Some Face");

  TBitmap b(300, 40);
  TCanvas* c = b.Canvas();
  c->Font()->SetName("Arial");
  c->Font()->SetSize(10);
  // The shipped face is the one in use, not a look-alike the machine happens to have.
  EXPECT_EQ(QFontInfo(c->Font()->Handle()->Font).family(), QStringLiteral("Liberation Sans"));
  // Pinned: these numbers hold wherever the package list's fonts are installed.
  EXPECT_EQ(c->TextWidth("The quick brown fox jumps over the lazy dog"), 260);
  EXPECT_EQ(c->TextWidth("0123456789"), 70);
  EXPECT_EQ(c->TextHeight("Wg"), 15);
  c->Font()->SetName("Courier New");
  EXPECT_EQ(c->TextWidth("Hello, World"), 96);  // twelve cells of 8 pixels
}

TEST_F(GraphicsExtra, CharacterExtraAndJustificationWidenTextAsMeasured) {
  TBitmap b(300, 30);
  TCanvas* c = b.Canvas();
  c->Font()->SetName("Arial");
  c->Font()->SetSize(10);
  HDC dc = c->Handle();
  int plain = c->TextWidth("0123456789");
  EXPECT_EQ(SetTextCharacterExtra(dc, 3), 0);
  EXPECT_EQ(c->TextWidth("0123456789"), plain + 30);
  // DrawText measures with the extra too, and SaveDC keeps it apart.
  TRect r = Rect(0, 0, 1000, 0);
  DrawText(dc, "0123456789", r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.Width(), plain + 30);
  int saved = SaveDC(dc);
  SetTextCharacterExtra(dc, 0);
  RestoreDC(dc, saved);
  EXPECT_EQ(GetTextCharacterExtra(dc), 3);
  SetTextCharacterExtra(dc, 0);

  // Seven extra pixels over three blanks: 3, 2, 2; the measure grows by exactly seven.
  const char* text = "ab cd ef gh";
  int natural = c->TextWidth(text);
  SetTextJustification(dc, 7, 3);
  EXPECT_EQ(c->TextWidth(text), natural + 7);
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 300, 30));
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(10, 5, text);
  SetTextJustification(dc, 0, 0);
  EXPECT_EQ(c->TextWidth(text), natural);
  // The last word ends seven pixels further right than unjustified text would.
  TBitmap ref(300, 30);
  ref.Canvas()->Font()->Assign(c->Font());
  ref.Canvas()->Brush()->SetStyle(bsClear);
  ref.Canvas()->TextOut(10, 5, text);
  int justifiedRight = Columns(c, 300, 0, 30, clBlack).second;
  int plainRight = Columns(ref.Canvas(), 300, 0, 30, clBlack).second;
  ASSERT_GT(plainRight, 10);
  EXPECT_EQ(justifiedRight, plainRight + 7);
}

TEST_F(GraphicsExtra, GeometricPensEndFlatAndJoinMitred) {
  TBitmap b(60, 60);
  TCanvas* c = b.Canvas();
  auto clear = [&] {
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 60, 60));
  };
  // A plain wide pen rounds its ends past the end points.
  clear();
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetWidth(6);
  c->MoveTo(20, 30);
  c->LineTo(40, 30);
  EXPECT_LT(Columns(c, 60, 27, 34, clBlack).first, 20);
  // A geometric one with flat ends stops at them.
  TLogBrush lb;
  lb.lbColor = clBlack;
  c->Pen()->SetHandle(
      ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, lb, 0, nullptr));
  EXPECT_EQ(c->Pen()->Width(), 6);
  clear();
  c->MoveTo(20, 30);
  c->LineTo(40, 30);
  auto [first, last] = Columns(c, 60, 27, 34, clBlack);
  EXPECT_EQ(first, 20);
  EXPECT_EQ(last, 39);
  // A mitred corner fills the outer corner square; a round one leaves it white.
  clear();
  c->Polyline({{10, 10}, {40, 10}, {40, 40}});
  EXPECT_EQ(c->Pixels(42, 7), clBlack);
  c->Pen()->SetColor(clBlack);  // unchanged colour: still the geometric pen
  c->Pen()->SetColor(clRed);    // a change makes a plain pen again
  clear();
  c->Polyline({{10, 10}, {40, 10}, {40, 40}});
  EXPECT_EQ(c->Pixels(42, 7), clWhite);
  EXPECT_EQ(c->Pixels(40, 10), clRed);

  EXPECT_EQ(GetNearestColor(c->Handle(), clBtnFace), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(GetNearestColor(nullptr, clRed), CLR_INVALID);
}

class TColourWatcher : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int Notices = 0;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_SYSCOLORCHANGE) ++Notices;
    TCustomControl::Dispatch(m);
  }
};

TEST_F(GraphicsExtra, SystemColourChangesReachControlsAndProcessWideObjects) {
  TForm* f = MakeForm();
  auto* panel = new TColourWatcher(f);
  panel->SetParent(f);
  auto* inner = new TColourWatcher(f);
  inner->SetParent(panel);
  int heard = 0;
  int id = AddSysColorChangeHandler([&] { ++heard; });
  COLORREF old = GetSysColor(COLOR_BTNFACE);
  int index = COLOR_BTNFACE;
  COLORREF pink = RGB(255, 200, 200);
  ASSERT_TRUE(SetSysColors(1, &index, &pink));
  EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<TColor>(pink));
  EXPECT_EQ(panel->Notices, 1);
  EXPECT_EQ(inner->Notices, 1);
  EXPECT_EQ(heard, 1);
  RemoveSysColorChangeHandler(id);
  ASSERT_TRUE(SetSysColors(1, &index, &old));
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(panel->Notices, 2);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), old);
}

TEST_F(GraphicsExtra, NamedBitmapsAndCursorsAreDrawnByTheProgram) {
  struct Expect {
    const char* Name;
    int W, H;
    TColor Back;
  };
  for (const Expect& e : {Expect{"DBGARROWEH", 10, 10, clWhite}, Expect{"DBEDITEH", 10, 10, clWhite},
                          Expect{"DBINSERTEH", 10, 10, clWhite}, Expect{"DBMULTIDOTEH", 10, 10, clWhite},
                          Expect{"DBMULTIARROWEH", 10, 10, clWhite}, Expect{"DBGARROWEHW", 10, 10, 0x808000},
                          Expect{"dbsmdowneh", 9, 8, 0xFF00FF}, Expect{"DBSMUPEH", 9, 8, 0xFF00FF}}) {
    TBitmap b;
    ASSERT_TRUE(LoadResourceBitmap(e.Name, b)) << e.Name;
    EXPECT_EQ(b.Width(), e.W) << e.Name;
    EXPECT_EQ(b.Height(), e.H) << e.Name;
    // The mask colour fills the corners and something else is drawn.
    EXPECT_EQ(b.Canvas()->Pixels(0, e.H - 1), e.Back) << e.Name;
    int drawn = 0;
    for (int y = 0; y < e.H; ++y)
      for (int x = 0; x < e.W; ++x) drawn += b.Canvas()->Pixels(x, y) != e.Back;
    EXPECT_GT(drawn, 4) << e.Name;
  }
  TBitmap keep(3, 3);
  EXPECT_FALSE(LoadResourceBitmap("NOSUCHBITMAP", keep));
  EXPECT_EQ(keep.Width(), 3);

  for (const char* name : {"DOWNCUREH", "RIGHTCUREH", "LEFTCUREH", "MAGNIFIEREH", "HANDEH"}) {
    HCURSOR cur = LoadResourceCursor(name);
    ASSERT_NE(cur, nullptr) << name;
    EXPECT_EQ(cur->Cursor.shape(), Qt::BitmapCursor) << name;
    DestroyCursor(cur);
  }
  HCURSOR down = LoadResourceCursor("DOWNCUREH");
  EXPECT_EQ(down->Cursor.hotSpot(), QPoint(15, 24));  // the arrow's tip
  DestroyCursor(down);
  EXPECT_EQ(LoadResourceCursor("NOSUCHCURSOR"), nullptr);

  RegisterResourceBitmap("MYGLYPH", [](TBitmap& b) { b.SetSize(4, 2); });
  TBitmap mine;
  ASSERT_TRUE(LoadResourceBitmap("myglyph", mine));
  EXPECT_EQ(mine.Width(), 4);
}

TEST_F(GraphicsExtra, RecordingCanvasKeepsTheTextAndItsRectangles) {
  TMetafile mf;
  mf.SetWidth(200);
  mf.SetHeight(100);
  {
    TMetafileCanvas mc(&mf, nullptr);
    mc.Font()->SetName("Arial");
    mc.Font()->SetSize(10);
    mc.Brush()->SetStyle(bsClear);
    mc.TextOut(10, 20, "Итого по реестру"_a);
    MoveWindowOrg(mc.Handle(), 5, 5);  // drawn 5 pixels further in
    TRect r = Rect(0, 40, 150, 80);
    DrawText(mc.Handle(), "first\r\nsecond", r, DT_LEFT);
    MoveWindowOrg(mc.Handle(), -5, -5);
    mc.Pen()->SetColor(clRed);
    mc.Rectangle(0, 0, 30, 30);
  }
  EXPECT_EQ(mf.Width(), 200);
  EXPECT_EQ(mf.Height(), 100);
  std::vector<TMetafileRecord> recs = mf.Records();
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_EQ(recs.front().Type, static_cast<DWORD>(EMR_HEADER));
  EXPECT_EQ(recs.back().Type, static_cast<DWORD>(EMR_EOF));
  EXPECT_EQ(recs[1].Type, static_cast<DWORD>(EMR_EXTTEXTOUTW));
  EXPECT_EQ(recs[1].Text, "Итого по реестру"_a);
  TBitmap probe(10, 10);
  probe.Canvas()->Font()->SetName("Arial");
  probe.Canvas()->Font()->SetSize(10);
  EXPECT_EQ(recs[1].Bounds, Bounds(10, 20, probe.Canvas()->TextWidth("Итого по реестру"_a),
                                   probe.Canvas()->TextHeight("И"_a)));
  EXPECT_EQ(recs[2].Text, "first");
  EXPECT_EQ(recs[3].Text, "second");
  EXPECT_EQ(recs[2].Bounds.Left, 5);
  EXPECT_EQ(recs[2].Bounds.Top, 45);
  EXPECT_EQ(recs[3].Bounds.Top, recs[2].Bounds.Bottom);

  // The recording plays back where it is drawn, stretched to the rectangle.
  TBitmap target(400, 200);
  target.Canvas()->StretchDraw(Rect(0, 0, 400, 200), &mf);
  EXPECT_EQ(target.Canvas()->Pixels(0, 30), clRed);  // the rectangle's left edge, doubled

  // Its bytes are an enhanced metafile another reader sees the same records in; a copy of those
  // bytes plays its text records.
  std::string bytes = mf.SaveToBytes();
  TMetafile copy;
  copy.LoadFromBytes(bytes.data(), bytes.size());
  EXPECT_TRUE(copy.Enhanced());
  EXPECT_EQ(copy.Width(), 200);
  EXPECT_EQ(copy.Height(), 100);
  ASSERT_EQ(copy.Records().size(), recs.size());
  EXPECT_EQ(copy.Records()[1].Text, recs[1].Text);
  EXPECT_EQ(copy.Records()[1].Bounds, recs[1].Bounds);
  EXPECT_EQ(copy.SaveToBytes(), bytes);
  TBitmap played(200, 100);
  played.Canvas()->Draw(0, 0, &copy);
  int inked = 0;
  for (int y = recs[1].Bounds.Top; y < recs[1].Bounds.Bottom; ++y)
    for (int x = recs[1].Bounds.Left; x < recs[1].Bounds.Right; ++x) inked += played.Canvas()->Pixels(x, y) != clWhite;
  EXPECT_GT(inked, 20) << "the first line's text";
  EXPECT_NE(played.Canvas()->Pixels(0, 50), clGray) << "no placeholder frame";

  // A damaged record size ends the list instead of reading past the bytes.
  std::string damaged = bytes;
  damaged[88 + 4] = '\x7F';
  damaged[88 + 5] = '\x7F';
  TMetafile broken;
  broken.LoadFromBytes(damaged.data(), damaged.size());
  EXPECT_EQ(broken.Records().size(), 1u);
}

std::string PlaceableWmf() {
  // The placeable header (a 2 x 1 inch box at 1440 units per inch) and an empty metafile.
  std::string s = {'\xD7', '\xCD', '\xC6', '\x9A', 0,      0, 0, 0, 0, 0, '\x40',
                   '\x0B', '\xA0', '\x05', '\xA0', '\x05', 0, 0, 0, 0, 0, 0};
  const unsigned char header[18] = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
  s.append(reinterpret_cast<const char*>(header), sizeof header);
  s.append("\x03\x00\x00\x00\x00\x00", 6);  // META_EOF
  return s;
}

TEST_F(GraphicsExtra, PicturesKeepMetafileAndIconBytes) {
  std::string wmf = PlaceableWmf();
  TPicture pic;
  pic.LoadFromBytes(wmf.data(), wmf.size());
  auto* mf = dynamic_cast<TMetafile*>(pic.Graphic());
  ASSERT_NE(mf, nullptr);
  EXPECT_FALSE(mf->Enhanced());
  EXPECT_EQ(pic.Width(), 192);  // 2 inches at 96 per inch
  EXPECT_EQ(pic.Height(), 96);
  EXPECT_TRUE(mf->Records().empty());
  TPicture copy;
  copy.Assign(&pic);
  ASSERT_NE(dynamic_cast<TMetafile*>(copy.Graphic()), nullptr);
  EXPECT_EQ(copy.Graphic()->SaveToBytes(), wmf);
  TMetafile bad;
  EXPECT_THROW(bad.LoadFromBytes("no metafile at all", 18), EInvalidGraphic);

  // An icon file: the same bytes come back, and its image draws.
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) img.setPixel(x, y, qRgb(0, 0, 255));
  QByteArray ico;
  QBuffer buf(&ico);
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(QImageWriter(&buf, "ICO").write(img));
  std::string icoBytes(ico.constData(), static_cast<std::size_t>(ico.size()));
  pic.LoadFromBytes(icoBytes.data(), icoBytes.size());
  auto* icon = dynamic_cast<TIcon*>(pic.Graphic());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Width(), 16);
  EXPECT_EQ(icon->SaveToBytes(), icoBytes);
  EXPECT_THROW(icon->SetWidth(32), EInvalidGraphic);
  TBitmap target(20, 20);
  target.Canvas()->Draw(2, 2, icon);
  EXPECT_EQ(target.Canvas()->Pixels(8, 8), clBlue);
  EXPECT_EQ(target.Canvas()->Pixels(3, 3), clWhite);  // transparent: the white stays
  TIcon bad2;
  EXPECT_THROW(bad2.LoadFromBytes(wmf.data(), wmf.size()), EInvalidGraphic);
  // Asking for a bitmap replaces the icon with an empty bitmap.
  EXPECT_TRUE(pic.Bitmap()->Empty());
}

// A template's picture file that cannot be read (missing, refused, a disk that fails) and one that
// cannot be written (no room): the operator reads in Russian what happened to which file, and a
// picture file a failed save was to replace stays as it was.
TEST_F(GraphicsExtra, PictureFilesThatCannotBeReadOrWrittenAreNamedWithTheirCause) {
  TTempDirectory dir;
  const AnsiString file = dir.File("герб.bmp"_a);
  TBitmap red(6, 4);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 6, 4));
  red.SaveToFile(file);
  TPicture pic;
  pic.LoadFromFile(file);
  EXPECT_EQ(pic.Width(), 6);
  const std::string saved = red.SaveToBytes();

  const auto refusal = [&](const std::function<void()>& work) {
    try {
      work();
    } catch (const Exception& e) {
      return e.Message();
    }
    return AnsiString("no error");
  };
  EXPECT_EQ(refusal([&] { pic.LoadFromFile(dir.File("нет.bmp"_a)); }),
            FileRefusal(dir.File("нет.bmp"_a), ERROR_FILE_NOT_FOUND));
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    faulty.FailOn(foOpen, "герб"_a);
    EXPECT_EQ(refusal([&] { pic.LoadFromFile(file); }), FileRefusal(file, ERROR_ACCESS_DENIED));
    faulty.ClearFaults();
    TFaultyFileSystem::TFault bad;
    bad.Op = foRead;
    bad.PathPart = "герб"_a;
    bad.Error = ERROR_READ_FAULT;
    faulty.AddFault(bad);
    EXPECT_EQ(refusal([&] { pic.LoadFromFile(file); }), FileRefusal(file, ERROR_READ_FAULT));
    faulty.ClearFaults();
    faulty.FailOn(foWrite, "герб"_a);
    TBitmap blue(3, 3);
    EXPECT_EQ(refusal([&] { blue.SaveToFile(file); }), FileRefusal(file, ERROR_DISK_FULL));
  }
  AnsiString now;
  ASSERT_TRUE(ReadFileContents(file, now));
  EXPECT_EQ(now, saved) << "the picture file was spoilt by a save that failed";
  EXPECT_EQ(refusal([&] { red.SaveToFile(dir.File("нет/герб.bmp"_a)); }),
            FileRefusal(dir.File("нет/герб.bmp"_a), ERROR_PATH_NOT_FOUND));
}

}  // namespace
