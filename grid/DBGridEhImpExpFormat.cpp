/*
 * Defines the byte layouts that the grid's importers read and its exporters write: VCLDBIF,
 * tab-separated text and the pieces of an RTF header. VCLDBIF writing is a series of calls on one
 * stream: the header, one column record per column, one tagged cell per field, then the trailer.
 * ReadVCLDBIF takes everything from the stream's position through ReadRest. It walks those bytes
 * with a bounds-checked TByteReader, so any malformed input ends in RaiseVCLDBIFFormatError before
 * a result is returned. ReadImportText splits text into lines and cells with a small tokenizer.
 * TRtfTablesEh collects colours and fonts while an export runs, then writes their tables in
 * WriteHeader.
 */
#include "grid/DBGridEhImpExpFormat.h"

#include <cstring>

#include "controls/ConstsEh.h"
#include "framework/base/Format.h"

// Every VCLDBIF check in this file ends here, including the ones inside TByteReader. The message
// carries the importer method's name as a prefix.
void RaiseVCLDBIFFormatError() {
  throw Exception(AnsiString("TDBGridEhImportAsVCLDBIF.ReadPrefix: ") + AnsiString(SInvalidVCLDBIFFormatEh));
}

// Raised only by ReadImportText, for a CR that is not followed by LF.
void RaiseImportTextFormatError() {
  throw Exception(AnsiString("TDBGridEhImportAsText.CheckState: ") + AnsiString(SInvalidTextFormatEh));
}

namespace {

// Writes the value low byte first. For example, 0x01020304 is written as 04 03 02 01, and -1 as FF
// FF FF FF.
void PutInt32(TStream& Stream, std::int32_t Value) {
  Byte b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<Byte>((static_cast<std::uint32_t>(Value) >> (8 * i)) & 0xFF);
  Stream.WriteBuffer(b, 4);
}

// The rest of a stream, from its position.
std::string ReadRest(TStream& Stream) {
  std::string bytes;
  // The byte count from the current position to the end. Zero or a negative count gives an empty
  // string without a read.
  const Int64 rest = Stream.Size() - Stream.Position();
  if (rest <= 0) return bytes;
  bytes.resize(static_cast<std::size_t>(rest));
  const int got = Stream.Read(bytes.data(), static_cast<int>(rest));
  // A short read keeps only the bytes actually read. A negative result keeps none.
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

// A forward cursor over a byte string. Every getter checks Left() before it reads, so running past
// the end raises the VCLDBIF format error instead of reading out of range. It holds only a
// reference, so the string must outlive the reader, as `bytes` does in ReadVCLDBIF.
class TByteReader {
 public:
  explicit TByteReader(const std::string& Bytes) : FBytes(Bytes) {}
  std::size_t Left() const { return FBytes.size() - FPos; }
  Byte GetByte() {
    if (Left() < 1) RaiseVCLDBIFFormatError();
    return static_cast<Byte>(FBytes[FPos++]);
  }
  std::int32_t GetInt32() {
    if (Left() < 4) RaiseVCLDBIFFormatError();
    std::uint32_t v = 0;
    // Rebuilds the little-endian layout that PutInt32 writes.
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(static_cast<Byte>(FBytes[FPos + i])) << (8 * i);
    FPos += 4;
    return static_cast<std::int32_t>(v);
  }
  double GetDouble() {
    if (Left() < 8) RaiseVCLDBIFFormatError();
    double d;
    // Copies the 8 bytes in the machine's own order, the same way VCLDBIFWriteField writes a
    // double.
    std::memcpy(&d, FBytes.data() + FPos, 8);
    FPos += 8;
    return d;
  }
  AnsiString GetBytes(std::int32_t Count) {
    // A negative length is rejected as well, for example -1 from the bytes FF FF FF FF.
    if (Count < 0 || static_cast<std::size_t>(Count) > Left()) RaiseVCLDBIFFormatError();
    AnsiString s = FBytes.substr(FPos, static_cast<std::size_t>(Count));
    FPos += static_cast<std::size_t>(Count);
    return s;
  }
  // Bytes up to a 0 byte, which is consumed; a missing 0 is the format error.
  AnsiString GetZString() {
    const std::size_t z = FBytes.find('\0', FPos);
    if (z == std::string::npos) RaiseVCLDBIFFormatError();
    AnsiString s = FBytes.substr(FPos, z - FPos);
    FPos = z + 1;
    return s;
  }

 private:
  const std::string& FBytes;
  std::size_t FPos = 0;
};

}  // namespace

// ---- VCLDBIF ----------------------------------------------------------------------------------------

vcldbif::TTag VCLDBIFTagOfFieldType(TFieldType DataType) {
  using namespace vcldbif;
  // Date and time types travel as doubles. ftBoolean and ftLargeint travel as strings and
  // ftWideString as binary; all of these are written through AsString. Any type not listed gets
  // tagUnassigned and is written with no payload.
  switch (DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return tagInteger;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftFMTBcd:
      return tagFloat;
    case ftString:
    case ftBoolean:
    case ftMemo:
    case ftFixedChar:
    case ftLargeint:
    case ftOraClob:
    case ftGuid:
      return tagString;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftWideString:
    case ftOraBlob:
      return tagBinary;
    default:
      return tagUnassigned;
  }
}

// 7 magic bytes, 1 version byte and a 4-byte count: the 12 bytes that HeaderSize names.
void VCLDBIFWriteHeader(TStream& Stream, int ColumnCount) {
  WriteText(Stream, vcldbif::Magic);
  Stream.WriteBuffer(&vcldbif::Version, 1);
  PutInt32(Stream, ColumnCount);
}

void VCLDBIFWriteColumn(TStream& Stream, bool Visible, std::string_view Name) {
  // With the default empty name, a record is just the flag and the 0 byte. Those two bytes are the
  // minimum that ReadVCLDBIF assumes per column.
  const Byte flag = Visible ? 1 : 0;
  Stream.WriteBuffer(&flag, 1);
  WriteText(Stream, Name);
  const Byte zero = 0;
  Stream.WriteBuffer(&zero, 1);
}

void VCLDBIFWriteField(TStream& Stream, TField* Field) {
  using namespace vcldbif;
  Byte tag = Field ? VCLDBIFTagOfFieldType(Field->DataType()) : tagUnassigned;
  // Null is tested only for types the format carries. A nullptr field stays tagUnassigned and is
  // never dereferenced. A null value writes only its tag.
  if (tag != tagUnassigned && Field->IsNull()) tag = tagNull;
  Stream.WriteBuffer(&tag, 1);
  switch (tag) {
    case tagInteger:
      PutInt32(Stream, Field->AsInteger());
      break;
    case tagFloat: {
      const double d = Field->AsFloat();
      Stream.WriteBuffer(&d, 8);
      break;
    }
    case tagString:
    case tagBinary: {
      const AnsiString s = Field->AsString();
      // The length is the byte size of AsString, which is exactly what ReadVCLDBIF's GetBytes
      // reads back.
      PutInt32(Stream, static_cast<std::int32_t>(s.size()));
      WriteText(Stream, s);
      break;
    }
    default:
      break;
  }
}

void VCLDBIFWriteTrailer(TStream& Stream) {
  const Byte zero = vcldbif::tagEnd;
  Stream.WriteBuffer(&zero, 1);
}

// Validates the header, reads the column records, then reads tagged values until the end tag. The
// values are kept flat, and RecordCount groups them by column count. Nothing is returned unless
// the whole input parses.
TVCLDBIFContentsEh ReadVCLDBIF(TStream& Stream) {
  using namespace vcldbif;
  const std::string bytes = ReadRest(Stream);
  TByteReader r(bytes);
  // The magic is compared before any field is read. Input shorter than 12 bytes fails even if it
  // starts with the magic.
  if (bytes.size() < static_cast<std::size_t>(HeaderSize) || bytes.compare(0, Magic.size(), Magic) != 0)
    RaiseVCLDBIFFormatError();
  // Steps past the magic that was just compared.
  r.GetBytes(static_cast<std::int32_t>(Magic.size()));
  TVCLDBIFContentsEh c;
  c.Version = r.GetByte();
  const std::int32_t count = r.GetInt32();
  // Each column record takes at least two bytes: a larger count cannot be right.
  if (count < 1 || static_cast<std::size_t>(count) > r.Left() / 2) RaiseVCLDBIFFormatError();
  c.Columns.resize(static_cast<std::size_t>(count));
  for (TVCLDBIFColumnEh& col : c.Columns) {
    col.Visible = r.GetByte() != 0;
    col.Name = r.GetZString();
  }
  for (;;) {
    // The end tag is required: a stream without it was cut short.
    const Byte tag = r.GetByte();
    if (tag == tagEnd) break;
    switch (tag) {
      case tagUnassigned:
        c.Values.emplace_back();
        break;
      case tagNull:
        c.Values.push_back(Null());
        break;
      case tagInteger:
        c.Values.emplace_back(static_cast<int>(r.GetInt32()));
        break;
      case tagFloat:
        c.Values.emplace_back(r.GetDouble());
        break;
      case tagString:
      case tagBinary:
        // The length is read first, then GetBytes checks it against the bytes that remain.
        c.Values.emplace_back(r.GetBytes(r.GetInt32()));
        break;
      default:
        RaiseVCLDBIFFormatError();
    }
  }
  return c;
}

// ---- Text ------------------------------------------------------------------------------------------

TImportTextLinesEh ReadImportText(TStream& Stream) {
  std::string bytes = ReadRest(Stream);
  // Anything from the first 0 byte on is dropped before tokenizing.
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  // The importer's tokens: a character, TAB, CR LF, the end.
  enum TToken { tkChar, tkTab, tkLineBreak, tkEnd };
  std::size_t pos = 0;
  char cur = 0;
  TToken token = tkEnd;
  // Advances one token. A CR consumes the LF after it as well, so CR LF becomes one line-break
  // token.
  auto next = [&] {
    if (pos >= bytes.size()) {
      token = tkEnd;
      return;
    }
    cur = bytes[pos++];
    if (cur == '\t') {
      token = tkTab;
    } else if (cur == '\r') {
      if (pos >= bytes.size() || bytes[pos] != '\n') RaiseImportTextFormatError();
      ++pos;
      token = tkLineBreak;
    } else {
      token = tkChar;
    }
  };
  // A cell: characters up to the next TAB, CR LF or the end; the TAB that ends it is consumed.
  auto readCell = [&] {
    // `cur` already holds the cell's first character, read by the call that produced tkChar.
    AnsiString value(1, cur);
    for (next(); token == tkChar; next()) value += cur;
    if (token == tkTab) next();
    return value;
  };
  TImportTextLinesEh lines;
  // Primes the first token. An empty text goes straight to tkEnd and gives no lines.
  next();
  while (token != tkEnd) {
    std::vector<AnsiString> cells;
    // For example, "a\tb\r\n\tc" gives lines [a, b] and ["", c]. In the second line, the leading
    // TAB makes an empty cell before c.
    if (token == tkChar) cells.push_back(readCell());
    while (token == tkChar || token == tkTab) {
      if (token == tkTab) {
        cells.emplace_back();
        next();
      } else {
        cells.push_back(readCell());
      }
    }
    // Consumes the line break that ended the line, or does nothing at tkEnd.
    next();
    lines.push_back(std::move(cells));
  }
  return lines;
}

// ---- RTF --------------------------------------------------------------------------------------------

AnsiString RtfEscapeText(std::string_view Text) {
  // Hex digits are lowercase, so byte 0xC0 becomes \'c0.
  static const char hex[] = "0123456789abcdef";
  AnsiString out;
  out.reserve(Text.size());
  for (char ch : Text) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '\\' || ch == '{' || ch == '}') {
      // Backslash and braces are RTF control characters, so each gets a backslash before it.
      out += '\\';
      out += ch;
    } else if (b >= 0x80) {
      out += "\\'";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

TRtfTablesEh::TRtfTablesEh() {
  // Gives black, white and clBtnFace the indices 0, 1 and 2, provided their RGB values differ. A
  // repeated RGB value adds no entry.
  ColorIndex(clBlack);
  ColorIndex(clWhite);
  ColorIndex(clBtnFace);
}

int TRtfTablesEh::ColorIndex(TColor Color) {
  // Colours are compared by 24-bit RGB after ColorToRGB, so two TColor values that resolve to the
  // same RGB share one index. The search is linear over the table.
  const TColor rgb = ColorToRGB(Color) & 0xFFFFFF;
  for (std::size_t i = 0; i < FColors.size(); ++i)
    if (FColors[i] == rgb) return static_cast<int>(i);
  FColors.push_back(rgb);
  return static_cast<int>(FColors.size()) - 1;
}

int TRtfTablesEh::FontIndex(const AnsiString& FontName) {
  // Names match exactly, so two names that differ only in case get separate entries.
  for (std::size_t i = 0; i < FFonts.size(); ++i)
    if (FFonts[i] == FontName) return static_cast<int>(i);
  FFonts.push_back(FontName);
  return static_cast<int>(FFonts.size()) - 1;
}

void TRtfTablesEh::WriteHeader(TStream& Stream) const {
  AnsiString h = "{\\rtf0\\ansi\\ansicpg1251\r\n{\\colortbl";
  for (TColor c : FColors)
    h += "\\red" + IntToStr(c & 0xFF) + "\\green" + IntToStr((c >> 8) & 0xFF) + "\\blue" +
         IntToStr((c >> 16) & 0xFF) + ";";
  h += "}\r\n{\\fonttbl";
  for (std::size_t i = 0; i < FFonts.size(); ++i)
    h += "\\f" + IntToStr(static_cast<Int64>(i)) + "\\fnil " + RtfEscapeText(FFonts[i]) + ";";
  h += "}\r\n";
  WriteText(Stream, h);
}
