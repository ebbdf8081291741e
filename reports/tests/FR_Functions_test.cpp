// The standard functions, the aggregates, the report procedures and the script glue.
#include "framework/base/DateTime.h"
#include "reports/tests/FrPrepareSupport.h"

namespace {

using namespace frtest;

class Functions : public Preparation {
 protected:
  void SetUp() override {
    Preparation::SetUp();
    CurReport = report;
    report->Pages().Add();
  }
  Variant Calc(const AnsiString& s) { return report->Calc(s); }
};

// POS counts from 1, so 'b' in 'abc' gives 2, and a text that is not found gives 0.
TEST_F(Functions, TextsNumbersAndDates) {
  EXPECT_EQ(Calc("POS('b', 'abc')").ToInt(), 2);
  EXPECT_EQ(Calc("POS('x', 'abc')").ToInt(), 0);
  EXPECT_EQ(Calc("NAMECASE('iVAN')").ToString(), "Ivan");
  EXPECT_EQ(Calc("NAMECASE('')").ToString(), "");
  EXPECT_EQ(Calc("NAMECASE('" + "пЕТР"_a + "')").ToString(), "Петр"_a) << "by the program's code page";
  EXPECT_EQ(Calc("UPPERCASE('ab') + LOWERCASE('CD')").ToString(), "ABcd");
  EXPECT_EQ(Calc("LENGTH('abcd')").ToInt(), 4);
  // S is set as a report variable, so TRIM gets a value read from frVariables with a tab, a blank,
  // CR and LF around it.
  frVariables().SetValue("S", "\t abc \r\n");
  EXPECT_EQ(Calc("TRIM(S)").ToString(), "abc") << "blanks and control characters";
  // Of two equal arguments MAXNUM returns the second; 2.0 is a double, so a VarType of varDouble
  // shows which argument was returned.
  const Variant second = Calc("MAXNUM(2, 2.0)");
  EXPECT_EQ(second.VarType(), varDouble) << "of two equal values the second";
  EXPECT_EQ(Calc("MAXNUM(3, 2)").ToInt(), 3);
  EXPECT_EQ(Calc("MINNUM(1, 3)").ToInt(), 1);
  EXPECT_EQ(Calc("MINNUM(5, 3)").ToInt(), 3);
  // The expected text comes from the same FormatFloat call, so the check does not rest on the
  // decimal separator in use.
  EXPECT_EQ(Calc("FORMATFLOAT('0.00', 3.14159)").ToString(), FormatFloat("0.00", 3.14159));
  // D holds a date Variant, and DAYOF, MONTHOF and YEAROF split it into 17, 5 and 2024.
  frVariables().SetValue("D", Variant::FromDate(EncodeDate(2024, 5, 17)));
  EXPECT_EQ(Calc("DAYOF(D)").ToInt(), 17);
  EXPECT_EQ(Calc("MONTHOF(D)").ToInt(), 5);
  EXPECT_EQ(Calc("YEAROF(D)").ToInt(), 2024);
  EXPECT_EQ(Calc("FORMATDATETIME('yyyy-mm-dd', D)").ToString(), "2024-05-17");
  // Each '0' of the mask takes the next character of the text, so '123456' fills '000-000' as
  // '123-456'.
  EXPECT_EQ(Calc("FORMATTEXT('000-000', '123456')").ToString(), "123-456");
  EXPECT_THROW(Calc("DAYOF('no date')"), std::exception) << "a conversion error reaches the caller";
}

// Answers queued on boxes are used in order: the cancel makes the first INPUT return its default
// "03", and the second INPUT gets "07".
TEST_F(Functions, BoxesAskThePerson) {
  // The framework's input box: empty caption, cancel gives the default.
  boxes.CancelInput();
  boxes.AnswerInput("07");
  // The default is an expression: '0' + '3' is evaluated before the box is shown, and the recorded
  // Value shows "03".
  EXPECT_EQ(Calc("INPUT('Month', '0' + '3')").ToString(), "03");
  EXPECT_EQ(Calc("INPUT('Month', '03')").ToString(), "07");
  ASSERT_EQ(boxes.Calls().size(), 2u);
  EXPECT_TRUE(boxes.Calls()[0].IsInput);
  EXPECT_EQ(boxes.Calls()[0].Caption, "");
  EXPECT_EQ(boxes.Calls()[0].Text, "Month");
  EXPECT_EQ(boxes.Calls()[0].Value, "03");
  // Clear empties the record, so the MESSAGEBOX check below counts from zero.
  boxes.Clear();

  // Or the box put in its place.
  std::vector<AnsiString> asked;
  // The replacement receives the caption, the prompt and the evaluated default; returning the
  // default acts as a cancel.
  frSetInputBox([&](const AnsiString& caption, const AnsiString& prompt, const AnsiString& def) {
    asked.push_back(caption + "|" + prompt + "|" + def);
    return def;  // cancelled
  });
  EXPECT_EQ(Calc("INPUT('Month', '0' + '3')").ToString(), "03");
  EXPECT_EQ(asked, std::vector<AnsiString>{"|Month|03"}) << "an empty caption, the texts evaluated";
  frSetInputBox([](const AnsiString&, const AnsiString&, const AnsiString&) { return AnsiString("12"); });
  EXPECT_EQ(Calc("INPUT('Month', '03')").ToString(), "12");

  // Answer(IDNO) decides what the box returns, and the script constant mb_YesNo reaches the box as
  // MB_YESNO.
  boxes.Answer(IDNO);
  EXPECT_EQ(Calc("MESSAGEBOX('Go on?', 'Question', mb_YesNo)").ToInt(), IDNO);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Text, "Go on?");
  EXPECT_EQ(boxes.Calls()[0].Caption, "Question");
  EXPECT_EQ(boxes.Calls()[0].Flags, static_cast<unsigned>(MB_YESNO));
}

TEST_F(Functions, ProceduresArraysAndAssignments) {
  TfrInterpretator& in = frInterpretator();
  TStringList src, code, errors;
  // INC twice on an unset N gives 2, and DEC on an unset M gives -1; array elements are kept as
  // variables named Arr_<array>_<index>.
  src.SetText(
      "begin\r\n"
      "  INC(N); INC(N); DEC(M);\r\n"
      "  A[1] := 'one'; A['x'] := 2 + 3;\r\n"
      "  Got := GETARRAY(A, 1); Twice := GETARRAY(A, 'x') * 2;\r\n"
      "  Memo1.Memo := 'set'; Visible := False\r\n"
      "end");
  // The run only makes sense when the compile succeeded, so errors must be empty before DoScript.
  in.PrepareScript(src, code, errors);
  ASSERT_EQ(errors.Count(), 0) << errors.Text();
  // Memo1 must be on the page before the run so that 'Memo1.Memo' finds it, and CurView makes the
  // bare Visible refer to this memo.
  auto* memo = new TfrMemoView;
  memo->Name = "Memo1";
  report->Pages()[0]->Add(memo);
  CurView = memo;
  in.DoScript(code);
  EXPECT_EQ(frVariables().Value("N").ToInt(), 2);
  EXPECT_EQ(frVariables().Value("M").ToInt(), -1);
  EXPECT_EQ(frVariables().Value("Arr_A_1").ToString(), "one");
  EXPECT_EQ(frVariables().Value("Arr_A_x").ToInt(), 5);
  EXPECT_EQ(frVariables().Value("Got").ToString(), "one");
  EXPECT_EQ(frVariables().Value("Twice").ToInt(), 10);
  EXPECT_EQ(memo->Memo.Text(), "set\r\n");
  EXPECT_FALSE(memo->IsVisible()) << "a name without a point: the current view's property";
  // Visible was set on the view, so no variable of that name was created.
  EXPECT_EQ(frVariables().IndexOf("Visible"), -1);

  // A dictionary variable takes an assigned value, and keeps a text as a text.
  report->Dictionary().Variables.SetValue("Dict", "1 + 1");
  src.SetText("Dict := 'a b'");
  in.PrepareScript(src, code, errors);
  in.DoScript(code);
  EXPECT_EQ(Calc("Dict").ToString(), "a b");
  src.SetText("Dict := 7");
  in.PrepareScript(src, code, errors);
  in.DoScript(code);
  EXPECT_EQ(Calc("Dict").ToInt(), 7);
}

class Aggregates : public Preparation {};

// Rows 1, 2, 3 and 6 give a sum of 12, a count of 4, an average of 3, a minimum of 1 and a maximum
// of 6.
TEST_F(Aggregates, TotalsOfAMasterFooterAndTheSummary) {
  Rows({1, 2, 3, 6});
  DataBand();
  b.Band(btMasterFooter, 140, 20).Name = "MF";
  b.Memo(18, 140, 300, 20, "[SUM([frDBRows.\"N\"])] [COUNT(Data)] [AVG([frDBRows.\"N\"])]").Name = "F";
  b.Band(btReportSummary, 200, 20).Name = "RS";
  b.Memo(18, 200, 300, 20, "[MIN([frDBRows.\"N\"], Data)] [MAX([frDBRows.\"N\"], Data)]").Name = "S";
  b.Band(btPageHeader, 0, 20).Name = "PH";
  // The page header prints before any record of the data band, so its SUM is 0.
  b.Memo(18, 0, 300, 20, "[SUM([frDBRows.\"N\"])]").Name = "H";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Texts(0, "F"), std::vector<AnsiString>{"12 4 3"});
  EXPECT_EQ(Texts(0, "S"), std::vector<AnsiString>{"1 6"});
  EXPECT_EQ(Texts(0, "H"), std::vector<AnsiString>{"0"}) << "a page header counts no data band";
}

// Rows -3 and -1 give a minimum of -3, a maximum of -1, an average of -2 and a sum of -4.
TEST_F(Aggregates, NegativeValuesAndNoRecords) {
  TTestDataSet& t = Rows({-3, -1});
  DataBand();
  b.Band(btReportSummary, 200, 20).Name = "RS";
  b.Memo(18, 200, 300, 20,
         "[MIN([frDBRows.\"N\"])]/[MAX([frDBRows.\"N\"])]/[AVG([frDBRows.\"N\"])]/[SUM([frDBRows.\"N\"])]")
      .Name = "S";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Texts(0, "S"), std::vector<AnsiString>{"-3/-1/-2/-4"});
  // All records are deleted and the report is prepared again: SUM prints 0, while MIN, MAX and AVG
  // print nothing.
  while (t.StoredCount() > 0) {
    t.First();
    t.Delete();
  }
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(Texts(0, "S"), std::vector<AnsiString>{"///0"}) << "no record: MIN, MAX and AVG print empty";
}

// The data band is hidden; COUNT(Data, 1) still counts its 2 records and SUM(..., Data, 1) adds 5
// + 7 = 12, while COUNT(Data) gives 0 and AVG prints empty.
TEST_F(Aggregates, AnInvisibleBandIsCountedOnlyWithTheOption) {
  Rows({5, 7});
  TfrBandView& data = DataBand();
  data.Visible = 0;
  b.Memo(18, 100, 100, 20, "[frDBRows.\"N\"]").Name = "N";
  b.Band(btReportSummary, 200, 20).Name = "RS";
  b.Memo(18, 200, 300, 20,
         "[COUNT(Data, 1)] [COUNT(Data)] [SUM([frDBRows.\"N\"], Data, 1)] [AVG([frDBRows.\"N\"])]")
      .Name = "S";
  ASSERT_TRUE(Prepare());
  // The N memo sits on the hidden band, so it prints nothing.
  EXPECT_TRUE(Named(0, "N").empty());
  EXPECT_EQ(Texts(0, "S"), std::vector<AnsiString>{"2 0 12 "});
}

TEST_F(Aggregates, ADetailFooterWithoutBandNameSumsItsDetails) {
  TTestDataSet& m = Table("Master", {{"ID", ftInteger}});
  TTestDataSet& d = Table("Detail", {{"ID", ftInteger}, {"V", ftInteger}});
  m.AddRecord({1});
  m.AddRecord({2});
  d.AddRecord({1, 10});
  d.AddRecord({1, 20});
  d.AddRecord({2, 5});
  // OnFirst moves Detail to its first record with the master's ID, and OnCheckEOF ends the run
  // when the ID differs, so master 1 gets 10 and 20 and master 2 gets 5.
  Source("Detail")->OnFirst = [&](TObject*) {
    d.First();
    while (!d.Eof() && d.FieldByName("ID")->AsInteger() != m.FieldByName("ID")->AsInteger()) d.Next();
  };
  Source("Detail")->OnCheckEOF = [&](TObject*, bool& eof) {
    eof = d.Eof() || d.FieldByName("ID")->AsInteger() != m.FieldByName("ID")->AsInteger();
  };
  b.Band(btMasterData, 60, 20, "frDBMaster").Name = "M";
  b.Band(btDetailData, 100, 20, "frDBDetail").Name = "D";
  b.Band(btDetailFooter, 140, 20).Name = "DF";
  b.Memo(18, 140, 200, 20, "[SUM([frDBDetail.\"V\"])] [COUNT(D)]").Name = "DFText";
  b.Band(btMasterFooter, 180, 20).Name = "MF";
  b.Memo(18, 180, 200, 20, "[COUNT(M)]").Name = "MFText";
  ASSERT_TRUE(Prepare());
  // A SUM with no band name in the detail footer adds that footer's details: 30 over 2 records for
  // master 1, then 5 over 1 for master 2.
  EXPECT_EQ(Texts(0, "DFText"), (std::vector<AnsiString>{"30 2", "5 1"}));
  EXPECT_EQ(Texts(0, "MFText"), std::vector<AnsiString>{"2"});
}

// An aggregate also works inside a dictionary variable and a band script: Total is 2 + 4 = 6, and
// Twice is the maximum 4 times 2 = 8.
TEST_F(Aggregates, ScriptsAndVariablesNameAggregatesToo) {
  Rows({2, 4});
  b.Variable("Total", "SUM([frDBRows.\"N\"])");
  DataBand();
  TfrBandView& summary = b.Band(btReportSummary, 200, 20);
  summary.Name = "RS";
  summary.Script.Add("Twice := MAX([frDBRows.\"N\"]) * 2");
  b.Memo(18, 200, 300, 20, "[Total] [Twice]").Name = "S";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Texts(0, "S"), std::vector<AnsiString>{"6 8"});
}

}  // namespace
