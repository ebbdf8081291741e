// frfdump: prints report templates (".frf") and prepared reports (".frp") as text.
//
//   frfdump [-p] file...     -p reads the files as prepared reports whatever their extension
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/base/Text.h"
#include "tools/frf/FrfDump.h"

int main(int argc, char** argv) {
  // Loading a file starts the engine, whose printer asks the print system for its printers: the
  // notices of the window system's start-up stay out of what the dump prints.
  setenv("QT_LOGGING_RULES", "default.warning=false", 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  bool prepared = false;
  int files = 0;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-p") == 0) {
      prepared = true;
      continue;
    }
    const AnsiString name = Utf8ToAnsi(argv[i]);
    ++files;
    try {
      const AnsiString text = frDumpFile(name, prepared);
      if (argc - 1 > 1) std::printf("== %s\n", argv[i]);
      std::fputs(AnsiToUtf8(text).c_str(), stdout);
      if (text.compare(0, 6, "error:") == 0) status = 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "frfdump: %s: %s\n", argv[i], AnsiToUtf8(e.what()).c_str());
      status = 1;
    }
  }
  if (files == 0) {
    std::fputs("usage: frfdump [-p] file...\n", stderr);
    return 2;
  }
  return status;
}
