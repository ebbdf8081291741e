/*
 * Builds the preview's find dialog and searches the text of prepared pages. frPageRecords draws a
 * page into a metafile and returns its records in order, marking the text-output ones.
 * FindBtnClick sets the search text, case mode and start position from the dialog, then calls
 * FindNext. FindNext walks pages from SearchPage, skipping records before SearchRecord, and on a
 * hit scrolls the box and XOR-marks the hit. SearchPage and SearchRecord persist between calls, so
 * each FindNext goes on after the last hit.
 */
#include "reports/FR_Srch.h"

#include <cmath>

#include "framework/base/Text.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinConsts.h"
#include "reports/FR_Locale.h"
#include "reports/FR_View.h"

namespace {

// Text-output records of an enhanced metafile.
constexpr DWORD kTextOutA = 83;
constexpr DWORD kTextOutW = 84;

// Rounds to the nearest integer, halves away from zero; it is used for zoomed pixel positions.
int R(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// The form is built in code. Button1 is the default (Enter) with mrOk, Button2 the cancel button
// (Esc). RB1, checked at start, makes FindBtnClick search from the first page.
TfrPreviewSearchForm::TfrPreviewSearchForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("frPreviewSearchForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(330, 170);
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetBounds(8, 12, 120, 13);
  Edit1 = new TEdit(this);
  Edit1->SetName("Edit1");
  Edit1->SetParent(this);
  Edit1->SetBounds(8, 28, 314, 21);
  // The label's accelerator key moves focus to the edit box.
  Label1->SetFocusControl(Edit1);
  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(8, 58, 153, 70);
  CB1 = new TCheckBox(this);
  CB1->SetName("CB1");
  CB1->SetParent(GroupBox1);
  CB1->SetBounds(8, 20, 137, 17);
  GroupBox2 = new TGroupBox(this);
  GroupBox2->SetName("GroupBox2");
  GroupBox2->SetParent(this);
  GroupBox2->SetBounds(169, 58, 153, 70);
  RB1 = new TRadioButton(this);
  RB1->SetName("RB1");
  RB1->SetParent(GroupBox2);
  RB1->SetBounds(8, 20, 137, 17);
  RB1->SetChecked(true);
  RB2 = new TRadioButton(this);
  RB2->SetName("RB2");
  RB2->SetParent(GroupBox2);
  RB2->SetBounds(8, 42, 137, 17);
  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(166, 138, 75, 25);
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);
  Button2 = new TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(this);
  Button2->SetBounds(247, 138, 75, 25);
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  // Captions are read from consecutive resources after frRes_FindText, so their order must match
  // the controls here.
  SetCaption(frLoadStr(frRes_FindText));
  Label1->SetCaption(frLoadStr(frRes_FindText + 1));
  GroupBox1->SetCaption(frLoadStr(frRes_FindText + 2));
  CB1->SetCaption(frLoadStr(frRes_FindText + 3));
  GroupBox2->SetCaption(frLoadStr(frRes_FindText + 4));
  RB1->SetCaption(frLoadStr(frRes_FindText + 5));
  RB2->SetCaption(frLoadStr(frRes_FindText + 6));
  Button1->SetCaption(frLoadStr(frRes_OK));
  Button2->SetCaption(frLoadStr(frRes_Cancel));
  SetActiveControl(Edit1);
}

void TfrPreviewSearchForm::Activate() {
  TForm::Activate();
  // SetFocus is called only when CanFocus allows it. Selecting all lets typing replace the
  // previous search text.
  if (Edit1->CanFocus()) Edit1->SetFocus();
  Edit1->SelectAll();
}

std::vector<TfrPageText> frPageRecords(TfrEMFPages& Pages, int Index) {
  std::vector<TfrPageText> out;
  TfrEMFPage& rec = Pages[Index];
  const int w = rec.PrnInfo.PaperWidth, h = rec.PrnInfo.PaperHeight;
  TMetafile mf;
  mf.SetWidth(w);
  mf.SetHeight(h);
  {
    // The canvas is closed at the end of this scope, before the records are read, so the drawing
    // is in the metafile.
    TMetafileCanvas canvas(&mf, nullptr);
    rec.Visible = true;
    Pages.Draw(Index, &canvas, Rect(0, 0, w, h));
  }
  for (const TMetafileRecord& r : mf.Records()) {
    const bool text = r.Type == kTextOutA || r.Type == kTextOutW;
    // Non-text records are kept as entries, so an index into the result is the record's position
    // in the metafile; SearchRecord depends on that across calls.
    out.push_back({text, text ? r.Text : AnsiString(), r.Bounds});
  }
  return out;
}

void TfrPreviewForm::FindBtnClick() {
  if (!FReport || !FPages) return;
  TfrPreviewSearchForm dialog(nullptr);
  if (dialog.ShowModal() != mrOk) return;
  SearchCaseSensitive = dialog.CB1->Checked();
  // In case-insensitive mode the search text is upper-cased once here, and FindNext upper-cases
  // each page's text to match.
  SearchText = SearchCaseSensitive ? dialog.Edit1->Text() : AnsiUpperCase(dialog.Edit1->Text());
  // FCurPage counts from 1 and SearchPage from 0. Resuming on the page the search already stands
  // on keeps its record position.
  if (dialog.RB1->Checked()) {
    SearchPage = 0;
    SearchRecord = 0;
  } else if (FCurPage - 1 != SearchPage) {
    SearchPage = FCurPage - 1;
    SearchRecord = 0;
  }
  FindNext();
}

bool TfrPreviewForm::FindNext() {
  if (!FPages || SearchText.empty()) return false;
  FPaintAllowed = false;
  SearchHit = false;
  TfrEMFPages& pages = *FPages;
  int hitIndex = -1;
  while (SearchPage < pages.Count()) {
    const std::vector<TfrPageText> records = frPageRecords(pages, SearchPage);
    for (std::size_t i = 0; i < records.size(); ++i) {
      // Records before SearchRecord are skipped only on the page the search resumes on; later
      // pages start from 0.
      if (!records[i].IsText || static_cast<int>(i) < SearchRecord) continue;
      const AnsiString text = SearchCaseSensitive ? records[i].Text : AnsiUpperCase(records[i].Text);
      if (text.find(SearchText) != AnsiString::npos) {
        hitIndex = static_cast<int>(i);
        SearchHitBounds = records[i].Bounds;
        break;
      }
    }
    if (hitIndex >= 0) break;
    // A page without a hit is drawn again with Visible cleared, because frPageRecords left it
    // visible.
    pages[SearchPage].Visible = false;
    pages.Draw(SearchPage, PBox->Canvas(), TRect{});
    SearchRecord = 0;
    ++SearchPage;
  }
  // SearchPage is left at the page count, so further FindNext calls return false until
  // FindBtnClick resets it.
  if (hitIndex < 0) {
    FPaintAllowed = true;
    return false;
  }
  SearchHit = true;
  FCurPage = SearchPage + 1;
  UpdatePageLabel();
  // Scrolled so that the hit shows: the page's top (or left) edge when that brings it in, else
  // the hit ending on the box's bottom edge (or 10 pixels inside its right edge).
  const TRect page = pages[SearchPage].ScreenRect;
  const TRect& b = SearchHitBounds;
  // The hit's bounds are in page units, scaled by FZoom from the page's screen rectangle: with
  // zoom 1.5, b.Left 100 and page.Left 20, hx is 170.
  const int hx = page.Left + R(b.Left * FZoom), hy = page.Top + R(b.Top * FZoom);
  const int hw = R((b.Right - b.Left) * FZoom), hh = R((b.Bottom - b.Top) * FZoom);
  const int boxW = PBox->ClientWidth(), boxH = PBox->ClientHeight();
  // For example, hy+hh 900, page.Top 30 and boxH 600 give 880, which is more than 600, so the box
  // scrolls to 300.
  if (hy + hh - (page.Top - 10) > boxH)
    SetVScroll(hy + hh - boxH);
  else
    SetVScroll(page.Top - 10);
  if (hx + hw - (page.Left - 10) > boxW)
    SetHScroll(hx + hw - boxW + 10);
  else
    SetHScroll(page.Left - 10);
  // The hit where it stands now that the box has scrolled.
  HighlightRect = Rect(hx + FOfsX, hy + FOfsY, hx + FOfsX + hw, hy + FOfsY + hh);
  // The next FindNext starts at the record after this hit.
  SearchRecord = hitIndex + 1;
  Application->ProcessMessages();
  FPaintAllowed = true;
  PBox->Repaint();
  DrawHighlight();
  return true;
}

void TfrPreviewForm::DrawHighlight() {
  // Nothing is drawn while the box has no window handle or is hidden.
  if (!PBox->HandleAllocated() || !PBox->Showing()) return;
  TCanvas* c = PBox->Canvas();
  c->Pen()->SetColor(clWhite);
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  // Each row of the rectangle, top and bottom included, is inverted by a white XOR line; drawing
  // it twice restores the pixels. The pen is set back to copy mode afterwards for other drawing.
  c->Pen()->SetMode(pmXor);
  const TRect& r = HighlightRect;
  for (int y = r.Top; y <= r.Bottom; ++y) {
    c->MoveTo(r.Left, y);
    c->LineTo(r.Right, y);
  }
  c->Pen()->SetMode(pmCopy);
}
