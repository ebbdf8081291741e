#include "registers/uMRUList.h"

#include <utility>
#include <vector>

#include "framework/base/Format.h"
#include "framework/base/IniFiles.h"
#include "framework/base/Text.h"
#include "registers/IniUpdate.h"

namespace {

constexpr const char* kSection = "FileHist";
constexpr int kMaxNameLength = 255;

}  // namespace

TMenuMRUList::TMenuMRUList(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TStringList>()) {}

TMenuMRUList::~TMenuMRUList() = default;

void TMenuMRUList::SetMaxItem(int value) {
  FMaxItem = value;
  RebuildMenu();
}

void TMenuMRUList::AddFile(const AnsiString& fileName) {
  if (Trim(fileName).empty()) return;
  const int i = FItems->IndexOf(fileName);
  if (i >= 0)
    FItems->Move(i, 0);
  else
    FItems->Insert(0, fileName);
  if (FItems->Count() > FMaxItem) FItems->Delete(FItems->Count() - 1);
  RebuildMenu();
}

void TMenuMRUList::RemoveFile(const AnsiString& fileName) {
  const int i = FItems->IndexOf(fileName);
  if (i < 0) return;
  FItems->Delete(i);
  RebuildMenu();
}

void TMenuMRUList::LoadFromIni(const AnsiString& iniFileName) {
  // A file that cannot be read gives no recent files, as a missing one.
  AnsiString text;
  ReadIniText(iniFileName, text);
  TStringList lines;
  TIniFile(iniFileName, text).ReadSectionValues(kSection, lines);
  FItems->Clear();
  // The whole section is read, however long; only later additions bring it back to the limit.
  for (int i = 0; i < lines.Count(); ++i) {
    const AnsiString line = lines[i];
    const auto eq = line.find('=');
    FItems->Add(Trim(Copy(line, eq == AnsiString::npos ? 1 : int(eq) + 2, kMaxNameLength)));
  }
  RebuildMenu();
}

void TMenuMRUList::SaveToIni(const AnsiString& iniFileName) {
  std::vector<std::pair<AnsiString, AnsiString>> entries;
  entries.reserve(static_cast<std::size_t>(FItems->Count()));
  for (int i = 0; i < FItems->Count(); ++i) entries.emplace_back(IntToStr(i + 1), FItems->Get(i));
  // Two passes over the text in memory, however long the list: one write of the file.
  UpdateIniFile(iniFileName, [&](TIniFile& ini) {
    ini.EraseSection(kSection);
    if (!entries.empty()) ini.WriteSectionValues(kSection, entries);
  });
}

AnsiString TMenuMRUList::ItemCaption(int number, const AnsiString& fileName) {
  return Format("%d %s", number, fileName);
}

AnsiString TMenuMRUList::FileOfCaption(const AnsiString& caption) {
  return Trim(Copy(caption, Pos(" ", caption) + 1, kMaxNameLength));
}

void TMenuMRUList::RebuildMenu() {
  if (ComponentState().Contains(csDestroying)) return;
  if (OnChange) OnChange(this);
}
