// Shared vocabulary of the data-set model: states, field types and kinds, data events, the
// record-buffer protocol's small enumerations, bookmarks, and the model's errors with their texts.
// framework/DB.h pulls this in together with the field classes; include DB.h, not this file.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/base/Classes.h"
#include "framework/base/Set.h"
#include "framework/base/System.h"

class TDataSet;
class TDataSource;
class TDataLink;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;

// States of a data set. dsInactive, dsBrowse, dsEdit, dsInsert and dsSetKey are the states a
// data set rests in; the others are temporary states (SetTempState/RestoreState) that say which
// record buffer field reads and writes use for a moment. The diagram is in DB.h.
enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsInternalCalc,
  dsBlockRead
};

// Field types, in the class library's order and numbering: the report engine and the grid test
// types by number (ftString == 1, ftBoolean == 5, ftBlob..ftTypedBinary == 15..21,
// ftWideString == 24, ftLargeint == 25).
enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval
};
constexpr int FieldTypeCount = ftOraInterval + 1;

// Display names of the field types ("String", "SmallInt", "Largeint", ...), indexed by type.
extern const std::string_view FieldTypeNames[FieldTypeCount];

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// What a data set tells its data sources and links. The Info argument of DataEvent:
//   deFieldChange        the TField* that changed;
//   deRecordChange       the TField* that changed, or 0 for the whole record;
//   deDataSetScroll      the shift of the buffer ring: how many records left the front of the ring
//                        (negative when records entered at the front); each link turns it into
//                        the distance its own window scrolled;
//   deFocusControl       a TField** the link that takes the focus clears;
//   deDisabledStateChange  1 when the controls have just been disabled, 0 when enabled again;
//   others               0.
enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deDisabledStateChange
};

// The record-buffer protocol.
using TRecordBuffer = Byte*;
enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TResyncModeItem { rmExact, rmCenter };
using TResyncMode = Set<TResyncModeItem>;
enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = Set<TLocateOption>;
// Answer of OnPostError, OnEditError and OnDeleteError.
enum TDataAction { daFail, daAbort, daRetry };

// A bookmark: the BookmarkSize bytes a data set stores behind each record buffer, as a byte
// string (so it can be kept, compared and passed around); empty means "no bookmark".
using TBookmark = AnsiString;
using TBookmarkStr = AnsiString;

// ---- Errors -------------------------------------------------------------------------------------
// The model raises EDatabaseError (framework/System.h). Texts, as the class library words them:
namespace dbtext {
inline constexpr std::string_view SNotEditing = "Dataset not in edit or insert mode";
inline constexpr std::string_view SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr std::string_view SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr std::string_view SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr std::string_view SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr std::string_view SFieldNotFound = "Field '%s' not found";
inline constexpr std::string_view SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr std::string_view SFieldRequired = "Field '%s' must have a value";
inline constexpr std::string_view SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr std::string_view SUnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr std::string_view SFieldTypeMismatch =
    "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr std::string_view SFieldAccessError = "Cannot access field '%s' as type %s";
// The conversion and range errors an operator sees when a typed value does not fit a field.
inline constexpr std::string_view SInvalidIntegerValue = "'%s' не является целым числом (поле '%s')"_sv;
inline constexpr std::string_view SInvalidFloatValue = "'%s' не является числом (поле '%s')"_sv;
inline constexpr std::string_view SInvalidBoolValue = "'%s' не является логическим значением (поле '%s')"_sv;
inline constexpr std::string_view SFieldRangeError =
    "Значение %s недопустимо для поля '%s': допустимы значения от %s до %s"_sv;
inline constexpr std::string_view SFieldValueError = "Invalid value for field '%s'";
inline constexpr std::string_view SRecordNotFound = "Record not found";
inline constexpr std::string_view SLookupInfoError = "Lookup information for field '%s' is incomplete";
inline constexpr std::string_view SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr std::string_view SNotBrowsing = "Dataset not in browse mode";
inline constexpr std::string_view SFieldIndexError = "Field index out of range";
inline constexpr std::string_view SNoDataSet = "Missing DataSet property";
inline constexpr std::string_view SDataSourceChange = "DataSource cannot be changed";
inline constexpr std::string_view SOperationNotSupported = "Operation not supported";
inline constexpr std::string_view SDataSetMissing = "Field '%s' has no dataset";
}  // namespace dbtext

// Raises EDatabaseError with the message; with a component that has a name the message becomes
// "<name>: <message>".
[[noreturn]] void DatabaseError(std::string_view message, const TComponent* component = nullptr);
// As DatabaseError, the message being Format(format, arg...) with text arguments.
[[noreturn]] void DatabaseErrorFmt(std::string_view format, std::initializer_list<std::string_view> args,
                                   const TComponent* component = nullptr);

// Field-name lists: names separated by ';' (blanks around a name are trimmed). Returns the next
// name from `pos` (0-based) and moves `pos` past its ';'; at the end `pos` is fields.size().
AnsiString ExtractFieldName(std::string_view fields, std::size_t& pos);
