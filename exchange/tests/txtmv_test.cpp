#include "exchange/txtmv.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <memory>

#include "exchange/tests/ExchangeTestUtil.h"
#include "framework/base/DateTime.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/data/tests/TestDataSet.h"

namespace {

class TXTMovTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock([] { return EncodeDate(2008, 1, 31) + 0.25; });
    ds->AddField("X", ftString, 10).AddField("Y", ftInteger);
  }
  void TearDown() override { SetClock(nullptr); }

  void AddRows(std::initializer_list<std::pair<const char*, int>> rows) {
    for (const auto& [x, y] : rows) ds->AddRecord({x, y});
    ds->Open();
  }

  // Runs the template lines over the data set from its current record.
  AnsiString Run(std::initializer_list<const char*> lines) {
    TStringList list;
    for (const char* line : lines) list.Add(line);
    TStringStream out;
    mov.Execute(&list, ds.get(), &out);
    return out.DataString();
  }
  AnsiString ErrorOf(std::initializer_list<const char*> lines) {
    try {
      Run(lines);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no error";
  }

  std::unique_ptr<TTestDataSet> ds = std::make_unique<TTestDataSet>();
  TTXTMov mov;
};

TEST_F(TXTMovTest, HeaderRecordsAndFooterFromTheCurrentRecord) {
  AddRows({{"1", 10}, {"2", 20}, {"3", 30}});
  const auto tpl = {"#header", "A@[TODAY()]", "#end", "B@[X]", "#footer", "C", "#end"};
  EXPECT_EQ(Run(tpl), "A31.01.2008B1B2B3C");
  EXPECT_TRUE(ds->Eof());

  ds->First();
  ds->Next();
  EXPECT_EQ(Run(tpl), "A31.01.2008B2B3C");

  // Data blocks, comments and blank lines anywhere, "@" without "[" as text, empty holes.
  ds->First();
  EXPECT_EQ(Run({"; comment", "#data", "", "  ; inside  ", "  <r x=\"@[X]\" y=\"@[Y]\"/>@@[]@  ", "#end",
                 "#header", "mail@host", "#end"}),
            "<r x=\"1\" y=\"10\"/>@@mail@host<r x=\"2\" y=\"20\"/>@@<r x=\"3\" y=\"30\"/>@@");

  // Nothing at all for an empty data set, not even the header and the footer.
  ds->Close();
  auto empty = std::make_unique<TTestDataSet>();
  empty->AddField("X", ftString, 10);
  empty->Open();
  TStringList list;
  list.Add("#header");
  list.Add("H");
  list.Add("#end");
  TStringStream out;
  mov.Execute(&list, empty.get(), &out);
  EXPECT_EQ(out.DataString(), "");
}

TEST_F(TXTMovTest, ConditionsAndNestedConditions) {
  AddRows({{"1", 1}, {"2", 1}, {"1", 2}, {"abc", 0}});
  EXPECT_EQ(Run({"#if @[CHKL(X, '=', 1)]", "[@[Y]]", "#end", "|"}), "[1]||[2]||");
  ds->First();
  EXPECT_EQ(
      Run({"#if @[CHKL(X, '=', 1)]", "a@[Y]", "#if  @[CHKL(Y, '>', 1)]", "b", "#end", "c", "#end", "|"}),
      "a1c||a2bc||");
  ds->First();
  // Two conditions one after the other at the same level.
  EXPECT_EQ(Run({"#if @[CHKL(X, '=', 1)]", "one", "#end", "#if @[CHKL(X, '<>', 1)]", "other", "#end"}),
            "oneotheroneother");
  // A condition that is no comparison never holds.
  ds->First();
  EXPECT_EQ(Run({"#if @[X]", "never", "#end", "#if @[]", "never", "#end", "."}), "....");
}

TEST_F(TXTMovTest, VariablesComeFromFieldsThenFromTheHandler) {
  AddRows({{"a&b", 7}});
  EXPECT_EQ(Run({"@[X]|@[y]|@[FROM]|@[STRTOXML(X)]"}), "a&b|7||a&amp;b");

  mov.OnGetVariable = [](TObject* sender, const AnsiString& name, AnsiString& value) {
    EXPECT_NE(sender, nullptr);
    if (name == "FROM") value = "ОСЗН"_a;
    if (name == "Y") value = "[" + value + "]";
  };
  ds->First();
  EXPECT_EQ(Run({"@[FROM]|@[Y]|@[X]"}), "ОСЗН|[7]|a&b"_a);
}

TEST_F(TXTMovTest, TemplateErrors) {
  AddRows({{"1", 1}});
  const AnsiString syntax = "Syntax error.", eof = "Unexpected <EOF>.";
  EXPECT_EQ(ErrorOf({"#Header", "x", "#end"}), syntax);
  EXPECT_EQ(ErrorOf({"#bogus"}), syntax);
  EXPECT_EQ(ErrorOf({"a@[X"}), syntax);
  EXPECT_EQ(ErrorOf({"a@[X]b@[Y"}), syntax);
  EXPECT_EQ(ErrorOf({"#end"}), syntax);
  EXPECT_EQ(ErrorOf({"#data", "#header", "#end", "#end"}), syntax);
  EXPECT_EQ(ErrorOf({"#data", "#if @[X]", "#end", "#end"}), syntax);
  EXPECT_EQ(ErrorOf({"#if @[X]", "#data", "x", "#end", "#end"}), syntax);
  EXPECT_EQ(ErrorOf({"#if @[X]@[Y]", "x", "#end"}), syntax);
  EXPECT_EQ(ErrorOf({"#if text @[X]", "x", "#end"}), syntax);
  EXPECT_EQ(ErrorOf({"#if @[X] text", "x", "#end"}), syntax);
  EXPECT_EQ(ErrorOf({"#if", "x", "#end"}), syntax);
  EXPECT_EQ(ErrorOf({"#data", "x"}), eof);
  EXPECT_EQ(ErrorOf({"#footer"}), eof);
  EXPECT_EQ(ErrorOf({"#if @[X]", "x"}), eof);
  EXPECT_EQ(ErrorOf({"#if @[X]", "#if @[Y]", "x", "#end"}), eof);
  // #if parts nest at most 256 deep (deeper ones once exhausted the stack).
  std::vector<AnsiString> deep;
  for (int i = 0; i < 100000; ++i) deep.push_back("#if @[X]");
  TStringList lines;
  for (const AnsiString& line : deep) lines.Add(line);
  EXPECT_THROW(mov.Compile(&lines), Exception);
  lines.Clear();
  for (int i = 0; i < 256; ++i) lines.Add("#if @[CHKL(Y, '=', 1)]");
  lines.Add("deep");
  for (int i = 0; i < 256; ++i) lines.Add("#end");
  TStringStream out;
  mov.Execute(&lines, ds.get(), &out);
  EXPECT_EQ(out.DataString(), "deep");
  ds->First();
  // The expression parser's errors pass through, from compiling and from running.
  EXPECT_EQ(ErrorOf({"@[X Y]"}), "Недопустимая лексема в позиции 2"_a);
  EXPECT_EQ(ErrorOf({"@[#]"}), "Некорректный символ в позиции 0"_a);
  EXPECT_EQ(ErrorOf({"@[FOO(1)]"}), "Неизвестная функция :FOO"_a);
}

// A value that would make the document ill-formed stops the run, naming the record, the field
// and the character; tab, line feed and carriage return are written as they are.
TEST_F(TXTMovTest, ControlCharactersInValues) {
  AddRows({{"a\tb", 1}, {"c\r\nd", 2}, {"e\x01", 3}});
  mov.OnGetVariable = [](TObject*, const AnsiString& name, AnsiString& value) {
    if (name == "NUM") value = "\x1F";
  };
  try {
    Run({"<r v=\"@[STRTOXML(X)]\"/>"});
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Недопустимый символ (код 1) в поле X записи 3: такой символ нельзя выгрузить в XML."_a);
  }
  ds->First();
  EXPECT_EQ(ErrorOf({"@[NUM]"}),
            "Недопустимый символ (код 31) в поле NUM записи 1: такой символ нельзя выгрузить в XML."_a);
  ds->First();
  EXPECT_EQ(Run({"#if @[CHKL(Y, '<', 3)]", "@[X];", "#end"}), "a\tb;c\r\nd;");
}

TEST_F(TXTMovTest, FailedRunsKeepTheDataSetUsable) {
  AddRows({{"1", 1}, {"2", 2}, {"3", 3}});
  int opened = 0;
  ds->AfterOpen = [&opened](TDataSet*) { ++opened; };
  mov.OnGetVariable = [](TObject*, const AnsiString& name, AnsiString&) {
    if (name == "STOP") throw Exception("stopped");
  };
  TStringList list;
  list.Add("<@[X]>");
  list.Add("#if @[CHKL(Y, '=', 2)]");
  list.Add("@[STOP]");
  list.Add("#end");
  TStringStream out;
  EXPECT_THROW(mov.Execute(&list, ds.get(), &out), Exception);
  // What was written before the error reached the stream; the record reached stays current.
  EXPECT_EQ(out.DataString(), "<1><2>");
  EXPECT_EQ(ds->FieldByName("X")->AsString(), "2");
  EXPECT_FALSE(ds->ControlsDisabled());

  // A closed data set is opened for the run.
  ds->Close();
  mov.OnGetVariable = nullptr;
  TStringStream again;
  mov.Execute(&list, ds.get(), &again);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(again.DataString(), "<1><2><3>");
}

TEST_F(TXTMovTest, ExecuteFile) {
  AddRows({{"1", 1}, {"2", 2}});
  TTempDirectory dir;
  const AnsiString tpl = dir.File("t.xml"), out = dir.File("out.xml");
  try {
    mov.ExecuteFile(tpl, ds.get(), out);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Не найден шаблон для выгрузки в xml '"_a + tpl + "'");
  }
  EXPECT_FALSE(FileExists(out));

  WriteBytes(tpl, "#header\r\n<r>\r\n#end\r\n<i v=\"@[X]\"/>\n#footer\n</r>\n#end\n");
  WriteBytes(out, "old content that is longer");
  mov.ExecuteFile(tpl, ds.get(), out);
  EXPECT_EQ(ReadBytes(out), "<r><i v=\"1\"/><i v=\"2\"/></r>");

  // An empty run leaves an empty file.
  mov.ExecuteFile(tpl, ds.get(), out);
  EXPECT_TRUE(FileExists(out));
  EXPECT_EQ(ReadBytes(out), "");

  // A failed run removes the unfinished document.
  ds->First();
  WriteBytes(tpl, "<i v=\"@[X]\"/>\n@[CHKL(X)]\n");
  EXPECT_THROW(mov.ExecuteFile(tpl, ds.get(), out), ESyntaxError);
  EXPECT_FALSE(FileExists(out));
  WriteBytes(tpl, "#data\n");
  EXPECT_THROW(mov.ExecuteFile(tpl, ds.get(), out), Exception);
  EXPECT_FALSE(FileExists(out));
}

// The document is written beside its target: a run killed at any write leaves the earlier
// document whole under the name, and a failed one leaves nothing beside it.
TEST_F(TXTMovTest, AKilledExportLeavesNoHalfDocumentUnderItsName) {
  AddRows({{"1", 1}, {"2", 2}, {"3", 3}});
  TTempDirectory dir;
  const AnsiString tpl = dir.File("t.xml"), out = dir.File("out.xml");
  WriteBytes(tpl, "#header\r\n<r>\r\n#end\r\n<i v=\"@[X]\"/>\n#footer\n</r>\n#end\n");
  WriteBytes(out, "<r>earlier</r>");
  for (TFileOp op : {foCreate, foWrite, foFlush, foClose, foRename}) {
    SCOPED_TRACE(op);
    ds->First();
    const int code = RunInFaultyChild([&](TFaultyFileSystem& faulty) {
      TFaultyFileSystem::TFault fault;
      fault.Op = op;
      fault.PathPart = ".~";
      fault.Crash = true;
      faulty.AddFault(fault);
      mov.ExecuteFile(tpl, ds.get(), out);
    });
    EXPECT_EQ(code, TFaultyFileSystem::kCrashExitCode);
    EXPECT_EQ(ReadBytes(out), "<r>earlier</r>");
  }
  // What the kills left lies under names no one opens, and the next run removes it; the folder
  // reaches the disk after the document took its name.
  const auto listing = [&] {
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path())))
      names.insert(e.path().filename().string());
    return names;
  };
  int left = 0;
  for (const std::string& name : listing()) {
    if (name == "t.xml" || name == "out.xml") continue;
    EXPECT_EQ(name.rfind("out.xml.~", 0), 0u) << name;
    ++left;
  }
  EXPECT_GT(left, 0);
  struct TRecording : TFaultyFileSystem {
    std::vector<AnsiString> Calls;
    bool Rename(const AnsiString& from, const AnsiString& to, bool replace) override {
      Calls.push_back("rename " + to);
      return TFaultyFileSystem::Rename(from, to, replace);
    }
    bool FlushDirectory(const AnsiString& directory) override {
      Calls.push_back("flush " + directory);
      return TFaultyFileSystem::FlushDirectory(directory);
    }
  } recording;
  ds->First();
  {
    TScopedFileSystem scope(recording);
    mov.ExecuteFile(tpl, ds.get(), out);
  }
  EXPECT_EQ(listing(), (std::set<std::string>{"t.xml", "out.xml"}));
  EXPECT_EQ(recording.Calls, (std::vector<AnsiString>{"rename " + out, "flush " + ExtractFileDir(out)}));
  DeleteFile(out);
  for (TFileOp op : {foCreate, foWrite, foFlush, foRename}) {
    SCOPED_TRACE(op);
    ds->First();
    {
      TFaultyFileSystem faulty;
      TScopedFileSystem scope(faulty);
      faulty.FailOn(op, ".~");
      EXPECT_ANY_THROW(mov.ExecuteFile(tpl, ds.get(), out));
    }
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path()))) ++files;
    EXPECT_FALSE(FileExists(out));
    EXPECT_EQ(files, 1) << "only the template stays";
  }
  ds->First();
  mov.ExecuteFile(tpl, ds.get(), out);
  EXPECT_EQ(ReadBytes(out), "<r><i v=\"1\"/><i v=\"2\"/><i v=\"3\"/></r>");
}

}  // namespace
