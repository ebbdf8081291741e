// Image lists: numbered images of one size, drawn by index with their transparent parts left out.
#pragma once

#include <memory>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/ui/Graphics.h"

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

// Drawing styles of DrawEx.
enum : unsigned {
  ILD_NORMAL = 0x0000,
  ILD_TRANSPARENT = 0x0001,
  ILD_FOCUS = 0x0002,     // blended 25% with the foreground colour
  ILD_SELECTED = 0x0004,  // blended 50% with the foreground colour
  ILD_MASK = 0x0010,
};
constexpr TColor CLR_NONE = static_cast<TColor>(0xFFFFFFFF);
constexpr TColor CLR_DEFAULT = static_cast<TColor>(0xFF000000);

class TCustomImageList;

// One of several listeners of an image list's changes (OnChange is the list's own, single one).
// A link leaves its list when it is destroyed or given another; a list going away leaves its
// links without a sender.
class TChangeLink {
 public:
  TChangeLink() = default;
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;
  ~TChangeLink();
  TCustomImageList* Sender() const { return FSender; }
  void SetSender(TCustomImageList* value);
  TNotifyEvent OnChange;

 private:
  friend class TCustomImageList;
  TCustomImageList* FSender = nullptr;
};

class TCustomImageList : public TComponent {
 public:
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;
  void Assign(TPersistent* source) override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Changing the size empties the list.
  void SetWidth(int value) { SetSize(value, FHeight); }
  void SetHeight(int value) { SetSize(FWidth, value); }
  void SetSize(int width, int height);
  int Count() const;

  // Adds the images of a bitmap (a strip of Width-wide images, left to right); white pixels of
  // mask (when given) are transparent. Returns the index of the first image added, -1 when none.
  int Add(TBitmap* image, TBitmap* mask);
  // The same, with the pixels of maskColor transparent (clDefault: the colour of the bottom-left
  // pixel).
  int AddMasked(TBitmap* image, TColor maskColor);
  void Insert(int index, TBitmap* image, TBitmap* mask);
  void InsertMasked(int index, TBitmap* image, TColor maskColor);
  void Replace(int index, TBitmap* image, TBitmap* mask);
  void ReplaceMasked(int index, TBitmap* image, TColor maskColor);
  void Delete(int index);  // -1 deletes all
  void Move(int curIndex, int newIndex);
  void Clear() { Delete(-1); }

  // Draws image index with its top-left at (x, y); a disabled image is drawn embossed in the
  // shadow and highlight colours. An index out of range draws nothing.
  void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
  void Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle style, TImageType type,
            bool enabled = true);
  // style: ILD_ flags; bkColor fills the image's transparent part unless CLR_NONE; fgColor is
  // the colour ILD_FOCUS/ILD_SELECTED blend with (CLR_DEFAULT: clHighlight).
  void DrawEx(HDC dc, int x, int y, int index, TColor bkColor, TColor fgColor, unsigned style);
  // The image in a bitmap of the list's size, its transparent part in BkColor (or clWindow).
  bool GetBitmap(int index, TBitmap* image);

  TColor BkColor() const { return FBkColor; }
  void SetBkColor(TColor value) { FBkColor = value; }
  TColor BlendColor() const { return FBlendColor; }
  void SetBlendColor(TColor value) { FBlendColor = value; }
  TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TDrawingStyle value) { FDrawingStyle = value; }
  TImageType ImageType() const { return FImageType; }
  void SetImageType(TImageType value) { FImageType = value; }
  bool Masked() const { return FMasked; }
  void SetMasked(bool value) { FMasked = value; }
  int AllocBy() const { return FAllocBy; }
  void SetAllocBy(int value) { FAllocBy = value; }

  TNotifyEvent OnChange;
  // Every change also reaches each registered link.
  void RegisterChanges(TChangeLink* link);
  void UnRegisterChanges(TChangeLink* link);

 protected:
  virtual void Change();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  std::vector<TChangeLink*> FLinks;
  int FWidth = 16;
  int FHeight = 16;
  TColor FBkColor = clNone;
  TColor FBlendColor = clNone;
  TDrawingStyle FDrawingStyle = dsNormal;
  TImageType FImageType = itImage;
  bool FMasked = true;
  int FAllocBy = 4;
};

class TImageList : public TCustomImageList {
 public:
  using TCustomImageList::TCustomImageList;
};
