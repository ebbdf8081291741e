// TBMListEh: the base of the grid's list of selected rows. It keeps bookmark strings in the data
// set's own bookmark order, finds one by a binary search with a one-entry cache, and deletes
// the records it lists.
#pragma once

#include <memory>

#include "framework/base/Classes.h"
#include "framework/data/DB.h"

class TBMListEh : public TObject {
 public:
  TBMListEh();
  // Clears the list without the derived class's hooks: a derived list that needs them clears
  // itself in its own destructor.
  ~TBMListEh() override;

  int Count() const { return FList->Count(); }
  AnsiString Items(int Index) const { return FList->Get(Index); }
  // The current record's bookmark; "Cannot perform this operation on a closed dataset" while
  // the link is inactive.
  TBookmarkStr CurrentRow();
  bool CurrentRowSelected();
  // Adds (true) or removes (false) the current record, keeping the order.
  virtual void SetCurrentRowSelected(bool Value);
  // Whether Bookmark is listed; Index is where it is, or where it would go. Asking twice for the
  // same bookmark compares only once.
  bool Find(const TBookmarkStr& Bookmark, int& Index);
  int IndexOf(const TBookmarkStr& Bookmark);
  // The data set's comparison of two bookmarks.
  int Compare(const TBookmarkStr& Bookmark1, const TBookmarkStr& Bookmark2);
  // Empties the list (SelectionChanged and Invalidate when it held anything).
  virtual void Clear();
  // Deletes every listed record from the data set, last listed first, with the controls
  // disabled. A record deleted leaves the list at once; when a delete fails the error goes on,
  // the records not yet deleted stay listed, and the controls are enabled and SelectionChanged
  // runs all the same.
  void Delete();
  bool LinkActive() const { return FLinkActive; }
  void SetLinkActive(bool Value);

 protected:
  virtual TDataSet* GetDataSet() = 0;
  // After the list was emptied (the grid repaints).
  virtual void Invalidate() {}
  [[noreturn]] virtual void RaiseBMListError(const AnsiString& Msg);
  // Any change of the list drops the search cache.
  virtual void StringsChanged(TObject* Sender);
  // After a change of the selection (the grid updates its footers and state).
  virtual void SelectionChanged() {}
  TStringList* List() const { return FList.get(); }

 private:
  TBookmarkStr FLastFindBookmark;
  bool FLastFindResult = false;
  int FLastFindIndex = -1;
  bool FLinkActive = false;
  std::unique_ptr<TStringList> FList;
};
