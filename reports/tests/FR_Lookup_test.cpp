// The value lookup chain, the dictionary over data sets, constants, function calls and the
// engine's object services.
#include "framework/base/DateTime.h"
#include "framework/base/Text.h"
#include "framework/data/tests/TestDataSet.h"
#include "reports/FR_DBSet.h"
#include "reports/tests/FrTestSupport.h"

namespace {

using namespace frtest;

// Fixture: a two-record table "Table1" wrapped by the engine's data set "frDBDataSet1", a report
// made the current report, and one memo "Memo1" on the report's only page.
class Lookup : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    table = new TTestDataSet(&owner);
    table->SetName("Table1");
    table->AddField("LNAME", ftString, 20).AddField("SUMMA", ftFloat);
    table->AddRecord({"Ivanov", 10.5});
    table->AddRecord({"Petrov", 2.0});
    table->Open();
    source = new TfrDBDataSet(&owner);
    source->SetName("frDBDataSet1");
    source->SetDataSet(table);
    report = new TfrReport(&owner);
    // Code that calculates through CurReport, such as Doubler below, reaches this report because
    // it is set here.
    CurReport = report;
    TfrPage* page = report->Pages().Add();
    memo = new TfrMemoView;
    memo->Name = "Memo1";
    // A left of 5 is what "Memo1.Left" reads back later.
    memo->SetBounds(5, 6, 70, 20);
    page->Add(memo);
  }
  // Asks the report's whole lookup chain for one name, as a memo or script would, and returns what
  // the chain left in a fresh Variant.
  Variant Value(const AnsiString& name) {
    Variant v;
    report->GetVariableValue(name, v);
    return v;
  }
  TComponent owner{nullptr};
  TTestDataSet* table = nullptr;
  TfrDBDataSet* source = nullptr;
  TfrReport* report = nullptr;
  TfrMemoView* memo = nullptr;
};

TEST_F(Lookup, DictionaryVariablesReadFieldsAndExpressions) {
  TfrDataDictionary& d = report->Dictionary();
  // A variable's text is an expression: a quoted field of a data set, or arithmetic on one.
  d.Variables.SetValue("Fam", "frDBDataSet1.\"LNAME\"");
  d.Variables.SetValue("Double", "frDBDataSet1.SUMMA * 2");
  d.Variables.SetValue(" Heading", "");
  // An alias may stand for a data set ("Reg"), and a dotted alias for one field of it ("Reg.Fam"
  // for LNAME).
  d.FieldAliases.SetValue("Reg", "frDBDataSet1");
  d.FieldAliases.SetValue("Reg.Fam", "LNAME");
  table->First();
  EXPECT_EQ(Value("Fam").ToString(), "Ivanov");
  // The field SUMMA of the first record is 10.5, so 10.5 * 2 gives 21.
  EXPECT_DOUBLE_EQ(Value("Double").ToDouble(), 21.0) << "an expression holding a point is no field";
  EXPECT_EQ(Value("Reg.LNAME").ToString(), "Ivanov") << "a data set alias";
  EXPECT_EQ(Value("Reg.Fam").ToString(), "Ivanov") << "a field alias";
  EXPECT_EQ(Value("frDBDataSet1.LNAME").ToString(), "Ivanov") << "a name that is a field reference";
  // Values are read from the cursor at lookup time, so moving to the second record changes what
  // the same names give.
  table->Next();
  EXPECT_EQ(Value("Fam").ToString(), "Petrov");
  EXPECT_EQ(Value("Reg.LNAME").ToString(), "Petrov");
  // A script's global of the same name wins over the variable's text.
  d.Variables.SetValue("Plain", "1 + 1");
  EXPECT_EQ(Value("Plain").ToInt(), 2);
  frVariables().SetValue("Plain", "global");
  EXPECT_EQ(Value("Plain").ToString(), "global");
  // A closed data set is opened to read a field.
  table->Close();
  EXPECT_EQ(Value("Fam").ToString(), "Ivanov");
  // An alias with an unknown field is no variable, and neither is a name nothing defines.
  EXPECT_FALSE(d.IsVariable("Reg.NOFIELD"));
  EXPECT_FALSE(d.IsVariable("Nothing"));
}

TEST_F(Lookup, TheApplicationAnswersFirstAndAnEmptyTextIsAnAnswer) {
  // With no handler, the dictionary's quoted text gives the value.
  report->Dictionary().Variables.SetValue("V", "'dictionary'");
  EXPECT_EQ(Value("V").ToString(), "dictionary");
  // The handler answers only "V"; setting an empty string still counts as an answer, so the
  // dictionary is never asked.
  report->OnGetValue = [](const AnsiString& name, Variant& v) {
    if (name == "V") v = "";
  };
  EXPECT_TRUE(Value("V").IsString());
  EXPECT_EQ(Value("V").ToString(), "");
  // Names it leaves alone go on down the chain.
  EXPECT_EQ(Value("1+2").ToInt(), 3);
}

TEST_F(Lookup, BuiltInNamesGlobalsPropertiesAndConstants) {
  // PAGE# gives one more than frPageNo, so 2 reads as 3; DATE and TOTALPAGES give the globals as
  // they are.
  frDateValue = EncodeDate(2024, 5, 6);
  frPageNo = 2;
  frTotalPages = 7;
  EXPECT_DOUBLE_EQ(Value("DATE").ToDate(), EncodeDate(2024, 5, 6));
  EXPECT_EQ(Value("PAGE#").ToInt(), 3);
  EXPECT_EQ(Value("TOTALPAGES").ToInt(), 7);
  // These globals are shared by every test, so they are reset at once.
  frPageNo = 0;
  frTotalPages = 0;
  // CALCWIDTH measures the current view's text, so the memo is made current first.
  CurView = memo;
  {
    // The measurer lives only inside this block, so the width is read within it.
    FixedMeasurer m;
    memo->Memo.SetText("abcd");
    EXPECT_EQ(Value("CALCWIDTH").ToInt(), 4 * 7 + 1 + 4 + 1);
  }
  frVariables().SetValue("Counter", 5);
  EXPECT_EQ(Value("Counter").ToInt(), 5);
  // The bounds set in SetUp, read as an object's property.
  EXPECT_EQ(Value("Memo1.Left").ToInt(), 5);
  // PAGE numbers start at 1, so PAGE0 and PAGE99 both give Null.
  EXPECT_EQ(Value("PAGE1.VISIBLE").ToBool(), true);
  EXPECT_TRUE(Value("PAGE99.VISIBLE").IsNull()) << "a page number past the count names nothing";
  EXPECT_TRUE(Value("PAGE0.Name").IsNull());
  EXPECT_EQ(Value("clTransparent").ToInt(), 0x1FFFFFFF);
  EXPECT_EQ(Value("fsBold").ToInt(), 2);
  EXPECT_EQ(Value("fsItalic").ToInt(), 1);
  EXPECT_EQ(Value("clRed").ToInt(), 0x0000FF);
  EXPECT_EQ(Value("mb_YesNoCancel").ToInt(), 3);
  EXPECT_EQ(Value("clInfoBk").ToInt(), static_cast<int>(0xFF000018u));
  EXPECT_TRUE(Value("Null").IsNull());
  EXPECT_EQ(Value("CRLF").ToString(), "\r\n");
  EXPECT_FALSE(Value("FINALPASS").ToBool());
}

// The message is checked only up to its first 18 characters, which is the length of `Undefined
// symbol "`, since the name it reports may vary with the cycle.
TEST_F(Lookup, CyclesThroughAnyNumberOfNamesAreUndefinedSymbols) {
  TfrDataDictionary& d = report->Dictionary();
  d.Variables.SetValue("X", "Y");
  d.Variables.SetValue("Y", "X");
  d.Variables.SetValue("Self", "Self + 1");
  d.Variables.SetValue("A", "B");
  d.Variables.SetValue("B", "C");
  d.Variables.SetValue("C", "A");
  for (const char* name : {"X", "Self", "A"}) {
    try {
      Value(name);
      ADD_FAILURE() << name;
    } catch (const EParserError& e) {
      EXPECT_EQ(e.Message().substr(0, 18), "Undefined symbol \"") << name;
    }
  }
  try {
    Value("Unknown");
    ADD_FAILURE();
  } catch (const EParserError& e) {
    // The unknown name is reported upper-cased.
    EXPECT_EQ(e.Message(), "Undefined symbol \"UNKNOWN\"");
  }
  // With errors suppressed the value stays empty; the guard is clean afterwards.
  frNoFormatting = true;
  EXPECT_NO_THROW(Value("X"));
  frNoFormatting = false;
  // With the cycle broken, X resolves through Y to 3, so the failed lookup above left no name
  // marked as in use.
  d.Variables.SetValue("Y", "3");
  EXPECT_EQ(Value("X").ToInt(), 3);
}

// A function library that knows DOUBLE: it calculates its first argument's text through the
// current report and doubles the whole number.
class Doubler : public TfrFunctionLibrary {
 public:
  Doubler() { List.Add("DOUBLE"); }
  void DoFunction(int, const Variant& p1, const Variant&, const Variant&, Variant& Val) override {
    // The argument arrives as text, not as a value, so it is calculated here; for "1+2" that gives
    // 3, then 6.
    Val = CurReport->Calc(VarToStr(p1)).ToInt() * 2;
  }
};

TEST_F(Lookup, FunctionsAskLibrariesThenObjectsThenTheApplication) {
  // The standard library comes first, installed with the engine's globals.
  const int libraries = frFunctionLibraryCount();
  ASSERT_GE(libraries, 1);
  EXPECT_EQ(frFunctionLibraryName(0), "TfrStdFunctionLibrary");
  const int descriptions = frInstalledFunctions().Count();
  // Registering the same name twice adds one library.
  frRegisterFunctionLibrary({"Doubler", [] { return std::make_unique<Doubler>(); }});
  frRegisterFunctionLibrary({"Doubler", [] { return std::make_unique<Doubler>(); }});
  EXPECT_EQ(frFunctionLibraryCount(), libraries + 1);
  frAddFunctionDescription(frFunctionLibrary(libraries), "DOUBLE", "Math", "Twice");
  // Descriptions match names regardless of case, so "double" adds nothing to the count.
  frAddFunctionDescription(frFunctionLibrary(libraries), "double", "Math", "Again");
  EXPECT_EQ(frInstalledFunctions().Count(), descriptions + 1);
  EXPECT_EQ(report->Calc("DOUBLE(1+2)").ToInt(), 6);

  AnsiString asked;
  report->OnUserFunction = [&](const AnsiString& name, const Variant&, const Variant&, const Variant&,
                               Variant& v) {
    asked = name;
    v = 42;
  };
  // A name that no library lists goes to OnUserFunction.
  EXPECT_EQ(report->Calc("MYFUNC(1)").ToInt(), 42);
  EXPECT_EQ(asked, "MYFUNC");
  report->OnUserFunction = nullptr;
  Variant v;
  // With no handler, an unknown function leaves a value that reads as "0".
  report->DoUserFunction("NOBODY", Variant(), Variant(), Variant(), v);
  EXPECT_EQ(v.ToString(), "0");

  // A dotted name calls a method of the named object; HIDE makes Memo1 invisible.
  report->DoUserFunction("Memo1.HIDE", Variant(), Variant(), Variant(), v);
  EXPECT_FALSE(memo->IsVisible());

  // Unregistering takes away both the library and its descriptions.
  frUnregisterFunctionLibrary("Doubler");
  EXPECT_EQ(frFunctionLibraryCount(), libraries);
  EXPECT_EQ(frInstalledFunctions().Count(), descriptions);
}

TEST_F(Lookup, ObjectsByCodeNameAndPath) {
  const int id = frNextObjectID();
  // Each object created takes the next ID, so the memo and the line get id and id + 1.
  std::unique_ptr<TfrView> m(frCreateObject(gtMemo, ""));
  std::unique_ptr<TfrView> l(frCreateObject(gtLine, ""));
  EXPECT_EQ(m->ObjectID, id);
  EXPECT_EQ(l->ObjectID, id + 1);
  EXPECT_NE(dynamic_cast<TfrMemoView*>(m.get()), nullptr);
  // Type codes without an object class give nullptr.
  for (int code : {5, 9, 11, 255}) EXPECT_EQ(frCreateObject(code, ""), nullptr) << code;
  frErrorText.clear();
  try {
    // An add-in whose class is not registered throws EClassNotFound, with the class name plus
    // "\r", and sets frErrorFlag.
    frCreateObject(gtAddIn, "TfrChart");
    ADD_FAILURE();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "TfrChart\r");
    EXPECT_TRUE(frErrorFlag);
  }

  AnsiString prop;
  CurView = memo;
  // A bare property belongs to the current view; with an object name, which matches regardless of
  // case, prop keeps only the part after it. "Font.Name" also falls to the current view, because
  // no object is called Font.
  EXPECT_EQ(frFindObjectProperty("Left", prop), memo);
  EXPECT_EQ(prop, "Left");
  EXPECT_EQ(frFindObjectProperty("memo1.Top", prop), memo);
  EXPECT_EQ(prop, "Top");
  EXPECT_EQ(frFindObjectProperty("Font.Name", prop), memo) << "a property of the current view";
  EXPECT_EQ(prop, "Font.Name");
  EXPECT_EQ(frFindObjectProperty("Page1.Visible", prop), report->Pages()[0]);
  // PAGE2 names no page while the report has one.
  EXPECT_EQ(frFindObjectProperty("PAGE2.Visible", prop), nullptr);
  EXPECT_EQ(frFindObjectProperty("Other.Top", prop), nullptr);

  // The text of a calculation error names the object's lines, the report and the object.
  report->ReportName = "act";
  // The memo's lines appear in the error text separated by "\r".
  memo->Memo.SetText("[A]\r\n[B]");
  // Building the error text also stops the report and stores the text in frErrorText.
  const AnsiString text = frBuildCalcError(EParserError("Undefined symbol \"A\""));
  EXPECT_EQ(text,
            "An error occured during calculating\r[A]\r[B]\r\rReport: act\rObject: Memo1\r\rUndefined symbol "
            "\"A\"");
  EXPECT_TRUE(report->Terminated);
  EXPECT_EQ(frErrorText, text);
}

TEST_F(Lookup, UniqueNamesAndTheMessageTable) {
  auto* a = new TfrMemoView;
  // Memo1 already exists, so the next free memo name is Memo2.
  a->MakeUniqueName();
  report->Pages()[0]->Add(a);
  EXPECT_EQ(a->Name, "Memo2");
  auto* b = new TfrBandView;
  b->MakeUniqueName();
  EXPECT_EQ(b->Name, "Band1");
  delete b;
  // A page added to the report is named the same way, after Page1.
  EXPECT_EQ(report->Pages().Add()->Name, "Page2");

  // Band and paper names are read from the message table by a base id plus an offset.
  EXPECT_EQ(frLoadStr(frRes_BandNames + btCrossFooter), "Cross footer");
  EXPECT_EQ(frGlobals().BandNames[btNone], "None");
  EXPECT_EQ(frLoadStr(frRes_PaperNames + 8), "A4");
  // The localizer is asked first; an empty answer falls back to the built-in text.
  frLocale().OnLocalize = [](int id) {
    return id == frRes_Untitled ? AnsiString("Без имени"_a) : AnsiString();
  };
  EXPECT_EQ(frLoadStr(frRes_Untitled), "Без имени"_a);
  EXPECT_EQ(frLoadStr(frRes_VirtualPrinter), "Virtual printer");
  frLocale().OnLocalize = nullptr;
  // An id with no message gives an empty string.
  EXPECT_EQ(frLoadStr(99999), "");
}

}  // namespace
