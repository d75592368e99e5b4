// output.cpp - the program's output, a text sink on a file descriptor.
// Bytes are collected in its buffer and written in whole blocks of 64 KiB, so
// a dump of a large table costs one system call per block rather than one
// per line.
#include "output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 16;
// The block, and room past it for a line built in place when the block has
// only a few bytes left.
char out_buffer[BLOCK_SIZE + OUT_ROOM_LIMIT];

}  // namespace

namespace output_detail {

OutputSink sink(out_buffer, BLOCK_SIZE);

bool OutputSink::take(const char* bytes, std::size_t size) { return write_all(fd, bytes, size); }

}  // namespace output_detail

using output_detail::sink;

namespace {

void out_write(const char* bytes, std::size_t size) { sink.text(bytes, size); }

}  // namespace

void set_output(int fd) {
  sink.fd = fd;
  sink.reset();
}

void out_line(const char* bytes, std::size_t size) { sink.line(bytes, size); }

void out_text(const char* text) { out_write(text, std::strlen(text)); }

int out_printf(const char* format, ...) {
  char small[2048];
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    sink.fail();
    return length;
  }
  if (static_cast<std::size_t>(length) < sizeof small) {
    out_write(small, static_cast<std::size_t>(length));
  } else {
    // A long file name: format again into a buffer of the right size.
    std::string large(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&large[0], large.size(), format, again);
    out_write(large.data(), static_cast<std::size_t>(length));
  }
  va_end(again);
  return length;
}

void err_printf(const char* shift_jis_format, const char* utf8_format, ...) {
  const char* format = user_wants_utf8() ? utf8_format : shift_jis_format;
  std::va_list args;
  va_start(args, utf8_format);
  std::va_list again;
  va_copy(again, args);
  char small[1024];
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length >= 0) {
    if (static_cast<std::size_t>(length) < sizeof small) {
      write_all(2, small, static_cast<std::size_t>(length));
    } else {
      std::string large(static_cast<std::size_t>(length) + 1, '\0');
      std::vsnprintf(&large[0], large.size(), format, again);
      write_all(2, large.data(), static_cast<std::size_t>(length));
    }
  }
  va_end(again);
}

bool out_flush() { return sink.flush(); }
