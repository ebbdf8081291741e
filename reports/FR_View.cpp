// The preview window: construction, page ownership, layout, scrolling, painting, keys and mouse.
// Its commands are in FR_ViewCmd.cpp, the search in FR_Srch.cpp, the embedded panel in
// FR_Preview.cpp.
#include "reports/FR_View.h"

#include <algorithm>
#include <cmath>

#include "framework/base/Format.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/Help.h"
#include "framework/ui/Printers.h"
#include "framework/ui/WinApi.h"
#include "framework/ui/WinConsts.h"
#include "reports/FR_Dock.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Locale.h"

namespace {

// Rounds half away from zero (std::lround), so 2.5 gives 3 and -2.5 gives -3. Every zoomed pixel
// size and page point in this file passes through it.
int R(double v) { return static_cast<int>(std::lround(v)); }

// Zoom and mode shared by every preview window. The constructor and ResetView copy them into
// FZoom/FMode, ZoomItemClick writes them back, and ApplyReportSettings may overwrite the mode with
// the report's InitialZoom, so the next window opens as the last one was left.
double gZoom = 1;
TfrPreviewZoom gZoomMode = pzDefault;

constexpr const char* kClassName = "TfrPreviewForm";
// Tags of the ten zoom menu items in menu order. The first seven are percentages; 1, 2 and 3
// select page width, one page and two pages in ZoomItemClick. Layout and ResetView check a mode
// item by comparing its tag with static_cast<int>(FMode).
constexpr int kZoomTags[] = {200, 150, 100, 75, 50, 25, 10, 1, 2, 3};

// ---- Tool-bar glyphs (16 x 16 on olive) ----

TBitmap* NewGlyph() {
  // The caller owns the bitmap until Finish deletes it. The olive fill becomes the transparent
  // colour in Finish, and the pen starts black.
  auto* b = new TBitmap(16, 16);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clOlive);
  c->FillRect(Rect(0, 0, 16, 16));
  c->Pen()->SetColor(clBlack);
  return b;
}

// The glyph is deleted right after SetGlyph, so a caller must not touch it after this call.
void Finish(TfrSpeedButton* button, TBitmap* glyph) {
  glyph->SetTransparentColor(clOlive);
  button->SetGlyph(glyph);
  delete glyph;
}

void OpenGlyph(TfrSpeedButton* b) {
  TBitmap* g = NewGlyph();
  TCanvas* c = g->Canvas();
  c->Brush()->SetColor(clYellow);
  c->Polygon({{1, 4}, {6, 4}, {7, 5}, {14, 5}, {14, 13}, {1, 13}});
  Finish(b, g);
}

void SaveGlyph(TfrSpeedButton* b) {
  TBitmap* g = NewGlyph();
  TCanvas* c = g->Canvas();
  c->Brush()->SetColor(clNavy);
  c->Rectangle(1, 1, 15, 15);
  c->Brush()->SetColor(clWhite);
  c->Rectangle(4, 2, 12, 7);
  c->Brush()->SetColor(clSilver);
  c->Rectangle(4, 10, 12, 15);
  Finish(b, g);
}

void PrintGlyph(TfrSpeedButton* b) {
  TBitmap* g = NewGlyph();
  TCanvas* c = g->Canvas();
  c->Brush()->SetColor(clWhite);
  c->Rectangle(4, 1, 12, 7);
  c->Brush()->SetColor(clSilver);
  c->Rectangle(1, 6, 15, 12);
  c->Brush()->SetColor(clWhite);
  c->Rectangle(4, 10, 12, 15);
  Finish(b, g);
}

void PageSetupGlyph(TfrSpeedButton* b) {
  TBitmap* g = NewGlyph();
  TCanvas* c = g->Canvas();
  c->Brush()->SetColor(clWhite);
  c->Rectangle(3, 1, 13, 15);
  c->Pen()->SetColor(clGray);
  c->MoveTo(5, 4);
  c->LineTo(11, 4);
  c->MoveTo(5, 7);
  c->LineTo(11, 7);
  c->MoveTo(5, 10);
  c->LineTo(11, 10);
  Finish(b, g);
}

void FindGlyph(TfrSpeedButton* b) {
  TBitmap* g = NewGlyph();
  TCanvas* c = g->Canvas();
  c->Brush()->SetColor(clAqua);
  c->Ellipse(1, 1, 10, 10);
  c->Pen()->SetWidth(2);
  c->MoveTo(9, 9);
  c->LineTo(14, 14);
  Finish(b, g);
}

void HelpGlyph(TfrSpeedButton* b) {
  TBitmap* g = NewGlyph();
  TCanvas* c = g->Canvas();
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(-14);
  c->Font()->SetStyle({fsBold});
  c->Font()->SetColor(clNavy);
  c->TextOut(4, 0, "?");
  Finish(b, g);
}

void ExitGlyph(TfrSpeedButton* b) {
  TBitmap* g = NewGlyph();
  TCanvas* c = g->Canvas();
  c->Pen()->SetColor(clMaroon);
  c->Pen()->SetWidth(2);
  c->MoveTo(3, 3);
  c->LineTo(13, 13);
  c->MoveTo(13, 3);
  c->LineTo(3, 13);
  Finish(b, g);
}

// Draws a 7 x 4 triangle. Row r covers x from r to 6 - r: row 0 has 7 pixels and row 3 has one, at
// x 3. For an up arrow, row 0 goes to y 3, so the point is at the top.
void ArrowGlyph(TfrSpeedButton* b, bool up) {
  TBitmap* g = new TBitmap(7, 4);
  TCanvas* c = g->Canvas();
  c->Brush()->SetColor(clOlive);
  c->FillRect(Rect(0, 0, 7, 4));
  for (int row = 0; row < 4; ++row)
    for (int x = row; x < 7 - row; ++x) c->SetPixel(x, up ? 3 - row : row, clBlack);
  Finish(b, g);
}

// The owner frees the panel. The caption is emptied and the outer bevel removed, so only its
// children show.
TPanel* NewPanel(TComponent* owner, TWinControl* parent, const char* name, TAlign align) {
  auto* p = new TPanel(owner);
  p->SetName(name);
  p->SetCaption("");
  p->SetParent(parent);
  p->SetAlign(align);
  p->SetBevelOuter(bvNone);
  return p;
}

}  // namespace

// ---- Layout ----------------------------------------------------------------------------------------

TfrPreviewLayout frLayoutPages(const std::vector<TSize>& Sizes, int CurrentPage, TfrPreviewZoom Mode, double Zoom,
                               int BoxWidth, int BoxHeight) {
  TfrPreviewLayout r;
  r.Zoom = Zoom;
  // With no sizes, the zoom comes back as given and no pages are placed; the other fields keep
  // their defaults.
  if (Sizes.empty()) return r;
  // CurrentPage is clamped to 1..count and made 0-based: 0 picks the first page, and 99 of 5 picks
  // the fifth. Only this page's size drives the fit modes.
  const int current = std::clamp(CurrentPage, 1, static_cast<int>(Sizes.size())) - 1;
  // A zero-sized page counts as 1 so that the fit divisions below cannot divide by zero.
  const int W = std::max(1, static_cast<int>(Sizes[static_cast<std::size_t>(current)].cx));
  const int H = std::max(1, static_cast<int>(Sizes[static_cast<std::size_t>(current)].cy));
  const int B = BoxWidth, BH = BoxHeight;
  switch (Mode) {
    case pzPageWidth:
      // Leaves a 10 px margin on each side: with a box 820 wide and a page 800 wide, the zoom is
      // 1.0.
      r.Zoom = static_cast<double>(B - 20) / W;
      break;
    case pzOnePage:
      r.Zoom = static_cast<double>(BH - 20) / H;
      break;
    case pzTwoPages:
      // Two pages side by side need three 10 px gaps: with a box 830 wide and pages 400 wide, the
      // zoom is 1.0.
      r.Zoom = static_cast<double>(B - 30) / (2.0 * W);
      break;
    default:
      break;
  }
  // A box smaller than its margins gives zero or a negative zoom, which is raised to 0.01 so every
  // page keeps a positive size.
  if (r.Zoom <= 0) r.Zoom = 0.01;
  const double zoom = r.Zoom;
  // Pages per row: as many as fit side by side, the most of any row.
  int x = 10, count = 0, most = 0;
  // Each page adds 10 px of gap and its zoomed width. With three 200-wide pages at zoom 1 in a 500
  // box, x goes 220, 430, then 640 overflows; that closes a row of 2.
  for (std::size_t i = 0; i < Sizes.size(); ++i) {
    const int next = x + 10 + R(Sizes[i].cx * zoom);
    if (next <= B) {
      x = next;
      ++count;
      // The last page closes the final row when it fits, so a row with no overflow after it still
      // counts.
      if (i + 1 == Sizes.size()) most = std::max(most, count);
    } else {
      most = std::max(most, count);
      x = 10;
      count = 0;
    }
  }
  // At least one per row, so a page wider than the box still gets a row of its own.
  r.PerRow = std::max(1, most);
  if (Mode == pzOnePage) r.PerRow = 1;
  if (Mode == pzTwoPages) r.PerRow = 2;
  // Placing.
  int y = 10, right = 0, bottom = 0;
  // Rows advance by PerRow. A row is as tall as its tallest page, and the next row starts 10 px
  // below it.
  for (std::size_t row = 0; row < Sizes.size(); row += static_cast<std::size_t>(r.PerRow)) {
    x = 10;
    int rowHeight = 0;
    for (std::size_t i = row; i < Sizes.size() && i < row + static_cast<std::size_t>(r.PerRow); ++i) {
      const int w = R(Sizes[i].cx * zoom), h = R(Sizes[i].cy * zoom);
      // With one page per row, a page narrower than the box is centred: box 820 and page 600 give
      // left 110.
      const int left = r.PerRow == 1 && B > w ? (B - w) / 2 : x;
      r.Pages.push_back(Rect(left, y, left + w, y + h));
      x += w + 10;
      rowHeight = std::max(rowHeight, h);
      right = std::max(right, left + w);
      bottom = std::max(bottom, y + h);
    }
    y += rowHeight + 10;
  }
  // Scroll range is how far the content sticks out past the box, plus a 10 px margin. Right edge
  // 900 in a box of 820 gives 90; content that falls short gives 0, which Layout uses to disable
  // the bar.
  auto range = [](int v) { return v < 0 ? 0 : v + 10; };
  r.HRange = range(right - B);
  r.VRange = range(bottom - BH);
  return r;
}

double frPreviewZoom() { return gZoom; }
TfrPreviewZoom frPreviewZoomMode() { return gZoomMode; }
// Sets both shared values; open windows take them on their next ResetView.
void frSetPreviewZoom(double Zoom, TfrPreviewZoom Mode) {
  gZoom = Zoom;
  gZoomMode = Mode;
}

// ---- TfrPBox ----------------------------------------------------------------------------------------

TfrPBox::TfrPBox(TComponent* AOwner) : TCustomPanel(AOwner) {
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  SetColor(clGray);
  SetCaption("");
  // Tag 207 is set as it stands.
  SetTag(207);
  // csDoubleClicks lets double-clicks reach Dispatch as WM_LBUTTONDBLCLK. csOpaque marks the box
  // as filling its whole area, which Paint does on every path.
  SetControlStyle(ControlStyle() + TControlStyle{csDoubleClicks, csOpaque});
}

void TfrPBox::Paint() {
  TCanvas* c = Canvas();
  TfrPreviewForm* p = Preview;
  // Before pages are taken, or while Layout is running (FPaintAllowed false), the box is only
  // filled with the button-face colour.
  if (!p || !p->FPaintAllowed || !p->FPages) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(ClientRect());
    return;
  }
  TfrEMFPages& pages = *p->FPages;
  HDC dc = c->Handle();
  // The clip changes below are undone by RestoreDC after the grey fill.
  const int saved = SaveDC(dc);
  const int boxHeight = ClientHeight();
  // Page rects shifted by the scroll offsets; the later drawing passes use them again.
  std::vector<TRect> shown(static_cast<std::size_t>(pages.Count()));
  for (int i = 0; i < pages.Count(); ++i) {
    TfrEMFPage& rec = pages[i];
    TRect r = rec.ScreenRect;
    OffsetRect(r, p->FOfsX, p->FOfsY);
    shown[static_cast<std::size_t>(i)] = r;
    // A page below the box or above it is not drawn (the box's own height decides).
    if (r.Top > boxHeight || r.Bottom < 0)
      rec.Visible = false;
    else
      rec.Visible = RectVisible(dc, r);
    // The inside of each visible page is cut out of the clip, so the grey fill leaves page
    // contents alone while the 1 px border stays paintable.
    if (rec.Visible) ExcludeClipRect(dc, r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clGray);
  c->FillRect(ClientRect());
  RestoreDC(dc, saved);
  // Makes the canvas select its objects anew into the DC after RestoreDC.
  c->Refresh();
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetMode(pmCopy);
  for (int i = 0; i < pages.Count(); ++i) {
    if (!pages[i].Visible) continue;
    const TRect& r = shown[static_cast<std::size_t>(i)];
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    c->Rectangle(r);
    // A shadow just outside the bottom and right edges; Rectangle stops one pixel short of those
    // edges.
    c->MoveTo(r.Left + 1, r.Bottom);
    c->LineTo(r.Right, r.Bottom);
    c->LineTo(r.Right, r.Top + 1);
  }
  const double zoom = p->FZoom;
  for (int i = 0; i < pages.Count(); ++i) {
    TfrEMFPage& rec = pages[i];
    TRect r = shown[static_cast<std::size_t>(i)];
    if (!rec.Visible) {
      pages.Draw(i, c, TRect{});
      continue;
    }
    // Unless stretched, the page image goes into the printable area inside the margins. With
    // OffsetX 20, a left margin of 30, zoom 0.5 and page left 10, the drawing starts at x 35.
    if (!rec.StretchToPrintable) {
      const TfrPageMetrics& m = rec.PrnInfo;
      const int left = r.Left + R((m.OffsetX + rec.Margins.Left) * zoom);
      const int top = r.Top + R((m.OffsetY + rec.Margins.Top) * zoom);
      r = Rect(left, top, left + R((m.PrintableWidth - rec.Margins.Left - rec.Margins.Right) * zoom),
               top + R((m.PrintableHeight - rec.Margins.Top - rec.Margins.Bottom) * zoom));
    }
    pages.Draw(i, c, r);
  }
}

// Returns the 1-based page under a box point and the point in unzoomed page units, or 0 when none
// is hit. At zoom 0.5, a click 100 px right of a page's left edge gives PagePoint.X 200. Right and
// bottom edges do not count as inside.
int TfrPBox::PageAt(int X, int Y, TPoint& PagePoint) const {
  TfrPreviewForm* p = Preview;
  if (!p || !p->FPages) return 0;
  const int px = X - p->FOfsX, py = Y - p->FOfsY;
  for (int i = 0; i < p->FPages->Count(); ++i) {
    const TRect& r = (*p->FPages)[i].ScreenRect;
    if (px >= r.Left && px < r.Right && py >= r.Top && py < r.Bottom) {
      PagePoint = TPoint{R((px - r.Left) / p->FZoom), R((py - r.Top) / p->FZoom)};
      return i + 1;
    }
  }
  return 0;
}

void TfrPBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomPanel::MouseDown(Button, Shift, X, Y);
  TfrPreviewForm* p = Preview;
  if (!p || !p->FPages) return;
  // The first press after a double-click, whichever button, is dropped here; Dispatch sets the
  // flag.
  if (FSwallowPress) {
    FSwallowPress = false;
    return;
  }
  if (Button == mbRight) {
    const TPoint screen = ClientToScreen(TPoint{X, Y});
    TCustomForm* holder = GetParentForm(p->PreviewPanel);
    // When the preview sits inside another form that has its own popup menu, that menu is shown;
    // otherwise ProcMenu is.
    TPopupMenu* menu = holder && holder != p && holder->PopupMenu() ? holder->PopupMenu() : p->ProcMenu;
    menu->Popup(screen.X, screen.Y);
    return;
  }
  if (Button != mbLeft) return;
  TPoint at;
  const int page = PageAt(X, Y, at);
  if (page > 0) {
    ClickedPage = page;
    TCursor cursor = crDefault;
    // When the report answers the click on an object, no drag starts and the current page stays as
    // it was.
    if (p->FPages->DoClick(page - 1, at, true, cursor)) return;
  }
  // Otherwise a drag begins; MouseMove scrolls by the mouse's movement until MouseUp.
  FDown = true;
  FLastPos = TPoint{X, Y};
  if (page > 0) {
    p->FCurPage = page;
    p->UpdatePageLabel();
  }
}

void TfrPBox::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomPanel::MouseMove(Shift, X, Y);
  TfrPreviewForm* p = Preview;
  if (!p || !p->FPages) return;
  if (FDown) {
    // The bars move opposite to the mouse: dragging 30 px left raises the horizontal position by
    // 30. The bars' OnChange handlers then update the offsets and scroll the box.
    p->SetHScroll(p->HScrollBar->Position() + (FLastPos.X - X));
    p->SetVScroll(p->VScrollBar->Position() + (FLastPos.Y - Y));
    FLastPos = TPoint{X, Y};
    return;
  }
  // Hover is checked only when the report has OnMouseOverObject. DoClick with false asks for a
  // cursor without clicking.
  if (p->FReport && p->FReport->OnMouseOverObject) {
    TPoint at;
    TCursor cursor = crDefault;
    const int page = PageAt(X, Y, at);
    const bool answered = page > 0 && p->FPages->DoClick(page - 1, at, false, cursor);
    SetCursor(answered ? cursor : crDefault);
  }
}

void TfrPBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomPanel::MouseUp(Button, Shift, X, Y);
  // Any button's release ends a drag.
  FDown = false;
}

void TfrPBox::Dispatch(TMessage& Message) {
  // The base Dispatch is not called for a double-click, so this branch alone handles it.
  if (Message.Msg == WM_LBUTTONDBLCLK && Preview && Preview->FPages) {
    // Stops the drag begun by the double-click's first press.
    FDown = false;
    TPoint at;
    // LParam holds the client coordinates as two signed 16-bit values.
    const TPoint pt = SmallPointToPoint(Message.LParam);
    const int page = PageAt(pt.X, pt.Y, at);
    if (page > 0) {
      ClickedPage = page;
      Preview->FCurPage = page;
      Preview->UpdatePageLabel();
    }
    FSwallowPress = true;
    DblClick();
    return;
  }
  TCustomPanel::Dispatch(Message);
}

// ---- TfrPreviewForm: construction ----------------------------------------------------------------

TfrPreviewForm::TfrPreviewForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("frPreviewForm");
  SetCaption(frLoadStr(frRes_PrintPreview));
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetBounds(100, 80, 640, 480);
  // Key preview lets FormKeyDown see keys before the focused control does.
  SetKeyPreview(true);
  SetShowHint(true);
  SetWindowState(wsMaximized);
  // A new window starts from the shared zoom, so it opens as the last preview was left.
  FZoom = gZoom;
  FMode = gZoomMode;
  BuildWindow();
  OnKeyDown = [this](TObject*, Word& key, TShiftState shift) { FormKeyDown(key, shift); };
  OnMouseWheel = [this](TObject*, TShiftState, int delta, TPoint, bool& handled) {
    MouseWheel(delta);
    // Marked handled so the default wheel handling does not also scroll.
    handled = true;
  };
}

TfrPreviewForm::~TfrPreviewForm() {
  // Destroying is called first. A help-mode cursor is put back so it does not outlive the window.
  Destroying();
  if (FHelpMode) {
    Screen->SetCursor(crDefault);
    FHelpMode = false;
  }
  // Pages still held are freed here; ReturnPages gives them back to the report instead.
  FPages.reset();
}

void TfrPreviewForm::BuildWindow() {
  TopPanel = NewPanel(this, this, "TopPanel", alTop);
  TopPanel->SetHeight(33);
  Panel1 = NewPanel(this, TopPanel, "Panel1", alClient);
  Panel1->SetBorderWidth(2);
  BuildToolBar();

  // The bottom and right panels hold the bars, page label and page buttons; ScrollBox1 fills the
  // rest.
  PreviewPanel = NewPanel(this, this, "PreviewPanel", alClient);
  BPanel = NewPanel(this, PreviewPanel, "BPanel", alBottom);
  BPanel->SetHeight(18);
  Bevel1 = new TBevel(this);
  Bevel1->SetName("Bevel1");
  Bevel1->SetParent(BPanel);
  Bevel1->SetBounds(0, 1, 100, 17);
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(BPanel);
  Label1->SetBounds(4, 3, 92, 13);
  Label1->SetTag(206);
  HScrollBar = new TScrollBar(this);
  HScrollBar->SetName("HScrollBar");
  HScrollBar->SetParent(BPanel);
  HScrollBar->SetKind(sbHorizontal);
  HScrollBar->SetBounds(102, 1, 400, 17);
  RPanel = NewPanel(this, PreviewPanel, "RPanel", alRight);
  RPanel->SetWidth(16);
  VScrollBar = new TScrollBar(this);
  VScrollBar->SetName("VScrollBar");
  VScrollBar->SetParent(RPanel);
  VScrollBar->SetKind(sbVertical);
  VScrollBar->SetBounds(0, 0, 16, 300);
  PgUp = new TfrSpeedButton(this);
  PgUp->SetName("PgUp");
  PgUp->SetParent(RPanel);
  PgUp->SetBounds(0, 300, 16, 16);
  PgUp->SetGrayedInactive(false);
  ArrowGlyph(PgUp, true);
  PgUp->OnClick = [this](TObject*) { PgUpClick(); };
  PgDown = new TfrSpeedButton(this);
  PgDown->SetName("PgDown");
  PgDown->SetParent(RPanel);
  PgDown->SetBounds(0, 316, 16, 16);
  PgDown->SetGrayedInactive(false);
  ArrowGlyph(PgDown, false);
  PgDown->OnClick = [this](TObject*) { PgDownClick(); };
  // Both bars get a provisional range of 0..32000 until Layout sets the real one. They are not tab
  // stops, and entering one moves focus back to the scroll box.
  for (TScrollBar* bar : {HScrollBar, VScrollBar}) {
    bar->SetParams(0, 0, 32000);
    bar->SetSmallChange(10);
    bar->SetLargeChange(200);
    bar->SetTabStop(false);
    bar->OnEnter = [this](TObject*) {
      if (ScrollBox1->CanFocus()) ScrollBox1->SetFocus();
    };
  }
  HScrollBar->OnChange = [this](TObject*) { HScrollChange(); };
  VScrollBar->OnChange = [this](TObject*) { VScrollChange(); };

  ScrollBox1 = new TScrollBox(this);
  ScrollBox1->SetName("ScrollBox1");
  ScrollBox1->SetParent(PreviewPanel);
  ScrollBox1->SetAlign(alClient);
  ScrollBox1->SetBorderStyle(bsNone);
  // No auto-scrolling: PBox fills the scroll box and draws its pages shifted by FOfsX/FOfsY, which
  // the two bars drive.
  ScrollBox1->SetAutoScroll(false);
  ScrollBox1->SetTabStop(true);
  ScrollBox1->OnMouseWheel = [this](TObject*, TShiftState, int delta, TPoint, bool& handled) {
    MouseWheel(delta);
    handled = true;
  };
  PBox = new TfrPBox(this);
  PBox->SetName("PBox");
  PBox->Preview = this;
  PBox->SetParent(ScrollBox1);
  PBox->SetAlign(alClient);
  // The box shares the scroll box's wheel handler, so the wheel works whichever has the mouse.
  PBox->OnMouseWheel = ScrollBox1->OnMouseWheel;

  ProcMenu = new TPopupMenu(this);
  ProcMenu->SetName("ProcMenu");
  const char* zoomCaptions[] = {"200%", "150%", "100%", "75%", "50%", "25%", "10%"};
  // Ten radio items in group 1: seven percentage captions, then the three mode captions
  // frRes_ZoomModes + 0..2. 100% starts checked. Each handler captures its own item.
  for (int i = 0; i < 10; ++i) {
    auto* item = new TMenuItem(this);
    item->SetCaption(i < 7 ? AnsiString(zoomCaptions[i]) : frLoadStr(frRes_ZoomModes + i - 7));
    item->SetTag(kZoomTags[i]);
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
    item->SetChecked(kZoomTags[i] == 100);
    item->OnClick = [this, item](TObject*) { ZoomItemClick(item); };
    ProcMenu->Items()->Add(item);
    ZoomItems.push_back(item);
  }
  auto* line = new TMenuItem(this);
  line->SetCaption("-");
  ProcMenu->Items()->Add(line);
  EditPageItem = new TMenuItem(this);
  AddPageItem = new TMenuItem(this);
  RemovePageItem = new TMenuItem(this);
  int n = 0;
  // Captions come from frRes_PageItems + 0, 1 and 2. These items and their separator start hidden.
  for (TMenuItem* item : {EditPageItem, AddPageItem, RemovePageItem}) {
    item->SetCaption(frLoadStr(frRes_PageItems + n++));
    item->SetVisible(false);
    ProcMenu->Items()->Add(item);
  }
  line->SetVisible(false);

  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetName("OpenDialog");
  OpenDialog->SetOptions(OpenDialog->Options() + TOpenOptions{ofHideReadOnly});
  SaveDialog = new TSaveDialog(this);
  SaveDialog->SetName("SaveDialog");
  SaveDialog->SetOptions(SaveDialog->Options() + TOpenOptions{ofHideReadOnly});
}

void TfrPreviewForm::BuildToolBar() {
  // A hint index below 0 leaves the button without a hint, as PageSetupBtn has.
  auto button = [this](const char* name, int tag, int hint) {
    auto* b = new TfrTBButton(this);
    b->SetName(name);
    b->SetParent(Panel1);
    b->SetBounds(1000, 0, 24, 24);
    b->SetTag(tag);
    b->SetGrayedInactive(false);
    if (hint >= 0) b->SetHint(frLoadStr(frRes_PreviewHints + hint));
    return b;
  };
  auto separator = [this](const char* name) {
    auto* s = new TfrTBSeparator(this);
    s->SetName(name);
    s->SetParent(Panel1);
    s->SetBounds(1000, 0, 8, 24);
    return s;
  };
  ZoomBtn = button("ZoomBtn", 200, 0);
  ZoomBtn->SetWidth(53);
  ZoomBtn->SetCaption("200%");
  frTBSeparator1 = separator("frTBSeparator1");
  LoadBtn = button("LoadBtn", 201, 1);
  OpenGlyph(LoadBtn);
  SaveBtn = button("SaveBtn", 202, 2);
  SaveGlyph(SaveBtn);
  PrintBtn = button("PrintBtn", 203, 3);
  PrintGlyph(PrintBtn);
  // Shares tag 203 with PrintBtn.
  PageSetupBtn = button("PageSetupBtn", 203, -1);
  PageSetupGlyph(PageSetupBtn);
  frTBSeparator2 = separator("frTBSeparator2");
  FindBtn = button("FindBtn", 204, 4);
  FindGlyph(FindBtn);
  HelpBtn = button("HelpBtn", 0, 5);
  HelpGlyph(HelpBtn);
  frTBSeparator3 = separator("frTBSeparator3");
  ExitBtn = button("ExitBtn", 205, 6);
  ExitGlyph(ExitBtn);
  ZoomBtn->OnClick = [this](TObject*) { ZoomBtnClick(); };
  LoadBtn->OnClick = [this](TObject*) { LoadBtnClick(); };
  SaveBtn->OnClick = [this](TObject*) { SaveBtnClick(); };
  PrintBtn->OnClick = [this](TObject*) { PrintBtnClick(); };
  PageSetupBtn->OnClick = [this](TObject*) { PageSetupBtnClick(); };
  FindBtn->OnClick = [this](TObject*) { FindBtnClick(); };
  HelpBtn->OnClick = [this](TObject*) { HelpBtnClick(); };
  ExitBtn->OnClick = [this](TObject*) { ExitBtnClick(); };
}

// ---- Pages -------------------------------------------------------------------------------------------

void TfrPreviewForm::TakePages(TfrReport* AReport) {
  // Any earlier pages are freed first. FPages then holds the report's pages until ReturnPages.
  FPages.reset();
  FReport = AReport;
  if (FReport) FPages = FReport->TakeEMFPages();
}

void TfrPreviewForm::ReturnPages() {
  // Leaves FPages empty even when there is no report to receive the pages.
  if (FReport && FPages) FReport->SetEMFPages(std::move(FPages));
  FPages.reset();
}

void TfrPreviewForm::ShowPages(TfrReport* AReport) {
  TakePages(AReport);
  // Settings come before the position reset. ApplyReportSettings may set the shared zoom mode,
  // which DoShow then reads through ResetView.
  ApplyReportSettings();
  FCurPage = 1;
  FOfsX = FOfsY = FLastH = FLastV = 0;
  HScrollBar->SetPosition(0);
  VScrollBar->SetPosition(0);
  FSavedHelpFile = GetHelpFile();
  // An MDI child cannot be modal: it is shown without waiting, whatever ModalPreview says.
  if (FReport && FReport->ModalPreview && FormStyle() != fsMDIChild) {
    ShowModal();
  } else {
    Show();
  }
}

void TfrPreviewForm::ApplyReportSettings() {
  if (!FReport) return;
  // While the report is being designed, button visibility is left alone.
  if (!FReport->ComponentState().Contains(csDesigning)) {
    const TfrPreviewButtons& b = FReport->PreviewButtons;
    ZoomBtn->SetVisible(b.Contains(pbZoom));
    LoadBtn->SetVisible(b.Contains(pbLoad));
    SaveBtn->SetVisible(b.Contains(pbSave));
    PrintBtn->SetVisible(b.Contains(pbPrint));
    FindBtn->SetVisible(b.Contains(pbFind));
    PageSetupBtn->SetVisible(b.Contains(pbPageSetup));
    const bool ownToolbar = !FEmbedded;
    // Help and Exit belong to a window of its own and stay hidden while the preview is embedded.
    HelpBtn->SetVisible(b.Contains(pbHelp) && ownToolbar);
    ExitBtn->SetVisible(b.Contains(pbExit) && ownToolbar);
    frTBSeparator1->SetVisible(ZoomBtn->Visible());
    frTBSeparator3->SetVisible(FindBtn->Visible() || HelpBtn->Visible());
  }
  // Printing and page setup need at least one installed printer; this check runs even while
  // designing.
  const bool printers = Printer()->Printers()->Count() > 0;
  PrintBtn->SetEnabled(printers);
  PageSetupBtn->SetEnabled(printers);
  // Written into the shared mode, so later windows also start with it.
  if (FReport->InitialZoom != pzDefault) gZoomMode = FReport->InitialZoom;
  for (int i = 0; i < Panel1->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TfrTBButton*>(Panel1->Controls(i))) b->SetGrayedInactive(FReport->GrayedButtons);
}

// Brings the window to the shared zoom. In default mode the checked item is the one whose tag
// equals the rounded percent, e.g. zoom 0.75 checks 75; tag > 3 keeps the mode items out. With a
// zoom like 0.8, no item matches and the old check stays.
void TfrPreviewForm::ResetView(bool ResetPosition) {
  FZoom = gZoom;
  FMode = gZoomMode;
  for (TMenuItem* item : ZoomItems) {
    const int tag = item->Tag();
    const bool checked = FMode == pzDefault ? tag == R(FZoom * 100) && tag > 3 : tag == static_cast<int>(FMode);
    if (checked) item->SetChecked(true);
  }
  if (ResetPosition) {
    FCurPage = 1;
    FOfsX = FOfsY = FLastH = FLastV = 0;
    // Setting the bars' positions here shifts no pixels; FScrolling makes the change handlers skip
    // ScrollWindow.
    FScrolling = true;
    HScrollBar->SetPosition(0);
    VScrollBar->SetPosition(0);
    FScrolling = false;
  }
  UpdatePageLabel();
  Layout();
  // Every page is marked hidden and handed to Draw with an empty rect before the repaint decides
  // again which pages show.
  if (FPages)
    for (int i = 0; i < FPages->Count(); ++i) {
      (*FPages)[i].Visible = false;
      FPages->Draw(i, PBox->Canvas(), TRect{});
    }
  // A page can be removed only while more than one remains.
  RemovePageItem->SetEnabled(PageCount() > 1);
  PBox->Repaint();
}

void TfrPreviewForm::UpdatePageLabel() {
  // Listeners such as the embedded panel hear of the change before the label is updated. The label
  // reads the page text followed by, e.g., 3/12.
  if (OnPageChanged) OnPageChanged();
  if (PageCount() == 0)
    Label1->SetCaption("");
  else
    Label1->SetCaption(frLoadStr(frRes_Page) + " " + IntToStr(FCurPage) + "/" + IntToStr(PageCount()));
}

void TfrPreviewForm::ScrollToCurrentPage() {
  if (!FPages || FCurPage < 1 || FCurPage > PageCount()) return;
  // ScreenRect is unscrolled, so a page top minus the 10 px layout margin is the bar position that
  // puts the page 10 px below the box's top: a top of 1210 gives 1200.
  const int top = (*FPages)[FCurPage - 1].ScreenRect.Top - 10;
  if (top != VScrollBar->Position()) SetVScroll(top);
}

void TfrPreviewForm::GoToPage(int Page) {
  if (PageCount() == 0) return;
  // Out-of-range pages are clamped: 0 goes to page 1.
  FCurPage = std::clamp(Page, 1, PageCount());
  UpdatePageLabel();
  ScrollToCurrentPage();
}

void TfrPreviewForm::Layout() {
  if (!FPages || FPages->Count() == 0) return;
  // Paint only fills the box while this runs, because page rects and offsets change midway.
  FPaintAllowed = false;
  std::vector<TSize> sizes;
  for (int i = 0; i < FPages->Count(); ++i) {
    const TfrPageMetrics& m = (*FPages)[i].PrnInfo;
    sizes.push_back(TSize{m.PaperWidth, m.PaperHeight});
  }
  FCurPage = std::clamp(FCurPage, 1, FPages->Count());
  const int B = PBox->ClientWidth(), BH = PBox->ClientHeight();
  const TfrPreviewLayout lay = frLayoutPages(sizes, FCurPage, FMode, FZoom, B, BH);
  // Fit modes compute their own zoom, which replaces FZoom and appears on the zoom button.
  FZoom = lay.Zoom;
  for (TMenuItem* item : ZoomItems) {
    const int tag = item->Tag();
    if (FMode == pzDefault ? tag == R(FZoom * 100) && tag > 3 : tag == static_cast<int>(FMode)) item->SetChecked(true);
  }
  ZoomBtn->SetCaption(IntToStr(R(FZoom * 100)) + "%");
  // lay.Pages has one rect per size, in page order.
  for (int i = 0; i < FPages->Count(); ++i) (*FPages)[i].ScreenRect = lay.Pages[static_cast<std::size_t>(i)];
  // The side controls.
  const int rh = RPanel->ClientHeight();
  // The page buttons sit at the bottom of the right panel, and the vertical bar takes the height
  // above them.
  PgDown->SetBounds(0, rh - 16, 16, 16);
  PgUp->SetBounds(0, PgDown->Top() - 16, 16, 16);
  VScrollBar->SetBounds(0, 0, 16, std::max(0, PgUp->Top() - 1));
  HScrollBar->SetBounds(HScrollBar->Left(), HScrollBar->Top(),
                        std::max(0, BPanel->ClientWidth() - HScrollBar->Left() -
                                        (RPanel->Visible() ? VScrollBar->Width() : 0)),
                        HScrollBar->Height());
  // New ranges may clamp the positions. FScrolling keeps those changes from scrolling the box,
  // whose offsets are set directly below.
  FScrolling = true;
  HScrollBar->SetParams(std::min(HScrollBar->Position(), lay.HRange), 0, lay.HRange);
  VScrollBar->SetParams(std::min(VScrollBar->Position(), lay.VRange), 0, lay.VRange);
  FScrolling = false;
  HScrollBar->SetEnabled(lay.HRange != 0);
  VScrollBar->SetEnabled(lay.VRange != 0);
  // The bars may have moved back within their ranges.
  FOfsX = -HScrollBar->Position();
  FOfsY = -VScrollBar->Position();
  FLastH = HScrollBar->Position();
  FLastV = VScrollBar->Position();
  // An embedded preview does not take focus from its host form.
  if (Visible() && ScrollBox1->CanFocus() && !FEmbedded) SetActiveControl(ScrollBox1);
  // Keeps the current page at the top after a zoom or resize.
  ScrollToCurrentPage();
  FPaintAllowed = true;
}

// ---- Scrolling ---------------------------------------------------------------------------------------

void TfrPreviewForm::SetHScroll(int Position) { HScrollBar->SetPosition(Position); }
void TfrPreviewForm::SetVScroll(int Position) { VScrollBar->SetPosition(Position); }

// The offset and last position always follow the bar. The box is scrolled by the difference only
// for user scrolling: from 100 to 130, dx is -30 and the content moves left 30 px.
void TfrPreviewForm::HScrollChange() {
  const int pos = HScrollBar->Position();
  const int dx = FLastH - pos;
  FOfsX = -pos;
  FLastH = pos;
  if (FScrolling || dx == 0) return;
  if (PBox->HandleAllocated() && PBox->Showing())
    ScrollWindow(PBox->Handle(), dx, 0, nullptr, nullptr);
}

void TfrPreviewForm::VScrollChange() {
  const int pos = VScrollBar->Position();
  const int dy = FLastV - pos;
  FOfsY = -pos;
  FLastV = pos;
  if (FScrolling || dy == 0) return;
  if (PBox->HandleAllocated() && PBox->Showing())
    ScrollWindow(PBox->Handle(), 0, dy, nullptr, nullptr);
  // With no pages there is no current page to find.
  if (!FPages) return;
  // The page standing at the line just under the box's top becomes the current one.
  for (int i = 0; i < FPages->Count(); ++i) {
    const TRect& r = (*FPages)[i].ScreenRect;
    // Finds the page crossing the box's line y 11. With FOfsY -1200, a page with top 1210 and
    // bottom 2410 gives 10 and 1210 on screen, so it becomes current.
    if (r.Top + FOfsY < 11 && r.Bottom + FOfsY > 11) {
      if (FCurPage != i + 1) {
        FCurPage = i + 1;
        UpdatePageLabel();
      }
      break;
    }
  }
}

void TfrPreviewForm::MouseWheel(int Delta) {
  if (!FPages) return;
  // Each 120 units is one notch; a smaller delta still counts as one notch its way. A delta of
  // -240 moves down by 2 × SmallChange × WheelStep.
  const int notches = Delta / 120 != 0 ? Delta / 120 : (Delta > 0 ? 1 : Delta < 0 ? -1 : 0);
  SetVScroll(VScrollBar->Position() - notches * VScrollBar->SmallChange() * WheelStep);
}

void TfrPreviewForm::Resize() {
  TForm::Resize();
  // Layout runs only when there is something shown to lay out.
  if (FPages && Visible()) {
    Layout();
    PBox->Invalidate();
  }
}

// ---- Keys ------------------------------------------------------------------------------------------

void TfrPreviewForm::FormKeyDown(Word& Key, TShiftState Shift) {
  if (!FPages) return;
  const bool ctrl = Shift.Contains(ssCtrl);
  // Handled keys end with Key set to 0 so they do not reach the focused control. Home and End
  // without Ctrl, and other keys without Ctrl, return early and leave Key as it was.
  switch (Key) {
    case VK_UP:
      SetVScroll(VScrollBar->Position() - VScrollBar->SmallChange());
      break;
    case VK_DOWN:
      SetVScroll(VScrollBar->Position() + VScrollBar->SmallChange());
      break;
    case VK_LEFT:
      SetHScroll(HScrollBar->Position() - HScrollBar->SmallChange());
      break;
    case VK_RIGHT:
      SetHScroll(HScrollBar->Position() + HScrollBar->SmallChange());
      break;
    case VK_PRIOR:
      if (ctrl)
        PgUpClick();
      else
        SetVScroll(VScrollBar->Position() - VScrollBar->LargeChange());
      break;
    case VK_NEXT:
      if (ctrl)
        PgDownClick();
      else
        SetVScroll(VScrollBar->Position() + VScrollBar->LargeChange());
      break;
    case VK_SPACE:
      ZoomBtnClick();
      break;
    case VK_ESCAPE:
      ExitBtnClick();
      break;
    case VK_HOME:
      if (!ctrl) return;
      SetVScroll(0);
      break;
    case VK_END:
      if (!ctrl) return;
      GoToPage(PageCount());
      break;
    case VK_F3:
      if (!SearchText.empty()) {
        // When the user has moved to another page since the last search, the search restarts at
        // that page's first record.
        if (FCurPage - 1 != SearchPage) {
          SearchPage = FCurPage - 1;
          SearchRecord = 0;
        }
        FindNext();
      }
      break;
    default:
      if (!ctrl) return;
      if (Key == 'O')
        LoadBtnClick();
      else if (Key == 'S')
        SaveBtnClick();
      else if (Key == 'P') {
        // Ctrl+P follows the button's state, so it does nothing without a printer.
        if (PrintBtn->Enabled()) PrintBtnClick();
      } else if (Key == 'F')
        FindBtnClick();
      break;
  }
  Key = 0;
}

// ---- Page buttons, zoom --------------------------------------------------------------------------

void TfrPreviewForm::PgUpClick() {
  if (!FPages) return;
  // On page 1 this stays on page 1 but still scrolls back to its top.
  GoToPage(std::max(1, FCurPage - 1));
}

void TfrPreviewForm::PgDownClick() {
  if (!FPages) return;
  GoToPage(std::min(PageCount(), FCurPage + 1));
}

void TfrPreviewForm::ZoomBtnClick() {
  // The page-editing items are hidden so the button's menu offers only zooms; the menu opens at
  // the button's lower left corner.
  EditPageItem->SetVisible(false);
  AddPageItem->SetVisible(false);
  RemovePageItem->SetVisible(false);
  const TPoint p = ZoomBtn->ClientToScreen(TPoint{0, ZoomBtn->Height()});
  ProcMenu->Popup(p.X, p.Y);
}

void TfrPreviewForm::ZoomItemClick(TMenuItem* Item) {
  FOfsX = 0;
  const int tag = Item->Tag();
  // Tags 1 to 3 pick a fit mode; any other tag is a percentage, e.g. 75 gives zoom 0.75.
  if (tag == 1)
    FMode = pzPageWidth;
  else if (tag == 2)
    FMode = pzOnePage;
  else if (tag == 3)
    FMode = pzTwoPages;
  else {
    FMode = pzDefault;
    FZoom = tag / 100.0;
  }
  Item->SetChecked(true);
  SetHScroll(0);
  Layout();
  // Saved after Layout, so a fit mode stores the zoom it computed.
  gZoom = FZoom;
  gZoomMode = FMode;
  PBox->Repaint();
}

// ---- The window's life ------------------------------------------------------------------------

void TfrPreviewForm::DoShow() {
  if (FormStyle() == fsMDIChild)
    SetWindowState(wsNormal);
  else if (!FEmbedded)
    RestoreFormPosition(this, kClassName);
  // The three mode captions are loaded again on every show.
  ZoomItems[7]->SetCaption(frLoadStr(frRes_ZoomModes));
  ZoomItems[8]->SetCaption(frLoadStr(frRes_ZoomModes + 1));
  ZoomItems[9]->SetCaption(frLoadStr(frRes_ZoomModes + 2));
  TForm::DoShow();
  // After the base DoShow, the view is reset to page 1 at the top with the shared zoom.
  ResetView(true);
}

void TfrPreviewForm::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // caNone means closing was refused, so nothing is saved.
  if (Action == caNone) return;
  if (FormStyle() != fsMDIChild) SaveFormPosition(this, kClassName);
  // Once closing is allowed, the window frees itself.
  Action = caFree;
}

void TfrPreviewForm::Activate() {
  TForm::Activate();
  // The preview's help file while it is active; no such file ships, and the platform's context
  // help shows the controls' hints whatever file is named.
  FSavedHelpFile = GetHelpFile();
  SetHelpFile("VUdoro.hlp");
}

void TfrPreviewForm::Deactivate() {
  TForm::Deactivate();
  SetHelpFile(FSavedHelpFile);
}

void TfrPreviewForm::Dispatch(TMessage& Message) {
  // In help mode, a left or right press anywhere goes to HelpPress with client coordinates and
  // goes no further.
  if (FHelpMode && (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_RBUTTONDOWN)) {
    HelpPress(SmallPointToPoint(Message.LParam));
    return;
  }
  TForm::Dispatch(Message);
}
