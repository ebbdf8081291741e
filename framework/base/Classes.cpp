/*
 * Implements the base object model: class names and inheritance checks from run-time type
 * information, assignment between persistent objects, an ownership tree of components with mutual
 * free notifications and a loading bracket, collections of items, a pointer list, string lists
 * that can be sorted, data modules and a registry of classes by name. An owner deletes its
 * components last-created first, and each side of a free-notification pair hears of the other's
 * destruction. Collections and string lists count nested update brackets, so a batch of changes
 * reports once when the outermost bracket closes.
 */
#include "framework/base/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <mutex>
#include <numeric>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "framework/base/Text.h"

namespace {

// Each of these messages is passed through WithIndex, and only the first one holds a "%d" to fill.
const char* const kListIndexError = "List index out of bounds (%d)";
const char* const kDuplicateString = "String list does not allow duplicates";
const char* const kSortedListError = "Operation not allowed on sorted list";

// The message with its one "%d" replaced by the number.
AnsiString WithIndex(const char* format, int index) {
  AnsiString s = format;
  auto p = s.find("%d");
  // Only the first "%d" is replaced; a format without one comes back as it is, so the index passed
  // along with it is ignored.
  if (p != AnsiString::npos) s.replace(p, 2, std::to_string(index));
  return s;
}

[[noreturn]] void ListIndexError(int index) { throw EListError(WithIndex(kListIndexError, index)); }

// Runs a call when the scope ends, also on an exception (the end of an update bracket).
template <typename F>
class Finally {
 public:
  explicit Finally(F f) : FCall(std::move(f)) {}
  ~Finally() { FCall(); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  F FCall;
};

// The source name of a type: demangled, without namespaces or enclosing functions, so that
// a class at global scope gives "TStringList".
AnsiString SourceClassName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc. When it fails, the raw type name is used
  // instead, and freeing a null pointer does nothing.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string full = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  std::size_t start = 0;
  int depth = 0;
  // Depth counts open "<" and "(" so that a "::" inside template arguments or a function signature
  // is not taken as a scope. "ns::TList<ns::T>" gives "TList<ns::T>", and "f()::TLocal" gives
  // "TLocal".
  for (std::size_t i = 0; i < full.size(); ++i) {
    char c = full[i];
    if (c == '<' || c == '(') {
      ++depth;
    } else if (c == '>' || c == ')') {
      --depth;
    } else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
      start = i + 2;
      ++i;
    }
  }
  return full.substr(start);
}

const AnsiString& CachedClassName(const std::type_info& type) {
  // The map is shared by all threads behind the mutex. The returned reference stays valid because
  // elements of an unordered_map keep their address across rehashing.
  static std::mutex mutex;
  static std::unordered_map<std::type_index, AnsiString> names;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = names.find(type);
  if (it == names.end()) it = names.emplace(type, SourceClassName(type)).first;
  return it->second;
}

// Walks the base classes that the run-time type information records.
bool TypeInheritsFrom(const std::type_info& type, std::string_view name) {
  // Names are compared without regard to case and without namespaces, so two classes of the same
  // simple name in different namespaces count as the same.
  if (SameText(CachedClassName(type), name)) return true;
  // A single non-virtual public base is recorded as __si_class_type_info; multiple or virtual
  // bases are recorded as __vmi_class_type_info with a list.
  if (auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type))
    return TypeInheritsFrom(*single->__base_type, name);
  if (auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
    for (unsigned i = 0; i < multiple->__base_count; ++i)
      if (TypeInheritsFrom(*multiple->__base_info[i].__base_type, name)) return true;
  }
  return false;
}

// Gives the number of derivation steps to the nearest base of that name, or -1 when there is none.
// For C derived from B derived from A, TypeDistance(C, "A") is 2 and TypeDistance(C, "C") is 0.
int TypeDistance(const std::type_info& type, std::string_view name) {
  if (SameText(CachedClassName(type), name)) return 0;
  int best = -1;
  auto step = [&](const std::type_info& base) {
    const int d = TypeDistance(base, name);
    if (d >= 0 && (best < 0 || d + 1 < best)) best = d + 1;
  };
  if (auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type)) step(*single->__base_type);
  if (auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type))
    for (unsigned i = 0; i < multiple->__base_count; ++i) step(*multiple->__base_info[i].__base_type);
  return best;
}

bool IsValidIdent(std::string_view s) {
  if (s.empty()) return false;
  // Only ASCII letters, digits and the underscore are accepted, so a Cyrillic name is rejected.
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

// ---- TObject -------------------------------------------------------------------------------------

AnsiString TObject::ClassName() const { return CachedClassName(typeid(*this)); }

bool TObject::InheritsFrom(std::string_view name) const { return TypeInheritsFrom(typeid(*this), name); }
int TObject::InheritanceDistance(std::string_view name) const { return TypeDistance(typeid(*this), name); }

// ---- TPersistent ---------------------------------------------------------------------------------

namespace {
[[noreturn]] void AssignError(const TPersistent* source, const TPersistent* dest) {
  // A null source is named "nil" in the message.
  AnsiString from = source ? source->ClassName() : AnsiString("nil");
  throw EConvertError("Cannot assign a " + from + " to a " + dest->ClassName());
}
}  // namespace

// Assignment is dispatched to the source's AssignTo, and the base AssignTo throws, so a class
// supports assignment by overriding either Assign on the target or AssignTo on the source.
void TPersistent::Assign(TPersistent* source) {
  if (!source) AssignError(nullptr, this);
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) { AssignError(this, dest); }

// ---- TComponent ----------------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
  // The owner inserts the component, and hears of it through Notification, while only the
  // TComponent part has been constructed.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // The order is: mark the whole subtree destroying, tell every linked component, delete the owned
  // ones, then leave the owner.
  Destroying();
  NotifyFreeNotifies();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
  // A component told above may have asked again; nobody may keep a pointer to this one.
  NotifyFreeNotifies();
}

void TComponent::NotifyFreeNotifies() {
  // Entries are taken from the back and popped before anything is called, so the loop works on
  // what is left even if a Notification changes the list.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // Unlink first, so that the loop ends even when the other's Notification does not.
    std::erase(other->FFreeNotifies, this);
    other->Notification(this, opRemove);
  }
}

void TComponent::SetName(const AnsiString& value) {
  if (value == FName) return;
  // An empty name is always allowed and never clashes with another component.
  if (!value.empty()) {
    if (!IsValidIdent(value))
      throw EComponentError("Component name \"" + value + "\" is not a valid identifier");
    if (FOwner) {
      TComponent* other = FOwner->FindComponent(value);
      // FindComponent ignores case, so a rename from "Btn" to "BTN" finds the component itself and
      // is allowed, while "BTN" is refused when a sibling is named "btn".
      if (other && other != this) throw EComponentError("A component named " + value + " already exists");
    }
  }
  FName = value;
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) ListIndexError(index);
  return FComponents[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto it = std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this);
  return it == FOwner->FComponents.end() ? -1 : static_cast<int>(it - FOwner->FComponents.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Unnamed components can never be found by name; the first match, ignoring case, wins.
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->FOwner == this) return;
  // The walk up the owner chain refuses cycles: a component cannot own itself or any of its
  // owners.
  for (const TComponent* o = this; o; o = o->FOwner)
    if (o == component) throw EComponentError("A component cannot own itself or its owner");
  if (!component->FName.empty() && FindComponent(component->FName))
    throw EComponentError("A component named " + component->FName + " already exists");
  // Moving the component from another owner notifies that owner with opRemove before the component
  // is inserted here.
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  Insert(component);
  // A component added to a designing or loading owner takes on those states, together with its own
  // subtree.
  if (FComponentState.Contains(csDesigning)) component->SetDesigning(true);
  if (FComponentState.Contains(csLoading)) component->IncludeLoading();
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->FOwner != this) return;
  // The owner is notified before the removal so that handlers still see the component as owned.
  Notification(component, opRemove);
  Remove(component);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();  // last created first
    c->Destroying();
    RemoveComponent(c);
    Remove(c);  // in case a notification put it back
    // Remove has already cleared the child's FOwner, so its destructor does not try to leave this
    // owner again.
    delete c;
  }
}

// Remove and Insert only change the list and the back pointer, with no notifications; the public
// methods add those.
void TComponent::Remove(TComponent* c) {
  auto it = std::find(FComponents.begin(), FComponents.end(), c);
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  c->FOwner = nullptr;
}

void TComponent::Insert(TComponent* c) {
  FComponents.push_back(c);
  c->FOwner = this;
}

void TComponent::BeginLoading() {
  ++FLoadingCount;
  // The count is kept only on the component where BeginLoading was called, while the loading flag
  // goes to the whole subtree.
  IncludeLoading();
}

void TComponent::IncludeLoading() {
  FComponentState.Include(csLoading);
  for (TComponent* c : FComponents) c->IncludeLoading();
}

void TComponent::CollectLoading(std::vector<TComponent*>& out) {
  for (TComponent* c : FComponents) c->CollectLoading(out);
  if (FComponentState.Contains(csLoading)) out.push_back(this);
}

void TComponent::EndLoading() {
  if (FLoadingCount > 0) --FLoadingCount;
  // With an owner and a child both loading, the child's EndLoading returns at the owner check. The
  // owner's final EndLoading collects the child before itself, because CollectLoading is
  // post-order, so children get Loaded before their owners.
  if (FLoadingCount > 0 || !FComponentState.Contains(csLoading)) return;
  // Inside the owner's bracket the owner finishes this component with the rest.
  if (FOwner && FOwner->FComponentState.Contains(csLoading)) return;
  std::vector<TComponent*> loading;
  CollectLoading(loading);
  // Every component leaves the loading state before any Loaded runs, so that each sees the
  // others finished.
  for (TComponent* c : loading) {
    c->FComponentState.Exclude(csLoading);
    // Counts are reset so that a child's own unmatched BeginLoading cannot keep it loading after
    // the owner finished.
    c->FLoadingCount = 0;
  }
  for (TComponent* c : loading) c->Loaded();
}

// The base Loaded only clears the flag, which at this point EndLoading has already done.
void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetDesigning(bool value) {
  if (value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  for (TComponent* c : FComponents) c->SetDesigning(value);
}

void TComponent::Destroying() {
  // The guard stops the walk at a subtree that is already marked, so calling it again costs
  // nothing.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

// The link is made both ways, so whichever component dies first tells the other; repeated calls
// add no duplicate entries.
void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
    FFreeNotifies.push_back(component);
  if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) ==
      component->FFreeNotifies.end())
    component->FFreeNotifies.push_back(this);
  FComponentState.Include(csFreeNotification);
  component->FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  // Both directions are removed, but the csFreeNotification flags stay set.
  if (!component) return;
  std::erase(FFreeNotifies, component);
  std::erase(component->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // A removed component is forgotten from the free-notification list before the owned components
  // hear of it.
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // Every owned component hears of it too; indexes stay valid if a handler removes one.
  for (std::size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->Notification(AComponent, Operation);
}

// ---- Collections ---------------------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

TCollectionItem::~TCollectionItem() {
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* value) {
  if (FCollection == value) return;
  // RemoveItem clears FCollection and InsertItem sets it, so the item is never listed in two
  // collections.
  if (FCollection) FCollection->RemoveItem(this);
  if (value) value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& items = FCollection->FItems;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int value) {
  int current = Index();
  // An item outside any collection, or one already at that index, is left alone; MoveItem throws
  // for an index outside 0..Count-1.
  if (current >= 0 && current != value) {
    FCollection->MoveItem(this, value);
    Changed(true);
  }
}

AnsiString TCollectionItem::DisplayName() const { return ClassName(); }

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

void TCollectionItem::Changed(bool allItems) {
  // Nothing is reported while the collection is updating. allItems passes nullptr to Update, which
  // stands for the whole collection.
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

TCollection::TCollection(TCollectionItemClass itemClass) : FItemClass(std::move(itemClass)) {}

TCollection::~TCollection() {
  // Clear's own bracket raises the count to 2 and brings it back to 1, never 0, so no Update runs
  // during destruction.
  FUpdateCount = 1;  // no Update calls while the items go
  Clear();
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return FItems[static_cast<std::size_t>(index)];
}

// Without an item class a plain TCollectionItem is created.
TCollectionItem* TCollection::Add() {
  // The item's constructor inserts it.
  return FItemClass ? FItemClass(this) : new TCollectionItem(this);
}

TCollectionItem* TCollection::Insert(int index) {
  // The item is appended, then moved into place; index == Count is allowed. With 3 items,
  // Insert(1) adds the item at 3 and moves it to 1.
  if (index < 0 || index > Count()) ListIndexError(index);
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  // Notify reports cnDeleting here, and the item's destructor then reports cnExtracting through
  // RemoveItem.
  Notify(item, cnDeleting);
  delete item;
}

// Each item's destructor removes it from FItems, which is how the loop shrinks; the bracket turns
// all the removals into a single Update at the end.
void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  Finally end([this] { EndUpdate(); });
  while (!FItems.empty()) delete FItems.back();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == id) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  // An unmatched EndUpdate is ignored; Changed calls Update only once the count reaches 0.
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  Changed();
}

void TCollection::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TCollection*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Assigning a collection to itself returns early; without this, Clear would empty the source
  // before anything was copied.
  if (other == this) return;
  BeginUpdate();
  Finally end([this] { EndUpdate(); });
  Clear();
  // The copies are made with this collection's item class, and each copy assigns from its source
  // item.
  for (TCollectionItem* item : other->FItems) Add()->Assign(item);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
  FItems.push_back(item);
  item->FCollection = this;
  item->FID = FNextID++;
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  Notify(item, cnExtracting);
  std::erase(FItems, item);
  item->FCollection = nullptr;
  Changed();
}

void TCollection::MoveItem(TCollectionItem* item, int newIndex) {
  // The range is checked against the current count before the item is searched for, so an item
  // that is not present is silently ignored only when the index is valid.
  if (newIndex < 0 || newIndex >= Count()) ListIndexError(newIndex);
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  FItems.insert(FItems.begin() + newIndex, item);
}

// ---- TList ---------------------------------------------------------------------------------------

void* TList::Items(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return FItems[static_cast<std::size_t>(index)];
}

void TList::SetItem(int index, void* item) {
  if (index < 0 || index >= Count()) ListIndexError(index);
  FItems[static_cast<std::size_t>(index)] = item;
}

int TList::Add(void* item) {
  FItems.push_back(item);
  // The index returned is the position of the appended item.
  return Count() - 1;
}

void TList::Insert(int index, void* item) {
  if (index < 0 || index > Count()) ListIndexError(index);
  FItems.insert(FItems.begin() + index, item);
}

void TList::Delete(int index) {
  if (index < 0 || index >= Count()) ListIndexError(index);
  FItems.erase(FItems.begin() + index);
}

int TList::Remove(void* item) {
  // Only the first occurrence is removed; the result is its former index, or -1 when the item was
  // not in the list.
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

int TList::IndexOf(void* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void* TList::Extract(void* item) {
  int index = IndexOf(item);
  if (index < 0) return nullptr;
  Delete(index);
  return item;
}

void TList::Exchange(int a, int b) {
  if (a < 0 || a >= Count()) ListIndexError(a);
  if (b < 0 || b >= Count()) ListIndexError(b);
  std::swap(FItems[static_cast<std::size_t>(a)], FItems[static_cast<std::size_t>(b)]);
}

void TList::Move(int from, int to) {
  if (from == to) return;
  // to is checked here and from by Items, so either one out of range throws the list error.
  if (to < 0 || to >= Count()) ListIndexError(to);
  void* item = Items(from);
  FItems.erase(FItems.begin() + from);
  FItems.insert(FItems.begin() + to, item);
}

void TList::Clear() { FItems.clear(); }

// On an empty list First and Last throw, Last with "List index out of bounds (-1)".
void* TList::First() const { return Items(0); }

void* TList::Last() const { return Items(Count() - 1); }

void TList::Sort(const std::function<int(void*, void*)>& compare) {
  // The sort is stable, so items the compare function calls equal keep their relative order.
  std::stable_sort(FItems.begin(), FItems.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

// Every null entry is removed.
void TList::Pack() { std::erase(FItems, nullptr); }

// ---- TStrings ------------------------------------------------------------------------------------

namespace {

// Joins the lines with the delimiter, quoting a line that holds a control character, a blank,
// the quote or the delimiter (a lone empty line is written as two quotes, so that it survives).
AnsiString JoinDelimited(const TStrings& list, char delimiter, char quote) {
  int count = list.Count();
  // Lines "a b" and "c" give "\"a b\",c", with a quote inside a line doubled. The unsigned compare
  // means bytes at or above 0x80, such as Cyrillic letters, do not force quotes.
  if (count == 1 && list.Get(0).empty()) return AnsiString(2, quote);
  AnsiString result;
  for (int i = 0; i < count; ++i) {
    AnsiString s = list.Get(i);
    bool needsQuotes = std::any_of(s.begin(), s.end(), [&](char c) {
      return static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter;
    });
    if (i > 0) result += delimiter;
    if (needsQuotes) {
      result += quote;
      for (char c : s) {
        if (c == quote) result += quote;
        result += c;
      }
      result += quote;
    } else {
      result += s;
    }
  }
  return result;
}

// Splits the text at delimiters and, outside quotes, at blanks; a quoted item keeps its blanks
// and delimiters, and a doubled quote inside stands for one. Blanks around items are skipped;
// a delimiter with nothing after it ends the text with an empty item.
void SplitDelimited(TStrings& list, std::string_view text, char delimiter, char quote) {
  // Blanks outside quotes also end an item, so "a b" splits into two items. ` a, "b ""c""" ,`
  // gives "a", `b "c"` and a final "".
  list.BeginUpdate();
  Finally end([&] { list.EndUpdate(); });
  list.Clear();
  std::size_t p = 0, n = text.size();
  auto blank = [&](std::size_t i) { return static_cast<unsigned char>(text[i]) <= ' '; };
  auto skipBlanks = [&] {
    while (p < n && blank(p)) ++p;
  };
  skipBlanks();
  while (p < n) {
    AnsiString item;
    if (text[p] == quote) {
      ++p;
      while (p < n) {
        if (text[p] == quote) {
          if (p + 1 < n && text[p + 1] == quote) {
            item += quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      std::size_t start = p;
      while (p < n && !blank(p) && text[p] != delimiter) ++p;
      item.assign(text.substr(start, p - start));
    }
    list.Add(item);
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      ++p;
      skipBlanks();
      if (p == n) list.Add(AnsiString());
    }
  }
}

}  // namespace

void TStrings::Put(int index, const AnsiString& s) {
  // The base Put replaces the line by deleting and inserting it, and carries the object over.
  TObject* object = GetObject(index);
  Delete(index);
  InsertObject(index, s, object);
}

// The base keeps no objects: GetObject gives nullptr, and PutObject drops what it is given.
TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, TObject*) {}

void TStrings::InsertObject(int index, const AnsiString& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

int TStrings::Add(const AnsiString& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const AnsiString& s, TObject* object) {
  int index = Add(s);
  PutObject(index, object);
  return index;
}

// The base compares without regard to case, so IndexOf, IndexOfName and Find follow that rule
// unless a subclass changes it.
int TStrings::CompareStrings(std::string_view a, std::string_view b) const { return AnsiCompareText(a, b); }

int TStrings::IndexOf(std::string_view s) const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(std::string_view name) const {
  for (int i = 0, n = Count(); i < n; ++i) {
    AnsiString s = Get(i);
    // The line is split at the first separator, so "Key=a=b" has the name "Key" and the value
    // "a=b"; a line without the separator has no name.
    auto p = s.find(NameValueSeparator);
    if (p != AnsiString::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* object) const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

void TStrings::Exchange(int a, int b) {
  BeginUpdate();
  Finally end([this] { EndUpdate(); });
  AnsiString s = Get(a);
  TObject* object = GetObject(a);
  // Exchange works through Put and PutObject, so each line keeps its object as it moves.
  Put(a, Get(b));
  PutObject(a, GetObject(b));
  Put(b, s);
  PutObject(b, object);
}

void TStrings::Move(int from, int to) {
  if (from == to) return;
  BeginUpdate();
  Finally end([this] { EndUpdate(); });
  AnsiString s = Get(from);
  TObject* object = GetObject(from);
  PutObject(from, nullptr);  // so that a list owning its objects does not free it
  Delete(from);
  InsertObject(to, s, object);
}

void TStrings::AddStrings(const TStrings& other) {
  BeginUpdate();
  Finally end([this] { EndUpdate(); });
  for (int i = 0, n = other.Count(); i < n; ++i) AddObject(other.Get(i), other.GetObject(i));
}

void TStrings::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TStrings*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Assigning a list to itself returns early, since Clear would otherwise empty the source first.
  if (other == this) return;
  BeginUpdate();
  Finally end([this] { EndUpdate(); });
  Clear();
  NameValueSeparator = other->NameValueSeparator;
  QuoteChar = other->QuoteChar;
  Delimiter = other->Delimiter;
  AddStrings(*other);
}

bool TStrings::Equals(const TStrings& other) const {
  int n = Count();
  if (n != other.Count()) return false;
  for (int i = 0; i < n; ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

AnsiString TStrings::Names(int index) const {
  AnsiString s = Get(index);
  auto p = s.find(NameValueSeparator);
  return p == AnsiString::npos ? AnsiString() : s.substr(0, p);
}

AnsiString TStrings::ValueFromIndex(int index) const {
  AnsiString s = Get(index);
  auto p = s.find(NameValueSeparator);
  return p == AnsiString::npos ? AnsiString() : s.substr(p + 1);
}

AnsiString TStrings::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? AnsiString() : ValueFromIndex(i);
}

void TStrings::SetValue(std::string_view name, const AnsiString& value) {
  int i = IndexOfName(name);
  // An empty value deletes the named line rather than keeping "name=", and does nothing when there
  // is no such line.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  AnsiString line = AnsiString(name) + NameValueSeparator + value;
  if (i < 0)
    Add(line);
  else
    Put(i, line);
}

// Every line, the last included, ends with CRLF; an empty list gives "".
AnsiString TStrings::Text() const {
  AnsiString result;
  for (int i = 0, n = Count(); i < n; ++i) {
    result += Get(i);
    result += "\r\n";
  }
  return result;
}

// Lines end at CR, LF or CRLF, so "a\r\n\r\nb" gives "a", "" and "b", and a trailing break adds no
// empty line.
void TStrings::SetText(std::string_view text) {
  BeginUpdate();
  Finally end([this] { EndUpdate(); });
  Clear();
  std::size_t p = 0, n = text.size();
  while (p < n) {
    std::size_t start = p;
    while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
    Add(AnsiString(text.substr(start, p - start)));
    if (p < n && text[p] == '\r') ++p;
    if (p < n && text[p] == '\n') ++p;
  }
}

AnsiString TStrings::CommaText() const { return JoinDelimited(*this, ',', '"'); }

void TStrings::SetCommaText(std::string_view text) { SplitDelimited(*this, text, ',', '"'); }

AnsiString TStrings::DelimitedText() const { return JoinDelimited(*this, Delimiter, QuoteChar); }

void TStrings::SetDelimitedText(std::string_view text) { SplitDelimited(*this, text, Delimiter, QuoteChar); }

void TStrings::BeginUpdate() {
  // SetUpdateState runs only on the outermost transitions, when the count goes from 0 to 1 and
  // from 1 back to 0.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

void TStrings::Error(const char* format, int index) const {
  throw EStringListError(WithIndex(format, index));
}

// ---- TStringList ---------------------------------------------------------------------------------

TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  if (FOwnsObjects)
    for (Item& item : FList) delete item.object;
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) Error(kListIndexError, index);
}

AnsiString TStringList::Get(int index) const {
  CheckIndex(index);
  return FList[static_cast<std::size_t>(index)].text;
}

void TStringList::Put(int index, const AnsiString& s) {
  // A sorted list refuses to replace lines. The message has no "%d", so the 0 passed with it is
  // ignored.
  if (FSorted) Error(kSortedListError, 0);
  CheckIndex(index);
  Changing();
  FList[static_cast<std::size_t>(index)].text = s;
  Changed();
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return FList[static_cast<std::size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  Changing();
  FList[static_cast<std::size_t>(index)].object = object;
  Changed();
}

void TStringList::Insert(int index, const AnsiString& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const AnsiString& s, TObject* object) {
  if (FSorted) Error(kSortedListError, 0);
  if (index < 0 || index > Count()) Error(kListIndexError, index);
  InsertItem(index, s, object);
}

void TStringList::InsertItem(int index, const AnsiString& s, TObject* object) {
  // Changing and Changed bracket every single edit, and both stay silent while an update bracket
  // is open.
  Changing();
  FList.insert(FList.begin() + index, Item{s, object});
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  TObject* object = FList[static_cast<std::size_t>(index)].object;
  FList.erase(FList.begin() + index);
  // Freed after it left the list, so that its destructor sees a consistent list.
  if (FOwnsObjects) delete object;
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  // The items are swapped out first, so the list is already empty when owned objects' destructors
  // run.
  std::vector<Item> old;
  old.swap(FList);
  if (FOwnsObjects)
    for (Item& item : old) delete item.object;
  Changed();
}

int TStringList::Add(const AnsiString& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const AnsiString& s, TObject* object) {
  int index = Count();
  // On a sorted list Find sets index to the position of the first equal line or to the insertion
  // point. With dupAccept a duplicate is inserted before its equals.
  if (FSorted && Find(s, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) Error(kDuplicateString, 0);
  }
  InsertItem(index, s, object);
  return index;
}

int TStringList::IndexOf(std::string_view s) const {
  if (!FSorted) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

void TStringList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  Changing();
  std::swap(FList[static_cast<std::size_t>(a)], FList[static_cast<std::size_t>(b)]);
  Changed();
}

bool TStringList::Find(std::string_view s, int& index) const {
  bool found = false;
  // The search needs the lines ordered by CompareStrings; on an unsorted list the result means
  // nothing, so IndexOf uses it only when the list is sorted.
  int low = 0, high = Count() - 1;
  while (low <= high) {
    int mid = low + (high - low) / 2;
    int c = CompareStrings(FList[static_cast<std::size_t>(mid)].text, s);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // Without duplicates the match is the one; with them, keep looking for the first.
        if (FDuplicates != dupAccept) low = mid;
      }
    }
  }
  index = low;
  return found;
}

void TStringList::Sort() {
  // The sort goes through CustomSort, which does nothing once the list is marked sorted.
  CustomSort([](TStringList* list, int a, int b) {
    return list->CompareStrings(list->FList[static_cast<std::size_t>(a)].text,
                                list->FList[static_cast<std::size_t>(b)].text);
  });
}

// The lines are taken as already in CompareStrings order without any check, and none of them gets
// an object.
void TStringList::AssignSortedLines(std::size_t count, const std::function<std::string_view(std::size_t)>& line) {
  Changing();
  std::vector<Item> old;
  old.swap(FList);
  if (FOwnsObjects)
    for (Item& item : old) delete item.object;
  FList.reserve(count);
  for (std::size_t i = 0; i < count; ++i) FList.push_back({AnsiString(line(i)), nullptr});
  FSorted = true;
  Changed();
}

void TStringList::CustomSort(const std::function<int(TStringList*, int, int)>& compare) {
  if (!FSorted && Count() > 1) SortItems(compare);
}

void TStringList::SortItems(const std::function<int(TStringList*, int, int)>& compare) {
  // A list already in order (one filled in order, then made sorted) stays as it is: the stable
  // sort would leave it so, at many times the cost of the check.
  bool inOrder = true;
  // Neighbours are compared until the first pair out of order. Changing and Changed fire even when
  // the list was already in order.
  for (int i = 1; i < Count() && inOrder; ++i) inOrder = compare(this, i - 1, i) <= 0;
  Changing();
  if (inOrder) {
    Changed();
    return;
  }
  // The comparison reads the list by index, so the order is worked out on a permutation and
  // applied once at the end.
  std::vector<int> order(FList.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(FList.size());
  // The items are moved out of FList following the permutation, and the sorted vector then
  // replaces it.
  for (int i : order) sorted.push_back(std::move(FList[static_cast<std::size_t>(i)]));
  FList.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (FSorted == value) return;
  // Sort must run while FSorted is still false, because CustomSort skips a list already marked
  // sorted.
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (FCaseSensitive == value) return;
  // The flag is set before resorting, so the comparison used to sort already follows the new rule.
  FCaseSensitive = value;
  // The order changes with the comparison; a sorted list must follow it or Find goes wrong.
  if (FSorted && Count() > 1)
    SortItems([](TStringList* list, int a, int b) {
      return list->CompareStrings(list->FList[static_cast<std::size_t>(a)].text,
                                  list->FList[static_cast<std::size_t>(b)].text);
    });
}

void TStringList::SetUpdateState(bool updating) {
  // BeginUpdate calls this before raising the count, and EndUpdate after lowering it to 0, so one
  // OnChanging and one OnChange fire per outermost bracket.
  if (updating)
    Changing();
  else
    Changed();
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  // Both comparisons follow the locale's rules for letters.
  return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

// ---- TDataModule -------------------------------------------------------------------------------------

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {}

TDataModule::~TDataModule() {
  // OnDestroy runs only for a module whose creation ran. An exception from it goes to
  // HandleException and does not leave the destructor.
  if (FCreated) {
    try {
      DoDestroy();
    } catch (const std::exception& e) {
      HandleException(e);
    }
  }
}

void TDataModule::AfterConstruction() {
  // The flag makes a repeated call a no-op, so OnCreate runs at most once.
  if (FCreated) return;
  FCreated = true;
  try {
    DoCreate();
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

void TDataModule::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TDataModule::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

// ---- Classes by name ---------------------------------------------------------------------------------

namespace {

// A list: what GetClass hands out stays where it is while other classes come and go.
std::list<TPersistentClass>& ClassRegistry() {
  // The list is allocated and never freed, so it outlives static destruction and stays usable for
  // lookups made from other static objects' destructors.
  static auto& classes = *new std::list<TPersistentClass>;
  return classes;
}

std::list<TPersistentClass>::iterator FindRegistered(std::string_view name) {
  auto& classes = ClassRegistry();
  return std::find_if(classes.begin(), classes.end(),
                      [&](const TPersistentClass& c) { return SameText(c.Name, name); });
}

}  // namespace

AnsiString TypeClassName(const std::type_info& type) { return CachedClassName(type); }

void RegisterClass(const AnsiString& name, const std::type_info& type,
                   std::function<TPersistent*(TComponent* owner)> factory) {
  auto it = FindRegistered(name);
  if (it != ClassRegistry().end()) {
    // Names are compared without regard to case. The same name registered again for the same type
    // is ignored; for a different type it throws.
    if (*it->Type == type) return;
    throw EFilerError("A class named " + name + " already exists");
  }
  ClassRegistry().push_back({name, &type, std::move(factory)});
}

void UnRegisterClass(std::string_view name) {
  auto it = FindRegistered(name);
  // An unknown name is ignored; entries for other classes keep their addresses because the
  // registry is a list.
  if (it != ClassRegistry().end()) ClassRegistry().erase(it);
}

const TPersistentClass* GetClass(std::string_view name) {
  auto it = FindRegistered(name);
  return it == ClassRegistry().end() ? nullptr : &*it;
}

const TPersistentClass& FindClass(std::string_view name) {
  // Unlike GetClass, which returns nullptr for an unknown name, FindClass throws EClassNotFound.
  if (const TPersistentClass* c = GetClass(name)) return *c;
  throw EClassNotFound("Class " + AnsiString(name) + " not found");
}
