/*
 * Builds the progress window in code: two centred labels and a Cancel button whose click marks the
 * report terminated and closes the window with mrCancel. RunModal posts frWM_RunWork before
 * ShowModal, so Dispatch runs OnWork from inside the modal loop. Dispatch keeps any exception of
 * the work in FError, and RunModal rethrows it once the loop has ended.
 */
#include "reports/FR_progr.h"

#include "framework/ui/WinApi.h"
#include "reports/FR_Locale.h"
#include "reports/FR_Report.h"

TfrProgressForm::TfrProgressForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("frProgressForm");
  SetBorderStyle(bsDialog);
  SetBorderIcons({});
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(306, 96);
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetAutoSize(false);
  Label1->SetAlignment(taCenter);
  Label1->SetBounds(8, 12, 290, 16);
  Label2 = new TLabel(this);
  Label2->SetName("Label2");
  Label2->SetParent(this);
  Label2->SetAutoSize(false);
  Label2->SetAlignment(taCenter);
  Label2->SetBounds(8, 32, 290, 16);
  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(115, 60, 75, 25);
  Button1->SetCancel(true);
  Button1->OnClick = [this](TObject*) { CancelClick(); };
}

TModalResult TfrProgressForm::RunModal(TfrReport* AReport) {
  Button1->SetCaption(frLoadStr(frRes_Cancel));
  FReport = AReport;
  FError = nullptr;
  Label2->SetCaption("");
  // The handle must exist before the message can be posted. The message then waits in the queue
  // until ShowModal starts pumping.
  HandleNeeded();
  PostMessage(Handle(), frWM_RunWork, 0, 0);
  const TModalResult result = ShowModal();
  if (FError) {
    std::exception_ptr error = FError;
    FError = nullptr;
    std::rethrow_exception(error);
  }
  return result;
}

void TfrProgressForm::CancelClick() {
  if (FReport) FReport->Terminated = true;
  SetModalResult(mrCancel);
}

void TfrProgressForm::Dispatch(TMessage& Message) {
  if (Message.Msg == frWM_RunWork) {
    try {
      if (OnWork) OnWork(this);
    } catch (...) {
      FError = std::current_exception();
    }
    // A result already set by Cancel is kept; otherwise the window closes with mrAbort after an
    // exception and mrOk after a normal return.
    if (ModalResult() == mrNone) SetModalResult(FError ? mrAbort : mrOk);
    return;
  }
  TForm::Dispatch(Message);
}
