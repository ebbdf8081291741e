// TfrDataDictionary: the named variables of a template (each an expression text or a data-set
// field written as data set, point, field name) and the aliases under which data sets and fields
// are known to the template. Stored in the template's dictionary block (reports/FORMAT.md).
//
// Names beginning with a blank are category headings, not variables.
#pragma once

#include <map>
#include <string_view>

#include "framework/base/Streams.h"
#include "framework/base/Variant.h"
#include "reports/FR_Pars.h"

class TDataSet;
class TfrReport;

class TfrDataDictionary {
 public:
  explicit TfrDataDictionary(TfrReport* AReport) : FReport(AReport) {}
  TfrDataDictionary(const TfrDataDictionary&) = delete;
  TfrDataDictionary& operator=(const TfrDataDictionary&) = delete;

  // Variable names to their texts.
  TfrVariables Variables;
  // Alias names to the data set or field they stand for. A data set alias is listed under its own
  // name; a field alias under the aliased data set's name, a point and the field's alias.
  TfrVariables FieldAliases;
  // A third list of names and value texts, kept as read.
  TfrVariables Extras;

  void Clear();
  void ClearCache() { FCache.clear(); }

  // True for a cached field, a variable, or a name that is itself a field reference (aliases
  // replaced) whose data set and field exist. Variables and names that turn out to be fields are
  // cached. A variable whose text holds a point is a field only when its data set and field exist.
  bool IsVariable(const AnsiString& Name);
  // The value of a variable: a cached field's value (its data set opened when closed); a global
  // variable of the same name; the variable's text evaluated (a value a script assigned is kept
  // as it is); Null when the name is nothing.
  void GetValue(const AnsiString& Name, Variant& Value);
  // For a name IsVariable knows: the data set and field it stands for when it is a field (empty
  // otherwise). False when the dictionary does not know the name.
  bool FieldOf(const AnsiString& Name, TDataSet*& DataSet, AnsiString& FieldName);

  // The dictionary block after its tag. Reading takes the marker 65534, or 65535 (and converts
  // that older content); anything else raises EReadError "Unsupported FRF format".
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;

 private:
  struct CachedField {
    TDataSet* DataSet = nullptr;
    AnsiString FieldName;
  };
  struct NoCase {
    bool operator()(const AnsiString& a, const AnsiString& b) const;
  };
  // Resolves a field reference text; true with the data set and field when both exist.
  bool ResolveField(const AnsiString& Text, CachedField& Result) const;
  TfrReport* FReport;
  std::map<AnsiString, CachedField, NoCase> FCache;
};

// The marker of the dictionary block this engine writes, and of the older content it reads.
constexpr Word frDictMarker = 65534;
constexpr Word frDictMarkerOld = 65535;
