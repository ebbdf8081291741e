// Fields of the data-set model: TField and its classes. Include framework/DB.h.
//
// A field reads and writes its value through its data set in a fixed native form (the data set
// keeps its records in its own layout and converts):
//   TStringField (ftString, ftFixedChar, ftWideString)  Size + 1 bytes, zero-terminated, 1251 text
//   TSmallintField   int16        TWordField     uint16      TIntegerField, TAutoIncField  int32
//   TLargeintField   int64        TFloatField, TCurrencyField  double (8 bytes)
//   TBCDField        int64 count of ten-thousandths (the Currency value)
//   TBooleanField    int16: 0 false, 1 true (any non-zero reads as true)
//   TDateField       int32 day number, 01.01.0001 being day 1 (30.12.1899 is day 693594)
//   TTimeField       int32 milliseconds since midnight
//   TDateTimeField   double: milliseconds since the start of day 1 (TimeStampToMSecs)
//   TBytesField      Size bytes
//   TBlobField, TMemoField  no fixed form: GetFieldData/SetFieldData get an AnsiString* instead
//                    of a byte buffer (DataSize() is 0)
// GetFieldData answers false when the field holds no value (null); SetFieldData with a null
// buffer clears the field.
#pragma once

#include <bitset>
#include <functional>
#include <utility>
#include <vector>

#include "framework/data/DBCommon.h"
#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/Types.h"
#include "framework/base/Variant.h"

using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TFieldGetTextEvent = std::function<void(TField* Sender, AnsiString& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const AnsiString& Text)>;

class TField : public TComponent {
 public:
  explicit TField(TComponent* AOwner);
  // Leaves the data set's field list.
  ~TField() override;

  // ---- Identity and binding -------------------------------------------------------------------
  TDataSet* DataSet() const { return FDataSet; }
  // Moves the field into `value`'s field list (the data set must be closed: "Cannot perform this
  // operation on an open dataset"; a name already used there: "Duplicate field name '%s'").
  void SetDataSet(TDataSet* value);
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  TFieldType DataType() const { return FDataType; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind value);
  bool Calculated() const { return FFieldKind == fkCalculated; }
  bool Lookup() const { return FFieldKind == fkLookup; }
  // Number of the data field in its data set's record (1-based), from the field definition when
  // the fields are bound; -1 for calculated and lookup fields; 0 while unbound.
  int FieldNo() const { return FFieldNo; }
  // Calculated and lookup fields: offset of the field's slot (a flag byte, then DataSize bytes) in
  // the calculated area of a record buffer.
  int Offset() const { return FOffset; }
  // Position in the data set's field list; writing moves the field (a layout change).
  int Index() const;
  void SetIndex(int value);
  int Size() const { return FSize; }
  void SetSize(int value);  // only while the data set is closed
  // Bytes of the native form (see the header comment); 0 for blobs.
  virtual int DataSize() const { return 0; }
  virtual bool IsBlob() const { return false; }

  // ---- Presentation ---------------------------------------------------------------------------
  AnsiString DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const AnsiString& value);
  // The label when set, else the field name (used in messages).
  AnsiString DisplayName() const { return DisplayLabel(); }
  int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : GetDefaultWidth(); }
  void SetDisplayWidth(int value);
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& value);
  const AnsiString& EditFormat() const { return FEditFormat; }
  void SetEditFormat(const AnsiString& value);
  const AnsiString& EditMask() const { return FEditMask; }
  void SetEditMask(const AnsiString& value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool Required() const { return FRequired; }
  void SetRequired(bool value) { FRequired = value; }
  const AnsiString& Origin() const { return FOrigin; }
  void SetOrigin(const AnsiString& value) { FOrigin = value; }

  // ---- Values ---------------------------------------------------------------------------------
  // The data set's null test (GetFieldData without a buffer).
  bool IsNull() const;
  // Writes "no value".
  void Clear() { SetData(nullptr); }
  AnsiString AsString() const { return GetAsString(); }
  virtual void SetAsString(const AnsiString& value);
  int AsInteger() const { return GetAsInteger(); }
  virtual void SetAsInteger(int value);
  Int64 AsLargeInt() const { return GetAsLargeInt(); }
  virtual void SetAsLargeInt(Int64 value);
  double AsFloat() const { return GetAsFloat(); }
  virtual void SetAsFloat(double value);
  Currency AsCurrency() const { return GetAsCurrency(); }
  virtual void SetAsCurrency(Currency value);
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  virtual void SetAsDateTime(TDateTime value);
  bool AsBoolean() const { return GetAsBoolean(); }
  virtual void SetAsBoolean(bool value);
  // Null (or Empty) clears the field.
  Variant AsVariant() const { return GetAsVariant(); }
  void SetAsVariant(const Variant& value);
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant& value) { SetAsVariant(value); }
  // The value as it was before the current edit (the data set's dsOldValue buffer) and as it is
  // now (dsNewValue).
  Variant OldValue() const;
  Variant NewValue() const;

  // Edit text (what an editor shows and accepts) and display text; both go through OnGetText
  // when it is set. Writing the text goes through OnSetText when set, else the field's own text
  // conversion (AssignText).
  AnsiString Text() const;
  void SetText(const AnsiString& value);
  AnsiString DisplayText() const;
  virtual bool IsValidChar(char c) const { return FValidChars[static_cast<unsigned char>(c)]; }
  // True when the field may be written now: not read-only, on an open data set that can modify;
  // a calculated field never, a lookup field when all its key fields can.
  bool CanModify() const;
  // Asks the data links to focus the control showing this field (deFocusControl).
  void FocusControl();

  // Raw access in the native form: GetData(nullptr) is the null test; false means no value.
  bool GetData(void* buffer) const;
  // Writes through the data set's SetFieldData (null clears).
  void SetData(const void* buffer);
  // The characters the data set keeps the value as (its GetFieldChars); false when it keeps
  // none, and while OnValidate runs (the value about to be written is in native form).
  bool GetChars(std::string_view& text) const;
  // Runs OnValidate for a value about to be written; while it runs the field reads the new
  // value from `buffer`. Data sets call it from SetFieldData.
  void Validate(const void* buffer);
  // Runs OnChange (the data set calls it when the field's value changed).
  virtual void Change();

  // ---- Lookup fields --------------------------------------------------------------------------
  // A lookup field (FieldKind fkLookup) shows LookupResultField of the LookupDataSet record whose
  // LookupKeyFields equal this data set's KeyFields; ';' separates several names.
  const AnsiString& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const AnsiString& value);
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* value);
  const AnsiString& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const AnsiString& value);
  const AnsiString& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const AnsiString& value);
  // With the cache on, each key is looked up once until RefreshLookupList.
  bool LookupCache() const { return FLookupCache; }
  void SetLookupCache(bool value);
  void RefreshLookupList() { FLookupList.clear(); }

  // ---- Events ---------------------------------------------------------------------------------
  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

 protected:
  virtual AnsiString GetAsString() const;
  virtual int GetAsInteger() const;
  virtual Int64 GetAsLargeInt() const;
  virtual double GetAsFloat() const;
  virtual Currency GetAsCurrency() const;
  virtual TDateTime GetAsDateTime() const;
  virtual bool GetAsBoolean() const;
  virtual Variant GetAsVariant() const;
  // Writes a variant that is neither Null nor Empty.
  virtual void SetVarValue(const Variant& value);
  // The field's own text: edit text (DisplayText false) or display text.
  virtual void GetText(AnsiString& text, bool displayText) const;
  // The field's own text conversion on writing the text.
  virtual void AssignText(const AnsiString& text) { SetAsString(text); }
  virtual int GetDefaultWidth() const { return 10; }
  // Called by the data set when it binds (true) or unbinds (false) its fields.
  virtual void Bind(bool binding);
  void SetDataType(TFieldType value) { FDataType = value; }
  void CheckInactive() const;
  // dePropertyChange, or deLayoutChange when the change affects the layout (open data set only).
  void PropertyChanged(bool layoutAffected);
  // True when the field may read the characters its data set keeps (GetChars): not while
  // OnValidate runs.
  bool ReadsChars() const { return !FValidating && FDataSet; }
  [[noreturn]] void AccessError(std::string_view typeName) const;
  [[noreturn]] void RangeError(const AnsiString& value, const AnsiString& min, const AnsiString& max) const;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  std::bitset<256> FValidChars;
  AnsiString FDisplayFormat;
  AnsiString FEditFormat;

 private:
  friend class TDataSet;
  friend class TFields;
  Variant GetStateValue(TDataSetState state) const;
  void CalcLookupValue();

  TDataSet* FDataSet = nullptr;
  AnsiString FFieldName;
  TFieldType FDataType = ftUnknown;
  TFieldKind FFieldKind = fkData;
  int FFieldNo = 0;
  int FOffset = 0;
  int FSize = 0;
  AnsiString FDisplayLabel;
  int FDisplayWidth = 0;
  AnsiString FEditMask;
  TAlignment FAlignment = taLeftJustify;
  bool FVisible = true;
  bool FReadOnly = false;
  bool FRequired = false;
  AnsiString FOrigin;
  AnsiString FKeyFields;
  TDataSet* FLookupDataSet = nullptr;
  AnsiString FLookupKeyFields;
  AnsiString FLookupResultField;
  bool FLookupCache = false;
  std::vector<std::pair<Variant, Variant>> FLookupList;  // key values -> result
  // While OnValidate runs: the value about to be written.
  mutable bool FValidating = false;
  const void* FValueBuffer = nullptr;
};

// Why `text` cannot enter `field` as it is (a character the field's data set cannot store, a
// control character), in the words the field itself refuses it with; empty when it can.
class TField;
AnsiString StorableTextFault(const TField* field, std::string_view text);

// ---- Text ---------------------------------------------------------------------------------------
class TStringField : public TField {
 public:
  explicit TStringField(TComponent* AOwner);
  int DataSize() const override { return Size() + 1; }
  // When set (the default) the text passes through the data set's Translate on reading (from the
  // data set's code page) and on writing (to it).
  bool Transliterate() const { return FTransliterate; }
  void SetTransliterate(bool value) { FTransliterate = value; }
  bool FixedChar() const { return FFixedChar; }
  void SetFixedChar(bool value);
  // Reads the text; false when the field holds no value.
  bool GetValue(AnsiString& value) const;
  // Text longer than Size is cut to Size bytes.
  void SetAsString(const AnsiString& value) override;
  void SetAsInteger(int value) override { SetAsString(IntToStr(value)); }
  void SetAsLargeInt(Int64 value) override { SetAsString(IntToStr(value)); }
  void SetAsFloat(double value) override { SetAsString(FloatToStr(value)); }
  void SetAsBoolean(bool value) override { SetAsString(value ? "T" : "F"); }
  void SetAsDateTime(TDateTime value) override { SetAsString(DateTimeToStr(value)); }

 protected:
  AnsiString GetAsString() const override;
  int GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  double GetAsFloat() const override;
  bool GetAsBoolean() const override;
  TDateTime GetAsDateTime() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override { SetAsString(VarToStr(value)); }
  int GetDefaultWidth() const override { return Size() > 0 ? Size() : 1; }

 private:
  bool FTransliterate = true;
  bool FFixedChar = false;
};

class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(TComponent* AOwner);
};

// ---- Numbers ------------------------------------------------------------------------------------
// Right-aligned by default; DisplayFormat/EditFormat are FormatFloat patterns.
class TNumericField : public TField {
 public:
  explicit TNumericField(TComponent* AOwner);

 protected:
  // The pattern GetText uses: EditFormat for edit text when set, else DisplayFormat.
  const AnsiString& TextFormat(bool displayText) const {
    return displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
  }
  // SetAsString of the whole-number fields: "" clears; other text (blanks around it allowed) must
  // be a whole number, written through SetAsLargeInt.
  void SetIntegerString(const AnsiString& value);
  // GetText of the whole-number fields: the pattern applied, or plain digits without one.
  AnsiString IntegerText(Int64 value, bool displayText) const;
};

// Integers of 2 or 4 bytes. MinValue/MaxValue both 0 mean "the type's own range".
class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(TComponent* AOwner);
  int DataSize() const override;
  int MinValue() const { return FMinValue; }
  void SetMinValue(int value) { FMinValue = value; }
  int MaxValue() const { return FMaxValue; }
  void SetMaxValue(int value) { FMaxValue = value; }
  bool GetValue(Int64& value) const;
  void SetAsString(const AnsiString& value) override;
  void SetAsInteger(int value) override { SetAsLargeInt(value); }
  // Out of range: "Значение %s недопустимо для поля '%s': допустимы значения от %s до %s".
  void SetAsLargeInt(Int64 value) override;
  void SetAsFloat(double value) override;
  void SetAsCurrency(Currency value) override { SetAsFloat(value.ToDouble()); }
  void SetAsBoolean(bool value) override { SetAsInteger(value ? 1 : 0); }

 protected:
  AnsiString GetAsString() const override;
  int GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  double GetAsFloat() const override;
  Currency GetAsCurrency() const override { return Currency::FromInt(GetAsLargeInt()); }
  bool GetAsBoolean() const override { return GetAsLargeInt() != 0; }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void GetText(AnsiString& text, bool displayText) const override;
  int GetDefaultWidth() const override { return 11; }
  Int64 FMinRange = -2147483648LL;
  Int64 FMaxRange = 2147483647LL;

 private:
  int FMinValue = 0;
  int FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent* AOwner);

 protected:
  int GetDefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
 public:
  explicit TWordField(TComponent* AOwner);

 protected:
  int GetDefaultWidth() const override { return 5; }
};

class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent* AOwner);
};

class TLargeintField : public TNumericField {
 public:
  explicit TLargeintField(TComponent* AOwner);
  int DataSize() const override { return 8; }
  bool GetValue(Int64& value) const;
  void SetAsString(const AnsiString& value) override;
  void SetAsInteger(int value) override { SetAsLargeInt(value); }
  void SetAsLargeInt(Int64 value) override;
  void SetAsFloat(double value) override;
  void SetAsCurrency(Currency value) override { SetAsFloat(value.ToDouble()); }

 protected:
  AnsiString GetAsString() const override;
  int GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  double GetAsFloat() const override;
  Currency GetAsCurrency() const override { return Currency::FromInt(GetAsLargeInt()); }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override { SetAsLargeInt(value.ToInt64()); }
  void GetText(AnsiString& text, bool displayText) const override;
  int GetDefaultWidth() const override { return 15; }
};

// A double. Currency shows the value as money; Precision is the number of significant digits
// of the general format; MinValue/MaxValue both 0 mean "no range".
class TFloatField : public TNumericField {
 public:
  explicit TFloatField(TComponent* AOwner);
  int DataSize() const override { return 8; }
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool value);
  int Precision() const { return FPrecision; }
  void SetPrecision(int value);
  double MinValue() const { return FMinValue; }
  void SetMinValue(double value) { FMinValue = value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double value) { FMaxValue = value; }
  bool GetValue(double& value) const;
  // Digits, signs, the exponent letters and the decimal marks (',' and '.').
  bool IsValidChar(char c) const override;
  // ',' and '.' alike are the decimal separator; "" clears.
  void SetAsString(const AnsiString& value) override;
  void SetAsInteger(int value) override { SetAsFloat(value); }
  void SetAsLargeInt(Int64 value) override { SetAsFloat(static_cast<double>(value)); }
  void SetAsFloat(double value) override;
  void SetAsCurrency(::Currency value) override { SetAsFloat(value.ToDouble()); }

 protected:
  AnsiString GetAsString() const override;
  int GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  double GetAsFloat() const override;
  ::Currency GetAsCurrency() const override { return ::Currency::FromDouble(GetAsFloat()); }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override { SetAsFloat(value.ToDouble()); }
  void GetText(AnsiString& text, bool displayText) const override;

 private:
  // The general text made straight from the decimal text the data set keeps, when it can be.
  bool GeneralCharsText(AnsiString& text) const;

  bool FCurrency = false;
  int FPrecision = 15;
  double FMinValue = 0;
  double FMaxValue = 0;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* AOwner);
};

// A fixed-point number (ftBCD), held exactly: Size is its number of decimals (0..4, default 4;
// a value with more is rounded, halves away from zero), Precision its digits in all (0: as many
// as the value has; a value needing more raises "BCD overflow"). Currency shows it as money;
// MinValue/MaxValue both 0 mean "no range".
class TBCDField : public TNumericField {
 public:
  explicit TBCDField(TComponent* AOwner);
  int DataSize() const override { return 8; }
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool value);
  int Precision() const { return FPrecision; }
  void SetPrecision(int value);
  ::Currency MinValue() const { return FMinValue; }
  void SetMinValue(::Currency value) { FMinValue = value; }
  ::Currency MaxValue() const { return FMaxValue; }
  void SetMaxValue(::Currency value) { FMaxValue = value; }
  bool GetValue(::Currency& value) const;
  // Digits, signs and the decimal marks (',' and '.', either the decimal separator).
  bool IsValidChar(char c) const override;
  void SetAsString(const AnsiString& value) override;
  void SetAsInteger(int value) override { SetAsCurrency(::Currency::FromInt(value)); }
  void SetAsLargeInt(Int64 value) override { SetAsCurrency(::Currency::FromInt(value)); }
  void SetAsFloat(double value) override { SetAsCurrency(::Currency::FromDouble(value)); }
  void SetAsCurrency(::Currency value) override;

 protected:
  AnsiString GetAsString() const override;
  int GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  double GetAsFloat() const override;
  ::Currency GetAsCurrency() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void GetText(AnsiString& text, bool displayText) const override;
  int GetDefaultWidth() const override { return FPrecision > 0 ? FPrecision + 1 : 10; }

 private:
  bool FCurrency = false;
  int FPrecision = 0;
  ::Currency FMinValue, FMaxValue;
};

// ---- Boolean ------------------------------------------------------------------------------------
// DisplayValues "true text;false text" (default "True;False") give its text both ways.
class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* AOwner);
  int DataSize() const override { return 2; }
  const AnsiString& DisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const AnsiString& value);
  bool GetValue(bool& value) const;
  // Accepts a prefix of either text, case ignored; "" clears (or gives the value whose text is
  // empty); anything else: "'%s' не является логическим значением (поле '%s')".
  void SetAsString(const AnsiString& value) override;
  void SetAsBoolean(bool value) override;
  void SetAsInteger(int value) override { SetAsBoolean(value != 0); }

 protected:
  AnsiString GetAsString() const override;
  bool GetAsBoolean() const override;
  int GetAsInteger() const override { return GetAsBoolean() ? 1 : 0; }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override { SetAsBoolean(value.ToBool()); }
  int GetDefaultWidth() const override;

 private:
  AnsiString FDisplayValues;
  AnsiString FTextValues[2];  // [false, true]
};

// ---- Dates and times ----------------------------------------------------------------------------
// Text: DisplayFormat (a FormatDateTime pattern) for display; otherwise the short date format
// (date), the long time format (time) or both (date and time, the time left out at midnight).
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* AOwner);
  int DataSize() const override { return 8; }
  bool GetValue(TDateTime& value) const;
  // "" clears; other text is parsed with the program's date and time formats.
  void SetAsString(const AnsiString& value) override;
  void SetAsDateTime(TDateTime value) override;
  void SetAsFloat(double value) override { SetAsDateTime(value); }

 protected:
  AnsiString GetAsString() const override;
  TDateTime GetAsDateTime() const override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void GetText(AnsiString& text, bool displayText) const override;
  int GetDefaultWidth() const override { return 18; }
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* AOwner);
  int DataSize() const override { return 4; }

 protected:
  int GetDefaultWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* AOwner);
  int DataSize() const override { return 4; }

 protected:
  int GetDefaultWidth() const override { return 10; }
};

// ---- Bytes and blobs ----------------------------------------------------------------------------
class TBytesField : public TField {
 public:
  explicit TBytesField(TComponent* AOwner);
  int DataSize() const override { return Size(); }
  // The raw bytes; writing pads with zero bytes or cuts to Size.
  void SetAsString(const AnsiString& value) override;

 protected:
  AnsiString GetAsString() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override { SetAsString(VarToStr(value)); }
};

class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* AOwner);
  bool IsBlob() const override { return true; }
  void SetAsString(const AnsiString& value) override;

 protected:
  AnsiString GetAsString() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override { SetAsString(VarToStr(value)); }
  void GetText(AnsiString& text, bool displayText) const override;
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* AOwner);
  bool Transliterate() const { return FTransliterate; }
  void SetTransliterate(bool value) { FTransliterate = value; }
  void SetAsString(const AnsiString& value) override;

 protected:
  AnsiString GetAsString() const override;
  void GetText(AnsiString& text, bool displayText) const override;

 private:
  bool FTransliterate = true;
};

// Makes a field of a class for a field type (the data set's GetFieldClass answers one).
using TFieldClass = std::function<TField*(TComponent* AOwner)>;
template <typename T>
TFieldClass FieldClassOf() {
  return [](TComponent* owner) -> TField* { return new T(owner); };
}
