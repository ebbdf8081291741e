// The report engine's relays over the program's data access: bookmarks, field values, blob
// fields, and the field references of templates ("Form1.dbMain."Last name"").
#pragma once

#include <string_view>

#include "framework/data/DB.h"
#include "framework/base/Variant.h"

// ---- Bookmarks ---------------------------------------------------------------------------------
TBookmark frGetBookmark(TDataSet* DataSet);
void frGotoBookmark(TDataSet* DataSet, const TBookmark& Bookmark);
void frFreeBookmark(TDataSet* DataSet, TBookmark& Bookmark);  // DataSet may be nullptr
bool frIsBookmarksEqual(TDataSet* DataSet, const TBookmark& a, const TBookmark& b);

// ---- Fields ------------------------------------------------------------------------------------
// True for the large-object field types (ftBlob .. ftTypedBinary); false for nullptr.
bool IsBlobField(TField* Field);
// A stream target receives the field's bytes and is rewound to 0; any other persistent target
// takes the field by Assign.
void CopyBlobTo(TField* Field, TObject* Target);
// The field's value for a report, opening its data set when closed. A large-integer field gives
// its display text. A field without a value gives "" (string fields), false (boolean fields),
// Null (date, time and date-time fields, so that they print empty) or the integer 0.
Variant FieldValueOf(TField* Field);

// ---- Field references --------------------------------------------------------------------------
// Splits a field reference of a template. The text is split at "." except that a part beginning
// with a double quote runs to the end:
//   Field                          a field of DataSet as given
//   DataSetPath.Field              the data set named by a component path from Owner
//   Form.DataSet.Field             a top-level component's data set
//   Form.Component.DataSet.Field   the data set of a top-level component's component
// A component found that is a TfrDBDataSet stands for its table. A field name in double quotes
// loses them. FieldName is the field's name only when DataSet has a field of that name (errors
// while listing its fields are ignored); else "".
void SplitFieldReference(std::string_view Text, TDataSet*& DataSet, AnsiString& FieldName, TComponent* Owner);
