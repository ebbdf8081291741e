#include "framework/base/Leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "framework/base/Text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

// ".~<process>-<n>@<computer>", unique in this process.
AnsiString Mark() {
  static std::atomic<unsigned> counter{0};
  return ".~" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "@" + ComputerName();
}

std::size_t NameStartOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The end of the program's own mark ".~<process>-<n>@<computer>" that starts at `at` of
// `name` (npos when none starts there); `writer` gets what it says.
std::size_t MarkEnd(std::string_view name, std::size_t at, TTempWriter* writer = nullptr) {
  if (name.compare(at, 2, ".~") != 0) return std::string_view::npos;
  std::size_t i = at + 2;
  const std::size_t process = i;
  while (i < name.size() && IsDigit(name[i])) ++i;
  const std::string_view digits = name.substr(process, i - process);
  if (digits.empty() || i == name.size() || name[i] != '-') return std::string_view::npos;
  const std::size_t n = ++i;
  while (i < name.size() && IsDigit(name[i])) ++i;
  if (i == n || i == name.size() || name[i] != '@') return std::string_view::npos;
  const std::size_t computer = ++i;
  while (i < name.size() && IsNameChar(name[i])) ++i;
  if (i == computer) return std::string_view::npos;
  if (writer) {
    writer->Temporary = true;
    writer->Process = digits.size() < 10 ? unsigned(std::stoul(std::string(digits))) : 0;
    writer->Computer = AnsiString(name.substr(computer, i - computer));
  }
  return i;
}

// One step back from a temporary file's name to the name it stands for: the last mark of the
// program's own that ends the name ("<target><mark>") or stands before its extension
// ("<stem><mark><ext>") is taken out. False when the name carries no such mark.
bool StripMark(AnsiString& name, TTempWriter* writer = nullptr) {
  for (std::size_t at = name.rfind(".~"); at != std::string_view::npos && at > 0; at = name.rfind(".~", at - 1)) {
    TTempWriter found;
    const std::size_t end = MarkEnd(name, at, &found);
    if (end == std::string_view::npos) continue;
    // The rest: nothing, or one extension.
    if (end < name.size() &&
        (name[end] != '.' || end + 1 == name.size() || name.find('.', end + 1) != AnsiString::npos))
      continue;
    if (writer) *writer = found;
    name.erase(at, end - at);
    return true;
  }
  return false;
}

// The writers of a name's marks, outermost first, and the name they stand for.
AnsiString Unmarked(std::string_view name, std::vector<TTempWriter>* writers = nullptr) {
  AnsiString rest(name);
  for (TTempWriter w; StripMark(rest, &w);)
    if (writers) writers->push_back(w);
  return rest;
}

// Names older versions gave their working files, before names carried their writer: the target's
// own name followed by ",new" (packs and copies) or by ".~<process>-<n>" (every other one). Only
// these exact names count, never a name that merely resembles them.
bool OlderVersionsName(std::string_view name, std::string_view target, TTempWriter& writer) {
  if (name.size() <= target.size() || name.substr(0, target.size()) != target) return false;
  const std::string_view suffix = name.substr(target.size());
  if (suffix == ",new") {
    writer.Temporary = true;
    return true;
  }
  if (suffix.size() < 5 || suffix.substr(0, 2) != ".~") return false;
  std::size_t i = 2;
  while (i < suffix.size() && IsDigit(suffix[i])) ++i;
  const std::size_t process = i - 2;
  if (process == 0 || i == suffix.size() || suffix[i] != '-') return false;
  const std::size_t n = ++i;
  while (i < suffix.size() && IsDigit(suffix[i])) ++i;
  if (i == n || i != suffix.size()) return false;
  writer.Temporary = true;
  writer.Process = process < 10 ? unsigned(std::stoul(std::string(suffix.substr(2, process)))) : 0;
  return true;
}

// The writers of `name` when it is one of the names the program gives the working files of
// `target` (both file names without their folder); empty otherwise.
std::vector<TTempWriter> WritersFor(std::string_view name, std::string_view target) {
  std::vector<TTempWriter> writers;
  if (Unmarked(name, &writers) == target && !writers.empty()) return writers;
  writers.clear();
  if (TTempWriter older; OlderVersionsName(name, target, older)) writers.push_back(older);
  return writers;
}


// Whether any open holds the file (it is someone's file at work).
bool Held(const AnsiString& path) {
  TFileSystem& fs = FileSystem();
  const THandle h = fs.Open(path, fmOpenRead | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  const bool held = fs.HeldByOthers(h);
  fs.Close(h);
  return held;
}

AnsiString SizeText(Int64 bytes) {
  char text[32];
  if (bytes < 1024 * 1024)
    std::snprintf(text, sizeof text, "%lld КБ", static_cast<long long>((bytes + 1023) / 1024));
  else
    std::snprintf(text, sizeof text, "%.1f МБ", double(bytes) / (1024.0 * 1024.0));
  AnsiString s = Utf8ToAnsi(text);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

}  // namespace

AnsiString NameBeside(const AnsiString& target) { return target + Mark(); }

AnsiString NameBesideKeepingExt(const AnsiString& target) {
  return ChangeFileExt(target, "") + Mark() + ExtractFileExt(target);
}


TTempWriter WriterOf(std::string_view name) {
  TTempWriter writer;
  AnsiString rest(name.substr(NameStartOf(name)));
  StripMark(rest, &writer);
  return writer;
}

AnsiString TemporaryTarget(const AnsiString& path) {
  const std::size_t start = NameStartOf(path);
  return path.substr(0, start) + Unmarked(std::string_view(path).substr(start));
}

bool IsWorkingFileOf(std::string_view name, std::string_view target) {
  return !WritersFor(name.substr(NameStartOf(name)), target.substr(NameStartOf(target))).empty();
}

namespace {

// Whether `name` ends with `tag` followed by "<digits>-<digits>" after a name of its own.
bool EndsWithNumbered(std::string_view name, std::string_view tag) {
  const std::size_t at = name.rfind(tag);
  if (at == std::string_view::npos || at == 0) return false;
  std::size_t i = at + tag.size();
  const std::size_t first = i;
  while (i < name.size() && IsDigit(name[i])) ++i;
  if (i == first || i == name.size() || name[i] != '-') return false;
  const std::size_t second = ++i;
  while (i < name.size() && IsDigit(name[i])) ++i;
  return i > second && i == name.size();
}

bool EndsWith(std::string_view name, std::string_view tail) {
  return name.size() > tail.size() && name.substr(name.size() - tail.size()) == tail;
}

// The working files this process gave up and could not remove yet.
std::mutex gGivenUpMutex;
std::set<AnsiString> gGivenUp;

bool GivenUp(const AnsiString& path) {
  const std::lock_guard<std::mutex> lock(gGivenUpMutex);
  return gGivenUp.count(path) != 0;
}

void SetGivenUp(const AnsiString& path, bool givenUp) {
  const std::lock_guard<std::mutex> lock(gGivenUpMutex);
  if (givenUp)
    gGivenUp.insert(path);
  else
    gGivenUp.erase(path);
}

}  // namespace

bool RemoveGivenUpFile(const AnsiString& path) {
  const bool gone = FileSystem().Delete(path) || GetLastError() == ERROR_FILE_NOT_FOUND;
  SetGivenUp(path, !gone);
  return gone;
}

bool IsProgramsOwnName(std::string_view path) {
  const std::string_view name = path.substr(NameStartOf(path));
  if (EndsWith(name, ".~open") || EndsWith(name, ".~alone")) return true;
  if (EndsWithNumbered(name, ".~lock") || EndsWithNumbered(name, ".~gone")) return true;
  AnsiString rest(name);
  return StripMark(rest);
}

TLeftovers RemoveLeftovers(const AnsiString& target) {
  TLeftovers result;
  const std::size_t start = NameStartOf(target);
  const AnsiString dir = target.substr(0, start);
  const AnsiString own = Unmarked(std::string_view(target).substr(start));
  if (own.empty()) return result;
  const AnsiString stem = ChangeFileExt(own, "");
  std::vector<AnsiString> names;
  if (!FileSystem().ListDirectory(dir.empty() ? AnsiString(".") : dir, names)) return result;
  const std::time_t now = std::time(nullptr);
  for (const AnsiString& name : names) {
    if (name.rfind(stem, 0) != 0) continue;  // every working name begins with the target's stem
    const std::vector<TTempWriter> writers = WritersFor(name, own);
    if (writers.empty()) continue;
    const AnsiString path = dir + name;
    TFileInfo info;
    if (!FileSystem().PathInfo(path, info) || info.IsDirectory) continue;
    // A running copy of this computer may still be writing the file; of another computer, or
    // of a name that does not say, nothing can be asked.
    bool running = false, local = true;
    for (const TTempWriter& w : writers) {
      const bool here = w.Process != 0 && w.Computer == ComputerName();
      running = running || (here && ProcessRuns(w.Process));
      local = local && here;
    }
    // A file this process gave up is no running copy's work, though this process runs.
    const bool givenUp = GivenUp(path);
    if (running && !givenUp) continue;
    const bool gone = local || now - info.ModifiedSeconds > kLeftoverAge;
    if (gone && !Held(path) && FileSystem().Delete(path)) {
      result.Removed.push_back({path, info.Size});
      if (givenUp) SetGivenUp(path, false);
    } else {
      result.Kept.push_back({path, info.Size});
    }
  }
  return result;
}

AnsiString LeftoversNote(const AnsiString& target) {
  const TLeftovers leftovers = RemoveLeftovers(target);
  if (leftovers.Kept.empty()) return AnsiString();
  Int64 total = 0;
  AnsiString names;
  for (const TLeftover& l : leftovers.Kept) {
    total += l.Size;
    if (!names.empty()) names += ", ";
    names += l.Path + " (" + SizeText(l.Size) + ")";
  }
  return Utf8ToAnsi(
             "Место на диске занимают временные файлы программы, оставшиеся от прерванных операций (") +
         SizeText(total) + "): " + names + ".";
}
