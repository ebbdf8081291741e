#include "storage/DbfFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "framework/base/FileRefusal.h"
#include "framework/base/Format.h"
#include "framework/base/Leftovers.h"
#include "framework/base/Services.h"
#include "framework/base/ShareCoordination.h"
#include "framework/base/Waits.h"

namespace dbf {

namespace {

// Refusals say in the operator's words what happened to which file (framework/base/FileRefusal.h):
// access denied is "Недостаточно прав на файл "<path>"".
[[noreturn]] void RaiseOpenError(const AnsiString& path) { RaiseFileRefusal(path); }

// A disk found full names what the program's own leftovers beside the file hold, when they
// could not be removed.
[[noreturn]] void RaiseWriteError(const AnsiString& path) {
  const DWORD error = GetLastError();
  AnsiString message = FileRefusal(path, error);
  if (error == ERROR_DISK_FULL)
    if (const AnsiString note = LeftoversNote(path); !note.empty()) message += "\n" + note;
  SetLastError(error);
  throw EWriteError(message);
}

// Whether a refused call may be a handle the share's client no longer serves: a client that
// died and was mounted again, or one that lost its server and made a new connection, answers
// every call on a handle opened before so.
bool MaybeLostHandle(DWORD error) {
  return error == ERROR_NETNAME_DELETED || error == ERROR_GEN_FAILURE || error == ERROR_INVALID_HANDLE;
}

// A read the system refused (not a file that ends early): the cause is named.
[[noreturn]] void RaiseReadError(const AnsiString& path) { throw EReadError(FileRefusal(path)); }

// The refusal of a replacement that changed nothing, and that the file is as it was.
AnsiString LeftAsItWas(const AnsiString& refusal, const AnsiString& target) {
  return refusal + "\n" + Format("Файл '%s' оставлен как был."_a, target);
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

// Lets `held` go and gives the file `source` holds at `from` the name `to` (RenameOpen), for a
// share that renames no open file: what keeps the other workstations out of `held` stays until
// the rename is done (one that opened the register, wrote and closed in that moment would lose
// its write). The rename's last error is kept.
bool RenameLettingGo(TDbfFile& held, THandle& source, const AnsiString& from, const AnsiString& to) {
  const int kept = held.CloseKeepingClaims();
  // What is kept is a lease where the share's claims are: one another computer took over while
  // this one stood still puts nothing in place of the register (looked at now, just before).
  const bool renamed = FileSystem().KeptClaimsStillOwn(kept) && FileSystem().RenameOpen(source, from, to);
  const DWORD error = GetLastError();
  FileSystem().ReleaseKeptClaims(kept);
  SetLastError(error);
  return renamed;
}

// Whether a step that was to put a new file in the place of a file `holder` holds alone was
// refused because of what another workstation did while this computer stood still: the file
// service says "held by another open" before it looks at its own claim, and another open can
// hold a file held alone only once it took that claim over. The last error is then
// ERROR_CLAIM_LOST (the file is the others' now, not one they merely hold), else as it was.
bool ClaimLostToOthers(THandle holder) {
  const DWORD refused = GetLastError();
  if (refused != ERROR_SHARING_VIOLATION || holder == INVALID_HANDLE_VALUE) return false;
  if (!coordination::StillOwn(holder) && GetLastError() == ERROR_CLAIM_LOST) return true;
  SetLastError(refused);
  return false;
}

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
  // Checks the size, makes the file durable and puts it in place of `target`. A target
  // that exists passes on its permission bits and, where the process may give them, its owner
  // and group: a register several operators share stays writable for all of them. A `holder`
  // (an exclusive open of the target) keeps every other copy of the program off the target
  // until the new file has taken its place.
  void Commit(const AnsiString& target, std::int64_t expectedSize, TDbfFile* holderFile = nullptr) {
    const THandle holder = holderFile ? holderFile->Handle() : INVALID_HANDLE_VALUE;
    TFileInfo info;
    if (!FileSystem().HandleInfo(FHandle, info)) RaiseWriteError(FPath);
    TFileInfo old;
    const bool targetExists = FileSystem().PathInfo(target, old);
    if (!targetExists && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
      throw EDBFRefused(LeftAsItWas(FileRefusal(target), target));
    if (targetExists && old.Exists && !old.IsDirectory) TakeAttributesOf(FHandle, FPath, old, target);
    if (info.Size != expectedSize)
      throw EDBFError(LeftAsItWas(Format("Новый файл таблицы '%s' записан не полностью: %d байт вместо %d."_a,
                                         FPath, info.Size, expectedSize),
                                  target));
    // The bytes and the attributes reach the disk before the file takes the name.
    if (!FileSystem().Flush(FHandle)) RaiseWriteError(FPath);
    // The new file stays held until it has the name: another copy's leftovers cleaner leaves
    // alone a file an open holds. Either way the folder is flushed once the new file has the
    // name (ReplaceHeld does it itself): a power cut after the pack or the copy is acknowledged
    // keeps the new file there.
    bool replaced = holder != INVALID_HANDLE_VALUE ? FileSystem().ReplaceHeld(holder, FHandle, FPath, target)
                                                   : FileSystem().RenameOpen(FHandle, FPath, target);
    // A share that replaces no open file (an SMB server keeps that rule of Windows) refuses it
    // for the holder itself, which no other open of this computer shares: the register is let
    // go for the swap. Another workstation that opened it meanwhile has it refused again, as a
    // file in use, and the register stays as it was.
    if (!replaced && holderFile && GetLastError() == ERROR_SHARING_VIOLATION && !holderFile->HeldByOthers() &&
        FHandle != INVALID_HANDLE_VALUE) {
      replaced = RenameLettingGo(*holderFile, FHandle, FPath, target);
      if (replaced) FileSystem().FlushFolderOf(target);
    }
    if (!replaced) {
      // A claim lost is said as such, whether the swap itself or a look after its refusal found it.
      if (GetLastError() == ERROR_CLAIM_LOST || ClaimLostToOthers(holder))
        throw EDBFRefused(FileRefusal(target, ERROR_CLAIM_LOST));
      throw EDBFRefused(LeftAsItWas(FileRefusal(target), target));
    }
    FCommitted = true;
    if (FHandle != INVALID_HANDLE_VALUE) FileClose(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
    if (holder == INVALID_HANDLE_VALUE) FileSystem().FlushFolderOf(target);
  }
  // Puts the file in place of `target` as a copy of the file `of` describes, as TFileSystem::Copy
  // puts its copies: whole and on disk first; with that file's owner, group and permission bits
  // where the file system gives them (a courtesy: a share that refuses them still gets the copy);
  // and its last-write time once it has the name, so that no leftovers cleaner takes a fresh
  // working file for an old one. An earlier file at `target` stays until then.
  void CommitCopy(const AnsiString& target, const TFileInfo& of) {
    TFileInfo info;
    if (!FileSystem().HandleInfo(FHandle, info)) RaiseWriteError(FPath);
    if (info.Size != of.Size) {
      SetLastError(ERROR_WRITE_FAULT);
      RaiseWriteError(FPath);
    }
    if (!FileSystem().Flush(FHandle)) RaiseWriteError(FPath);
    if ((of.Owner != info.Owner || of.Group != info.Group) &&
        !FileSystem().SetOwner(FHandle, of.Owner, of.Group))
      FileSystem().SetOwner(FHandle, info.Owner, of.Group);  // at least the group, when a member
    FileSystem().SetPermissions(FHandle, of.Mode);
    if (!FileSystem().RenameOpen(FHandle, FPath, target)) RaiseWriteError(FPath);
    FCommitted = true;
    // The rename may have let the file go (a share that renames no open file): opened again.
    if (FHandle == INVALID_HANDLE_VALUE)
      FHandle = FileSystem().Open(target, fmOpenReadWrite | fmShareDenyNone);
    if (FHandle != INVALID_HANDLE_VALUE) {
      FileSystem().SetModified(FHandle, of.ModifiedSeconds, of.ModifiedNanoseconds);
      FileClose(FHandle);
      FHandle = INVALID_HANDLE_VALUE;
    }
    FileSystem().FlushFolderOf(target);
  }

 private:
  AnsiString FPath;
  THandle FHandle = INVALID_HANDLE_VALUE;
  bool FCommitted = false;
};

// Copies the `size` bytes of the file `held` holds into `copy`, read through the hold: no other
// open can write to the file meanwhile. A read refused, or a file that ends early, raises
// EReadError naming the held file.
void CopyHeldBytes(TDbfFile& held, std::int64_t size, TNewFile& copy) {
  std::vector<char> buffer(1 << 16);
  for (std::int64_t at = 0; at < size;) {
    const int want = int(std::min<std::int64_t>(std::int64_t(buffer.size()), size - at));
    if (FileSeek(held.Handle(), at, 0) != at) RaiseReadError(held.Path());
    const int n = FileRead(held.Handle(), buffer.data(), want);
    if (n < 0) RaiseReadError(held.Path());
    if (n == 0) throw EReadError(FileRefusal(held.Path(), ERROR_HANDLE_EOF));
    copy.WriteAt(at, buffer.data(), n);
    at += n;
  }
}

// ---- Guarding the mappings against a file cut short -------------------------------------------
// A page of a mapped file that lies wholly past the file's end (another program cut the file
// short) faults with SIGBUS when read. The handler puts a page of zero bytes in its place and
// marks the mapping damaged, so that the read goes on and the table reports a record it cannot
// read instead of the program dying; a SIGBUS elsewhere goes to the handler that was there.
struct TMapSlot {
  std::atomic<std::uintptr_t> Start{0};
  std::atomic<std::uintptr_t> End{0};
  std::atomic<bool> Damaged{false};
};
constexpr int kMapSlots = 256;
TMapSlot gMapSlots[kMapSlots];
struct sigaction gPreviousBusHandler;
std::uintptr_t gPageSize = 4096;

void OnBusError(int sig, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (TMapSlot& slot : gMapSlots) {
    const std::uintptr_t start = slot.Start.load(std::memory_order_acquire);
    if (start && address >= start && address < slot.End.load(std::memory_order_acquire)) {
      void* page = reinterpret_cast<void*>(address & ~(gPageSize - 1));
      if (mmap(page, gPageSize, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
        slot.Damaged.store(true, std::memory_order_release);
        return;
      }
    }
  }
  if ((gPreviousBusHandler.sa_flags & SA_SIGINFO) && gPreviousBusHandler.sa_sigaction) {
    gPreviousBusHandler.sa_sigaction(sig, info, context);
  } else if (gPreviousBusHandler.sa_handler != SIG_DFL && gPreviousBusHandler.sa_handler != SIG_IGN) {
    gPreviousBusHandler.sa_handler(sig);
  } else {
    signal(SIGBUS, SIG_DFL);
    raise(SIGBUS);
  }
}

// A slot guarding [start, start + length), or -1 when all are taken (the file is then read
// without a mapping).
int GuardMapping(const void* start, std::size_t length) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    gPageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &gPreviousBusHandler);
  });
  for (int i = 0; i < kMapSlots; ++i) {
    std::uintptr_t free = 0;
    if (gMapSlots[i].Start.compare_exchange_strong(free, ~std::uintptr_t(0))) {
      gMapSlots[i].Damaged.store(false);
      gMapSlots[i].End.store(reinterpret_cast<std::uintptr_t>(start) + length, std::memory_order_release);
      gMapSlots[i].Start.store(reinterpret_cast<std::uintptr_t>(start), std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void ReleaseGuard(int slot) {
  if (slot < 0) return;
  gMapSlots[slot].End.store(0, std::memory_order_release);
  gMapSlots[slot].Start.store(0, std::memory_order_release);
}

}  // namespace

AnsiString LockedMessage() { return "Запись заблокирована другим пользователем."_a + HolderNote(true); }

// What the operator is shown while a file is reached anew after its network folder's client came back.
AnsiString ReconnectWaitWords() {
  return "Связь с сетевой папкой была потеряна. Программа ждёт, пока папка снова станет доступна."_a;
}

// What the operator is shown while a post waits for the header another holds, at most `allowed`
// in all.
AnsiString HeaderWaitWords(std::chrono::milliseconds allowed) {
  return LockedMessage() +
         Format(" Программа ждёт, пока её отпустят, не дольше %d с."_a, int((allowed.count() + 999) / 1000));
}

AnsiString AddingMessage(const AnsiString& path) {
  AnsiString message = Format(
      "Запись не сохранена: другой пользователь сейчас добавляет записи из файла в "
      "таблицу '%s'. Сохраните запись ещё раз через несколько секунд."_a,
      path);
  const coordination::THolder holder = coordination::LastHolder();
  if (holder.Known && !holder.ThisComputer && !holder.Computer.empty())
    message += Format(" Записи добавляет компьютер «%s»."_a, holder.Computer);
  return message;
}

void TakeAttributesOf(THandle handle, const AnsiString& path, const TFileInfo& old,
                      const AnsiString& target) {
  TFileInfo info;
  if (!FileSystem().HandleInfo(handle, info)) throw EDBFRefused(LeftAsItWas(FileRefusal(path), target));
  if ((old.Owner != info.Owner || old.Group != info.Group) &&
      !FileSystem().SetOwner(handle, old.Owner, old.Group))
    FileSystem().SetOwner(handle, info.Owner, old.Group);  // at least the group, when a member
  if (!FileSystem().SetPermissions(handle, old.Mode))
    throw EDBFRefused(LeftAsItWas(FileRefusal(path), target));
}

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
  TFileInfo info;
  const DWORD error = GetLastError();
  if (FileSystem().HandleInfo(h, info)) {
    FDevice = info.Device;
    FNode = info.Node;
  } else {
    FDevice = FNode = 0;
  }
  SetLastError(error);
  return true;
}

void TDbfFile::CheckStillNamed() {
  if (FSuspect) Revive();
  if (FDevice == 0 && FNode == 0) return;
  TFileInfo now;
  if (FileSystem().PathInfo(FPath, now)) {
    if (now.Device == FDevice && now.Node == FNode) return;
  } else {
    // Only a name that names nothing any more tells the file is gone; a name the system will
    // not look up now (rights, a network hiccup) leaves the write to the handle as before.
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return;
  }
  // The handle itself may be what was lost: a share's client mounted again shows the file under a
  // new identity, and answers nothing on the handle opened before. The file is opened anew; where
  // it cannot be (the client has not found the share again), the connection was lost, which is
  // what the operator is told, not that someone replaced the file.
  TFileInfo held;
  if (!FileSystem().HandleInfo(FHandle, held) && MaybeLostHandle(GetLastError())) {
    if (Revive()) return;
    throw EWriteError(FileRefusal(FPath, ERROR_NETNAME_DELETED));
  }
  throw EWriteError(Format("Файл '%s' заменён или удалён другой программой, пока был открыт. Изменения в него "
                           "не записаны; закройте его и откройте снова."_a,
                           FPath));
}

THandle TDbfFile::Release() {
  Unmap();
  DropBlocks();
  FLocked.clear();
  const THandle h = FHandle;
  FHandle = INVALID_HANDLE_VALUE;
  FMapFailed = false;
  FKnownSize = 0;
  return h;
}

void TDbfFile::Close() {
  const THandle h = Release();
  if (h != INVALID_HANDLE_VALUE) FileClose(h);
}

int TDbfFile::CloseKeepingClaims() {
  const THandle h = Release();
  return h != INVALID_HANDLE_VALUE ? FileSystem().CloseKeepingClaims(h) : 0;
}

bool TDbfFile::Reopen() {
  if (FHandle == INVALID_HANDLE_VALUE) return false;
  const AnsiString path = FPath;
  const bool readOnly = FReadOnly, exclusive = FExclusive;
  if (exclusive) {
    // The file's own claim would refuse a second exclusive open: the dead handle goes first.
    Close();
    return TryOpen(path, readOnly, true);
  }
  // A shared open is made before the dead one goes, so that the claim never lapses.
  TDbfFile fresh;
  if (!fresh.TryOpen(path, readOnly, false)) return false;
  Close();
  std::swap(FHandle, fresh.FHandle);
  FPath = path;
  FReadOnly = readOnly;
  FExclusive = false;
  FDevice = fresh.FDevice;
  FNode = fresh.FNode;
  return true;
}

// ---- Reading records -------------------------------------------------------------------------------
void TDbfFile::Unmap() {
  if (!FMap) return;
  ReleaseGuard(FGuard);
  munmap(const_cast<Byte*>(FMap), std::size_t(FMapBytes));
  FMap = nullptr;
  FMapBytes = 0;
  FGuard = -1;
}

bool TDbfFile::MapDamaged() const {
  return FGuard >= 0 && gMapSlots[FGuard].Damaged.load(std::memory_order_acquire);
}

void TDbfFile::DropCache() {
  FKnownSize = 0;
  DropBlocks();
}

void TDbfFile::DropBlocks() { FBlocks.clear(); }

const Byte* TDbfFile::BlockBytes(std::int64_t offset, std::int64_t end) {
  const std::int64_t start = offset - offset % kReadBlock;
  const auto now = std::chrono::steady_clock::now();
  // A new walk reads the file as it is now, unless it belongs to the operation's one reading.
  if (FOneReading == 0 && now - FLastBlockRead > kBlockPause) DropBlocks();
  FLastBlockRead = now;
  TBlock* block = nullptr;
  for (TBlock& b : FBlocks)
    if (b.Start == start) block = &b;
  if (!block || start + std::int64_t(block->Bytes.size()) < end) {
    if (!block && FBlocks.size() < std::size_t(kKeptBlocks)) block = &FBlocks.emplace_back();
    if (!block)
      block = &*std::min_element(FBlocks.begin(), FBlocks.end(),
                                 [](const TBlock& a, const TBlock& b) { return a.Used < b.Used; });
    block->Start = -1;  // until the read below has filled it
    // The block as far as the file's size as last seen reaches: a longer file is looked at again
    // (and the blocks dropped) when a record past that size is asked for.
    const int want = int(std::clamp<std::int64_t>(FKnownSize - start, end - start, kReadBlock));
    std::vector<Byte> bytes(static_cast<std::size_t>(want));
    const int got = Reviving([&] { return ReadBytes(start, bytes.data(), want); });
    if (got < 0) RaiseReadError(FPath);
    bytes.resize(std::size_t(got));
    // A handle made anew on the way dropped the kept blocks: the slot is found again.
    block = nullptr;
    for (TBlock& b : FBlocks)
      if (b.Start == start || b.Start == -1) block = &b;
    if (!block && FBlocks.size() < std::size_t(kKeptBlocks)) block = &FBlocks.emplace_back();
    if (!block)
      block = &*std::min_element(FBlocks.begin(), FBlocks.end(),
                                 [](const TBlock& a, const TBlock& b) { return a.Used < b.Used; });
    block->Bytes = std::move(bytes);
    block->Start = start;
    // The pause is counted from the end of the read: a slow share's block is not read twice.
    FLastBlockRead = std::chrono::steady_clock::now();
  }
  block->Used = ++FUseClock;
  if (start + std::int64_t(block->Bytes.size()) < end) return nullptr;  // the file ends first
  return block->Bytes.data() + (offset - start);
}

bool TDbfFile::Map(std::int64_t need) {
  Unmap();
  // Room for growth: appends are read through the same mapping until it is outgrown. Only the
  // bytes the file has are ever read.
  const std::int64_t bytes =
      std::max(need, FKnownSize) + std::max<std::int64_t>(std::int64_t(1) << 20, FKnownSize / 4);
  void* p = const_cast<void*>(FileSystem().MapFile(FHandle, bytes));
  if (!p) return false;
  const int guard = GuardMapping(p, std::size_t(bytes));
  if (guard < 0) {
    munmap(p, std::size_t(bytes));
    return false;
  }
  madvise(p, std::size_t(bytes), MADV_WILLNEED);
  FMap = static_cast<const Byte*>(p);
  FMapBytes = bytes;
  FGuard = guard;
  return true;
}

const Byte* TDbfFile::CachedRecord(const TLayout& layout, std::uint32_t n) {
  const std::int64_t begin = layout.DataStart + std::int64_t(n) * layout.RecordSize;
  const std::int64_t end = begin + layout.RecordSize;
  if (MapDamaged()) {  // the file was cut short under the mapping: it is read from now on
    Unmap();
    FMapFailed = true;
  }
  if (end > FKnownSize) {
    // A size that cannot be learnt is an error, not an end: a register read as ending here
    // would be shown, copied or converted without its records.
    TFileInfo info;
    FKnownSize = 0;
    DropBlocks();
    if (Reviving([&] { return FileSystem().HandleInfo(FHandle, info) ? 0 : -1; }) != 0) RaiseReadError(FPath);
    FKnownSize = info.Size;
    if (end > FKnownSize) return nullptr;  // the file ends first
  }
  if (!FMapFailed && end > FMapBytes && !Map(end)) FMapFailed = true;
  if (FMap) return FMap + begin;
  // Without a mapping the record comes from the kept blocks; one that lies across two blocks is
  // put together from both.
  const std::int64_t split = begin - begin % kReadBlock + kReadBlock;
  if (end <= split) return BlockBytes(begin, end);
  FSingle.resize(std::size_t(layout.RecordSize));
  const Byte* head = BlockBytes(begin, split);
  if (!head) return nullptr;
  std::memcpy(FSingle.data(), head, std::size_t(split - begin));
  const Byte* tail = BlockBytes(split, end);
  if (!tail) return nullptr;
  std::memcpy(FSingle.data() + (split - begin), tail, std::size_t(end - split));
  return FSingle.data();
}

int TDbfFile::ReadBytes(std::int64_t offset, void* buffer, int count) {
  if (FileSeek(FHandle, offset, 0) != offset) return -1;
  auto* p = static_cast<Byte*>(buffer);
  int got = 0;
  while (got < count) {
    const int r = FileRead(FHandle, p + got, count - got);
    if (r < 0) return -1;
    if (r == 0) break;
    got += r;
  }
  return got;
}

template <typename F>
int TDbfFile::Reviving(F call) {
  const int result = call();
  if (result >= 0) return result;
  const DWORD error = GetLastError();
  if (!MaybeLostHandle(error)) return result;
  if (!Revive()) {
    FSuspect = true;
    SetLastError(error);
    return result;
  }
  return call();
}

bool TDbfFile::Revive() {
  if (!FLocked.empty() || FHandle == INVALID_HANDLE_VALUE) return false;  // what a lock protects is not read anew halfway
  const DWORD error = GetLastError();
  bool reopened = Reopen();
  // A share's client mounted again finds the share and its folders a moment later: a name that is
  // not there (yet) is waited for a while.
  if (!reopened && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))
    reopened = waits::AskAgain(
                   waits::kNameComing,
                   [&] {
                     if (Reopen()) return 0;
                     errno = GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT
                                                                                                             : EIO;
                     return -1;
                   },
                   [](int err) { return err == ENOENT; }, ReconnectWaitWords()) == 0;
  if (!reopened) {
    // The handle was lost and the file cannot be reached anew now: the connection to the network
    // folder is what was lost (not the file), and the next action may reach it again.
    SetLastError(MaybeLostHandle(error) ? DWORD(ERROR_NETNAME_DELETED) : error);
    return false;
  }
  FSuspect = false;
  return true;
}

void TDbfFile::ReviveIfLost() {
  if (FSuspect) {
    Revive();
    return;
  }
  // A share's client mounted again shows the file under a new identity.
  TFileInfo now, held;
  if ((FDevice != 0 || FNode != 0) && FileSystem().PathInfo(FPath, now) &&
      (now.Device != FDevice || now.Node != FNode) && !FileSystem().HandleInfo(FHandle, held) &&
      MaybeLostHandle(GetLastError()))
    Revive();
}

void TDbfFile::ReadAt(std::int64_t offset, void* buffer, int count, const char* what) {
  int got = Reviving([&] { return ReadBytes(offset, buffer, count); });
  // A share's client that made a new connection a moment ago (sshfs after its server hung) may
  // answer a read short: it is read again, through a new open where one can be made, for a
  // moment before the file counts as short.
  if (got >= 0 && got != count && !FileSystem().LocksReachOtherComputers(ExtractFileDir(FPath)))
    for (waits::TAgain again(waits::kShareLetGo); got >= 0 && got != count && again.Next();) {
      Revive();
      got = Reviving([&] { return ReadBytes(offset, buffer, count); });
    }
  if (got < 0) RaiseReadError(FPath);
  if (got != count)
    throw EDBFError(
        Format("Файл таблицы '%s' повреждён: %s. "_a, FPath,
               std::string_view(what) == "header" ? "он короче заголовка таблицы"_a
                                                  : "в нём нет всех записей, указанных в заголовке"_a) +
        "Возможно, файл обрезан или его сейчас записывает другая программа: повторите действие позже или "
        "восстановите файл из резервной копии."_a);
}

void TDbfFile::WriteAt(std::int64_t offset, const void* buffer, int count) {
  DropBlocks();
  if (FileSeek(FHandle, offset, 0) != offset || FileWrite(FHandle, buffer, count) != count) {
    FKnownSize = 0;  // part of the buffer may have reached the file
    if (MaybeLostHandle(GetLastError())) FSuspect = true;
    RaiseWriteError(FPath);
  }
  FKnownSize = std::max(FKnownSize, offset + count);
}

THeader TDbfFile::ReadHeader() {
  // Whoever reads the header again wants the file as it is now: kept blocks are read anew too
  // (but for one reading's: its walks describe the file as that reading found it).
  if (FOneReading == 0) DropBlocks();
  THeader h;
  ReadAt(0, h.Bytes, kHeaderSize, "header");
  return h;
}

std::int64_t TDbfFile::Size() {
  if (FOneReading == 0) DropBlocks();
  TFileInfo info;
  if (Reviving([&] { return FileSystem().HandleInfo(FHandle, info) ? 0 : -1; }) != 0) RaiseFileRefusal(FPath);
  return info.Size;
}

TLayout TDbfFile::ReadLayout() {
  // The header first: another copy appending writes its records before it counts them in the
  // header, so the size learnt after the header holds every record the header counts.
  const THeader h = ReadHeader();
  const std::int64_t size = Size();
  const int want = std::max(
      0, std::min<int>(h.HeaderLength(), int(std::min<std::int64_t>(size, kMaxHeaderLength))) - kHeaderSize);
  std::string rest(std::size_t(want), '\0');
  int got = 0;
  if (want > 0) {
    got = Reviving([&] { return ReadBytes(kHeaderSize, rest.data(), want); });
    if (got < 0) RaiseReadError(FPath);
  }
  rest.resize(std::size_t(got));
  return ParseLayout(h, rest, size, FPath);
}

bool TDbfFile::ReadRecord(const TLayout& layout, std::uint32_t n, Byte* buffer) {
  const Byte* p = CachedRecord(layout, n);
  if (!p) return false;
  std::memcpy(buffer, p, std::size_t(layout.RecordSize));
  return !MapDamaged();  // zero bytes stood in for a page the file no longer has
}

std::uint32_t TDbfFile::ReadRecords(const TLayout& layout, std::uint32_t n, std::uint32_t count,
                                    Byte* buffer) {
  const std::int64_t at = layout.DataStart + std::int64_t(n) * layout.RecordSize;
  const int want = int(count) * layout.RecordSize;
  const int got = Reviving([&] { return ReadBytes(at, buffer, want); });
  if (got < 0) RaiseReadError(FPath);
  return std::uint32_t(got / layout.RecordSize);
}

void TDbfFile::WriteRecord(const TLayout& layout, std::uint32_t n, const Byte* buffer) {
  CheckStillNamed();
  const std::int64_t at = layout.DataStart + std::int64_t(n) * layout.RecordSize;
  std::vector<Byte> old(std::size_t(layout.RecordSize));
  const bool haveOld = ReadRecord(layout, n, old.data());
  try {
    WriteAt(at, buffer, layout.RecordSize);
    Confirm();
  } catch (...) {
    // A write that failed part way leaves the record half new: the old bytes go back (quietly:
    // the write's own error is the one the caller must see).
    const DWORD error = GetLastError();
    if (haveOld && FileSeek(FHandle, at, 0) == at) FileWrite(FHandle, old.data(), layout.RecordSize);
    FileSystem().ConfirmWrites(FHandle);
    DropCache();
    SetLastError(error);
    throw;
  }
}

void TDbfFile::Confirm() {
  if (FileSystem().ConfirmWrites(FHandle)) return;
  FKnownSize = 0;  // what the server refused is not in the file
  DropBlocks();
  RaiseWriteError(FPath);
}

void TDbfFile::WriteHeader(const THeader& header) {
  WriteAt(0, header.Bytes, kHeaderSize);
  Confirm();
}

void TDbfFile::WriteFlag(const TLayout& layout, std::uint32_t n, char flag) {
  CheckStillNamed();
  WriteAt(layout.DataStart + std::int64_t(n) * layout.RecordSize, &flag, 1);
}

bool TDbfFile::LockRange(std::int64_t offset, std::int64_t length, bool headerStyle,
                         const std::function<bool()>& keepWaiting) {
  if (FExclusive) return true;
  if (TakeLock(offset, length, headerStyle, keepWaiting)) {
    FLocked.insert({offset, length});
    return true;
  }
  return false;
}

void TDbfFile::UnlockRange(std::int64_t offset, std::int64_t length) {
  if (FExclusive) return;
  UnlockFile(FHandle, offset, length);
  FLocked.erase({offset, length});
}

bool TDbfFile::TakeLock(std::int64_t offset, std::int64_t length, bool headerStyle,
                        const std::function<bool()>& keepWaiting) {
  // What another copy wrote before it let go of the lock is read from the file, not from a block
  // kept from before.
  DropBlocks();
  auto attempt = [&] {
    if (headerStyle) return LockFile(FHandle, offset, length);
    UnlockFileEx(FHandle, offset, length);  // a lock this handle held on the range goes first
    return LockFileEx(FHandle, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, offset, length);
  };
  if (attempt()) return true;
  if (GetLastError() != ERROR_LOCK_VIOLATION) return false;
  if (!headerStyle) {
    Sleep(kLockRetryPause);
    return attempt();
  }
  // The header is held for a moment at a time (an append, a block of an add): its turn comes. The
  // wait is the operator's to see once it lasts (an add waiting shows it in its own window). What
  // counts of it is the time the header was found held: an attempt that itself waited for this
  // computer's client of the share (which does not answer for a few seconds now and then) counts
  // as one quick look.
  using namespace std::chrono;
  milliseconds waited{0};
  milliseconds allowed = kHeaderWait;
  waits::TWait wait(keepWaiting ? AnsiString() : HeaderWaitWords(allowed));
  for (;;) {
    wait.Pause(milliseconds(kHeaderRetryPause));
    const auto before = steady_clock::now();
    if (attempt()) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION) return false;
    waited += milliseconds(kHeaderRetryPause) +
              std::min(duration_cast<milliseconds>(steady_clock::now() - before), milliseconds(100));
    // Another computer whose lock stood still all through the wait: whether it is at work or has
    // stopped answering shows only at its next beat, which is waited for (the refusal says which).
    if (!keepWaiting && waited >= allowed) {
      const coordination::THolder seen = coordination::LastHolder();
      const milliseconds tell = coordination::BeatEvery() + milliseconds(1000);
      if (seen.Known && !seen.ThisComputer && seen.StillMs >= waited.count() - 500 && seen.StillMs < tell.count())
        allowed = waited + tell - milliseconds(seen.StillMs);
    }
    if (!keepWaiting) wait.SetWhat(HeaderWaitWords(allowed));
    // The caller's question may paint a window and raise: the refusal is kept for the caller.
    const bool again = keepWaiting ? keepWaiting() : waited < allowed;
    SetLastError(error);
    if (!again) return false;
  }
}

void TDbfFile::RaiseLockRefusal() {
  if (GetLastError() != ERROR_LOCK_VIOLATION) RaiseFileRefusal(FPath);  // not another's lock: the cause
  throw EDatabaseError(LockedMessage());
}

bool TDbfFile::LockRecord(const TLayout& layout, std::uint32_t n) {
  return LockRange(layout.DataStart + std::int64_t(n) * layout.RecordSize, layout.RecordSize, false);
}

void TDbfFile::UnlockRecord(const TLayout& layout, std::uint32_t n) {
  if (FExclusive) return;
  const std::int64_t offset = layout.DataStart + std::int64_t(n) * layout.RecordSize;
  UnlockFileEx(FHandle, offset, layout.RecordSize);
  FLocked.erase({offset, layout.RecordSize});
}

bool TDbfFile::LockHeader(const std::function<bool()>& keepWaiting) {
  return LockRange(0, kHeaderSize, true, keepWaiting);
}

void TDbfFile::UnlockHeader() { UnlockRange(0, kHeaderSize); }

bool TDbfFile::AddUnderWay() {
  if (FExclusive || FHandle == INVALID_HANDLE_VALUE) return false;
  // Asked once, without waiting: the add's block holds the byte as long as it holds the header.
  if (FileSystem().Lock(FHandle, kAddingLockOffset, 1, true, false)) {
    FileSystem().Unlock(FHandle, kAddingLockOffset, 1);
    return false;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION;
}

void TDbfFile::RaiseHeaderRefusal() {
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION) {
    // Whose the header is, as the refusal met it; the question below meets the add's byte.
    const AnsiString holder = HolderNote(true);
    // An add at work makes the header's lock anew for each of its blocks: a lock another computer
    // left standing still all through the wait is no add at work (that computer stopped answering,
    // or its program was killed), whatever byte it left held, and is said as the lock it is.
    const coordination::THolder seen = coordination::LastHolder();
    const bool atWork = !seen.Known || seen.ThisComputer ||
                        seen.StillMs < (coordination::BeatEvery() + std::chrono::milliseconds(1000)).count();
    if (atWork && AddUnderWay()) {
      // The add's byte is held with the header by the one add: a byte held by another than the
      // header's holder is a colleague asking this same question a moment before (or after) this
      // one, no add.
      const coordination::THolder byte = coordination::LastHolder();
      const bool sameHolder = !byte.Known || !seen.Known || seen.Identity.empty() || byte.Identity.empty() ||
                              (byte.Identity == seen.Identity && byte.Process == seen.Process);
      if (sameHolder) throw EDatabaseError(AddingMessage(FPath));
    }
    throw EDatabaseError("Запись заблокирована другим пользователем."_a + holder);
  }
  SetLastError(error);
  RaiseLockRefusal();
}

template <typename F>
std::uint32_t TDbfFile::AppendingAnew(F once) {
  for (int round = 0;; ++round) {
    CheckStillNamed();
    bool wrote = false;
    try {
      return once(wrote);
    } catch (const Exception&) {
      // A handle found lost before anything was written (the share's server came back with a new
      // connection): the header lock is let go, the file opened anew, and the append begun again
      // there, the header read anew under the lock.
      if (wrote || round > 0 || !FSuspect || !Revive()) throw;
    }
  }
}

std::uint32_t TDbfFile::Append(const TLayout& layout, const Byte* record, THeader& header) {
  return AppendingAnew([&](bool& wrote) { return AppendOnce(layout, record, 1, true, header, {}, wrote); });
}

std::uint32_t TDbfFile::AppendBlock(const TLayout& layout, const Byte* records, std::uint32_t count,
                                    THeader& header, const std::function<bool()>& keepWaiting) {
  return AppendingAnew(
      [&](bool& wrote) { return AppendOnce(layout, records, count, false, header, keepWaiting, wrote); });
}

void TDbfFile::ReadEnd(THeader& header, std::int64_t& size) {
  try {
    header = ReadHeader();
    size = Size();
  } catch (...) {
    if (MaybeLostHandle(GetLastError())) FSuspect = true;
    throw;
  }
}

std::string TDbfFile::CoveredBytes(std::int64_t at, std::int64_t size, std::int64_t length) {
  std::string covered(std::size_t(std::clamp<std::int64_t>(size - at, 0, length + 1)), '\0');
  if (covered.empty()) return covered;
  try {
    ReadAt(at, covered.data(), int(covered.size()), "end of the records");
  } catch (...) {
    if (MaybeLostHandle(GetLastError())) FSuspect = true;
    throw;
  }
  return covered;
}

void TDbfFile::PutEndBack(const THeader& old, bool headerTouched, std::int64_t size, std::int64_t at,
                          const std::string& covered) {
  bool headerBack = !headerTouched;
  if (!headerBack) {
    if (FileSeek(FHandle, 0, 0) == 0) FileWrite(FHandle, old.Bytes, kHeaderSize);
    THeader now;
    headerBack = FileSeek(FHandle, 0, 0) == 0 && FileRead(FHandle, now.Bytes, kHeaderSize) == kHeaderSize &&
                 now.RecordCount() == old.RecordCount();
  }
  if (headerBack && size >= at && FileSystem().SetSize(FHandle, size) && !covered.empty() &&
      FileSeek(FHandle, at, 0) == at)
    FileWrite(FHandle, covered.data(), int(covered.size()));
  FileSystem().ConfirmWrites(FHandle);
  DropCache();
}

std::uint32_t TDbfFile::AppendOnce(const TLayout& layout, const Byte* records, std::uint32_t count, bool post,
                                   THeader& header, const std::function<bool()>& keepWaiting, bool& wrote) {
  if (!LockHeader(keepWaiting)) RaiseHeaderRefusal();
  // A block's own mark beside the header lock. Only a colleague's question holds it otherwise, for a
  // moment; where it cannot be had (asked once more after a moment) the block goes on without it (a
  // colleague is then told of a locked record rather than of an add), never waiting longer.
  const bool marked = !post && LockRange(kAddingLockOffset, 1, false);
  struct TUnlock {
    TDbfFile* f;
    bool marked;
    ~TUnlock() {
      if (marked) f->UnlockRange(kAddingLockOffset, 1);
      f->UnlockHeader();
    }
  } unlock{this, marked};
  THeader old;
  std::int64_t size = 0;
  ReadEnd(old, size);
  header = old;
  // An append refused before whose record may have reached the file all the same (the server
  // went away after it had the record, so that neither the append nor its taking back could be
  // confirmed): when the record is there, live, as that append left it, the post made again is
  // that record, not a second one. Only a post's record is live; a block's stay deleted.
  if (post && FUnsure.Valid) {
    const TUnsureAppend unsure = std::move(FUnsure);
    FUnsure = TUnsureAppend();
    std::vector<Byte> there(std::size_t(layout.RecordSize));
    if (unsure.Path == FPath && unsure.N < old.RecordCount() && int(unsure.Bytes.size()) == layout.RecordSize &&
        ReadRecord(layout, unsure.N, there.data()) && there == unsure.Bytes) {
      if (std::memcmp(there.data(), records, std::size_t(layout.RecordSize)) != 0) {
        TRecordLock lock(*this, layout, unsure.N);
        WriteRecord(layout, unsure.N, records);
      }
      return unsure.N;
    }
  }
  const std::uint32_t n = old.RecordCount();
  const std::int64_t at = layout.DataStart + std::int64_t(n) * layout.RecordSize;
  const std::int64_t length = std::int64_t(count) * layout.RecordSize;
  // What the records and their end byte will cover (the old end byte, or what a crashed append
  // left): put back when the append fails.
  const std::string covered = CoveredBytes(at, size, length);
  wrote = true;
  // Three steps, each of which leaves a file every reader takes for whole: the records flagged
  // deleted, with the end byte after them (readers that go by the count do not reach them,
  // readers that walk to the end byte pass over deleted records and stop after them), the
  // header's count (every reader skips a deleted record), then, for a post, the record's own flag
  // (a block's records stay deleted until the add makes them live: MakeRecordsLive). A crash or
  // a refused write at any point leaves no record or a deleted one, never a half record, and
  // never one that hides the records appended after it from a reader that walks to the end byte.
  std::string bytes(reinterpret_cast<const char*>(records), std::size_t(length));
  for (std::size_t i = 0; i < bytes.size(); i += std::size_t(layout.RecordSize)) bytes[i] = char(kDeletedFlag);
  bytes += char(kEndOfFile);
  const char flag = char(records[0]);
  bool headerTouched = false, flagTouched = false;
  try {
    WriteAt(at, bytes.data(), int(bytes.size()));
    // The records are on the server before the header counts them: a file system that tells a
    // refused write only later (sshfs on a full share) would otherwise leave a header counting
    // records the file does not hold.
    Confirm();
    header.SetRecordCount(n + count);
    if (FileSeek(FHandle, 0, 0) != 0) RaiseWriteError(FPath);
    headerTouched = true;
    if (FileWrite(FHandle, header.Bytes, kHeaderSize) != kHeaderSize) RaiseWriteError(FPath);
    if (post) {
      flagTouched = true;
      WriteAt(at, &flag, 1);
    }
    Confirm();  // acknowledged only once the server has it
  } catch (...) {
    // The file goes back to what it was: a post's flag to deleted (a write that failed may have
    // set it), the old header (a half-written one may count the records), then the old length
    // and the bytes under the records. The header counts as put back when the file says so; when
    // it does not, the records stay, counted and deleted, rather than be cut under a header that
    // may count them. Failures here are not reported: the append's own error is the one the
    // caller must see.
    const DWORD error = GetLastError();
    if (post) {
      const char deleted = char(kDeletedFlag);
      const bool flagBack = !flagTouched || (FileSeek(FHandle, at, 0) == at && FileWrite(FHandle, &deleted, 1) == 1 &&
                                             FileSystem().ConfirmWrites(FHandle));
      // Neither the record's flag nor its taking back confirmed: the record may be in the file,
      // live. The next append of this file looks (see above).
      if (!flagBack) {
        FUnsure.Valid = true;
        FUnsure.Path = FPath;
        FUnsure.N = n;
        FUnsure.Bytes.assign(records, records + layout.RecordSize);
      }
    }
    PutEndBack(old, headerTouched, size, at, covered);
    header = old;
    SetLastError(error);
    throw;
  }
  FKnownSize = std::max(FKnownSize, at + std::int64_t(bytes.size()));
  return n;
}

void TDbfFile::WriteFlags(const TLayout& layout, std::uint32_t n, std::uint32_t count, char flag) {
  CheckStillNamed();
  const std::uint32_t step = std::max<std::uint32_t>(1, std::uint32_t(kReadBlock / layout.RecordSize));
  std::vector<Byte> run;
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t want = std::min(step, count - done);
    run.resize(std::size_t(want) * std::size_t(layout.RecordSize));
    const std::int64_t at = layout.DataStart + std::int64_t(n + done) * layout.RecordSize;
    ReadAt(at, run.data(), int(run.size()), "records");
    for (std::size_t i = 0; i < run.size(); i += std::size_t(layout.RecordSize)) run[i] = Byte(flag);
    WriteAt(at, run.data(), int(run.size()));
    done += want;
  }
  Confirm();
}

std::uint32_t TDbfFile::GiveBack(const TLayout& layout, std::vector<std::uint32_t> own) {
  std::sort(own.begin(), own.end());
  own.erase(std::unique(own.begin(), own.end()), own.end());
  const auto all = std::uint32_t(own.size());
  if (own.empty() || FReadOnly || FHandle == INVALID_HANDLE_VALUE) return all;
  try {
    CheckStillNamed();
    if (!LockHeader()) return all;
    struct TUnlock {
      TDbfFile* f;
      ~TUnlock() { f->UnlockHeader(); }
    } unlock{this};
    THeader old;
    std::int64_t size = 0;
    ReadEnd(old, size);
    // The add's records that end the file: from the last counted record back, as long as each is
    // one of the add's.
    const std::uint32_t count = old.RecordCount();
    std::uint32_t from = count;
    for (auto i = own.end(); i != own.begin() && *(i - 1) + 1 == from && from > 0; --i) --from;
    if (from == count) return all;
    const std::int64_t at = layout.DataStart + std::int64_t(from) * layout.RecordSize;
    if (size < at) return all;
    THeader header = old;
    header.SetRecordCount(from);
    try {
      WriteAt(0, header.Bytes, kHeaderSize);
      Confirm();
    } catch (const Exception&) {
      // The old header back, where the file will take it: the records stay counted and deleted.
      if (FileSeek(FHandle, 0, 0) == 0) FileWrite(FHandle, old.Bytes, kHeaderSize);
      FileSystem().ConfirmWrites(FHandle);
      DropCache();
      return all;
    }
    THeader now;
    if (Reviving([&] { return ReadBytes(0, now.Bytes, kHeaderSize); }) != kHeaderSize ||
        now.RecordCount() != from)
      return all;
    // Counted no more; the bytes go with the end byte in their place.
    const std::uint32_t cut = count - from;
    const char end = char(kEndOfFile);
    bool gone = false;
    try {
      WriteAt(at, &end, 1);
      gone = FileSystem().SetSize(FHandle, at + 1);
      Confirm();
    } catch (const Exception&) {
      gone = false;
    }
    DropCache();
    TFileInfo info;
    gone = gone && FileSystem().HandleInfo(FHandle, info) && info.Size == at + 1;
    return gone ? all - cut : all;
  } catch (const Exception&) {
    DropCache();
    return all;
  }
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
  if (!FFile.LockRecord(FLayout, FRecNo)) FFile.RaiseLockRefusal();
}

TRecordLock::~TRecordLock() { FFile.UnlockRecord(FLayout, FRecNo); }

// ---- Whole-file operations -------------------------------------------------------------------
namespace {

// The bytes between the header and the records (descriptors, terminator, extra block).
void ReadDescriptors(TDbfFile& source, std::string& rest) {
  if (FileSeek(source.Handle(), kHeaderSize, 0) != kHeaderSize) RaiseReadError(source.Path());
  const int got = FileRead(source.Handle(), rest.data(), int(rest.size()));
  if (got < 0) RaiseReadError(source.Path());
  if (got != int(rest.size()))
    throw EDBFError(
        Format("Файл таблицы '%s' повреждён: он кончается, не дойдя до конца описаний столбцов. "_a,
               source.Path()) +
        "Возможно, файл обрезан или его сейчас записывает другая программа: повторите действие позже или "
        "восстановите файл из резервной копии."_a);
}

}  // namespace

namespace {

// The bytes of a new, empty table file (see CreateTableFile).
std::string EmptyTableBytes(const std::vector<TColumn>& columns, Byte version, Byte codePage,
                            const AnsiString& extra, int year, int month, int day) {
  const std::size_t headerLength = kHeaderSize + kDescriptorSize * columns.size() + 1 + extra.size();
  if (headerLength > std::size_t(kMaxHeaderLength))
    throw ERangeError(Format("Заголовок новой таблицы длиной %d байт длиннее допустимых %d байт."_a,
                             Int64(headerLength), int(kMaxHeaderLength)));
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
  if (recordSize > 65535)
    throw ERangeError(
        Format("Запись новой таблицы длиной %d байт длиннее допустимых 65535 байт."_a, recordSize));
  h.SetHeaderLength(int(headerLength));
  h.SetRecordLength(recordSize);
  h.Bytes[kOffVersion] = version;
  h.Bytes[kOffCodePage] = codePage;
  std::memcpy(p, h.Bytes, kHeaderSize);
  p[kHeaderSize + kDescriptorSize * columns.size()] = kTerminator;
  std::memcpy(p + headerLength - extra.size(), extra.data(), extra.size());
  return bytes;
}

}  // namespace

void CreateTableFile(const AnsiString& path, const std::vector<TColumn>& columns, Byte version, Byte codePage,
                     const AnsiString& extra, int year, int month, int day) {
  const std::string bytes = EmptyTableBytes(columns, version, codePage, extra, year, month, day);
  // Written beside its name, the new file takes it only whole and on disk: a failure or a crash
  // leaves no part of a table under the name, and an earlier file there as it was.
  RemoveLeftovers(path);
  TNewFile out(NameBeside(path));
  out.WriteAt(0, bytes.data(), int(bytes.size()));
  out.Commit(path, std::int64_t(bytes.size()));
}

bool TRemaking::Hold(const AnsiString& path) {
  FReplaced = FClaimLost = false;
  // What interrupted writers left beside the register goes first, as before a pack.
  RemoveLeftovers(path);
  return FHeld.TryOpen(path, true, true);
}

void TRemaking::KeepCopy(const AnsiString& backup) {
  TFileInfo info;
  if (!FileSystem().HandleInfo(FHeld.Handle(), info)) RaiseReadError(FHeld.Path());
  TNewFile copy(NameBeside(backup));
  CopyHeldBytes(FHeld, info.Size, copy);
  copy.CommitCopy(backup, info);
}

void TRemaking::Remake(const AnsiString& path, const std::vector<TColumn>& columns, Byte version,
                       Byte codePage, const AnsiString& extra, int year, int month, int day) {
  // The register is let go on every way out, after the new file went again (TNewFile).
  struct TLetGo {
    TDbfFile& held;
    ~TLetGo() { held.Close(); }
  } letGo{FHeld};
  if (!FHeld.IsOpen() || ExpandFileName(FHeld.Path()) != ExpandFileName(path))
    throw EDBFError(Format("Таблица %s не создана заново: она не удерживается для этого."_a, path));
  const std::string bytes = EmptyTableBytes(columns, version, codePage, extra, year, month, day);
  TNewFile out(NameBeside(path));
  out.WriteAt(0, bytes.data(), int(bytes.size()));
  try {
    out.Commit(path, std::int64_t(bytes.size()), &FHeld);
  } catch (const EDBFRefused&) {
    if (GetLastError() != ERROR_CLAIM_LOST) throw;
    // This computer stood still while it held the register, and another workstation took it over
    // meanwhile (and may have posted to it): the register stays as the others made it.
    FClaimLost = true;
    throw EDBFRefused(Format("Таблица %s не создана заново: %s"_a, path, ClaimLostWords(path)));
  }
  FReplaced = true;
}

void CreateWorkingTableFile(const AnsiString& path, const std::vector<TColumn>& columns, Byte version,
                            Byte codePage, const AnsiString& extra, int year, int month, int day) {
  const std::string bytes = EmptyTableBytes(columns, version, codePage, extra, year, month, day);
  const THandle f = FileCreate(path, fmShareExclusive);
  if (f == INVALID_HANDLE_VALUE) RaiseOpenError(path);
  const bool ok = FileWrite(f, bytes.data(), int(bytes.size())) == int(bytes.size());
  const DWORD error = GetLastError();
  FileClose(f);
  if (!ok) {
    SetLastError(error);
    RaiseWriteError(path);
  }
}

int SaveCopy(TDbfFile& source, const TLayout& layout, const std::vector<std::int32_t>& recNos,
             const AnsiString& newName, int year, int month, int day,
             const std::function<void(int done, int total)>& progress) {
  if (ExpandFileName(newName) == ExpandFileName(source.Path()))
    throw EDBFError(Format("Таблицу нельзя сохранить в её собственный файл '%s'."_a, newName));
  THeader h = source.ReadHeader();
  h.SetDate(year, month, day);
  std::string rest(std::size_t(layout.DataStart - kHeaderSize), '\0');
  if (!rest.empty()) ReadDescriptors(source, rest);

  RemoveLeftovers(newName);
  TNewFile out(NameBeside(newName));
  TBufferedWriter w(out.Handle(), out.Path());
  w.Put(h.Bytes, kHeaderSize);
  w.Put(rest.data(), rest.size());
  std::vector<Byte> record(std::size_t(layout.RecordSize));
  std::uint32_t copied = 0;
  int read = 0;
  for (std::int32_t n : recNos) {
    if (progress && read > 0 && read % kSaveCopyStep == 0) progress(read, int(recNos.size()));
    ++read;
    if (!source.ReadRecord(layout, std::uint32_t(n), record.data()))
      throw EDBFError(
          Format("Файл таблицы '%s' повреждён: запись %d не читается. "_a, source.Path(), n + 1) +
          "Возможно, файл обрезан или его сейчас записывает другая программа: повторите действие позже или "
          "восстановите файл из резервной копии."_a);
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
  RemoveLeftovers(path);
  // The exclusive open keeps every other table off the file while it is packed: their record
  // numbers would otherwise name other records afterwards.
  TDbfFile source;
  if (!source.TryOpen(path, true, true)) {
    if (GetLastError() == ERROR_SHARING_VIOLATION)
      throw EDBFError(Format(
          "Таблица %s открыта в другом окне или другой программой: закройте её там и повторите упаковку."_a,
          path) + HolderNote(false));
    RaiseOpenError(path);
  }
  const TLayout layout = source.ReadLayout();
  THeader h = layout.Header;
  h.Bytes[kOffCodePage] = codePage;

  std::string rest(std::size_t(layout.DataStart - kHeaderSize), '\0');
  ReadDescriptors(source, rest);
  if (dropExtra || !newExtra.empty()) {
    const int extraStart = layout.ExtraStart ? layout.ExtraStart : layout.DataStart;
    rest.resize(std::size_t(extraStart - kHeaderSize));
    if (!dropExtra) rest += newExtra;
  }
  const std::size_t headerLength = kHeaderSize + rest.size();
  if (headerLength > std::size_t(kMaxHeaderLength))
    throw ERangeError(
        Format("Заголовок таблицы '%s' после упаковки был бы длиной %d байт, длиннее допустимых %d "
               "байт."_a,
               path, Int64(headerLength), int(kMaxHeaderLength)));
  h.SetHeaderLength(int(headerLength));

  TNewFile out(NameBeside(path));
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
      throw EDBFError(
          Format("Файл таблицы '%s' повреждён: запись %d не читается. "_a, path, Int64(n + got) + 1) +
          "Возможно, файл обрезан или его сейчас записывает другая программа: повторите действие позже или "
          "восстановите файл из резервной копии."_a);
    for (std::uint32_t i = 0; i < got; ++i) {
      const Byte* r = buffer.data() + std::size_t(i) * std::size_t(layout.RecordSize);
      // Deleted records go, and one whose flag is still the end byte (an append a crash ended
      // before it was shown): readers would stop at it.
      if (r[0] == Byte(kDeletedFlag) || r[0] == kEndOfFile) continue;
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
  // The register stays held until the new file is in its place: a copy that opened it in
  // between would write to the file the new one replaces, and its changes would be lost.
  try {
    out.Commit(path, std::int64_t(headerLength) + std::int64_t(kept) * layout.RecordSize + 1, &source);
  } catch (const EDBFRefused&) {
    if (GetLastError() != ERROR_CLAIM_LOST) throw;
    // This computer stood still while it packed, and another workstation took the register over
    // meanwhile (and may have posted to it): the register stays as the others made it.
    throw EDBFRefused(Format("Упаковка не выполнена: %s"_a, ClaimLostWords(path)));
  }
  source.Close();
}

bool RestoreInterruptedSwap(const AnsiString& path) {
  const AnsiString oldName = path + "_old";
  TFileInfo info;
  if (FileSystem().PathInfo(path, info) || !FileSystem().PathInfo(oldName, info) || info.IsDirectory)
    return false;
  // The new file the swap was to put in place lies beside the register.
  std::vector<AnsiString> names;
  const AnsiString dir = ExtractFilePath(path);
  const AnsiString own = ExtractFileName(path);
  if (!FileSystem().ListDirectory(dir.empty() ? AnsiString(".") : dir, names)) return false;
  bool unfinished = false;
  for (const AnsiString& name : names) unfinished = unfinished || IsWorkingFileOf(name, own);
  if (!unfinished) return false;
  // A swap under way holds the register, now "_old", until the new file has its name.
  const THandle h = FileSystem().Open(oldName, fmOpenRead | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool held = FileSystem().HeldByOthers(h);
  FileSystem().Close(h);
  if (held || !FileSystem().Rename(oldName, path, false)) return false;
  FileSystem().FlushFolderOf(path);
  ShowMessageBox(Format("Преобразование таблицы %s в новую версию было прервано сбоем. Таблица возвращена в "
                        "прежнем виде из %s_old."_a,
                        path, path),
                 ApplicationTitle(), MB_OK | MB_ICONWARNING);
  return true;
}

void SwapLettingGo(TDbfFile& held, TDbfFile& source, const AnsiString& oldName) {
  const AnsiString to = held.Path();
  const AnsiString from = source.Path();
  const DWORD refused = GetLastError();
  if (held.IsOpen() && ClaimLostToOthers(held.Handle())) {
    held.Close();
    SetLastError(ERROR_CLAIM_LOST);
    throw EDBFRefused(FileRefusal(to, ERROR_CLAIM_LOST));
  }
  SetLastError(refused);
  if (refused != ERROR_SHARING_VIOLATION || !held.IsOpen() || !source.IsOpen() || held.HeldByOthers()) {
    held.Close();
    throw EDBFRefused(FileRefusal(to, ERROR_SHARING_VIOLATION));
  }
  // The register as it was goes to "_old" while it is still held: no copy can write to it
  // between this read and the swap.
  TFileInfo info;
  if (!FileSystem().HandleInfo(held.Handle(), info)) RaiseReadError(to);
  TFileInfo earlier;
  if (FileSystem().PathInfo(oldName, earlier) && !DeleteFile(oldName)) RaiseWriteError(oldName);
  {
    TNewFile copy(NameBeside(oldName));
    TakeAttributesOf(copy.Handle(), copy.Path(), info, to);
    CopyHeldBytes(held, info.Size, copy);
    copy.Commit(oldName, info.Size);
  }
  // The register is let go for the swap; the converted file stays held until it has the name
  // (RenameOpen lets it go only where the share renames no open file either). Where the other
  // computers see this computer's claims, they stay refused meanwhile; an open that came in
  // between all the same (a share whose locks reach the server) makes the share refuse the
  // swap: the register stays as it was, and the copy goes again.
  THandle h = source.Release();
  const bool swapped = RenameLettingGo(held, h, from, to);
  const DWORD error = GetLastError();
  if (h != INVALID_HANDLE_VALUE) FileClose(h);
  if (!swapped) {
    DeleteFile(oldName);
    throw EDBFRefused(FileRefusal(to, error));
  }
  FileSystem().FlushFolderOf(to);
}

}  // namespace dbf
