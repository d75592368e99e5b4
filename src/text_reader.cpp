// text_reader.cpp - the byte loop of the line reader.
#include "text_reader.h"

#include "platform.h"

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 16;

}  // namespace

TextReader::TextReader(int fd) : fd_(fd), owned_(new char[BLOCK_SIZE]) { block_ = owned_.get(); }

TextReader::TextReader(const char* bytes, std::size_t size) : block_(bytes), end_(size) {}

std::size_t TextReader::read_piece(char* buffer, std::size_t capacity) {
  std::size_t stored = 0;
  while (stored < capacity) {
    if (pos_ == end_ && !refill()) break;
    // Local copies: stores through a char pointer could alias the members,
    // which would keep them in memory for every byte.
    const char* p = block_ + pos_;
    const char* end = block_ + end_;
    char* out = buffer + stored;
    char* out_end = buffer + capacity;
    bool line_done = false;
    while (p < end && out < out_end) {
      char c = *p++;
      if (c == '\r') continue;
      if (c == '\x1a') {
        finished_ = true;
        p = end;
        line_done = true;
        break;
      }
      *out++ = c;
      if (c == '\n') {
        line_done = true;
        break;
      }
    }
    pos_ = static_cast<std::size_t>(p - block_);
    stored = static_cast<std::size_t>(out - buffer);
    if (line_done) break;
  }
  return stored;
}

bool TextReader::refill() {
  if (finished_ || fd_ < 0) {
    finished_ = true;
    return false;
  }
  long n = read_some(fd_, owned_.get(), BLOCK_SIZE);
  pos_ = 0;
  end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (n <= 0) {
    finished_ = true;
    failed_ = n < 0;
    return false;
  }
  return true;
}
