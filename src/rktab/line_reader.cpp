// line_reader.cpp - a block at a time, the line feeds found by memchr.
#include "rktab/line_reader.h"

#include <cstring>

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 16;

}  // namespace

LineReader::LineReader(ByteSource& source, bool stop_at_ctrl_z)
    : source_(source), stop_at_ctrl_z_(stop_at_ctrl_z), block_(new char[BLOCK_SIZE]) {}

// Reads more bytes after those not yet handed out, which move to the start.
bool LineReader::refill() {
  if (finished_) return false;
  std::size_t left = end_ - pos_;
  if (left > 0 && pos_ > 0) std::memmove(block_.get(), block_.get() + pos_, left);
  pos_ = 0;
  end_ = left;
  long n = source_.read(block_.get() + end_, BLOCK_SIZE - end_);
  if (n <= 0) {
    failed_ = n < 0;
    finished_ = true;
    return false;
  }
  std::size_t start = end_;
  end_ += static_cast<std::size_t>(n);
  if (stop_at_ctrl_z_) {
    const void* z = std::memchr(block_.get() + start, '\x1a', end_ - start);
    if (z != nullptr) {
      // Nothing after it is read, now or later.
      end_ = static_cast<std::size_t>(static_cast<const char*>(z) - block_.get());
      finished_ = true;
    }
  }
  return true;
}

bool LineReader::skip_bom() {
  while (end_ - pos_ < 3 && refill()) {
  }
  if (end_ - pos_ >= 3 && std::memcmp(block_.get() + pos_, "\xEF\xBB\xBF", 3) == 0) {
    pos_ += 3;
    return true;
  }
  return false;
}

bool LineReader::next(std::string_view& piece, bool& line_end) {
  if (pos_ == end_) refill();
  if (pos_ == end_) {
    // The last line ends with the input, when it holds a byte.
    if (!in_line_) return false;
    in_line_ = false;
    piece = std::string_view();
    line_end = true;
    return true;
  }
  const char* p = block_.get() + pos_;
  std::size_t n = end_ - pos_;
  const void* lf = std::memchr(p, '\n', n);
  if (lf != nullptr) {
    std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
    piece = std::string_view(p, length);
    pos_ += length + 1;
    in_line_ = false;
    line_end = true;
    return true;
  }
  piece = std::string_view(p, n);
  pos_ = end_;
  in_line_ = true;
  line_end = false;
  return true;
}
