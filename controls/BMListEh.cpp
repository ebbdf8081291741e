/*
 * Keeps the bookmarks of a grid's selected rows sorted by the data set's own comparison, so that
 * Find can locate a row by binary search. Find remembers its last question and answer, and the
 * list's OnChange hook throws that memory away on every change of the strings.
 * SetCurrentRowSelected relies on Find's index being the insertion point. CurrentRow needs an
 * active link, which SetLinkActive sets after emptying the list.
 */
#include "controls/BMListEh.h"

#include "controls/PlatformEh.h"

TBMListEh::TBMListEh() : FList(std::make_unique<TStringList>()) {
  FList->OnChange = [this](TObject* sender) { StringsChanged(sender); };
}

TBMListEh::~TBMListEh() {
  // Unhooked before Clear so that emptying the list during destruction does not call
  // StringsChanged on an object being torn down.
  FList->OnChange = nullptr;
  FList->Clear();
}

void TBMListEh::RaiseBMListError(const AnsiString& Msg) { throw Exception(Msg); }

void TBMListEh::StringsChanged(TObject*) {
  FLastFindBookmark.clear();
  FLastFindIndex = -1;
}

TBookmarkStr TBMListEh::CurrentRow() {
  if (!FLinkActive) RaiseBMListError(AnsiString(dbtext::SDataSetClosed));
  return GetDataSet()->Bookmark();
}

bool TBMListEh::CurrentRowSelected() {
  int index;
  return Find(CurrentRow(), index);
}

void TBMListEh::SetCurrentRowSelected(bool Value) {
  const TBookmarkStr current = CurrentRow();
  int index;
  bool found = Find(current, index);
  // Already in the wanted state: nothing to do. Otherwise index is where the bookmark goes
  // (insert) or where it is (delete).
  if (Value == found) return;
  if (Value)
    FList->Insert(index, current);
  else
    FList->Delete(index);
}

int TBMListEh::Compare(const TBookmarkStr& Bookmark1, const TBookmarkStr& Bookmark2) {
  return CompareBookmarksEh(GetDataSet(), Bookmark1, Bookmark2);
}

bool TBMListEh::Find(const TBookmarkStr& Bookmark, int& Index) {
  // StringsChanged sets FLastFindIndex to -1, so a cached answer is used only while the list is
  // unchanged.
  if (Bookmark == FLastFindBookmark && FLastFindIndex >= 0) {
    Index = FLastFindIndex;
    return FLastFindResult;
  }
  int l = 0, h = Count() - 1;
  bool found = false;
  while (l <= h) {
    int i = (l + h) >> 1;
    int c = Compare(FList->Get(i), Bookmark);
    if (c < 0) {
      l = i + 1;
    } else {
      // On a match the search keeps going left, so l ends on the first equal entry.
      h = i - 1;
      if (c == 0) {
        found = true;
        l = i;
      }
    }
  }
  // Without a match l is the insertion point: searching b in [a, c] gives l=1 after i=0 (a<b, l=1)
  // and i=1 (c>b, h=0).
  Index = l;
  FLastFindBookmark = Bookmark;
  FLastFindIndex = l;
  FLastFindResult = found;
  return found;
}

int TBMListEh::IndexOf(const TBookmarkStr& Bookmark) {
  int index;
  return Find(Bookmark, index) ? index : -1;
}

void TBMListEh::Clear() {
  if (FList->Count() == 0) return;
  FList->Clear();
  SelectionChanged();
  Invalidate();
}

void TBMListEh::Delete() {
  TDataSet* ds = GetDataSet();
  ds->DisableControls();
  try {
    // Backwards, so removing entry i never shifts the entries still to be visited.
    for (int i = FList->Count() - 1; i >= 0; --i) {
      ds->SetBookmark(FList->Get(i));
      ds->Delete();
      FList->Delete(i);
    }
  } catch (...) {
    ds->EnableControls();
    SelectionChanged();
    throw;
  }
  ds->EnableControls();
  SelectionChanged();
}

void TBMListEh::SetLinkActive(bool Value) {
  Clear();
  // Clear calls SelectionChanged only when the list held something; this call makes it happen
  // every time.
  SelectionChanged();
  FLinkActive = Value;
}
