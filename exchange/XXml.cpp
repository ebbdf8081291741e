/*
 * Reads an XML document node by node as code page 1251 text. TTextReader buffers reads from a
 * stream. TXmlReaderStream works out the encoding from the first bytes and decodes UTF-8 or UTF-16
 * into 1251 characters; it also counts lines and keeps put-back stacks so the parser can look
 * ahead and undo. TXmlReader::Read picks a ReadXxx method from the next characters and keeps a
 * stack of open element names. It reports the end of a start tag, and the end of an empty element,
 * as separate pending nodes. A first <?xml?> declaration can switch a byte-read document to UTF-8,
 * and characters 1251 lacks are refused at the node that holds them.
 */
#include "exchange/XXml.h"

#include <algorithm>

#include "framework/base/FileRefusal.h"
#include "framework/base/Format.h"
#include "framework/base/Streams.h"
#include "framework/base/Text.h"

namespace {

// Size of the buffer that each TXmlReaderStream gives its TTextReader.
constexpr int kTextBufferSize = 4096;
// The minus sign of typeset numbers (U+2212).
constexpr char32_t kMinusSign = 0x2212;
// What a character 1251 lacks reads as until its node refuses the document: no character the
// syntax gives a meaning.
constexpr char kUnheldPlaceholder = '_';

// Built once, on the first call, and shared by every message that Msg builds.
const AnsiString& Prefix() {
  static const AnsiString p = "Ошибка в XML-документе: "_a;
  return p;
}

AnsiString Msg(const AnsiString& text) { return Prefix() + text; }

// The reader's messages.
const AnsiString kNoInstructionName = "не задано имя в обрабатывающей инструкции"_a;
const AnsiString kExpectInstructionEnd = "ожидается \"?>\""_a;
const AnsiString kNoDocTypeName = "не задано имя в типе документа"_a;
const AnsiString kExpectDocTypeEnd = "ожидается \">\" для типа документа"_a;
const AnsiString kExpectCommentEnd = "ожидается \"-->\""_a;
const AnsiString kExpectCDataBrackets = "ожидается \"]]\""_a;
const AnsiString kExpectCDataEnd = "ожидается \"]]>\""_a;
const AnsiString kExpectStartTagEnd = "ожидается \">\" для открывающего тэга элемента"_a;
const AnsiString kNoStartTagName = "не задано имя открывающего тэга элемента"_a;
const AnsiString kTagMismatch = "несоответствие имён открывающего и закрывающего тэгов"_a;
const AnsiString kExpectEndTagEnd = "ожидается \">\" для закрывающего тэга элемента"_a;
const AnsiString kExpectEmptyTagEnd = "ожидается \"/>\""_a;
const AnsiString kExpectEquals = "ожидается \"=\" для атрибута элемента"_a;
const AnsiString kNoAttributeName = "не задано имя атрибута элемента"_a;
const AnsiString kNoAttributeValue = "не задано значение атрибута элемента"_a;
const AnsiString kExpectAttribute = "ожидается атрибут элемента"_a;
const AnsiString kUnexpectedEnd = "неожидаемое завершение текста"_a;
const AnsiString kUnknownSpecial = "неизвестная специальная инструкция"_a;
const AnsiString kTextOutside = "текст вне элемента"_a;

// XmlError raises EXmlReader and GeneralError raises plain Exception; both prefix the text the
// same way, and the callers choose which kind of exception a fault raises.
[[noreturn]] void XmlError(const AnsiString& text) { throw EXmlReader(Msg(text)); }
[[noreturn]] void GeneralError(const AnsiString& text) { throw Exception(Msg(text)); }

// Every byte from 0 to 32 counts as blank, control characters included; the unsigned cast keeps
// bytes 128 and up (Cyrillic letters in 1251) from counting as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The value of the pseudo-attribute `name` in a declaration's text, "" when absent.
AnsiString PseudoAttribute(const AnsiString& text, std::string_view name) {
  // Walks key=value pairs in order. For `version="1.0" encoding="UTF-8"` and name "encoding", the
  // key version is passed over and UTF-8 is returned. A key without '=' or an unclosed quote ends
  // the search with "".
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < n && !IsBlank(text[i]) && text[i] != '=') ++i;
    const AnsiString key = text.substr(start, i - start);
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n || text[i] != '=') return AnsiString();
    ++i;
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) return AnsiString();
    const char quote = text[i];
    AnsiString value;
    if (quote == '"' || quote == '\'') {
      const std::size_t close = text.find(quote, i + 1);
      if (close == AnsiString::npos) return AnsiString();
      value = text.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      const std::size_t vs = i;
      while (i < n && !IsBlank(text[i])) ++i;
      value = text.substr(vs, i - vs);
    }
    // Keys are compared without regard to case, so ENCODING matches "encoding".
    if (SameText(key, name)) return value;
  }
  return AnsiString();
}

}  // namespace

// ---- DecodeXmlText ------------------------------------------------------------------------------

AnsiString DecodeXmlText(std::string_view S) {
  // Text without '&' is returned unchanged, without building a new string.
  if (S.empty() || S.find('&') == std::string_view::npos) return AnsiString(S);
  AnsiString out;
  out.reserve(S.size());
  std::size_t i = 0;
  while (i < S.size()) {
    const std::size_t amp = S.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(S.substr(i));
      break;
    }
    // The decoding is single-pass: "&amp;lt;" gives "&lt;", because the '&' it appends is never
    // scanned again.
    out.append(S.substr(i, amp - i));
    const std::size_t semi = S.find(';', amp + 1);
    // A '&' with no ';' after it anywhere in the text refuses the whole value, shortened by
    // ShortValue.
    if (semi == std::string_view::npos)
      throw Exception(Format("Неправильный формат управляющего символа в строке %s"_sv, ShortValue(S)) + "\r");
    const std::string_view ref = S.substr(amp + 1, semi - amp - 1);
    if (ref == "amp")
      out += '&';
    else if (ref == "apos")
      out += '\'';
    else if (ref == "gt")
      out += '>';
    else if (ref == "lt")
      out += '<';
    else if (ref == "quot")
      out += '"';
    else  // numeric references ("&#1040;") too: the documents never hold them, so they are refused
      throw Exception(Format("Неизвестный управляющий символ: &%s"_sv, ShortValue(ref)));
    i = semi + 1;
  }
  return out;
}

// ---- TTextReader ---------------------------------------------------------------------------------

TTextReader::TTextReader(TStream* Stream, int BufferSize)
    : FStream(Stream), FBuffer(new char[BufferSize]), FBufferSize(BufferSize) {}

// Each call replaces the buffer from the stream's current position. A call at the end returns
// false with FPos and FEnd both 0, so the buffer holds nothing.
bool TTextReader::Fill() {
  const Int64 left = FStream->Size() - FStream->Position();
  // The read is capped at the buffer size and at the bytes left; max with 0 keeps a position past
  // the size from giving a negative count.
  const int want = static_cast<int>(std::min<Int64>(FBufferSize, std::max<Int64>(left, 0)));
  FPos = 0;
  FEnd = 0;
  if (want <= 0) return false;
  const int got = FStream->Read(FBuffer.get(), want);
  // A negative count is a failed read. For a TFileStream the error names the file through
  // FileRefusal; for any other stream it is generic.
  if (got < 0) {
    // A read the system refused names the file and what happened to it.
    if (const auto* file = dynamic_cast<const TFileStream*>(FStream))
      throw EReadError(FileRefusal(file->FileName()));
    throw EReadError("Stream read error");
  }
  FEnd = got;
  return FEnd > 0;
}

// ---- TXmlReaderStream ----------------------------------------------------------------------------

TXmlReaderStream::TXmlReaderStream(TStream* Stream, bool AOwnsStream)
    : OwnsStream(AOwnsStream), FStream(Stream), FReader(new TTextReader(Stream, kTextBufferSize)) {}

// The text reader, which holds the stream pointer, is released first; the stream is deleted only
// when this object owns it.
TXmlReaderStream::~TXmlReaderStream() {
  FReader.reset();
  if (OwnsStream) delete FStream;
}

// FRawBack holds undecoded bytes given back by DetectEncoding, last byte first, so back() is
// always the next byte in file order. It is checked before the text reader.
bool TXmlReaderStream::NextByte(char& c) {
  if (!FRawBack.empty()) {
    c = FRawBack.back();
    FRawBack.pop_back();
    return true;
  }
  return FReader->ReadByte(c);
}

// At most four bytes are read. at() gives 0x100 for a missing byte, so a file shorter than a
// pattern never matches it.
bool TXmlReaderStream::DetectEncoding() {
  char head[4];
  int got = 0;
  while (got < 4 && NextByte(head[got])) ++got;
  const auto at = [&](int i) { return i < got ? static_cast<unsigned char>(head[i]) : 0x100u; };
  int taken = 0;
  // A byte-order mark is consumed (taken). UTF-16 recognised from "<?" without a mark keeps all
  // four bytes, because they are characters to decode.
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    SetEncoding(TXmlEncoding::Utf8, "кодировке UTF-8, которую указывает метка порядка байтов в начале документа"_a);
    taken = 3;
  } else if (at(0) == 0xFF && at(1) == 0xFE) {
    SetEncoding(TXmlEncoding::Utf16LE, "кодировке UTF-16, которую указывает метка порядка байтов в начале документа"_a);
    taken = 2;
  } else if (at(0) == 0xFE && at(1) == 0xFF) {
    SetEncoding(TXmlEncoding::Utf16BE, "кодировке UTF-16, которую указывает метка порядка байтов в начале документа"_a);
    taken = 2;
  } else if (at(0) == '<' && at(1) == 0 && at(2) == '?' && at(3) == 0) {
    SetEncoding(TXmlEncoding::Utf16LE, "кодировке UTF-16, в которой записано начало документа"_a);
  } else if (at(0) == 0 && at(1) == '<' && at(2) == 0 && at(3) == '?') {
    SetEncoding(TXmlEncoding::Utf16BE, "кодировке UTF-16, в которой записано начало документа"_a);
  }
  // The bytes not taken go back in reverse, so NextByte returns them in file order. With no match,
  // all of them go back and are read as 1251.
  for (int i = got - 1; i >= taken; --i) FRawBack += head[i];
  // True when the first bytes chose an encoding; otherwise FEncoding remains Ansi.
  return FEncoding != TXmlEncoding::Ansi;
}

void TXmlReaderStream::SetEncoding(TXmlEncoding Value, const AnsiString& Named) {
  FEncoding = Value;
  FEncodingNamed = Named;
}

// The message names the line and the encoding description stored by SetEncoding, so it says why
// that encoding was expected.
void TXmlReaderStream::RefuseBytes(int line, const AnsiString& what) {
  XmlError(Format("строка %d: текст документа не в %s (%s)"_sv, line, FEncodingNamed, what));
}

// FLastOrigin records the code point behind a mapped character. Get uses it to note characters
// that 1251 lacks, and the attribute reader uses it to mark minus signs.
void TXmlReaderStream::TakeCodePoint(char32_t cp, char& c) {
  // The minus sign of typeset numbers reads as a minus, as it does when typed or pasted.
  if (cp == kMinusSign) {
    c = '-';
    FLastOrigin = cp;
    return;
  }
  const int ansi = cp1251::FromCodePoint(cp);
  if (ansi < 0) {
    // The character takes the placeholder's place until RefuseUnheld raises for its node.
    c = kUnheldPlaceholder;
    FLastOrigin = cp;
    return;
  }
  c = static_cast<char>(ansi);
}

// Decodes the UTF-8 sequence that starts with `first` into its code page 1251 byte.
void TXmlReaderStream::DecodeUtf8(char first, char& c) {
  const auto b = static_cast<unsigned char>(first);
  if (b < 0x80) {
    c = first;
    return;
  }
  // The line is taken before the continuation bytes, so the message names the line where the
  // sequence starts.
  const int line = Line();
  // A lead byte 110xxxxx has one continuation byte, 1110xxxx two, and 11110xxx three. Any other
  // byte 0x80 or above, such as a stray 10xxxxxx, is refused. E2 88 92 gives 0x2 → 0x88 → 0x2212,
  // the minus sign.
  const int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  char32_t cp = extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  bool ok = extra > 0;
  for (int k = 0; ok && k < extra; ++k) {
    char next;
    // Each continuation byte must match 10xxxxxx; a missing or different byte refuses the
    // document.
    if (!NextByte(next) || (static_cast<unsigned char>(next) & 0xC0) != 0x80) {
      ok = false;
      break;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(next) & 0x3F);
  }
  if (!ok) RefuseBytes(line, "неверная последовательность UTF-8"_a);
  TakeCodePoint(cp, c);
}

// Decodes the UTF-16 unit whose first byte is `first` (with the low surrogate after it, for a
// character beyond U+FFFF) into its code page 1251 byte.
void TXmlReaderStream::DecodeUtf16(char first, char& c) {
  const int line = Line();
  // Reads a unit's second byte and orders the two bytes by endianness: in LE, 3F 04 gives 0x043F.
  const auto unit = [&](char lead, char32_t& u) {
    char second;
    if (!NextByte(second)) return false;
    const auto hi = static_cast<unsigned char>(FEncoding == TXmlEncoding::Utf16LE ? second : lead);
    const auto lo = static_cast<unsigned char>(FEncoding == TXmlEncoding::Utf16LE ? lead : second);
    u = char32_t(hi) << 8 | lo;
    return true;
  };
  char32_t cp = 0;
  if (!unit(first, cp)) RefuseBytes(line, "документ обрывается на половине символа"_a);
  // A low surrogate with no high surrogate before it is refused.
  if (cp >= 0xDC00 && cp <= 0xDFFF) RefuseBytes(line, "неверная последовательность UTF-16"_a);
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    char lead;
    char32_t low = 0;
    // A high surrogate needs a low one next. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600, which 1251 lacks, so it becomes the placeholder.
    if (!NextByte(lead) || !unit(lead, low) || low < 0xDC00 || low > 0xDFFF)
      RefuseBytes(line, "неверная последовательность UTF-16"_a);
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  // Code points below 0x80 are the same byte in 1251 and skip the lookup.
  if (cp < 0x80) {
    c = static_cast<char>(cp);
    return;
  }
  TakeCodePoint(cp, c);
}

bool TXmlReaderStream::Get(char& c) {
  // FPutBack holds decoded characters, and FPutBackOrigin holds the code point behind each one.
  // The two are kept the same length and popped together.
  if (!FPutBack.empty()) {
    c = FPutBack.back();
    FPutBack.pop_back();
    FLastOrigin = FPutBackOrigin.back();
    FPutBackOrigin.pop_back();
  } else {
    if (!NextByte(c)) return false;
    // The origin is cleared before decoding, so only TakeCodePoint can set it for this character.
    FLastOrigin = 0;
    if (FEncoding == TXmlEncoding::Utf8)
      DecodeUtf8(c, c);
    else if (FEncoding != TXmlEncoding::Ansi)
      DecodeUtf16(c, c);
  }
  // The first character 1251 lacks is noted as it is read; put back, it is noted again when it
  // is read again (by the node it belongs to).
  FLastSetUnheld = false;
  // Only the first unheld character is kept until TakeUnheld clears it. FLastSetUnheld lets
  // PutBack undo the note, so the node that reads the character again is the one blamed.
  if (FLastOrigin != 0 && FLastOrigin != kMinusSign && FUnheld == 0) {
    FUnheld = FLastOrigin;
    FUnheldLine = Line();
    FLastSetUnheld = true;
  }
  // Lines are counted on decoded characters; PutBack and PutBackString count them back down.
  if (c == '\n') ++FLines;
  return true;
}

// Hands out the noted character once and clears it, so the next node starts with no note.
bool TXmlReaderStream::TakeUnheld(char32_t& CodePoint, int& LineOfIt) {
  if (FUnheld == 0) return false;
  CodePoint = FUnheld;
  LineOfIt = FUnheldLine;
  FUnheld = 0;
  return true;
}

char TXmlReaderStream::ReadChar(bool Consume) {
  char c;
  // Returns 0 at the end, which cannot be told apart from a NUL character.
  if (!Get(c)) return 0;
  if (!Consume) PutBack(c);
  return c;
}

// The end comes only when both put-back stacks are empty and the text reader has no bytes left.
bool TXmlReaderStream::Eof() { return FPutBack.empty() && FRawBack.empty() && FReader->Eof(); }

// Must follow the Get that returned Ch, because FLastOrigin and FLastSetUnheld describe that read.
void TXmlReaderStream::PutBack(char Ch) {
  if (Ch == '\n') --FLines;
  FPutBack += Ch;
  FPutBackOrigin.push_back(FLastOrigin);
  if (FLastSetUnheld) FUnheld = 0;
  FLastSetUnheld = false;
  FLastOrigin = 0;
}

// Appended in reverse, so S[0] is read first. The origins are 0, because Match only gives back
// characters it compared against literal words.
void TXmlReaderStream::PutBackString(std::string_view S) {
  for (char c : S)
    if (c == '\n') --FLines;
  FPutBack.append(S.rbegin(), S.rend());
  FPutBackOrigin.insert(FPutBackOrigin.end(), S.size(), 0);
}

// Stops at the first non-blank character and puts it back; at the end of input it returns without
// change.
void TXmlReaderStream::SkipBlanks() {
  char c;
  while (Get(c)) {
    if (!IsBlank(c)) {
      PutBack(c);
      return;
    }
  }
}

// On failure, the differing character and then the matched prefix go back, which leaves the stream
// as it was. After "<!", Match("--") on "DOCTYPE" puts back 'D', and Match("DOCTYPE") can then
// succeed.
bool TXmlReaderStream::Match(std::string_view Word) {
  for (std::size_t i = 0; i < Word.size(); ++i) {
    char c;
    if (!Get(c)) {
      PutBackString(Word.substr(0, i));
      return false;
    }
    if (c != Word[i]) {
      PutBack(c);
      PutBackString(Word.substr(0, i));
      return false;
    }
  }
  return true;
}

// ---- TXmlReader ----------------------------------------------------------------------------------

TXmlReader::TXmlReader() = default;

TXmlReader::TXmlReader(const AnsiString& FileName) : TXmlReader() { Open(FileName); }

TXmlReader::~TXmlReader() { Close(); }

void TXmlReader::Open(const AnsiString& FileName) {
  // Opened for reading while other writers are denied; the reader owns the stream and deletes it.
  Open(new TFileStream(FileName, fmOpenRead | fmShareDenyWrite), true);
}

void TXmlReader::Open(TStream* Stream, bool OwnsStream) {
  // Close first drops any earlier stream together with its element stack.
  Close();
  FStream = std::make_unique<TXmlReaderStream>(Stream, OwnsStream);
  // A byte-order mark, or UTF-16's first characters, decide the encoding whatever the
  // declaration says.
  FStream->DetectEncoding();
  FDeclaredEncoding.clear();
  FNodeKind = xnkEof;
  FEof = FStream->Eof();
  FElements.Clear();
  FState = 0;
  FStartTagEndPending = false;
  FElementEndPending = false;
  // Lets Read apply the declaration only if it is the very first node.
  FFirstNode = true;
  FNodeLine = 1;
}

void TXmlReader::Close() {
  FStream.reset();
  FNodeKind = xnkEof;
  FEof = true;
  FElements.Clear();
}

// The innermost open element, or "" when none is open.
AnsiString TXmlReader::CurrentElementName() const {
  return FElements.Count() > 0 ? FElements[FElements.Count() - 1] : AnsiString();
}

// For places where the document may not end: no character raises XmlError with the given message.
char TXmlReader::Need(const AnsiString& Message) {
  char c;
  if (!FStream->Get(c)) XmlError(Message);
  return c;
}

TXmlNodeKind TXmlReader::Read() {
  // Pending nodes are sent before any input is read. `<A x="1"/>` gives ElementStart, Attribute,
  // StartTagEnd (named A), ElementEnd.
  if (FStartTagEndPending) {
    FStartTagEndPending = false;
    TXmlNodeKind kind;
    if (FElementEndPending) {
      FElementEndPending = false;
      kind = xnkElementEnd;
    } else {
      // After an attribute, FName holds the attribute's name; the start-tag end is given the
      // element's name instead.
      if (FNodeKind == xnkElementStart || FNodeKind == xnkAttribute) FName = CurrentElementName();
      kind = xnkStartTagEnd;
    }
    FNodeKind = kind;
    return kind;
  }

  FName.clear();
  FValue.clear();
  FMinusSigns.clear();
  FElementEndPending = false;
  TXmlNodeKind kind = xnkEof;
  if (!FEof && !FStream->Eof()) {
    // FState 2 is set by ReadStartTag when a tag did not close at once, so attributes or "/>" come
    // next.
    if (FState == 2) {
      FStream->SkipBlanks();
      FNodeLine = FStream->Line();
      kind = ReadAttribute();
      // A tag closed by '>' after an attribute, or by "/>", queues the start-tag end for the next
      // call.
      if (kind == xnkElementEnd || FState == 0) FStartTagEndPending = true;
    } else {
      // Blanks are skipped only outside elements; inside an element they come back as text nodes.
      if (FElements.Count() == 0) FStream->SkipBlanks();
      FNodeLine = FStream->Line();
      char c;
      if (FStream->Get(c)) {
        if (c != '<') {
          FStream->PutBack(c);
          if (FElements.Count() == 0) GeneralError(kTextOutside);
          kind = ReadText();
        } else {
          if (!FStream->Get(c)) GeneralError(kUnexpectedEnd);
          if (c == '!') {
            if (FStream->Match("--"))
              kind = ReadComment();
            else if (FStream->Match("[CDATA["))
              kind = ReadCData();
            else if (FStream->Match("DOCTYPE"))
              kind = ReadDocType();
            else
              GeneralError(kUnknownSpecial);
          } else if (c == '/') {
            kind = ReadEndTag();
          } else if (c == '?') {
            kind = ReadInstruction();
          } else {
            FStream->PutBack(c);
            kind = ReadStartTag();
            if (kind == xnkElementStart && FState == 0) FStartTagEndPending = true;
          }
        }
      }
    }
  }

  // The end of the input while elements are still open is a truncated document.
  if (kind == xnkEof && !FEof && FElements.Count() > 0) GeneralError(kUnexpectedEnd);
  if (kind == xnkEof) FEof = true;
  // An empty element is reported first as the end of its start tag, with the element end kept
  // pending for the next call.
  if (FStartTagEndPending && kind == xnkElementEnd) {
    kind = xnkStartTagEnd;
    FElementEndPending = true;
  }
  // Checked after the node is read, so the message gives the node's kind and the line where the
  // character was read.
  RefuseUnheld(kind);
  if (kind == xnkAttribute || kind == xnkText || kind == xnkCData) RefuseUtf8Value(kind);
  if (FFirstNode) {
    FFirstNode = false;
    // A later <?xml?> instruction does not change the encoding.
    if (kind == xnkInstruction && SameText(FName, "xml")) ApplyDeclaration();
  }
  FNodeKind = kind;
  return kind;
}

void TXmlReader::RefuseUnheld(TXmlNodeKind Kind) {
  char32_t cp = 0;
  int line = 0;
  if (!FStream || !FStream->TakeUnheld(cp, line)) return;
  AnsiString what = UnheldCharMessage(cp);
  // The first letter is lowered so the text continues the sentence after the place and ": ".
  what[0] = AnsiLowerChar(what[0]);
  XmlError(NodePlace(Kind, line) + ": " + what);
}

// Starts with the line, then adds element and attribute, element name, or element text according
// to the kind; other kinds give only the line.
AnsiString TXmlReader::NodePlace(TXmlNodeKind Kind, int Line) const {
  AnsiString where = Format("строка %d"_sv, Line);
  switch (Kind) {
    case xnkAttribute:
      where += Format(", элемент <%s>, атрибут %s"_sv, ShortValue(CurrentElementName()), ShortValue(FName));
      break;
    case xnkElementStart:
    case xnkElementEnd:
      where += ", имя элемента"_a;
      break;
    case xnkText:
    case xnkCData:
      where += Format(", текст элемента <%s>"_sv, ShortValue(CurrentElementName()));
      break;
    default:
      break;
  }
  return where;
}

// The declaration's encoding decides how the rest of the document is read, unless its first
// bytes have decided it.
void TXmlReader::ApplyDeclaration() {
  const AnsiString encoding = PseudoAttribute(FValue, "encoding");
  FDeclaredEncoding = encoding;
  const auto named = [&] {
    return Format("кодировке \"%s\", указанной в объявлении документа"_sv, ShortValue(encoding));
  };
  const bool utf16 = SameText(encoding, "utf-16") || SameText(encoding, "utf-16le") ||
                     SameText(encoding, "utf-16be") || SameText(encoding, "utf16");
  // When the first bytes chose the encoding, the declaration is only checked: empty, UTF-16, UTF-8
  // and 1251 names are accepted, and any other name is refused.
  if (FStream->Unicode()) {
    if (!encoding.empty() && !utf16 && !SameText(encoding, "utf-8") && !SameText(encoding, "utf8") &&
        !SameText(encoding, "windows-1251") && !SameText(encoding, "cp1251"))
      XmlError(Format("неподдерживаемая кодировка \"%s\""_sv, ShortValue(encoding)));
    return;
  }
  if (encoding.empty() || SameText(encoding, "windows-1251") || SameText(encoding, "cp1251")) return;
  // `encoding="UTF-8"` in a file with no mark switches decoding from the byte after the
  // declaration's "?>".
  if (SameText(encoding, "utf-8") || SameText(encoding, "utf8")) {
    FStream->SetEncoding(TXmlEncoding::Utf8, named());
    return;
  }
  // Its declaration was read a byte a character: the document is not in UTF-16.
  if (utf16)
    XmlError(Format("строка %d: текст документа не в %s (в начале документа нет метки порядка байтов UTF-16, "
                    "и его знаки записаны по одному байту)"_sv,
                    FNodeLine, named()));
  XmlError(Format("неподдерживаемая кодировка \"%s\""_sv, ShortValue(encoding)));
}

namespace {

// Whether a value read byte for byte is Russian text written in UTF-8: the whole of it reads as
// UTF-8, with a Cyrillic letter among its characters, and every character one that 1251 holds
// (the minus sign aside). Text written in 1251 almost never reads so: its small letters are lead
// bytes of three-byte sequences whose continuations are no letters, and its capitals lead
// two-byte sequences whose continuations are signs.
bool IsRussianInUtf8(std::string_view value) {
  // ASCII bytes are skipped. Each other character must decode from two or more bytes into a
  // character 1251 holds. UTF-8 "И" (D0 98) gives 0x10 << 6 | 0x18 = U+0418, Cyrillic.
  bool cyrillic = false, multibyte = false;
  std::size_t i = 0;
  while (i < value.size()) {
    if (static_cast<unsigned char>(value[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t cp = cp1251::DecodeUtf8(value.data(), value.size(), i);
    // A result of 0xFFFFFFFF from the decoder counts as a sequence that does not decode.
    if (cp == 0xFFFFFFFF || i - start < 2) return false;
    if (cp != kMinusSign && cp1251::FromCodePoint(cp) < 0) return false;
    multibyte = true;
    cyrillic = cyrillic || (cp >= 0x0400 && cp <= 0x04FF);
  }
  // Text that is only ASCII, or that has no Cyrillic letter, is never refused.
  return multibyte && cyrillic;
}

}  // namespace

void TXmlReader::RefuseUtf8Value(TXmlNodeKind Kind) {
  // Only byte-read documents are checked, because in a decoded document the value is already in
  // 1251.
  if (!FStream || FStream->Unicode() || !IsRussianInUtf8(FValue)) return;
  const AnsiString declared =
      FDeclaredEncoding.empty()
          ? "а кодировка в объявлении документа не указана (такой документ читается в кодировке windows-1251)"_a
          : Format("а в объявлении документа указана кодировка \"%s\""_sv, ShortValue(FDeclaredEncoding));
  XmlError(NodePlace(Kind, FNodeLine) + ": текст записан в кодировке UTF-8, "_a + declared +
           ". Прочитанный так, он стал бы другими буквами и знаками."_a);
}

// The name ends at a blank, '>' or '?'. The last two go back so the value loop sees them;
// "<?xml?>" gives name xml and an empty value.
TXmlNodeKind TXmlReader::ReadInstruction() {
  FStream->SkipBlanks();
  char c;
  for (;;) {
    c = Need(kExpectInstructionEnd);
    if (IsBlank(c)) break;
    if (c == '>' || c == '?') {
      FStream->PutBack(c);
      break;
    }
    FName += c;
  }
  if (FName.empty()) XmlError(kNoInstructionName);
  FStream->SkipBlanks();
  for (;;) {
    c = Need(kExpectInstructionEnd);
    // The value ends at '>' right after '?', and that '?' is dropped. Blanks before "?>" remain in
    // the value.
    if (c == '>' && !FValue.empty() && FValue.back() == '?') {
      FValue.pop_back();
      break;
    }
    FValue += c;
  }
  FState = 0;
  return xnkInstruction;
}

TXmlNodeKind TXmlReader::ReadDocType() {
  FStream->SkipBlanks();
  char c;
  for (;;) {
    c = Need(kExpectDocTypeEnd);
    if (IsBlank(c)) break;
    if (c == '>') {
      FStream->PutBack(c);
      break;
    }
    FName += c;
  }
  if (FName.empty()) XmlError(kNoDocTypeName);
  // With FDocTypeRefused set, the declaration is refused by its name before its body is read.
  if (FDocTypeRefused)
    XmlError(Format("строка %d: объявление типа документа <!DOCTYPE %s> не допускается: определений из него "
                    "программа не применяет"_sv,
                    FNodeLine, ShortValue(FName)));
  FStream->SkipBlanks();
  // Nested '<' are counted, so in `<!DOCTYPE r [<!ENTITY a "b">]>` the inner '>' brings depth back
  // to 1 and only the last '>' ends the node.
  int depth = 1;
  for (;;) {
    c = Need(kExpectDocTypeEnd);
    if (c == '<') ++depth;
    if (c == '>' && --depth == 0) break;
    FValue += c;
  }
  return xnkDocType;
}

TXmlNodeKind TXmlReader::ReadComment() {
  for (;;) {
    const char c = Need(kExpectCommentEnd);
    const std::size_t n = FValue.size();
    // Ends at the first "-->", and the trailing "--" is removed: "<!-- a -->" gives " a ".
    if (c == '>' && n >= 2 && FValue[n - 1] == '-' && FValue[n - 2] == '-') {
      FValue.resize(n - 2);
      break;
    }
    FValue += c;
  }
  return xnkComment;
}

TXmlNodeKind TXmlReader::ReadCData() {
  for (;;) {
    const char c = Need(kExpectCDataBrackets);
    // The first "]]" ends the text. Only blanks may follow before '>', and anything else raises
    // kExpectCDataEnd.
    if (c == ']' && !FValue.empty() && FValue.back() == ']') {
      FValue.pop_back();
      break;
    }
    FValue += c;
  }
  FStream->SkipBlanks();
  char c;
  if (!FStream->Get(c) || c != '>') GeneralError(kExpectCDataEnd);
  return xnkCData;
}

TXmlNodeKind TXmlReader::ReadStartTag() {
  FStream->SkipBlanks();
  char c;
  for (;;) {
    c = Need(kExpectStartTagEnd);
    if (IsBlank(c) || c == '/' || c == '>') break;
    FName += c;
  }
  if (FName.empty()) XmlError(kNoStartTagName);
  if (IsBlank(c)) {
    FStream->SkipBlanks();
    c = Need(kExpectStartTagEnd);
  }
  // '>' closes the tag. Anything else, '/' included, goes back and FState 2 leaves it to
  // ReadAttribute, which also handles "/>".
  if (c == '>') {
    FState = 0;
  } else {
    FStream->PutBack(c);
    FState = 2;
  }
  // The name is pushed even for "<A/>"; ReadAttribute pops it when it reads "/>".
  FElements.Add(FName);
  return xnkElementStart;
}

TXmlNodeKind TXmlReader::ReadEndTag() {
  FStream->SkipBlanks();
  char c;
  for (;;) {
    c = Need(kExpectEndTagEnd);
    if (IsBlank(c) || c == '>') break;
    FName += c;
  }
  if (IsBlank(c)) {
    FStream->SkipBlanks();
    c = Need(kExpectEndTagEnd);
  }
  if (c != '>') XmlError(kExpectEndTagEnd);
  // The name must equal the innermost open element: "<A></B>" raises kTagMismatch.
  if (FElements.Count() == 0 || CurrentElementName() != FName) GeneralError(kTagMismatch);
  FElements.Delete(FElements.Count() - 1);
  FState = 0;
  return xnkElementEnd;
}

TXmlNodeKind TXmlReader::ReadAttribute() {
  FStream->SkipBlanks();
  char c = Need(kExpectAttribute);
  if (c == '/') {
    if (!FStream->Get(c) || c != '>') XmlError(kExpectEmptyTagEnd);
    // The element's name is kept as FName before it is popped, so the start-tag end and element
    // end that follow are named after it.
    FName = CurrentElementName();
    FElements.Delete(FElements.Count() - 1);
    FState = 0;
    return xnkElementEnd;
  }
  FStream->PutBack(c);
  for (;;) {
    c = Need(kNoAttributeValue);
    if (IsBlank(c) || c == '=' || c == '>') break;
    FName += c;
  }
  if (IsBlank(c)) {
    FStream->SkipBlanks();
    c = Need(kNoAttributeValue);
  }
  if (c != '=') XmlError(kExpectEquals);
  if (FName.empty()) XmlError(kNoAttributeName);
  FStream->SkipBlanks();
  c = Need(kNoAttributeValue);
  // Before a character is appended, its position is recorded if it came from a minus sign. UTF-8
  // "−5" gives value "-5" with FMinusSigns {0}.
  const auto take = [this](char ch) {
    if (FStream->LastWasMinusSign()) FMinusSigns.push_back(FValue.size());
    FValue += ch;
  };
  if (c == '"' || c == '\'') {
    const char quote = c;
    for (;;) {
      c = Need(kExpectAttribute);
      if (c == quote) break;
      take(c);
    }
  } else {
    // An unquoted value runs to a blank, '/' or '>', and that character goes back.
    FStream->PutBack(c);
    for (;;) {
      c = Need(kExpectAttribute);
      if (IsBlank(c) || c == '/' || c == '>') {
        FStream->PutBack(c);
        break;
      }
      take(c);
    }
  }
  FStream->SkipBlanks();
  c = Need(kExpectAttribute);
  // '>' after the value closes the tag (FState 0). Otherwise the character goes back and the next
  // Read reads another attribute or "/>".
  if (c == '>')
    FState = 0;
  else
    FStream->PutBack(c);
  return xnkAttribute;
}

// Reads up to the next '<', which goes back for the next node, or to the end of input. Entity
// references stay as written.
TXmlNodeKind TXmlReader::ReadText() {
  char c;
  while (FStream->Get(c)) {
    if (c == '<') {
      FStream->PutBack(c);
      break;
    }
    FValue += c;
  }
  return xnkText;
}
