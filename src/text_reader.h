// text_reader.h - the lines of a text table file: read in large blocks,
// every carriage return dropped, the text ended for good at the first
// Ctrl-Z, the same on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "byte_source.h"
#include "compiler.h"

enum class LineRead { Line, TooLong, End };

class TextReader {
 public:
  // Reads source from where it stands.
  explicit TextReader(ByteSource& source);
  // Reads size bytes in memory, which must outlive the reader, in blocks of
  // block_size bytes (a test may make them small, to put the ends of the
  // blocks anywhere).
  TextReader(const char* bytes, std::size_t size, std::size_t block_size = 1 << 16);

  // Stores bytes into buffer until a line feed has been stored, capacity
  // bytes have been stored, or the text ends. Returns the count stored; 0 at
  // the end of the text.
  std::size_t read_piece(char* buffer, std::size_t capacity);

  // The next line, as pieces of limit + 1 bytes make it: Line when it holds
  // at most limit bytes before its line feed (or before the end of the text,
  // for a last line without one), and then line points to them, its line
  // feed replaced by a NUL, until the next call; length counts them (NULs
  // of the line's own included). TooLong when it holds more: the rest of it
  // has been read past. End when the text has no more bytes. Most lines are
  // handed out where they lie in the block, without a copy.
  LineRead next_line(const char*& line, std::size_t& length, std::size_t limit);

  // Every line, as next_line hands them out, to take(got, line, length),
  // until the text ends or take returns false. A loop over a block of short
  // lines: 64 bytes are looked at once, for the line feeds and the bytes
  // that need the exact way, and each line of them is one bit.
  template <typename Take>
  void each_line(std::size_t limit, Take&& take);

  // True when a read error ended the text.
  bool failed() const { return failed_; }

 private:
  bool refill();
  LineRead next_line_by_pieces(const char*& line, std::size_t& length, std::size_t limit);
  void look_at(const char* p, std::uint64_t& line_feeds, std::uint64_t& odd) const;
  // The odd bytes of the 64 at p, a bit each, next_lfs telling which of them
  // have a line feed after them: byte by byte, for the 16-byte code where it
  // found one, and for the code without vector instructions always.
  static std::uint64_t odd_bits(const char* p, std::uint64_t next_lfs);
  // The block's bytes, after the byte kept before them.
  char* block() const { return block_.get() + 1; }

  ByteSource* file_ = nullptr;    // the source, when not a text in memory
  const char* source_ = nullptr;  // a text in memory, and what of it is left
  std::size_t source_left_ = 0;
  std::size_t block_size_;
  std::unique_ptr<char[]> block_;
  std::unique_ptr<char[]> line_;  // for a line that no block holds whole
  std::size_t line_size_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // Whether the block holds a carriage return or a Ctrl-Z at all: most
  // blocks of a text hold neither, or carriage returns alone.
  bool block_has_cr_ = true;
  bool block_has_sub_ = true;
  bool finished_ = false;
  bool failed_ = false;
};

// Implementation of the template ------------------------------------------------

// The bits of the 64 bytes at p (p + 65 lies within the block's slack): a
// line feed, and a byte the fast way leaves alone: a Ctrl-Z, or a carriage
// return not right before a line feed. The line feeds are found one byte
// on, at p + 1: the same compares tell whether each carriage return has one
// after it. The odd bytes are found bit by bit, out of line, only where
// there is one: a carriage return without a line feed after it in these 64
// bytes, or a Ctrl-Z in the block.
inline void TextReader::look_at(const char* p, std::uint64_t& line_feeds, std::uint64_t& odd) const {
#if defined(RKCONV_SSE2)
  const __m128i lf = _mm_set1_epi8('\n');
  __m128i after[4];
  std::uint64_t next_lfs = 0;  // a bit for each byte with a line feed after it
  for (int i = 0; i < 4; ++i) {
    after[i] = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1 + 16 * i)), lf);
    next_lfs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(after[i])))
                << (16 * i);
  }
  line_feeds = next_lfs << 1 | std::uint64_t{p[0] == '\n'};
  bool lone_cr = false;
  if (block_has_cr_) {
    const __m128i cr = _mm_set1_epi8('\r');
    __m128i lone = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      lone = _mm_or_si128(lone, _mm_andnot_si128(after[i], _mm_cmpeq_epi8(v, cr)));
    }
    lone_cr = _mm_movemask_epi8(lone) != 0;
  }
  odd = lone_cr || block_has_sub_ ? odd_bits(p, next_lfs) : 0;
#else
  std::uint64_t lfs = 0;
  for (int i = 0; i < 64; ++i) lfs |= std::uint64_t{p[i] == '\n'} << i;
  line_feeds = lfs;
  odd = odd_bits(p, lfs >> 1 | std::uint64_t{p[64] == '\n'} << 63);
#endif
}

template <typename Take>
void TextReader::each_line(std::size_t limit, Take&& take) {
  for (;;) {
    // The fast way: the block 64 bytes after 64, and the lines that end in
    // them handed out where they lie, up to the first odd byte. Local
    // pointers: a store through a char pointer could change the members.
    char* const base = block();
    char* const end = base + end_;
    char* line = base + pos_;
    for (char* at = line;; at += 64) {
      std::uint64_t lfs;
      std::uint64_t odd;
      look_at(at, lfs, odd);
      // The line feed of the reader's own at the end of the block, and the
      // bytes after it (left over from the block before), end no line.
      const std::size_t left = static_cast<std::size_t>(end - at);
      if (left < 64) lfs &= (std::uint64_t{1} << left) - 1;
      // The line feeds before the first odd byte end plain lines.
      std::uint64_t plain = lfs & ((odd & (0 - odd)) - 1);
      bool too_long = false;
      for (; plain != 0; plain &= plain - 1) {
        char* const line_feed = at + lowest_bit(plain);
        // A carriage return before the line feed is part of the line end.
        // The byte before an empty line is the line feed before it, or the
        // byte kept before the block: never a carriage return.
        const std::size_t size =
            static_cast<std::size_t>(line_feed - line) - (line_feed[-1] == '\r' ? 1 : 0);
        // A line too long goes the exact way, which reads past it.
        if (size > limit) {
          too_long = true;
          break;
        }
        line[size] = '\0';
        if (!take(LineRead::Line, static_cast<const char*>(line), size)) {
          pos_ = static_cast<std::size_t>(line_feed + 1 - base);
          return;
        }
        line = line_feed + 1;
      }
      // The line after them holds an odd byte, or goes on into the next
      // block, or is too long: the exact way reads it.
      if (too_long || odd != 0 || left <= 64) break;
    }
    pos_ = static_cast<std::size_t>(line - base);
    // One line the exact way: next_line with its scan, or by pieces.
    const char* got_line = nullptr;
    std::size_t length = 0;
    LineRead got = next_line(got_line, length, limit);
    if (got == LineRead::End) return;
    if (!take(got, got_line, length)) return;
  }
}
