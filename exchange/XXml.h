// A small non-validating pull reader for XML files. The caller asks for one node at a time
// (Read) and looks at its kind, name and value; the reader keeps only the stack of open element
// names. Names and values are delivered as they stand in the file, entity references included:
// DecodeXmlText decodes the five named entities for the caller.
//
// Text comes out in code page 1251. A document is read byte for byte when its declaration names
// "windows-1251" or "cp1251", or names no encoding; a document that starts with a UTF-8
// byte-order mark, or whose declaration names "utf-8" or "utf8", is converted to 1251 while it
// is read, and so is one in UTF-16 (either byte order), known by its byte-order mark or, without
// one, by its first characters "<?" (the mark decides, whatever the declaration says). There the
// minus sign of typeset numbers (U+2212) reads as '-', and the reader says where in an
// attribute's value one stood (MinusSigns); a character 1251 lacks refuses the document once the
// node that holds it is read, naming the character (its code and, for a letter with marks, its
// letter), its line, and the element and attribute it stands in. Any other encoding is refused.
//
// A document whose bytes are not in the encoding it is read in is refused saying so, with the
// line and the encoding the declaration (or the byte-order mark) names: one read byte for byte
// whose value or text is Russian written in UTF-8 (read byte for byte it would come in as other
// letters and signs), one read as UTF-8 with a byte that does not make a UTF-8 character, one
// declared UTF-16 without being so.
//
// Node sequence of an element: xnkElementStart (name), one xnkAttribute per attribute,
// xnkStartTagEnd, its content, xnkElementEnd; an empty element "<a/>" gives the same sequence
// without content. Blanks (bytes <= 32) between top-level nodes give no node; inside elements
// they are text. A document that ends while elements are still open is an error.
//
// Every error raises an exception (EXmlReader, or Exception for the messages the format
// reserves for it) whose text starts "Ошибка в XML-документе: "; after an error the reader is
// of no further use and the caller frees it.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/System.h"

class TStream;

BR_DECLARE_EXCEPTION(EXmlReader, Exception)

enum TXmlNodeKind : Byte {
  xnkInstruction = 0,   // "<?target value?>": Name the target, Value the text after it
  xnkDocType = 1,       // "<!DOCTYPE name value>"
  xnkComment = 2,       // "<!--value-->"
  xnkCData = 3,         // "<![CDATA[value]]>"
  xnkElementStart = 4,  // the name of a start tag has been read
  xnkStartTagEnd = 5,   // the start tag has ended with ">" or "/>"; Name is the element's
  xnkElementEnd = 6,    // an end tag, or the end of an element closed by "/>"
  xnkAttribute = 7,     // Name and Value (quotes removed, not decoded) of one attribute
  xnkText = 8,          // character data up to the next "<", not decoded
  xnkEof = 9,           // end of the document
};

// S with "&amp;", "&apos;", "&gt;", "&lt;", "&quot;" decoded (names case-sensitive). Raises
// Exception for an "&" without a later ";" and for any other reference, numeric ones included.
AnsiString DecodeXmlText(std::string_view S);

// Buffered bytes from a stream (not owned).
class TTextReader : public TObject {
 public:
  TTextReader(TStream* Stream, int BufferSize);
  // The next byte; false when the stream has no byte left.
  bool ReadByte(char& c) {
    if (FPos >= FEnd && !Fill()) return false;
    c = FBuffer[FPos++];
    return true;
  }
  bool Eof() { return FPos >= FEnd && !Fill(); }

 private:
  bool Fill();
  TStream* FStream;
  std::unique_ptr<char[]> FBuffer;
  int FBufferSize;
  int FPos = 0;
  int FEnd = 0;
};

// How the bytes of a document make its characters.
enum class TXmlEncoding : Byte {
  Ansi,     // a byte a character, code page 1251
  Utf8,
  Utf16LE,  // two bytes a unit, the low one first
  Utf16BE,
};

// Characters of the document with put-back and word matching. In the Unicode encodings each
// character is decoded and converted to code page 1251 as it is read.
class TXmlReaderStream : public TObject {
 public:
  TXmlReaderStream(TStream* Stream, bool OwnsStream);
  ~TXmlReaderStream() override;

  // The next character, 0 at the end of the input (a NUL byte in the data is 0 too: test Eof).
  // With Consume false the character stays in the input.
  char ReadChar(bool Consume = true);
  // The next character; false at the end of the input.
  bool Get(char& c);
  bool Eof();
  // Puts back the character the last Get gave.
  void PutBack(char Ch);
  // Puts S back so that it is read again in its order.
  void PutBackString(std::string_view S);
  // Reads up to the first non-blank, which stays in the input.
  void SkipBlanks();
  // When the next characters are Word, consumes them and gives true; otherwise leaves the
  // input as it was and gives false.
  bool Match(std::string_view Word);

  // Looks at the first bytes for a byte-order mark (taken) or UTF-16 without one (left to be
  // read), before anything else is read; sets the encoding they show. Whether they showed one.
  bool DetectEncoding();
  TXmlEncoding Encoding() const { return FEncoding; }
  // `Named` tells in a refusal where the encoding comes from ("кодировке \"utf-8\", указанной в
  // объявлении документа").
  void SetEncoding(TXmlEncoding Value, const AnsiString& Named);
  bool Unicode() const { return FEncoding != TXmlEncoding::Ansi; }
  // Number of the line of the next character (from 1), for messages.
  int Line() const { return FLines + 1; }
  // Whether the character the last Get gave stood in the document as the minus sign U+2212.
  bool LastWasMinusSign() const { return FLastOrigin == 0x2212; }
  // The first character 1251 lacks read since the last call (its code point and line): true
  // when there was one, and it is forgotten. Such a character reads as a placeholder that
  // nothing in the syntax takes for its own.
  bool TakeUnheld(char32_t& CodePoint, int& LineOfIt);

  bool OwnsStream;

 private:
  bool NextByte(char& c);
  void DecodeUtf8(char first, char& c);
  void DecodeUtf16(char first, char& c);
  // The 1251 character of a decoded code point; FLastOrigin says what it stood for when that is
  // not the byte's own character.
  void TakeCodePoint(char32_t cp, char& c);
  [[noreturn]] void RefuseBytes(int line, const AnsiString& what);
  // Bytes looked at by DetectEncoding and not taken, read before the stream's (a stack).
  AnsiString FRawBack;
  TStream* FStream;
  std::unique_ptr<TTextReader> FReader;
  AnsiString FPutBack;  // a stack: its last character is read next
  // Beside it, what each character stood for in the document when it was not its own byte's
  // character: the minus sign, or a character 1251 lacks (0: its own).
  std::vector<char32_t> FPutBackOrigin;
  TXmlEncoding FEncoding = TXmlEncoding::Ansi;
  AnsiString FEncodingNamed;
  int FLines = 0;  // line feeds read and not put back
  char32_t FLastOrigin = 0;     // the same for the character the last Get gave
  bool FLastSetUnheld = false;  // that character is the one FUnheld notes
  char32_t FUnheld = 0;         // the first character 1251 lacks not yet taken, 0: none
  int FUnheldLine = 0;
};

class TXmlReader : public TObject {
 public:
  // At the end of document (kind 0) until Open.
  TXmlReader();
  explicit TXmlReader(const AnsiString& FileName);
  ~TXmlReader() override;

  // Opens the file for reading with writes by others denied.
  void Open(const AnsiString& FileName);
  // Reads from Stream, freed with the reader when OwnsStream. After Open the kind is xnkEof
  // until the first Read.
  void Open(TStream* Stream, bool OwnsStream);
  void Close();
  // Reads the next node and gives its kind; once xnkEof has been given, gives it again.
  TXmlNodeKind Read();

  TXmlNodeKind NodeKind() const { return FNodeKind; }
  const AnsiString& Name() const { return FName; }
  const AnsiString& Value() const { return FValue; }
  int Depth() const { return FElements.Count(); }
  AnsiString CurrentElementName() const;
  // The line (from 1) on which the current node starts, for messages.
  int LineNumber() const { return FNodeLine; }
  // Whether a document type declaration ("<!DOCTYPE name ...>") refuses the document, as soon as
  // its name is read (nothing after it is read): for callers that do not apply what it would
  // define (entities, attribute defaults), so that a document is not read as other than it means.
  void SetDocTypeRefused(bool Value) { FDocTypeRefused = Value; }
  // For an attribute: the positions in Value of the characters that stood in the document as
  // the minus sign U+2212 (they read as '-'), in order.
  const std::vector<std::size_t>& MinusSigns() const { return FMinusSigns; }

 private:
  TXmlNodeKind ReadInstruction();
  TXmlNodeKind ReadDocType();
  TXmlNodeKind ReadComment();
  TXmlNodeKind ReadCData();
  TXmlNodeKind ReadStartTag();
  TXmlNodeKind ReadEndTag();
  TXmlNodeKind ReadAttribute();
  TXmlNodeKind ReadText();
  void ApplyDeclaration();
  // Refuses the value just read in a document read byte for byte when it is Russian written in
  // UTF-8.
  void RefuseUtf8Value(TXmlNodeKind Kind);
  // Refuses the node just read when it holds a character 1251 lacks, naming where it stands.
  void RefuseUnheld(TXmlNodeKind Kind);
  // Where in the document a node of `Kind` read at `Line` is, for a refusal: "строка N, элемент <…>, атрибут …".
  AnsiString NodePlace(TXmlNodeKind Kind, int Line) const;
  char Need(const AnsiString& Message);  // the next character, or EXmlReader(Message) at the end

  TXmlNodeKind FNodeKind = xnkInstruction;
  AnsiString FName;
  AnsiString FValue;
  bool FEof = true;
  bool FStartTagEndPending = false;
  bool FElementEndPending = false;
  TStringList FElements;  // names of the open elements, innermost last
  Byte FState = 0;        // 0 between nodes, 2 inside a start tag's attribute list
  bool FFirstNode = false;
  int FNodeLine = 1;
  std::vector<std::size_t> FMinusSigns;
  bool FDocTypeRefused = false;
  AnsiString FDeclaredEncoding;  // as the declaration names it, "" when it names none
  std::unique_ptr<TXmlReaderStream> FStream;
};
