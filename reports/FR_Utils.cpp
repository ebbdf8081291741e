/*
 * Shared helpers of the report engine. Component paths are resolved through a replaceable finder
 * of top-level components, and font styles are packed into a four-bit number. Report streams are
 * read and written as little-endian words, integers, strings and memos; frVersion chooses the
 * reading format. From version 23, each string and line has a 16-bit length and an end byte that
 * is checked for memos, while older streams hold zero-terminated text split into lines at carriage
 * returns. Writers produce only the length-prefixed layout. Dialog helpers enable controls, find
 * controls under a point, and split semicolon lists.
 */
#include "reports/FR_Utils.h"

#include <vector>

#include "framework/base/FileRefusal.h"
#include "framework/base/Format.h"
#include "framework/ui/StdCtrls.h"
#include "reports/FR_Intf.h"
#include "reports/FR_Locale.h"

// ---- Top-level components ----------------------------------------------------------------------

namespace {
// The finder starts empty, and while it is empty frFindGlobalComponent gives nullptr.
TfrGlobalComponentFinder& GlobalFinder() {
  static TfrGlobalComponentFinder finder;
  return finder;
}
}  // namespace

void frSetGlobalComponentFinder(TfrGlobalComponentFinder Finder) { GlobalFinder() = std::move(Finder); }

TComponent* frFindGlobalComponent(std::string_view Name) {
  return GlobalFinder() ? GlobalFinder()(Name) : nullptr;
}

// The path is split at dots. One part is looked up in Owner, while two or three parts start from a
// top-level component and descend. For example, "Form1.Panel1.Edit1" finds Edit1 inside Panel1 of
// Form1, and four or more parts give nullptr.
TComponent* FindComponentPath(TComponent* Owner, std::string_view Path) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t dot = Path.find('.', start);
    parts.push_back(Path.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  TComponent* c = nullptr;
  switch (parts.size()) {
    case 1:
      return Owner ? Owner->FindComponent(parts[0]) : nullptr;
    case 2:
    case 3:
      c = frFindGlobalComponent(parts[0]);
      for (std::size_t k = 1; c && k < parts.size(); ++k) c = c->FindComponent(parts[k]);
      return c;
    default:
      return nullptr;
  }
}

// ---- Font style --------------------------------------------------------------------------------

int FontStyleToInt(TFontStyles Style) {
  // The bits are italic 1, bold 2, underline 4 and strikeout 8, so bold with underline gives 6.
  int v = 0;
  if (Style.Contains(fsItalic)) v |= 1;
  if (Style.Contains(fsBold)) v |= 2;
  if (Style.Contains(fsUnderline)) v |= 4;
  if (Style.Contains(fsStrikeOut)) v |= 8;
  return v;
}

// This is the inverse of FontStyleToInt. Bits above 8 are ignored.
TFontStyles IntToFontStyle(int Value) {
  TFontStyles s;
  if (Value & 1) s << fsItalic;
  if (Value & 2) s << fsBold;
  if (Value & 4) s << fsUnderline;
  if (Value & 8) s << fsStrikeOut;
  return s;
}

// ---- Stream encodings --------------------------------------------------------------------------

int frVersion = frCurrentVersion;

namespace {

// The largest length a 16-bit length field can hold.
constexpr std::size_t kMaxLength = 0xFFFF;

Byte ReadByte(TStream& s) {
  Byte b = 0;
  s.ReadBuffer(&b, 1);
  return b;
}

// The low byte comes first, and callers keep v at kMaxLength or below.
void PutWord(AnsiString& out, std::size_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Bytes up to a 0 byte (the 0 is read, not returned); a stream without it is damaged.
AnsiString ReadToZero(TStream& s) {
  AnsiString r;
  char buf[4096];
  for (;;) {
    // The stream is read in chunks. When a 0 is found, the position is set just past it, so bytes
    // read beyond it are given back. For example, a chunk at position 100 holding "AB\0" returns
    // "AB" and leaves the position at 103.
    const Int64 start = s.Position();
    int got = s.Read(buf, sizeof buf);
    if (got <= 0) throw EReadError("Stream read error");
    for (int k = 0; k < got; ++k) {
      if (buf[k] == 0) {
        r.append(buf, k);
        s.SetPosition(start + k + 1);
        return r;
      }
    }
    r.append(buf, got);
  }
}

}  // namespace

Word frReadWord(TStream& Stream) {
  Byte b[2];
  Stream.ReadBuffer(b, 2);
  // The bytes 0x34 0x12 give 0x1234.
  return static_cast<Word>(b[0] | (b[1] << 8));
}

void frWriteWord(TStream& Stream, Word Value) {
  Byte b[2] = {static_cast<Byte>(Value & 0xFF), static_cast<Byte>(Value >> 8)};
  Stream.WriteBuffer(b, 2);
}

void frWriteInt(TStream& Stream, int Value) {
  // The value is made unsigned so the shifts are defined for negative values: -1 is written as FF
  // FF FF FF.
  const auto v = static_cast<std::uint32_t>(Value);
  Byte b[4] = {static_cast<Byte>(v), static_cast<Byte>(v >> 8), static_cast<Byte>(v >> 16),
               static_cast<Byte>(v >> 24)};
  Stream.WriteBuffer(b, 4);
}

int frReadInt(TStream& Stream) {
  Byte b[4];
  Stream.ReadBuffer(b, 4);
  return static_cast<int>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                          static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

Byte frReadByte(TStream& Stream) {
  Byte b = 0;
  Stream.ReadBuffer(&b, 1);
  return b;
}

void frWriteByte(TStream& Stream, Byte Value) { Stream.WriteBuffer(&Value, 1); }

TStream& frInMemory(TStream& Stream, TMemoryStream& Bytes) {
  auto* file = dynamic_cast<THandleStream*>(&Stream);
  // Only handle streams are copied, and any other stream is returned unchanged. The result may be
  // Bytes, so the caller must keep Bytes alive while reading.
  if (!file) return Stream;
  Bytes.Clear();
  // Reads alone, to the end the file has: no seek that could be refused on the way.
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const int got = file->Read(buffer.data(), static_cast<int>(buffer.size()));
    if (got < 0) {
      const auto* named = dynamic_cast<const TFileStream*>(file);
      if (!named) throw EReadError("Stream read error");
      throw EReadError(FileRefusal(named->FileName()));
    }
    if (got == 0) break;
    Bytes.WriteBuffer(buffer.data(), got);
  }
  Bytes.SetPosition(0);
  return Bytes;
}

AnsiString frReadString(TStream& Stream) {
  return frVersion >= 23 ? frReadString23(Stream) : frReadString22(Stream);
}

void frReadMemo(TStream& Stream, TStrings& Memo) {
  if (frVersion >= 23)
    frReadMemo23(Stream, Memo);
  else
    frReadMemo22(Stream, Memo);
}

AnsiString frReadString23(TStream& Stream) {
  const Word n = frReadWord(Stream);
  AnsiString r(n, '\0');
  if (n) Stream.ReadBuffer(r.data(), n);
  ReadByte(Stream);  // the terminating 0
  return r;
}

void frReadMemo23(TStream& Stream, TStrings& Memo) {
  Memo.Clear();
  const Word count = frReadWord(Stream);
  // An empty memo is a count of 0 followed by a single 0 byte, which matches what frWriteMemo
  // writes.
  if (count == 0) {
    if (Byte b = ReadByte(Stream); b != 0)
      throw EReadError(
          Format("Damaged memo in stream: an empty memo ends with byte %d instead of 0", int(b)));
    return;
  }
  for (int k = 1; k <= count; ++k) {
    const Word n = frReadWord(Stream);
    AnsiString line(n, '\0');
    if (n) Stream.ReadBuffer(line.data(), n);
    // Every line ends with 13 except the last, which ends with 0. The lines "A" and "BC" are
    // stored as 02 00, 01 00 'A' 0D, 02 00 'B' 'C' 00.
    const Byte expected = k < count ? 13 : 0;
    const Byte got = ReadByte(Stream);
    if (got != expected)
      throw EReadError(Format("Damaged memo in stream: line %d of %d ends with byte %d instead of %d", k,
                              int(count), int(got), int(expected)));
    Memo.Add(line);
  }
}

AnsiString frReadString22(TStream& Stream) { return ReadToZero(Stream); }

// A trailing carriage return adds no empty line, so "A\rB\r" gives "A" and "B", and an empty text
// gives an empty memo.
void frReadMemo22(TStream& Stream, TStrings& Memo) {
  Memo.Clear();
  const AnsiString text = ReadToZero(Stream);
  std::size_t start = 0;
  for (;;) {
    std::size_t cr = text.find('\r', start);
    if (cr == AnsiString::npos) {
      if (start < text.size()) Memo.Add(text.substr(start));
      return;
    }
    Memo.Add(text.substr(start, cr - start));
    start = cr + 1;
  }
}

void frWriteString(TStream& Stream, std::string_view Value) {
  // The length must fit the 16-bit field, which is 65535 bytes at most.
  if (Value.size() > kMaxLength)
    throw EWriteError(Format("Text of %d bytes is too long for a report stream (at most %d)",
                             static_cast<Int64>(Value.size()), static_cast<int>(kMaxLength)));
  AnsiString out;
  out.reserve(Value.size() + 3);
  PutWord(out, Value.size());
  out.append(Value);
  out += '\0';
  Stream.WriteBuffer(out.data(), static_cast<int>(out.size()));
}

void frWriteMemo(TStream& Stream, const TStrings& Memo) {
  const int count = Memo.Count();
  if (static_cast<std::size_t>(count) > kMaxLength)
    throw EWriteError(Format("A memo of %d lines is too long for a report stream (at most %d)", count,
                             static_cast<int>(kMaxLength)));
  AnsiString out;
  PutWord(out, count);
  if (count == 0) out += '\0';
  for (int k = 0; k < count; ++k) {
    const AnsiString line = Memo.Get(k);
    if (line.size() > kMaxLength)
      throw EWriteError(Format("Line %d of a memo has %d bytes, too long for a report stream (at most %d)",
                               k + 1, static_cast<Int64>(line.size()), static_cast<int>(kMaxLength)));
    PutWord(out, line.size());
    out += line;
    out += k + 1 < count ? '\r' : '\0';
  }
  Stream.WriteBuffer(out.data(), static_cast<int>(out.size()));
}

// ---- Dialog utilities ---------------------------------------------------------------------------

void SetControlsEnabled(std::initializer_list<TControl*> Controls, bool Enabled) {
  // Null entries are skipped. Labels change their font colour, windowed controls change their
  // background, and then each control is enabled or disabled.
  for (TControl* c : Controls) {
    if (!c) continue;
    if (dynamic_cast<TCustomLabel*>(c))
      c->Font()->SetColor(Enabled ? clWindowText : clGrayText);
    else if (c->IsWindowed())
      c->SetColor(Enabled ? clWindow : clBtnFace);
    c->SetEnabled(Enabled);
  }
}

TControl* ChildControlAt(TWinControl* Parent, TPoint Point) {
  if (!Parent) return nullptr;
  // The children are searched from last to first, so where they overlap the later one is chosen.
  for (int i = Parent->ControlCount() - 1; i >= 0; --i) {
    TControl* c = Parent->Controls(i);
    if (!c->Visible()) continue;
    if (Point.X < c->Left() || Point.Y < c->Top() || Point.X >= c->Left() + c->Width() ||
        Point.Y >= c->Top() + c->Height())
      continue;
    auto* win = dynamic_cast<TWinControl*>(c);
    if (win && win->ControlStyle().Contains(csAcceptsControls) && win->ControlCount() > 0) {
      // The point is converted through screen coordinates into the container's own coordinates.
      // When nothing inside it is hit, the container itself is returned.
      const TPoint inner = win->ScreenToClient(Parent->ClientToScreen(Point));
      if (TControl* deeper = ChildControlAt(win, inner)) return deeper;
    }
    return c;
  }
  return nullptr;
}

// The method returns the text up to the next ';' and moves Pos past it, so "a;;b" yields "a", "",
// "b". At or beyond the end, it returns empty and sets Pos to the end.
AnsiString frNextSemicolonItem(std::string_view Text, std::size_t& Pos) {
  if (Pos >= Text.size()) {
    Pos = Text.size();
    return AnsiString();
  }
  const std::size_t end = Text.find(';', Pos);
  AnsiString item(Text.substr(Pos, end == std::string_view::npos ? std::string_view::npos : end - Pos));
  Pos = end == std::string_view::npos ? Text.size() : end + 1;
  return item;
}

void frSemicolonToList(std::string_view Text, TStrings& List) {
  List.Clear();
  std::size_t pos = 0;
  while (pos < Text.size()) List.Add(frNextSemicolonItem(Text, pos));
}

AnsiString LoadEngineString(int ID) { return frLoadStr(ID); }
