// text_sink.cpp - the buffer of a text and its CR LF line ends.
#include "text_sink.h"

#include <cstring>

void TextSink::hand_on(const char* bytes, std::size_t size) {
  if (!failed_ && !take(bytes, size)) failed_ = true;
}

void TextSink::write_block() {
  const std::size_t block = static_cast<std::size_t>(block_end_ - buffer_);
  hand_on(buffer_, block);
  // At most ROOM_LIMIT bytes, less than a block: the copy does not overlap.
  std::size_t rest = static_cast<std::size_t>(next_ - block_end_);
  std::memcpy(buffer_, block_end_, rest);
  next_ = buffer_ + rest;
}

// Bytes as they are, the block handed on whenever it is full.
void TextSink::put(const char* bytes, std::size_t size) {
  while (size > 0) {
    std::size_t room = static_cast<std::size_t>(block_end_ - next_);
    std::size_t n = size < room ? size : room;
    std::memcpy(next_, bytes, n);
    next_ += n;
    bytes += n;
    size -= n;
    if (next_ == block_end_) write_block();
  }
}

// The bytes up to each line feed as one run, then CR LF.
void TextSink::text(const char* bytes, std::size_t size) {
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

void TextSink::line(const char* bytes, std::size_t size) {
  // A line feed inside a table's strings is rare but possible; it goes out as
  // CR LF like any other.
  if (std::memchr(bytes, '\n', size) != nullptr) {
    text(bytes, size);
    text("\n", 1);
    return;
  }
  if (char* q = room(size + 2)) {
    std::memcpy(q, bytes, size);
    line_end(q + size);
    return;
  }
  put(bytes, size);
  put("\r\n", 2);
}

bool TextSink::flush() {
  if (next_ != buffer_) hand_on(buffer_, static_cast<std::size_t>(next_ - buffer_));
  next_ = buffer_;
  return !failed_;
}
