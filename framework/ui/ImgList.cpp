/*
 * Stores an image list's pictures as premultiplied ARGB32 QImages of the list's size and draws
 * them through Qt. Add, Insert and Replace, each with a Masked form, cut a bitmap strip into
 * chunks, making pixels transparent by a mask bitmap or a key colour. Every mutation ends in
 * Change, which fires OnChange and then each registered TChangeLink. Lists and links refer to each
 * other: RegisterChanges and UnRegisterChanges keep FLinks and each link's FSender in step, and
 * destroying either side clears the other's reference. Draw turns style and image type into ILD_
 * flags for DrawEx, but embosses disabled images itself.
 */
#include "framework/ui/ImgList.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "framework/ui/Gdi.h"
#include "framework/ui/QtBackend.h"

struct TCustomImageList::TImpl {
  std::vector<QImage> Images;  // ARGB32 premultiplied, list-sized
};

namespace {

// Cuts a bitmap into list-sized chunks with the given transparency rule.
std::vector<QImage> Chunks(TBitmap* bitmap, int w, int h,
                           const std::function<bool(int, int, QRgb)>& transparent) {
  std::vector<QImage> out;
  if (!bitmap || bitmap->Empty() || w <= 0 || h <= 0) return out;
  QImage src = qtui::BitmapImage(bitmap).convertToFormat(QImage::Format_ARGB32);
  // At least one chunk: a 40-wide strip with w 16 gives 2 chunks and drops the last 8 columns; a
  // 10-wide bitmap gives one chunk whose missing columns stay transparent.
  int count = std::max(1, src.width() / w);
  for (int i = 0; i < count; ++i) {
    QImage chunk(w, h, QImage::Format_ARGB32);
    chunk.fill(Qt::transparent);
    for (int y = 0; y < h && y < src.height(); ++y) {
      auto* to = reinterpret_cast<QRgb*>(chunk.scanLine(y));
      const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      for (int x = 0; x < w && i * w + x < src.width(); ++x) {
        QRgb p = from[i * w + x];
        // The predicate gets strip coordinates, not chunk ones, so a mask bitmap lines up with the
        // whole image strip pixel for pixel.
        to[x] = transparent(i * w + x, y, p) ? 0 : p;
      }
    }
    // Premultiplying comes after zeroing, so transparent pixels are all-zero in the stored image.
    out.push_back(chunk.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
  return out;
}

std::vector<QImage> WithMask(TBitmap* image, TBitmap* mask, int w, int h) {
  QImage m;
  if (mask && !mask->Empty()) m = qtui::BitmapImage(mask).convertToFormat(QImage::Format_RGB32);
  return Chunks(image, w, h, [&](int x, int y, QRgb) {
    // With no mask, or beyond the mask's edges, pixels stay opaque.
    if (m.isNull() || x >= m.width() || y >= m.height()) return false;
    return qGray(m.pixel(x, y)) >= 128;  // white mask pixels are transparent
  });
}

std::vector<QImage> WithColor(TBitmap* image, TColor color, int w, int h) {
  if (!image || image->Empty()) return {};
  // clDefault and clNone both take the bitmap's own TransparentColor. Alpha is masked off on both
  // sides, so only RGB is compared.
  TColor key = color == clDefault || color == clNone ? image->TransparentColor() : color;
  QRgb k = qtui::ToQColor(key).rgb() & 0xFFFFFF;
  return Chunks(image, w, h, [k](int, int, QRgb p) { return (p & 0xFFFFFF) == k; });
}

QImage Embossed(const QImage& img, QColor color) {
  QImage out(img.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = img.pixel(x, y);
      // Only mostly opaque pixels darker than gray 192 take the colour; light or transparent ones
      // stay clear, which gives the flat disabled look.
      if (qAlpha(p) >= 128 && qGray(p) < 192) out.setPixel(x, y, color.rgba());
    }
  return out;
}

}  // namespace

TCustomImageList::TCustomImageList(TComponent* AOwner)
    : TComponent(AOwner), FImpl(std::make_unique<TImpl>()) {}
TCustomImageList::~TCustomImageList() {
  // Links may outlive the list, so they are only detached; their destructors then have nothing to
  // unregister.
  for (TChangeLink* link : FLinks) link->FSender = nullptr;
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
  // Registering with the same list again is ignored; a link held by another list is moved here, so
  // a link has at most one sender.
  if (!link || link->FSender == this) return;
  if (link->FSender) link->FSender->UnRegisterChanges(link);
  link->FSender = this;
  FLinks.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
  if (!link) return;
  std::erase(FLinks, link);
  if (link->FSender == this) link->FSender = nullptr;
}

TChangeLink::~TChangeLink() {
  if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::SetSender(TCustomImageList* value) {
  // RegisterChanges sets FSender itself; passing nullptr only unregisters.
  if (value == FSender) return;
  if (FSender) FSender->UnRegisterChanges(this);
  if (value) value->RegisterChanges(this);
}

void TCustomImageList::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TCustomImageList*>(source)) {
    FWidth = other->FWidth;
    FHeight = other->FHeight;
    FImpl->Images = other->FImpl->Images;
    FBkColor = other->FBkColor;
    FBlendColor = other->FBlendColor;
    FDrawingStyle = other->FDrawingStyle;
    FImageType = other->FImageType;
    // FAllocBy, OnChange and the registered links are not copied; they stay this list's own.
    FMasked = other->FMasked;
    Change();
    return;
  }
  TComponent::Assign(source);
}

void TCustomImageList::SetSize(int width, int height) {
  if (width == FWidth && height == FHeight) return;
  // Sizes below 1 become 1; stored chunks were cut for the old size, so they are all dropped.
  FWidth = std::max(1, width);
  FHeight = std::max(1, height);
  FImpl->Images.clear();
  Change();
}

int TCustomImageList::Count() const { return static_cast<int>(FImpl->Images.size()); }

void TCustomImageList::Change() {
  if (OnChange) OnChange(this);
  // A listener may leave while it is told.
  const std::vector<TChangeLink*> links = FLinks;
  for (TChangeLink* link : links)
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end() && link->OnChange) link->OnChange(this);
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
  auto chunks = WithMask(image, mask, FWidth, FHeight);
  // A null or empty bitmap adds nothing and sends no notification.
  if (chunks.empty()) return -1;
  // With 3 images and a 2-image strip the new ones are 3 and 4, and 3 is returned.
  int first = Count();
  for (auto& p : chunks) FImpl->Images.push_back(p);
  Change();
  return first;
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  auto chunks = WithColor(image, maskColor, FWidth, FHeight);
  if (chunks.empty()) return -1;
  int first = Count();
  for (auto& p : chunks) FImpl->Images.push_back(p);
  Change();
  return first;
}

void TCustomImageList::Insert(int index, TBitmap* image, TBitmap* mask) {
  if (index < 0 || index > Count()) throw EInvalidOperation("Invalid ImageList Index");
  auto chunks = WithMask(image, mask, FWidth, FHeight);
  // index == Count appends. A null or empty bitmap inserts nothing but still notifies.
  FImpl->Images.insert(FImpl->Images.begin() + index, chunks.begin(), chunks.end());
  Change();
}

void TCustomImageList::InsertMasked(int index, TBitmap* image, TColor maskColor) {
  if (index < 0 || index > Count()) throw EInvalidOperation("Invalid ImageList Index");
  auto chunks = WithColor(image, maskColor, FWidth, FHeight);
  FImpl->Images.insert(FImpl->Images.begin() + index, chunks.begin(), chunks.end());
  Change();
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
  if (index < 0 || index >= Count()) throw EInvalidOperation("Invalid ImageList Index");
  auto chunks = WithMask(image, mask, FWidth, FHeight);
  // Only the strip's first chunk is used; any others are ignored.
  if (!chunks.empty()) FImpl->Images[index] = chunks[0];
  Change();
}

void TCustomImageList::ReplaceMasked(int index, TBitmap* image, TColor maskColor) {
  if (index < 0 || index >= Count()) throw EInvalidOperation("Invalid ImageList Index");
  auto chunks = WithColor(image, maskColor, FWidth, FHeight);
  if (!chunks.empty()) FImpl->Images[index] = chunks[0];
  Change();
}

void TCustomImageList::Delete(int index) {
  if (index == -1) {
    FImpl->Images.clear();
  } else {
    if (index < 0 || index >= Count()) throw EInvalidOperation("Invalid ImageList Index");
    FImpl->Images.erase(FImpl->Images.begin() + index);
  }
  Change();
}

void TCustomImageList::Move(int curIndex, int newIndex) {
  if (curIndex < 0 || curIndex >= Count() || newIndex < 0 || newIndex >= Count())
    throw EInvalidOperation("Invalid ImageList Index");
  // The insert position is counted after the erase, so the image lands at newIndex: moving 0 to 2
  // in [A,B,C] gives [B,C,A].
  QImage img = FImpl->Images[curIndex];
  FImpl->Images.erase(FImpl->Images.begin() + curIndex);
  FImpl->Images.insert(FImpl->Images.begin() + newIndex, img);
  Change();
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
  Draw(canvas, x, y, index, FDrawingStyle, FImageType, enabled);
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle style, TImageType type,
                            bool enabled) {
  if (!canvas || index < 0 || index >= Count()) return;
  HDC dc = canvas->Handle();
  if (!enabled) {
    QPainter* p = dc ? dc->P() : nullptr;
    if (!p) return;
    const QImage& img = FImpl->Images[index];
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The highlight copy sits one pixel down and right, under the shadow copy.
    p->drawImage(x + 1, y + 1, Embossed(img, qtui::ToQColor(clBtnHighlight)));
    p->drawImage(x, y, Embossed(img, qtui::ToQColor(clBtnShadow)));
    dc->AfterDraw();
    return;
  }
  // The style tests are equalities, so at most one of focus, selected or transparent applies;
  // dsTransparent also drops the background colour.
  unsigned flags = type == itMask ? ILD_MASK : ILD_NORMAL;
  if (style == dsFocus) flags |= ILD_FOCUS;
  if (style == dsSelected) flags |= ILD_SELECTED;
  if (style == dsTransparent) flags |= ILD_TRANSPARENT;
  DrawEx(dc, x, y, index, style == dsTransparent ? CLR_NONE : FBkColor, FBlendColor, flags);
}

void TCustomImageList::DrawEx(HDC dc, int x, int y, int index, TColor bkColor, TColor fgColor,
                              unsigned style) {
  if (!dc || index < 0 || index >= Count()) return;
  QPainter* p = dc->P();
  if (!p) return;
  // img is a working copy, so the tint painted below leaves the stored image unchanged.
  QImage img = FImpl->Images[index];
  if (style & ILD_MASK) {
    // The mask: black where the image is, white where it is transparent.
    QImage mask(img.size(), QImage::Format_RGB32);
    for (int yy = 0; yy < img.height(); ++yy)
      for (int xx = 0; xx < img.width(); ++xx)
        mask.setPixel(xx, yy, qAlpha(img.pixel(xx, yy)) >= 128 ? 0xFF000000 : 0xFFFFFFFF);
    // Source mode copies the mask's pixels over the destination instead of blending them.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(x, y, mask);
    dc->AfterDraw();
    return;
  }
  if (bkColor != CLR_NONE && bkColor != clNone && !(style & ILD_TRANSPARENT)) {
    p->setCompositionMode(QPainter::CompositionMode_Source);
    // The whole cell is filled before the image is drawn over it, so the transparent parts show
    // bkColor.
    p->fillRect(QRect(x, y, FWidth, FHeight), qtui::ToQColor(bkColor));
  }
  if (style & (ILD_FOCUS | ILD_SELECTED)) {
    TColor fg = fgColor == CLR_DEFAULT || fgColor == clNone || fgColor == CLR_NONE ? clHighlight : fgColor;
    QColor blend = qtui::ToQColor(fg);
    // 128 and 64 out of 255 give roughly 50% and 25%; SourceAtop tints only where the image
    // already has alpha.
    blend.setAlpha((style & ILD_SELECTED) ? 128 : 64);
    QPainter ip(&img);
    ip.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    ip.fillRect(img.rect(), blend);
  }
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawImage(x, y, img);
  dc->AfterDraw();
}

bool TCustomImageList::GetBitmap(int index, TBitmap* image) {
  if (!image || index < 0 || index >= Count()) return false;
  image->SetSize(FWidth, FHeight);
  TCanvas* c = image->Canvas();
  // clNone falls back to clWindow; the image is then drawn over this fill untinted, with no
  // background of its own.
  c->Brush()->SetColor(FBkColor == clNone ? clWindow : FBkColor);
  c->FillRect(Rect(0, 0, FWidth, FHeight));
  DrawEx(c->Handle(), 0, 0, index, CLR_NONE, CLR_NONE, ILD_NORMAL);
  return true;
}
