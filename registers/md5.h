// The MD5 message digest (RFC 1321) over bytes, a stream or a file, and its text form. The act
// of transfer names an exported archive by this digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "framework/base/System.h"

class TStream;

// 16 bytes in RFC 1321 output order: state words A, B, C, D, each least significant byte first.
using TMD5Digest = std::array<Byte, 16>;

// The running state: the four state words, the count of bits processed so far (64 bits, so any
// length counts) and the block not yet full.
struct TMD5Context {
  std::uint32_t State[4];
  std::uint64_t BitCount;
  Byte Buffer[64];
};

void MD5Init(TMD5Context& context);
// Adds `length` bytes (0 allowed).
void MD5Update(TMD5Context& context, const void* data, std::size_t length);
// Pads, appends the length and returns the digest; the context must be initialised again
// before further use.
TMD5Digest MD5Final(TMD5Context& context);

// The digest of the stream's whole contents, from its start; the stream's position is restored
// afterwards (also when it fails). A read that fails, or a stream that ends before the size it
// reported, raises EReadError: a digest is never made of fewer bytes than the stream holds.
TMD5Digest MD5Stream(TStream& stream);
// The digest of a file's contents, of any size. A file that cannot be opened raises EFOpenError
// (from the file stream); one that cannot be read, EReadError naming the file and saying in
// Russian what happened to it.
TMD5Digest MD5File(const AnsiString& fileName);
// 32 upper-case hexadecimal digits, byte 0 first, each byte high nibble first.
AnsiString MD5DigestToStr(const TMD5Digest& digest);
