// A value of any of the kinds data sets, reports and controls pass around: Empty (never
// assigned) kept apart from Null, integers, 64-bit integers, doubles, money, 1251 text, booleans,
// dates and one-dimensional arrays.
//
// Conversions follow the class library's rules: text to number through StrToFloat (the
// program's DecimalSeparator), numbers to text through FloatToStr/IntToStr, dates through
// DateTimeToStr/StrToDateTime, booleans as "True"/"False" (and from "True"/"False" or a number;
// as numbers they are 1 and 0);
// Empty converts to 0, "" and false; Null converts to text as "" (VarToStr) and otherwise raises
// EVariantError "Could not convert variant of type (Null) into type (...)". A text that is not a
// number raises EVariantError "Could not convert variant of type (String) into type (Double)".
//
// Equality (==, VarEquals) never throws: values of different, non-convertible kinds are unequal;
// Null equals only Null and Empty only Empty.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/System.h"

enum TVarType : Word {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varDispatch = 0x0009,
  varError = 0x000A,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varUnknown = 0x000D,
  varShortInt = 0x0010,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varString = 0x0100,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
};

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(int v);
  Variant(unsigned v);
  Variant(long v);
  Variant(long long v);
  Variant(unsigned long v);       // varInt64 (a double above the 64-bit signed range)
  Variant(unsigned long long v);  // likewise
  Variant(short v);
  Variant(double v);
  Variant(bool v);
  Variant(const char* v);
  Variant(std::string_view v);
  Variant(const AnsiString& v);
  Variant(AnsiString&& v);
  Variant(Currency v);
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant();

  static Variant MakeNull();
  static Variant FromDate(TDateTime v);
  static Variant FromError(int code);
  static Variant FromType(TVarType type, Int64 v);  // varSmallint, varByte, varWord, ...
  // A one-dimensional array with indexes low..high, elements Empty.
  static Variant CreateArray(int low, int high);
  static Variant ArrayOf(std::initializer_list<Variant> values);
  static Variant ArrayOf(const std::vector<Variant>& values);

  TVarType VarType() const;  // varArray | varVariant for arrays
  bool IsEmpty() const;
  bool IsNull() const;
  bool IsArray() const;
  bool IsNumeric() const;  // an integer kind, double, currency (not a date, not a boolean)
  bool IsOrdinal() const;  // an integer kind or a boolean
  bool IsString() const;

  // Conversions (see the header comment for the rules).
  AnsiString ToString() const;  // Null -> EVariantError; use VarToStr for ""
  int ToInt() const;            // doubles are rounded (halves to even)
  Int64 ToInt64() const;
  double ToDouble() const;
  bool ToBool() const;
  Currency ToCurrency() const;
  TDateTime ToDate() const;

  // Arrays.
  int LowBound() const;   // EVariantError when not an array
  int HighBound() const;
  int DimCount() const;   // 1 for an array, 0 otherwise
  const Variant& operator[](int index) const;  // ERangeError "Variant array index out of bounds"
  Variant& operator[](int index);
  // Moves the high bound of an array: elements past the new bound go, new ones are Empty.
  // EVariantError "Invalid variant array bounds" below low - 1, or when not an array.
  void RedimArray(int highBound);

  // Arithmetic and comparison with the class library's rules: text + text concatenates; text with
  // a number converts the text to a number; an Null operand gives Null; integer kinds stay
  // integers while they fit, else become doubles; "/" always gives a double; Div and Mod are
  // integer operations (EZeroDivide). Comparisons of text are by AnsiCompareStr.
  friend Variant operator+(const Variant& a, const Variant& b);
  friend Variant operator-(const Variant& a, const Variant& b);
  friend Variant operator*(const Variant& a, const Variant& b);
  friend Variant operator/(const Variant& a, const Variant& b);
  friend Variant VarIntDiv(const Variant& a, const Variant& b);
  friend Variant VarMod(const Variant& a, const Variant& b);
  friend Variant operator-(const Variant& a);
  Variant operator!() const;  // logical not for booleans, bitwise not for integers
  friend Variant VarAnd(const Variant& a, const Variant& b);
  friend Variant VarOr(const Variant& a, const Variant& b);
  friend Variant VarXor(const Variant& a, const Variant& b);

  friend bool operator==(const Variant& a, const Variant& b);  // never throws
  friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
  // Ordering comparisons raise EVariantError when the kinds cannot be compared.
  friend bool operator<(const Variant& a, const Variant& b);
  friend bool operator>(const Variant& a, const Variant& b);
  friend bool operator<=(const Variant& a, const Variant& b);
  friend bool operator>=(const Variant& a, const Variant& b);

 private:
  struct ArrayData;
  TVarType FType = varEmpty;
  friend struct VariantImpl;
  union {
    Int64 FInt = 0;  // integer kinds, booleans (0/1), money (ten-thousandths), error codes
    double FDouble;
    bool FBool;
  };
  AnsiString FText;
  std::shared_ptr<ArrayData> FArray;  // copied on write
  void DetachArray();
};

Variant Null();        // a Null value
Variant Unassigned();  // an Empty value

bool VarIsNull(const Variant& v);
bool VarIsEmpty(const Variant& v);
bool VarIsClear(const Variant& v);  // Empty
bool VarIsArray(const Variant& v);
bool VarIsNumeric(const Variant& v);
bool VarIsStr(const Variant& v);
TVarType VarType(const Variant& v);
AnsiString VarToStr(const Variant& v);                          // Null and Empty give ""
AnsiString VarToStrDef(const Variant& v, const AnsiString& def);  // Null gives def
Variant VarAsType(const Variant& v, TVarType type);
Variant VarArrayOf(std::initializer_list<Variant> values);
Variant VarArrayCreate(int low, int high);
int VarArrayLowBound(const Variant& v, int dim = 1);
int VarArrayHighBound(const Variant& v, int dim = 1);
int VarArrayDimCount(const Variant& v);
// The array's high bound becomes highBound (see Variant::RedimArray).
void VarArrayRedim(Variant& v, int highBound);
bool VarEquals(const Variant& a, const Variant& b);  // never throws

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
// Never throws: kinds that cannot be ordered give vrNotEqual; Null is less than any value, and
// Empty less than any value but Null (the ordering operators order them the same way).
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
