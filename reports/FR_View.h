// The preview of prepared pages: the window TfrPreviewForm, the page box TfrPBox that paints
// the pages inside it, and the panel TfrPreview that embeds the window's preview area in a form
// of the program.
//
// While the preview shows a report's pages it owns them: it takes the report's prepared pages
// (TfrReport::TakeEMFPages leaves the report an empty set) and gives them back around every
// operation of the report that needs them (printing, saving, exporting, preparing again); a
// window that is freed frees the pages it still holds.
//
// Zoom and zoom mode are shared by all previews: every choice is remembered and a preview shown
// later starts from it (unless its report's InitialZoom names a mode).
//
// Geometry (TfrPreviewForm::Layout, frLayoutPages): pages are placed in rows at the zoom, 10
// pixels apart and from the box's edges; one page per row is centred when the box is wider. The
// scroll ranges are what lies beyond the box, plus 10.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/ui/Dialogs.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Menus.h"
#include "framework/ui/StdCtrls.h"
#include "reports/FR_Ctrls.h"
#include "reports/FR_Report.h"

class TfrPreviewForm;
class TfrPreview;

// ---- Layout ---------------------------------------------------------------------------------------

struct TfrPreviewLayout {
  double Zoom = 1;
  int PerRow = 1;
  std::vector<TRect> Pages;  // each page's place in the box at the zoom, before scrolling
  int HRange = 0, VRange = 0;
};
// Lays pages of the given sizes (at 100 %) out in a box of BoxWidth x BoxHeight. The zoom modes
// other than pzDefault compute the zoom from the current page (1-based).
TfrPreviewLayout frLayoutPages(const std::vector<TSize>& Sizes, int CurrentPage, TfrPreviewZoom Mode, double Zoom,
                               int BoxWidth, int BoxHeight);

// The zoom and mode shared by all previews.
double frPreviewZoom();
TfrPreviewZoom frPreviewZoomMode();
void frSetPreviewZoom(double Zoom, TfrPreviewZoom Mode);

// ---- The page box -----------------------------------------------------------------------------------

class TfrPBox : public TCustomPanel {
 public:
  explicit TfrPBox(TComponent* AOwner);
  TfrPreviewForm* Preview = nullptr;
  // The page last clicked (1-based; 0 none).
  int ClickedPage = 0;
  bool Dragging() const { return FDown; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Dispatch(TMessage& Message) override;

 private:
  // The page (1-based) whose rectangle holds a box point, with the point in page units; 0 when
  // the point lies on none.
  int PageAt(int X, int Y, TPoint& PagePoint) const;
  bool FDown = false;
  TPoint FLastPos;
  bool FSwallowPress = false;
};

// ---- The window -------------------------------------------------------------------------------------

class TfrPreviewForm : public TForm {
 public:
  explicit TfrPreviewForm(TComponent* AOwner);
  ~TfrPreviewForm() override;

  // The tool bar.
  TPanel* TopPanel;
  TPanel* Panel1;
  TfrTBButton* ZoomBtn;
  TfrTBSeparator* frTBSeparator1;
  TfrTBButton* LoadBtn;
  TfrTBButton* SaveBtn;
  TfrTBButton* PrintBtn;
  TfrTBButton* PageSetupBtn;
  TfrTBSeparator* frTBSeparator2;
  TfrTBButton* FindBtn;
  TfrTBButton* HelpBtn;
  TfrTBSeparator* frTBSeparator3;
  TfrTBButton* ExitBtn;
  // The preview area.
  TPanel* PreviewPanel;
  TScrollBox* ScrollBox1;
  TPanel* RPanel;
  TScrollBar* VScrollBar;
  TfrSpeedButton* PgUp;
  TfrSpeedButton* PgDown;
  TPanel* BPanel;
  TBevel* Bevel1;
  TLabel* Label1;
  TScrollBar* HScrollBar;
  TfrPBox* PBox;
  TPopupMenu* ProcMenu;
  std::vector<TMenuItem*> ZoomItems;  // 200 %, 150 %, 100 %, 75 %, 50 %, 25 %, 10 %, the three modes
  TMenuItem* EditPageItem;
  TMenuItem* AddPageItem;
  TMenuItem* RemovePageItem;
  TOpenDialog* OpenDialog;
  TSaveDialog* SaveDialog;

  // ---- Pages ----
  // Takes the report's pages, applies its settings, lays out from page 1 and shows the window
  // (modally when the report's ModalPreview; ShowPages then returns when it closes).
  void ShowPages(TfrReport* AReport);
  void TakePages(TfrReport* AReport);
  void ReturnPages();
  TfrReport* Report() const { return FReport; }
  TfrEMFPages* Pages() const { return FPages.get(); }
  int PageCount() const { return FPages ? FPages->Count() : 0; }
  int CurrentPage() const { return FCurPage; }
  void ApplyReportSettings();
  void ResetView(bool ResetPosition);
  void UpdatePageLabel();
  void ScrollToCurrentPage();
  void Layout();
  // Makes a page current (1 .. count), updates the label and scrolls to it.
  void GoToPage(int Page);

  // ---- State ----
  double Zoom() const { return FZoom; }
  TfrPreviewZoom ZoomMode() const { return FMode; }
  int OffsetX() const { return FOfsX; }
  int OffsetY() const { return FOfsY; }
  bool PaintAllowed() const { return FPaintAllowed; }
  bool Embedded() const { return FEmbedded; }
  int WheelStep = 1;
  // Called when the current page changes (the embedding panel's).
  std::function<void()> OnPageChanged;

  // ---- Commands ----
  void ZoomBtnClick();
  void ZoomItemClick(TMenuItem* Item);
  void LoadBtnClick();
  void SaveBtnClick();
  void PrintBtnClick();
  void PageSetupBtnClick();
  void FindBtnClick();
  void HelpBtnClick();
  void ExitBtnClick();
  void PgUpClick();
  void PgDownClick();
  // The keys of the preview (the form sees them first); a handled key becomes 0.
  void FormKeyDown(Word& Key, TShiftState Shift);
  void MouseWheel(int Delta);
  // Help mode: the next press names the control whose help shows.
  bool HelpMode() const { return FHelpMode; }
  void HelpPress(TPoint ClientPoint);

  // ---- Search ----
  // Finds the next match of the search text from where the last search stopped; true on a hit,
  // which becomes current and is scrolled into view and highlighted.
  bool FindNext();
  // The search state.
  AnsiString SearchText;      // upper-cased unless case-sensitive
  bool SearchCaseSensitive = false;
  int SearchPage = 0;         // 0-based page where the next search resumes
  int SearchRecord = 0;       // text item of that page where it resumes
  bool SearchHit = false;
  TRect SearchHitBounds;      // the last hit, page units
  TRect HighlightRect;        // where the last hit was highlighted, box pixels

 protected:
  void Dispatch(TMessage& Message) override;
  void DoShow() override;
  void DoClose(TCloseAction& Action) override;
  void Activate() override;
  void Deactivate() override;
  void Resize() override;

 private:
  friend class TfrPBox;
  friend class TfrPreview;
  void BuildWindow();
  void BuildToolBar();
  void HScrollChange();
  void VScrollChange();
  void SetVScroll(int Position);
  void SetHScroll(int Position);
  void DrawHighlight();
  TfrReport* FReport = nullptr;
  std::unique_ptr<TfrEMFPages> FPages;
  int FCurPage = 1;
  int FOfsX = 0, FOfsY = 0;
  int FLastH = 0, FLastV = 0;
  double FZoom = 1;
  TfrPreviewZoom FMode = pzDefault;
  bool FPaintAllowed = true;
  bool FEmbedded = false;
  bool FHelpMode = false;
  AnsiString FSavedHelpFile;
  bool FScrolling = false;
};

// ---- The embedded panel ---------------------------------------------------------------------------

using TfrPageChangedEvent = std::function<void(TfrPreview* Sender, int PageNo)>;

class TfrPreview : public TPanel {
 public:
  explicit TfrPreview(TComponent* AOwner);
  ~TfrPreview() override;

  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool ShowToolbar() const { return FShowToolbar; }
  void SetShowToolbar(bool Value);
  TfrPageChangedEvent OnPageChanged;

  // Shows the report's pages inside the panel (taking them over).
  void ShowPages(TfrReport* Report);
  // Gives the pages back to their report.
  void ReturnPages();
  // Takes the pages of the report it shows again (after ReturnPages) and lays them out anew.
  void TakePagesAgain();
  bool HoldsPagesOf(const TfrReport* Report) const;
  int CurrentPage() const;
  TfrPreviewForm* Window() const { return FWindow; }

 protected:
  void Resize() override;

 private:
  TfrPreviewForm* FWindow;
  TScrollStyle FScrollBars = ssBoth;
  bool FShowToolbar = false;
};
