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
// OEM text, code page 101), opened exclusively.
struct TRegister {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmDbfTable* T;

  explicit TRegister(const AnsiString& path, bool create = true) {
    T = new TmDbfTable(Owner.get());
    T->SetTableName(path);
    T->SetVers(4);
    T->SetCodePage(101);
    T->SetExclusive(true);
    Add<TStringField>("LNAME", 40);
    Add<TStringField>("FNAME", 40);
    Add<TStringField>("MNAME", 40);
    Add<TStringField>("ADDRESS", 128);
    Add<TSmallintField>("TDOC", 0, "2.0");
    Add<TStringField>("NDOC", 10);
    Add<TStringField>("SDOC", 10);
    Add<TFloatField>("SUM", 0, "18.2");
    Add<TFloatField>("RSUM", 0, "18.2");
    Add<TFloatField>("RCOEF", 0, "4.2");
    Add<TSmallintField>("RNUM", 0, "1.0");
    Add<TStringField>("BNDOC", 12);
    Add<TDateField>("BDDOC");
    Add<TDateField>("DATE");
    Add<TSmallintField>("DAY", 0, "3.0");
    Add<TSmallintField>("RDAY", 0, "3.0");
    Add<TSmallintField>("QUANTITY", 0, "1.0");
    Add<TStringField>("BSDOC", 10);
    Add<TSmallintField>("RTYPE", 0, "1.0");
    if (create) T->CreateTable();
    T->Open();
  }

  TField* F(const char* name) const { return T->FieldByName(name); }

 private:
  template <typename F>
  void Add(const char* name, int size = 0, const char* origin = "") {
    auto* f = new F(Owner.get());
    f->SetFieldName(name);
    if (size) f->SetSize(size);
    f->SetOrigin(origin);
    f->SetDataSet(T);
  }
};

}  // namespace fuzz
