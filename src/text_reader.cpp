// text_reader.cpp - the byte loop of the line reader, and the fast way to the
// next line for the common one.
#include "text_reader.h"

#include <cstring>

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 16;
// The bytes of a block are followed by a line feed of the reader's own, so
// that a scan for the end of a line needs no other test for the end of the
// block, and by room for a scan to read 64 bytes from it; and they come
// after a byte of the reader's own, a line feed too, which the test for a
// carriage return before a line feed may read.
constexpr std::size_t BLOCK_SLACK = 1 + 1 + 64;

// The line feed after the block's bytes at end, and the 64 bytes after it
// cleared: a scan reads up to 64 bytes past the line feed and masks them
// off, and they must hold values all the same (memcheck would report them).
inline void end_block(char* end) {
  end[0] = '\n';
  std::memset(end + 1, 0, BLOCK_SLACK - 2);
}

// The first line feed, carriage return or Ctrl-Z at or after p, where one
// must come.
inline const char* find_line_stop(const char* p) {
#if defined(RKCONV_SSE2)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i sub = _mm_set1_epi8('\x1a');
  for (;; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                               _mm_cmpeq_epi8(v, sub));
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (bits != 0) return p + __builtin_ctz(bits);
  }
#else
  while (*p != '\n' && *p != '\r' && *p != '\x1a') ++p;
  return p;
#endif
}

}  // namespace

TextReader::TextReader(ByteSource& source)
    : file_(&source), block_size_(BLOCK_SIZE), block_(new char[BLOCK_SIZE + BLOCK_SLACK]) {
  block_[0] = '\n';
  end_block(block());
}

TextReader::TextReader(const char* bytes, std::size_t size, std::size_t block_size)
    : source_(bytes),
      source_left_(size),
      block_size_(block_size > 0 ? block_size : 1),
      block_(new char[block_size_ + BLOCK_SLACK]) {
  block_[0] = '\n';
  end_block(block());
}

std::size_t TextReader::read_piece(char* buffer, std::size_t capacity) {
  std::size_t stored = 0;
  while (stored < capacity) {
    if (pos_ == end_ && !refill()) break;
    // Local copies: stores through a char pointer could alias the members,
    // which would keep them in memory for every byte.
    const char* p = block() + pos_;
    const char* end = block() + end_;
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
    pos_ = static_cast<std::size_t>(p - block());
    stored = static_cast<std::size_t>(out - buffer);
    if (line_done) break;
  }
  return stored;
}

LineRead TextReader::next_line(const char*& line, std::size_t& length, std::size_t limit) {
  // The common line lies whole in the block and ends in a line feed, or in
  // CR LF, with no other carriage return or Ctrl-Z before: it is handed out
  // where it lies. Every other line goes by pieces, as read_piece reads.
  char* p = block() + pos_;
  char* end = block() + end_;
  const char* stop = find_line_stop(p);
  if (stop != end) {
    const char* next = nullptr;
    if (*stop == '\n')
      next = stop + 1;
    else if (*stop == '\r' && stop + 1 < end && stop[1] == '\n')
      next = stop + 2;
    std::size_t size = static_cast<std::size_t>(stop - p);
    if (next != nullptr && size <= limit) {
      p[size] = '\0';
      line = p;
      length = size;
      pos_ = static_cast<std::size_t>(next - block());
      return LineRead::Line;
    }
  }
  return next_line_by_pieces(line, length, limit);
}

LineRead TextReader::next_line_by_pieces(const char*& line, std::size_t& length, std::size_t limit) {
  if (line_size_ < limit + 2) {
    line_.reset(new char[limit + 2]);
    line_size_ = limit + 2;
  }
  char* buffer = line_.get();
  const std::size_t piece = limit + 1;
  std::size_t stored = read_piece(buffer, piece);
  if (stored == 0) return LineRead::End;
  if (buffer[stored - 1] == '\n') {
    buffer[stored - 1] = '\0';
    length = stored - 1;
  } else if (stored == piece) {
    // Too long: the rest of it goes unread.
    std::size_t more;
    do {
      more = read_piece(buffer, piece);
    } while (more > 0 && buffer[more - 1] != '\n');
    return LineRead::TooLong;
  } else {
    buffer[stored] = '\0';  // the last line, without a line feed
    length = stored;
  }
  line = buffer;
  return LineRead::Line;
}

std::uint64_t TextReader::odd_bits(const char* p, std::uint64_t next_lfs) {
  std::uint64_t crs = 0;
  std::uint64_t subs = 0;
  for (int i = 0; i < 64; ++i) {
    crs |= std::uint64_t{p[i] == '\r'} << i;
    subs |= std::uint64_t{p[i] == '\x1a'} << i;
  }
  return subs | (crs & ~next_lfs);
}

bool TextReader::refill() {
  pos_ = 0;
  end_ = 0;
  block()[0] = '\n';
  if (finished_) return false;
  if (file_ == nullptr) {
    std::size_t n = source_left_ < block_size_ ? source_left_ : block_size_;
    if (n == 0) {
      finished_ = true;
      return false;
    }
    std::memcpy(block(), source_, n);
    source_ += n;
    source_left_ -= n;
    end_ = n;
  } else {
    long n = file_->read(block(), block_size_);
    if (n <= 0) {
      finished_ = true;
      failed_ = n < 0;
      return false;
    }
    end_ = static_cast<std::size_t>(n);
  }
  end_block(block() + end_);
  block_has_cr_ = std::memchr(block(), '\r', end_) != nullptr;
  block_has_sub_ = std::memchr(block(), '\x1a', end_) != nullptr;
  return true;
}
