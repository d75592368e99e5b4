// output.cpp - the CR LF text stream. Bytes are collected in a buffer and
// written in whole blocks of 64 KiB, so a dump of a large table costs one
// system call per block rather than one per line.
#include "output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"

namespace {

int out_fd = 1;

constexpr std::size_t BLOCK_SIZE = 1 << 16;
// The block, and room past it for a line built in place when the block has
// only a few bytes left.
char out_buffer[BLOCK_SIZE + OUT_ROOM_LIMIT];

}  // namespace

namespace output_detail {

bool write_failed = false;

namespace {

void write_out(const char* bytes, std::size_t size) {
  if (!write_failed && !write_all(out_fd, bytes, size)) write_failed = true;
}

}  // namespace

char* out_next = out_buffer;
char* const block_end = out_buffer + BLOCK_SIZE;

void write_block() {
  write_out(out_buffer, BLOCK_SIZE);
  // At most OUT_ROOM_LIMIT bytes, less than a block: the copy does not overlap.
  std::size_t rest = static_cast<std::size_t>(out_next - block_end);
  std::memcpy(out_buffer, block_end, rest);
  out_next = out_buffer + rest;
}

}  // namespace output_detail

using output_detail::block_end;
using output_detail::out_next;
using output_detail::write_block;
using output_detail::write_failed;
using output_detail::write_out;

namespace {

// Bytes as they are, the block written whenever it is full.
void put(const char* bytes, std::size_t size) {
  while (size > 0) {
    std::size_t room = static_cast<std::size_t>(block_end - out_next);
    std::size_t n = size < room ? size : room;
    std::memcpy(out_next, bytes, n);
    out_next += n;
    bytes += n;
    size -= n;
    if (out_next == block_end) write_block();
  }
}

// Copies the bytes up to each line feed as one run, then CR LF.
void out_write(const char* bytes, std::size_t size) {
  while (size > 0) {
    const void* lf = std::memchr(bytes, '\n', size);
    std::size_t run = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes)
                                    : size;
    put(bytes, run);
    bytes += run;
    size -= run;
    if (lf != nullptr) {
      put("\r\n", 2);
      ++bytes;
      --size;
    }
  }
}

}  // namespace

void set_output(int fd) {
  out_fd = fd;
  out_next = out_buffer;
  write_failed = false;
}

void out_line(const char* bytes, std::size_t size) {
  // A line feed inside a table's strings is rare but possible; it goes out as
  // CR LF like any other.
  if (std::memchr(bytes, '\n', size) != nullptr) {
    out_write(bytes, size);
    out_write("\n", 1);
    return;
  }
  if (char* room = out_room(size + 2)) {
    std::memcpy(room, bytes, size);
    out_line_end(room + size);
    return;
  }
  put(bytes, size);
  put("\r\n", 2);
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
  if (out_next != out_buffer) write_out(out_buffer, static_cast<std::size_t>(out_next - out_buffer));
  out_next = out_buffer;
  return !write_failed;
}
