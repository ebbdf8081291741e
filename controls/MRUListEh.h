// TMRUListEh: the texts a user entered into an edit, oldest first, newest last, and the filter
// that offers those beginning with what is being typed. The edit decides when to add, filter,
// show and hide; the drop-down list that shows the filtered texts is the edit's.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "framework/base/Classes.h"

using TFilterMRUItemEventEh = std::function<void(TObject* Sender, bool& Accept)>;

class TMRUListEh : public TPersistent {
 public:
  explicit TMRUListEh(TPersistent* Owner);
  ~TMRUListEh() override;
  // Copies Active, Items, Limit, Rows and CaseSensitive from another list.
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override { return FOwner; }

  // The edit adds what was written into its field.
  bool AutoAdd() const { return FAutoAdd; }
  void SetAutoAdd(bool Value) { FAutoAdd = Value; }
  // The edit offers the list while the user types; a change fires OnActiveChanged.
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  // The most texts kept; lowering it drops the oldest at once. A negative limit keeps none.
  int Limit() const { return FLimit; }
  void SetLimit(int Value);
  // Rows the drop-down shows.
  int Rows() const { return FRows; }
  void SetRows(int Value) { FRows = Value; }
  // Kept for the owner: the drop-down's width and whether it is open.
  int Width() const { return FWidth; }
  void SetWidth(int Value) { FWidth = Value; }
  bool DroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool Value) { FDroppedDown = Value; }
  // A waiting key press stops FilterItemsTo (checked every 100 items).
  bool CancelOnKey = true;

  // Trims Text; an empty text does nothing. A text already listed (exactly with CaseSensitive,
  // else by the locale without regard to case) moves to the end as it was stored; a new one is
  // appended, then the oldest go while there are more than Limit.
  void Add(const AnsiString& Text);
  // Fills List with the items whose first Length(Text) characters equal Text (locale
  // comparison, case by CaseSensitive), as OnFilterItem may change that. False when a waiting
  // key press stopped it before every item was examined; List's update ends either way.
  bool FilterItemsTo(TStrings* List, std::string_view Text);

  // Asks the owner to show or hide the drop-down.
  virtual void SetDropDown(bool Show);
  // Tells the owner that the list changed in a way it shows.
  virtual void NotifyOwner();

  TNotifyEvent OnActiveChanged;
  TFilterMRUItemEventEh OnFilterItem;
  // The owner's handlers behind SetDropDown and NotifyOwner.
  std::function<void(bool Show)> OnSetDropDown;
  std::function<void()> OnNotifyOwner;

 private:
  void LimitItems();
  TPersistent* FOwner;
  bool FAutoAdd = true;
  bool FActive = false;
  bool FCaseSensitive = false;
  std::unique_ptr<TStringList> FItems;
  int FLimit = 100;
  int FRows = 7;
  int FWidth = 0;
  bool FDroppedDown = false;
};
