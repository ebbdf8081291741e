// TAboutBox: the program's internal name and version, a word on the program, and the address
// of its makers' site. Created anew for every showing; frees itself when closed.
#pragma once

#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

class TAboutBox : public TForm {
 public:
  explicit TAboutBox(TComponent* AOwner);

  TBevel* bvPicture;
  TImage* imgPicture;  // 90 x 90
  TLabel* InternalName;
  TLabel* lbVersion;  // "Версия:"
  TLabel* Version;
  TMemo* mmText;
  TLabel* lbFamily;
  TLabel* www;
  TBevel* bvLine;
  TButton* btOk;

  // The version, the internal name, and the width: the larger of 360 and the labels' right
  // edges.
  void FormCreate();
  // Opens "http://" + the address in the desktop's browser.
  void wwwClick(TObject* Sender);

 protected:
  void DoClose(TCloseAction& Action) override;
};
