/*
 * Implements the recent-entries list. Add trims the text, then either moves a matching item to the
 * end or appends it and trims the list to Limit from the front, so index 0 is always the oldest.
 * FilterItemsTo rebuilds a caller's list by prefix match inside one BeginUpdate/EndUpdate pair.
 * SetDropDown and NotifyOwner only forward to the owner's handlers and do nothing when none is
 * set.
 */
#include "controls/MRUListEh.h"

#include "controls/PlatformEh.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"

TMRUListEh::TMRUListEh(TPersistent* Owner) : FOwner(Owner), FItems(std::make_unique<TStringList>()) {}

TMRUListEh::~TMRUListEh() = default;

void TMRUListEh::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TMRUListEh*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  SetActive(src->Active());
  SetItems(src->Items());
  SetLimit(src->Limit());
  SetRows(src->Rows());
  SetCaseSensitive(src->CaseSensitive());
}

void TMRUListEh::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  if (OnActiveChanged) OnActiveChanged(this);
}

void TMRUListEh::SetLimit(int Value) {
  if (Value == FLimit) return;
  FLimit = Value;
  LimitItems();
}

// Deleting at index 0 drops the oldest first: with Limit 3 and five items, the first two go.
void TMRUListEh::LimitItems() {
  const int limit = FLimit < 0 ? 0 : FLimit;
  while (FItems->Count() > limit) FItems->Delete(0);
}

void TMRUListEh::Add(const AnsiString& Text) {
  const AnsiString s = Trim(Text);
  if (s.empty()) return;
  for (int i = 0; i < FItems->Count(); ++i) {
    const AnsiString item = FItems->Get(i);
    const bool equal = FCaseSensitive ? item == s : NlsCompareTextEh(item, s) == 0;
    if (equal) {
      // Move keeps the stored spelling, so adding "abc" over a stored "ABC" leaves "ABC" at the
      // end. The count is unchanged, so no LimitItems is needed here.
      FItems->Move(i, FItems->Count() - 1);
      return;
    }
  }
  FItems->Add(s);
  LimitItems();
}

bool TMRUListEh::FilterItemsTo(TStrings* List, std::string_view Text) {
  List->BeginUpdate();
  bool complete = true;
  try {
    List->Clear();
    for (int i = 0; i < FItems->Count(); ++i) {
      // The key poll runs only at i = 0, 100, 200 and so on. A cancel leaves List holding the
      // items accepted so far.
      if (i % 100 == 0 && CancelOnKey && KeyPressWaiting()) {
        complete = false;
        break;
      }
      const AnsiString item = FItems->Get(i);
      // substr stops at the item's end, so an item shorter than Text is compared whole against the
      // full Text.
      const std::string_view head = std::string_view(item).substr(0, Text.size());
      bool accept = (FCaseSensitive ? NlsCompareStrEh(head, Text) : NlsCompareTextEh(head, Text)) == 0;
      if (OnFilterItem) OnFilterItem(this, accept);
      if (accept) List->Add(item);
    }
  } catch (...) {
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
  return complete;
}

void TMRUListEh::SetDropDown(bool Show) {
  if (OnSetDropDown) OnSetDropDown(Show);
}

void TMRUListEh::NotifyOwner() {
  if (OnNotifyOwner) OnNotifyOwner();
}
