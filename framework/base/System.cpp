/*
 * Routes exceptions that reach the top of an operation to a replaceable handler. By default EAbort
 * is dropped silently, and any other message goes to standard error, converted from 1251 to UTF-8
 * by a local routine.
 */
#include "framework/base/System.h"

#include <cstdio>


namespace {

ExceptionHandler& Handler() {
  static ExceptionHandler handler;
  return handler;
}

// Minimal 1251 to UTF-8 for the default handler, which must not depend on the rest of the layer.
std::string ToUtf8(const AnsiString& s) {
  std::string out;
  for (unsigned char c : s) {
    // Bytes below 0x80 pass through; higher bytes go through the page's table, and its empty entry
    // becomes '?'.
    char32_t cp = c < 0x80 ? c : cp1251::kHighHalf[c - 0x80];
    if (cp == 0) cp = '?';
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace

void Abort() { throw EAbort(); }

void SetExceptionHandler(ExceptionHandler handler) { Handler() = std::move(handler); }

void HandleException(const std::exception& e) {
  // An installed handler receives every exception, EAbort included.
  if (Handler()) {
    Handler()(e);
    return;
  }
  if (dynamic_cast<const EAbort*>(&e)) return;
  std::fprintf(stderr, "%s\n", ToUtf8(e.what()).c_str());
}

void HandleCurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    HandleException(Exception("Unknown exception"));
  }
}
