#include "storage/DbfFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include <sys/mman.h>

#include "framework/base/Format.h"

namespace dbf {

namespace {

[[noreturn]] void RaiseOpenError(const AnsiString& path) {
  if (GetLastError() == ERROR_ACCESS_DENIED)
    throw Exception(Format("Недостаточно прав на файл \"%s\""_sv, path));
  RaiseLastOSError();
}

[[noreturn]] void RaiseWriteError(const AnsiString& path) {
  throw EWriteError("Cannot write table file " + path + ": " + SysErrorMessage(GetLastError()));
}

// Writes through a buffer so that a copy of many small records makes few system calls.
class TBufferedWriter {
 public:
  TBufferedWriter(THandle h, const AnsiString& path) : FHandle(h), FPath(path) {}
  void Put(const void* data, std::size_t n) {
    FBuffer.append(static_cast<const char*>(data), n);
    if (FBuffer.size() >= 1 << 16) Flush();
  }
  void Flush() {
    if (FBuffer.empty()) return;
    if (FileWrite(FHandle, FBuffer.data(), int(FBuffer.size())) != int(FBuffer.size()))
      RaiseWriteError(FPath);
    FBuffer.clear();
  }

 private:
  THandle FHandle;
  const AnsiString& FPath;
  std::string FBuffer;
};

// A file being written beside its target: removed again unless Commit put it in place.
class TNewFile {
 public:
  explicit TNewFile(AnsiString path) : FPath(std::move(path)) {
    FHandle = FileCreate(FPath, fmShareExclusive);
    if (FHandle == INVALID_HANDLE_VALUE) RaiseOpenError(FPath);
  }
  ~TNewFile() {
    if (FHandle != INVALID_HANDLE_VALUE) FileClose(FHandle);
    if (!FCommitted) DeleteFile(FPath);
  }
  THandle Handle() const { return FHandle; }
  const AnsiString& Path() const { return FPath; }
  void WriteAt(std::int64_t offset, const void* data, int n) {
    if (FileSeek(FHandle, offset, 0) != offset || FileWrite(FHandle, data, n) != n) RaiseWriteError(FPath);
  }
  // Checks the size, makes the bytes durable and puts the file in place of `target`. A target
  // that exists passes on its permission bits and, where the process may give them, its owner
  // and group: a register several operators share stays writable for all of them.
  void Commit(const AnsiString& target, std::int64_t expectedSize) {
    TFileInfo info;
    if (!FileSystem().Flush(FHandle) || !FileSystem().HandleInfo(FHandle, info)) RaiseWriteError(FPath);
    TFileInfo old;
    if (FileSystem().PathInfo(target, old) && old.Exists && !old.IsDirectory) {
      if ((old.Owner != info.Owner || old.Group != info.Group) &&
          !FileSystem().SetOwner(FHandle, old.Owner, old.Group))
        FileSystem().SetOwner(FHandle, info.Owner, old.Group);  // at least the group, when a member
      if (!FileSystem().SetPermissions(FHandle, old.Mode))
        throw EDBFError("Cannot give the new table file " + FPath + " the permissions of " + target + ": " +
                        SysErrorMessage(GetLastError()) + "; " + target + " was left as it was");
    }
    if (info.Size != expectedSize)
      throw EDBFError("The new table file " + FPath + " has " + std::to_string(info.Size) +
                      " bytes instead of " + std::to_string(expectedSize) + "; " + target +
                      " was left as it was");
    FileClose(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
    if (!FileSystem().Rename(FPath, target, true))
      throw EDBFError("Cannot replace " + target + ": " + SysErrorMessage(GetLastError()) +
                      "; it was left as it was");
    FCommitted = true;
  }

 private:
  AnsiString FPath;
  THandle FHandle = INVALID_HANDLE_VALUE;
  bool FCommitted = false;
};

// Milliseconds of a monotonic clock of coarse resolution (cheap enough to read per record).
std::int64_t CoarseMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// One counter of writes per file (by its full name) shared by every TDbfFile of the process that
// has it open, so that each can tell when another one wrote.
std::shared_ptr<std::atomic<std::uint64_t>> WriteCounterOf(const AnsiString& path) {
  static std::mutex guard;
  static std::map<AnsiString, std::weak_ptr<std::atomic<std::uint64_t>>> counters;
  const std::lock_guard<std::mutex> lock(guard);
  for (auto it = counters.begin(); it != counters.end();)
    it = it->second.expired() ? counters.erase(it) : std::next(it);
  auto& slot = counters[ExpandFileName(path)];
  auto counter = slot.lock();
  if (!counter) {
    counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    slot = counter;
  }
  return counter;
}

constexpr int kCacheBlock = 1 << 16;

}  // namespace

AnsiString LockedMessage() { return "Запись заблокирована другим пользователем."_a; }

TDbfFile::~TDbfFile() { Close(); }

void TDbfFile::Open(const AnsiString& path, bool readOnly, bool exclusive) {
  if (!TryOpen(path, readOnly, exclusive)) RaiseOpenError(path);
}

bool TDbfFile::TryOpen(const AnsiString& path, bool readOnly, bool exclusive) {
  Close();
  const Word mode =
      Word((readOnly ? fmOpenRead : fmOpenReadWrite) | (exclusive ? fmShareExclusive : fmShareDenyNone));
  const THandle h = FileOpen(path, mode);
  if (h == INVALID_HANDLE_VALUE) return false;
  FHandle = h;
  FPath = path;
  FExclusive = exclusive;
  FReadOnly = readOnly;
  FWrites = WriteCounterOf(path);
  return true;
}

void TDbfFile::Close() {
  if (FHandle != INVALID_HANDLE_VALUE) FileClose(FHandle);
  FHandle = INVALID_HANDLE_VALUE;
  FreeCache();
  FWrites.reset();
}

void TDbfFile::FreeCache() {
  if (FCache) munmap(FCache, FCacheBytes);
  FCache = nullptr;
  FCacheBytes = 0;
  FCacheStart = -1;
  FBlockValid.clear();
}

bool TDbfFile::Reserve(std::size_t blocks) {
  if (blocks <= FBlockValid.size()) return true;
  const std::size_t need = blocks * std::size_t(FBlockBytes);
  if (need > FCacheBytes) {
    // One anonymous region, grown in steps; large pages keep a whole-file read from paying a
    // page fault every 4 KB. Pages never read take no memory.
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    const std::size_t bytes = (std::max(need, FCacheBytes + FCacheBytes / 2) + kHuge - 1) / kHuge * kHuge;
    void* p = FCache ? mremap(FCache, FCacheBytes, bytes, MREMAP_MAYMOVE)
                     : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                            -1, 0);
    if (p == MAP_FAILED) return false;
    madvise(p, bytes, MADV_HUGEPAGE);
    FCache = static_cast<Byte*>(p);
    FCacheBytes = bytes;
  }
  FBlockValid.resize(blocks, 0);
  return true;
}

// ---- Record cache ----------------------------------------------------------------------------------
TDbfFile::TStamp TDbfFile::CurrentStamp() {
  TFileInfo info;
  TStamp stamp;
  if (FileSystem().HandleInfo(FHandle, info)) {
    stamp.Size = info.Size;
    stamp.Seconds = info.ModifiedSeconds;
    stamp.Nanoseconds = info.ModifiedNanoseconds;
  }
  return stamp;
}

void TDbfFile::DropCache() {
  std::fill(FBlockValid.begin(), FBlockValid.end(), 0);
  if (FWrites) FWritesSeen = FWrites->load();
  if (!FExclusive && FCacheStart >= 0) {
    FStamp = CurrentStamp();
    FNextCheck = CoarseMilliseconds() + kCacheCheckPause;
  }
}

void TDbfFile::CheckCache(bool now) {
  if (FCacheStart < 0) return;
  if (FWrites && FWrites->load() != FWritesSeen) {
    DropCache();
    return;
  }
  if (FExclusive) return;
  const std::int64_t ms = CoarseMilliseconds();
  if (!now && ms < FNextCheck) return;
  FNextCheck = ms + kCacheCheckPause;
  if (!(CurrentStamp() == FStamp)) DropCache();
}

bool TDbfFile::LoadBlock(std::size_t block, std::int64_t need) {
  Byte* data = FCache + block * std::size_t(FBlockBytes);
  FBlockValid[block] = 0;
  const std::int64_t at = FCacheStart + std::int64_t(block) * FBlockBytes;
  if (FileSeek(FHandle, at, 0) != at) return false;
  int got = 0;
  while (got < FBlockBytes) {
    const int r = FileRead(FHandle, data + got, FBlockBytes - got);
    if (r <= 0) break;
    got += r;
  }
  FBlockValid[block] = got;
  return got >= need;
}

const Byte* TDbfFile::CachedRecord(const TLayout& layout, std::uint32_t n) {
  const int blockBytes = std::max(1, kCacheBlock / layout.RecordSize) * layout.RecordSize;
  if (FCacheStart != layout.DataStart || FBlockBytes != blockBytes) {
    FreeCache();
    FCacheStart = layout.DataStart;
    FBlockBytes = blockBytes;
    // Room for the records the header counts; appends grow it.
    Reserve(std::size_t((std::int64_t(layout.Header.RecordCount()) * layout.RecordSize + blockBytes - 1) /
                        blockBytes));
    DropCache();
  } else {
    CheckCache(false);
  }
  const std::int64_t offset = std::int64_t(n) * layout.RecordSize;
  const auto block = std::size_t(offset / FBlockBytes);
  const int within = int(offset % FBlockBytes);
  if (!Reserve(block + 1)) {
    // Without memory for the cache the record is read alone, as the file has it.
    static thread_local std::vector<Byte> single;
    single.resize(std::size_t(layout.RecordSize));
    const std::int64_t at = layout.DataStart + offset;
    if (FileSeek(FHandle, at, 0) != at || FileRead(FHandle, single.data(), layout.RecordSize) != layout.RecordSize)
      return nullptr;
    return single.data();
  }
  if (FBlockValid[block] < within + layout.RecordSize && !LoadBlock(block, within + layout.RecordSize))
    return nullptr;
  return FCache + block * std::size_t(FBlockBytes) + std::size_t(within);
}

void TDbfFile::WriteThrough(std::int64_t offset, const void* buffer, int count) {
  if (FCacheStart < 0) return;
  const std::int64_t from = std::max<std::int64_t>(offset, FCacheStart) - FCacheStart;
  const std::int64_t to = offset + count - FCacheStart;
  for (std::int64_t at = from; at < to;) {
    const auto block = std::size_t(at / FBlockBytes);
    const std::int64_t blockStart = std::int64_t(block) * FBlockBytes;
    const int lo = int(at - blockStart);
    const int hi = int(std::min<std::int64_t>(to - blockStart, FBlockBytes));
    if (block >= FBlockValid.size() && lo == 0) Reserve(block + 1);
    // Bytes that continue what the block holds are taken in; past a gap they are not.
    if (block < FBlockValid.size() && lo <= FBlockValid[block]) {
      std::memcpy(FCache + block * std::size_t(FBlockBytes) + std::size_t(lo), static_cast<const Byte*>(buffer) + (blockStart + lo - (offset - FCacheStart)),
                  std::size_t(hi - lo));
      FBlockValid[block] = std::max(FBlockValid[block], hi);
    }
    at = blockStart + hi;
  }
}

void TDbfFile::NoteOwnWrite() {
  if (FWrites) FWritesSeen = ++*FWrites;
  if (!FExclusive && FCacheStart >= 0) FStamp = CurrentStamp();
}

void TDbfFile::ReadAt(std::int64_t offset, void* buffer, int count, const char* what) {
  if (FileSeek(FHandle, offset, 0) != offset || FileRead(FHandle, buffer, count) != count)
    throw EDBFError("Table file " + FPath + " is damaged: cannot read the " + what);
}

void TDbfFile::WriteAt(std::int64_t offset, const void* buffer, int count) {
  CheckCache(true);  // another writer's bytes leave the cache before ours go in
  if (FileSeek(FHandle, offset, 0) != offset || FileWrite(FHandle, buffer, count) != count) {
    // Part of the buffer may have reached the file: what the cache holds is no longer known.
    std::fill(FBlockValid.begin(), FBlockValid.end(), 0);
    if (FWrites) ++*FWrites;
    RaiseWriteError(FPath);
  }
  WriteThrough(offset, buffer, count);
  NoteOwnWrite();
}

THeader TDbfFile::ReadHeader() {
  THeader h;
  ReadAt(0, h.Bytes, kHeaderSize, "header");
  return h;
}

std::int64_t TDbfFile::Size() {
  TFileInfo info;
  if (!FileSystem().HandleInfo(FHandle, info)) RaiseLastOSError();
  return info.Size;
}

TLayout TDbfFile::ReadLayout() {
  const std::int64_t size = Size();
  const THeader h = ReadHeader();
  const int want = std::max(
      0, std::min<int>(h.HeaderLength(), int(std::min<std::int64_t>(size, kMaxHeaderLength))) - kHeaderSize);
  std::string rest(std::size_t(want), '\0');
  int got = 0;
  if (want > 0) {
    if (FileSeek(FHandle, kHeaderSize, 0) != kHeaderSize) RaiseLastOSError();
    got = std::max(0, FileRead(FHandle, rest.data(), want));
  }
  rest.resize(std::size_t(got));
  return ParseLayout(h, rest, size, FPath);
}

bool TDbfFile::ReadRecord(const TLayout& layout, std::uint32_t n, Byte* buffer) {
  const Byte* p = CachedRecord(layout, n);
  if (!p) return false;
  std::memcpy(buffer, p, std::size_t(layout.RecordSize));
  return true;
}

std::uint32_t TDbfFile::ReadRecords(const TLayout& layout, std::uint32_t n, std::uint32_t count,
                                    Byte* buffer) {
  const std::int64_t at = layout.DataStart + std::int64_t(n) * layout.RecordSize;
  if (FileSeek(FHandle, at, 0) != at) return 0;
  const int want = int(count) * layout.RecordSize;
  int got = 0;
  while (got < want) {
    const int r = FileRead(FHandle, buffer + got, want - got);
    if (r <= 0) break;
    got += r;
  }
  return std::uint32_t(got / layout.RecordSize);
}

void TDbfFile::WriteRecord(const TLayout& layout, std::uint32_t n, const Byte* buffer) {
  WriteAt(layout.DataStart + std::int64_t(n) * layout.RecordSize, buffer, layout.RecordSize);
}

void TDbfFile::WriteHeader(const THeader& header) { WriteAt(0, header.Bytes, kHeaderSize); }

void TDbfFile::WriteFlag(const TLayout& layout, std::uint32_t n, char flag) {
  WriteAt(layout.DataStart + std::int64_t(n) * layout.RecordSize, &flag, 1);
}

bool TDbfFile::LockRange(std::int64_t offset, std::int64_t length, bool headerStyle) {
  if (FExclusive) return true;
  auto attempt = [&] {
    if (headerStyle) return LockFile(FHandle, offset, length);
    UnlockFileEx(FHandle, offset, length);  // a lock this handle held on the range goes first
    return LockFileEx(FHandle, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, offset, length);
  };
  if (attempt()) return true;
  if (GetLastError() != ERROR_LOCK_VIOLATION) return false;
  Sleep(kLockRetryPause);
  return attempt();
}

bool TDbfFile::LockRecord(const TLayout& layout, std::uint32_t n) {
  return LockRange(layout.DataStart + std::int64_t(n) * layout.RecordSize, layout.RecordSize, false);
}

void TDbfFile::UnlockRecord(const TLayout& layout, std::uint32_t n) {
  if (!FExclusive)
    UnlockFileEx(FHandle, layout.DataStart + std::int64_t(n) * layout.RecordSize, layout.RecordSize);
}

bool TDbfFile::LockHeader() { return LockRange(0, kHeaderSize, true); }

void TDbfFile::UnlockHeader() {
  if (!FExclusive) UnlockFile(FHandle, 0, kHeaderSize);
}

std::uint32_t TDbfFile::Append(const TLayout& layout, const Byte* record, THeader& header) {
  if (!LockHeader()) throw EDatabaseError(LockedMessage());
  struct TUnlock {
    TDbfFile* f;
    ~TUnlock() { f->UnlockHeader(); }
  } unlock{this};
  header = ReadHeader();
  const std::uint32_t n = header.RecordCount();
  std::string bytes(reinterpret_cast<const char*>(record), std::size_t(layout.RecordSize));
  bytes += char(kEndOfFile);
  WriteAt(layout.DataStart + std::int64_t(n) * layout.RecordSize, bytes.data(), int(bytes.size()));
  header.SetRecordCount(n + 1);
  WriteHeader(header);
  return n;
}

void TDbfFile::WriteCodePage(Byte codePage) {
  // Another copy appending holds the header only for a moment; if it still does after the
  // retry, the byte waits for the next open rather than failing this one.
  if (!LockHeader()) return;
  struct TUnlock {
    TDbfFile* f;
    ~TUnlock() { f->UnlockHeader(); }
  } unlock{this};
  WriteAt(kOffCodePage, &codePage, 1);
}

bool TDbfFile::HeldByOthers() { return FileHeldByOthers(FHandle); }

TRecordLock::TRecordLock(TDbfFile& file, const TLayout& layout, std::uint32_t n)
    : FFile(file), FLayout(layout), FRecNo(n) {
  if (!FFile.LockRecord(FLayout, FRecNo)) throw EDatabaseError(LockedMessage());
}

TRecordLock::~TRecordLock() { FFile.UnlockRecord(FLayout, FRecNo); }

// ---- Whole-file operations -------------------------------------------------------------------
void CreateTableFile(const AnsiString& path, const std::vector<TColumn>& columns, Byte version, Byte codePage,
                     const AnsiString& extra, int year, int month, int day) {
  const std::size_t headerLength = kHeaderSize + kDescriptorSize * columns.size() + 1 + extra.size();
  if (headerLength > std::size_t(kMaxHeaderLength)) throw ERangeError("Range check error");
  std::string bytes(headerLength, '\0');
  auto* p = reinterpret_cast<Byte*>(bytes.data());
  THeader h;
  h.Bytes[kOffFormat] = kFormatByte;
  h.SetDate(year, month, day);
  int recordSize = kFlagSize;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    WriteDescriptor(p + kHeaderSize + kDescriptorSize * i, columns[i]);
    recordSize += columns[i].Length;
  }
  if (recordSize > 65535) throw ERangeError("Range check error");
  h.SetHeaderLength(int(headerLength));
  h.SetRecordLength(recordSize);
  h.Bytes[kOffVersion] = version;
  h.Bytes[kOffCodePage] = codePage;
  std::memcpy(p, h.Bytes, kHeaderSize);
  p[kHeaderSize + kDescriptorSize * columns.size()] = kTerminator;
  std::memcpy(p + headerLength - extra.size(), extra.data(), extra.size());

  const THandle f = FileCreate(path, fmShareExclusive);
  if (f == INVALID_HANDLE_VALUE) RaiseOpenError(path);
  const bool ok = FileWrite(f, bytes.data(), int(bytes.size())) == int(bytes.size());
  FileClose(f);
  if (!ok) RaiseWriteError(path);
}

int SaveCopy(TDbfFile& source, const TLayout& layout, const std::vector<std::int32_t>& recNos,
             const AnsiString& newName, int year, int month, int day) {
  if (ExpandFileName(newName) == ExpandFileName(source.Path()))
    throw EDBFError("SaveToTable: " + newName + " is the table's own file");
  THeader h = source.ReadHeader();
  h.SetDate(year, month, day);
  std::string rest(std::size_t(layout.DataStart - kHeaderSize), '\0');
  if (!rest.empty()) {
    if (FileSeek(source.Handle(), kHeaderSize, 0) != kHeaderSize ||
        FileRead(source.Handle(), rest.data(), int(rest.size())) != int(rest.size()))
      throw EDBFError("Table file " + source.Path() + " is damaged: cannot read the descriptors");
  }

  TNewFile out(newName + ",new");
  TBufferedWriter w(out.Handle(), out.Path());
  w.Put(h.Bytes, kHeaderSize);
  w.Put(rest.data(), rest.size());
  std::vector<Byte> record(std::size_t(layout.RecordSize));
  std::uint32_t copied = 0;
  for (std::int32_t n : recNos) {
    if (!source.ReadRecord(layout, std::uint32_t(n), record.data()))
      throw EDBFError("Table file " + source.Path() + " is damaged: record " + std::to_string(n) +
                      " cannot be read");
    if (record[0] != Byte(kLiveFlag)) continue;  // deleted by another copy since the order was built
    w.Put(record.data(), record.size());
    ++copied;
  }
  w.Flush();
  h.SetRecordCount(copied);
  out.WriteAt(0, h.Bytes, kHeaderSize);
  out.Commit(newName, std::int64_t(layout.DataStart) + std::int64_t(copied) * layout.RecordSize);
  return int(copied);
}

void PackFile(const AnsiString& path, Byte codePage, const AnsiString& newExtra, bool dropExtra) {
  // The exclusive open keeps every other table off the file while it is packed: their record
  // numbers would otherwise name other records afterwards.
  TDbfFile source;
  if (!source.TryOpen(path, true, true)) {
    if (GetLastError() == ERROR_SHARING_VIOLATION)
      throw EDBFError("Table " + path +
                      " is open in another table or program; close it there before packing.");
    RaiseOpenError(path);
  }
  const TLayout layout = source.ReadLayout();
  THeader h = layout.Header;
  h.Bytes[kOffCodePage] = codePage;

  std::string rest(std::size_t(layout.DataStart - kHeaderSize), '\0');
  if (FileSeek(source.Handle(), kHeaderSize, 0) != kHeaderSize ||
      FileRead(source.Handle(), rest.data(), int(rest.size())) != int(rest.size()))
    throw EDBFError("Table file " + path + " is damaged: cannot read the descriptors");
  if (dropExtra || !newExtra.empty()) {
    const int extraStart = layout.ExtraStart ? layout.ExtraStart : layout.DataStart;
    rest.resize(std::size_t(extraStart - kHeaderSize));
    if (!dropExtra) rest += newExtra;
  }
  const std::size_t headerLength = kHeaderSize + rest.size();
  if (headerLength > std::size_t(kMaxHeaderLength)) throw ERangeError("Range check error");
  h.SetHeaderLength(int(headerLength));

  TNewFile out(path + ",new");
  TBufferedWriter w(out.Handle(), out.Path());
  w.Put(h.Bytes, kHeaderSize);
  w.Put(rest.data(), rest.size());
  const std::uint32_t total = layout.Header.RecordCount();
  const std::uint32_t block = std::max<std::uint32_t>(1, (1u << 16) / std::uint32_t(layout.RecordSize));
  std::vector<Byte> buffer(std::size_t(block) * std::size_t(layout.RecordSize));
  std::uint32_t kept = 0;
  for (std::uint32_t n = 0; n < total;) {
    const std::uint32_t want = std::min(block, total - n);
    const std::uint32_t got = source.ReadRecords(layout, n, want, buffer.data());
    if (got != want)
      throw EDBFError("Table file " + path + " is damaged: record " + std::to_string(n + got) +
                      " cannot be read");
    for (std::uint32_t i = 0; i < got; ++i) {
      const Byte* r = buffer.data() + std::size_t(i) * std::size_t(layout.RecordSize);
      if (r[0] == Byte(kDeletedFlag)) continue;
      w.Put(r, std::size_t(layout.RecordSize));
      ++kept;
    }
    n += got;
  }
  const char end = char(kEndOfFile);
  w.Put(&end, 1);
  w.Flush();
  h.SetRecordCount(kept);
  out.WriteAt(0, h.Bytes, kHeaderSize);
  source.Close();
  out.Commit(path, std::int64_t(headerLength) + std::int64_t(kept) * layout.RecordSize + 1);
}

}  // namespace dbf
