#include "registers/md5.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Streams.h"

namespace {

inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline std::uint32_t LoadLE(const Byte* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);  // the hosts we build for are little-endian
  return v;
}

// One step of each round. Each step waits for b, the result of the step before; the round
// functions are written so that as little as possible of them waits with it:
// F(b,c,d) = d ^ (b & (c ^ d)); G(b,c,d) = (b & d) + (c & ~d), the two parts having no bit in
// common, so c & ~d joins the sum before b is known; H(b,c,d) = b ^ (c ^ d).
#define MD5_STEP_F(a, b, c, d, x, s, t) a = b + Rotl(a + x + t + (d ^ (b & (c ^ d))), s)
#define MD5_STEP_G(a, b, c, d, x, s, t) a = b + Rotl((a + x + t + (c & ~d)) + (b & d), s)
#define MD5_STEP_H(a, b, c, d, x, s, t) a = b + Rotl(a + x + t + (b ^ (c ^ d)), s)
#define MD5_STEP_I(a, b, c, d, x, s, t) a = b + Rotl(a + x + t + (c ^ (b | ~d)), s)

// Runs the 64 steps over `blocks` consecutive 64-byte blocks.
void Transform(std::uint32_t state[4], const Byte* data, std::size_t blocks) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks > 0; --blocks, data += 64) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLE(data + 4 * i);
    const std::uint32_t aa = a, bb = b, cc = c, dd = d;

    MD5_STEP_F(a, b, c, d, x[0], 7, 0xd76aa478);
    MD5_STEP_F(d, a, b, c, x[1], 12, 0xe8c7b756);
    MD5_STEP_F(c, d, a, b, x[2], 17, 0x242070db);
    MD5_STEP_F(b, c, d, a, x[3], 22, 0xc1bdceee);
    MD5_STEP_F(a, b, c, d, x[4], 7, 0xf57c0faf);
    MD5_STEP_F(d, a, b, c, x[5], 12, 0x4787c62a);
    MD5_STEP_F(c, d, a, b, x[6], 17, 0xa8304613);
    MD5_STEP_F(b, c, d, a, x[7], 22, 0xfd469501);
    MD5_STEP_F(a, b, c, d, x[8], 7, 0x698098d8);
    MD5_STEP_F(d, a, b, c, x[9], 12, 0x8b44f7af);
    MD5_STEP_F(c, d, a, b, x[10], 17, 0xffff5bb1);
    MD5_STEP_F(b, c, d, a, x[11], 22, 0x895cd7be);
    MD5_STEP_F(a, b, c, d, x[12], 7, 0x6b901122);
    MD5_STEP_F(d, a, b, c, x[13], 12, 0xfd987193);
    MD5_STEP_F(c, d, a, b, x[14], 17, 0xa679438e);
    MD5_STEP_F(b, c, d, a, x[15], 22, 0x49b40821);

    MD5_STEP_G(a, b, c, d, x[1], 5, 0xf61e2562);
    MD5_STEP_G(d, a, b, c, x[6], 9, 0xc040b340);
    MD5_STEP_G(c, d, a, b, x[11], 14, 0x265e5a51);
    MD5_STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    MD5_STEP_G(a, b, c, d, x[5], 5, 0xd62f105d);
    MD5_STEP_G(d, a, b, c, x[10], 9, 0x02441453);
    MD5_STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681);
    MD5_STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    MD5_STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6);
    MD5_STEP_G(d, a, b, c, x[14], 9, 0xc33707d6);
    MD5_STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87);
    MD5_STEP_G(b, c, d, a, x[8], 20, 0x455a14ed);
    MD5_STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905);
    MD5_STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8);
    MD5_STEP_G(c, d, a, b, x[7], 14, 0x676f02d9);
    MD5_STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    MD5_STEP_H(a, b, c, d, x[5], 4, 0xfffa3942);
    MD5_STEP_H(d, a, b, c, x[8], 11, 0x8771f681);
    MD5_STEP_H(c, d, a, b, x[11], 16, 0x6d9d6122);
    MD5_STEP_H(b, c, d, a, x[14], 23, 0xfde5380c);
    MD5_STEP_H(a, b, c, d, x[1], 4, 0xa4beea44);
    MD5_STEP_H(d, a, b, c, x[4], 11, 0x4bdecfa9);
    MD5_STEP_H(c, d, a, b, x[7], 16, 0xf6bb4b60);
    MD5_STEP_H(b, c, d, a, x[10], 23, 0xbebfbc70);
    MD5_STEP_H(a, b, c, d, x[13], 4, 0x289b7ec6);
    MD5_STEP_H(d, a, b, c, x[0], 11, 0xeaa127fa);
    MD5_STEP_H(c, d, a, b, x[3], 16, 0xd4ef3085);
    MD5_STEP_H(b, c, d, a, x[6], 23, 0x04881d05);
    MD5_STEP_H(a, b, c, d, x[9], 4, 0xd9d4d039);
    MD5_STEP_H(d, a, b, c, x[12], 11, 0xe6db99e5);
    MD5_STEP_H(c, d, a, b, x[15], 16, 0x1fa27cf8);
    MD5_STEP_H(b, c, d, a, x[2], 23, 0xc4ac5665);

    MD5_STEP_I(a, b, c, d, x[0], 6, 0xf4292244);
    MD5_STEP_I(d, a, b, c, x[7], 10, 0x432aff97);
    MD5_STEP_I(c, d, a, b, x[14], 15, 0xab9423a7);
    MD5_STEP_I(b, c, d, a, x[5], 21, 0xfc93a039);
    MD5_STEP_I(a, b, c, d, x[12], 6, 0x655b59c3);
    MD5_STEP_I(d, a, b, c, x[3], 10, 0x8f0ccc92);
    MD5_STEP_I(c, d, a, b, x[10], 15, 0xffeff47d);
    MD5_STEP_I(b, c, d, a, x[1], 21, 0x85845dd1);
    MD5_STEP_I(a, b, c, d, x[8], 6, 0x6fa87e4f);
    MD5_STEP_I(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    MD5_STEP_I(c, d, a, b, x[6], 15, 0xa3014314);
    MD5_STEP_I(b, c, d, a, x[13], 21, 0x4e0811a1);
    MD5_STEP_I(a, b, c, d, x[4], 6, 0xf7537e82);
    MD5_STEP_I(d, a, b, c, x[11], 10, 0xbd3af235);
    MD5_STEP_I(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    MD5_STEP_I(b, c, d, a, x[9], 21, 0xeb86d391);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef MD5_STEP_F
#undef MD5_STEP_G
#undef MD5_STEP_H
#undef MD5_STEP_I

// Large reads keep the per-call cost of the file system out of the digest's time; the digest
// does not depend on how the bytes are cut.
constexpr int kReadSize = 256 * 1024;

[[noreturn]] void ReadFailed(const AnsiString& what) { throw EReadError(what); }

}  // namespace

void MD5Init(TMD5Context& context) {
  context.State[0] = 0x67452301;
  context.State[1] = 0xefcdab89;
  context.State[2] = 0x98badcfe;
  context.State[3] = 0x10325476;
  context.BitCount = 0;
}

void MD5Update(TMD5Context& context, const void* data, std::size_t length) {
  const Byte* p = static_cast<const Byte*>(data);
  std::size_t used = static_cast<std::size_t>((context.BitCount >> 3) & 63);
  context.BitCount += static_cast<std::uint64_t>(length) << 3;
  if (used > 0) {
    const std::size_t take = std::min(length, 64 - used);
    std::memcpy(context.Buffer + used, p, take);
    p += take;
    length -= take;
    if (used + take < 64) return;
    Transform(context.State, context.Buffer, 1);
  }
  const std::size_t blocks = length / 64;
  if (blocks > 0) {
    Transform(context.State, p, blocks);
    p += blocks * 64;
    length -= blocks * 64;
  }
  if (length > 0) std::memcpy(context.Buffer, p, length);
}

TMD5Digest MD5Final(TMD5Context& context) {
  const std::uint64_t bits = context.BitCount;
  static const Byte kPadding[64] = {0x80};
  const std::size_t used = static_cast<std::size_t>((bits >> 3) & 63);
  MD5Update(context, kPadding, used < 56 ? 56 - used : 120 - used);
  Byte length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<Byte>(bits >> (8 * i));
  MD5Update(context, length, 8);
  TMD5Digest digest;
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<Byte>(context.State[i] >> (8 * k));
  std::memset(&context, 0, sizeof context);
  return digest;
}

// Decision: sizes and positions are 64-bit, so a stream of 2 GiB or more is digested like any
// other rather than refused with a range-check error; an archive that large is still a file the
// receiving body checks by its sum.
TMD5Digest MD5Stream(TStream& stream) {
  const Int64 size = stream.Size();
  const Int64 position = stream.Position();
  if (size < 0 || position < 0) ReadFailed("Stream read error");
  struct TRestore {
    TStream& S;
    Int64 P;
    ~TRestore() { S.Seek(P, soFromBeginning); }
  } restore{stream, position};

  if (stream.Seek(0, soFromBeginning) != 0) ReadFailed("Stream read error");
  TMD5Context context;
  MD5Init(context);
  std::unique_ptr<Byte[]> buffer(new Byte[kReadSize]);
  Int64 total = 0;
  while (total < size) {
    const int want = static_cast<int>(std::min<Int64>(kReadSize, size - total));
    const int got = stream.Read(buffer.get(), want);
    if (got < 0) ReadFailed("Stream read error: " + SysErrorMessage(GetLastError()));
    if (got == 0) ReadFailed("Stream read error: the stream ended before its size");
    MD5Update(context, buffer.get(), static_cast<std::size_t>(got));
    total += got;
  }
  return MD5Final(context);
}

TMD5Digest MD5File(const AnsiString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  SetLastError(ERROR_SUCCESS);
  try {
    return MD5Stream(file);
  } catch (const EReadError&) {
    // What the system refused, in the operator's words; a file that ended before its size was
    // cut while it was read.
    const DWORD code = GetLastError();
    if (code != ERROR_SUCCESS) throw EReadError(FileRefusal(fileName, code));
    throw EReadError(
        Format("Файл '%s' стал короче, пока его читали: контрольная сумма не посчитана."_a, fileName));
  }
}

AnsiString MD5DigestToStr(const TMD5Digest& digest) {
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString out(32, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  return out;
}
