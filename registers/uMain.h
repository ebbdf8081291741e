// TfmMain: the program's main window. It carries the menu, the tool bar, the one action list,
// the page control PgsMain with one page per register kind, and the recent-files list.
//
// It holds no register logic of its own: each numbered action is handed to the register window
// docked on the active page. The window decides which actions are enabled (at idle time, from
// the state of that register window), which page is active and which register window is docked
// where, and it creates and opens register files:
//   - page k (1 to 4) belongs to register kind k: 1 the allowance up to 1.5 years, 2 to 4 the
//     three maternity registers, which always show the same file together;
//   - a register window is created the first time its kind is asked for, owned by the main
//     window, and docked, undocked and docked again but not destroyed before the end;
//   - the recent-files list names the register files that are not on screen.
#pragma once

#include <array>

#include "framework/ui/ActnList.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Menus.h"
#include "registers/uExPage.h"
#include "registers/uLstFrame.h"
#include "registers/uMRUList.h"

namespace dbf {
class TRemaking;
}

class TCustFrame;

// The program's display name: the application's title, the caption of its message boxes and the
// first part of the main window's caption.
extern const AnsiString kProgramTitle;

// ---- Enable rules of the actions -------------------------------------------------------------------
// What the main window knows of the register window on the active page.
struct TFrameSnapshot {
  bool HasFrame = false;
  bool GridShown = false;  // else the card page
  bool Open = false;       // its table is open
  bool Editing = false;    // its table is in edit or insert state
  bool Empty = true;       // its table is closed or holds no rows
};

enum class TMainAction {
  Exit, New, Open, Close, Ins, Del, Card, Print, Post, Cancel, Export, Refresh, Cfg, About,
  Pack, Help, Hist, Mru, Print2, InsCopy, InsFromFile, LogCtrl
};

// Whether the action is enabled in that state.
bool MainActionEnabled(TMainAction action, const TFrameSnapshot& s);

// ---- The recent-files menu --------------------------------------------------------------------------
// The recent-files list shown at the end of a menu: after the menu's own items (BaseCount of
// them) a separator and one item per file, "1 <file>", "2 <file>", ..., each running Action.
class TMainMRUList : public TMenuMRUList {
 public:
  explicit TMainMRUList(TComponent* AOwner) : TMenuMRUList(AOwner) {}
  ~TMainMRUList() override;
  TMenuItem* RecentMenu() const { return FRecentMenu; }
  // Records the menu's item count as BaseCount.
  void SetRecentMenu(TMenuItem* value);
  TBasicAction* Action() const { return FAction; }
  void SetAction(TBasicAction* value);
  int BaseCount() const { return FBaseCount; }
  // The file behind the menu item that fired the action; "Sender for <name> must be Tmenuitem"
  // when the sender is no menu item.
  AnsiString FileOfItem(TComponent* Sender) const;

 protected:
  void RebuildMenu() override;

 private:
  TMenuItem* FRecentMenu = nullptr;
  TBasicAction* FAction = nullptr;
  int FBaseCount = 0;
};

// ---- The main window --------------------------------------------------------------------------------
class TfmMain : public TForm {
 public:
  explicit TfmMain(TComponent* AOwner);
  ~TfmMain() override;

  // ---- Components -----------------------------------------------------------------------------------
  TToolBar* ToolBar1;
  TExPageControl* PgsMain;
  std::array<TExTabSheet*, 4> Pages{};  // ts1 .. ts4
  TMainMenu* MainMenu;
  TMenuItem* mnFile;  // "&Файл", followed by the recent files
  TActionList* AcList;
  TAction *acExit, *acNew, *acOpen, *acClose, *acIns, *acDel, *acCard, *acPrint, *acPost, *acCancel, *acExport,
      *acRefresh, *acCfg, *acAbout, *acPack, *acHelp, *acHist, *acMru, *acPrint2, *acInsCopy, *acInsFromFile,
      *acLogCtrl;
  TToolButton* tbnCard;
  TOpenDialog* ODlg;
  TMainMRUList* MMRUList;
  TPopupMenu* mnPrint;
  TPopupMenu* mnIns;

  // ---- Pages and register windows -----------------------------------------------------------------
  // The register window on the active page, or nullptr.
  TCustFrame* CurrentFrame() const;
  // The register window on page 1..4, or nullptr.
  TCustFrame* PageFrame(int page) const;
  // The number (1..4) of the active page, 0 when none is active.
  int ActivePageNumber() const;
  // The register window of exactly that class, created (owned by the main window) when there is
  // none yet.
  TCustFrame* GetFrameOfClass(TFrameClass frameClass);
  // Makes page `number` active and docks the window of that register kind into it. "Не найден
  // TCustFrame с ID=%d" when no class serves the kind (the active page then stays as it was).
  void SelectFrame(int number);
  // Docks the window into the active page (nullptr: undocks the page's window); the page's tab
  // shows while it holds a window, and PgsMain while a page is active.
  void SetPageFrame(TCustFrame* frame);
  // The main window's minimum size: room, round every docked window, for the minimum size that
  // window asked for (its card); a main window smaller than that is enlarged.
  void FitDockedFrames();
  // The caption: the title, "-" and the full path of the active page's register, or the title.
  void UpdateCaption();
  // The snapshot the enable rules read.
  TFrameSnapshot Snapshot() const;

  // ---- Files ----------------------------------------------------------------------------------------
  // Opens a register file (from the open dialog or the recent-files menu) on the pages of its
  // kind; a maternity file on pages 2 to 4, page 2 active.
  void OpenRegisterFile(const AnsiString& Name);
  // Closes the register table of every window that shows the same file (the same file however
  // its path is spelled); the windows stay docked.
  void CloseFilesOf(const AnsiString& Name);

  // ---- Action handlers ---------------------------------------------------------------------------
  // Every numbered action: the action's Tag names the operation of the active page's window.
  void aceActExecute(TObject* Sender);
  void acNewExecute(TObject* Sender);
  void acOpenExecute(TObject* Sender);
  void acCloseExecute(TObject* Sender);
  void acMruExecute(TObject* Sender);
  void acPackExecute(TObject* Sender);
  void acCfgExecute(TObject* Sender);
  void acAboutExecute(TObject* Sender);
  void acHelpExecute(TObject* Sender);
  void acHistExecute(TObject* Sender);
  void acExitExecute(TObject* Sender);
  void acInsFromFileExecute(TObject* Sender);
  // The idle-time update of every action.
  void UpdateActions();

  // Shutdown: asks "Завершить работу?", then every other form; with a register on the active
  // page, the registers on screen go to the head of the recent-files list, which is written.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // Ends the program at the system's request (SIGTERM): as a close, without questions.
  void EndOnRequest();
  // The registers on the pages go to the head of the recent files, and the list is saved.
  void KeepOpenRegistersInRecentFiles();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TAction* AddAction(const char* name, const AnsiString& caption, const AnsiString& hint, TShortCut shortCut,
                     int tag, int image, void (TfmMain::*execute)(TObject*));
  TMenuItem* AddMenuItem(TMenuItem* parent, TAction* action, const AnsiString& caption = AnsiString());
  TToolButton* AddToolButton(TAction* action, TToolButtonStyle style = tbsButton, TPopupMenu* menu = nullptr);
  void PgsMainChanging(TObject* Sender, bool& AllowChange);
  // The page of that number made active, without events.
  void ActivatePage(int number);
  // Undocks the windows of the maternity pages 2 to 4.
  void UndockMaternityPages();
  // Opens (or creates) the file in the window of the active page; for a maternity file then in
  // the windows of pages 3 and 4. A failure undocks the windows it was opening, so that none is
  // left half-open. A register made anew over its file gives `anew`, its hold on the file.
  void OpenOnPages(const AnsiString& Name, bool create, int kindPage, dbf::TRemaking* anew = nullptr);
  // After a failed open or create on the pages of a kind: the register they showed before
  // (`previous`) shown there again and taken off the recent list; one that cannot be opened any
  // more leaves them empty.
  void PutBackOnPages(const AnsiString& previous, int kindPage);
  std::array<TCustFrame*, 4> FPageFrames{};
};

extern TfmMain* fmMain;
