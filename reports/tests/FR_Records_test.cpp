// View records: the bytes of each kind, the older versions' records, the frame-width encoding,
// and properties and methods by name.
#include "framework/base/Text.h"
#include "reports/tests/FrTestSupport.h"

namespace {

using namespace frtest;

class ViewRecords : public EngineTest {};

// The memo record of a template, field by field.
AnsiString DefaultMemoRecord(const AnsiString& name, int l, int t, int w, int h, const AnsiString& text) {
  // Builds the exact bytes expected for a template memo of default settings: the name, record
  // version 2.0 as two bytes, four 32-bit coordinates, flags and sides, then the groups named at
  // the right of each line; the format packs 2 above '.', that is 2*256+46 = 558.
  return Str(name) + Bytes({2, 0}) + Int32(l) + Int32(t) + Int32(w) + Int32(h) + Word16(3) + Word16(0) +
         Int32(1) + Int32(0) + Word16(0) + Int32(0x1FFFFFFF)                         // flags .. fill
         + Int32(2 * 256 + '.') + Str("")                                            // format, pattern
         + Word16(1) + Word16(static_cast<int>(text.size())) + text + Bytes({0})     // memo
         + Bytes({0, 0, 0}) + Word16(0xFFFF)                                         // script, visible
         + Word16(0) + Str("") + Int32(2) + Int32(1) + Bytes({0})                    // restrictions .. align
         + Str("Arial") + Int32(10) + Word16(0) + Int32(0) + Int32(0) + Word16(204)  // font, alignment
         + Word16(2) + Int32(0) + Int32(0xFFFFFF) + Str("")                          // highlight
         + Int32(2) + Int32(0);                                                      // spacings
}

// Saving must match the hand-built record byte for byte, so any change to field order or width in
// the memo's writer shows up here.
TEST_F(ViewRecords, AMemoOfDefaultsIsWrittenFieldByField) {
  TfrMemoView m;
  m.Name = "Memo1";
  m.SetBounds(10, 20, 100, 30);
  m.Memo.Add("Hello");
  TStringStream s;
  m.SaveToStream(s);
  EXPECT_EQ(s.DataString(), DefaultMemoRecord("Memo1", 10, 20, 100, 30, "Hello"));

  // Read back as a template record, and as a prepared one (which holds the expanded text and
  // leaves out format, pattern, script and visibility).
  TfrMemoView back;
  // Loading must stop exactly at the record's end, and writing the loaded memo again must give the
  // same bytes, which proves every field is read back.
  s.SetPosition(0);
  back.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  TStringStream again;
  back.SaveToStream(again);
  EXPECT_EQ(again.DataString(), s.DataString());

  // With Prepared set, the writer stores ExpandedMemo in the place of Memo, so the reader gets
  // "Expanded" and not "Hello".
  m.Prepared = true;
  m.ExpandedMemo.Add("Expanded");
  TStringStream p;
  m.SaveToStream(p);
  TfrMemoView prepared;
  // The reader must be told it is reading a prepared record, since the prepared layout leaves
  // fields out and a template reader would read past them.
  prepared.Prepared = true;
  p.SetPosition(0);
  prepared.LoadFromStream(p);
  EXPECT_EQ(p.Position(), p.Size());
  EXPECT_EQ(prepared.Memo.Text(), "Expanded\r\n");
  EXPECT_EQ(prepared.Name, "Memo1");
}

// Widths are stored as 32-bit integers: 1 is stored as plain 1, while the other widths in the
// table go in as thousandths (0.5 gives 500, 12 gives 12000); 0.005 is stored as 11 and comes back
// as 0.011.
TEST_F(ViewRecords, FrameWidthsSurviveTheirEncoding) {
  struct Case {
    float width;
    int stored;
    float readBack;
  };
  const Case cases[] = {{1, 1, 1},       {0.5f, 500, 0.5f}, {1.25f, 1250, 1.25f}, {12, 12000, 12},
                        {11, 11000, 11}, {0, 0, 0},         {0.005f, 11, 0.011f}};
  for (const Case& c : cases) {
    TfrLineView v;
    v.FrameWidth = c.width;
    TStringStream s;
    v.SaveToStream(s);
    // The frame width follows name, version, geometry, flags and sides.
    const AnsiString stored = s.DataString().substr(Str("").size() + 2 + 16 + 4, 4);
    EXPECT_EQ(stored, Int32(c.stored)) << c.width;
    EXPECT_EQ(v.FrameWidth, c.width) << "the view keeps its width";
    TfrLineView back;
    s.SetPosition(0);
    back.LoadFromStream(s);
    EXPECT_FLOAT_EQ(back.FrameWidth, c.readBack) << c.width;
  }
  // A stored 12 is thousandths.
  TfrLineView v;
  TStringStream s;
  v.SaveToStream(s);
  AnsiString bytes = s.DataString();
  // Overwriting the stored width with 12 shows the reader takes it as 12 thousandths (0.012), not
  // 12.
  bytes.replace(Str("").size() + 2 + 16 + 4, 4, Int32(12));
  TStringStream damaged(bytes);
  v.LoadFromStream(damaged);
  EXPECT_FLOAT_EQ(v.FrameWidth, 0.012f);
}

TEST_F(ViewRecords, OlderTemplatesGetNamesGapsAndWordWrap) {
  TfrReport report(nullptr);
  TfrPage* page = report.Pages().Add();
  // Legacy records carry no name, so the loader makes one against the views on this page; Memo2 is
  // added first so the second loaded memo has to skip to Memo3.
  CurReport = &report;
  auto* taken = new TfrMemoView;
  taken->Name = "Memo2";
  page->Add(taken);

  // A version 22 memo: legacy strings, no name, no version bytes, no script, no spacings.
  auto legacyMemo = [](int flags) {
    // Geometry 1,2,3,4, then flags, and the text as a zero-ended string whose "\r" splits it into
    // two lines; font name, size 8 and style 2 follow.
    return Int32(1) + Int32(2) + Int32(3) + Int32(4) + Word16(flags) + Word16(0) + Int32(1) + Int32(0) +
           Word16(0) + Int32(0x1FFFFFFF) + Int32(0) + Bytes({0}) + AnsiString("a\rb") + Bytes({0}) +
           AnsiString("Arial") + Bytes({0}) + Int32(8) + Word16(2) + Int32(0xFF) + Int32(1) + Word16(7) +
           Word16(2) + Int32(0) + Int32(0xFFFFFF) + Bytes({0});
  };
  TStringStream s(legacyMemo(0) + legacyMemo(0));
  // frVersion picks which layout LoadFromStream reads, so it must be set before the loop.
  frVersion = 22;
  for (int i = 0; i < 2; ++i) {
    auto* m = new TfrMemoView;
    page->Add(m);
    m->LoadFromStream(s);
  }
  // Both legacy records are read to their last byte, so the second starts where the first ended.
  EXPECT_EQ(s.Position(), s.Size());
  auto* m1 = static_cast<TfrMemoView*>(page->Objects(1));
  auto* m3 = static_cast<TfrMemoView*>(page->Objects(2));
  EXPECT_EQ(m1->Name, "Memo1");
  EXPECT_EQ(m3->Name, "Memo3") << "names already used are skipped";
  EXPECT_EQ(m1->Memo.Count(), 2);
  EXPECT_EQ(m1->Font.Charset(), frGlobals().DefaultCharset)
      << "the stored character set is ignored before 23";
  EXPECT_EQ(m1->VersionMajor, 0);
  EXPECT_EQ(m1->BandAlign, baNone);
  EXPECT_EQ(m3->GapX, 2);
  EXPECT_EQ(m3->GapY, 1);
  EXPECT_EQ(m1->Flags & flWordWrap, 0);
  EXPECT_EQ(FontStyleToInt(m1->Font.Style()), 2);

  // Version 21 sets WordWrap whatever the flags say.
  TStringStream v21(legacyMemo(0));
  // The same bytes with flags 0 still give WordWrap under version 21, while under 22 they left it
  // clear.
  frVersion = 21;
  TfrMemoView w;
  w.Flags = 0;
  w.LoadFromStream(v21);
  EXPECT_NE(w.Flags & flWordWrap, 0);
}

TEST_F(ViewRecords, PreparedNamesByVersion) {
  TfrMemoView m;
  m.Name = "Kept";
  m.Prepared = true;
  TStringStream s24;
  m.SaveToStream(s24);
  TfrMemoView back;
  back.Prepared = true;
  s24.SetPosition(0);
  back.LoadFromStream(s24);
  EXPECT_EQ(back.Name, "Kept");

  // A version 23 prepared record has no name: the view makes one.
  AnsiString v23 = Int32(0) + Int32(0) + Int32(5) + Int32(5) + Word16(3) + Word16(0) + Int32(1) + Int32(0) +
                   Word16(0) + Int32(0x1FFFFFFF) + Bytes({0, 0, 0}) + Str("Arial") + Int32(10) + Word16(0) +
                   Int32(0) + Int32(0) + Word16(204);
  // A version 23 prepared record starts with the geometry and has no name or version bytes, so the
  // loader names the view itself, here Memo1.
  TStringStream s23(v23);
  frVersion = 23;
  TfrMemoView old;
  old.Prepared = true;
  old.LoadFromStream(s23);
  EXPECT_EQ(s23.Position(), s23.Size());
  EXPECT_EQ(old.Name, "Memo1");
}

TEST_F(ViewRecords, BandsPicturesAndSubReports) {
  TfrBandView b;
  b.Name = "Band1";
  b.FrameTyp = btMasterData;
  b.ChildBand = "Child";
  b.Master = "M";
  b.Columns = 3;
  TStringStream s;
  b.SaveToStream(s);
  // Saving sets the band's minor version to 1, so the record reads as version 2.1 and holds
  // Master.
  EXPECT_EQ(b.VersionMinor, 1) << "bands write record version 2.1";
  TfrBandView back;
  s.SetPosition(0);
  back.LoadFromStream(s);
  EXPECT_EQ(back.Master, "M");
  EXPECT_EQ(back.Columns, 3);
  EXPECT_EQ(s.Position(), s.Size());

  // Record version 2.0 has no Master string: the record ends before it.
  AnsiString bytes = s.DataString();
  // The byte just after the name is the minor version; setting it to 0 marks the record 2.0, and
  // cutting the trailing Master string leaves a valid 2.0 record in which Columns is still read.
  bytes[Str("Band1").size() + 1] = 0;
  bytes.resize(bytes.size() - Str("M").size());
  TStringStream v20(bytes);
  TfrBandView older;
  older.LoadFromStream(v20);
  EXPECT_EQ(older.Master, "");
  EXPECT_EQ(older.Columns, 3);
  EXPECT_EQ(v20.Position(), v20.Size());

  // A picture without a graphic: kind 0, its BLOB type, and an end position just past itself.
  TfrPictureView p;
  p.BlobType = btICO;
  TStringStream ps;
  p.SaveToStream(ps);
  const AnsiString pb = ps.DataString();
  // The picture record ends with a kind byte (0, no graphic), the BLOB type byte and a 32-bit end
  // position, which equals the record's size because it starts at offset 0.
  const std::size_t tail = pb.size() - 6;
  EXPECT_EQ(pb.substr(tail, 2), Bytes({0, btICO}));
  EXPECT_EQ(pb.substr(tail + 2), Int32(static_cast<int>(pb.size())));
  TfrPictureView pback;
  // Bytes after the record stay unread: the loader stops at the stored end position, so "next" is
  // what follows.
  ps.WriteString("next");
  ps.SetPosition(0);
  pback.LoadFromStream(ps);
  EXPECT_EQ(pback.Picture.Graphic(), nullptr);
  EXPECT_EQ(pback.BlobType, btICO);
  EXPECT_EQ(ps.ReadString(4), "next");

  TfrSubReportView sr;
  sr.SubReportPage = 7;
  TStringStream ss;
  sr.SaveToStream(ss);
  TfrSubReportView srBack;
  ss.SetPosition(0);
  srBack.LoadFromStream(ss);
  EXPECT_EQ(srBack.SubReportPage, 7);
}

// An end position past the stream's size, or one that lies before the record's own end (3 here),
// makes the load throw EReadError.
TEST_F(ViewRecords, PictureEndPositionsOutsideTheStreamAreErrors) {
  TfrPictureView p;
  TStringStream s;
  p.SaveToStream(s);
  AnsiString bytes = s.DataString();
  bytes.replace(bytes.size() - 4, 4, Int32(static_cast<int>(bytes.size()) + 100));
  TStringStream beyond(bytes);
  TfrPictureView back;
  EXPECT_THROW(back.LoadFromStream(beyond), EReadError);
  bytes.replace(bytes.size() - 4, 4, Int32(3));
  TStringStream backward(bytes);
  EXPECT_THROW(back.LoadFromStream(backward), EReadError);
}

// Names are matched whatever their case, and Memo and Lines reach the same list.
TEST_F(ViewRecords, PropertiesAndMethodsByName) {
  TfrReport report(nullptr);
  CurReport = &report;
  TfrMemoView m;
  // Setting the data field puts that text as the memo's single line, and reading it back gives the
  // first line, or "" once the memo is empty.
  m.SetProperty("datafield", "frDB.\"LNAME\"");
  EXPECT_EQ(m.Memo.Count(), 1);
  EXPECT_EQ(m.GetProperty("DATAFIELD").ToString(), "frDB.\"LNAME\"");
  m.Memo.Clear();
  EXPECT_EQ(m.GetProperty("DataField").ToString(), "");
  EXPECT_TRUE(m.GetProperty("NoSuchThing").IsNull());
  m.SetProperty("NoSuchThing", 5);  // ignored

  // The argument is evaluated as an expression, so "1+1" adds the line "2" and "'x'" adds x.
  m.CallMethod("Memo.Add", "1+1", Variant(), Variant());
  m.CallMethod("LINES.ADD", "'x'", Variant(), Variant());
  EXPECT_EQ(m.Memo.Text(), "2\r\nx\r\n");
  EXPECT_EQ(m.GetProperty("LINES.COUNT").ToInt(), 2);
  EXPECT_EQ(m.CallMethod("MEMO.INDEXOF", "'x'", Variant(), Variant()).ToInt(), 1);
  EXPECT_EQ(m.CallMethod("GETINDEXPROPERTY", "memo", 0, Variant()).ToString(), "2");
  m.CallMethod("SETINDEXPROPERTY", "LINES", 1, "y");
  EXPECT_EQ(m.Memo.Get(1), "y");
  m.CallMethod("MEMO.DELETE", "0", Variant(), Variant());
  EXPECT_EQ(m.Memo.Text(), "y\r\n");
  m.CallMethod("HIDE", Variant(), Variant(), Variant());
  EXPECT_FALSE(m.GetProperty("VISIBLE").ToBool());
  m.CallMethod("show", Variant(), Variant(), Variant());
  EXPECT_TRUE(m.IsVisible());

  // The style value 3 sets both bold and italic.
  m.SetProperty("FONT.STYLE", 3);
  EXPECT_TRUE(m.Font.Style().Contains(fsBold));
  EXPECT_TRUE(m.Font.Style().Contains(fsItalic));
  // The setters change single flags: WordBreak is added and Stretched removed, leaving only the
  // WordWrap and WordBreak flags set.
  m.SetProperty("WordBreak", true);
  m.SetProperty("Stretched", false);
  EXPECT_EQ(m.Flags, flWordWrap | flWordBreak);
  EXPECT_EQ(m.GetProperty("FRAMEWIDTH").ToDouble(), 1.0);
  EXPECT_NE(m.FindProperty("font.name"), nullptr);
  EXPECT_EQ(m.FindProperty("Condition"), nullptr);

  TfrBandView b;
  // A band's Condition property is stored in FormatPattern.
  b.SetProperty("CONDITION", "[X]");
  EXPECT_EQ(b.FormatPattern, "[X]");
  b.SetProperty("RepeatHeader", true);
  EXPECT_NE(b.Flags & flBandRepeatHeader, 0);
  EXPECT_TRUE(b.GetProperty("EOF").ToBool());
  // While a band is printed, its geometry and visibility act on the run-time band.
  TfrBand band(btMasterData, nullptr);
  // Once ParentBand is set, Height and Visible go to the run-time band, and the view's own
  // visibility stays as it was.
  b.ParentBand = &band;
  b.SetProperty("HEIGHT", 33);
  b.SetProperty("VISIBLE", false);
  EXPECT_EQ(band.Height, 33);
  EXPECT_FALSE(band.Visible);
  EXPECT_TRUE(b.IsVisible());
}

}  // namespace
