// Function libraries: what answers the function calls of report expressions and scripts that the
// parser does not know itself. The report asks the installed libraries in the order they were
// installed; the first that knows the name answers.
//
// Also the registry of function descriptions (library, name, category, description), which only a
// function browser reads.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/System.h"
#include "framework/base/Variant.h"

class TfrFunctionLibrary : public TObject {
 public:
  TfrFunctionLibrary() = default;
  // The names the library serves; a name's position is the function's number.
  TStringList List;
  // When the name (compared without regard to case) is in List: DoFunction with its number, and
  // true. Otherwise false and Val is left alone.
  virtual bool OnFunction(const AnsiString& FName, const Variant& p1, const Variant& p2, const Variant& p3,
                          Variant& Val);
  // Arguments arrive as expression texts.
  virtual void DoFunction(int FNo, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val) = 0;
};

// Makes one library of a class; Name is the class name the libraries are told apart by.
struct TfrFunctionLibraryClass {
  AnsiString Name;
  std::function<std::unique_ptr<TfrFunctionLibrary>()> Create;
};

// Appends one instance of the class to the installed libraries, unless a library of that class
// name is installed already.
void frRegisterFunctionLibrary(const TfrFunctionLibraryClass& cls);
// Removes and frees the library of that class name (the later ones move up); nothing when absent.
void frUnregisterFunctionLibrary(std::string_view className);
// The installed libraries, in order.
int frFunctionLibraryCount();
TfrFunctionLibrary* frFunctionLibrary(int index);
// The class name a library was installed under ("" for an index out of range).
AnsiString frFunctionLibraryName(int index);

// ---- Descriptions ----------------------------------------------------------------------------------
struct TfrFunctionDescription {
  TfrFunctionLibrary* Library = nullptr;
  AnsiString Name;
  AnsiString Category;
  AnsiString Description;
};

class TfrInstalledFunctions {
 public:
  // A name already present is not entered again (compared without regard to case).
  void Add(TfrFunctionLibrary* Library, const AnsiString& Name, const AnsiString& Category,
           const AnsiString& Description);
  // Removes the entries of one library.
  void UnregisterFunctionLibrary(TfrFunctionLibrary* Library);
  int Count() const { return static_cast<int>(FItems.size()); }
  const TfrFunctionDescription& Items(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
  int IndexOf(std::string_view Name) const;

 private:
  std::vector<TfrFunctionDescription> FItems;
};

// The engine's one registry.
TfrInstalledFunctions& frInstalledFunctions();
void frAddFunctionDescription(TfrFunctionLibrary* Library, const AnsiString& FName,
                              const AnsiString& Category, const AnsiString& Description);
