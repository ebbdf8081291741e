// The template builder and the dumper: a template built in code reads back in the engine and
// dumps every field; frfdump prints files and reports the ones the engine refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"
#include "tools/frf/FrfBuilder.h"
#include "tools/frf/FrfDump.h"

namespace {

// Runs frfdump and returns what it printed and its exit code (-1 when it did not exit by
// itself: a crash is never taken for an exit code).
std::pair<std::string, int> RunDump(const std::string& args) {
  // popen runs BR_FRFDUMP through the shell with stderr merged into the pipe, so error and usage
  // messages come back in the same text as the dump.
  std::string out;
  FILE* p = popen((std::string(BR_FRFDUMP) + " " + args + " 2>&1").c_str(), "r");
  // If the process cannot start, the result is empty output with -1, the same code a crash gives.
  if (!p) return {out, -1};
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose waits for the child and returns its raw wait status; FromStatus splits it into how the
  // process ended and its exit code.
  const int status = pclose(p);
  const child_process::TEnd end = child_process::FromStatus(status);
  // Any ending other than a normal exit is appended to the output, so a failing expectation shows
  // how frfdump died.
  if (end.Kind != child_process::TEnd::Exited) out += "\n(frfdump " + end.Text() + ")";
  return {out, end.ExitCode()};
}

TEST(FrfTools, ABuiltTemplateReadsBackAndDumpsEveryField) {
  TTempDirectory dir;
  TfrTemplateBuilder b;
  b.Page().Margins(40, 30, 20, 10);
  b.Band(btPageHeader, 0, 40);
  b.Band(btMasterData, 60, 20, "frDBDataSet1");
  TfrMemoView& m = b.Memo(40, 60, 300, 20, "[frDBDataSet1.\"LNAME\"]");
  m.Font.SetStyle(TFontStyles{fsBold});
  b.Memo(340, 60, 100, 20, "Сумма"_a).Alignment = frtaRight;
  b.Line(40, 80, 400, 0);
  b.Variable("Total", "SUM([frDBDataSet1.\"SUMMA\"])").Alias("Reg", "frDBDataSet1");
  b.SaveToFile(dir.File("act.frf"));

  TfrReport r(nullptr);
  ASSERT_TRUE(r.LoadFromFile(dir.File("act.frf")));
  ASSERT_EQ(r.Pages().Count(), 1);
  TfrPage* page = r.Pages()[0];
  // Five objects in building order: two bands, two memos and a line. Names count per kind, so
  // object 1 is the data band "Band2", as the dump line below shows.
  ASSERT_EQ(page->ObjectCount(), 5);
  EXPECT_EQ(page->Objects(0)->Name, "Band1");
  EXPECT_EQ(page->Objects(2)->Name, "Memo1");
  EXPECT_EQ(page->Objects(3)->Name, "Memo2");
  EXPECT_EQ(page->Objects(4)->Name, "Line1");
  EXPECT_EQ(page->LeftMargin, 40);
  EXPECT_EQ(r.UseDefaultPrinter, 0);
  EXPECT_EQ(r.PrinterName, "Virtual printer");

  const AnsiString dump = frDumpFile(dir.File("act.frf"), false);
  for (const char* line :
       {"template version 24 use default printer 0 two pass 0 printer \"Virtual printer\"\n",
        "page 0 \"Page1\" report size 9 2100x2970 portrait bin 65535 margins 40 30 20 10\n",
        "  band \"Band2\" [0,60 0x20] flags 48", "    text \"[frDBDataSet1.\\\"LNAME\\\"]\"\n",
        "    font \"Arial\" 10 style 2 colour 00000000 charset 204 alignment 0 spacing 2/0\n",
        "    \"Reg\" = \"frDBDataSet1\"\n"})
    EXPECT_NE(dump.find(line), AnsiString::npos) << line << "\n" << dump;

  const auto [printed, code] = RunDump(dir.File("act.frf"));
  EXPECT_EQ(code, 0);
  // frdump prints the same dump the library call returns, only converted from 1251 to UTF-8.
  EXPECT_EQ(printed, AnsiToUtf8(dump));
  EXPECT_NE(printed.find("text \"Сумма\""), std::string::npos) << "printed as UTF-8";
}

TEST(FrfTools, PreparedReportsAndRefusedFilesDump) {
  TTempDirectory dir;
  frPrinter().DetachPrinter();  // pages on the virtual printer, whatever the machine has
  TfrReport r(nullptr);
  CurReport = &r;
  TfrPage* page = r.Pages().Add();
  r.EMFPages().Add(page);
  TfrMemoView m;
  m.Name = "Line1";
  m.Memo.Add("prepared text");
  // The memo record goes straight into the first prepared page's stream, so the .frp holds one
  // page with one object without preparing a report.
  m.WriteToPreparedPage(*r.EMFPages()[0].Stream);
  r.SavePreparedReport(dir.File("r.frp"));
  CurReport = nullptr;
  const auto [printed, code] = RunDump(dir.File("r.frp"));
  EXPECT_EQ(code, 0);
  EXPECT_NE(printed.find("prepared report version 24 compressed 0 printer \"Virtual printer\"\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("    text \"prepared text\"\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("format "), std::string::npos) << "prepared records hold no format";

  TMemoryStream junk;
  // Five bytes the engine refuses: frfdump must exit with 1 and begin with the 32-character error
  // line.
  junk.WriteBuffer("\x19junk", 5);
  junk.SaveToFile(dir.File("bad.frf"));
  const auto [refused, status] = RunDump(dir.File("bad.frf"));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(refused.substr(0, 32), "error: \"Unsupported FRF format\"\n");
  // With no file argument, frfdump takes its usage path and exits with 2.
  const auto [usage, none] = RunDump("");
  EXPECT_EQ(none, 2);
}

}  // namespace
