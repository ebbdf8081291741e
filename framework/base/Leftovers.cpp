#include "framework/base/Leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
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

// Where the temporary mark of a file name starts (npos when it has none): the last ".~"
// followed by digits, optionally "-<digits>" and "@<computer>", then the end of the name or an
// extension.
std::size_t MarkStart(std::string_view name, TTempWriter* writer = nullptr) {
  for (std::size_t at = name.rfind(".~"); at != std::string_view::npos && at > 0;
       at = name.rfind(".~", at - 1)) {
    std::size_t i = at + 2, digits = i;
    while (i < name.size() && IsDigit(name[i])) ++i;
    if (i == digits) continue;
    const std::string_view first = name.substr(digits, i - digits);
    bool counted = false;
    if (i < name.size() && name[i] == '-') {
      const std::size_t n = ++i;
      while (i < name.size() && IsDigit(name[i])) ++i;
      if (i == n) continue;
      counted = true;
    }
    std::string_view computer;
    if (counted && i < name.size() && name[i] == '@') {
      const std::size_t c = ++i;
      while (i < name.size() && IsNameChar(name[i])) ++i;
      if (i == c) continue;
      computer = name.substr(c, i - c);
    }
    // The rest: nothing, or an extension.
    if (i < name.size()) {
      if (name[i] != '.' || i + 1 == name.size()) continue;
      bool extension = true;
      for (std::size_t e = i + 1; e < name.size(); ++e) extension = extension && IsNameChar(name[e]);
      if (!extension) continue;
    }
    if (writer) {
      writer->Temporary = true;
      // "<target>.~<n>" without a process was an older version's archive or second name.
      writer->Process = counted && first.size() < 10 ? unsigned(std::stoul(std::string(first))) : 0;
      writer->Computer = AnsiString(computer);
    }
    return at;
  }
  return std::string_view::npos;
}

// The name of a file a temporary one stands for, without its extension: what names of the
// target's temporary files begin with. A temporary file may stand for another ("a.rar.~1-2@c"
// is written to become "a.~1-1@c.rar"): the first mark counts.
AnsiString StemOf(std::string_view name) {
  std::size_t end = std::string_view::npos;
  for (std::size_t at = name.find(".~"); at != std::string_view::npos && end == std::string_view::npos;
       at = name.find(".~", at + 1))
    if (at > 0 && at + 2 < name.size() && IsDigit(name[at + 2])) end = at;
  if (end == std::string_view::npos) {
    end = name.size();
    for (const std::string_view older : {std::string_view(",new"), std::string_view(".new")})
      if (name.size() > older.size() && name.substr(name.size() - older.size()) == older) end -= older.size();
  }
  return ChangeFileExt(name.substr(0, end), "");
}

bool ProcessRuns(unsigned process) {
  if (process == unsigned(getpid())) return true;
  return kill(pid_t(process), 0) == 0 || errno != ESRCH;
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

AnsiString ComputerName() {
  static const AnsiString name = [] {
    char host[256] = {};
    AnsiString s = gethostname(host, sizeof host - 1) == 0 && host[0] ? AnsiString(host) : AnsiString("host");
    for (char& c : s)
      if (!IsNameChar(c)) c = '_';
    return s;
  }();
  return name;
}

TTempWriter WriterOf(std::string_view name) {
  TTempWriter writer;
  name = name.substr(NameStartOf(name));
  if (MarkStart(name, &writer) != std::string_view::npos) return writer;
  for (const std::string_view older : {std::string_view(",new"), std::string_view(".new")})
    if (name.size() > older.size() && name.substr(name.size() - older.size()) == older)
      writer.Temporary = true;
  return writer;
}

TLeftovers RemoveLeftovers(const AnsiString& target) {
  TLeftovers result;
  const std::size_t start = NameStartOf(target);
  const AnsiString dir = target.substr(0, start);
  const AnsiString stem = StemOf(std::string_view(target).substr(start));
  if (stem.empty()) return result;
  std::vector<AnsiString> names;
  if (!FileSystem().ListDirectory(dir.empty() ? AnsiString(".") : dir, names)) return result;
  const std::time_t now = std::time(nullptr);
  for (const AnsiString& name : names) {
    if (name.compare(0, stem.size(), stem) != 0) continue;
    const TTempWriter writer = WriterOf(name);
    if (!writer.Temporary || StemOf(name) != stem) continue;
    const AnsiString path = dir + name;
    TFileInfo info;
    if (!FileSystem().PathInfo(path, info) || info.IsDirectory) continue;
    const bool local = writer.Process != 0 && writer.Computer == ComputerName();
    if (local && ProcessRuns(writer.Process)) continue;  // a running copy's file at work
    const bool gone = local || now - info.ModifiedSeconds > kLeftoverAge;
    if (gone && !Held(path) && FileSystem().Delete(path))
      result.Removed.push_back({path, info.Size});
    else
      result.Kept.push_back({path, info.Size});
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
