#include "storage/WorkingAppends.h"

#include <cstring>


namespace dbf {

void TWorkingAppends::Begin(std::uint32_t count) {
  FActive = true;
  FFirstKept = FWritten = FCounted = count;
  FKept.clear();
}

void TWorkingAppends::End() {
  FActive = false;
  FFirstKept = FWritten = FCounted = 0;
  FKept.clear();
  FKept.shrink_to_fit();
}

std::uint32_t TWorkingAppends::Records() const {
  return FRecordSize == 0 ? 0 : std::uint32_t(FKept.size() / FRecordSize);
}

std::uint32_t TWorkingAppends::Add(TDbfFile& file, const TLayout& layout, const Byte* record) {
  FRecordSize = std::uint32_t(layout.RecordSize);
  const std::uint32_t n = FFirstKept + Records();
  FKept.insert(FKept.end(), record, record + layout.RecordSize);
  const std::size_t unwritten = std::size_t(n + 1 - FWritten) * FRecordSize;
  if (unwritten >= std::size_t(kWorkingBlockBytes)) {
    try {
      WriteUnwritten(file, layout, false);
    } catch (...) {
      FKept.resize(FKept.size() - FRecordSize);
      throw;
    }
  }
  return n;
}

const Byte* TWorkingAppends::Kept(const TLayout& layout, std::uint32_t n) const {
  if (!FActive || n < FFirstKept || layout.RecordSize <= 0 ||
      std::uint32_t(layout.RecordSize) != FRecordSize || n - FFirstKept >= Records())
    return nullptr;
  return FKept.data() + std::size_t(n - FFirstKept) * FRecordSize;
}

void TWorkingAppends::WriteUnwritten(TDbfFile& file, const TLayout& layout, bool endByte) {
  const std::uint32_t end = FFirstKept + Records();
  const std::size_t from = std::size_t(FWritten - FFirstKept) * FRecordSize;
  const std::int64_t at = layout.DataStart + std::int64_t(FWritten) * layout.RecordSize;
  if (endByte) FKept.push_back(kEndOfFile);
  const int length = int(FKept.size() - from);
  try {
    if (length > 0) file.WriteAt(at, FKept.data() + from, length);
  } catch (...) {
    if (endByte) FKept.pop_back();
    throw;
  }
  if (endByte) FKept.pop_back();
  // The records just written stay kept; those before them are read from the file from now on.
  FKept.erase(FKept.begin(), FKept.begin() + std::ptrdiff_t(from));
  FFirstKept = FWritten;
  FWritten = end;
}

void TWorkingAppends::Finish(TDbfFile& file, const TLayout& layout, const THeader& header) {
  const std::uint32_t end = FFirstKept + Records();
  if (!FActive || end == FCounted) return;  // the file holds them all, counted
  WriteUnwritten(file, layout, true);
  // The records confirmed before the header counts them (a share's client may tell a refused write
  // only later), as an append does; the header last: until it counts the records, no reader takes
  // them for the table's.
  file.Confirm();
  file.WriteHeader(header);
  FCounted = end;
  // The file is read from now on: what is done to its records now (an edit, a delete) is done
  // to the file.
  FKept.clear();
  FFirstKept = FWritten = end;
}

}  // namespace dbf
