// reporter.cpp - formatting into strings, and the one writer of standard
// error.
#include "rktab/reporter.h"

#include <cstdarg>
#include <cstdio>

#include "rktab/system.h"

namespace {

// Formats messages into strings by way of vformat, and hands finished bytes either to the capture
// string or to standard error. A failed conversion yields the format itself, so a message is never
// lost.
std::string vformat(const char* format, std::va_list args) {
  std::va_list again;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(again, args);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format, args);
  std::string out;
  if (n < 0) {
    out = format;
  } else if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else {
    // One byte more for the terminating NUL: a length of 600 takes 601, then is cut back to 600.
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(&out[0], out.size(), format, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

}  // namespace

std::string format_string(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string out = vformat(format, args);
  va_end(args);
  return out;
}

std::string format_text(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string out = vformat(format, args);
  va_end(args);
  return out;
}

void Reporter::write(std::string_view bytes) {
  if (capture_ != nullptr)
    *capture_ += bytes;
  else
    write_stderr(bytes);
}
