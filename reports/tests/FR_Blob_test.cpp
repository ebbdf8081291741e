// Views bound to BLOB fields: a memo takes the field's text, a picture the graphic of its
// BlobType; a null field empties the picture.
#include <map>

#include "framework/base/Text.h"
#include "framework/data/tests/TestDataSet.h"
#include "reports/tests/FrTestSupport.h"

namespace {

using namespace frtest;

// A test data set with one BLOB column, answered by record key.
class BlobDataSet : public TTestDataSet {
 public:
  using TTestDataSet::TTestDataSet;
  std::map<int, std::string> Blobs;

 protected:
  bool GetFieldData(TField* field, void* buffer) override {
    if (!field->IsBlob()) return TTestDataSet::GetFieldData(field, buffer);
    auto it = Blobs.find(FieldByName("ID")->AsInteger());
    if (it == Blobs.end()) return false;
    if (buffer) *static_cast<AnsiString*>(buffer) = it->second;
    return true;
  }
};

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

}  // namespace
