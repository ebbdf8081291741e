/*
 * Holds the display names of the field types and the helpers that raise database errors and read
 * ';'-separated field-name lists. DatabaseErrorFmt turns its text arguments into TVarRec records,
 * formats the message and passes it to DatabaseError, which throws.
 */
#include "framework/data/DBCommon.h"

#include <vector>

#include "framework/base/Format.h"
#include "framework/base/Text.h"

// The entries follow the TFieldType order, so a type's value is its index here.
const std::string_view FieldTypeNames[FieldTypeCount] = {
    "Unknown",     "String",    "SmallInt",  "Integer",       "Word",     "Boolean",      "Float",
    "Currency",    "BCD",       "Date",      "Time",          "DateTime", "Bytes",        "VarBytes",
    "AutoInc",     "Blob",      "Memo",      "Graphic",       "FmtMemo",  "ParadoxOle",   "DBaseOle",
    "TypedBinary", "Cursor",    "FixedChar", "WideString",    "Largeint", "ADT",          "Array",
    "Reference",   "DataSet",   "OraBlob",   "OraClob",       "Variant",  "Interface",    "IDispatch",
    "Guid",        "TimeStamp", "FMTBcd",    "FixedWideChar", "WideMemo", "OraTimeStamp", "OraInterval"};

void DatabaseError(std::string_view message, const TComponent* component) {
  // A null or unnamed component leaves the message without a prefix.
  if (component && !component->Name().empty())
    throw EDatabaseError(component->Name() + ": " + AnsiString(message));
  throw EDatabaseError(AnsiString(message));
}

void DatabaseErrorFmt(std::string_view format, std::initializer_list<std::string_view> args,
                      const TComponent* component) {
  std::vector<TVarRec> recs;
  recs.reserve(args.size());
  // Each text argument becomes one TVarRec for FormatArgs.
  for (std::string_view a : args) recs.emplace_back(a);
  DatabaseError(FormatArgs(format, recs.data(), recs.size()), component);
}

AnsiString ExtractFieldName(std::string_view fields, std::size_t& pos) {
  std::size_t end = fields.find(';', pos);
  if (end == std::string_view::npos) end = fields.size();
  AnsiString name = Trim(fields.substr(pos, end - pos));
  // Example: "A; B" from 0 gives "A" with pos 2, then "B" with pos 4. A further call with pos 4
  // gives an empty name.
  pos = end < fields.size() ? end + 1 : end;
  return name;
}
