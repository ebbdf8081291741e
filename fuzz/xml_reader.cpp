// The XML pull reader over a document in memory: every node, and the entity decoding of every
// attribute value and text.
#include "fuzz/FuzzSupport.h"

#include "exchange/XXml.h"
#include "framework/base/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TXmlReader reader;
  try {
    reader.Open(new TStringStream(AnsiString(fuzz::Text(data, size))), true);
    std::size_t nodes = 0;
    for (;;) {
      const TXmlNodeKind kind = reader.Read();
      if (kind == xnkEof) break;
      // Every node consumes input: more nodes than bytes (the three nodes an empty element
      // makes per "<a/>" aside) would be a loop.
      FUZZ_CHECK(++nodes <= 3 * size + 3);
      FUZZ_CHECK(reader.Depth() >= 0);
      if (kind == xnkAttribute || kind == xnkText) {
        try {
          (void)DecodeXmlText(reader.Value());
        } catch (const Exception&) {
        }
      }
    }
    FUZZ_CHECK(reader.Read() == xnkEof);
  } catch (const Exception&) {
  }
  return 0;
}
