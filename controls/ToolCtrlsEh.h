// ToolCtrlsEh: the small controls that edits and grid cells carry, painted in a classic 3-D or a
// flat look: check boxes, the faces of edit buttons (drop-down arrow, ellipsis, up-down arrows,
// plus, minus) and images of an image list; and small routines the edits and the grid share.
//
// Button faces are painted once per distinct look (size, kind, flags) into a bitmap that a
// process-wide cache keeps, then copied onto the target. The cache grows with every new look
// and is emptied only when the system colours change (ClearButtonsBitmapCache).
//
// Faces are always drawn the classic way (DrawEdge and DrawFrameControl): this platform reports
// no visual-style themes. Its widget style draws whole combo boxes and spin boxes, not a
// drop-down button or a spin half standing alone beside an edit's text, so a themed face would
// be a push-button panel with an arrow patched on; and the grid's cells, titles and frames, drawn
// beside these faces, are classic 3-D throughout.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/base/Types.h"
#include "framework/base/Variant.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/Messages.h"
#include "framework/ui/StdCtrls.h"

// ---- Face kinds and the cache key ------------------------------------------------------------------
enum TButtonFaceStyleEh { bfsDropDownEh, bfsEllipsisEh, bfsUpDownEh, bfsCheckBoxEh, bfsPlusEh, bfsMinusEh };
// The styles of edit buttons; ebsGlyphEh shows the button's own glyph.
enum TEditButtonStyleEh { ebsDropDownEh, ebsEllipsisEh, ebsGlyphEh, ebsUpDownEh, ebsPlusEh, ebsMinusEh };

// The face an edit-button style is painted with (a glyph button paints itself: bfsUpDownEh is
// what the table gives it, unused).
TButtonFaceStyleEh ButtonFaceStyleOfEh(TEditButtonStyleEh Style);

#pragma pack(push, 1)
// What a cached face looks like: 15 bytes, compared field by field.
struct TButtonFaceKeyEh {
  std::int32_t Width = 0;  // negative sizes are stored as 0
  std::int32_t Height = 0;
  Byte Style = 0;  // TButtonFaceStyleEh
  Byte Flat = 0;
  Byte Pressed = 0;
  Byte Active = 0;
  Byte Enabled = 0;
  Byte BottomHalf = 0;  // up-down faces: 0 the upper arrow, 1 the lower
  Byte CheckState = 0;  // 0 unchecked, 1 checked, 2 grayed
  bool operator==(const TButtonFaceKeyEh&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(TButtonFaceKeyEh) == 15);

// One cache entry: a key and the bitmap painted for it (owned).
struct TButtonBitmapInfoBitmapEh {
  TButtonFaceKeyEh Key;
  std::unique_ptr<TBitmap> Bitmap;
};

// Paints the face a key describes into a canvas of the key's size, at (0, 0).
using TButtonFacePainterEh = std::function<void(TCanvas* Canvas, const TButtonFaceKeyEh& Key)>;

// The painted faces, searched in the order they were added.
class TButtonsBitmapCache {
 public:
  TButtonsBitmapCache();
  virtual ~TButtonsBitmapCache();
  int Count() const { return static_cast<int>(FItems.size()); }
  const TButtonBitmapInfoBitmapEh& Items(int Index) const { return *FItems.at(Index); }
  // The bitmap of the first entry with an equal key (negative sizes clamped to 0 first);
  // without one, a new bitmap of the key's size painted by Painter and added. The bitmap stays
  // valid until Clear.
  TBitmap* GetButtonBitmap(TButtonFaceKeyEh Key);
  // Frees every entry and its bitmap.
  virtual void Clear();
  // The painter of new entries (PaintCheckBoxEh for check boxes, PaintButtonFaceEh for the
  // others); tests replace it to count the paints.
  TButtonFacePainterEh Painter;

 private:
  std::vector<std::unique_ptr<TButtonBitmapInfoBitmapEh>> FItems;
};

// Whether PaintButtonEh goes through the cache (True at start).
extern bool UseButtonsBitmapCache;
// The process-wide cache.
TButtonsBitmapCache* ButtonsBitmapCache();
// Empties the cache; called when the system colours change.
void ClearButtonsBitmapCache();

// ---- Sizes -----------------------------------------------------------------------------------------
// The width of flat edit buttons, from DefaultFlatButtonWidthEh on first use (the grid takes it
// for its in-cell buttons when flat); a program may set another.
int FlatButtonWidth();
void SetFlatButtonWidth(int Value);
// The size of one image of the system's check-box bitmap (InitCheckBoxSizeEh on first use).
int DefaultCheckBoxWidth();
int DefaultCheckBoxHeight();
// Reads the system's check-box bitmap (four images across, three down).
void InitCheckBoxSizeEh();

// Round(TextHeight / 3 * 2) made odd (an even one + 1), at most ScrollBarWidth.
int DefaultFlatButtonWidthEh(int TextHeight, int ScrollBarWidth);
// The same for the text height of the screen's font and the system's scroll-bar width.
int DefaultFlatButtonWidthEh();
// Width, or Round(Width * 3 / 2) (halves to even) when Wide.
int WidenButtonWidthEh(int Width, bool Wide);

// A rectangle of check-box size inside Rect: as wide and high as the check box where Rect
// allows; placed right or centred (only when Rect is wider) and centred or at the bottom (only
// when Rect is taller).
TRect AdjustCheckBoxRectEh(TRect ClientRect, TAlignment Alignment, TTextLayout Layout);

// ---- Painting --------------------------------------------------------------------------------------
// A check box in Rect (made square), State 0 unchecked, 1 checked, 2 grayed. Flat: the box's own
// edge is left out and the rectangle framed in the button-face colour when Active, else the
// shadow colour.
void PaintCheckBoxEh(HDC DC, TRect Rect, TCheckBoxState State, bool Enabled, bool Flat, bool Down,
                     bool Active);
// One face (not a check box) in Rect: LowerHalf picks the lower arrow of an up-down face. A
// flat face grows by 1 (Active) or 2 before painting so that its own edge falls outside; an
// active flat face gets a thin raised (or, pressed, sunken) edge instead.
void PaintButtonFaceEh(HDC DC, TButtonFaceStyleEh Style, TRect Rect, bool LowerHalf, bool Pressed,
                       bool Active, bool Flat, bool Enabled);
// Paints one button of any face kind into Rect. DownButton: 0 nothing pressed, 1 the whole
// button or the upper half, 2 the lower half. Color is the colour around the button: it frames
// a flat, inactive button and fills the line between the halves of an up-down button.
void PaintButtonEh(HDC DC, TRect Rect, TColor Color, TCheckBoxState CheckState, bool Enabled, bool Active,
                   bool Flat, int DownButton, TButtonFaceStyleEh Style);

// The halves of an up-down face in Rect (FlatFrame: each shrunk by 1 on every side) and the
// line between them that PaintButtonEh fills with the surrounding colour (empty when the
// height is even and there is no flat frame).
void UpDownHalvesEh(const TRect& Rect, bool FlatFrame, TRect& Upper, TRect& Lower, TRect& Line);
// The three dots of an ellipsis face inside Face: where the first is, its size and the gap.
void EllipsisDotsEh(const TRect& Face, bool Pressed, TPoint& First, int& DotSize, int& Gap);
// The bars of a plus or minus face inside Face: the horizontal one and, for a plus, the
// vertical one (empty for a minus).
void PlusMinusBarsEh(const TRect& Face, bool Plus, bool Flat, bool Pressed, TRect& HorzBar, TRect& VertBar);

// ---- Images and lines ------------------------------------------------------------------------------
// The image list's form of a colour: clNone -> CLR_NONE, clDefault -> CLR_DEFAULT, others RGB.
TColor ImageListColorEh(TColor Color);
// Draws an image centred in Rect, clipped to it when it does not fit.
void DrawImageClippedEh(HDC DC, const TRect& Rect, TCustomImageList* Images, int ImageIndex, bool Selected);
// One-pixel dots every 2 * Pen.Width pixels from Start along an axis.
void DrawDottedLineEh(TCanvas* Canvas, TPoint Start, int Length, bool Shift, bool Horizontal);
// Tree-view elements centred in Rect: kinds 0-5 an expand box (3-5 with the plus) with
// connector lines, kinds 6-9 connector lines only; A and B scale the box horizontally and
// vertically.
void DrawFrameLinesEh(TCanvas* Canvas, const TRect& Rect, int Kind, double A, double B, bool Shift);

// ---- Values and clicks -----------------------------------------------------------------------------
// Whether two values are equal: two arrays of the same shape element by element (stopping at
// the first difference); an array and a non-array never; Empty equals only Empty; otherwise the
// variant equality, which never throws (a text that is not a number is unequal to a number).
bool VarEqualsEh(const Variant& V1, const Variant& V2);

// Whether a second click at P2, ElapsedMs after one at P1, makes a double click: within the
// double-click time and the double-click area of the system.
bool IsDoubleClickEh(TPoint P1, TPoint P2, long ElapsedMs);

// Sets a flag for the lifetime of the guard; the flag's earlier value comes back at the end.
struct TFlagGuardEh {
  bool& Flag;
  bool Saved;
  explicit TFlagGuardEh(bool& f) : Flag(f), Saved(f) { Flag = true; }
  ~TFlagGuardEh() { Flag = Saved; }
  TFlagGuardEh(const TFlagGuardEh&) = delete;
  TFlagGuardEh& operator=(const TFlagGuardEh&) = delete;
};
