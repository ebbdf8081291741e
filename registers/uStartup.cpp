#include "registers/uStartup.h"

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Termination.h"
#include "grid/PrnDbgeh.h"
#include "registers/uCustFrame.h"
#include "registers/uExPage.h"
#include "registers/udlgPrn.h"
#include "registers/udlgctrl.h"
#include "registers/ufrmt1.h"
#include "registers/ufrmt2.h"
#include "registers/ufrmt3.h"
#include "registers/ufrmt4.h"
#include "registers/uDM.h"
#include "registers/uInspect.h"
#include "registers/uLstFrame.h"
#include "registers/uMain.h"
#include "registers/uNewDlg.h"
#include "registers/uWaitWindow.h"
#include "reports/FR_Intf.h"

void RegisterRegisterWindows() {
  // Explicit, in kind order: classes that registered themselves from a static library would be
  // dropped by the linker.
  RegisterFrameClass(FrameClassOf<TFrmT1>());
  RegisterFrameClass(FrameClassOf<TfrmT2>());
  RegisterFrameClass(FrameClassOf<TFrmT3>());
  RegisterFrameClass(FrameClassOf<TFrmT4>());
}

void InstallComponentFinder() {
  frSetGlobalComponentFinder([](std::string_view name) -> TComponent* {
    if (name.empty()) return nullptr;
    if (TComponent* c = Application->FindComponent(name)) return c;
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (SameText(Screen->Forms(i)->Name(), name)) return Screen->Forms(i);
    return nullptr;
  });
}

namespace {
// What showed the waits before the program's wait window (given back at the program's end).
waits::TWaitHook& WaitHookBefore() {
  static waits::TWaitHook before;
  return before;
}
}  // namespace

int StartProgram() {
  ForceProgramFormats();
  RegisterRegisterWindows();
  RegisterExTabSheetClass();
  Application->Initialize();
  Application->SetTitle(kProgramTitle);
  InstallComponentFinder();
  // A wait of the file service that lasts (a lock another workstation holds, a network folder that
  // does not answer for a few seconds) shows in a window, the program's windows painted meanwhile.
  WaitHookBefore() = InstallWaitWindow();
  // The grid's print support (printer object, preview cursors, page macros) lives as long as
  // the program.
  PrintSupportEhStartUp();
  try {
    Application->CreateForm(DM);
  } catch (const EHalt& halt) {
    PrintSupportEhShutDown();
    return halt.ExitCode;
  }
  Application->CreateForm(fmMain);
  Application->CreateForm(DlgParam);
  Application->CreateForm(fmDlgCtrl);
  Application->CreateForm(NewDlg);
  Application->CreateForm(fmInspect);
  // A log-out or a shutdown (SIGTERM) ends the program as closing it does, without questions:
  // the files it holds (the marks and locks other workstations see on a network folder) let go.
  SetTerminationHandler([] {
    if (fmMain) fmMain->EndOnRequest();
  });
  return kProgramStarted;
}

void EndProgram() {
  SetTerminationHandler(nullptr);
  // The wait window goes before the windows and the application it shows over.
  UninstallWaitWindow(std::move(WaitHookBefore()));
  delete fmDlgCtrl;
  fmDlgCtrl = nullptr;
  delete DlgParam;
  DlgParam = nullptr;
  delete fmInspect;
  fmInspect = nullptr;
  delete NewDlg;
  NewDlg = nullptr;
  delete fmMain;
  fmMain = nullptr;
  delete DM;
  DM = nullptr;
  PrintSupportEhShutDown();
}

int RunProgram(int argc, const char* const* argv) {
  SetCommandLine(argc, argv);
  int code = StartProgram();
  if (code == kProgramStarted) {
    Application->Run();
    code = 0;
    PrintSupportEhShutDown();
  }
  frSetGlobalComponentFinder(nullptr);
  DoneApplication();
  return code;
}
