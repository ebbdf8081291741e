#include "storage/AddJournal.h"

#include <cstdio>
#include <string>

#include "framework/base/FileRefusal.h"
#include "framework/base/Leftovers.h"
#include "framework/base/ShareCoordination.h"
#include "framework/base/Text.h"
#include "storage/DbfFormat.h"

namespace dbf {

namespace {

// The journal's text: a first line naming the table file by its identity and the number of
// records, one line per record number, and "end" last. A journal without its last line was cut
// short by a kill and is not whole.
std::string JournalText(const TFileInfo& table, const std::vector<std::uint32_t>& recNos) {
  std::string text = "add " + std::to_string(table.Device) + " " + std::to_string(table.Node) + " " +
                     std::to_string(recNos.size()) + "\n";
  for (std::uint32_t n : recNos) text += std::to_string(n) + "\n";
  text += "end\n";
  return text;
}

// Reads a journal's text; false when it is not whole or does not name `table`.
bool ParseJournal(const std::string& text, const TFileInfo& table, std::vector<std::uint32_t>& recNos) {
  recNos.clear();
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;  // a last line the kill cut
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (lines.size() < 2 || lines.back() != "end") return false;
  unsigned long long device = 0, node = 0, count = 0;
  if (std::sscanf(lines[0].c_str(), "add %llu %llu %llu", &device, &node, &count) != 3) return false;
  if (device != table.Device || node != table.Node || count != lines.size() - 2) return false;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line.size() > 10 || line.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long long n = std::stoull(line);
    if (n > 0xFFFFFFFFull) return false;
    recNos.push_back(std::uint32_t(n));
  }
  return true;
}

// The record's flag byte as the file holds it; false when the file does not reach it.
bool ReadFlag(TDbfFile& file, const TLayout& layout, std::uint32_t n, char& flag) {
  const THandle h = file.Handle();
  const std::int64_t at = layout.DataStart + std::int64_t(n) * layout.RecordSize;
  return FileSeek(h, at, 0) == at && FileRead(h, &flag, 1) == 1;
}

// The records as runs of consecutive numbers (first, count), in their order: an add's blocks
// each take consecutive numbers, so its flags are set with a few large writes.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Runs(const std::vector<std::uint32_t>& recNos) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (std::uint32_t n : recNos)
    if (!runs.empty() && runs.back().first + runs.back().second == n)
      ++runs.back().second;
    else
      runs.emplace_back(n, 1);
  return runs;
}

[[noreturn]] void RaiseJournalError(const AnsiString& path) {
  const DWORD error = GetLastError();
  throw EWriteError(FileRefusal(path, error));
}

}  // namespace

AnsiString AddJournalTarget(const AnsiString& table) { return table + ".add"; }

void MakeRecordsLive(TDbfFile& file, const std::vector<std::uint32_t>& recNos) {
  if (recNos.empty()) return;
  TFileSystem& fs = FileSystem();
  TFileInfo table;
  if (!fs.HandleInfo(file.Handle(), table)) RaiseJournalError(file.Path());
  const TLayout layout = file.ReadLayout();
  const AnsiString path = NameBeside(AddJournalTarget(file.Path()));
  // Shared: an open of the table in another copy reads it and sees that it is held.
  const THandle journal = fs.Create(path, fmShareDenyNone);
  if (journal == INVALID_HANDLE_VALUE) RaiseJournalError(path);
  bool journalWhole = false;
  // The records are the add's own and deleted until their flags are set: no other copy writes
  // them, so each run of them is rewritten whole (WriteFlags), a few large writes for the add.
  const auto runs = Runs(recNos);
  std::size_t set = 0;
  try {
    const std::string text = JournalText(table, recNos);
    if (fs.Write(journal, text.data(), int(text.size())) != int(text.size()) || !fs.Flush(journal))
      RaiseJournalError(path);
    journalWhole = true;
    for (; set < runs.size(); ++set) file.WriteFlags(layout, runs[set].first, runs[set].second, kLiveFlag);
    if (!fs.Flush(file.Handle())) RaiseJournalError(file.Path());
  } catch (const Exception& e) {
    // Before the flags are all set and on disk, the add is taken back: the flags set go back to
    // deleted, and the journal goes, so that no later open finishes what is reported as not
    // done. When a flag cannot be set back, the journal stays: the next open sets the others,
    // and the add comes in whole then. The first failure is the one the caller sees.
    const DWORD error = GetLastError();
    bool back = true;
    if (journalWhole) {
      for (std::size_t i = 0; i < runs.size() && i <= set; ++i) {
        try {
          file.WriteFlags(layout, runs[i].first, runs[i].second, kDeletedFlag);
        } catch (...) {
          back = false;
        }
      }
      back = fs.Flush(file.Handle()) && back;
    }
    // The journal is emptied before it goes: one the share will not remove now is no longer whole,
    // and no later open brings in the add reported as not done (nor, once the add's room is given
    // back, records others append in its place). One that can be neither emptied nor removed
    // brings the add in at the next open, and the caller is told so.
    bool gone = true;
    if (back && journalWhole) {
      const bool emptied = fs.SetSize(journal, 0) && fs.Flush(journal);
      fs.Close(journal);
      gone = fs.Delete(path) || emptied;
    } else {
      fs.Close(journal);
      if (back) fs.Delete(path);
    }
    SetLastError(error);
    if (!back || !gone) throw EAddPending(e.Message());
    throw;
  }
  fs.Close(journal);
  fs.Delete(path);
}

int FinishInterruptedAdds(TDbfFile& file) {
  TFileSystem& fs = FileSystem();
  const AnsiString target = AddJournalTarget(file.Path());
  const AnsiString dir = ExtractFilePath(target);
  std::vector<AnsiString> names;
  if (!fs.ListDirectory(dir.empty() ? AnsiString(".") : dir, names)) return 0;
  const AnsiString targetName = ExtractFileName(target);
  int made = 0;
  for (const AnsiString& name : names) {
    if (!IsWorkingFileOf(name, targetName)) continue;
    const AnsiString path = dir + name;
    const THandle h = fs.Open(path, fmOpenRead | fmShareDenyNone);
    if (h == INVALID_HANDLE_VALUE) continue;
    // A journal some open holds is its writer's, at work: it finishes its add itself.
    if (fs.HeldByOthers(h)) {
      fs.Close(h);
      continue;
    }
    std::string text;
    char buffer[4096];
    bool read = true;
    for (;;) {
      const int got = fs.Read(h, buffer, int(sizeof buffer));
      if (got < 0) read = false;
      if (got <= 0) break;
      text.append(buffer, std::size_t(got));
    }
    fs.Close(h);
    if (!read) continue;
    TFileInfo table;
    std::vector<std::uint32_t> recNos;
    if (fs.HandleInfo(file.Handle(), table) && ParseJournal(text, table, recNos)) {
      const TLayout layout = file.ReadLayout();
      const std::uint32_t count = layout.Header.RecordCount();
      for (std::uint32_t n : recNos) {
        char flag = 0;
        if (n >= count || !ReadFlag(file, layout, n, flag) || flag != kDeletedFlag) continue;
        file.WriteFlag(layout, n, kLiveFlag);
        ++made;
      }
      if (!fs.Flush(file.Handle())) RaiseJournalError(file.Path());
    }
    fs.Delete(path);
  }
  return made;
}

TAddClaim::TAddClaim(const AnsiString& path, const std::function<void(const AnsiString& computer)>& waiting) {
  TFileSystem& fs = FileSystem();
  FHandle = fs.Open(path, fmOpenReadWrite | fmShareDenyNone);
  if (FHandle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return;
    RaiseFileRefusal(path);
  }
  try {
    while (!fs.Lock(FHandle, kAddClaimOffset, 1, true, false)) {
      if (GetLastError() != ERROR_LOCK_VIOLATION) RaiseFileRefusal(path);
      const coordination::THolder holder = coordination::LastHolder();
      FWaited = true;
      if (waiting) waiting(holder.Known && !holder.ThisComputer ? holder.Computer : AnsiString());
      Sleep(kPause);
    }
  } catch (...) {
    fs.Close(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
    throw;
  }
  FHeld = true;
}

TAddClaim::~TAddClaim() { Release(); }

void TAddClaim::Release() {
  if (FHandle == INVALID_HANDLE_VALUE) return;
  if (FHeld) FileSystem().Unlock(FHandle, kAddClaimOffset, 1);
  FileSystem().Close(FHandle);
  FHandle = INVALID_HANDLE_VALUE;
  FHeld = false;
}

}  // namespace dbf
