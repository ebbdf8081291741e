// The exchange formats' byte layouts: VCLDBIF written and read (and refused when damaged), the
// text importer's cells and lines, RTF escaping and tables.
#include "grid/DBGridEhImpExpFormat.h"

#include <gtest/gtest.h>

#include "framework/base/Streams.h"
#include "framework/data/tests/TestDataSet.h"

namespace {

// Copies the whole stream from its first byte, whatever the current position, so the caller need
// not rewind before comparing.
std::string Bytes(TMemoryStream& s) {
  return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

// The stream is rewound after writing so the reader starts at byte 0. Empty input skips
// WriteBuffer and leaves an empty stream, which is the cut-at-zero case below.
void Load(TMemoryStream& s, std::string_view bytes) {
  s.Clear();
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  s.SetPosition(0);
}

// Returns the refusal's message, or "" when the stream reads cleanly. Only Exception is caught, so
// any other throw still fails the test.
std::string FormatErrorOf(std::string_view bytes) {
  TMemoryStream s;
  Load(s, bytes);
  try {
    ReadVCLDBIF(s);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// Every damaged stream below must give exactly this text, the reader's method prefix plus the
// localized sentence. A change of wording in the reader has to be made here as well.
const std::string kVCLDBIFError =
    "TDBGridEhImportAsVCLDBIF.ReadPrefix: " + std::string("Неверный формат VCLDBIF"_a);

// Writes two visible, unnamed columns, then an integer holding 5 and a null string, and pins the
// exact bytes. Reading them back must give version 1, both columns, both values and one record.
TEST(ImpExpFormat, TheTwoColumnExampleIsTwentyThreeBytes) {
  TTestDataSet ds;
  ds.AddField("N", ftInteger).AddField("S", ftString, 5);
  ds.AddRecord({5, Null()});
  ds.Open();
  TMemoryStream s;
  VCLDBIFWriteHeader(s, 2);
  VCLDBIFWriteColumn(s, true);
  VCLDBIFWriteColumn(s, true);
  VCLDBIFWriteField(s, ds.FieldByName("N"));
  VCLDBIFWriteField(s, ds.FieldByName("S"));
  VCLDBIFWriteTrailer(s);
  // The length is given explicitly because the literal holds zero bytes, where the plain const
  // char* constructor would stop.
  const std::string expected("VCLDBIF\x01\x02\0\0\0\x01\0\x01\0\x03\x05\0\0\0\x02\0", 23);
  EXPECT_EQ(Bytes(s), expected);
  s.SetPosition(0);
  TVCLDBIFContentsEh c = ReadVCLDBIF(s);
  EXPECT_EQ(c.Version, 1);
  ASSERT_EQ(c.Columns.size(), 2u);
  ASSERT_EQ(c.Values.size(), 2u);
  EXPECT_EQ(c.Values[0].ToInt(), 5);
  EXPECT_TRUE(c.Values[1].IsNull());
  EXPECT_EQ(c.RecordCount(), 1);
}

// Checks how several field types map to tags. It then round-trips four columns: only column 0 is
// named, column 1 is hidden, and three real fields are followed by a missing one.
TEST(ImpExpFormat, EveryFieldTypeFindsItsTag) {
  using namespace vcldbif;
  EXPECT_EQ(VCLDBIFTagOfFieldType(ftAutoInc), tagInteger);
  EXPECT_EQ(VCLDBIFTagOfFieldType(ftDate), tagFloat);
  EXPECT_EQ(VCLDBIFTagOfFieldType(ftLargeint), tagString);
  EXPECT_EQ(VCLDBIFTagOfFieldType(ftBoolean), tagString);
  EXPECT_EQ(VCLDBIFTagOfFieldType(ftWideString), tagBinary);
  EXPECT_EQ(VCLDBIFTagOfFieldType(ftVariant), tagUnassigned);
  TTestDataSet ds;
  ds.AddField("F", ftFloat).AddField("S", ftString, 10).AddField("D", ftDate);
  ds.AddRecord({2.5, "Иванов"_a, Variant::FromDate(EncodeDate(2003, 2, 1))});
  ds.Open();
  TMemoryStream s;
  VCLDBIFWriteHeader(s, 4);
  for (int i = 0; i < 4; ++i) VCLDBIFWriteColumn(s, i != 1, i == 0 ? "F" : "");
  for (const char* f : {"F", "S", "D"}) VCLDBIFWriteField(s, ds.FieldByName(f));
  // A null field pointer reads back as an empty (unassigned) value, which is distinct from a null
  // one.
  VCLDBIFWriteField(s, nullptr);
  VCLDBIFWriteTrailer(s);
  s.SetPosition(0);
  TVCLDBIFContentsEh c = ReadVCLDBIF(s);
  EXPECT_EQ(c.Columns[0].Name, "F");
  EXPECT_FALSE(c.Columns[1].Visible);
  EXPECT_EQ(c.Values[0].ToDouble(), 2.5);
  EXPECT_EQ(VarToStr(c.Values[1]), "Иванов"_a);
  EXPECT_EQ(c.Values[2].ToDouble(), EncodeDate(2003, 2, 1));
  EXPECT_TRUE(c.Values[3].IsEmpty());
}

TEST(ImpExpFormat, DamagedVCLDBIFStreamsAreRefused) {
  const std::string header("VCLDBIF\x01", 8);
  // Encodes n as four little-endian bytes. For example, count(100) gives 100,0,0,0 and count(-1)
  // gives four 0xFF bytes.
  auto count = [](std::int32_t n) {
    return std::string{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char((n >> 24) & 0xFF)};
  };
  const std::string col("\x01\0", 2);
  for (const std::string& bad : {
           std::string("VCLDBIX\x01\x01\0\0\0\x01\0\0", 13),                     // another magic
           std::string("VCLDBIF\x01\x01\0", 10),                                 // short header
           header + count(0) + std::string("\0", 1),                             // no column
           header + count(-1) + col + std::string("\0", 1),                      // a negative count
           header + count(1) + std::string("\x01x", 2),                          // a name without its 0 byte
           header + count(1) + col,                                              // no tag at all
           header + count(1) + col + "\x05" + count(-1) + std::string("\0", 1),  // negative length
           header + count(1) + col + "\x05" + count(100) + "abc" + std::string("\0", 1),  // past the end
           header + count(1) + col + "\x07",                                              // unknown tag
           header + count(1) + col + "\x03\x01\x00",                                      // short integer
       })
    EXPECT_EQ(FormatErrorOf(bad), kVCLDBIFError) << testing::PrintToString(bad);
  // A valid stream cut at any of its bytes is refused.
  const std::string valid = header + count(2) + col + col + "\x03" + count(7) + "\x05" + count(2) + "ab" +
                            "\x02" + "\x04" + std::string("\0\0\0\0\0\0\xF0\x3F", 8) + std::string("\0", 1);
  // The whole stream must first read cleanly, so each refusal in the loop comes from the cut
  // alone.
  EXPECT_EQ(FormatErrorOf(valid), "");
  // Runs cut from 0 to size-1, so every proper prefix is tried, including the empty stream.
  for (std::size_t cut = 0; cut < valid.size(); ++cut)
    EXPECT_EQ(FormatErrorOf(valid.substr(0, cut)), kVCLDBIFError) << cut;
  // Bytes after the end tag are not data.
  EXPECT_EQ(FormatErrorOf(valid + "garbage"), "");
}

// ReadImportText splits cells on tab and lines on CR LF.
TEST(ImpExpFormat, TextCellsAndLines) {
  TMemoryStream s;
  auto read = [&](std::string_view bytes) {
    Load(s, bytes);
    return ReadImportText(s);
  };
  using L = TImportTextLinesEh;
  // The clipboard's two lines with their terminating 0.
  EXPECT_EQ(read(std::string("a\tb\r\nc\0", 7)), (L{{"a", "b"}, {"c"}}));
  // A file keeps its last character.
  EXPECT_EQ(read("x\ty"), (L{{"x", "y"}}));
  // Two tabs in a row give an empty cell between them.
  EXPECT_EQ(read("a\t\tb"), (L{{"a", "", "b"}}));
  // A tab just before a line end adds no empty cell after it, while a leading tab gives an empty
  // first cell. So "\t\t" yields two cells, not three.
  EXPECT_EQ(read("a\t\r\nb"), (L{{"a"}, {"b"}}));
  EXPECT_EQ(read("\tb"), (L{{"", "b"}}));
  EXPECT_EQ(read("\t\t"), (L{{"", ""}}));
  // A blank line between lines becomes an empty line, and the final CR LF adds no extra line.
  EXPECT_EQ(read("a\r\n\r\nb\r\n"), (L{{"a"}, {}, {"b"}}));
  // A 0 byte ends the text; whatever follows it is ignored.
  EXPECT_EQ(read(std::string("a\0b", 3)), (L{{"a"}}));
  EXPECT_EQ(read(""), L{});
  // A CR not followed by LF is refused, in the middle of the text and at its end.
  EXPECT_THROW(read("a\rb"), Exception);
  EXPECT_THROW(read("a\r"), Exception);
  try {
    read("a\tb\rc");
  } catch (const Exception& e) {
    // The text refusal carries the CheckState prefix.
    EXPECT_EQ(e.Message(), "TDBGridEhImportAsText.CheckState: " + std::string("Неверный формат текста"_a));
  }
}

// Braces and backslash are backslash-escaped, and bytes above ASCII become \'hh hex escapes.
// Colours and fonts get indices in the order they are first seen, and a repeat returns the index
// it already has.
TEST(ImpExpFormat, RtfEscapesAndTables) {
  EXPECT_EQ(RtfEscapeText("a{b}\\c"), "a\\{b\\}\\\\c");
  EXPECT_EQ(RtfEscapeText("Яя"_a), "\\'df\\'ff");
  TRtfTablesEh t;
  // Black, white and button face are preset at indices 0, 1 and 2, so the first new colour gets
  // index 3.
  EXPECT_EQ(t.ColorCount(), 3);
  EXPECT_EQ(t.ColorIndex(clBlack), 0);
  EXPECT_EQ(t.ColorIndex(clWhite), 1);
  EXPECT_EQ(t.ColorIndex(clBtnFace), 2);
  EXPECT_EQ(t.ColorIndex(TColor(0x0000FF)), 3);
  EXPECT_EQ(t.ColorIndex(TColor(0x0000FF)), 3);
  EXPECT_EQ(t.FontIndex("Arial"), 0);
  EXPECT_EQ(t.FontIndex("Times{x}"), 1);
  EXPECT_EQ(t.FontIndex("Arial"), 0);
  TMemoryStream s;
  t.WriteHeader(s);
  // Button face is a system colour, so its RGB comes from ColorToRGB: red is the low byte, then
  // green, then blue.
  const TColor face = ColorToRGB(clBtnFace);
  // The header holds code page 1251, the colour table in index order, and the font table with
  // \fN\fnil and escaped names.
  EXPECT_EQ(
      Bytes(s),
      "{\\rtf0\\ansi\\ansicpg1251\r\n{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red" +
          std::to_string(face & 0xFF) + "\\green" + std::to_string((face >> 8) & 0xFF) + "\\blue" +
          std::to_string((face >> 16) & 0xFF) +
          ";\\red255\\green0\\blue0;}\r\n{\\fonttbl\\f0\\fnil Arial;\\f1\\fnil Times\\{x\\};}\r\n");
}

}  // namespace
