// Metafiles, the canvas that records into one, and icons.
//
// Enhanced metafiles are read and written in their file layout: a sequence of records, each
// starting with its type and its size in bytes (a multiple of 4), the first an EMR_HEADER with
// the " EMF" signature at offset 40. What this file writes (after a recording):
//
//   EMR_HEADER (88 bytes)      rclBounds (inclusive device pixels), rclFrame (0.01 mm),
//                              signature, version 0x10000, nBytes, nRecords, nHandles 1,
//                              the reference device's size in pixels and millimetres
//   EMR_EXTTEXTOUTW per text   rclBounds (inclusive), graphics mode 1, scales 0, then the text
//                              block: reference point, nChars, offString 76, options, the text
//                              rectangle, offDx; the UTF-16 text (padded to 4 bytes) and one
//                              advance per character
//   EMR_EOF (20 bytes)
//
// Windows metafiles are recognised with or without the 22-byte placeable header, whose box and
// units per inch give the size. Bytes read from elsewhere are drawn by the metafile player.
#include <QBuffer>
#include <QImageReader>
#include <QPicture>
#include <algorithm>
#include <cstring>

#include "framework/ui/Gdi.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/MetafilePlayer.h"
#include "framework/ui/QtBackend.h"
#include "framework/ui/WinApi.h"

namespace {

// Recognises enhanced metafiles, Windows metafiles and icons from raw bytes, and keeps each as its
// bytes plus a decoded form used for drawing. A TMetafile either loads foreign bytes, taking its
// pixel size from the file's own header, or receives a recording from a TMetafileCanvas. The
// canvas draws into a QPicture and, through a hook on its device context, collects one record per
// text drawn. Only when the canvas is destroyed does it size the result, encode the text records
// as an enhanced metafile and hand both the bytes and the picture to the metafile. Drawing prefers
// the recorded picture, then the metafile player. TIcon decodes icon bytes with Qt's ICO reader
// into a premultiplied image.
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// First 32-bit word of a placeable Windows metafile; only this word is checked to recognise one.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr int kHeaderSize = 88;
constexpr int kTextRecordFixed = 76;  // an EMR_EXTTEXTOUTW record up to its text

// Reads little-endian whatever the host's byte order; the caller must make sure four bytes are
// available at p.
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t I32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Reinterprets the unsigned word, so bytes FF FF give -1; placeable-header boxes rely on this for
// negative coordinates.
std::int16_t I16(const unsigned char* p) { return static_cast<std::int16_t>(U16(p)); }

// Appends least significant byte first, so 0x10000 becomes 00 00 01 00.
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void PutRect(std::string& out, const TRect& r) {
  // Rectangles in the file include their right and bottom edges.
  Put32(out, static_cast<std::uint32_t>(r.Left));
  Put32(out, static_cast<std::uint32_t>(r.Top));
  // Rect(0, 0, 10, 5) is written as 0, 0, 9, 4.
  Put32(out, static_cast<std::uint32_t>(r.Right - 1));
  Put32(out, static_cast<std::uint32_t>(r.Bottom - 1));
}
// Overwrites four bytes that were already appended, so at + 3 must lie inside out; used to fill in
// nBytes and nRecords once the stream is complete.
void Patch32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// A rectangle of the file (its right and bottom edges included), its coordinates kept within a
// range whose widths and heights an int holds whatever a damaged file says.
TRect ReadRect(const unsigned char* p) {
  // A bound of 2^29 keeps any difference of two coordinates below 2^31, so Width() and Height()
  // cannot overflow.
  auto keep = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -(1 << 29), 1 << 29)); };
  // Adds 1 to the inclusive right and bottom edges, undoing PutRect; the addition is done in long
  // long, so a stored INT32_MAX cannot overflow before clamping.
  return Rect(keep(I32(p)), keep(I32(p + 4)), keep(I32(p + 8) + 1LL), keep(I32(p + 12) + 1LL));
}

// Requires the header record type, the signature at offset 40, and a first record size of at least
// 88 bytes that fits in the buffer; nBytes is not consulted.
bool IsEmf(const unsigned char* p, std::size_t size) {
  return size >= kHeaderSize && U32(p) == EMR_HEADER && U32(p + 40) == kEmfSignature &&
         U32(p + 4) >= kHeaderSize && U32(p + 4) <= size;
}
bool IsPlaceableWmf(const unsigned char* p, std::size_t size) {
  // Demands room for the 22-byte placeable header plus an 18-byte standard header, though only the
  // key is compared.
  return size >= 22 + 18 && U32(p) == kPlaceableKey;
}
bool IsPlainWmf(const unsigned char* p, std::size_t size) {
  // The Windows metafile header: type 1 (memory) or 2 (disk), 9 words long, version 1 or 3.
  return size >= 18 && (U16(p) == 1 || U16(p) == 2) && U16(p + 2) == 9 &&
         (U16(p + 4) == 0x0100 || U16(p + 4) == 0x0300);
}

// Multiplies in 64 bits and rounds halves away from zero: (5, 1, 2) gives q 2, r 1, and 2 >= 2
// rounds to 3; (-5, 1, 2) gives -3. A zero divisor yields 0.
int MulDivRound(long long a, long long b, long long c) {
  if (c == 0) return 0;
  long long n = a * b;
  long long q = n / c, r = n % c;
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -c : c)) q += ((n < 0) != (c < 0)) ? -1 : 1;
  return static_cast<int>(q);
}

// The 0.01 mm a number of screen pixels spans at 96 per inch, and back.
int PixelsToHimetric(int px) { return MulDivRound(px, 2540, 96); }
// 2540 gives 96; 265 gives 25440 / 2540 = 10.
int HimetricToPixels(int hm) { return MulDivRound(hm, 96, 2540); }

// Writes the header with zero placeholders, one EMR_EXTTEXTOUTW per record of that type (all other
// records are dropped), then EMR_EOF, and finally patches the size and count. Width and height
// below 1 are raised to 1.
std::string EncodeEmf(const std::vector<TMetafileRecord>& records, int width, int height, QSize deviceSize) {
  std::string out;
  TRect all = Rect(0, 0, std::max(1, width), std::max(1, height));
  Put32(out, EMR_HEADER);
  Put32(out, kHeaderSize);
  PutRect(out, all);
  // PutRect subtracts 1, so adding 1 makes the inclusive frame end exactly at the converted size:
  // a width of 96 pixels gives a frame from 0 to 2540.
  PutRect(out, Rect(0, 0, PixelsToHimetric(all.Right) + 1, PixelsToHimetric(all.Bottom) + 1));
  Put32(out, kEmfSignature);
  Put32(out, 0x10000);
  // Offset of nBytes (48); nRecords follows it directly.
  std::size_t bytesAt = out.size();
  Put32(out, 0);  // nBytes
  Put32(out, 0);  // nRecords
  Put16(out, 1);  // nHandles
  Put16(out, 0);
  Put32(out, 0);  // nDescription
  Put32(out, 0);  // offDescription
  Put32(out, 0);  // nPalEntries
  Put32(out, static_cast<std::uint32_t>(deviceSize.width()));
  Put32(out, static_cast<std::uint32_t>(deviceSize.height()));
  // Converts pixels to millimetres at 96 per inch, pixels times 25.4 / 96: 1920 pixels give 508
  // mm.
  Put32(out, static_cast<std::uint32_t>(MulDivRound(deviceSize.width(), 254, 960)));
  Put32(out, static_cast<std::uint32_t>(MulDivRound(deviceSize.height(), 254, 960)));
  // Starts at 1 to count the header record itself.
  std::uint32_t count = 1;
  for (const TMetafileRecord& r : records) {
    if (r.Type != EMR_EXTTEXTOUTW) continue;
    QString text = qtui::ToQ(r.Text);
    auto n = static_cast<std::uint32_t>(text.size());
    // Rounds the UTF-16 byte count up to a multiple of 4: three characters take 6 bytes, padded to
    // 8.
    std::uint32_t textBytes = (n * 2 + 3) & ~3u;
    std::uint32_t offDx = kTextRecordFixed + textBytes;
    // With three characters offDx is 84 and the record 96 bytes; both terms are multiples of 4, so
    // every record size is too.
    std::uint32_t size = offDx + n * 4;
    std::size_t start = out.size();
    Put32(out, EMR_EXTTEXTOUTW);
    Put32(out, size);
    PutRect(out, r.Bounds);
    Put32(out, 1);  // GM_COMPATIBLE
    Put32(out, 0);  // exScale, eyScale (unused in this mode)
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(r.Bounds.Left));
    Put32(out, static_cast<std::uint32_t>(r.Bounds.Top));
    Put32(out, n);
    Put32(out, kTextRecordFixed);
    Put32(out, 0);  // options
    PutRect(out, r.Bounds);
    Put32(out, offDx);
    for (QChar c : text) Put16(out, c.unicode());
    while (out.size() - start < offDx) out += '\0';
    // The advances are spread evenly: the recording keeps the text's extent, not each glyph's.
    int w = r.Bounds.Width();
    for (std::uint32_t i = 0; i < n; ++i) {
      // Each advance is the difference of cumulative shares, so they sum exactly to w: a width of
      // 10 over three characters gives 3, 3, 4. With no characters the loop never divides.
      int dx = static_cast<int>(w * static_cast<long long>(i + 1) / n - w * static_cast<long long>(i) / n);
      Put32(out, static_cast<std::uint32_t>(dx));
    }
    ++count;
  }
  Put32(out, EMR_EOF);
  Put32(out, 20);
  Put32(out, 0);   // nPalEntries
  Put32(out, 16);  // offPalEntries
  Put32(out, 20);  // nSizeLast
  ++count;
  // nBytes is the whole stream's length, header included.
  Patch32(out, bytesAt, static_cast<std::uint32_t>(out.size()));
  Patch32(out, bytesAt + 4, count);
  return out;
}

}  // namespace

bool IsMetafileData(const void* data, std::size_t size) {
  auto* p = static_cast<const unsigned char*>(data);
  return p && (IsEmf(p, size) || IsPlaceableWmf(p, size) || IsPlainWmf(p, size));
}

// The size check against the directory uses the image count from offset 4, so only directories
// that fit in the buffer are accepted.
bool IsIconData(const void* data, std::size_t size) {
  auto* p = static_cast<const unsigned char*>(data);
  // Reserved 0, type 1 (icon), at least one image, then a 16-byte directory entry per image.
  return p && size >= 6 + 16 && U16(p) == 0 && U16(p + 2) == 1 && U16(p + 4) > 0 &&
         size >= 6 + 16u * U16(p + 4);
}

// ---- TMetafile -------------------------------------------------------------------------------------------

struct TMetafile::TImpl {
  // Picture holds the recorded drawing; Records holds the text records that produced the encoded
  // bytes.
  QPicture Picture;
  std::vector<TMetafileRecord> Records;
};

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

// Copies another metafile deeply, including its recording; assigning itself does nothing, a null
// source clears, and any other source goes to the base class.
void TMetafile::Assign(TPersistent* source) {
  if (auto* m = dynamic_cast<TMetafile*>(source)) {
    if (m == this) return;
    FData = m->FData;
    FEnhanced = m->FEnhanced;
    FWidth = m->FWidth;
    FHeight = m->FHeight;
    FImpl = m->FImpl ? std::make_unique<TImpl>(*m->FImpl) : nullptr;
    Changed();
    return;
  }
  if (!source) {
    Clear();
    return;
  }
  TGraphic::Assign(source);
}

std::unique_ptr<TGraphic> TMetafile::Clone() const {
  auto m = std::make_unique<TMetafile>();
  m->Assign(const_cast<TMetafile*>(this));
  return m;
}

// A metafile with a recording but no bytes still counts as non-empty.
bool TMetafile::Empty() const { return FData.empty() && !FImpl; }

// Negative values become 0, and only a real change notifies; the stored bytes are left untouched,
// but Draw scales the recording to the new size.
void TMetafile::SetWidth(int value) {
  value = std::max(0, value);
  if (value == FWidth) return;
  FWidth = value;
  Changed();
}

void TMetafile::SetHeight(int value) {
  value = std::max(0, value);
  if (value == FHeight) return;
  FHeight = value;
  Changed();
}

void TMetafile::Clear() {
  FData.clear();
  FImpl.reset();
  FEnhanced = true;
  FWidth = FHeight = 0;
  Changed();
}

// Validates first and throws before any member changes. An enhanced file takes its size from
// rclFrame in 0.01 mm; a placeable file from its box and units per inch; a plain Windows metafile
// gets size 0. Any previous recording is discarded.
void TMetafile::LoadFromBytes(const void* data, std::size_t size) {
  auto* p = static_cast<const unsigned char*>(data);
  int width = 0, height = 0;
  bool enhanced = false;
  if (p && IsEmf(p, size)) {
    enhanced = true;
    TRect frame = ReadRect(p + 24);  // 0.01 mm
    width = std::max(0, HimetricToPixels(frame.Width()));
    height = std::max(0, HimetricToPixels(frame.Height()));
  } else if (p && IsPlaceableWmf(p, size)) {
    int inch = U16(p + 14);
    if (inch > 0) {
      // A box 1440 units wide at 1440 units per inch gives 96 pixels.
      width = std::max(0, MulDivRound(I16(p + 10) - I16(p + 6), 96, inch));
      height = std::max(0, MulDivRound(I16(p + 12) - I16(p + 8), 96, inch));
    }
  } else if (!p || !IsPlainWmf(p, size)) {
    throw EInvalidGraphic("Invalid metafile");
  }
  FData.assign(reinterpret_cast<const char*>(p), size);
  FImpl.reset();
  FEnhanced = enhanced;
  FWidth = width;
  FHeight = height;
  Changed();
}

std::string TMetafile::SaveToBytes() const { return FData; }

// Parses the stored bytes, not the recording, and returns nothing for Windows metafiles. Walking
// stops at a malformed length, at the end of the buffer or after EMR_EOF.
std::vector<TMetafileRecord> TMetafile::Records() const {
  std::vector<TMetafileRecord> out;
  auto* p = reinterpret_cast<const unsigned char*>(FData.data());
  std::size_t size = FData.size();
  if (!FEnhanced || !IsEmf(p, size)) return out;
  std::size_t pos = 0;
  while (pos + 8 <= size) {
    std::uint32_t type = U32(p + pos), length = U32(p + pos + 4);
    // Comparing with size - pos instead of pos + length avoids wrapping around.
    if (length < 8 || length % 4 != 0 || length > size - pos) break;
    TMetafileRecord rec;
    rec.Type = type;
    const unsigned char* r = p + pos;
    if ((type == EMR_EXTTEXTOUTA || type == EMR_EXTTEXTOUTW) && length >= kTextRecordFixed) {
      rec.Bounds = ReadRect(r + 8);
      // Offsets 44 and 48 are where EncodeEmf writes nChars and offString.
      std::uint32_t chars = U32(r + 44), offString = U32(r + 48);
      std::uint32_t unit = type == EMR_EXTTEXTOUTW ? 2 : 1;
      // Divides rather than multiplies so a huge character count cannot overflow the check; a
      // failing check leaves the record without text.
      if (offString <= length && chars <= (length - offString) / unit) {
        if (unit == 2) {
          QString text;
          for (std::uint32_t i = 0; i < chars; ++i) text += QChar(U16(r + offString + 2 * i));
          rec.Text = qtui::FromQ(text);
        } else {
          rec.Text.assign(reinterpret_cast<const char*>(r + offString), chars);
        }
      }
    }
    out.push_back(std::move(rec));
    pos += length;
    if (type == EMR_EOF) break;
  }
  return out;
}

// Draws the recording clipped and scaled into rect when one exists, otherwise hands the bytes to
// the player, and as a last resort draws a one-pixel grey outline; the painter state is saved and
// restored around all three.
void TMetafile::Draw(TCanvas* canvas, const TRect& rect) {
  if (Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
  HDC dc = canvas->Handle();
  QPainter* p = dc ? dc->P() : nullptr;
  if (!p) return;
  p->save();
  if (FImpl) {
    p->setClipRect(qtui::ToQ(rect), Qt::IntersectClip);
    p->translate(rect.Left, rect.Top);
    // A recording of 100 by 50 drawn into 200 by 100 is scaled by 2 in both directions; with a
    // zero size it is drawn unscaled.
    if (FWidth > 0 && FHeight > 0) p->scale(double(rect.Width()) / FWidth, double(rect.Height()) / FHeight);
    p->drawPicture(0, 0, FImpl->Picture);
  } else if (!qtui::PlayMetafile(*p, FData, QRectF(qtui::ToQ(rect)))) {
    // Bytes the player does not read: a grey frame keeps the place.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setPen(Qt::NoPen);
    p->setBrush(qtui::ToQColor(clGray));
    QRect r = qtui::ToQ(rect);
    // QRect::bottom() and right() are the last pixels inside the rectangle, so all four strips
    // stay within rect.
    p->drawRect(QRect(r.left(), r.top(), r.width(), 1));
    p->drawRect(QRect(r.left(), r.bottom(), r.width(), 1));
    p->drawRect(QRect(r.left(), r.top(), 1, r.height()));
    p->drawRect(QRect(r.right(), r.top(), 1, r.height()));
  }
  p->restore();
  dc->StateChanged();
  dc->AfterDraw();
}

// ---- TMetafileCanvas ---------------------------------------------------------------------------------

struct TMetafileCanvas::TRecording {
  // Picture is the device the surface paints into; DeviceSize is the reference device's size in
  // pixels, written to the header.
  QPicture Picture;
  TSurface Surface;
  std::vector<TMetafileRecord> Records;
  QSize DeviceSize;
};

// Uses the reference device's resolution and size, or 96 per inch and the screen size without one.
// A metafile that already has a size fixes the surface size; otherwise the size is found when the
// canvas is destroyed.
TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, HDC referenceDevice)
    : FRecording(std::make_unique<TRecording>()), FMetafile(metafile) {
  qtui::EnsureApplication();
  TRecording& rec = *FRecording;
  int dpiX = referenceDevice ? GetDeviceCaps(referenceDevice, LOGPIXELSX) : 96;
  int dpiY = referenceDevice ? GetDeviceCaps(referenceDevice, LOGPIXELSY) : 96;
  rec.DeviceSize = referenceDevice ? QSize(GetDeviceCaps(referenceDevice, HORZRES),
                                           GetDeviceCaps(referenceDevice, VERTRES))
                                   : QSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  rec.Surface.Device = &rec.Picture;
  rec.Surface.DpiX = dpiX > 0 ? dpiX : 96;
  rec.Surface.DpiY = dpiY > 0 ? dpiY : 96;
  if (metafile && metafile->Width() > 0 && metafile->Height() > 0)
    rec.Surface.Size = QSize(metafile->Width(), metafile->Height());
  HDC dc = CreateSurfaceDC(&rec.Surface);
  // Captures the recording by reference; it is heap-owned by the canvas, so its address stays
  // stable while the device context can call the hook.
  dc->TextRecorder = [&rec](const QRect& bounds, std::string_view text) {
    TMetafileRecord r;
    r.Type = EMR_EXTTEXTOUTW;
    r.Bounds = qtui::FromQ(bounds);
    r.Text = AnsiString(text);
    rec.Records.push_back(std::move(r));
  };
  SetOwnedHandle(dc);
}

// Releases the device context before anything else, so nothing can draw or record during encoding.
// Without a fixed size, the extent is the union of the picture's bounds and every text bound: a
// right edge of 149 gives width 150.
TMetafileCanvas::~TMetafileCanvas() {
  FreeOwnedHandle();
  TRecording& rec = *FRecording;
  rec.Surface.End();
  if (!FMetafile) return;
  int width = rec.Surface.Size.isValid() ? rec.Surface.Size.width() : 0;
  int height = rec.Surface.Size.isValid() ? rec.Surface.Size.height() : 0;
  if (width <= 0 || height <= 0) {
    QRect used = rec.Picture.boundingRect();
    for (const TMetafileRecord& r : rec.Records) used |= qtui::ToQ(r.Bounds);
    width = std::max(0, used.right() + 1);
    height = std::max(0, used.bottom() + 1);
  }
  // Sets the bounds Qt uses for the picture's extent.
  rec.Picture.setBoundingRect(QRect(0, 0, width, height));
  auto impl = std::make_unique<TMetafile::TImpl>();
  impl->Picture = rec.Picture;
  impl->Records = rec.Records;
  // The stored bytes carry only the text records, while the copied picture keeps the whole drawing
  // for Draw.
  FMetafile->FData = EncodeEmf(rec.Records, width, height, rec.DeviceSize);
  FMetafile->FImpl = std::move(impl);
  FMetafile->FEnhanced = true;
  FMetafile->FWidth = width;
  FMetafile->FHeight = height;
  FMetafile->Changed();
}

// ---- TIcon ---------------------------------------------------------------------------------------------

struct TIcon::TImpl {
  QImage Image;
};

// The image holder is created here, so Width, Height and Draw can use it without a null check.
TIcon::TIcon() : FImpl(std::make_unique<TImpl>()) {}
TIcon::~TIcon() = default;

void TIcon::Assign(TPersistent* source) {
  if (auto* i = dynamic_cast<TIcon*>(source)) {
    if (i == this) return;
    FData = i->FData;
    FImpl->Image = i->FImpl->Image;
    Changed();
    return;
  }
  if (!source) {
    FData.clear();
    FImpl->Image = QImage();
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

std::unique_ptr<TGraphic> TIcon::Clone() const {
  auto i = std::make_unique<TIcon>();
  i->Assign(const_cast<TIcon*>(this));
  return i;
}

bool TIcon::Empty() const { return FData.empty(); }
int TIcon::Width() const { return FImpl->Image.width(); }
int TIcon::Height() const { return FImpl->Image.height(); }

// Only the current width is accepted; any other value throws.
void TIcon::SetWidth(int value) {
  if (value != Width()) throw EInvalidGraphic("Cannot change the size of an icon");
}

void TIcon::SetHeight(int value) {
  if (value != Height()) throw EInvalidGraphic("Cannot change the size of an icon");
}

// Decodes only buffers whose icon directory checks out; a failed check or failed decode throws
// before any member changes. The first image the reader returns is kept, converted to
// premultiplied ARGB.
void TIcon::LoadFromBytes(const void* data, std::size_t size) {
  qtui::EnsureApplication();
  QImage image;
  if (IsIconData(data, size)) {
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    image = reader.read();
  }
  if (image.isNull()) throw EInvalidGraphic("Icon image is not valid");
  FData.assign(static_cast<const char*>(data), size);
  FImpl->Image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Changed();
}

std::string TIcon::SaveToBytes() const { return FData; }

// Stretches the image to rect without saving the painter state, so SourceOver stays set on the
// painter afterwards.
void TIcon::Draw(TCanvas* canvas, const TRect& rect) {
  if (FImpl->Image.isNull()) return;
  HDC dc = canvas->Handle();
  QPainter* p = dc ? dc->P() : nullptr;
  if (!p) return;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawImage(qtui::ToQ(rect), FImpl->Image);
  dc->AfterDraw();
}
