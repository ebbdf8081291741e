// What the fuzz programs share: the input split into parts, a temporary directory for the
// programs that read files, a register table, and a check that stops the run with a message.
//
// Every program catches the program's own errors (Exception and its children): a refused
// input is no finding. Anything else (a crash, a sanitizer report, a leak, a hang, a standard
// library exception such as std::out_of_range, a broken invariant) stops the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "exchange/tests/MaternityRegister.h"
#include "framework/base/FileSystem.h"
#include "framework/base/System.h"
#include "framework/data/DB.h"
#include "storage/mtdbf.h"

namespace fuzz {

// The input as text.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The parts of the input separated by lines "%%" (the seeds are readable text files).
inline std::vector<std::string_view> Parts(std::string_view s, std::size_t max = 8) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = parts.size() + 1 < max ? s.find("\n%%\n") : std::string_view::npos;
    if (at == std::string_view::npos) {
      parts.push_back(s);
      return parts;
    }
    parts.push_back(s.substr(0, at));
    s.remove_prefix(at + 4);
  }
}

inline std::string_view Part(const std::vector<std::string_view>& parts, std::size_t i) {
  return i < parts.size() ? parts[i] : std::string_view();
}

// One temporary directory for the whole run of the program (removed at its end).
inline const TTempDirectory& Dir() {
  static TTempDirectory dir("brfuzz");
  return dir;
}

// Stops the run: the input broke a rule the code promises.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz: invariant broken: %s\n", what);
  std::abort();
}

#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) ::fuzz::Broken(#cond); \
  } while (0)

// A maternity register as the register windows keep it (the version-4 layout of 19 columns,
// OEM text, code page 101), opened exclusively: the exchange tests' table.
using TRegister = TMaternityRegister;

}  // namespace fuzz
