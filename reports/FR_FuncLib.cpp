/*
 * Keeps the installed function libraries in a function-local list of class names and owned
 * instances, and the description registry in a second function-local object. Registering appends a
 * new instance. Unregistering first removes that library's descriptions and then frees it.
 */
#include "reports/FR_FuncLib.h"

#include "framework/base/Text.h"

namespace {

struct Installed {
  AnsiString ClassName;
  std::unique_ptr<TfrFunctionLibrary> Library;
};

std::vector<Installed>& Libraries() {
  // Built on the first call and shared by all the functions below.
  static std::vector<Installed> libraries;
  return libraries;
}

}  // namespace

bool TfrFunctionLibrary::OnFunction(const AnsiString& FName, const Variant& p1, const Variant& p2,
                                    const Variant& p3, Variant& Val) {
  // A linear search: the position of the first matching name in List is the function number passed
  // to DoFunction.
  for (int i = 0; i < List.Count(); ++i)
    if (AnsiSameText(List.Get(i), FName)) {
      DoFunction(i, p1, p2, p3, Val);
      return true;
    }
  return false;
}

void frRegisterFunctionLibrary(const TfrFunctionLibraryClass& cls) {
  auto& libs = Libraries();
  for (const Installed& lib : libs)
    if (lib.ClassName == cls.Name) return;
  // A class without a Create function installs nothing.
  if (!cls.Create) return;
  libs.push_back({cls.Name, cls.Create()});
}

void frUnregisterFunctionLibrary(std::string_view className) {
  auto& libs = Libraries();
  for (auto it = libs.begin(); it != libs.end(); ++it)
    if (it->ClassName == className) {
      // Descriptions are removed before erase frees the library, so no description keeps a pointer
      // to the freed object.
      frInstalledFunctions().UnregisterFunctionLibrary(it->Library.get());
      libs.erase(it);
      return;
    }
}

int frFunctionLibraryCount() { return static_cast<int>(Libraries().size()); }

TfrFunctionLibrary* frFunctionLibrary(int index) {
  auto& libs = Libraries();
  if (index < 0 || index >= static_cast<int>(libs.size())) return nullptr;
  return libs[static_cast<std::size_t>(index)].Library.get();
}

AnsiString frFunctionLibraryName(int index) {
  auto& libs = Libraries();
  if (index < 0 || index >= static_cast<int>(libs.size())) return AnsiString();
  return libs[static_cast<std::size_t>(index)].ClassName;
}

void TfrInstalledFunctions::Add(TfrFunctionLibrary* Library, const AnsiString& Name,
                                const AnsiString& Category, const AnsiString& Description) {
  // The first entry for a name stays. A later library that names the same function adds no
  // description.
  if (IndexOf(Name) >= 0) return;
  FItems.push_back({Library, Name, Category, Description});
}

void TfrInstalledFunctions::UnregisterFunctionLibrary(TfrFunctionLibrary* Library) {
  std::erase_if(FItems, [Library](const TfrFunctionDescription& d) { return d.Library == Library; });
}

int TfrInstalledFunctions::IndexOf(std::string_view Name) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (AnsiSameText(FItems[i].Name, Name)) return static_cast<int>(i);
  return -1;
}

TfrInstalledFunctions& frInstalledFunctions() {
  static TfrInstalledFunctions functions;
  return functions;
}

void frAddFunctionDescription(TfrFunctionLibrary* Library, const AnsiString& FName,
                              const AnsiString& Category, const AnsiString& Description) {
  frInstalledFunctions().Add(Library, FName, Category, Description);
}
