// Shared set-up of the register-rules tests: a program directory with the indexation table
// "DB/index.dbf" (01.01.2007 1500/0, 01.01.2008 1500/8.5), its data module, scripted message
// boxes, and register tables made from the layouts on files the tests create.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/base/Services.h"
#include "registers/CommVCL.h"
#include "registers/tests/AppFixture.h"
#include "registers/uDM.h"
#include "registers/uRegLayout.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

// Money shown as text in test failures.
inline void PrintTo(const Currency& c, std::ostream* os) { *os << CurrToStr(c); }

namespace reg_test {

inline TDateTime D(int y, int m, int d) { return EncodeDate(Word(y), Word(m), Word(d)); }
inline Currency Money(const char* text) { return StrToCurr(text); }

// One line of the error list.
struct TErrLine {
  int Line;
  AnsiString Text;
  AnsiString Prim;
  bool operator==(const TErrLine&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const TErrLine& l) {
  return os << "{" << l.Line << ", " << AnsiToUtf8(l.Text) << ", " << AnsiToUtf8(l.Prim) << "}";
}

struct TRegFixture : ::testing::Test {
  app_test::TProgramDirScope Program;
  TScriptedMessageBoxes Boxes;
  std::unique_ptr<TDM> DataModule;
  TComponent Owner{nullptr};

  // `ini`: the text of the program's ini file (none when empty).
  explicit TRegFixture(const std::string& ini = "[LPU]\r\nRCOEF=1.00\r\nNAME=Соцзащита\r\n") {
    app_test::WriteIndexTable(Program.Path("DB/index.dbf"), app_test::DeliveredRows());
    if (!ini.empty()) app_test::WriteAll(Program.IniFile(), Utf8ToAnsi(ini));
    DataModule = std::make_unique<TDM>(nullptr);
  }
  ~TRegFixture() override { Owner.DestroyComponents(); }

  TDM& Dm() { return *DataModule; }

  // A new register file of the kind under `name` in the program directory, opened by a table
  // with its rules and their events bound.
  template <typename Rules, typename... Extra>
  std::unique_ptr<Rules> OpenNew(const char* name, int kind, Extra... extra) {
    const AnsiString path = Program.Path(name);
    CreateRegisterFile(path, kind, Dm());
    return Open<Rules>(path, extra...);
  }
  template <typename Rules, typename... Extra>
  std::unique_ptr<Rules> Open(const AnsiString& path, Extra... extra) {
    // One owner per window, as each window owns its table and fields.
    auto* window = new TComponent(&Owner);
    auto* table = new TmDbfTable(window);
    auto rules = std::make_unique<Rules>(window, table, Dm(), extra...);
    rules->BindTableEvents();
    rules->SetFileName(path);
    table->SetTableName(path);
    table->Open();
    return rules;
  }

  std::vector<TErrLine> ErrLog() {
    std::vector<TErrLine> out;
    TmemDs* log = Dm().mtErrLog;
    for (log->First(); !log->Eof(); log->Next())
      out.push_back({log->FieldByName("LINE")->AsInteger(), log->FieldByName("ERRTXT")->AsString(),
                     log->FieldByName("PRIM")->AsString()});
    return out;
  }
  std::vector<AnsiString> BoxTexts() const {
    std::vector<AnsiString> out;
    for (const auto& c : Boxes.Calls()) out.push_back(c.Text);
    return out;
  }
};

// Fills a valid recipient: passport 4506 123456.
inline void FillRecipient(const TRegFields& f, const char* last = "Иванова") {
  f.LNAME->SetText(Utf8ToAnsi(last));
  f.FNAME->SetText("Мария"_a);
  f.MNAME->SetText("Петровна"_a);
  f.ADDRESS->SetAsString("г. Тверь, ул. Советская, 1"_a);
  f.TDOC->SetAsInteger(14);
  f.SDOC->SetText("45 06");
  f.NDOC->SetAsString("123456");
}

// Fills a valid allowance row of the register "SOBES08030.dbf" (March 2008): a child born
// 15.12.2007, certificate I-АБ 123456, January and February 2008, 3255.00 (1627.50 a month indexed).
inline void FillAllowance(const TT1Fields& f, const char* last = "Иванова") {
  FillRecipient(f, last);
  f.CHLNAME->SetText("Иванов"_a);
  f.CHFNAME->SetText("Петр"_a);
  f.CHMNAME->SetText("Иванович"_a);
  f.BDATE->SetText("15.12.2007");
  f.CHNDOC->SetText("1-аб"_a);
  f.CHSDOC->SetAsString("123456");
  f.DBEG->SetText("01.01.2008");
  f.DEND->SetText("29.02.2008");
  f.SUM->SetText("3255");
}

// Fills a valid maternity row of the register "MBENF08030.dbf" of the rules' kind.
inline void FillMaternity(const TMatFields& f, int kind, const char* last = "Иванова") {
  FillRecipient(f, last);
  f.BSDOC->SetAsString("");
  f.BNDOC->SetAsString("123456789012");
  f.DATE->SetText("10.03.2008");
  if (kind == 2) f.DAY->SetAsInteger(140);
  f.SUM->SetText("10000");
}

// A register file of the kind its name tells ("SOBES..." allowance, "MBENF..." maternity) made
// at path with `rows` valid rows in register No 1 and then `rows2` in No 2 (surnames
// "Фамилия1", ...; an allowance row with the regional coefficient 1); a maternity file gets that
// many rows of each of its three kinds.
inline void MakeRegisterFile(const AnsiString& path, TDM& dm, int rows, int rows2 = 0) {
  const bool maternity = StartsText("MBENF", ExtractFileName(path));
  CreateRegisterFile(path, maternity ? 2 : 1, dm);
  if (rows + rows2 == 0) return;
  for (int kind = maternity ? 2 : 1; kind <= (maternity ? 4 : 1); ++kind) {
    TComponent owner(nullptr);
    auto* table = new TmDbfTable(&owner);
    std::unique_ptr<TRegRules> rules;
    if (maternity)
      rules = std::make_unique<TRegRulesP>(&owner, table, dm, kind);
    else
      rules = std::make_unique<TRegRulesT1>(&owner, table, dm);
    rules->BindTableEvents();
    rules->SetFileName(path);
    table->SetTableName(path);
    table->Open();
    for (int i = 1; i <= rows + rows2; ++i) {
      table->Append();
      const std::string last = "Фамилия" + std::to_string(i);
      if (maternity) {
        FillMaternity(static_cast<TRegRulesP*>(rules.get())->Fields(), kind, last.c_str());
      } else {
        FillAllowance(static_cast<TRegRulesT1*>(rules.get())->Fields(), last.c_str());
        static_cast<TRegRulesT1*>(rules.get())->Fields().RCOEF->SetAsFloat(1.0);
      }
      if (rows2) table->FieldByName("RNUM")->SetAsInteger(i > rows ? 2 : 1);
      table->Post();
    }
    table->Close();
  }
}

}  // namespace reg_test
