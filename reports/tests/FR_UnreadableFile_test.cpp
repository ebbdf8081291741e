// Templates and prepared reports whose disk refuses them: each open, read, seek and look-up of the
// file fails in turn (through the fault double of the file system). Every such point ends in an
// error that names the file in the operator's words, and the report keeps what it held before:
// nothing half read is ever shown or printed. A file whose content is damaged still loads as the
// file rules say: the refusal of the disk is not damage of the file.
#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "reports/tests/FrTestSupport.h"

namespace {

using namespace frtest;

// The file calls a point can strike, with the code the disk gives.
struct TRefusal {
  TFileOp Op;
  DWORD Error;
  const char* Name;
};
constexpr TRefusal kRefusals[] = {{foInfo, ERROR_ACCESS_DENIED, "look-up"},
                                  {foOpen, ERROR_SHARING_VIOLATION, "open"},
                                  {foRead, ERROR_READ_FAULT, "read"},
                                  {foSeek, ERROR_READ_FAULT, "seek"}};

// What one point came to.
struct TPointResult {
  bool Struck = false;  // the call existed and was failed
  bool Raised = false;  // the load raised an Exception
  AnsiString Message;   // its message
};

// Runs `load` with call `call` (from 0) of `refusal` on a path holding `part` failing once.
TPointResult RunPoint(const TRefusal& refusal, int call, const AnsiString& part,
                      const std::function<void()>& load) {
  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);
  TFaultyFileSystem::TFault fault;
  fault.Op = refusal.Op;
  fault.PathPart = part;
  fault.Skip = call;
  fault.Times = 1;
  fault.Error = refusal.Error;
  faulty.AddFault(fault);
  TPointResult result;
  try {
    load();
  } catch (const Exception& e) {
    result.Raised = true;
    result.Message = e.Message();
  }
  result.Struck = faulty.Failures() > 0;
  return result;
}

// Every call of each refusal in turn, from the first until a call the work no longer makes:
// `point` runs the work with call `call` of `refusal` failing and answers whether it was struck
// and whether all came out as it should. Prints, per refusal, the calls refused and how many of
// them went wrong; returns the calls refused in all.
struct TPointVerdict {
  bool Struck, Right;
};
int SweepRefusals(const char* what,
                  const std::function<TPointVerdict(const TRefusal& refusal, int call)>& point) {
  int points = 0;
  for (const TRefusal& refusal : kRefusals) {
    int wrong = 0, call = 0;
    for (;; ++call) {
      SCOPED_TRACE(std::string(refusal.Name) + " #" + std::to_string(call));
      const TPointVerdict verdict = point(refusal, call);
      if (!verdict.Struck) break;
      wrong += !verdict.Right;
    }
    std::printf("[ points ] %s: %d refused %s calls, %d not an error naming the file\n", what, call,
                refusal.Name, wrong);
    points += call;
  }
  return points;
}

void WriteAll(const AnsiString& file, const AnsiString& bytes) {
  TFileStream(file, fmCreate).WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

class UnreadableFile : public EngineTest {
 protected:
  // A template of two pages: a band with memos of several lines, a picture and a line on the first,
  // a memo on the second, and a dictionary.
  static AnsiString TemplateBytes() {
    TfrReport r(nullptr);
    CurReport = &r;
    TfrPage* first = r.Pages().Add();
    TfrPage* second = r.Pages().Add();
    auto* band = new TfrBandView;
    band->FrameTyp = btMasterData;
    band->SetDataSource("frDBDataSet1");
    band->SetBounds(0, 100, 700, 20);
    band->MakeUniqueName();
    first->Add(band);
    for (int i = 0; i < 6; ++i) {
      auto* memo = new TfrMemoView;
      memo->SetBounds(10 + 100 * i, 100, 90, 20);
      memo->Memo.Add("[frDBDataSet1.\"LNAME\"]");
      memo->Memo.Add("Акт передачи №"_a + AnsiString(1, static_cast<char>('1' + i)));
      memo->MakeUniqueName();
      first->Add(memo);
    }
    auto* picture = new TfrPictureView;
    picture->SetBounds(300, 10, 40, 20);
    TBitmap bmp(8, 4);
    bmp.Canvas()->SetPixel(1, 1, clRed);
    picture->Picture.SetGraphic(&bmp);
    picture->MakeUniqueName();
    first->Add(picture);
    auto* line = new TfrLineView;
    line->SetBounds(0, 130, 700, 0);
    line->MakeUniqueName();
    first->Add(line);
    auto* total = new TfrMemoView;
    total->Memo.Add("[aFERRCNT]");
    total->MakeUniqueName();
    second->Add(total);
    r.Dictionary().Variables.SetValue("Fam", "frDBDataSet1.\"LNAME\"");
    const AnsiString bytes = Saved(r);
    CurReport = nullptr;
    return bytes;
  }

  // The report's template as bytes, to see that it is as it was.
  static AnsiString Fingerprint(TfrReport& r) {
    CurReport = &r;
    const AnsiString bytes = Saved(r);
    CurReport = nullptr;
    return bytes;
  }

  TTempDirectory Dir{"frdisk"};
};

TEST_F(UnreadableFile, ATemplateTheDiskRefusesIsAnErrorNamingItAndTheReportKeepsWhatItHeld) {
  const AnsiString file = Dir.File("act1.frf");
  WriteAll(file, TemplateBytes());
  // What the report held before: a template of its own.
  TfrReport held(nullptr);
  held.Pages().Add()->Name = "Held";
  const AnsiString before = Fingerprint(held);

  const int points = SweepRefusals("template", [&](const TRefusal& refusal, int call) {
    TfrReport r(nullptr);
    r.Pages().Add()->Name = "Held";
    bool loaded = false;
    const TPointResult result = RunPoint(refusal, call, "act1.frf", [&] { loaded = r.LoadFromFile(file); });
    if (!result.Struck) return TPointVerdict{false, true};
    const bool ok = result.Raised && result.Message == FileRefusal(file, refusal.Error) && !loaded &&
                    Fingerprint(r) == before && r.FileName == "Untitled" && boxes.Calls().empty();
    EXPECT_TRUE(result.Raised) << "a refused template was taken for a loaded one";
    EXPECT_EQ(AnsiToUtf8(result.Message), AnsiToUtf8(FileRefusal(file, refusal.Error)));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Fingerprint(r), before) << "the template was read in part";
    EXPECT_EQ(r.FileName, "Untitled");
    EXPECT_TRUE(boxes.Calls().empty()) << "a refusal shown as a damaged template";
    boxes.Clear();
    return TPointVerdict{true, ok};
  });
  EXPECT_GT(points, 0);

  // With nothing failing the template loads whole.
  TfrReport r(nullptr);
  EXPECT_TRUE(r.LoadFromFile(file));
  EXPECT_EQ(r.Pages().Count(), 2);
  EXPECT_EQ(r.Pages()[0]->ObjectCount(), 9);
  EXPECT_EQ(r.FileName, file);
}

TEST_F(UnreadableFile, ADamagedTemplateOnDiskStillLoadsAsTheFileRulesSay) {
  const AnsiString whole = TemplateBytes();
  const AnsiString file = Dir.File("cut.frf");
  // Cut inside the dictionary block: "Unsupported FRF format" in a box, one empty page, no error
  // raised.
  WriteAll(file, whole.substr(0, whole.size() - 5));
  TfrReport r(nullptr);
  EXPECT_FALSE(r.LoadFromFile(file));
  EXPECT_EQ(r.LoadStatus, lsFailed);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Text, "Unsupported FRF format");
  EXPECT_EQ(r.Pages().Count(), 1);
  // A missing file is no error: nothing changes, nothing is shown.
  boxes.Clear();
  EXPECT_FALSE(r.LoadFromFile(Dir.File("none.frf")));
  EXPECT_FALSE(r.LoadFromFile(Dir.File("no folder/none.frf")));
  EXPECT_EQ(r.FileName, file);
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(UnreadableFile, APreparedReportTheDiskRefusesSaysSoAndTheShownPagesStay) {
  // Three prepared pages of memos, saved as the preview saves them.
  TfrReport source(nullptr);
  CurReport = &source;
  TfrPage* page = source.Pages().Add();
  for (int p = 0; p < 3; ++p) {
    source.EMFPages().Add(page);
    TfrEMFPage& rec = source.EMFPages()[p];
    for (int i = 0; i < 5; ++i) {
      TfrMemoView m;
      m.Name = "M" + std::to_string(i);
      m.SetBounds(20, 10 + 20 * i, 100, 18);
      m.Memo.Add("Строка "_a + std::to_string(p * 5 + i));
      m.WriteToPreparedPage(*rec.Stream);
    }
  }
  const AnsiString file = Dir.File("act.frp");
  source.SavePreparedReport(file);
  CurReport = nullptr;

  const int points = SweepRefusals("prepared report", [&](const TRefusal& refusal, int call) {
    TfrReport r(nullptr);
    CurReport = &r;
    r.EMFPages().Add(r.Pages().Add());  // the one page on screen
    r.CanRebuild = true;
    boxes.Clear();
    bool loaded = true;
    const TPointResult result =
        RunPoint(refusal, call, "act.frp", [&] { loaded = r.LoadPreparedReport(file); });
    CurReport = nullptr;
    if (!result.Struck) return TPointVerdict{false, true};
    const bool ok = !loaded && !result.Raised && r.EMFPages().Count() == 1 && r.CanRebuild &&
                    boxes.Calls().size() == 1 && boxes.Calls()[0].Text == FileRefusal(file, refusal.Error);
    EXPECT_FALSE(loaded) << "a refused file was taken for a prepared report";
    EXPECT_FALSE(result.Raised);
    EXPECT_EQ(r.EMFPages().Count(), 1) << "the pages on screen went";
    EXPECT_TRUE(r.CanRebuild);
    EXPECT_EQ(boxes.Calls().size(), 1u);
    if (!boxes.Calls().empty()) {
      EXPECT_EQ(AnsiToUtf8(boxes.Calls()[0].Text), AnsiToUtf8(FileRefusal(file, refusal.Error)));
      EXPECT_EQ(boxes.Calls()[0].Caption, "Ошибка"_a);
    }
    return TPointVerdict{true, ok};
  });
  EXPECT_GT(points, 0);
}

}  // namespace
