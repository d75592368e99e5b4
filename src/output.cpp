// output.cpp - the CR LF text stream. Bytes are collected in a buffer and
// written in large blocks, so a dump of a large table costs one system call
// per block rather than one per line.
#include "output.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"

namespace {

int out_fd = 1;
bool write_failed = false;

char out_buffer[1 << 16];
std::size_t out_used = 0;

void drain() {
  if (out_used == 0) return;
  if (!write_failed && !write_all(out_fd, out_buffer, out_used)) write_failed = true;
  out_used = 0;
}

// Copies the bytes up to each line feed as one block, then CR LF.
void out_write(const char* bytes, std::size_t size) {
  while (size > 0) {
    const void* lf = std::memchr(bytes, '\n', size);
    std::size_t run = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes)
                                    : size;
    while (run > 0) {
      if (out_used == sizeof out_buffer) drain();
      std::size_t n = std::min(run, sizeof out_buffer - out_used);
      std::memcpy(out_buffer + out_used, bytes, n);
      out_used += n;
      bytes += n;
      size -= n;
      run -= n;
    }
    if (lf != nullptr) {
      if (out_used + 2 > sizeof out_buffer) drain();
      out_buffer[out_used++] = '\r';
      out_buffer[out_used++] = '\n';
      ++bytes;
      --size;
    }
  }
}

}  // namespace

void set_output(int fd) {
  out_fd = fd;
  out_used = 0;
  write_failed = false;
}

void out_line(const char* bytes, std::size_t size) {
  // A line feed inside a table's strings is rare but possible; it goes out as
  // CR LF like any other.
  if (size + 2 > sizeof out_buffer || std::memchr(bytes, '\n', size) != nullptr) {
    out_write(bytes, size);
    out_write("\n", 1);
    return;
  }
  if (out_used + size + 2 > sizeof out_buffer) drain();
  std::memcpy(out_buffer + out_used, bytes, size);
  out_used += size;
  out_buffer[out_used++] = '\r';
  out_buffer[out_used++] = '\n';
}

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
    write_failed = true;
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

bool out_flush() {
  drain();
  return !write_failed;
}

bool out_write_failed() { return write_failed; }
