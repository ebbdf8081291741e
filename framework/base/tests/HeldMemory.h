// The memory this process holds of its own, for tests and benchmarks that see what a piece of
// work leaves behind.
#pragma once

#include <cstdio>

namespace held_memory {

// The process's own resident memory in KiB: what is not backed by a file (RssAnon), so that the
// mapped pages of the files it reads do not count; 0 when the system does not say.
inline long HeldKiB() {
  long kib = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "RssAnon: %ld", &kib) == 1) break;
    std::fclose(f);
  }
  return kib;
}

}  // namespace held_memory
