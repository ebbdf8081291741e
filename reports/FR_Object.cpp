// TfrObject: properties by name, and the property list a property inspector (or a script asking
// whether a property exists) reads.
#include "framework/base/Text.h"
#include "reports/FR_ViewBase.h"

// The base class ignores every name and value; subclasses that expose properties override this.
void TfrObject::SetProperty(const AnsiString& Name, const Variant& Value) { (void)Name, (void)Value; }

// Returns Null for any name; TfrPage falls back to this for names it does not handle.
Variant TfrObject::GetProperty(const AnsiString& Name) {
  (void)Name;
  return Null();
}

Variant TfrObject::CallMethod(const AnsiString& Name, const Variant& p1, const Variant& p2,
                              const Variant& p3) {
  (void)Name, (void)p1, (void)p2, (void)p3;
  return Null();
}

// Only empties the list; overrides call this first and then append their own entries with
// AddProperty.
void TfrObject::BuildPropertyList() { FProps.clear(); }

void TfrObject::AddProperty(const AnsiString& Name, int Kind, const AnsiString& EnumNames,
                            std::vector<int> EnumValues) {
  FProps.push_back({Name, Kind, EnumNames, std::move(EnumValues)});
}

const std::vector<TfrPropRec>& TfrObject::PropertyList() {
  // The list is built lazily on first use; an override that adds nothing leaves it empty, so it is
  // rebuilt on every call.
  if (FProps.empty()) BuildPropertyList();
  return FProps;
}

// Names match case-insensitively and the first match wins; the returned pointer goes into FProps
// and stays valid only until the list is cleared or appended to.
const TfrPropRec* TfrObject::FindProperty(std::string_view Name) {
  for (const TfrPropRec& p : PropertyList())
    if (AnsiSameText(p.Name, Name)) return &p;
  return nullptr;
}
