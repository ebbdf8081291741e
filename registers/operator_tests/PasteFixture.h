// What the paste scenarios share: another program holding the desktop's clipboard or selection,
// and the card's boxes emptied by the operator before a paste.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"

namespace op_test {

// Another program holding the desktop's clipboard ("CLIPBOARD") or selection ("PRIMARY") with a
// text while this lives, as after its user copied or selected the text.
class TOtherProgramsSelection {
 public:
  TOtherProgramsSelection(const char* selection, const std::string& utf8, const AnsiString& dir) {
    const std::string base = U(dir) + "/" + selection;
    std::ofstream(base + ".txt", std::ios::binary) << utf8;
    const std::string log = base + ".log";
    FPid = child_process::Spawn({BR_XSELECTION_OWNER, selection, base + ".txt"}, log);
    // Held once the program says so (or ended, having said why).
    const auto end = Clock::now() + WaitDeadline();
    while (FPid > 0 && Clock::now() < end) {
      std::ifstream in(log);
      const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (said.find("ready") != std::string::npos) {
        FReady = true;
        break;
      }
      if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
        ADD_FAILURE() << "the selection's owner ended: " << said;
        FPid = -1;
        break;
      }
      xinput::Sleep(20);
    }
  }
  ~TOtherProgramsSelection() {
    if (FPid <= 0) return;
    child_process::Kill(FPid, SIGTERM);
  }
  TOtherProgramsSelection(const TOtherProgramsSelection&) = delete;
  TOtherProgramsSelection& operator=(const TOtherProgramsSelection&) = delete;
  bool Ready() const { return FReady; }

 private:
  pid_t FPid = -1;
  bool FReady = false;
};

class PasteTest : public OperatorTest {
 protected:
  // The card of the list's current row, opened by a double click on it.
  void OpenCard(TCustFrame* w) {
    const TRect row = Ui<TRect>([&] { return w->grdMain->CellRect(2, w->grdMain->Row()); });
    DoubleClick(w->grdMain, (row.Left + row.Right) / 2, (row.Top + row.Bottom) / 2);
    WaitUntil([&] { return w->eFNAME->Showing(); }, "the card");
  }
  // A click into the box, its text selected whole and deleted.
  void ClickAndClear(TWinControl* box) {
    Click(box);
    WaitUntil([&] { return box->Focused(); }, "the click left the focus elsewhere");
    Key("ctrl+a");
    Key("Delete");
  }
  // Waits for a box to show `expected` (see AwaitText).
  void AwaitShown(TCustomEdit* box, const std::string& expected, const std::string& what = "",
                  const TCallPlace where = TCallPlace::Current()) {
    AwaitText([&] { return box->Text(); }, expected, what, where);
  }
  // The first row's field as the file holds it, read by a table of its own beside the program's.
  static AnsiString Stored(const AnsiString& file, const char* field) {
    TmDbfTable t(nullptr);
    t.SetExclusive(false);
    t.SetTableName(file);
    t.Open();
    t.First();
    const AnsiString v = t.FieldByName(field)->AsString();
    t.Close();
    return v;
  }
};

}  // namespace op_test
