/*
 * Passes the report engine's requests through to the program's data sets. Bookmark calls go
 * straight to the TDataSet, and field values come back with type defaults for fields without a
 * value. A template's dotted field reference is split into a component path and a field name:
 * FindComponentPath and TableOf resolve the path to a table, and HasField checks the name against
 * that table's fields. TableOf and HasField sit in an unnamed namespace, so they serve only this
 * file.
 */
#include "reports/FR_DBRel.h"

#include <vector>

#include "framework/base/Streams.h"
#include "reports/FR_DBSet.h"
#include "reports/FR_Utils.h"

// ---- Bookmarks ---------------------------------------------------------------------------------

TBookmark frGetBookmark(TDataSet* DataSet) {
  return DataSet->Active() ? DataSet->GetBookmark() : TBookmark();  // a closed table has no record
}

void frGotoBookmark(TDataSet* DataSet, const TBookmark& Bookmark) { DataSet->GotoBookmark(Bookmark); }

// Without a data set the bookmark is only emptied, so a caller whose table link was cleared can
// still release it.
void frFreeBookmark(TDataSet* DataSet, TBookmark& Bookmark) {
  if (DataSet)
    DataSet->FreeBookmark(Bookmark);
  else
    Bookmark.clear();
}

bool frIsBookmarksEqual(TDataSet* DataSet, const TBookmark& a, const TBookmark& b) {
  return DataSet->CompareBookmarks(a, b) == 0;
}

// ---- Fields ------------------------------------------------------------------------------------

bool IsBlobField(TField* Field) {
  return Field && Field->DataType() >= ftBlob && Field->DataType() <= ftTypedBinary;
}

void CopyBlobTo(TField* Field, TObject* Target) {
  // A stream target is tried first; the field's text is written at the stream's current position
  // and the stream is then rewound to 0.
  if (auto* stream = dynamic_cast<TStream*>(Target)) {
    const AnsiString bytes = Field->AsString();
    stream->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    stream->SetPosition(0);
  } else if (auto* persistent = dynamic_cast<TPersistent*>(Target)) {
    persistent->Assign(Field);
  }
}

Variant FieldValueOf(TField* Field) {
  if (!Field) return Null();
  // Opening a closed data set here lets a field be read before the report has opened its table.
  if (TDataSet* ds = Field->DataSet(); ds && !ds->Active()) ds->Open();
  Variant v = Field->DataType() == ftLargeint ? Variant(Field->DisplayText()) : Field->Value();
  // Only a null or empty value falls through to the type defaults below; a real 0 or "" is
  // returned as it is.
  if (!v.IsNull() && !v.IsEmpty()) return v;
  switch (Field->DataType()) {
    case ftString:
    case ftWideString:
      return Variant(AnsiString());
    case ftBoolean:
      return Variant(false);
    case ftDate:
    case ftTime:
    case ftDateTime:
      return Null();
    default:
      return Variant(0);
  }
}

// ---- Field references --------------------------------------------------------------------------

namespace {

// The table a component stands for in a field reference.
TDataSet* TableOf(TComponent* c) {
  // A TfrDBDataSet stands for its source's data set first, as in its GetDataSet, but gives nullptr
  // instead of throwing when it has no table.
  if (auto* ds = dynamic_cast<TDataSet*>(c)) return ds;
  if (auto* frds = dynamic_cast<TfrDBDataSet*>(c)) {
    if (frds->DataSource() && frds->DataSource()->DataSet()) return frds->DataSource()->DataSet();
    return frds->DataSet();
  }
  return nullptr;
}

bool HasField(TDataSet* ds, std::string_view name) {
  try {
    TStringList names;
    ds->GetFieldNames(&names);
    // When the data set lists no field names, its field definitions are updated and searched
    // instead.
    if (names.Count() == 0) {
      ds->FieldDefs()->Update();
      return ds->FieldDefs()->IndexOf(name) >= 0;
    }
    return names.IndexOf(name) >= 0;
  } catch (const std::exception&) {
    return false;  // a data set that cannot list its fields has none to offer
  }
}

}  // namespace

void SplitFieldReference(std::string_view Text, TDataSet*& DataSet, AnsiString& FieldName,
                         TComponent* Owner) {
  std::vector<std::string_view> parts;
  // The loop stops at a part that begins with a quote, so "Form1.dbMain."Last.name"" gives the
  // parts Form1, dbMain and "Last.name" with the quoted dots kept.
  for (std::size_t p = 0;;) {
    if (p < Text.size() && Text[p] == '"') {
      parts.push_back(Text.substr(p));
      break;
    }
    std::size_t dot = Text.find('.', p);
    if (dot == std::string_view::npos) {
      parts.push_back(Text.substr(p));
      break;
    }
    parts.push_back(Text.substr(p, dot - p));
    p = dot + 1;
  }
  // A single part is a bare field name, and DataSet keeps the value the caller passed; more than
  // four parts clear DataSet, so FieldName ends empty.
  if (parts.size() > 1) {
    if (parts.size() > 4) {
      DataSet = nullptr;
    } else {
      // Everything before the field is a component path.
      const std::size_t pathEnd =
          parts[parts.size() - 2].data() + parts[parts.size() - 2].size() - Text.data();
      // pathEnd is the offset just past the next-to-last part: with the parts Form1, dbMain and
      // "Last name" the path is "Form1.dbMain", 12 characters.
      DataSet = TableOf(FindComponentPath(Owner, Text.substr(0, pathEnd)));
    }
  }
  std::string_view field = parts.back();
  // Quotes are stripped only when at least one character lies between them; a bare "" stays as it
  // is.
  if (field.size() >= 3 && field.front() == '"' && field.back() == '"')
    field = field.substr(1, field.size() - 2);
  FieldName.clear();
  if (DataSet && HasField(DataSet, field)) FieldName = AnsiString(field);
}
