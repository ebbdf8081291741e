// TfrProgressForm: the small modal window inside which a report is prepared, printed or
// exported. RunModal shows it and, once it shows, raises OnWork: the work runs inside the
// window's event loop, updates the two labels through the report's progress steps and processes
// window messages between pages, so that the window's Cancel button is heard. Cancel sets the
// report's Terminated and closes the window with mrCancel; the work notices Terminated at its
// next check and returns. When the work returns the window closes with mrOk (unless it was
// cancelled); an exception of the work leaves the window and reaches RunModal's caller.
#pragma once

#include <exception>

#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

class TfrReport;

// The message the window posts itself to start the work once it shows.
constexpr Cardinal frWM_RunWork = 1025;

class TfrProgressForm : public TForm {
 public:
  explicit TfrProgressForm(TComponent* AOwner);

  TLabel* Label1;
  TLabel* Label2;
  TButton* Button1;

  // The report being worked on.
  TfrReport* Report() const { return FReport; }
  // The work (raised once the window is shown).
  TNotifyEvent OnWork;
  // Shows the window modally and runs the work in it; the modal result (mrOk when the work ran to
  // its end, mrCancel when it was cancelled).
  TModalResult RunModal(TfrReport* AReport);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void CancelClick();
  TfrReport* FReport = nullptr;
  std::exception_ptr FError;
};
