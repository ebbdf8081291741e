// Views bound to BLOB fields: a memo takes the field's text, a picture the graphic of its
// BlobType; a null field empties the picture.
#include "framework/base/Text.h"
#include "framework/data/tests/TestDataSet.h"
#include "framework/ui/tests/MetafileWriter.h"
#include "reports/tests/FrPrepareSupport.h"

namespace {

using namespace frtest;

class BlobViews : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    table = new BlobDataSet(&owner);
    table->AddField("ID", ftInteger).AddField("DATA", ftBlob);
    for (int id = 1; id <= 3; ++id) table->AddRecord({id, Null()});
    report = new TfrReport(&owner);
    CurReport = report;
  }
  static std::string Bitmap(int w, int h) {
    TBitmap b(w, h);
    return b.SaveToBytes();
  }
  TComponent owner{nullptr};
  BlobDataSet* table = nullptr;
  TfrReport* report = nullptr;
};

TEST_F(BlobViews, MemosTakeTheFieldsTextInsteadOfTheirOwn) {
  table->Blobs[1] = "first line\r\nsecond line";
  table->Open();
  TfrMemoView m;
  m.Memo.Add("[Never]");
  m.DataSet = table;
  m.DataField = "DATA";
  TMemoryStream page;
  m.WriteToPreparedPage(page);
  EXPECT_EQ(m.ExpandedMemo.Text(), "first line\r\nsecond line\r\n") << "the text changed: no expansion";
  AnsiString seen;
  report->OnBeforePrint = [&](TStrings* memo, TfrView* v) { seen = memo->Text() + v->DataField; };
  m.WriteToPreparedPage(page);
  EXPECT_EQ(seen, "first line\r\nsecond line\r\nDATA");
}

TEST_F(BlobViews, PicturesFollowTheRecordAndTheirBlobType) {
  table->Blobs[1] = Bitmap(5, 3);
  table->Blobs[3] = Bitmap(7, 2);
  table->Open();
  TfrPictureView p;
  p.DataSet = table;
  p.DataField = "DATA";
  TMemoryStream page;
  table->First();
  p.WriteToPreparedPage(page);
  EXPECT_EQ(p.Picture.Width(), 5);
  table->Next();
  p.WriteToPreparedPage(page);
  EXPECT_EQ(p.Picture.Graphic(), nullptr) << "a null field empties the picture";
  table->Next();
  p.WriteToPreparedPage(page);
  EXPECT_EQ(p.Picture.Width(), 7);
  // No graphic class reads the JPEG kind: the picture stays empty.
  p.BlobType = btJPG;
  p.WriteToPreparedPage(page);
  EXPECT_EQ(p.Picture.Graphic(), nullptr);
  // Icons and metafiles by their BLOB types.
  table->Blobs[3] = IconBytes();
  p.BlobType = btICO;
  p.WriteToPreparedPage(page);
  ASSERT_NE(dynamic_cast<TIcon*>(p.Picture.Graphic()), nullptr);
  EXPECT_EQ(p.Picture.Width(), 2);
  table->Blobs[3] = MetafileBytes("page");
  p.BlobType = btWMF;
  p.WriteToPreparedPage(page);
  auto* mf = dynamic_cast<TMetafile*>(p.Picture.Graphic());
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(mf->SaveToBytes(), table->Blobs[3]);
  // Damaged bytes leave an empty bitmap.
  table->Blobs[3] = "not a picture";
  p.BlobType = btBMP;
  p.WriteToPreparedPage(page);
  ASSERT_NE(p.Picture.Graphic(), nullptr);
  EXPECT_TRUE(p.Picture.Graphic()->Empty());
}

// Bound pictures in a real preparation: the preparation itself binds the views whose text is a
// bracketed field reference, and each record's image reaches the prepared page.
class BoundPictures : public Preparation {
 protected:
  void SetUp() override {
    Preparation::SetUp();
    table = new BlobDataSet(&owner);
    table->SetName("Rows");
    table->AddField("ID", ftInteger).AddField("DATA", ftBlob);
    table->AddRecord({1, Null()});
    table->AddRecord({2, Null()});
    auto* source = new TfrDBDataSet(&owner);
    source->SetName("frDBRows");
    source->SetDataSet(table);
    TBitmap red(4, 4);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect(TRect{0, 0, 4, 4});
    table->Blobs[1] = red.SaveToBytes();  // record 2 stays null
  }
  // The prepared page 0 drawn at its own size.
  std::unique_ptr<TBitmap> Sheet() {
    auto sheet = std::make_unique<TBitmap>(760, 1080);
    TfrEMFPage& rec = report->EMFPages()[0];
    rec.Visible = true;
    report->EMFPages().Draw(0, sheet->Canvas(), TRect{0, 0, rec.PrnInfo.PaperWidth, rec.PrnInfo.PaperHeight});
    return sheet;
  }
  BlobDataSet* table = nullptr;
};

TEST_F(BoundPictures, EachRecordShowsItsImageAndANullFieldAnEmptyPicture) {
  DataBand();
  b.Picture(40, 100, 40, 20).Memo.Add("[frDBRows.\"DATA\"]");
  ASSERT_TRUE(Prepare());
  const std::vector<PreparedObject> pictures = Named(0, "Picture1");
  std::unique_ptr<TBitmap> sheet = Sheet();
  // The square image keeps its aspect: it fills the left half of the 40 x 20 picture.
  auto centre = [&](const PreparedObject& o) { return sheet->Canvas()->Pixels(o.Left + 10, o.Top + 10); };
  EXPECT_EQ(centre(pictures[0]), clRed) << "record 1 holds a red bitmap";
  EXPECT_EQ(centre(pictures[1]), clWhite) << "record 2 is null: an empty picture";
}

TEST_F(BoundPictures, PreparationGivesBracketedViewsTheirDataSetAndField) {
  DataBand();
  b.Variable("Photo", "frDBRows.\"DATA\"");
  TfrPictureView& direct = b.Picture(40, 100, 40, 20);
  direct.Memo.Add("[frDBRows.\"DATA\"]");
  b.Picture(100, 100, 40, 20).Memo.Add("[Photo]");
  b.Memo(200, 100, 100, 20, "[frDBRows.\"ID\"] of [frDBRows.\"ID\"]");  // two items: no one field
  TfrMemoView& textOnly = b.Memo(300, 100, 100, 20, "[frDBRows.\"DATA\"]");
  textOnly.Flags |= flTextOnly;
  // The template is restored after the preparation: the binding is seen while the views print.
  std::map<AnsiString, AnsiString> bound;
  report->OnBeforePrint = [&](TStrings*, TfrView* v) {
    bound[v->Name] = v->DataSet ? v->DataSet->Name() + "." + v->DataField : AnsiString();
  };
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(bound["Picture1"], "Rows.DATA");
  EXPECT_EQ(bound["Picture2"], "Rows.DATA") << "a dictionary variable bound to the field";
  EXPECT_EQ(bound["Memo1"], "");
  EXPECT_EQ(bound["Memo2"], "") << "a text-only memo is never bound";
}

TEST_F(BoundPictures, MetafilesOfTemplatesAndFieldsAreDrawn) {
  // A metafile that fills a red box in the template's picture, and one that fills a blue box in
  // the field of record 1 (read as a metafile by the BLOB type).
  mftest::EmfWriter red(40, 20), blue(40, 20);
  red.Brush(1, 0, mftest::Rgb(255, 0, 0)).Select(1).Rectangle(0, 0, 40, 20);
  blue.Brush(1, 0, mftest::Rgb(0, 0, 255)).Select(1).Rectangle(0, 0, 40, 20);
  table->Blobs[1] = blue.Bytes();
  DataBand();
  TMetafile fixed;
  const std::string bytes = red.Bytes();
  fixed.LoadFromBytes(bytes.data(), bytes.size());
  b.Picture(40, 100, 40, 20).Picture.SetGraphic(&fixed);
  TfrPictureView& bound = b.Picture(100, 100, 40, 20);
  bound.Memo.Add("[frDBRows.\"DATA\"]");
  bound.BlobType = btWMF;
  ASSERT_TRUE(Prepare());
  std::unique_ptr<TBitmap> sheet = Sheet();
  const std::vector<PreparedObject> fromTemplate = Named(0, "Picture1"), fromField = Named(0, "Picture2");
  ASSERT_EQ(fromTemplate.size(), 2u);
  ASSERT_EQ(fromField.size(), 2u);
  EXPECT_EQ(sheet->Canvas()->Pixels(fromTemplate[0].Left + 20, fromTemplate[0].Top + 10), clRed);
  EXPECT_EQ(sheet->Canvas()->Pixels(fromTemplate[1].Left + 20, fromTemplate[1].Top + 10), clRed);
  EXPECT_EQ(sheet->Canvas()->Pixels(fromField[0].Left + 20, fromField[0].Top + 10), clBlue);
  EXPECT_EQ(sheet->Canvas()->Pixels(fromField[1].Left + 20, fromField[1].Top + 10), clWhite);
}

}  // namespace
