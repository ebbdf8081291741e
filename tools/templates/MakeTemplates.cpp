// Writes the templates the program is delivered with into the directory given (created when
// missing): MakeTemplates <directory>.
#include <cstdio>
#include <exception>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "tools/templates/ShippedTemplates.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeTemplates <directory>\n");
    return 2;
  }
  try {
    const AnsiString dir = Utf8ToAnsi(argv[1]);
    ForceDirectories(dir);
    WriteShippedTemplates(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "MakeTemplates: %s\n", AnsiToUtf8(e.what()).c_str());
    return 1;
  }
  return 0;
}
