// The byte layouts of the grid's exchange formats, shared by the exporters and importers of
// DBGridEhImpExp: the binary "VCLDBIF" format, the tab-separated text as the importer reads it,
// and the pieces of the RTF table (escaping, colour and font tables). grid/FORMAT.md describes
// the layouts in full.
//
// The readers take a whole stream into memory and check all of it before they hand anything
// back, so that an importer either writes every value of a well-formed stream or, on a malformed
// one, raises its format error having changed no record.
#pragma once

#include <string_view>
#include <vector>

#include "framework/base/Streams.h"
#include "framework/base/System.h"
#include "framework/base/Variant.h"
#include "framework/data/DB.h"
#include "framework/ui/Graphics.h"

// ---- VCLDBIF ----------------------------------------------------------------------------------------
namespace vcldbif {
inline constexpr std::string_view Magic = "VCLDBIF";
inline constexpr Byte Version = 1;
// Magic (7 bytes), version (1), column count (signed 32-bit little-endian).
inline constexpr int HeaderSize = 12;
enum TTag : Byte {
  tagEnd = 0,         // end of data
  tagUnassigned = 1,  // no field, or a type the format does not carry: the cell is skipped
  tagNull = 2,
  tagInteger = 3,  // signed 32-bit
  tagFloat = 4,    // IEEE double
  tagString = 5,   // signed 32-bit length, then the bytes
  tagBinary = 6    // the same layout
};
}  // namespace vcldbif

// The error every malformed VCLDBIF stream gives:
// "TDBGridEhImportAsVCLDBIF.ReadPrefix: Неверный формат VCLDBIF".
[[noreturn]] void RaiseVCLDBIFFormatError();
// The error of malformed text: "TDBGridEhImportAsText.CheckState: Неверный формат текста".
[[noreturn]] void RaiseImportTextFormatError();

// The tag a field's type is written with (tagUnassigned for types the format does not carry).
vcldbif::TTag VCLDBIFTagOfFieldType(TFieldType DataType);
void VCLDBIFWriteHeader(TStream& Stream, int ColumnCount);
// A column record: the visible flag, then the name and its terminating 0 byte.
void VCLDBIFWriteColumn(TStream& Stream, bool Visible, std::string_view Name = {});
// One cell: the field's value with its tag (nullptr: tagUnassigned).
void VCLDBIFWriteField(TStream& Stream, TField* Field);
void VCLDBIFWriteTrailer(TStream& Stream);

struct TVCLDBIFColumnEh {
  AnsiString Name;
  bool Visible = true;
};
// A VCLDBIF stream as read: its columns and its cell values in stream order (Unassigned for
// tagUnassigned, Null, an integer, a double or a string). Records are ColumnCount values each;
// a last record cut short by the end tag has its missing values Unassigned.
struct TVCLDBIFContentsEh {
  Byte Version = 0;
  std::vector<TVCLDBIFColumnEh> Columns;
  std::vector<Variant> Values;
  int RecordCount() const {
    const int n = static_cast<int>(Columns.size());
    return n ? static_cast<int>((Values.size() + n - 1) / n) : 0;
  }
};
// Reads from the stream's position to its end. A short header, another magic, a column count
// below 1, a column name without its 0 byte, a missing tag, an unknown tag, a length below 0 or
// past the end, a payload cut short or a stream without its end tag: the format error. Bytes
// after the end tag are ignored.
TVCLDBIFContentsEh ReadVCLDBIF(TStream& Stream);

// ---- Tab-separated text ---------------------------------------------------------------------------
// The cells of each line of a text as the importer reads it: cells are split at TAB, lines at
// CR LF. Two TABs in a row give an empty cell between them, a TAB just before CR LF gives none,
// a TAB at the start of a line gives an empty first cell; an empty line is a line of no cells;
// a CR LF at the very end opens no further line. The text ends at its first 0 byte (the end of a
// clipboard block) or at the stream's end. A CR not followed by LF gives the text-format error.
using TImportTextLinesEh = std::vector<std::vector<AnsiString>>;
TImportTextLinesEh ReadImportText(TStream& Stream);

// ---- RTF -------------------------------------------------------------------------------------------
// Text made safe for an RTF document: '\', '{' and '}' escaped with a backslash, bytes from 0x80
// as \'hh (the document declares code page 1251); other bytes as they are.
AnsiString RtfEscapeText(std::string_view Text);

// The colour and font tables an RTF export builds as it goes: black, white and clBtnFace are
// the first three colours; each further colour and font gets the next index on first use.
class TRtfTablesEh {
 public:
  TRtfTablesEh();
  int ColorIndex(TColor Color);
  int FontIndex(const AnsiString& FontName);
  // "{\rtf0\ansi\ansicpg1251" CR LF, the colour table, the font table, each line ending CR LF.
  void WriteHeader(TStream& Stream) const;
  int ColorCount() const { return static_cast<int>(FColors.size()); }

 private:
  std::vector<TColor> FColors;  // RGB values
  std::vector<AnsiString> FFonts;
};

// Writes text to a stream (whole or raises EWriteError).
inline void WriteText(TStream& Stream, std::string_view Text) {
  if (!Text.empty()) Stream.WriteBuffer(Text.data(), static_cast<int>(Text.size()));
}
