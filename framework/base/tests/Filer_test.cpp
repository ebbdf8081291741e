// Component streams: values of every kind come back as written, a component's properties and
// its collections survive a round trip, only what has data is written, and a damaged or cut
// stream raises EReadError (never a crash or a value made up).
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "framework/base/Filer.h"

namespace {

// A collection item with a name and a number.
class TItem : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  // Written only when non-empty, so the second item in Filled, which never sets it, writes no
  // Caption.
  AnsiString Caption;
  int Number = 0;
  // Written only when true; tests set it to put the long property name into an item's stream.
  bool Long = false;
  // Each property is registered with a reader, a writer and a flag that says whether it has data;
  // a false flag keeps the property out of the stream entirely.
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Caption", [this](TReader* r) { Caption = r->ReadString(); },
        [this](TWriter* w) { w->WriteString(Caption); }, !Caption.empty());
    // A name whose length, read as a byte, is no value type.
    Filer->DefineProperty(
        "DropDownSpecRow.ShowIfNotInKeyList", [this](TReader* r) { Long = r->ReadBoolean(); },
        [this](TWriter* w) { w->WriteBoolean(Long); }, Long);
    // Written with the 64-bit WriteInteger but read with ReadInt, which raises EReadError for a
    // stored value beyond int's range, as the integer test shows with 2^40.
    Filer->DefineProperty(
        "Number", [this](TReader* r) { Number = r->ReadInt(); }, [this](TWriter* w) { w->WriteInteger(Number); },
        Number != 0);
  }
};

// A part kept under its owner's property name.
class TPart : public TPersistent {
 public:
  // Always written inside the part, but TThing writes the part only when Ratio is nonzero.
  double Ratio = 0;
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Ratio", [this](TReader* r) { Ratio = r->ReadFloat(); }, [this](TWriter* w) { w->WriteFloat(Ratio); }, true);
  }
};

// Kind is written as its name from this table, so Kind 2 puts "kAll" into the stream; a name not
// in the table is refused as an invalid property value.
const char* const kKinds[] = {"kNone", "kSome", "kAll"};

class TThing : public TComponent {
 public:
  // Items gets TItem as its item class; the tests rely on this when they cast the results of Add()
  // and Items() to TItem*.
  explicit TThing(TComponent* owner = nullptr) : TComponent(owner), Items(ItemClassOf<TItem>()) {}
  // Read with ReadInteger rather than ReadInt, so values beyond 32 bits such as -5000000000 come
  // back whole.
  Int64 Big = 0;
  bool Flag = false;
  AnsiString Text;
  int Kind = 0;
  std::vector<AnsiString> Members;
  TPart Part;
  TCollection Items;
  // Counts Loaded calls; the round trip expects exactly one after ReadRootComponent.
  int Loads = 0;
  // Big, Flag and Text always count as having data; the remaining properties are written only when
  // non-default, which OnlyPropertiesWithDataAreWritten checks.
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Big", [this](TReader* r) { Big = r->ReadInteger(); }, [this](TWriter* w) { w->WriteInteger(Big); }, true);
    Filer->DefineProperty(
        "Flag", [this](TReader* r) { Flag = r->ReadBoolean(); }, [this](TWriter* w) { w->WriteBoolean(Flag); },
        true);
    Filer->DefineProperty(
        "Text", [this](TReader* r) { Text = r->ReadString(); }, [this](TWriter* w) { w->WriteString(Text); },
        true);
    Filer->DefineProperty(
        "Kind", [this](TReader* r) { Kind = r->ReadEnum(kKinds); }, [this](TWriter* w) { w->WriteEnum(Kind, kKinds); },
        Kind != 0);
    Filer->DefineProperty(
        "Members", [this](TReader* r) { Members = r->ReadSet(); }, [this](TWriter* w) { w->WriteSet(Members); },
        !Members.empty());
    // The part's own properties are stored under this name with a dot, so Ratio appears in the
    // stream as "Part.Ratio".
    Filer->DefineSubProperties("Part", &Part, Part.Ratio != 0);
    Filer->DefineProperty(
        "Items", [this](TReader* r) { r->ReadCollection(&Items); },
        [this](TWriter* w) { w->WriteCollection(&Items); }, Items.Count() > 0);
  }

 protected:
  // The base class runs first, then the count goes up.
  void Loaded() override {
    TComponent::Loaded();
    ++Loads;
  }
};

// Copies the whole content whatever the position, so find() can search the written bytes for
// property names.
AnsiString Bytes(TMemoryStream& s) { return AnsiString(static_cast<const char*>(s.Memory()), s.Size()); }

// Gives every property of TThing a value that is written: Big needs the 9-byte integer form, Kind
// 2 is written as "kAll", and the two items differ in which of their properties have data.
TThing* Filled(TThing& t) {
  t.SetName("Thing1");
  t.Big = -5000000000LL;
  t.Flag = true;
  t.Text = AnsiString(300, 'x') + "\xC0\xFF";  // longer than a short string, code page 1251 bytes
  t.Kind = 2;
  t.Members = {"mA", "mC"};
  t.Part.Ratio = 0.125;
  // 70000 is beyond 16 bits, so the item's number takes the 4-byte form.
  auto* a = static_cast<TItem*>(t.Items.Add());
  a->Caption = "first";
  a->Number = 70000;
  // This item keeps an empty Caption and Long false, so only its Number is written.
  static_cast<TItem*>(t.Items.Add())->Number = -1;
  return &t;
}

// Each value goes to a fresh stream; the size is one type byte plus 1, 2, 4 or 8 bytes. Example:
// 128 is just outside -128..127 and takes 3 bytes, -32769 takes 5, and int32 max + 1 takes 9.
TEST(Filer, IntegersTakeTheFewestBytesAndComeBackWithTheirSign) {
  for (Int64 v : {Int64(0), Int64(127), Int64(-128), Int64(128), Int64(-129), Int64(32767), Int64(-32769),
                  Int64(std::numeric_limits<std::int32_t>::min()), Int64(std::numeric_limits<std::int32_t>::max()) + 1,
                  std::numeric_limits<Int64>::min()}) {
    TMemoryStream s;
    TWriter(s).WriteInteger(v);
    s.SetPosition(0);
    TReader r(s);
    EXPECT_EQ(r.ReadInteger(), v);
    const Int64 expectedSize = v >= -128 && v <= 127 ? 2 : v >= -32768 && v <= 32767 ? 3
                               : v >= std::numeric_limits<std::int32_t>::min() &&
                                       v <= std::numeric_limits<std::int32_t>::max()
                                   ? 5
                                   : 9;
    EXPECT_EQ(s.Size(), expectedSize) << v;
  }
  TMemoryStream s;
  // 2^40 is stored in the 9-byte form, which ReadInt must refuse.
  TWriter(s).WriteInteger(Int64(1) << 40);
  s.SetPosition(0);
  EXPECT_THROW(TReader(s).ReadInt(), EReadError) << "beyond int's range";
}

TEST(Filer, AComponentAndItsCollectionSurviveARoundTrip) {
  TThing source;
  Filled(source);
  TMemoryStream s;
  TWriter(s).WriteRootComponent(&source);
  // The stream opens with this signature; a different one is refused as an invalid stream format.
  ASSERT_EQ(std::memcmp(s.Memory(), "TPF0", 4), 0);

  TThing copy;
  copy.Items.Add();  // what was there goes: the collection is read afresh
  s.SetPosition(0);
  TReader(s).ReadRootComponent(&copy);
  EXPECT_EQ(copy.Big, source.Big);
  EXPECT_TRUE(copy.Flag);
  EXPECT_EQ(copy.Text, source.Text);
  EXPECT_EQ(copy.Kind, 2);
  EXPECT_EQ(copy.Members, source.Members);
  EXPECT_EQ(copy.Part.Ratio, 0.125);
  ASSERT_EQ(copy.Items.Count(), 2);
  EXPECT_EQ(static_cast<TItem*>(copy.Items.Items(0))->Caption, "first");
  EXPECT_EQ(static_cast<TItem*>(copy.Items.Items(0))->Number, 70000);
  EXPECT_EQ(static_cast<TItem*>(copy.Items.Items(1))->Number, -1);
  // Loaded runs for the root, so a second call would show that loading was finished twice.
  EXPECT_EQ(copy.Loads, 1) << "the component is told once that it was loaded";
  EXPECT_EQ(s.Position(), s.Size()) << "the whole stream is read";
  // Comparing item by item, a change to one item's Number is enough to make the collections
  // differ.
  EXPECT_TRUE(CollectionsEqual(&copy.Items, &source.Items));
  static_cast<TItem*>(copy.Items.Items(1))->Number = 2;
  EXPECT_FALSE(CollectionsEqual(&copy.Items, &source.Items));
}

// A list ends at a zero byte only: a long name that follows a value in an item or at the
// component's level is read as the next property.
TEST(Filer, NamesLongerThanAnyValueTypeNumberAreRead) {
  TThing source;
  Filled(source);
  // Both items now write the long name; the first also writes Number after it, which must still be
  // read.
  static_cast<TItem*>(source.Items.Items(0))->Long = true;
  static_cast<TItem*>(source.Items.Items(1))->Long = true;
  TMemoryStream s;
  TWriter(s).WriteRootComponent(&source);
  TThing copy;
  s.SetPosition(0);
  TReader(s).ReadRootComponent(&copy);
  ASSERT_EQ(copy.Items.Count(), 2);
  EXPECT_TRUE(static_cast<TItem*>(copy.Items.Items(0))->Long);
  EXPECT_EQ(static_cast<TItem*>(copy.Items.Items(0))->Number, 70000) << "read after the long name";
  EXPECT_TRUE(static_cast<TItem*>(copy.Items.Items(1))->Long);
}

TEST(Filer, OnlyPropertiesWithDataAreWritten) {
  // A default TThing: only Big, Flag and Text have data, so only they appear.
  TThing bare;
  TMemoryStream s;
  TWriter w(s);
  w.WriteProperties(&bare);
  const AnsiString written = Bytes(s);
  EXPECT_NE(written.find("Big"), AnsiString::npos);
  // "Part." with the dot matches only a sub-property name.
  for (const char* absent : {"Kind", "Members", "Part.", "Items"})
    EXPECT_EQ(written.find(absent), AnsiString::npos) << absent;
  TThing part;
  part.Part.Ratio = 2;
  TMemoryStream p;
  TWriter(p).WriteProperties(&part);
  EXPECT_NE(Bytes(p).find("Part.Ratio"), AnsiString::npos) << "a part's properties under its name";
}

// Every prefix shorter than the whole stream, the empty one included, must raise EReadError; the
// full length is left out because it reads correctly.
TEST(Filer, EveryCutOfAStreamRaisesAReadError) {
  TThing source;
  Filled(source);
  TMemoryStream whole;
  TWriter(whole).WriteRootComponent(&source);
  const AnsiString bytes = Bytes(whole);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int>(cut));
    s.SetPosition(0);
    TThing copy;
    EXPECT_THROW(TReader(s).ReadRootComponent(&copy), EReadError) << "cut at " << cut;
  }
}

// Each case damages a copy of a good stream at a spot found by name and checks the exact message;
// property errors carry the component name and property path before the reason.
TEST(Filer, DamagedStreamsAreRefusedWithTheirReason) {
  TThing source;
  Filled(source);
  TMemoryStream whole;
  TWriter(whole).WriteRootComponent(&source);
  const AnsiString bytes = Bytes(whole);
  // Returns the error message, or "read" when no error is raised, so an unexpected success shows
  // up as a mismatch.
  auto read = [](const AnsiString& data) -> AnsiString {
    TMemoryStream s;
    s.WriteBuffer(data.data(), static_cast<int>(data.size()));
    s.SetPosition(0);
    TThing copy;
    try {
      TReader(s).ReadRootComponent(&copy);
    } catch (const EReadError& e) {
      return e.Message();
    }
    return "read";
  };
  EXPECT_EQ(read("XPF0" + bytes.substr(4)), "Invalid stream format");

  AnsiString renamed = bytes;
  // Same length as the real name, so only the name changes and the error names the unknown
  // property.
  renamed.replace(renamed.find("Flag"), 4, "Flog");
  EXPECT_EQ(read(renamed), "Error reading Thing1.Flog: Property Flog does not exist");

  // The boolean's type byte made an integer's: the value is not of the property's kind.
  AnsiString retyped = bytes;
  // The byte just past the name holds the value's type; only the first 25 characters, the prefix
  // with the property path, are compared.
  retyped[retyped.find("Flag") + 4] = vaInt8;
  EXPECT_EQ(read(retyped).substr(0, 25), "Error reading Thing1.Flag");

  // A long string claiming more bytes than the stream holds is refused before it is allocated.
  AnsiString longer = bytes;
  const std::size_t text = longer.find("Text") + 4;
  ASSERT_EQ(longer[text], static_cast<char>(vaLString));
  // Raises the claimed string length beyond what the stream holds.
  longer[text + 4] = '\x7f';
  EXPECT_EQ(read(longer), "Error reading Thing1.Text: Stream read error");

  AnsiString badType = bytes;
  // The byte after the three-letter name is Big's type byte, and 200 is no value type.
  badType[badType.find("Big") + 3] = static_cast<char>(200);
  EXPECT_EQ(read(badType), "Error reading Thing1.Big: Invalid property value");

  AnsiString unknownKind = bytes;
  // Same length as "kAll" but not in kKinds.
  unknownKind.replace(unknownKind.find("kAll"), 4, "kOne");
  EXPECT_EQ(read(unknownKind), "Error reading Thing1.Kind: Invalid property value");
}

// Five values of different kinds are skipped; reading 9 afterwards proves each skip consumed
// exactly its own value.
TEST(Filer, SkipValuePassesOverEveryKindAndRefusesEndlessNesting) {
  TThing source;
  Filled(source);
  TMemoryStream s;
  TWriter w(s);
  w.WriteCollection(&source.Items);
  w.WriteSet(source.Members);
  w.WriteFloat(1.5);
  w.WriteIdent("True");
  w.WriteString(source.Text);
  w.WriteInteger(9);
  s.SetPosition(0);
  TReader r(s);
  for (int i = 0; i < 5; ++i) r.SkipValue();
  EXPECT_EQ(r.ReadInteger(), 9);

  TMemoryStream deep;
  // A thousand opened lists with no ends; SkipValue must raise EReadError for this nesting.
  for (int i = 0; i < 1000; ++i) TWriter(deep).WriteListBegin();
  deep.SetPosition(0);
  EXPECT_THROW(TReader(deep).SkipValue(), EReadError);
}

}  // namespace
