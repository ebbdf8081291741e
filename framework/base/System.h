// The program's base types: 8-bit text in code page 1251, the conversion of Russian literals
// written in UTF-8 source, and the exception hierarchy every layer raises.
//
// Text inside the program is an AnsiString: a std::string of code page 1251 bytes. Lengths,
// field widths and character classes count bytes of that page. Conversions to other pages
// (OEM 866 for table files, UTF-8 for Qt, paths and terminals) live in framework/Text.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

using AnsiString = std::string;
using Byte = std::uint8_t;
using Word = std::uint16_t;
using LongWord = std::uint32_t;
using Cardinal = std::uint32_t;
using Int64 = std::int64_t;

namespace cp1251 {

// Unicode code points of the bytes 0x80..0xFF of code page 1251 (0 where the page has no
// character: 0x98).
inline constexpr char32_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// The 1251 byte of a code point, or -1 when the page lacks it.
constexpr int FromCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
  for (int i = 0; i < 128; ++i)
    if (kHighHalf[i] == cp && cp != 0) return 0x80 + i;
  return -1;
}

// Decodes one UTF-8 sequence at s[i], advancing i; returns 0xFFFFFFFF on a malformed sequence.
constexpr char32_t DecodeUtf8(const char* s, std::size_t n, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + extra >= n) {
    ++i;
    return 0xFFFFFFFF;
  }
  char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      i += k;
      return 0xFFFFFFFF;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += extra + 1;
  return cp;
}

// The literal converted to 1251 at compile time; a character the page lacks is a compile error.
// The literal's bytes arrive as a pack of characters: a literal operator whose template argument
// is a class object (the standard form) crashes some compilers (clang 14) as soon as they name it
// in a note, for example while trying a static initialiser as a constant.
template <char... Cs>
struct Converted {
  static constexpr auto make() {
    constexpr char text[] = {Cs..., '\0'};
    constexpr std::size_t n = sizeof...(Cs);
    struct Result {
      char bytes[n + 1]{};
      std::size_t size = 0;
    } r{};
    std::size_t i = 0;
    while (i < n) {
      char32_t cp = DecodeUtf8(text, n, i);
      int b = cp == 0xFFFFFFFF ? -1 : FromCodePoint(cp);
      if (b < 0) throw "literal holds a character that code page 1251 lacks";
      r.bytes[r.size++] = static_cast<char>(b);
    }
    return r;
  }
  static constexpr auto value = make();
};

}  // namespace cp1251

// String literal operator templates over a character pack are an extension both g++ and clang
// accept; clang names it in a warning that says nothing about this code.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif

// "Текст"_a: a Russian literal of the UTF-8 source as a code page 1251 AnsiString.
template <typename C, C... Cs>
inline AnsiString operator""_a() {
  static_assert(sizeof(C) == 1, "\"...\"_a takes narrow literals only");
  constexpr auto& r = cp1251::Converted<static_cast<char>(Cs)...>::value;
  return AnsiString(r.bytes, r.size);
}

// "Текст"_sv: the same bytes as a string_view into static storage (usable in constant tables).
template <typename C, C... Cs>
constexpr std::string_view operator""_sv() {
  static_assert(sizeof(C) == 1, "\"...\"_sv takes narrow literals only");
  return std::string_view(cp1251::Converted<static_cast<char>(Cs)...>::value.bytes,
                          cp1251::Converted<static_cast<char>(Cs)...>::value.size);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// ---------------------------------------------------------------------------------------------
// Exceptions. Every error the program raises derives from Exception and carries its message in
// code page 1251. what() gives the same bytes (1251, not UTF-8).

class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : FMessage(std::move(message)) {}
  const AnsiString& Message() const { return FMessage; }
  void SetMessage(AnsiString m) { FMessage = std::move(m); }
  const char* what() const noexcept override { return FMessage.c_str(); }
  // Optional help context, kept for errors that carry one.
  int HelpContext = 0;

 private:
  AnsiString FMessage;
};

#define BR_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {             \
   public:                               \
    using Base::Base;                    \
  };

// Silent exception: stops the operation without a message box.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  using Exception::Exception;
};
BR_DECLARE_EXCEPTION(EConvertError, Exception)
BR_DECLARE_EXCEPTION(ERangeError, Exception)
BR_DECLARE_EXCEPTION(EIntError, Exception)
BR_DECLARE_EXCEPTION(EMathError, Exception)
BR_DECLARE_EXCEPTION(EZeroDivide, EMathError)
BR_DECLARE_EXCEPTION(EOverflow, EMathError)
BR_DECLARE_EXCEPTION(EVariantError, Exception)
BR_DECLARE_EXCEPTION(EInvalidOperation, Exception)
BR_DECLARE_EXCEPTION(EInvalidPointer, Exception)
BR_DECLARE_EXCEPTION(EInvalidArgument, Exception)
BR_DECLARE_EXCEPTION(EInvalidCast, Exception)
BR_DECLARE_EXCEPTION(EListError, Exception)
BR_DECLARE_EXCEPTION(EStringListError, Exception)
BR_DECLARE_EXCEPTION(EComponentError, Exception)
BR_DECLARE_EXCEPTION(EDatabaseError, Exception)
BR_DECLARE_EXCEPTION(EInOutError, Exception)
BR_DECLARE_EXCEPTION(EStreamError, Exception)
BR_DECLARE_EXCEPTION(EReadError, EStreamError)
BR_DECLARE_EXCEPTION(EWriteError, EStreamError)
BR_DECLARE_EXCEPTION(EFilerError, EStreamError)
BR_DECLARE_EXCEPTION(EFOpenError, EStreamError)
BR_DECLARE_EXCEPTION(EFCreateError, EStreamError)
// A call to the system failed; ErrorCode is its platform-style code (0 when none is known).
class EOSError : public Exception {
 public:
  using Exception::Exception;
  EOSError(AnsiString message, std::uint32_t code) : Exception(std::move(message)), ErrorCode(code) {}
  std::uint32_t ErrorCode = 0;
};

// Raises the silent EAbort.
[[noreturn]] void Abort();

// The program-wide handler of an exception that reached the top of an operation. Below the
// user interface it writes the message to standard error (converted to UTF-8) and ignores
// EAbort; the user-interface layer replaces it with one that shows the message in a box.
// Call it from inside a catch block or with the caught exception.
using ExceptionHandler = std::function<void(const std::exception& e)>;
void SetExceptionHandler(ExceptionHandler handler);  // an empty handler restores the default
void HandleException(const std::exception& e);
// Handles the exception in flight (call only inside a catch block).
void HandleCurrentException();
