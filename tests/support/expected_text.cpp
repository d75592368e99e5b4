// expected_text.cpp - printf, then CR LF.
#include "expected_text.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

// Gives the expected form of a text: as_printed formats in two passes, one to measure and one to
// write, and with_crlf then puts a CR before each LF.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string as_printed(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    throw std::runtime_error("as_printed: bad format");
  }
  // One byte more for the NUL that vsnprintf writes; cut off below.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, again);
  va_end(again);
  text.resize(static_cast<std::size_t>(length));
  return with_crlf(text);
}
