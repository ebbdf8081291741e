// Byte streams: the abstract TStream, streams over a file handle (THandleStream, TFileStream
// with open and share modes), and streams in memory (TMemoryStream, TStringStream).
//
// Every file access goes through the current file-system service (framework/FileSystem.h), so
// a test double can fail a chosen read, write or open.
#pragma once

#include <string_view>

#include "framework/base/Classes.h"
#include "framework/base/FileSystem.h"
#include "framework/base/System.h"

// Origins of Seek.
enum : Word { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };
enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream : public TObject {
 public:
  // Reads up to `count` bytes; returns how many were read (fewer at the end), or -1 when the
  // underlying file fails (the last error tells why).
  virtual int Read(void* buffer, int count) = 0;
  // Writes `count` bytes; returns how many were written, fewer (or -1) on failure.
  virtual int Write(const void* buffer, int count) = 0;
  // Moves the position; returns the new one (or -1 when a file refuses). A memory stream may be
  // positioned beyond its end: a write there fills the gap with zero bytes.
  virtual Int64 Seek(Int64 offset, int origin) = 0;

  Int64 Position() { return Seek(0, soFromCurrent); }
  void SetPosition(Int64 value) { Seek(value, soFromBeginning); }
  virtual Int64 Size();
  // Cuts or extends the stream; the position is kept but not beyond the new end. The base does
  // nothing (streams without a size).
  virtual void SetSize(Int64 newSize);

  // Read exactly `count` bytes or raise EReadError (ReadFailed).
  void ReadBuffer(void* buffer, int count);
  // Write exactly `count` bytes or raise EWriteError (WriteFailed).
  void WriteBuffer(const void* buffer, int count);
  // Copies `count` bytes from source's position; count 0 copies the whole source from its
  // start. Returns the count copied; a short source raises EReadError.
  Int64 CopyFrom(TStream& source, Int64 count);

 protected:
  // Raise the error of a ReadBuffer that got `got` bytes (-1: the read failed) and of a
  // WriteBuffer that did not write its whole buffer: EReadError "Stream read error" and
  // EWriteError "Stream write error" here; a stream over a named file says what happened to it.
  [[noreturn]] virtual void ReadFailed(int got);
  [[noreturn]] virtual void WriteFailed();
};

// A stream over a handle of the file-system service; the handle stays the caller's.
class THandleStream : public TStream {
 public:
  explicit THandleStream(THandle handle) : FHandle(handle) {}
  THandle Handle() const { return FHandle; }
  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  Int64 Seek(Int64 offset, int origin) override;
  // The file's size; a file that refuses the seeks raises its read error (ReadFailed) rather
  // than give a size that is none, which a reader would take for an empty file.
  Int64 Size() override;
  // Raises EOSError when the file refuses.
  void SetSize(Int64 newSize) override;

 protected:
  // The file's name in the errors of reads, writes and SetSize; empty for a bare handle, whose
  // errors are the base's (and RaiseLastOSError's).
  virtual AnsiString NameForMessages() const { return AnsiString(); }
  // A named file's errors say in the operator's words what happened to it
  // (framework/base/FileRefusal.h): it is held by another program, the disk has no room, ... A
  // read that ends before the buffer is full says the file is shorter than it should be.
  [[noreturn]] void ReadFailed(int got) override;
  [[noreturn]] void WriteFailed() override;
  THandle FHandle;
};

// A named file. `mode` is fmCreate (create or truncate; held exclusively unless share bits are
// given) or an fmOpen* access combined with an fmShare* sharing; see framework/FileSystem.h
// for how sharing is emulated. A file that cannot be opened raises EFOpenError, one that cannot
// be created EFCreateError, each with the operator's words for what happened to the file
// (FileRefusal: "Файл '<name>' не найден.", ...; GetLastError() still tells the code, e.g.
// ERROR_SHARING_VIOLATION or ERROR_ACCESS_DENIED); so do its failed reads, writes and SetSize.
// The destructor closes the file, which releases its share claim and every byte-range lock it
// holds.
class TFileStream : public THandleStream {
 public:
  TFileStream(const AnsiString& fileName, Word mode);
  ~TFileStream() override;
  const AnsiString& FileName() const { return FFileName; }

 protected:
  AnsiString NameForMessages() const override { return FFileName; }

 private:
  AnsiString FFileName;
};

// Byte-range locks and the share question on a file stream.
bool LockFile(THandleStream& stream, Int64 offset, Int64 length);
bool UnlockFile(THandleStream& stream, Int64 offset, Int64 length);
bool FileHeldByOthers(THandleStream& stream);

// Bytes in memory. Memory() stays valid until the next write, SetSize or SetCapacity.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  Int64 Seek(Int64 offset, int origin) override;
  Int64 Size() override { return FSize; }
  void SetSize(Int64 newSize) override;

  void* Memory() const { return FMemory; }
  Int64 Capacity() const { return FCapacity; }
  void SetCapacity(Int64 newCapacity);
  void Clear();

  // The whole of the source (from its start) replaces the content; the position goes to 0.
  void LoadFromStream(TStream& source);
  void LoadFromFile(const AnsiString& fileName);
  // Writes the whole content (whatever the position).
  void SaveToStream(TStream& dest) const;
  // Replaces the file with the whole content in one step; EFCreateError, with the operator's
  // words for what happened to the file, when it cannot, and the file stays as it was.
  void SaveToFile(const AnsiString& fileName) const;

 protected:
  // Returns a block of at least `newCapacity` bytes holding the current content (and may round
  // `newCapacity` up); 0 frees the block and returns nullptr. The default rounds up to a multiple
  // of 8 KB. Blocks are managed with std::realloc/std::free (the destructor frees with
  // std::free), and a failure raises EStreamError "Out of memory while expanding memory stream".
  virtual void* Realloc(Int64& newCapacity);
  void SetPointer(void* memory, Int64 size);

 private:
  void* FMemory = nullptr;
  Int64 FSize = 0;
  Int64 FPosition = 0;
  Int64 FCapacity = 0;
};

// A stream over an AnsiString.
class TStringStream : public TStream {
 public:
  explicit TStringStream(AnsiString data = AnsiString()) : FDataString(std::move(data)) {}
  const AnsiString& DataString() const { return FDataString; }
  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  Int64 Seek(Int64 offset, int origin) override;
  Int64 Size() override { return static_cast<Int64>(FDataString.size()); }
  void SetSize(Int64 newSize) override;
  // Up to `count` bytes from the position.
  AnsiString ReadString(int count);
  void WriteString(std::string_view s);

 private:
  AnsiString FDataString;
  Int64 FPosition = 0;
};
