// The file and stream forms of TStrings: the text's bytes as they are (code page 1251), lines
// joined and split as TStrings::Text and SetText do.
#include "framework/base/Classes.h"
#include "framework/base/FileRefusal.h"
#include "framework/base/Streams.h"

void TStrings::LoadFromStream(TStream& stream) {
  Int64 size = stream.Size() - stream.Position();
  AnsiString text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<int>(text.size()));
  BeginUpdate();
  try {
    SetText(text);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::SaveToStream(TStream& stream) const {
  AnsiString text = Text();
  stream.WriteBuffer(text.data(), static_cast<int>(text.size()));
}

// The new text goes to a file beside the old one that takes its place only when complete, so a
// failed save never leaves less than there was.
void TStrings::SaveToFile(const AnsiString& fileName) const {
  if (!ReplaceFileContents(fileName, Text())) throw EFCreateError(FileRefusal(fileName));
}
