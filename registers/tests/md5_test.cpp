// MD5: the RFC 1321 test suite, files of the sizes around the block and buffer edges against
// md5sum, the stream contract and files that cannot be read.
#include "registers/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/base/FileSystem.h"
#include "framework/base/Streams.h"
#include "framework/base/tests/ErrorText.h"
#include "registers/tests/AppFixture.h"

namespace {

AnsiString DigestOf(std::string_view text) {
  TMD5Context c;
  MD5Init(c);
  MD5Update(c, text.data(), text.size());
  return MD5DigestToStr(MD5Final(c));
}

// Bytes that differ from position to position and from block to block.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

}  // namespace

TEST(MD5, Rfc1321TestSuite) {
  EXPECT_EQ(DigestOf(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(DigestOf("a"), "0CC175B9C0F1B6A831C399E269772661");
  EXPECT_EQ(DigestOf("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(DigestOf("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
  EXPECT_EQ(DigestOf("abcdefghijklmnopqrstuvwxyz"), "C3FCD3D76192E4007DFB496CCA67E13B");
  EXPECT_EQ(DigestOf("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
            "D174AB98D277D9F5A5611C2C9F419D9F");
  EXPECT_EQ(DigestOf("1234567890123456789012345678901234567890123456789012345678901234567890123456"
                     "7890"),
            "57EDF4A22BE3C955AC49DA2E2107B67A");
}

TEST(MD5, PiecesGiveTheDigestOfTheWhole) {
  // However the bytes are cut, the digest is that of the whole: pieces that end inside a block,
  // at its end, and across several blocks; the padding at 55, 56 and 64 bytes.
  const std::string data = Pattern(1000);
  const AnsiString whole = DigestOf(data);
  for (std::size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
    TMD5Context c;
    MD5Init(c);
    for (std::size_t at = 0; at < data.size(); at += piece) {
      MD5Update(c, data.data() + at, std::min(piece, data.size() - at));
      MD5Update(c, data.data(), 0);
    }
    EXPECT_EQ(MD5DigestToStr(MD5Final(c)), whole) << "pieces of " << piece;
  }
  EXPECT_NE(DigestOf(Pattern(55)), DigestOf(Pattern(56)));
}

TEST(MD5, FilesAgreeWithMd5sum) {
  TTempDirectory dir("md5");
  for (std::size_t size : {0u, 1u, 63u, 64u, 65u, 4095u, 4096u, 4097u, 300000u}) {
    const AnsiString path = dir.File("f" + std::to_string(size));
    app_test::WriteAll(path, Pattern(size));
    EXPECT_EQ(MD5DigestToStr(MD5File(path)), app_test::Md5sumOf(path)) << size << " bytes";
  }
}

TEST(MD5, StreamDigestIsOfTheWholeStreamAndKeepsItsPosition) {
  TStringStream s("abc");
  s.Seek(2, soFromBeginning);
  EXPECT_EQ(MD5DigestToStr(MD5Stream(s)), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(s.Position(), 2);

  TMemoryStream m;
  const std::string data = Pattern(70000);
  m.WriteBuffer(data.data(), static_cast<int>(data.size()));
  EXPECT_EQ(m.Position(), 70000);
  EXPECT_EQ(MD5DigestToStr(MD5Stream(m)), DigestOf(data));
  EXPECT_EQ(m.Position(), 70000);
}

TEST(MD5, UnreadableFilesAreErrorsNotDigests) {
  TTempDirectory dir("md5");
  // Missing: the file stream's open error.
  EXPECT_THROW(MD5File(dir.File("missing.rar")), EFOpenError);
  // A directory is no file to digest.
  ForceDirectories(dir.File("folder"));
  const AnsiString text = ErrorText([&] { MD5File(dir.File("folder")); });
  EXPECT_NE(text.find("folder"), AnsiString::npos) << text;

  // A read that fails half way: no digest of the bytes read so far.
  const AnsiString path = dir.File("big.rar");
  app_test::WriteAll(path, Pattern(600000));
  TFaultyFileSystem faulty;
  faulty.FailOn(foRead, "big.rar", 1);
  TScopedFileSystem scope(faulty);
  EXPECT_THROW(MD5File(path), EReadError);
}

TEST(MD5, StreamShorterThanItsSizeIsAnError) {
  // A stream whose reads end before the size it reports (a file cut while it is read).
  struct TShort : TStream {
    Int64 Pos = 0;
    int Read(void* buffer, int count) override {
      const int n = static_cast<int>(std::min<Int64>(count, 6 - Pos));
      std::memset(buffer, 'a', static_cast<std::size_t>(n));
      Pos += n;
      return n;
    }
    int Write(const void*, int) override { return -1; }
    Int64 Seek(Int64 offset, int origin) override {
      return Pos = (origin == soFromCurrent ? Pos : 0) + offset;
    }
    Int64 Size() override { return 16; }
  } s;
  EXPECT_THROW(MD5Stream(s), EReadError);
  EXPECT_EQ(s.Position(), 0);
}

TEST(MD5, StreamsBeyondTwoGigabytesAreNotRefused) {
  // A stream of 3 GiB positioned beyond 4 GiB's worth of 32-bit counting: its size and position
  // are taken as they are (no range error); here it fails after its first megabyte, which is
  // reported, and the position comes back.
  struct THuge : TStream {
    Int64 Pos = (Int64(1) << 32) + 7;
    int Read(void* buffer, int count) override {
      if (Pos >= (1 << 20)) return -1;
      std::memset(buffer, 0, static_cast<std::size_t>(count));
      Pos += count;
      return count;
    }
    int Write(const void*, int) override { return -1; }
    Int64 Seek(Int64 offset, int origin) override {
      return Pos = (origin == soFromCurrent ? Pos : origin == soFromEnd ? Size() : 0) + offset;
    }
    Int64 Size() override { return Int64(3) << 30; }
  } s;
  EXPECT_EQ(ErrorText([&] { MD5Stream(s); }).rfind("Stream read error", 0), 0u);
  EXPECT_EQ(s.Pos, (Int64(1) << 32) + 7);
}
