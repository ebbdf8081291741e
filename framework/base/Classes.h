// The object model every layer builds on: TObject with its class name, TPersistent with Assign,
// TComponent with owners that free what they own and free-notification, collections of items,
// a pointer list and string lists.
#pragma once

#include <functional>
#include <type_traits>
#include <typeinfo>
#include <string_view>
#include <vector>

#include "framework/base/Set.h"
#include "framework/base/System.h"

class TStream;
class TFiler;
class TComponent;
class TObject;

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
  // The class's name as written in the source ("TStringList"); derived classes get theirs
  // without declaring anything (read from the run-time type).
  virtual AnsiString ClassName() const;
  // True when this object's class is `name` or derives from a class of that name.
  bool InheritsFrom(std::string_view name) const;
  // How many derivation steps lie between this object's class and the class `name` (0 for the
  // class itself, the shortest way through several bases); -1 when it does not derive from it.
  // Names are compared without regard to case.
  int InheritanceDistance(std::string_view name) const;
};

// Deletes an object and clears the pointer.
template <typename T>
void FreeAndNil(T*& p) {
  T* q = p;
  p = nullptr;
  delete q;
}

class TPersistent : public TObject {
 public:
  // Copies source's published state into this object. The default asks source->AssignTo(this);
  // failing that raises EConvertError "Cannot assign a %s to a %s" (source class, this class),
  // or "Cannot assign a nil to a %s" for a null source.
  virtual void Assign(TPersistent* source);
  virtual TPersistent* GetOwner() const { return nullptr; }
  // The properties the object keeps in a component stream (framework/base/Filer.h): one
  // Filer->DefineProperty per property. The base keeps none.
  virtual void DefineProperties(TFiler* Filer) { (void)Filer; }

 protected:
  virtual void AssignTo(TPersistent* dest);
};

enum TOperation { opInsert, opRemove };

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = Set<TComponentStateItem>;

// A component is owned by another component (or by nobody, then by a unique_ptr). Destroying an
// owner destroys what it owns, last created first; destroying a component removes it from its
// owner and tells every component that asked for free-notification (Notification(this,
// opRemove)), so references to it can be dropped.
//
// A class whose owned components call back into it while they are destroyed must call
// DestroyComponents() in its own destructor, because by the time the base destructor runs the
// derived parts are gone.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const AnsiString& Name() const { return FName; }
  // EComponentError "A component named %s already exists" when a sibling has the name (names
  // compared without regard to case), "Component name \"%s\" is not a valid identifier" when it
  // is not an identifier. An empty name is always allowed.
  virtual void SetName(const AnsiString& value);
  int Tag() const { return FTag; }
  void SetTag(int value) { FTag = value; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;
  int ComponentIndex() const;  // index in the owner's list, -1 without an owner
  TComponent* FindComponent(std::string_view name) const;  // case ignored, nullptr when absent
  void InsertComponent(TComponent* component);  // takes ownership (removing it from its old owner)
  void RemoveComponent(TComponent* component);  // gives up ownership without destroying
  void DestroyComponents();                     // destroys every owned component now

  const TComponentState& ComponentState() const { return FComponentState; }
  // Loading bracket: constructors that set many properties call BeginLoading, set them, then
  // EndLoading, which clears csLoading and calls Loaded() on every owned component still loading
  // (depth first, in creation order) and then on this component. Brackets nest; a component
  // inserted into a loading owner is loading too, and its own EndLoading leaves the finishing
  // to the owner's.
  void BeginLoading();
  void EndLoading();
  void SetDesigning(bool value);
  // Marks this component and everything it owns as being destroyed (csDestroying).
  void Destroying();

  // Asks to be told (Notification(component, opRemove)) when `component` is destroyed; mutual.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  TPersistent* GetOwner() const override { return FOwner; }

 protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  virtual void Loaded();
  TComponentState FComponentState;

 private:
  void Remove(TComponent* c);
  void Insert(TComponent* c);
  void IncludeLoading();
  void CollectLoading(std::vector<TComponent*>& out);
  void NotifyFreeNotifies();
  int FLoadingCount = 0;
  TComponent* FOwner = nullptr;
  AnsiString FName;
  int FTag = 0;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
};

// ---- Collections ---------------------------------------------------------------------------------
class TCollection;

class TCollectionItem : public TPersistent {
 public:
  explicit TCollectionItem(TCollection* collection);
  ~TCollectionItem() override;  // removes the item from its collection
  TCollection* Collection() const { return FCollection; }
  void SetCollection(TCollection* value);
  int Index() const;
  void SetIndex(int value);  // moves the item
  int ID() const { return FID; }
  virtual AnsiString DisplayName() const;  // default: the class name
  TPersistent* GetOwner() const override;

 protected:
  // Tells the collection that this item (or, with allItems, every item) changed.
  void Changed(bool allItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

// Makes the items of a collection (the stand-in for an item class).
using TCollectionItemClass = std::function<TCollectionItem*(TCollection*)>;
template <typename T>
TCollectionItemClass ItemClassOf() {
  return [](TCollection* c) -> TCollectionItem* { return new T(c); };
}

// Owns its items. Update(nullptr) (or Update(item)) runs after a change unless updates are
// suspended by BeginUpdate; EndUpdate back to zero runs Update(nullptr) once.
class TCollection : public TPersistent {
 public:
  explicit TCollection(TCollectionItemClass itemClass);
  ~TCollection() override;
  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem* Items(int index) const;  // EListError "List index out of bounds (%d)"
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  void Delete(int index);
  void Clear();
  TCollectionItem* FindItemID(int id) const;
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  // What makes this collection's items.
  const TCollectionItemClass& ItemClass() const { return FItemClass; }
  // Copies the items of another collection (each item's Assign).
  void Assign(TPersistent* source) override;
  // Owner of the collection, set by the class that holds it.
  void SetOwner(TPersistent* owner) { FOwner = owner; }
  TPersistent* GetOwner() const override { return FOwner; }

 protected:
  virtual void Update(TCollectionItem* item);
  virtual void Notify(TCollectionItem* item, TCollectionNotification action);
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  void MoveItem(TCollectionItem* item, int newIndex);
  TCollectionItemClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  int FUpdateCount = 0;
  int FNextID = 0;
  TPersistent* FOwner = nullptr;
};

// ---- Lists -----------------------------------------------------------------------------------
// A list of untyped pointers; errors are EListError "List index out of bounds (%d)".
class TList : public TObject {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  void* Items(int index) const;
  void SetItem(int index, void* item);
  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  int Remove(void* item);  // the index it had, -1 when absent
  int IndexOf(void* item) const;
  void* Extract(void* item);
  void Exchange(int a, int b);
  void Move(int from, int to);
  void Clear();
  void* First() const;
  void* Last() const;
  void Sort(const std::function<int(void*, void*)>& compare);  // stable
  void Pack();  // removes nullptr items

 private:
  std::vector<void*> FItems;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Lines of text with an object per line. Text joins lines with "\r\n" and splits at CR, LF or
// CRLF; CommaText quotes items holding blanks, commas or quotes with '"'; Names/Values read
// "name=value" lines (names compared without regard to case by the locale).
class TStrings : public TPersistent {
 public:
  virtual int Count() const = 0;
  virtual AnsiString Get(int index) const = 0;
  virtual void Put(int index, const AnsiString& s);
  virtual TObject* GetObject(int index) const;
  virtual void PutObject(int index, TObject* object);
  virtual void Insert(int index, const AnsiString& s) = 0;
  virtual void InsertObject(int index, const AnsiString& s, TObject* object);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int Add(const AnsiString& s);
  virtual int AddObject(const AnsiString& s, TObject* object);
  virtual int IndexOf(std::string_view s) const;  // locale order, case ignored
  int IndexOfName(std::string_view name) const;
  int IndexOfObject(TObject* object) const;
  virtual void Exchange(int a, int b);
  virtual void Move(int from, int to);
  void AddStrings(const TStrings& other);
  void Assign(TPersistent* source) override;
  bool Equals(const TStrings& other) const;

  AnsiString Strings(int index) const { return Get(index); }
  AnsiString operator[](int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }
  AnsiString Names(int index) const;
  AnsiString ValueFromIndex(int index) const;
  AnsiString Values(std::string_view name) const;
  void SetValue(std::string_view name, const AnsiString& value);  // "" removes the line
  char NameValueSeparator = '=';

  AnsiString Text() const;
  virtual void SetText(std::string_view text);
  AnsiString CommaText() const;
  void SetCommaText(std::string_view text);
  char Delimiter = ',';
  char QuoteChar = '"';
  AnsiString DelimitedText() const;
  void SetDelimitedText(std::string_view text);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // Bytes as they are (1251); a file that cannot be opened or read raises the file stream's
  // error, one that cannot be saved EFCreateError, each naming the file and what happened to it.
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName) const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

 protected:
  virtual void SetUpdateState(bool updating);
  // Compares two texts as IndexOf and IndexOfName match them (locale order, case ignored).
  virtual int CompareStrings(std::string_view a, std::string_view b) const;
  // EStringListError "List index out of bounds (%d)".
  [[noreturn]] void Error(const char* format, int index) const;

 private:
  int FUpdateCount = 0;
};

class TStringList : public TStrings {
 public:
  TStringList() = default;
  ~TStringList() override;
  int Count() const override { return static_cast<int>(FList.size()); }
  AnsiString Get(int index) const override;
  void Put(int index, const AnsiString& s) override;  // EStringListError on a sorted list
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* object) override;
  void Insert(int index, const AnsiString& s) override;  // EStringListError on a sorted list
  void InsertObject(int index, const AnsiString& s, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(const AnsiString& s) override;
  // On a sorted list a duplicate is refused by Duplicates: dupError raises EStringListError
  // "String list does not allow duplicates"; dupIgnore returns the existing line's index and
  // leaves the object with the caller.
  int AddObject(const AnsiString& s, TObject* object) override;
  int IndexOf(std::string_view s) const override;
  void Exchange(int a, int b) override;
  // On a sorted list: binary search; true when found, index is the match or the insert point.
  virtual bool Find(std::string_view s, int& index) const;
  virtual void Sort();
  // Replaces the lines (without objects) by line(0) .. line(count - 1), which the caller has put
  // in this list's order without duplicates, and marks the list sorted without sorting it again.
  void AssignSortedLines(std::size_t count, const std::function<std::string_view(std::size_t)>& line);
  void CustomSort(const std::function<int(TStringList*, int, int)>& compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  // When set, Delete, Clear and the destructor free the objects.
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void SetUpdateState(bool updating) override;
  virtual void Changed();
  virtual void Changing();
  // Compares two texts as this list orders them (locale order, case by CaseSensitive).
  int CompareStrings(std::string_view a, std::string_view b) const override;

 private:
  struct Item {
    AnsiString text;
    TObject* object = nullptr;
  };
  void InsertItem(int index, const AnsiString& s, TObject* object);
  void CheckIndex(int index) const;
  void SortItems(const std::function<int(TStringList*, int, int)>& compare);
  std::vector<Item> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TDuplicates FDuplicates = dupIgnore;
};

// ---- Data modules --------------------------------------------------------------------------------
// A container of non-visual components (tables, data sources, settings) that windows share. The
// constructor creates the components; OnCreate runs once from AfterConstruction (which
// Application->CreateForm calls after the constructor), OnDestroy from TDataModule's destructor,
// while the components are still there but after a derived module's own destructor: a handler
// must reach the module only as a TDataModule (its components by name). An exception in either
// goes to HandleException and goes no further, so that a half-made module can still be freed.
class TDataModule : public TComponent {
 public:
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;
  virtual void AfterConstruction();
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

 protected:
  virtual void DoCreate();
  virtual void DoDestroy();

 private:
  bool FCreated = false;
};

// ---- Classes by name -----------------------------------------------------------------------------
BR_DECLARE_EXCEPTION(EClassNotFound, EFilerError)

// The classes that code creates from a name it read (a stored class name, a type code mapped to
// one): each registered class has a factory. Names ignore case.
struct TPersistentClass {
  AnsiString Name;
  const std::type_info* Type = nullptr;
  // A new instance; components get the owner, other classes ignore it.
  std::function<TPersistent*(TComponent* owner)> Create;
};

// Registers a factory under a name. Registering the same type again does nothing; another type
// under a name already taken raises EFilerError "A class named %s already exists".
void RegisterClass(const AnsiString& name, const std::type_info& type,
                   std::function<TPersistent*(TComponent* owner)> factory);
// Registers T under its class name ("TfrMemoView" for class TfrMemoView).
// The name ClassName gives objects of a type.
AnsiString TypeClassName(const std::type_info& type);
template <class T>
void RegisterClass() {
  static_assert(std::is_base_of_v<TPersistent, T>, "only persistent classes are registered");
  RegisterClass(TypeClassName(typeid(T)), typeid(T), [](TComponent* owner) -> TPersistent* {
    if constexpr (std::is_constructible_v<T, TComponent*>)
      return new T(owner);
    else
      return new T();
  });
}
void UnRegisterClass(std::string_view name);
// The class registered under name, or nullptr; valid until that class is unregistered.
const TPersistentClass* GetClass(std::string_view name);
// The class registered under name; EClassNotFound "Class %s not found" when there is none.
const TPersistentClass& FindClass(std::string_view name);
