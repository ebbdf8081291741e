// What the report engine's data-access helpers ask of the rest of the program.
//
// Templates name data sets by component paths ("dbMain", "Form1.dbMain"). A path of two or
// more names starts at a top-level component of the program (a form or a data module), which
// the engine cannot know by itself: the program's start-up installs a finder that answers them.
// Until one is installed, no top-level component is found.
#pragma once

#include <functional>
#include <string_view>

#include "framework/base/Classes.h"

// Finds a top-level component by name (case ignored); nullptr when there is none.
using TfrGlobalComponentFinder = std::function<TComponent*(std::string_view Name)>;

// Installs the finder (an empty one removes it).
void frSetGlobalComponentFinder(TfrGlobalComponentFinder Finder);
TComponent* frFindGlobalComponent(std::string_view Name);
