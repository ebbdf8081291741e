/*
 * Converts persistent objects to and from a binary component stream: a four-byte signature, the
 * root's class and instance names, then properties as a name followed by a tagged value, with each
 * list closed by a vaNull byte. TWriter and TReader both work by calling an object's
 * DefineProperties. The writer emits every property marked as having data. The reader reads one
 * name and lets the defined reader procedure whose prefixed name matches it consume the value,
 * noting the match in FFound. TFiler's prefix lets nested parts name their properties as
 * "Part.Prop". Integers are stored little-endian in the narrowest width that fits them.
 */
#include "framework/base/Filer.h"

#include <cstring>
#include <limits>

#include "framework/base/Text.h"

namespace {

// Written first by WriteRootComponent; ReadRootComponent rejects any stream that does not begin
// with these four bytes.
constexpr char kSignature[4] = {'T', 'P', 'F', '0'};
// Collections inside collections deeper than this are taken for a damaged stream.
constexpr int kMaxDepth = 64;

// Writes the low Bytes bytes of Value, least significant first; for example Value 0x1234 with
// Bytes 2 gives 34 12. Bytes must not exceed 8.
void PutLittle(TStream& Stream, std::uint64_t Value, int Bytes) {
  Byte b[8];
  for (int i = 0; i < Bytes; ++i) b[i] = static_cast<Byte>(Value >> (8 * i));
  Stream.WriteBuffer(b, Bytes);
}

}  // namespace

// ---- TFiler ----------------------------------------------------------------------------------------

void TFiler::DefineSubProperties(const AnsiString& Name, TPersistent* Part, bool HasData) {
  // When reading, HasData is ignored, so a part's properties are still offered for matching.
  if (!Part || (Writing() && !HasData)) return;
  const AnsiString saved = FPrefix;
  TPersistent* const savedAncestor = FAncestor;
  // With an empty prefix and Name "Font", a nested "Size" is matched or written as "Font.Size".
  FPrefix = saved + Name + ".";
  // The nested part is handled with no ancestor; prefix and ancestor are restored on both the
  // normal path and the exception path.
  FAncestor = nullptr;
  try {
    Part->DefineProperties(this);
  } catch (...) {
    FPrefix = saved;
    FAncestor = savedAncestor;
    throw;
  }
  FPrefix = saved;
  FAncestor = savedAncestor;
}

// ---- TWriter ---------------------------------------------------------------------------------------

void TWriter::DefineProperty(const AnsiString& Name, const TReaderProc&, const TWriterProc& WriteData,
                             bool HasData) {
  // A skipped property writes nothing, not even its name, so the reader never sees it.
  if (!HasData || !WriteData) return;
  WritePropName(Prefix() + Name);
  WriteData(this);
}

void TWriter::WriteValue(TValueType Value) {
  const Byte b = Value;
  Stream().WriteBuffer(&b, 1);
}

void TWriter::WriteStr(const AnsiString& Value) {
  // The length is a single byte, so 255 is the limit; the error message quotes only the first 32
  // characters.
  if (Value.size() > 255) throw EWriteError("Name too long for a component stream: " + Value.substr(0, 32) + "...");
  const Byte len = static_cast<Byte>(Value.size());
  Stream().WriteBuffer(&len, 1);
  if (len) Stream().WriteBuffer(Value.data(), len);
}

void TWriter::WritePropName(const AnsiString& Name) { WriteStr(Name); }

void TWriter::WriteInteger(Int64 Value) {
  // Picks the narrowest tag; for example 200 does not fit in Int8, so it is written as vaInt16
  // followed by C8 00.
  if (Value >= -128 && Value <= 127) {
    WriteValue(vaInt8);
    PutLittle(Stream(), static_cast<std::uint64_t>(Value), 1);
  } else if (Value >= -32768 && Value <= 32767) {
    WriteValue(vaInt16);
    PutLittle(Stream(), static_cast<std::uint64_t>(Value), 2);
  } else if (Value >= std::numeric_limits<std::int32_t>::min() && Value <= std::numeric_limits<std::int32_t>::max()) {
    WriteValue(vaInt32);
    PutLittle(Stream(), static_cast<std::uint64_t>(Value), 4);
  } else {
    WriteValue(vaInt64);
    PutLittle(Stream(), static_cast<std::uint64_t>(Value), 8);
  }
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

void TWriter::WriteString(const AnsiString& Value) {
  if (Value.size() <= 255) {
    WriteValue(vaString);
    WriteStr(Value);
    return;
  }
  // The four-byte length is read back only up to the int32 maximum, so larger sizes are refused
  // here.
  if (Value.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EWriteError("String too long for a component stream");
  WriteValue(vaLString);
  PutLittle(Stream(), Value.size(), 4);
  Stream().WriteBuffer(Value.data(), static_cast<int>(Value.size()));
}

void TWriter::WriteIdent(const AnsiString& Value) {
  // These four words are matched case-insensitively and stored as bare tags, so "TRUE" is read
  // back as "True".
  if (SameText(Value, "False"))
    WriteValue(vaFalse);
  else if (SameText(Value, "True"))
    WriteValue(vaTrue);
  else if (SameText(Value, "nil"))
    WriteValue(vaNil);
  else if (SameText(Value, "Null"))
    WriteValue(vaNull);
  else {
    WriteValue(vaIdent);
    WriteStr(Value);
  }
}

void TWriter::WriteFloat(double Value) {
  WriteValue(vaDouble);
  std::uint64_t bits;
  // The raw bits of the double are copied out and written little-endian, which keeps the value
  // exact.
  std::memcpy(&bits, &Value, sizeof bits);
  PutLittle(Stream(), bits, 8);
}

void TWriter::WriteSet(const std::vector<AnsiString>& Members) {
  WriteValue(vaSet);
  for (const AnsiString& m : Members) WriteStr(m);
  // A zero length byte ends the set, and ReadSet stops when it reads it.
  WriteStr(AnsiString());
}

void TWriter::WriteCollection(TCollection* Value) {
  WriteValue(vaCollection);
  TPersistent* const savedAncestor = Ancestor();
  // Collection items are written without an ancestor; the saved one is restored even if writing an
  // item throws.
  SetAncestor(nullptr);
  try {
    if (Value)
      for (int i = 0; i < Value->Count(); ++i) {
        // Each item is framed by its own begin and end markers, which ReadCollection and SkipValue
        // expect.
        WriteListBegin();
        WriteProperties(Value->Items(i));
        WriteListEnd();
      }
  } catch (...) {
    SetAncestor(savedAncestor);
    throw;
  }
  SetAncestor(savedAncestor);
  // This closes the collection itself once the last item has been written.
  WriteListEnd();
}

void TWriter::WriteProperties(TPersistent* Instance) { Instance->DefineProperties(this); }

void TWriter::WriteRootComponent(TComponent* Root, TComponent* Ancestor) {
  SetRoot(Root);
  SetAncestor(Ancestor);
  Stream().WriteBuffer(kSignature, sizeof kSignature);
  WriteStr(Root->ClassName());
  WriteStr(Root->Name());
  WriteProperties(Root);
  WriteListEnd();
  // The first end closes the root's properties and the second closes an empty list;
  // ReadRootComponent requires exactly this pair.
  WriteListEnd();  // no owned components
  SetAncestor(nullptr);
}

void TWriter::WriteEnum(int Value, std::span<const char* const> Names) {
  // Value indexes Names; for example, 2 with two names throws instead of writing an identifier.
  if (Value < 0 || Value >= static_cast<int>(Names.size()))
    throw EWriteError("Value " + std::to_string(Value) + " has no name in a component stream");
  WriteIdent(Names[Value]);
}

// ---- TReader ---------------------------------------------------------------------------------------

void TReader::Read(void* Buffer, int Count) { Stream().ReadBuffer(Buffer, Count); }

void TReader::PropValueError() { throw EReadError("Invalid property value"); }

void TReader::DefineProperty(const AnsiString& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
  // Only the first matching definition reads the value; later definitions with the same name are
  // ignored.
  if (FFound || !ReadData || !SameText(Prefix() + Name, FPropName)) return;
  FFound = true;
  ReadData(this);
}

TValueType TReader::ReadValue() {
  Byte b;
  Read(&b, 1);
  // Any byte above vaDouble is refused, so valid tags are taken to run from zero up to vaDouble.
  if (b > vaDouble) PropValueError();
  return static_cast<TValueType>(b);
}

TValueType TReader::NextValue() {
  const TValueType v = ReadValue();
  // Steps back one byte so that the next read sees the same tag, which makes this a checked peek.
  Stream().Seek(-1, soFromCurrent);
  return v;
}

// A peek at the raw byte without checking the tag; it returns true only on vaNull, the list
// terminator.
bool TReader::EndOfList() {
  Byte b;
  Read(&b, 1);
  Stream().Seek(-1, soFromCurrent);
  return b == vaNull;
}

AnsiString TReader::ReadStr() {
  Byte len;
  Read(&len, 1);
  AnsiString s(len, '\0');
  if (len) Read(s.data(), len);
  return s;
}

Int64 TReader::ReadInteger() {
  int bytes = 0;
  switch (ReadValue()) {
    case vaInt8: bytes = 1; break;
    case vaInt16: bytes = 2; break;
    case vaInt32: bytes = 4; break;
    case vaInt64: bytes = 8; break;
    // PropValueError throws, so the code below never runs with a width of zero.
    default: PropValueError();
  }
  Byte b[8];
  Read(b, bytes);
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t(b[i]) << (8 * i);
  // Sign extension from the value's own width.
  if (bytes < 8 && (b[bytes - 1] & 0x80)) v |= ~std::uint64_t(0) << (8 * bytes);
  return static_cast<Int64>(v);
}

int TReader::ReadInt() {
  const Int64 v = ReadInteger();
  // Values written as vaInt64, or as Int32 outside int's range, are refused instead of truncated.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) PropValueError();
  return static_cast<int>(v);
}

bool TReader::ReadBoolean() {
  const TValueType v = ReadValue();
  if (v != vaFalse && v != vaTrue) PropValueError();
  return v == vaTrue;
}

AnsiString TReader::ReadString() {
  const TValueType v = ReadValue();
  if (v == vaString) return ReadStr();
  if (v != vaLString) PropValueError();
  Byte b[4];
  Read(b, 4);
  // The four length bytes are combined least significant first, matching how WriteString writes
  // them.
  const std::uint32_t len = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
  // A damaged length is refused before anything is allocated for it.
  const Int64 left = Stream().Size() - Stream().Position();
  if (len > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) || static_cast<Int64>(len) > left)
    throw EReadError("Stream read error");
  AnsiString s(len, '\0');
  if (len) Read(s.data(), static_cast<int>(len));
  return s;
}

AnsiString TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent: return ReadStr();
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default: PropValueError();
  }
}

double TReader::ReadFloat() {
  const TValueType v = NextValue();
  // Integer tags are accepted as floats, so a whole number written with WriteInteger can still be
  // read here.
  if (v == vaInt8 || v == vaInt16 || v == vaInt32 || v == vaInt64) return static_cast<double>(ReadInteger());
  if (ReadValue() != vaDouble) PropValueError();
  Byte b[8];
  Read(b, 8);
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t(b[i]) << (8 * i);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::vector<AnsiString> TReader::ReadSet() {
  if (ReadValue() != vaSet) PropValueError();
  std::vector<AnsiString> out;
  for (AnsiString m = ReadStr(); !m.empty(); m = ReadStr()) out.push_back(m);
  return out;
}

void TReader::ReadListBegin() {
  if (ReadValue() != vaList) PropValueError();
}

void TReader::ReadListEnd() {
  if (ReadValue() != vaNull) PropValueError();
}

void TReader::ReadCollection(TCollection* Value) {
  if (ReadValue() != vaCollection) PropValueError();
  // ReadProperty overwrites FPropName for each item, so the outer property's name is restored
  // afterwards.
  const AnsiString propName = FPropName;
  // BeginUpdate is paired with EndUpdate on both the normal path and the exception path.
  Value->BeginUpdate();
  try {
    Value->Clear();
    while (!EndOfList()) {
      // An item may be preceded by its order number.
      const TValueType next = NextValue();
      // An optional order number is read and discarded; only the 8-, 16- and 32-bit tags are
      // checked for here.
      if (next == vaInt8 || next == vaInt16 || next == vaInt32) ReadInteger();
      TCollectionItem* item = Value->Add();
      ReadListBegin();
      while (!EndOfList()) ReadProperty(item);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    FPropName = propName;
    Value->EndUpdate();
    throw;
  }
  FPropName = propName;
  Value->EndUpdate();
}

void TReader::ReadProperty(TPersistent* Instance) {
  FPropName = ReadStr();
  // An empty name is a list terminator, and callers check for that first, so reaching one here
  // means a damaged stream.
  if (FPropName.empty()) throw EReadError("Invalid stream format");
  // DefineProperties sets FFound when a definition matches; if none matches, the unknown property
  // is an error.
  FFound = false;
  const AnsiString name = FPropName;
  Instance->DefineProperties(this);
  if (!FFound) throw EReadError("Property " + name + " does not exist");
}

void TReader::ReadProperties(TPersistent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
}

void TReader::ReadRootComponent(TComponent* Root) {
  char signature[4];
  Read(signature, 4);
  if (std::memcmp(signature, kSignature, 4) != 0) throw EReadError("Invalid stream format");
  SetRoot(Root);
  ReadStr();  // the class name
  const AnsiString name = ReadStr();
  // Error messages use the root's own name, or the name stored in the stream if the root has none.
  const AnsiString shown = Root->Name().empty() ? name : Root->Name();
  Root->BeginLoading();
  try {
    while (!EndOfList()) {
      // The start position is kept so the property's name can be read again to build an error
      // message.
      const Int64 start = Stream().Position();
      try {
        ReadProperty(Root);
      } catch (const Exception& e) {
        // The property's name, read again from where it began.
        Stream().Seek(start, soFromBeginning);
        AnsiString prop;
        // A failure to re-read the name is swallowed, so the original error is still reported,
        // with an empty property name.
        try {
          prop = ReadStr();
        } catch (...) {
        }
        throw EReadError("Error reading " + shown + "." + prop + ": " + e.Message());
      }
    }
    ReadListEnd();
    // No owned components are supported, so anything other than an empty list here is refused.
    if (!EndOfList()) throw EReadError("Invalid stream format");
    ReadListEnd();
  } catch (...) {
    Root->EndLoading();
    throw;
  }
  Root->EndLoading();
}

void TReader::SkipValue() { SkipValue(0); }

void TReader::SkipValue(int Depth) {
  // Nesting deeper than kMaxDepth stops the recursion before it can exhaust the call stack.
  if (Depth > kMaxDepth) throw EReadError("Invalid stream format");
  switch (NextValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
      // These values are a single tag byte, so consuming the tag skips them completely.
      ReadValue();
      break;
    case vaList:
      ReadValue();
      while (!EndOfList()) SkipValue(Depth + 1);
      ReadListEnd();
      break;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      ReadInteger();
      break;
    case vaDouble:
      ReadFloat();
      break;
    case vaString:
    case vaLString:
      ReadString();
      break;
    case vaIdent:
      ReadIdent();
      break;
    case vaSet:
      ReadSet();
      break;
    case vaCollection:
      ReadValue();
      while (!EndOfList()) {
        const TValueType next = NextValue();
        // This mirrors ReadCollection: an optional order number, then name and value pairs up to
        // the item's list end.
        if (next == vaInt8 || next == vaInt16 || next == vaInt32) ReadInteger();
        ReadListBegin();
        while (!EndOfList()) {
          ReadStr();
          SkipValue(Depth + 1);
        }
        ReadListEnd();
      }
      ReadListEnd();
      break;
    default:
      PropValueError();
  }
}

int TReader::ReadEnum(std::span<const char* const> Names) {
  const AnsiString ident = ReadIdent();
  int i = 0;
  for (const char* n : Names) {
    // The match is case-insensitive; for example, "b" against {"A","B"} returns 1. If nothing
    // matches, PropValueError throws.
    if (SameText(ident, n)) return i;
    ++i;
  }
  PropValueError();
}

bool CollectionsEqual(TCollection* A, TCollection* B) {
  // The same pointer counts as equal and a single null does not; otherwise both collections are
  // written to memory and compared byte for byte.
  if (A == B) return true;
  if (!A || !B) return false;
  TMemoryStream a, b;
  TWriter wa(a), wb(b);
  wa.WriteCollection(A);
  wb.WriteCollection(B);
  return a.Size() == b.Size() && std::memcmp(a.Memory(), b.Memory(), static_cast<std::size_t>(a.Size())) == 0;
}
