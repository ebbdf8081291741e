// TMenuMRUList: the list of recently used register files, most recent first, kept in section
// "FileHist" of the program's ini file between runs (keys "1", "2", ... in list order, each
// value a full file name).
//
// This is the list and its storage; the main window shows it as numbered items at the end of
// its file menu. Every change calls RebuildMenu, which tells OnChange; the menu binding rebuilds
// its items there, each captioned ItemCaption(number, file) and read back with FileOfCaption.
#pragma once

#include <memory>

#include "framework/base/Classes.h"

class TMenuMRUList : public TComponent {
 public:
  explicit TMenuMRUList(TComponent* AOwner);
  ~TMenuMRUList() override;

  // The file names, most recent first.
  TStringList* Items() const { return FItems.get(); }
  // How many entries AddFile keeps (5 after construction); LoadFromIni reads every entry.
  int MaxItem() const { return FMaxItem; }
  void SetMaxItem(int value);

  // Puts the file at the front: an entry equal to it without regard to letter case moves there
  // in its old spelling; otherwise the name goes in as given. Beyond MaxItem the last entry is
  // dropped (one). A name blank after trimming is ignored.
  void AddFile(const AnsiString& fileName);
  // Removes the entry equal to the name without regard to letter case, if any.
  void RemoveFile(const AnsiString& fileName);
  // The list becomes every entry of section "FileHist" in file order, however many, each value
  // at most 255 characters, trimmed; a missing file or section gives an empty list.
  void LoadFromIni(const AnsiString& iniFileName);
  // Section "FileHist" becomes exactly the list: erased and written whole in one write of the
  // file, in time linear in the list and the file, so no entry of a longer former list stays
  // behind. On failure the file stays as it was (EIniFileException).
  void SaveToIni(const AnsiString& iniFileName);

  // "%d %s": the entry's number counted from 1, a blank and the full file name.
  static AnsiString ItemCaption(int number, const AnsiString& fileName);
  // The file named by a menu item's caption: the text after the first blank, at most 255
  // characters, trimmed (a file name holding blanks comes back whole).
  static AnsiString FileOfCaption(const AnsiString& caption);

  // Told after every change of the list.
  TNotifyEvent OnChange;

 protected:
  virtual void RebuildMenu();

 private:
  std::unique_ptr<TStringList> FItems;
  int FMaxItem = 5;
};
