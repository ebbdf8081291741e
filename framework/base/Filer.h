// Component streams: the binary form in which a component keeps its properties in a TStream.
//
// A property is its name (a short string) and a typed value. A value starts with its type byte
// (TValueType): integers in the fewest bytes that hold them (little-endian), strings as they are
// (code page 1251) after a one-byte (vaString) or four-byte (vaLString) length, identifiers
// (enumeration values) as short strings, False and True as bare type bytes, sets as identifiers
// ended by an empty one, doubles as eight IEEE bytes, lists (vaList) ended by vaNull, and
// collections (vaCollection) as one list of properties per item, each item opened by vaList and
// closed by vaNull, the whole ended by vaNull.
//
// A component's stream (WriteRootComponent) is the signature "TPF0", its class name and name,
// its properties ended by vaNull, and vaNull for the (absent) owned components.
//
// Which properties a class keeps is its DefineProperties (TPersistent): for each property it
// calls Filer->DefineProperty with the property's name, how to read the value, how to write it,
// and whether there is anything to write. A writer writes the name and the value of each
// property that has data; a reader, reading one name, calls the reading procedure of the
// property so named. A part of an object (a title, a font) keeps its properties under the part's
// name ("Title.Caption") through DefineSubProperties.
//
// Reading raises EReadError: "Invalid stream format" for a stream without the signature or with
// owned components, "Property <name> does not exist" for a name nobody defines, "Invalid
// property value" for a value of another type or a damaged type byte, and "Stream read error"
// for a stream that ends early; a root component's reader puts "Error reading <name>.<property>: "
// before the message.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/Streams.h"

enum TValueType : Byte {
  vaNull,  // end of a list
  vaList,
  vaInt8,
  vaInt16,
  vaInt32,
  vaExtended,  // not written: the program keeps doubles (vaDouble)
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,  // not written
  vaSet,
  vaLString,
  vaNil,
  vaCollection,
  vaSingle,    // not written
  vaCurrency,  // not written
  vaDate,      // not written
  vaWString,   // not written
  vaInt64,
  vaUTF8String,  // not written
  vaDouble
};

class TReader;
class TWriter;
using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;

class TFiler : public TObject {
 public:
  explicit TFiler(TStream& Stream) : FStream(Stream) {}
  TStream& Stream() const { return FStream; }
  // The component whose stream this is (set by the root component's reading and writing).
  TComponent* Root() const { return FRoot; }
  void SetRoot(TComponent* Value) { FRoot = Value; }
  // Writing: the object the written one is compared with (an ancestor's instance), so that only
  // what differs is written; nullptr while a collection's items or a part are written.
  TPersistent* Ancestor() const { return FAncestor; }
  void SetAncestor(TPersistent* Value) { FAncestor = Value; }

  // One property of the object whose DefineProperties runs.
  virtual void DefineProperty(const AnsiString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                              bool HasData) = 0;
  // The properties of Part under "Name." (Part's DefineProperties runs with that prefix); a
  // writer passes over them without HasData.
  void DefineSubProperties(const AnsiString& Name, TPersistent* Part, bool HasData = true);

 protected:
  virtual bool Writing() const = 0;
  // The prefix of the names defined now ("" or "Title." ...).
  const AnsiString& Prefix() const { return FPrefix; }

 private:
  TStream& FStream;
  TComponent* FRoot = nullptr;
  TPersistent* FAncestor = nullptr;
  AnsiString FPrefix;
};

class TWriter : public TFiler {
 public:
  using TFiler::TFiler;
  void DefineProperty(const AnsiString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;

  void WriteValue(TValueType Value);
  // A short string (at most 255 bytes; longer raises EWriteError), without a type byte.
  void WriteStr(const AnsiString& Value);
  void WritePropName(const AnsiString& Name);
  void WriteInteger(Int64 Value);
  void WriteBoolean(bool Value);
  void WriteString(const AnsiString& Value);
  // An identifier: "False", "True", "nil" and "Null" become their own type bytes.
  void WriteIdent(const AnsiString& Value);
  void WriteFloat(double Value);
  void WriteSet(const std::vector<AnsiString>& Members);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  // Each item's properties (its DefineProperties), compared with no ancestor.
  void WriteCollection(TCollection* Value);
  // The properties of Instance that have data, not ended (the caller writes the end).
  void WriteProperties(TPersistent* Instance);
  // Root's stream, its properties compared with Ancestor's (nullptr: none).
  void WriteRootComponent(TComponent* Root, TComponent* Ancestor = nullptr);
  // An enumeration value by its name in Names (EWriteError for a value outside the list).
  void WriteEnum(int Value, std::span<const char* const> Names);

 protected:
  bool Writing() const override { return true; }
};

class TReader : public TFiler {
 public:
  using TFiler::TFiler;
  void DefineProperty(const AnsiString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;

  TValueType ReadValue();
  // The type of the next value without reading it.
  TValueType NextValue();
  // Whether the next byte ends a list. It may be the length of a property's name instead, which
  // is no value type.
  bool EndOfList();
  AnsiString ReadStr();
  Int64 ReadInteger();
  // ReadInteger within int's range.
  int ReadInt();
  bool ReadBoolean();
  AnsiString ReadString();
  AnsiString ReadIdent();
  double ReadFloat();
  std::vector<AnsiString> ReadSet();
  void ReadListBegin();
  void ReadListEnd();
  // Clears the collection and reads its items (one update of the collection). On an error the
  // collection holds what was read so far: a caller that must not show half a collection reads
  // into a collection of its own and assigns it when complete.
  void ReadCollection(TCollection* Value);
  // One property (its name, then the value through the reader the instance defines).
  void ReadProperty(TPersistent* Instance);
  // Properties up to the end of the list (the end is left for the caller).
  void ReadProperties(TPersistent* Instance);
  // Reads a root component's stream into Root; its class name and name are passed over.
  void ReadRootComponent(TComponent* Root);
  // Passes over the next value of any type.
  void SkipValue();
  // An identifier of Names, as its index (EReadError "Invalid property value" for another).
  int ReadEnum(std::span<const char* const> Names);

 protected:
  bool Writing() const override { return false; }

 private:
  void Read(void* Buffer, int Count);
  [[noreturn]] void PropValueError();
  void SkipValue(int Depth);
  AnsiString FPropName;
  bool FFound = false;
};

// Whether two collections hold the same items: their streams are equal byte for byte.
bool CollectionsEqual(TCollection* A, TCollection* B);
