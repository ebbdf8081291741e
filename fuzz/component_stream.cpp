// Component streams: the input read as a component's stream into a component that keeps
// numbers, texts, a set, a part and a collection. What reads without an error is written again,
// and that stream reads back into the same values and writes the same bytes.
#include "fuzz/FuzzSupport.h"

#include <cstring>

#include "framework/base/Filer.h"

namespace {

// A collection item whose two properties are defined with a last argument that is false for the
// defaults (empty caption, zero number). A property missing from the stream keeps its default, so
// the rewritten stream still reads back into equal items.
class TItem : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  AnsiString Caption;
  Int64 Number = 0;
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Caption", [this](TReader* r) { Caption = r->ReadString(); },
        [this](TWriter* w) { w->WriteString(Caption); }, !Caption.empty());
    Filer->DefineProperty(
        "Number", [this](TReader* r) { Number = r->ReadInteger(); },
        [this](TWriter* w) { w->WriteInteger(Number); }, Number != 0);
  }
};

class TPart : public TPersistent {
 public:
  double Ratio = 0;
  bool Flag = false;
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Ratio", [this](TReader* r) { Ratio = r->ReadFloat(); }, [this](TWriter* w) { w->WriteFloat(Ratio); }, true);
    Filer->DefineProperty(
        "Flag", [this](TReader* r) { Flag = r->ReadBoolean(); }, [this](TWriter* w) { w->WriteBoolean(Flag); },
        true);
  }
};

// Kind is read and written through this list of names, not as a bare number.
const char* const kKinds[] = {"kNone", "kSome", "kAll"};

// The root component has no owner. Items is built for TItem, so the collection that is read holds
// items of that class.
class TThing : public TComponent {
 public:
  TThing() : TComponent(nullptr), Items(ItemClassOf<TItem>()) {}
  int Small = 0;
  AnsiString Text;
  int Kind = 0;
  std::vector<AnsiString> Members;
  TPart Part;
  TCollection Items;
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Small", [this](TReader* r) { Small = r->ReadInt(); }, [this](TWriter* w) { w->WriteInteger(Small); }, true);
    Filer->DefineProperty(
        "Text", [this](TReader* r) { Text = r->ReadString(); }, [this](TWriter* w) { w->WriteString(Text); },
        true);
    Filer->DefineProperty(
        "Kind", [this](TReader* r) { Kind = r->ReadEnum(kKinds); }, [this](TWriter* w) { w->WriteEnum(Kind, kKinds); },
        true);
    Filer->DefineProperty(
        "Members", [this](TReader* r) { Members = r->ReadSet(); }, [this](TWriter* w) { w->WriteSet(Members); },
        true);
    // Ratio and Flag are defined under Part and are always given true, so both go into every
    // written stream.
    Filer->DefineSubProperties("Part", &Part);
    Filer->DefineProperty(
        "Items", [this](TReader* r) { r->ReadCollection(&Items); },
        [this](TWriter* w) { w->WriteCollection(&Items); }, true);
  }
};

// Turns the written stream into a string, so that two writings can be compared byte for byte.
AnsiString Written(TThing& t) {
  TMemoryStream s;
  TWriter(s).WriteRootComponent(&t);
  return AnsiString(static_cast<const char*>(s.Memory()), s.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream input;
  // An empty input writes nothing, and the reader is then handed an empty stream.
  if (size) input.WriteBuffer(data, static_cast<int>(size));
  // Reading starts at the first byte, not at the end where writing left the position.
  input.SetPosition(0);
  TThing first;
  try {
    TReader(input).ReadRootComponent(&first);
  } catch (const Exception&) {
    return 0;
  }
  // Names longer than a short string cannot come from a stream, so writing cannot fail.
  const AnsiString once = Written(first);
  TMemoryStream again;
  again.WriteBuffer(once.data(), static_cast<int>(once.size()));
  again.SetPosition(0);
  TThing second;
  // This read has no catch. A stream that TWriter wrote must read back, so any error here stops
  // the run.
  TReader(again).ReadRootComponent(&second);
  FUZZ_CHECK(second.Small == first.Small && second.Text == first.Text && second.Kind == first.Kind);
  // Items are compared only by count here. Their captions and numbers are covered by the byte
  // check below.
  FUZZ_CHECK(second.Members == first.Members && second.Items.Count() == first.Items.Count());
  // Compared by bytes because NaN never equals itself under ==. The byte comparison also tells 0.0
  // from -0.0.
  FUZZ_CHECK(std::memcmp(&second.Part.Ratio, &first.Part.Ratio, sizeof(double)) == 0);
  // Catches whatever the field checks miss, such as Flag and the item values.
  FUZZ_CHECK(Written(second) == once);
  return 0;
}
