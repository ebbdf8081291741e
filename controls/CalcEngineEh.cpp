/*
 * Runs the calculator's keys: a key either edits the display text or applies the pending operator
 * to the stored operand, and every visible change goes through Changed to OnChange. Results reach
 * the display through SetDisplay, which turns a value that is not finite into the error state;
 * only Clear leaves it.
 */
#include "controls/CalcEngineEh.h"

#include <cmath>

#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {
constexpr char kBackspace = 8;
constexpr char kEnter = 13;
constexpr char kEscape = 27;
bool IsArithmetic(char op) { return op == '+' || op == '-' || op == '*' || op == '/'; }
}  // namespace

void TCalcEngineEh::Changed() {
  if (OnChange) OnChange();
}

double TCalcEngineEh::DisplayValue() const {
  // The text "Error" is not a number, so it is not parsed.
  if (FStatus == csError) return 0;
  return StrToFloat(Trim(FDisplay));
}

void TCalcEngineEh::SetDisplay(double Value) {
  if (!std::isfinite(Value)) {
    Error();
    return;
  }
  FDisplay = FloatToStrF(Value, ffGeneral, 15, 0);
  Changed();
}

void TCalcEngineEh::Error() {
  FStatus = csError;
  FDisplay = "Error";
  Changed();
}

void TCalcEngineEh::Clear() {
  FStatus = csFirst;
  FDisplay = "0";
  FOperator = '=';
  FOperand = 0;
  Changed();
}

void TCalcEngineEh::CheckFirst() {
  if (FStatus == csFirst) {
    FStatus = csValid;
    FDisplay = "0";
  }
}

void TCalcEngineEh::UpdateOkButton() {
  // The caption is "=" only while a second number is being typed for a pending + - * /.
  bool ok = !(FStatus == csValid && IsArithmetic(FOperator));
  if (ok == FOkState) return;
  FOkState = ok;
  Changed();
}

void TCalcEngineEh::CalcKey(char Key) {
  // Upper-casing lets 'c', 'r', 's' and 'i' work too.
  Key = AnsiUpperChar(Key);
  if (FStatus == csError && Key != 'C') return;
  const char decimal = FormatSettings().DecimalSeparator;
  if (Key == decimal || Key == ',' || Key == '.') {
    CheckFirst();
    // '.', ',' and the locale's separator all add the locale's separator, and only once.
    if (FDisplay.find(decimal) == AnsiString::npos) FDisplay += decimal;
    Changed();
    return;  // the Ok/= state does not follow a decimal separator
  }
  switch (Key) {
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      CheckFirst();
      if (FDisplay == "0") FDisplay.clear();
      // Nothing is added to a number shown with an exponent. At most 15 characters, or 16 with a
      // minus sign: "-123" can still take 12 more digits.
      if (FDisplay.find('E') == AnsiString::npos) {
        const std::size_t limit = FDisplay.find('-') != AnsiString::npos ? 16 : 15;
        if (FDisplay.size() < limit) FDisplay += Key;
      }
      Changed();
      break;
    }
    case kBackspace:
      CheckFirst();
      // "7" or "-5" goes back to "0" instead of an empty or sign-only text.
      if (FDisplay.size() == 1 || (FDisplay.size() == 2 && FDisplay[0] == '-'))
        FDisplay = "0";
      else
        FDisplay.pop_back();
      Changed();
      break;
    case 'C':
    case kEscape:
      Clear();
      break;
    case 'I':
      SetDisplay(-DisplayValue());
      break;
    case 'R': {
      FStatus = csFirst;
      double r = DisplayValue();
      if (r == 0)
        Error();
      else
        SetDisplay(1 / r);
      break;
    }
    case 'S': {
      FStatus = csFirst;
      double r = DisplayValue();
      if (r < 0)
        Error();
      else
        SetDisplay(std::sqrt(r));
      break;
    }
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '=':
    case kEnter: {
      // In csFirst (just after an operator or a result) nothing is computed: "5 + *" only replaces
      // + with *.
      if (FStatus == csValid) {
        FStatus = csFirst;
        double r = DisplayValue();
        // With + or -, % takes a share of the operand: 200 + 10 % makes r 20 and shows 220. With *
        // or / it divides by 100: 200 * 10 % shows 20.
        if (Key == '%') {
          if (FOperator == '*' || FOperator == '/')
            r = r / 100;
          else if (FOperator == '+' || FOperator == '-')
            r = FOperand * r / 100;
        }
        switch (FOperator) {
          case '+':
            SetDisplay(FOperand + r);
            break;
          case '-':
            SetDisplay(FOperand - r);
            break;
          case '*':
            SetDisplay(FOperand * r);
            break;
          case '/':
            if (r == 0)
              Error();
            else
              SetDisplay(FOperand / r);
            break;
          default:  // nothing pending: the display stays as it is
            break;
        }
      }
      // '=' and Enter become the operator too; as neither is arithmetic, nothing is pending
      // afterwards.
      FOperator = Key;
      // After an error this stores 0, as DisplayValue gives 0 in csError.
      FOperand = DisplayValue();
      break;
    }
    default:
      return;
  }
  UpdateOkButton();
}

void TCalcEngineEh::PasteText(const AnsiString& Text) {
  if (FStatus == csError) return;
  double value = StrToFloat(Trim(Text));
  if (!std::isfinite(value)) return;
  FStatus = csValid;
  SetDisplay(value);
  UpdateOkButton();
}

void TCalcEngineEh::Wheel(bool Up) {
  if (FStatus == csError) return;
  SetDisplay(DisplayValue() + (Up ? 1 : -1));
}

Variant TCalcEngineEh::PopupValue() const {
  if (FStatus == csError) return Variant::FromError(-1);
  return Variant(DisplayValue());
}

void TCalcEngineEh::SetPopupValue(const Variant& Value) {
  Clear();
  SetDisplay(VarIsNull(Value) || VarIsEmpty(Value) ? 0.0 : Value.ToDouble());
  UpdateOkButton();
}
