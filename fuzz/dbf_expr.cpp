// The dBase expression evaluator over compiled chains built from the input: each node is two
// bytes (its kind from a table, and a payload byte), a text constant takes the bytes up to the
// next zero. The chains are evaluated over a register with one record.
#include "fuzz/FuzzSupport.h"

#include "exchange/dbfmvexpr.h"
#include "framework/base/DateTime.h"
#include "framework/base/Text.h"

namespace {

// Holds 27 kinds. A node's first byte picks one by remainder: byte 30 gives 30 % 27 = 3, which is
// dmtMul.
constexpr int kKinds[] = {dmtNone,  dmtNot,  dmtMod,      dmtMul,      dmtAdd,   dmtComma, dmtSub,
                          dmtDot,   dmtDiv,  dmtLT,       dmtGT,       dmtLE,    dmtGE,    dmtEQ,
                          dmtNE,    dmtOr,   dmtAnd,      dmtNeg,      dmtShort, dmtWord,  dmtByte,
                          dmtFloat, dmtString, dmtInteger, dmtVariable, dmtField, dmtFunction};

fuzz::TRegister& Register() {
  // The register is built on the first call with one record and is never deleted, so every input
  // evaluates over the same open table.
  static fuzz::TRegister* reg = [] {
    auto* r = new fuzz::TRegister(fuzz::Dir().File("expr.dbf"));
    r->T->Append();
    r->F("LNAME")->SetAsString("Иванова"_a);
    r->F("SUM")->SetAsFloat(1234.5);
    r->F("DATE")->SetAsDateTime(EncodeDate(2008, 1, 10));
    r->F("RTYPE")->SetAsInteger(2);
    r->T->Post();
    return r;
  }();
  return *reg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TRegister& reg = Register();
  // Evaluation reads the fields of the current record, so the table is placed on its only record.
  reg.T->First();
  TDbfMvExpr expr(reg.T);
  expr.AddVariable("X", [](TDbfMvValue& v) { v.SetInteger(7); });
  expr.AddVariable("S", [](TDbfMvValue& v) { v.SetString("5,5"); });
  // Used below to keep function indexes within the evaluator's table.
  const int functions = expr.FunctionCount();

  TDbfMvValue* head = nullptr;
  TDbfMvValue** tail = &head;
  std::size_t i = 0;
  // Each node needs two bytes. A trailing odd byte is ignored, and inputs shorter than two bytes
  // leave head null.
  while (i + 1 < size) {
    auto* node = new TDbfMvValue;
    const int kind = kKinds[data[i] % std::size(kKinds)];
    const std::uint8_t payload = data[i + 1];
    i += 2;
    switch (kind) {
      case dmtString: {
        std::size_t end = i;
        while (end < size && data[end] != 0) ++end;
        node->SetString(AnsiString(fuzz::Text(data + i, end - i)));
        // Skips the terminating zero. When no zero follows, i becomes size + 1 and the loop ends.
        i = end + 1;
        break;
      }
      case dmtFloat:
        // The payload is spread around zero: 0 gives -275 and 255 gives 426.25.
        node->SetFloat((static_cast<int>(payload) - 100) * 2.75);
        break;
      case dmtInteger:
        // 255 and 254 give the int extremes, and other payloads are centred on zero: 0 gives -128
        // and 253 gives 125.
        node->SetInteger(payload == 255 ? INT32_MIN : payload == 254 ? INT32_MAX : payload - 128);
        break;
      case dmtShort:
      case dmtWord:
      case dmtByte:
        node->SetNode(kind);
        node->AsInteger = 0;
        // Multiplying by 257 repeats the byte in both halves: 200 gives 51400, which as int16 is
        // -14136.
        if (kind == dmtShort) node->AsShort = static_cast<std::int16_t>(payload * 257);
        if (kind == dmtWord) node->AsWord = static_cast<std::uint16_t>(payload * 257);
        if (kind == dmtByte) node->AsByte = payload;
        break;
      case dmtFunction:
        // Gives indexes 0 through functions: with 10 functions, payload 25 gives 25 % 11 = 3.
        node->SetNode(kind, payload % (functions + 1));
        break;
      case dmtVariable:
      case dmtField:
        node->SetNode(kind, payload % 24);
        break;
      default:
        node->SetNode(kind);
    }
    *tail = node;
    // tail always points at the last Next link, so each node is appended without walking the
    // chain.
    tail = &node->Next;
  }
  const int code = expr.AddCode(head);
  TDbfMvValue result;
  try {
    // ToString runs only on a result that evaluated without an error.
    expr.Evaluate(code, result);
    (void)TDbfMvExpr::ToString(result);
  } catch (const Exception&) {
  }
  return 0;
}
