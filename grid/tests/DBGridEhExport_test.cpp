// Exports of a grid: golden files of the four formats for each selection kind, what an export
// leaves behind, a VCLDBIF export read back, an RTF export read by a peer (unrtf), and an export
// to a file that replaces the old one only when whole.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "grid/tests/ExportFixture.h"

using namespace gridtest;

namespace {

class GridExport : public Exchange {};

// Decodes the HTML numeric entities unrtf writes for characters outside ASCII.
std::string DecodeEntities(const std::string& html) {
  std::string out;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html.compare(i, 2, "&#") == 0) {
      const std::size_t end = html.find(';', i);
      if (end != std::string::npos) {
        const unsigned code = static_cast<unsigned>(std::stoul(html.substr(i + 2, end - i - 2)));
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          out += static_cast<char>(0xC0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          out += static_cast<char>(0xE0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
        i = end;
        continue;
      }
    }
    out += html[i];
  }
  return out;
}

std::string FileBytes(const AnsiString& name) {
  std::ifstream in(AnsiToUtf8(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(GridExport, TheWholeGridInAllFourFormats) {
  const std::string text = Export<TDBGridEhExportAsText>();
  ExpectGolden("all.txt", text);
  // Rows joined by CR LF, none after the last; footers: a count of every record, the sum.
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "\t3\t300.75\t");
  ExpectGolden("all.csv", Export<TDBGridEhExportAsCSV>());
  EXPECT_NE(Export<TDBGridEhExportAsCSV>().find("\"" + AnsiString("Иванов \"\"мл.\"\""_a) + "\""),
            std::string::npos);
  ExpectGolden("all.rtf", Export<TDBGridEhExportAsRTF>());
  const std::string vcldbif = Export<TDBGridEhExportAsVCLDBIF>();
  ExpectGolden("all.vcldbif", vcldbif);
  EXPECT_EQ(vcldbif.substr(0, 12), std::string("VCLDBIF\x01\x04\0\0\0", 12));
  EXPECT_EQ(vcldbif.back(), '\0');
}

TEST_F(GridExport, SelectionKindsDecideRowsAndColumns) {
  // Nothing selected: not a byte, in any format.
  EXPECT_EQ(Export<TDBGridEhExportAsText>(false), "");
  EXPECT_EQ(Export<TDBGridEhExportAsRTF>(false), "");
  EXPECT_EQ(Export<TDBGridEhExportAsVCLDBIF>(false), "");
  // A rectangle of two columns over records 3 and 2, its anchor on the lower one: the rows come
  // in data-set order and the footers add up those rows only.
  const TBookmarkStr third = BookmarkOf(3), second = BookmarkOf(2);
  Grid()->Selection()->Rect()->Select(1, third, false);
  Grid()->Selection()->Rect()->Select(2, second, true);
  ASSERT_EQ(Grid()->Selection()->SelectionType(), gstRectangle);
  const std::string rect = Export<TDBGridEhExportAsText>(false);
  ExpectGolden("rect.txt", rect);
  EXPECT_EQ(rect, AnsiString("Кол-во\tСумма\r\n\t200.25\r\n7\t\r\n2\t200.25"_a));
  ExpectGolden("rect.vcldbif", Export<TDBGridEhExportAsVCLDBIF>(false));
  ExpectGolden("rect.rtf", Export<TDBGridEhExportAsRTF>(false));
  // Selected records, in the selection's (bookmark) order.
  T.M->SetRecNo(3);
  Grid()->SelectedRows()->SetCurrentRowSelected(true);
  T.M->SetRecNo(1);
  Grid()->SelectedRows()->SetCurrentRowSelected(true);
  ASSERT_EQ(Grid()->Selection()->SelectionType(), gstRecordBookmarks);
  ExpectGolden("bookmarks.txt", Export<TDBGridEhExportAsText>(false));
  ExpectGolden("bookmarks.csv", Export<TDBGridEhExportAsCSV>(false));
  // Two columns, every record.
  Grid()->Selection()->Columns()->Select(Col(3), false);
  Grid()->Selection()->Columns()->InvertColumn(Col(0));
  ASSERT_EQ(Grid()->Selection()->SelectionType(), gstColumns);
  const std::string cols = Export<TDBGridEhExportAsText>(false);
  ExpectGolden("columns.txt", cols);
  EXPECT_EQ(cols.substr(0, cols.find("\r\n")), AnsiString("ФИО\tДата"_a));
  ExpectGolden("columns.vcldbif", Export<TDBGridEhExportAsVCLDBIF>(false));
}

TEST_F(GridExport, WithoutTitlesTheTextStartsWithTheFirstRecord) {
  Grid()->SetOptions(Grid()->Options() - TDBGridOptions{dgTitles});
  Grid()->SetFooterRowCount(0);
  const std::string text = Export<TDBGridEhExportAsText>();
  EXPECT_EQ(text.substr(0, text.find('\t')), AnsiString("Иванов \"мл.\""_a));
  EXPECT_EQ(text.substr(text.size() - 10), "15.06.1990");
}

TEST_F(GridExport, ThePositionAndTheControlsAreRestoredAlsoOnAnError) {
  T.M->SetRecNo(2);
  Export<TDBGridEhExportAsRTF>();
  EXPECT_EQ(T.M->RecNo(), 2);
  EXPECT_FALSE(T.M->ControlsDisabled());
  int calls = 0;
  Grid()->OnGetCellParams = [&](TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) {
    if (++calls == 6) throw Exception("cell failed");
  };
  EXPECT_THROW(Export<TDBGridEhExportAsText>(), Exception);
  EXPECT_EQ(T.M->RecNo(), 2);
  EXPECT_FALSE(T.M->ControlsDisabled());
  // The grid's event sets a background the RTF's colour table takes once.
  Grid()->OnGetCellParams = [&](TObject*, TColumnEh*, TFont*, TColor& bg, TGridDrawState) {
    bg = TColor(0x00FF00);
  };
  const std::string rtf = Export<TDBGridEhExportAsRTF>();
  const std::string entry = "\\red0\\green255\\blue0;";
  ASSERT_NE(rtf.find(entry), std::string::npos);
  EXPECT_EQ(rtf.find(entry, rtf.find(entry) + 1), std::string::npos);
}

TEST_F(GridExport, AVCLDBIFExportReadsBackTheSameValues) {
  const std::string bytes = Export<TDBGridEhExportAsVCLDBIF>();
  TNullTable copy;
  copy.M->AddField("NAME", ftString, 30)
      .AddField("QTY", ftInteger)
      .AddField("SUM", ftFloat)
      .AddField("BORN", ftDate);
  copy.M->Open();
  for (const char* f : {"NAME", "QTY", "SUM", "BORN"}) copy.AddColumn(f);
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  s.SetPosition(0);
  ImportDBGridEhFromStream<TDBGridEhImportAsVCLDBIF>(copy.Grid.get(), &s, true);
  ASSERT_EQ(copy.M->RecordCount(), 3);
  for (int r = 1; r <= 3; ++r) {
    T.M->SetRecNo(r);
    copy.M->SetRecNo(r);
    for (const char* f : {"NAME", "QTY", "SUM", "BORN"})
      EXPECT_TRUE(VarEquals(T.F(f)->Value(), copy.F(f)->Value())) << f << " of record " << r;
  }
}

TEST_F(GridExport, UnrtfReadsTheRtfExport) {
  if (std::system("command -v unrtf > /dev/null 2>&1") != 0) GTEST_SKIP() << "unrtf is not installed";
  const std::string path = std::string(BR_BINARY_DIR) + "/grid_export_peer.rtf";
  std::ofstream(path, std::ios::binary) << Export<TDBGridEhExportAsRTF>();
  const std::string command = "unrtf --html '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string html;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) html.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  const std::string text = DecodeEntities(html);
  EXPECT_NE(text.find("a{b}\\c"), std::string::npos) << text;
  EXPECT_NE(text.find("Иванов"), std::string::npos) << text;
  EXPECT_NE(text.find("Сумма"), std::string::npos);
  EXPECT_NE(text.find("300.75"), std::string::npos);
}

// Multi-line titles: one RTF row per level of the title tree, a merged caption written once in
// the first cell of its span, the cells it covers empty and without the borders inside it.
TEST_F(GridExport, MultiLineTitlesBecomeOneRowPerLevel) {
  Col(0)->Title()->SetCaption("Период|С"_a);
  Col(1)->Title()->SetCaption("Период|По"_a);
  Col(2)->Title()->SetCaption("Сумма"_a);
  Col(3)->SetVisible(false);
  Grid()->SetFooterRowCount(0);
  Grid()->SetUseMultiTitle(true);
  Grid()->LayoutChanged();
  const std::string rtf = Export<TDBGridEhExportAsRTF>();
  const std::string titles =
      rtf.substr(0, rtf.find("\\trowd", rtf.find("\\trowd", rtf.find("\\trowd") + 1) + 1));
  auto count = [&](const std::string& what) {
    int n = 0;
    for (std::size_t p = titles.find(what); p != std::string::npos; p = titles.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(RtfEscapeText("Период"_a) + "\\cell}"), 1);
  EXPECT_EQ(count(" " + RtfEscapeText("С"_a) + "\\cell}"), 1);
  EXPECT_EQ(count(RtfEscapeText("По"_a) + "\\cell}"), 1);
  EXPECT_EQ(count(RtfEscapeText("Сумма"_a) + "\\cell}"), 1);
  EXPECT_EQ(count("\\pard\\intbl{\\qc\\cell}"), 2) << "the cells under and beside a merged caption";
  EXPECT_EQ(count("\\trowd"), 2);
}

// An RTF document whose body outgrows what the export keeps in memory (its rows go on in a
// temporary file until the header is written) is the same, byte for byte, as one kept whole.
TEST_F(GridExport, AnRtfBodyPastTheMemoryLimitGivesTheSameDocument) {
  const std::string whole = Export<TDBGridEhExportAsRTF>();
  const std::size_t kept = TDBGridEhExportAsRTF::KeptBodyBytes;
  ASSERT_GT(kept, whole.size());
  for (std::size_t limit : {std::size_t(0), std::size_t(100), whole.size() / 2}) {
    TDBGridEhExportAsRTF::KeptBodyBytes = limit;
    const std::string spilled = Export<TDBGridEhExportAsRTF>();
    TDBGridEhExportAsRTF::KeptBodyBytes = kept;
    EXPECT_EQ(spilled, whole) << limit;
  }
}

// The RTF body's temporary file refused at each step (it cannot be made, the disk fills up, it
// cannot be read back): the copy or export stops with the file and the cause in Russian, and
// leaves no temporary file behind.
TEST_F(GridExport, AnRtfBodyWhoseTemporaryFileIsRefusedSaysSoInRussian) {
  const std::size_t kept = TDBGridEhExportAsRTF::KeptBodyBytes;
  TDBGridEhExportAsRTF::KeptBodyBytes = 100;
  const AnsiString body = GetTempDir() + "grid-export.rtf";
  const auto mine = [&] {
    int n = 0;
    std::vector<AnsiString> names;
    FileSystem().ListDirectory(GetTempDir(), names);
    for (const AnsiString& name : names)
      n += name.rfind("grid-export.rtf.~" + std::to_string(getpid()) + "-", 0) == 0;
    return n;
  };
  for (const auto& [op, code] :
       {std::pair{foCreate, DWORD(ERROR_ACCESS_DENIED)}, std::pair{foWrite, DWORD(ERROR_DISK_FULL)},
        std::pair{foRead, DWORD(ERROR_READ_FAULT)}}) {
    SCOPED_TRACE(op);
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    TFaultyFileSystem::TFault fault;
    fault.Op = op;
    fault.PathPart = "grid-export.rtf";
    fault.Error = code;
    fault.PartialWrite = false;
    faulty.AddFault(fault);
    AnsiString message = "no error";
    try {
      Export<TDBGridEhExportAsRTF>();
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, FileRefusal(body, code));
    EXPECT_EQ(mine(), 0) << "a temporary file was left behind";
  }
  TDBGridEhExportAsRTF::KeptBodyBytes = kept;
}

// Exporting over last month's file: the new export replaces it whole, and one that the disk
// refuses part way leaves the old file as it was and says what happened to the file.
TEST_F(GridExport, AnExportToAFileReplacesItWholeOrLeavesTheOldOne) {
  TTempDirectory dir;
  const AnsiString name = dir.File("реестр.csv"_a);
  ASSERT_TRUE(ReplaceFileContents(name, "last month"));
  TDBGridEhExportAsCSV exporter;
  exporter.SetDBGridEh(Grid());
  for (const TFileOp op : {foCreate, foWrite, foFlush, foRename}) {
    SCOPED_TRACE(op);
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    TFaultyFileSystem::TFault fault;
    fault.Op = op;
    fault.PathPart = "реестр.csv"_a;
    fault.Error = ERROR_DISK_FULL;
    faulty.AddFault(fault);
    AnsiString message = "no error";
    try {
      exporter.ExportToFile(name, true);
    } catch (const EFCreateError& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, FileRefusal(name, ERROR_DISK_FULL));
    EXPECT_EQ(FileBytes(name), "last month") << "the old file was cut";
  }
  exporter.ExportToFile(name, true);
  EXPECT_EQ(FileBytes(name), Export<TDBGridEhExportAsCSV>());
}
