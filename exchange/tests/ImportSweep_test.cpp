// An XML import of three records into a shared maternity register with a failure at every file
// call it makes (once, a write refused outright, or every call of that kind from there on) and
// a kill before every call or in the middle of a write. Afterwards the register opens as it is;
// the live records are the document's first ones, as many as the import acknowledged (after a
// kill, perhaps one more: a record stored before the kill cut its post short), none of them
// twice; and the program, dbfread and dbfdump show the same records, also after the next record
// is added.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "exchange/UImp.h"
#include "exchange/tests/ExchangeTestUtil.h"
#include "exchange/tests/MaternityRegister.h"
#include "framework/base/Text.h"
#include "framework/base/tests/SweepPlan.h"
#include "storage/tests/PeerWitness.h"

namespace {

const std::vector<std::string> kNames = {"АННА"_a, "БОРИС"_a, "ВЕРА"_a};

AnsiString Document() {
  AnsiString doc =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<?MBENEFIT from=\"x\"?>\r\n"
      "<MATERNITY_BENEFIT>";
  for (std::size_t i = 0; i < kNames.size(); ++i)
    doc += "<BENEFIT" + std::to_string(i + 1) + " LNAME=\"" + kNames[i] + "\" SUM=\"1500,50\"/>";
  return doc + "</MATERNITY_BENEFIT>";
}

// The register's live records (LNAME), in file order.
std::vector<std::string> Shown(const AnsiString& path) {
  TMaternityRegister reg(path, false);
  std::vector<std::string> names;
  for (const auto& row : reg.Rows()) names.push_back(row[0]);
  return names;
}

std::vector<std::string> FirstNames(int count) {
  return std::vector<std::string>(kNames.begin(), kNames.begin() + std::min<int>(count, int(kNames.size())));
}

// Imports the document into the register opened shared, as the register windows open it; the
// number of records acknowledged (returned, or named by the message of the failure).
int Import(const AnsiString& path, const AnsiString& xml, const std::function<void()>& afterPost = {}) {
  try {
    TMaternityRegister reg(path, false);
    reg.T->Close();
    reg.T->SetExclusive(false);
    reg.T->Open();
    if (afterPost) reg.T->AfterPost = [&](TDataSet*) { afterPost(); };
    TImpXml imp(xml);
    return imp.Import(reg.T);
  } catch (const Exception& e) {
    const auto at = e.Message().find("Добавлено записей до ошибки: "_a);
    return at == AnsiString::npos ? 0 : StrToIntDef(e.Message().substr(e.Message().rfind(' ') + 1), -1);
  }
}

class ImportSweep : private sweep_plan::TFilesInMemory, public ::testing::Test {
 protected:
  void Reset() {
    if (Empty.empty()) {
      TMaternityRegister reg(Path);
      reg.T->Close();
      Empty = ReadBytes(Path);
    }
    DeleteFile(Log);
    ASSERT_TRUE(ReplaceFileContents(Path, Empty));
  }

  // The program and the peers agree now and after the next record is added, which no record the
  // import left behind may hide.
  void ExpectReadersAgree(const std::vector<std::string>& shown, const std::string& where) {
    Witness.Expect(Path, shown, where);
    {
      TMaternityRegister reg(Path, false);
      reg.T->Close();
      reg.T->SetExclusive(false);
      reg.T->Open();
      reg.T->Append();
      reg.F("LNAME")->SetAsString("ОМЕГА"_a);
      reg.F("RTYPE")->SetAsInteger(2);
      reg.T->Post();
    }
    std::vector<std::string> next = shown;
    next.push_back("ОМЕГА"_a);
    EXPECT_EQ(Shown(Path), next) << where;
    Witness.Expect(Path, next, where + ", after the next record");
  }

  TTempDirectory Dir;
  TTempDirectory PeerDir{"peers"};
  AnsiString Path = Dir.File("MBENF08010.dbf");
  AnsiString Xml = Dir.File("MBENF08011.xml");
  AnsiString Log = Dir.File("acknowledged");
  AnsiString Empty;
  peer_witness::TPeerWitness Witness{PeerDir.Path(), {"LNAME"}};
};

TEST_F(ImportSweep, AFailureOrAKillAtAnyCallLeavesWhatWasAcknowledgedAndAllReadersAgree) {
  WriteBytes(Xml, Document());
  Reset();
  std::vector<int> calls;
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    std::vector<int> before;
    for (int k = 0; k < kFileOpCount; ++k) before.push_back(faulty.Calls(TFileOp(k)));
    ASSERT_EQ(Import(Path, Xml), 3);
    for (int k = 0; k < kFileOpCount; ++k) calls.push_back(faulty.Calls(TFileOp(k)) - before[std::size_t(k)]);
  }
  ASSERT_EQ(Shown(Path), kNames);
  int failures = 0, kills = 0;
  for (int k = 0; k < kFileOpCount; ++k)
    for (int n = 0; n < calls[std::size_t(k)]; ++n)
      for (int mode = 0; mode < 6 && sweep_plan::Visits(n, calls[std::size_t(k)]); ++mode) {
        // 0: the call fails once; 1: it and every later one of its kind; 2: a write refused
        // outright; 3: it and every later write refused outright; 4: a kill before the call;
        // 5: a write cut off half way by the end.
        const TFileOp op = TFileOp(k);
        if ((mode == 2 || mode == 3 || mode == 5) && op != foWrite) continue;
        if (mode < 4 && op == foClose) continue;  // a close cannot fail
        const std::string where =
            "kind " + std::to_string(k) + " call " + std::to_string(n) + " mode " + std::to_string(mode);
        SCOPED_TRACE(where);
        Reset();
        TFaultyFileSystem::TFault fault;
        fault.Op = op;
        fault.Skip = n;
        fault.Times = mode == 1 || mode == 3 ? -1 : 1;
        fault.PartialWrite = mode == 0 || mode == 1 || mode == 5;
        fault.Crash = mode >= 4;
        int acknowledged = 0;
        if (!fault.Crash) {
          ++failures;
          TFaultyFileSystem faulty;
          TScopedFileSystem scope(faulty);
          faulty.AddFault(fault);
          acknowledged = Import(Path, Xml);
        } else {
          ++kills;
          const std::string log = AnsiToUtf8(Log);
          const int code = RunInFaultyChild([&](TFaultyFileSystem& faulty) {
            faulty.AddFault(fault);
            Import(Path, Xml, [&] {
              const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
              if (fd < 0 || write(fd, "+", 1) != 1) _exit(3);
              close(fd);
            });
          });
          ASSERT_EQ(code, TFaultyFileSystem::kCrashExitCode);
          acknowledged = FileExists(Log) ? int(FileSizeByName(Log)) : 0;
        }
        const std::vector<std::string> shown = Shown(Path);
        const bool prefix =
            shown == FirstNames(acknowledged) || (fault.Crash && shown == FirstNames(acknowledged + 1));
        EXPECT_TRUE(prefix) << shown.size() << " records live, " << acknowledged << " acknowledged";
        ExpectReadersAgree(shown, where);
      }
  const std::size_t files = Witness.Pending();
  const int disagreed = Witness.Check();
  std::printf("[ import ] %d failures and %d kills; dbfread and dbfdump disagreed on %d of %zu files\n",
              failures, kills, disagreed, files);
  // The import opens and reads the document, and appends three records: each written with the
  // header's new count, under a lock taken and given back: 88 calls to end the process before,
  // 170 points to fail.
  sweep_plan::ExpectRan(kills, 88, "a kill in the import");
  sweep_plan::ExpectRan(failures, 170, "a failure in the import");
}

}  // namespace
