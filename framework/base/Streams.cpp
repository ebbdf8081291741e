/*
 * TStream builds exact-count ReadBuffer, WriteBuffer and CopyFrom on the virtual Read, Write and
 * Seek, and passes any shortfall to the virtual ReadFailed or WriteFailed, which never return.
 * THandleStream forwards to the file-system calls and, when NameForMessages is not empty
 * (TFileStream gives its file name), raises errors that name the file. TMemoryStream keeps a
 * realloc'd block with separate size, capacity and position. TStringStream keeps its bytes in an
 * AnsiString and never lets the position pass the end.
 */
#include "framework/base/Streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"

// ---- TStream ---------------------------------------------------------------------------------------
Int64 TStream::Size() {
  // Three seeks: remember the position, take the end's offset as the size, then go back. A failed
  // seek's -1 is not checked here, unlike in THandleStream::Size.
  Int64 position = Seek(0, soFromCurrent);
  Int64 size = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return size;
}

void TStream::SetSize(Int64) {}

void TStream::ReadBuffer(void* buffer, int count) {
  if (count == 0) return;
  const int got = Read(buffer, count);
  // got is short at the end of the data, or -1 on failure; ReadFailed never returns, so a caller
  // gets either the whole count or an exception.
  if (got != count) ReadFailed(got);
}

void TStream::WriteBuffer(const void* buffer, int count) {
  if (count != 0 && Write(buffer, count) != count) WriteFailed();
}

void TStream::ReadFailed(int) { throw EReadError("Stream read error"); }

void TStream::WriteFailed() { throw EWriteError("Stream write error"); }

Int64 TStream::CopyFrom(TStream& source, Int64 count) {
  // Count 0 rewinds the source and copies all of it: a 100,000-byte source gets a 65,536-byte
  // buffer, is copied in passes of 65,536 and 34,464 bytes, and the call returns 100,000.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EReadError("Stream read error");
  Int64 result = count;
  // The buffer is the smaller of the count and 64 KB, so a 10-byte copy allocates only 10 bytes.
  std::vector<char> buffer(static_cast<std::size_t>(std::min<Int64>(count, 64 * 1024)));
  while (count > 0) {
    int n = static_cast<int>(std::min<Int64>(count, static_cast<Int64>(buffer.size())));
    // A source that ends early raises through its own ReadBuffer before that chunk is written.
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    count -= n;
  }
  return result;
}

// ---- THandleStream / TFileStream ---------------------------------------------------------------------
int THandleStream::Read(void* buffer, int count) { return FileRead(FHandle, buffer, count); }

int THandleStream::Write(const void* buffer, int count) { return FileWrite(FHandle, buffer, count); }

Int64 THandleStream::Seek(Int64 offset, int origin) { return FileSeek(FHandle, offset, origin); }

Int64 THandleStream::Size() {
  const Int64 position = Seek(0, soFromCurrent);
  // Each seek is checked: a failed first seek skips the second, and a position that cannot be
  // restored also counts as a failure raised as ReadFailed(-1).
  const Int64 size = position < 0 ? -1 : Seek(0, soFromEnd);
  if (size < 0 || Seek(position, soFromBeginning) != position) ReadFailed(-1);
  return size;
}

void THandleStream::SetSize(Int64 newSize) {
  Int64 position = Seek(0, soFromCurrent);
  if (!FileSystem().SetSize(FHandle, newSize)) {
    const AnsiString name = NameForMessages();
    // A bare handle raises the last system error; a named file raises its refusal in the
    // operator's words instead.
    if (name.empty()) RaiseLastOSError();
    RaiseFileRefusal(name);
  }
  // The position moves back only when the file was cut below it; a grown file keeps the old
  // position.
  if (position > newSize) Seek(newSize, soFromBeginning);
}

void THandleStream::ReadFailed(int got) {
  const AnsiString name = NameForMessages();
  // For a bare handle the base raises its generic error and never returns, so the lines below run
  // only for a named file.
  if (name.empty()) TStream::ReadFailed(got);
  // -1 means the read itself failed, so the refusal says why; a non-negative short count means the
  // file ended early.
  if (got < 0) throw EReadError(FileRefusal(name));
  throw EReadError(
      Format("Файл '%s' короче, чем должен быть: он повреждён или его ещё пишет другая программа."_a, name));
}

void THandleStream::WriteFailed() {
  const AnsiString name = NameForMessages();
  if (name.empty()) TStream::WriteFailed();
  throw EWriteError(FileRefusal(name));
}

static THandle OpenOrCreate(const AnsiString& fileName, Word mode) {
  // The whole fmCreate bit pattern must be present, not just some of its bits.
  if ((mode & fmCreate) == fmCreate) {
    // The share bits are the 0xF0 part of the mode; with none given, a created file is held
    // exclusively.
    Word share = mode & 0xF0;
    THandle h = FileCreate(fileName, share ? share : static_cast<Word>(fmShareExclusive));
    if (h == INVALID_HANDLE_VALUE) {
      // A file that cannot be made for want of its folder: the folder is what is missing.
      const DWORD code = GetLastError();
      throw EFCreateError(FileRefusal(fileName, code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code));
    }
    return h;
  }
  THandle h = FileOpen(fileName, mode);
  if (h == INVALID_HANDLE_VALUE) throw EFOpenError(FileRefusal(fileName));
  return h;
}

// A failed open throws inside OpenOrCreate before the stream is built, so no destructor runs for
// it.
TFileStream::TFileStream(const AnsiString& fileName, Word mode)
    : THandleStream(OpenOrCreate(fileName, mode)), FFileName(fileName) {}

TFileStream::~TFileStream() {
  if (FHandle != INVALID_HANDLE_VALUE) FileClose(FHandle);
}

bool LockFile(THandleStream& stream, Int64 offset, Int64 length) {
  return LockFile(stream.Handle(), offset, length);
}

bool UnlockFile(THandleStream& stream, Int64 offset, Int64 length) {
  return UnlockFile(stream.Handle(), offset, length);
}

bool FileHeldByOthers(THandleStream& stream) { return FileHeldByOthers(stream.Handle()); }

// ---- TMemoryStream ---------------------------------------------------------------------------------
TMemoryStream::~TMemoryStream() { std::free(FMemory); }

void* TMemoryStream::Realloc(Int64& newCapacity) {
  constexpr Int64 kGranule = 8192;
  // Rounds up to a multiple of 8192 unless the request equals the current size: 10,000 becomes
  // 16,384, while SetCapacity(FSize) keeps the exact size. The mask works because 8192 is a power
  // of two, and the rounded value reaches the caller through the reference.
  if (newCapacity > 0 && newCapacity != FSize) newCapacity = (newCapacity + kGranule - 1) & ~(kGranule - 1);
  if (newCapacity == FCapacity) return FMemory;
  if (newCapacity == 0) {
    std::free(FMemory);
    return nullptr;
  }
  void* block = std::realloc(FMemory, static_cast<std::size_t>(newCapacity));
  // realloc leaves the old block in place on failure, and SetCapacity has not yet replaced
  // FMemory, so the stream keeps its content.
  if (!block) throw EStreamError("Out of memory while expanding memory stream");
  return block;
}

void TMemoryStream::SetPointer(void* memory, Int64 size) {
  FMemory = memory;
  FSize = size;
}

void TMemoryStream::SetCapacity(Int64 newCapacity) {
  if (newCapacity < 0) newCapacity = 0;
  if (newCapacity < FSize) FSize = newCapacity;
  FMemory = Realloc(newCapacity);
  // FCapacity takes the value that Realloc may have rounded up.
  FCapacity = newCapacity;
}

void TMemoryStream::SetSize(Int64 newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  Int64 old = FSize;
  if (newSize > FCapacity) SetCapacity(newSize);
  // Only the grown part is zeroed: going from size 3 to 10 zeroes bytes 3 to 9, and bytes 0 to 2
  // stay.
  if (newSize > old)
    std::memset(static_cast<char*>(FMemory) + old, 0, static_cast<std::size_t>(newSize - old));
  FSize = newSize;
  if (FPosition > newSize) FPosition = newSize;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  FSize = 0;
  FPosition = 0;
}

int TMemoryStream::Read(void* buffer, int count) {
  // A position at or past the end reads nothing and returns 0, not -1.
  if (count <= 0 || FPosition >= FSize) return 0;
  Int64 n = std::min<Int64>(count, FSize - FPosition);
  std::memcpy(buffer, static_cast<char*>(FMemory) + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return static_cast<int>(n);
}

int TMemoryStream::Write(const void* buffer, int count) {
  if (count <= 0) return 0;
  Int64 end = FPosition + count;
  if (end > FSize) {
    Int64 old = FSize;
    // Capacity grows to the write's end, rounded by Realloc: writing 100 bytes into an empty
    // stream gives capacity 8192 and size 100.
    if (end > FCapacity) SetCapacity(end);
    // A write past the end fills the gap with zero bytes.
    if (FPosition > old)
      std::memset(static_cast<char*>(FMemory) + old, 0, static_cast<std::size_t>(FPosition - old));
    FSize = end;
  }
  std::memcpy(static_cast<char*>(FMemory) + FPosition, buffer, static_cast<std::size_t>(count));
  FPosition = end;
  return count;
}

Int64 TMemoryStream::Seek(Int64 offset, int origin) {
  // Any origin other than beginning or current counts from the end. The result is clamped at 0 but
  // not at the size, so a later write can leave a zero-filled gap.
  Int64 base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? FPosition : FSize;
  FPosition = std::max<Int64>(0, base + offset);
  return FPosition;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  Int64 size = source.Size();
  // SetSize comes first so the block is big enough for the single ReadBuffer; its zero fill is
  // then overwritten.
  SetSize(size);
  if (size > 0) source.ReadBuffer(FMemory, static_cast<int>(size));
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
  // The file is opened for reading while others are denied writes, and it is closed when file
  // leaves scope, even if the read throws.
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  // The position is ignored and left unchanged; only the destination's position advances.
  if (FSize > 0) dest.WriteBuffer(FMemory, static_cast<int>(FSize));
}

void TMemoryStream::SaveToFile(const AnsiString& fileName) const {
  // The bytes go to a new file beside the old one, which takes its name only when whole: a
  // failed or interrupted save leaves the old file as it was.
  if (!ReplaceFileContents(fileName, std::string_view(static_cast<const char*>(FMemory), std::size_t(FSize))))
    throw EFCreateError(FileRefusal(fileName));
}

// ---- TStringStream ---------------------------------------------------------------------------------
int TStringStream::Read(void* buffer, int count) {
  Int64 size = Size();
  if (count <= 0 || FPosition >= size) return 0;
  Int64 n = std::min<Int64>(count, size - FPosition);
  std::memcpy(buffer, FDataString.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return static_cast<int>(n);
}

int TStringStream::Write(const void* buffer, int count) {
  if (count <= 0) return 0;
  auto pos = static_cast<std::size_t>(FPosition);
  // Growth fills with zero bytes. Seek and SetSize keep the position within the string, so a write
  // here only overwrites or appends.
  if (pos + static_cast<std::size_t>(count) > FDataString.size()) FDataString.resize(pos + count, '\0');
  std::memcpy(FDataString.data() + pos, buffer, static_cast<std::size_t>(count));
  FPosition += count;
  return count;
}

Int64 TStringStream::Seek(Int64 offset, int origin) {
  Int64 base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? FPosition : Size();
  // Unlike TMemoryStream, the position is clamped to [0, size]: Seek(10, soFromBeginning) on a
  // 4-byte string gives 4.
  FPosition = std::clamp<Int64>(base + offset, 0, Size());
  return FPosition;
}

void TStringStream::SetSize(Int64 newSize) {
  FDataString.resize(static_cast<std::size_t>(std::max<Int64>(0, newSize)), '\0');
  if (FPosition > newSize) FPosition = std::max<Int64>(0, newSize);
}

AnsiString TStringStream::ReadString(int count) {
  Int64 size = Size();
  // The count is clamped to what remains, so a negative count gives an empty string and a large
  // one stops at the end.
  Int64 n = std::clamp<Int64>(count, 0, size - FPosition);
  AnsiString s = FDataString.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(n));
  FPosition += n;
  return s;
}

// Writes at the position, overwriting existing bytes before extending the string.
void TStringStream::WriteString(std::string_view s) { Write(s.data(), static_cast<int>(s.size())); }
