// line_error.h - the error codes of a rejected text line, their messages, and
// the one printer of a line error. The parsers return codes and print
// nothing, so a parser can be tested without capturing output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "compiler.h"
#include "output.h"

constexpr int ERR_NO_MEMORY = -1;
constexpr int ERR_LINE_TOO_LONG = -2;
constexpr int ERR_REDEFINED = -3;
constexpr int ERR_NO_EQUALS = -4;
constexpr int ERR_BAD_ATTRIBUTE = -5;
constexpr int ERR_ROMA_TOO_LONG = -6;
constexpr int ERR_KANA_TOO_LONG = -7;
constexpr int ERR_TABLE_TOO_LARGE = -8;

// The Shift-JIS message of an error code, without a line end; the message for
// an unknown error for any other value.
const char* error_message(int code);

// Prints "ERR: <line>行: <message>" and a line end on the program's output.
void report_line_error(long line_number, int code);

// The same lines for a run of them, which may be millions long: the text
// before the number and the text after it, with its message, are made once
// for each code. The number's digits are kept as one 8-byte word, counted up
// from the last line's where its last digit allows and worked out again
// (eight at a time, in a register) where it does not: digits kept byte by
// byte and counted up in memory would be read back as a whole right after a
// one-byte store, which the processor cannot forward and waits for. Inline:
// an undump of a long text may report each of its lines.
class LineErrorWriter {
 public:
  LineErrorWriter();
  void report(long line_number, int code);

 private:
  static constexpr std::size_t HEAD_ROOM = 16;    // "ERR: "
  static constexpr std::size_t DIGITS_ROOM = 24;  // a long's digits and sign
  static constexpr std::size_t TAIL_ROOM = 64;    // "行: " and a message
  struct Tail {
    char text[TAIL_ROOM];
    std::size_t size;
  };

  char head_[HEAD_ROOM] = {};
  std::size_t head_size_;
  // The last number reported below 100,000,000, its digits in memory order
  // and their count; 0 digits when there is none.
  long last_number_ = 0;
  std::uint64_t digits_ = 0;
  std::size_t digit_count_ = 0;
  Tail tails_[9];  // ERR_NO_MEMORY .. ERR_TABLE_TOO_LARGE, then the unknown one
};

// Implementation ------------------------------------------------------------------

namespace line_error_detail {

// The decimal digits of 1 <= n < 100,000,000, as 8 bytes in memory order
// with the leading zeros first: the number split in two halves of 4 digits,
// each in two of 2, each in two of 1, every step one multiplication for all
// parts at once (x * 10486 >> 20 is x / 100 below 10,000, x * 103 >> 10 is
// x / 10 below 100). The count of digits comes with it.
inline std::uint64_t eight_digits(std::uint64_t n, std::size_t& count) {
  std::uint64_t x = n / 10000 | (n % 10000) << 32;
  std::uint64_t hundreds = (x * 10486 >> 20) & 0x0000007F0000007FULL;
  x = hundreds | (x - 100 * hundreds) << 16;
  std::uint64_t tens = (x * 103 >> 10) & 0x000F000F000F000FULL;
  x = tens | (x - 10 * tens) << 8;
  // The least significant byte holds the first digit: the zero bytes below
  // the lowest non-zero one are the leading zeros.
  std::size_t zeros = static_cast<std::size_t>(lowest_bit(x)) / 8;
  count = 8 - zeros;
  return (x >> (8 * zeros)) + 0x3030303030303030ULL;
}

// Any other number, at q; the end.
char* append_number(char* q, long n);

}  // namespace line_error_detail

inline void LineErrorWriter::report(long line_number, int code) {
  const Tail& tail = tails_[code <= -1 && code >= -8 ? -1 - code : 8];
  char* q = out_room(HEAD_ROOM + DIGITS_ROOM + TAIL_ROOM + 2);
  // Whole arrays copied, of sizes known here, and only their sizes kept.
  std::memcpy(q, head_, HEAD_ROOM);
  q += head_size_;
  // The byte of the last digit, and whether it can be counted up.
  const unsigned last_digit_at = 8 * static_cast<unsigned>(digit_count_ - 1);
  if (digit_count_ != 0 && line_number == last_number_ + 1 &&
      ((digits_ >> last_digit_at) & 0xFF) != '9') {
    digits_ += std::uint64_t{1} << last_digit_at;
    last_number_ = line_number;
  } else if (line_number >= 1 && line_number < 100000000) {
    digits_ = line_error_detail::eight_digits(static_cast<std::uint64_t>(line_number), digit_count_);
    last_number_ = line_number;
  } else {
    digit_count_ = 0;
  }
  if (digit_count_ != 0) {
    // Byte by byte from the lowest: one 8-byte store where the machine
    // is little-endian (from a copy, which no store through q can change).
    const std::uint64_t digits = digits_;
    for (int i = 0; i < 8; ++i) q[i] = static_cast<char>(digits >> (8 * i));
    q += digit_count_;
  } else {
    q = line_error_detail::append_number(q, line_number);
  }
  std::memcpy(q, tail.text, TAIL_ROOM);
  q += tail.size;
  out_line_end(q);
}
