// The template file: a template of every view kind and a dictionary reads back to the same bytes;
// older files, damaged records and unsupported files end as the file rules say.
#include "framework/base/Text.h"
#include "reports/FR_FileLayout.h"
#include "reports/tests/FrTestSupport.h"

namespace {

using namespace frtest;

class TemplateFile : public EngineTest {
 protected:
  // A template with one view of every kind on two pages, and a dictionary.
  void Build(TfrReport& r) {
    CurReport = &r;
    r.UseDefaultPrinter = 1;
    TfrPage* p1 = r.Pages().Add();
    p1->LeftMargin = 40;
    p1->Script.Add("begin end");
    TfrPage* p2 = r.Pages().Add();
    p2->Type = ptDialog;
    p2->Caption = "Окно"_a;

    auto* band = new TfrBandView;
    band->FrameTyp = btMasterData;
    band->SetDataSource("frDBDataSet1");
    band->SetBounds(0, 100, 700, 20);
    band->MakeUniqueName();
    p1->Add(band);

    auto* memo = new TfrMemoView;
    memo->SetBounds(10, 100, 200, 20);
    memo->Memo.Add("[frDBDataSet1.\"LNAME\"] #1");
    memo->Memo.Add("Итого"_a);
    memo->FrameTyp = frftLeft | frftTop;
    memo->FrameWidth = 0.5f;
    memo->FrameStyle = frsDouble;
    memo->Alignment = frtaCenter | frtaMiddle;
    memo->HighlightStr = "Value < 0";
    memo->Tag = "[PAGE#]";
    memo->BandAlign = baRest;
    memo->Script.Add("Memo1.Visible := True");
    memo->MakeUniqueName();
    p1->Add(memo);

    auto* pic = new TfrPictureView;
    pic->SetBounds(300, 100, 40, 20);
    TBitmap bmp(3, 2);
    bmp.Canvas()->SetPixel(1, 1, clRed);
    pic->Picture.SetGraphic(&bmp);
    pic->MakeUniqueName();
    p1->Add(pic);

    auto* icon = new TfrPictureView;
    const std::string iconBytes = IconBytes();
    TIcon ico;
    ico.LoadFromBytes(iconBytes.data(), iconBytes.size());
    icon->Picture.SetGraphic(&ico);
    icon->MakeUniqueName();
    p2->Add(icon);

    auto* meta = new TfrPictureView;
    const std::string metaBytes = MetafileBytes("Лист"_a);
    TMetafile mf;
    mf.LoadFromBytes(metaBytes.data(), metaBytes.size());
    meta->Picture.SetGraphic(&mf);
    meta->BlobType = btWMF;
    meta->MakeUniqueName();
    p2->Add(meta);

    auto* empty = new TfrPictureView;
    empty->MakeUniqueName();
    p1->Add(empty);

    auto* line = new TfrLineView;
    line->SetBounds(0, 130, 700, 0);
    line->FrameWidth = 12;
    line->MakeUniqueName();
    p1->Add(line);

    auto* sub = new TfrSubReportView;
    sub->SubReportPage = 1;
    sub->MakeUniqueName();
    p2->Add(sub);

    r.Dictionary().Variables.SetValue(" Category", "");
    r.Dictionary().Variables.SetValue("Fam", "frDBDataSet1.\"LNAME\"");
    r.Dictionary().FieldAliases.SetValue("Reg", "frDBDataSet1");
    r.Dictionary().Extras.SetValue("x", "y");
  }
};

TEST_F(TemplateFile, EveryViewKindAndTheDictionaryReadBackToTheSameBytes) {
  TfrReport a(nullptr);
  Build(a);
  const AnsiString bytes = Saved(a);
  ASSERT_EQ(static_cast<Byte>(bytes[0]), 24);
  // Header: UseDefaultPrinter 1, TwoPass 0, the virtual printer's mark.
  EXPECT_EQ(bytes.substr(1, 8), Word16(1) + Word16(0) + Str("\x01"));

  TfrReport b(nullptr);
  Load(b, bytes);
  EXPECT_EQ(b.LoadStatus, lsLoaded);
  EXPECT_TRUE(boxes.Calls().empty());
  ASSERT_EQ(b.Pages().Count(), 2);
  EXPECT_EQ(b.Pages()[0]->ObjectCount(), 5);
  EXPECT_EQ(b.Pages()[1]->Caption, "Окно"_a);
  EXPECT_EQ(b.Dictionary().Variables.Count(), 2);
  auto* memo = dynamic_cast<TfrMemoView*>(b.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Memo.Get(1), "Итого"_a);
  EXPECT_FLOAT_EQ(memo->FrameWidth, 0.5f);
  auto* pic = dynamic_cast<TfrPictureView*>(b.FindObject("Picture1"));
  ASSERT_NE(pic, nullptr);
  ASSERT_NE(pic->Picture.Graphic(), nullptr);
  EXPECT_EQ(pic->Picture.Width(), 3);
  auto* icon = dynamic_cast<TfrPictureView*>(b.FindObject("Picture2"));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->PictureKind(), pkIcon);
  EXPECT_EQ(icon->Picture.Graphic()->SaveToBytes(), IconBytes());
  auto* meta = dynamic_cast<TfrPictureView*>(b.FindObject("Picture3"));
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->PictureKind(), pkMetafile);
  EXPECT_EQ(Saved(b), bytes);
}

TEST_F(TemplateFile, ObjectRecordsAreFramedByPageIndexAndEndPosition) {
  TfrReport a(nullptr);
  CurReport = &a;
  TfrPage* page = a.Pages().Add();
  auto* memo = new TfrMemoView;
  memo->Name = "Memo1";
  memo->Memo.Add("Hello");
  page->Add(memo);
  const AnsiString bytes = Saved(a);
  TStringStream pageRecord;
  page->SaveToStream(pageRecord);
  const std::size_t objectAt = 1 + 4 + Str("\x01").size() + 1 + pageRecord.DataString().size();
  EXPECT_EQ(bytes.substr(objectAt, 2), Bytes({gtMemo, 0}));
  TStringStream record;
  memo->SaveToStream(record);
  const int end = static_cast<int>(objectAt + 2 + 4 + record.DataString().size());
  EXPECT_EQ(bytes.substr(objectAt + 2, 4), Int32(end));
  EXPECT_EQ(bytes.substr(objectAt + 6, record.DataString().size()), record.DataString());
  // The dictionary block closes the file: tag, marker, three empty lists.
  EXPECT_EQ(bytes.substr(static_cast<std::size_t>(end)),
            Bytes({frTagDictionary}) + Word16(65534) + Int32(0) + Int32(0) + Int32(0));
}

TEST_F(TemplateFile, AFileWithoutVersionByteIsReadAsVersion21) {
  // Header with legacy strings, one page record of version 21 (no name), one memo record.
  TfrPage page(9, 0, 0, frDefaultBin, poPortrait);
  TStringStream pageRecord;
  page.SaveToStream(pageRecord);
  AnsiString v21Page = pageRecord.DataString().substr(Str(page.Name).size());
  // The page's own strings and memo in their older forms: the script (empty) and the caption.
  const std::size_t scriptAt = 4 * 7 + 1 + 4 + 2 + 2 + 8 + 1 + 2;
  v21Page = v21Page.substr(0, scriptAt) + Bytes({0}) + Bytes({0}) + AnsiString("Form") + Bytes({0}) +
            v21Page.substr(scriptAt + 3 + 1 + Str("Form").size());
  const AnsiString memo = Int32(1) + Int32(2) + Int32(3) + Int32(4) + Word16(0) + Word16(0) + Int32(1) +
                          Int32(0) + Word16(0) + Int32(0x1FFFFFFF) + Int32(0) + Bytes({0}) +
                          AnsiString("Text") + Bytes({0}) + AnsiString("Arial") + Bytes({0}) + Int32(8) +
                          Word16(0) + Int32(0) + Int32(0) + Word16(1) + Word16(2) + Int32(0) +
                          Int32(0xFFFFFF) + Bytes({0});
  const AnsiString file = Word16(0) + Word16(1) + AnsiString("Some printer") + Bytes({0}) +
                          Bytes({frTagPage}) + v21Page + Bytes({gtMemo, 0}) + memo;
  TfrReport r(nullptr);
  Load(r, file);
  EXPECT_EQ(r.LoadStatus, lsLoaded);
  EXPECT_TRUE(boxes.Calls().empty());
  EXPECT_EQ(r.TwoPass, 1);
  EXPECT_EQ(r.PrinterName, "Some printer");
  ASSERT_EQ(r.Pages().Count(), 1);
  EXPECT_EQ(r.Pages()[0]->Name, "Page1");
  ASSERT_EQ(r.Pages()[0]->ObjectCount(), 1);
  auto* m = static_cast<TfrMemoView*>(r.Pages()[0]->Objects(0));
  EXPECT_EQ(m->Name, "Memo1");
  EXPECT_EQ(m->Memo.Text(), "Text\r\n");
  EXPECT_NE(m->Flags & flWordWrap, 0);
  // Written back as version 24.
  EXPECT_EQ(static_cast<Byte>(Saved(r)[0]), 24);
}

class TemplateDamage : public TemplateFile {
 protected:
  // A template of two memos on one page; Tweak changes the first object record.
  AnsiString TwoMemos(int version = 24) {
    TfrReport a(nullptr);
    CurReport = &a;
    TfrPage* page = a.Pages().Add();
    TfrPage* second = a.Pages().Add();
    for (const char* text : {"first", "second"}) {
      auto* m = new TfrMemoView;
      m->Memo.Add(text);
      m->MakeUniqueName();
      page->Add(m);
    }
    AnsiString bytes = Saved(a);
    bytes[0] = static_cast<char>(version);
    TStringStream pageRecords;
    page->SaveToStream(pageRecords);
    second->SaveToStream(pageRecords);
    FirstObject = 1 + 4 + Str("\x01").size() + 2 + pageRecords.DataString().size();
    CurReport = nullptr;
    return bytes;
  }
  AnsiString Loaded(const AnsiString& bytes, TfrReport& r) {
    Load(r, bytes);
    AnsiString texts;
    for (int i = 0; i < r.Pages().Count(); ++i)
      for (int k = 0; k < r.Pages()[i]->ObjectCount(); ++k) texts += r.Pages()[i]->Objects(k)->Memo.Text();
    return texts;
  }
  std::size_t FirstObject = 0;
};

TEST_F(TemplateDamage, Version24SkipsABadObjectByItsEndPosition) {
  for (int code : {5, 6, 9}) {
    AnsiString bytes = TwoMemos();
    bytes[FirstObject] = static_cast<char>(code);
    TfrReport r(nullptr);
    EXPECT_EQ(Loaded(bytes, r), "second\r\n") << code;
    EXPECT_EQ(r.LoadStatus, lsLoaded);
  }
  // Page index 9 of 2 pages.
  AnsiString bytes = TwoMemos();
  bytes[FirstObject + 1] = 9;
  TfrReport r(nullptr);
  EXPECT_EQ(Loaded(bytes, r), "second\r\n");
  // Damaged object data: the record is dropped, the next one loads.
  bytes = TwoMemos();
  bytes.replace(FirstObject + 6, 2, Word16(60000));  // the name's length runs past the record
  TfrReport d(nullptr);
  EXPECT_EQ(Loaded(bytes, d), "second\r\n");
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(TemplateDamage, BadEndPositionsNeverLoopOrReadOutside) {
  // Backward (at the record's own start) and beyond the stream: the object whose frame is damaged
  // is dropped and reading goes on after its data.
  for (int end : {0, 1, static_cast<int>(FirstObject), 1 << 30}) {
    AnsiString bytes = TwoMemos();
    bytes.replace(FirstObject + 2, 4, Int32(end));
    TfrReport r(nullptr);
    EXPECT_EQ(Loaded(bytes, r), "second\r\n") << end;
    EXPECT_EQ(r.LoadStatus, lsLoaded) << end;
  }
  // A bad end position on a record that cannot be read either fails the load.
  AnsiString bytes = TwoMemos();
  bytes.replace(FirstObject + 2, 4, Int32(0));
  bytes[FirstObject] = 7;
  TfrReport r(nullptr);
  Loaded(bytes, r);
  EXPECT_EQ(r.LoadStatus, lsFailed);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Text, "Unsupported FRF format");
}

TEST_F(TemplateDamage, OlderVersionsFailOnObjectErrors) {
  // Version 23 has no end positions: an unknown object type or a bad page index ends the load.
  for (int which : {0, 1}) {
    boxes.Clear();
    TfrReport src(nullptr);
    CurReport = &src;
    TfrPage* page = src.Pages().Add();
    TStringStream pageRecord;
    page->SaveToStream(pageRecord);
    TfrMemoView m;
    m.Name = "Memo1";
    TStringStream record;
    m.SaveToStream(record);
    // Version 23 records: the same fields without the version 24 ones (version bytes, restrictions,
    // tag, gaps, alignment, spacings).
    AnsiString body = record.DataString();
    const std::size_t nameLen = Str("Memo1").size();
    body.erase(nameLen, 2);
    const std::size_t fontAt = body.find(Str("Arial"));
    body.erase(fontAt - (2 + 3 + 8 + 1), 2 + 3 + 8 + 1);
    body.erase(body.size() - 8);
    const AnsiString file = Bytes({23}) + Word16(0) + Word16(0) + Str("\x01") + Bytes({frTagPage}) +
                            pageRecord.DataString().substr(Str(page->Name).size()) +
                            Bytes({which == 0 ? 6 : gtMemo, which == 0 ? 0 : 4}) + body;
    TfrReport r(nullptr);
    Load(r, file);
    EXPECT_EQ(r.LoadStatus, lsFailed) << which;
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Unsupported FRF format");
    EXPECT_EQ(boxes.Calls()[0].Caption, "Error");
    EXPECT_EQ(r.Pages().Count(), 1) << "one empty page";
    EXPECT_EQ(r.Pages()[0]->ObjectCount(), 0);
  }
}

TEST_F(TemplateDamage, UnsupportedFilesShowTheirBoxAndSetTheStatus) {
  TfrReport r(nullptr);
  Load(r, TwoMemos());
  ASSERT_EQ(r.Pages()[0]->ObjectCount(), 2);

  // Version 25: refused, the pages stay.
  AnsiString v25 = TwoMemos();
  v25[0] = 25;
  Load(r, v25);
  EXPECT_EQ(r.LoadStatus, lsFailed);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Text, "Unsupported FRF format");
  EXPECT_EQ(boxes.Calls()[0].Flags & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
  EXPECT_EQ(r.Pages()[0]->ObjectCount(), 2);

  // Tag 11: one empty page.
  boxes.Clear();
  AnsiString tag11 = TwoMemos();
  tag11[FirstObject] = 11;
  Load(r, tag11);
  EXPECT_EQ(r.LoadStatus, lsFailed);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Text, "Unsupported FRF format");
  ASSERT_EQ(r.Pages().Count(), 1) << "of the two pages read, one empty page is left";
  EXPECT_EQ(r.Pages()[0]->ObjectCount(), 0);

  // A damaged page record or dictionary block, and a file cut short in its header.
  for (AnsiString bad : {TwoMemos().substr(0, 20), TwoMemos().substr(0, 4),
                         TwoMemos().substr(0, TwoMemos().size() - 13) + Word16(1)}) {
    boxes.Clear();
    Load(r, bad);
    EXPECT_EQ(r.LoadStatus, lsFailed);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(r.Pages().Count(), 1);
  }
  // No dictionary marker at all.
  boxes.Clear();
  AnsiString noMarker = TwoMemos();
  noMarker.replace(noMarker.size() - 14, 2, Word16(12));
  Load(r, noMarker);
  EXPECT_EQ(r.LoadStatus, lsFailed);

  // Tag 253 ends the read: records after it are ignored.
  boxes.Clear();
  AnsiString stop = TwoMemos();
  stop.insert(FirstObject, 1, static_cast<char>(frTagAddIns));
  EXPECT_EQ(Loaded(stop, r), "");
  EXPECT_EQ(r.LoadStatus, lsLoaded);
  EXPECT_TRUE(boxes.Calls().empty());

  // An empty stream changes nothing.
  TStringStream none;
  r.LoadFromStream(none);
  EXPECT_EQ(r.Pages().Count(), 2);
}

TEST_F(TemplateDamage, MissingAddInClassesAreListedAfterTheRestLoads) {
  TfrReport a(nullptr);
  CurReport = &a;
  TfrPage* page = a.Pages().Add();
  for (int i = 0; i < 2; ++i) {
    auto* m = new TfrMemoView;
    m->MakeUniqueName();
    m->Memo.Add(i ? "after" : "before");
    page->Add(m);
  }
  AnsiString bytes = Saved(a);
  TStringStream pageRecord;
  page->SaveToStream(pageRecord);
  const std::size_t first = 1 + 4 + Str("\x01").size() + 1 + pageRecord.DataString().size();
  auto intAt = [&](std::size_t at) {
    return static_cast<int>(static_cast<Byte>(bytes[at]) | static_cast<Byte>(bytes[at + 1]) << 8 |
                            static_cast<Byte>(bytes[at + 2]) << 16);
  };
  const int second = intAt(first + 2);
  // An add-in record between the two memos, whose class nobody registered; its body is a line's.
  TfrLineView line;
  line.Name = "Chart1";
  TStringStream body;
  line.SaveToStream(body);
  AnsiString addIn = Bytes({gtAddIn}) + Str("TfrChartView") + Bytes({0});
  addIn += Int32(second + static_cast<int>(addIn.size()) + 4 + static_cast<int>(body.DataString().size()));
  addIn += body.DataString();
  bytes.insert(static_cast<std::size_t>(second), addIn);
  // The second memo's end position moves by the insertion.
  const std::size_t endAt = static_cast<std::size_t>(second) + addIn.size() + 2;
  bytes.replace(endAt, 4, Int32(intAt(endAt) + static_cast<int>(addIn.size())));

  TfrReport r(nullptr);
  EXPECT_EQ(Loaded(bytes, r), "before\r\nafter\r\n");
  EXPECT_EQ(r.LoadStatus, lsFailed);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Text,
            "Report contains the following non-plugged components:\rTfrChartView\rYou must include these "
            "components "
            "into your project.");

  // Registered, the class loads.
  boxes.Clear();
  frRegisterObject("TfrChartView", [] { return new TfrLineView; });
  TfrReport ok(nullptr);
  Load(ok, bytes);
  frRegisterObject("TfrChartView", nullptr);
  EXPECT_EQ(ok.LoadStatus, lsLoaded);
  EXPECT_EQ(ok.Pages()[0]->ObjectCount(), 3);
  EXPECT_EQ(ok.Pages()[0]->Objects(1)->TypeCode, gtAddIn);
}

TEST_F(TemplateFile, LoadFromFileKeepsEverythingWhenTheFileIsMissing) {
  TfrReport r(nullptr);
  r.Pages().Add();
  EXPECT_FALSE(r.LoadFromFile("/nonexistent/dir/none.frf"));
  EXPECT_EQ(r.FileName, "Untitled");
  EXPECT_EQ(r.Pages().Count(), 1);
  EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace
