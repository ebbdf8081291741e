// The button painter of ToolCtrlsEh: check boxes and the faces of edit buttons, the cache of
// painted faces, and the geometry they are drawn by.
#include <algorithm>

#include "controls/ToolCtrlsEh.h"
#include "framework/base/Format.h"
#include "framework/ui/WinApi.h"

namespace {

// The state bits shared by both DrawFrameControl styles of PaintFace.
unsigned FrameControlFlags(bool Pressed, bool Flat, bool Enabled) {
  unsigned flags = 0;
  if (Pressed) flags |= DFCS_PUSHED;
  if (Flat) flags |= DFCS_FLAT;
  if (!Enabled) flags |= DFCS_INACTIVE;
  return flags;
}

// Fills a rectangle with the selected brush of a system colour, as PatBlt with PATCOPY does.
void PatFill(HDC DC, const TRect& r, int sysColor) {
  HBRUSH old = SelectObject(DC, GetSysColorBrush(sysColor));
  PatBlt(DC, r.Left, r.Top, r.Width(), r.Height(), PATCOPY);
  SelectObject(DC, old);
}

// The face's background: a flat face is filled and loses 1 pixel, a 3-D one gets a raised (or
// sunken) edge and loses 2.
void FaceBackground(HDC DC, TRect& r, bool Pressed, bool Flat) {
  if (Flat) {
    FillRect(DC, r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(r, -1, -1);
  } else {
    DrawEdge(DC, r, Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    InflateRect(r, -2, -2);
  }
}

// Draws the marks of a face: enabled in the button-text colour; disabled first in the
// highlight colour one pixel right and down, then in the shadow colour.
template <typename DrawMarks>
void PaintMarks(bool Enabled, DrawMarks draw) {
  if (Enabled) {
    draw(0, COLOR_BTNTEXT);
  } else {
    draw(1, COLOR_BTNHIGHLIGHT);
    draw(0, COLOR_BTNSHADOW);
  }
}

// The three dots of an ellipsis face inside r.
void PaintEllipsisDots(HDC DC, const TRect& r, bool Pressed, bool Enabled) {
  TPoint first;
  int dot = 0, gap = 0;
  // EllipsisDotsEh gives the first dot's corner, the dot size and the gap.
  EllipsisDotsEh(r, Pressed, first, dot, gap);
  PaintMarks(Enabled, [&](int offset, int color) {
    for (int i = 0; i < 3; ++i)
      PatFill(DC, Bounds(first.X + i * (dot + gap) + offset, first.Y + offset, dot, dot), color);
  });
}

void PaintEllipsisFace(HDC DC, TRect r, bool Pressed, bool Flat, bool Enabled) {
  FaceBackground(DC, r, Pressed, Flat);
  PaintEllipsisDots(DC, r, Pressed, Enabled);
}

// The bars of a plus or minus face (vert empty for minus).
void PaintPlusMinusBars(HDC DC, const TRect& horz, const TRect& vert, bool Enabled) {
  PaintMarks(Enabled, [&](int offset, int color) {
    TRect h = horz, v = vert;
    OffsetRect(h, offset, offset);
    OffsetRect(v, offset, offset);
    PatFill(DC, h, color);
    // A minus face passes an empty vertical bar, which is not filled.
    if (!IsRectEmpty(v)) PatFill(DC, v, color);
  });
}

void PaintPlusMinusFace(HDC DC, TRect r, bool Plus, bool Pressed, bool Flat, bool Enabled) {
  FaceBackground(DC, r, Pressed, Flat);
  // A flat face was already filled by FaceBackground; a 3-D face is refilled here inside its edge
  // before the bars.
  if (!Flat) FillRect(DC, r, GetSysColorBrush(COLOR_BTNFACE));
  TRect horz, vert;
  PlusMinusBarsEh(r, Plus, Flat, Pressed, horz, vert);
  PaintPlusMinusBars(DC, horz, vert, Enabled);
}

// Paints one face (not a check box) straight into DC.
void PaintFace(HDC DC, TButtonFaceStyleEh Style, TRect r, bool LowerHalf, bool Pressed, bool Flat,
               bool Enabled) {
  const unsigned flags = FrameControlFlags(Pressed, Flat, Enabled);
  switch (Style) {
    case bfsDropDownEh:
      DrawFrameControl(DC, r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | flags);
      break;
    case bfsUpDownEh:
      // An up-down face is painted one half at a time; LowerHalf selects the down arrow.
      DrawFrameControl(DC, r, DFC_SCROLL, (LowerHalf ? DFCS_SCROLLDOWN : DFCS_SCROLLUP) | flags);
      break;
    case bfsEllipsisEh:
      PaintEllipsisFace(DC, r, Pressed, Flat, Enabled);
      break;
    case bfsPlusEh:
    case bfsMinusEh:
      PaintPlusMinusFace(DC, r, Style == bfsPlusEh, Pressed, Flat, Enabled);
      break;
    // Check boxes are painted by PaintCheckBoxEh, not here.
    case bfsCheckBoxEh:
      break;
  }
}

void PaintCachedFace(HDC DC, const TRect& r, const TButtonFaceKeyEh& key) {
  TBitmap* bitmap = ButtonsBitmapCache()->GetButtonBitmap(key);
  // The cache keeps zero-sized bitmaps unpainted; nothing is copied for them.
  if (bitmap->Width() <= 0 || bitmap->Height() <= 0) return;
  StretchBlt(DC, r.Left, r.Top, r.Width(), r.Height(), bitmap->Canvas()->Handle(), 0, 0, bitmap->Width(),
             bitmap->Height(), SRCCOPY);
}

// Every input that changes a face's look goes into the key, so equal calls share one cached
// bitmap.
TButtonFaceKeyEh FaceKey(const TRect& r, TButtonFaceStyleEh style, bool flat, bool pressed, bool active,
                         bool enabled, bool bottomHalf, TCheckBoxState checkState) {
  TButtonFaceKeyEh key;
  key.Width = r.Width();
  key.Height = r.Height();
  key.Style = static_cast<Byte>(style);
  key.Flat = flat;
  key.Pressed = pressed;
  key.Active = active;
  key.Enabled = enabled;
  key.BottomHalf = bottomHalf;
  key.CheckState = static_cast<Byte>(checkState);
  return key;
}

void PaintFaceKey(TCanvas* canvas, const TButtonFaceKeyEh& key) {
  // The face is painted at the origin of the cache bitmap, which has the key's size.
  const TRect r = Rect(0, 0, key.Width, key.Height);
  if (key.Style == bfsCheckBoxEh)
    PaintCheckBoxEh(canvas->Handle(), r, static_cast<TCheckBoxState>(key.CheckState), key.Enabled, key.Flat,
                    key.Pressed, key.Active);
  else
    PaintButtonFaceEh(canvas->Handle(), static_cast<TButtonFaceStyleEh>(key.Style), r, key.BottomHalf,
                      key.Pressed, key.Active, key.Flat, key.Enabled);
}

// Makes r square, centred on its longer side; the odd pixel left over stays at the right or
// bottom.
void MakeSquare(TRect& r) {
  // A 10x6 rectangle moves Left by 2 and keeps width 6; an 11x6 one also moves by 2, leaving 3
  // pixels on the right.
  const int w = r.Width(), h = r.Height();
  if (w > h) {
    r.Left += (w - h) / 2;
    r.Right = r.Left + h;
  } else if (h > w) {
    r.Top += (h - w) / 2;
    r.Bottom = r.Top + w;
  }
}

}  // namespace

TButtonFaceStyleEh ButtonFaceStyleOfEh(TEditButtonStyleEh Style) {
  // Indexed by the style's numeric value; two consecutive styles both give the up-down face. Style
  // must be one of the first six values.
  static const TButtonFaceStyleEh map[] = {bfsDropDownEh, bfsEllipsisEh, bfsUpDownEh,
                                           bfsUpDownEh,   bfsPlusEh,     bfsMinusEh};
  return map[Style];
}

// ---- Cache -------------------------------------------------------------------------------------------

TButtonsBitmapCache::TButtonsBitmapCache() : Painter(PaintFaceKey) {}
TButtonsBitmapCache::~TButtonsBitmapCache() = default;

TBitmap* TButtonsBitmapCache::GetButtonBitmap(TButtonFaceKeyEh Key) {
  // The key is packed: its sizes are read and written by value, never through references.
  const int width = Key.Width, height = Key.Height;
  // Negative sizes become 0, so keys that differ only in a negative size find the same entry.
  Key.Width = width < 0 ? 0 : width;
  Key.Height = height < 0 ? 0 : height;
  // A linear search; the first entry with an equal key is returned.
  for (const auto& item : FItems)
    if (item->Key == Key) return item->Bitmap.get();
  auto item = std::make_unique<TButtonBitmapInfoBitmapEh>();
  item->Key = Key;
  item->Bitmap = std::make_unique<TBitmap>(Key.Width, Key.Height);
  // Zero-sized bitmaps are stored without painting, and PaintCachedFace skips them.
  if (Painter && Key.Width > 0 && Key.Height > 0) Painter(item->Bitmap->Canvas(), Key);
  FItems.push_back(std::move(item));
  // The bitmap stays owned by the cache and lives until Clear.
  return FItems.back()->Bitmap.get();
}

void TButtonsBitmapCache::Clear() { FItems.clear(); }

bool UseButtonsBitmapCache = true;

TButtonsBitmapCache* ButtonsBitmapCache() {
  // A function-local static: the colour-change handler is registered once, on the first call.
  static TButtonsBitmapCache cache;
  // The faces are painted in the system colours: a change of the scheme empties the cache.
  static const int handler = AddSysColorChangeHandler([] { cache.Clear(); });
  (void)handler;
  return &cache;
}

void ClearButtonsBitmapCache() { ButtonsBitmapCache()->Clear(); }

// ---- Geometry ----------------------------------------------------------------------------------------

void UpDownHalvesEh(const TRect& Rect, bool FlatFrame, TRect& Upper, TRect& Lower, TRect& Line) {
  // With height 21, half is 10: Upper takes the top 10 rows, Lower the bottom 10, and the middle
  // row is Line. With height 20 Line is empty.
  const int half = Rect.Height() / 2;
  Upper = Rect;
  Upper.Bottom = Rect.Top + half;
  Lower = Rect;
  Lower.Top = Rect.Bottom - half;
  if (FlatFrame) {
    // Each half loses a pixel on every side, widening the gap between them by 2.
    InflateRect(Upper, -1, -1);
    InflateRect(Lower, -1, -1);
  }
  Line = ::Rect(Upper.Left, Upper.Bottom, Upper.Right, Lower.Top);
  // Keeps Line from being inverted when the insets make the halves overlap.
  if (Line.Bottom < Line.Top) Line.Bottom = Line.Top;
}

void EllipsisDotsEh(const TRect& Face, bool Pressed, TPoint& First, int& DotSize, int& Gap) {
  const int w = Face.Width();
  // A 10-pixel face gets dots of 2 and gaps of 1: total 8, so the first dot starts 1 pixel in.
  DotSize = w < 8 ? 1 : 2;
  Gap = w < 12 ? 1 : 2;
  const int total = 3 * DotSize + 2 * Gap;
  First.X = Face.Left + (w - total) / 2;
  First.Y = Face.Top + (Face.Height() - DotSize) / 2;
  if (Pressed) {
    ++First.X;
    ++First.Y;
  }
}

void PlusMinusBarsEh(const TRect& Face, bool Plus, bool Flat, bool Pressed, TRect& HorzBar, TRect& VertBar) {
  const int w = Face.Width(), h = Face.Height();
  const int m = std::max(0, std::min(w, h));
  // A 14-pixel face: len 8, thick 2, both parity steps leave 8. An 11-pixel face: len 6, thick 2;
  // 6-11 is odd, so len 5; for plus 5-2 is odd and m<12, so len 6.
  int len = std::max(1, m * 4 / 7);
  const int thick = std::max(1, len / 3);
  if (Flat) len -= 1;
  // The bar takes the parity of the face so that it can be centred; it gets it by losing a pixel.
  if ((len - m) % 2 != 0) len -= 1;
  // For plus the bar and its thickness get the same parity, so the vertical bar centres on the
  // horizontal one.
  if (Plus && (len - thick) % 2 != 0) len += m >= 12 ? -1 : 1;
  len = std::max(len, 1);
  const int shift = Pressed ? 1 : 0;
  HorzBar = Bounds(Face.Left + (w - len) / 2 + shift, Face.Top + (h - thick) / 2 + shift, len, thick);
  // A minus face has no vertical bar.
  VertBar = Plus ? Bounds(Face.Left + (w - thick) / 2 + shift, Face.Top + (h - len) / 2 + shift, thick, len)
                 : TRect{};
}

TRect AdjustCheckBoxRectEh(TRect ClientRect, TAlignment Alignment, TTextLayout Layout) {
  const int rw = ClientRect.Width(), rh = ClientRect.Height();
  // The box is never bigger than the client rectangle.
  const int w = std::min(rw, DefaultCheckBoxWidth());
  const int h = std::min(rh, DefaultCheckBoxHeight());
  TRect r = ClientRect;
  // Alignment and layout apply only when there is spare room; otherwise the box stays at the
  // top-left.
  if (rw > DefaultCheckBoxWidth()) {
    if (Alignment == taRightJustify)
      r.Left = ClientRect.Right - w;
    else if (Alignment == taCenter)
      r.Left = ClientRect.Left + rw / 2 - w / 2;
  }
  if (rh > DefaultCheckBoxHeight()) {
    if (Layout == tlCenter)
      r.Top = ClientRect.Top + rh / 2 - h / 2;
    else if (Layout == tlBottom)
      r.Top = ClientRect.Bottom - h;
  }
  r.Right = r.Left + w;
  r.Bottom = r.Top + h;
  return r;
}

// ---- Painting ----------------------------------------------------------------------------------------

void PaintCheckBoxEh(HDC DC, TRect Rect, TCheckBoxState State, bool Enabled, bool Flat, bool Down,
                     bool Active) {
  MakeSquare(Rect);
  unsigned flags = DFCS_BUTTONCHECK;
  if (State == cbChecked) flags |= DFCS_CHECKED;
  // Grayed is drawn as a checked three-state box.
  if (State == cbGrayed) flags |= DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (!Enabled) flags |= DFCS_INACTIVE;
  if (Down) flags |= DFCS_PUSHED;
  auto draw = [&](TRect r) { DrawFrameControl(DC, r, DFC_BUTTON, flags); };
  if (!Flat) {
    draw(Rect);
    return;
  }
  // The box's own edge falls outside the clip; a thin frame takes its place.
  const int saved = SaveDC(DC);
  // The box is drawn one pixel larger than Rect while the clip is one pixel inside it, so its
  // outer two pixels are cut away.
  IntersectClipRect(DC, Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
  TRect outer = Rect;
  InflateRect(outer, 1, 1);
  draw(outer);
  RestoreDC(DC, saved);
  TRect frame = Rect;
  InflateRect(frame, -1, -1);
  // The thin frame is drawn in the button face colour when active, else in the shadow colour.
  FrameRect(DC, frame, GetSysColorBrush(Active ? COLOR_BTNFACE : COLOR_BTNSHADOW));
}

void PaintButtonFaceEh(HDC DC, TButtonFaceStyleEh Style, TRect Rect, bool LowerHalf, bool Pressed,
                       bool Active, bool Flat, bool Enabled) {
  TRect face = Rect;
  int saved = 0;
  if (Flat) {
    // A flat face is drawn larger than Rect: active by 1 (then clipped inside Rect and given a
    // thin edge), inactive by 2.
    InflateRect(face, Active ? 1 : 2, Active ? 1 : 2);
    if (Active) {
      saved = SaveDC(DC);
      IntersectClipRect(DC, Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
    }
  }
  PaintFace(DC, Style, face, LowerHalf, Pressed, Flat, Enabled);
  // saved is set only by the flat, active branch.
  if (saved) {
    RestoreDC(DC, saved);
    TRect edge = Rect;
    // A one-pixel edge replaces the clipped-away border of the face.
    DrawEdge(DC, edge, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
}

void PaintButtonEh(HDC DC, TRect Rect, TColor Color, TCheckBoxState CheckState, bool Enabled, bool Active,
                   bool Flat, int DownButton, TButtonFaceStyleEh Style) {
  if (Style == bfsCheckBoxEh) {
    MakeSquare(Rect);
    // The flat box shrinks by a pixel to make room for the frame drawn around it below.
    if (Flat) InflateRect(Rect, -1, -1);
    if (UseButtonsBitmapCache)
      PaintCachedFace(DC, Rect,
                      FaceKey(Rect, Style, Flat, DownButton != 0, Active, Enabled, false, CheckState));
    else
      PaintCheckBoxEh(DC, Rect, CheckState, Enabled, Flat, DownButton != 0, Active);
    if (Flat) {
      InflateRect(Rect, 1, 1);
      if (Active) {
        DrawEdge(DC, Rect, BDR_SUNKENOUTER, BF_RECT);
      } else {
        // Inactive flat box: a frame in the control's colour; the brush is made and deleted on
        // each paint.
        HBRUSH brush = CreateSolidBrush(Color);
        FrameRect(DC, Rect, brush);
        DeleteObject(brush);
      }
    }
    return;
  }

  // Only an inactive flat button gets the colour frame; an active flat face draws its own edge in
  // PaintButtonFaceEh.
  const bool flatFrame = Flat && !Active;
  TRect r = Rect;
  int saved = 0;
  if (flatFrame) {
    InflateRect(r, -1, -1);
    // The clip is needed only when painting directly; a cached face is a bitmap stretched into its
    // part.
    if (!UseButtonsBitmapCache) {
      saved = SaveDC(DC);
      IntersectClipRect(DC, r.Left, r.Top, r.Right, r.Bottom);
    }
  }
  auto paint = [&](const TRect& part, bool pressed, bool lower) {
    // Skips empty parts, such as the halves of a very short up-down button.
    if (IsRectEmpty(part)) return;
    if (UseButtonsBitmapCache)
      PaintCachedFace(DC, part, FaceKey(part, Style, Flat, pressed, Active, Enabled, lower, cbUnchecked));
    else
      PaintButtonFaceEh(DC, Style, part, lower, pressed, Active, Flat, Enabled);
  };
  if (Style == bfsUpDownEh) {
    TRect upper, lower, line;
    // With a flat frame the whole Rect is passed, because UpDownHalvesEh insets each half itself.
    UpDownHalvesEh(flatFrame ? Rect : r, flatFrame, upper, lower, line);
    // DownButton 1 presses the upper half and 2 the lower; other styles take any nonzero value as
    // pressed.
    paint(upper, DownButton == 1, false);
    paint(lower, DownButton == 2, true);
    if (!IsRectEmpty(line)) {
      HBRUSH brush = CreateSolidBrush(Color);
      // The gap between the halves is filled in the control's colour.
      FillRect(DC, line, brush);
      DeleteObject(brush);
    }
  } else {
    paint(r, DownButton != 0, false);
  }
  if (flatFrame) {
    if (saved) RestoreDC(DC, saved);
    HBRUSH brush = CreateSolidBrush(Color);
    // The frame is drawn on the outer Rect after the clip has been restored.
    FrameRect(DC, Rect, brush);
    DeleteObject(brush);
  }
}
