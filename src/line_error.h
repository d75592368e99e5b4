// line_error.h - the printing of rejected lines: the fast writer under
// undump's printer, and the plain writer the tests hold the fast one to. The
// codes and their messages are line_fault.h's; this is the output side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "compiler.h"
#include "line_fault.h"
#include "messages.h"
#include "output.h"

// The reference writer, which only the tests call: prints "ERR: <line>行:
// <message>" and a line end on the program's output, the plain way, for the
// fast writer below to be compared with.
void report_line_error(long line_number, int code);

// The same lines for a run of them, which may be millions long: the text
// after the number, with its message, is made once for each code. The
// number's digits are kept as one 8-byte word, counted up from the last
// line's where its last digit allows and worked out again (eight at a time,
// in a register) where it does not: digits kept byte by byte and counted up
// in memory would be read back as a whole right after a one-byte store,
// which the processor cannot forward and waits for. Inline: an undump of a
// long text may report each of its lines.
class LineErrorWriter {
 public:
  LineErrorWriter();
  void report(long line_number, int code);

 private:
  static constexpr std::size_t DIGITS_ROOM = 24;  // a long's digits and sign
  static constexpr std::size_t TAIL_ROOM = 64;    // "行: " and a message
  struct Tail {
    char text[TAIL_ROOM];
    std::size_t size;
  };

  // The last number reported below 100,000,000, its digits in memory order
  // and their count; 0 digits when there is none.
  long last_number_ = 0;
  std::uint64_t digits_ = 0;
  std::size_t digit_count_ = 0;
  Tail tails_[-ERR_LAST + 1];  // ERR_NO_MEMORY .. ERR_LAST, then the unknown one
};

// Implementation ------------------------------------------------------------------

namespace line_error_detail {

// The catalogue's "ERR: %ld行: %s\n", cut at its two conversions: a long file
// can reject millions of lines, and a general printf for each costs more than
// the rest of the run.
// Found byte by byte: GCC does not take string_view::find as a constant
// expression under -fsanitize=undefined (the sanitizer build).
constexpr std::size_t find_text(std::string_view text, std::string_view what) {
  for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
    std::size_t j = 0;
    while (j < what.size() && text[i + j] == what[j]) ++j;
    if (j == what.size()) return i;
  }
  return std::string_view::npos;
}
constexpr std::string_view LINE_FORMAT = TXT_ERR_LINE;
constexpr std::size_t NUMBER_AT = find_text(LINE_FORMAT, "%ld");
constexpr std::size_t MESSAGE_AT = find_text(LINE_FORMAT, "%s");
constexpr std::string_view HEAD = LINE_FORMAT.substr(0, NUMBER_AT);
constexpr std::string_view TAIL = LINE_FORMAT.substr(NUMBER_AT + 3, MESSAGE_AT - NUMBER_AT - 3);
static_assert(NUMBER_AT != std::string_view::npos && MESSAGE_AT != std::string_view::npos &&
                  NUMBER_AT < MESSAGE_AT && LINE_FORMAT.substr(MESSAGE_AT) == "%s\n",
              "TXT_ERR_LINE is the line number, then the message, then the line end");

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

// Any other number, at q (room up to end); the end.
char* append_number(char* q, char* end, long n);

}  // namespace line_error_detail

inline void LineErrorWriter::report(long line_number, int code) {
  const Tail& tail = tails_[code <= -1 && code >= ERR_LAST ? -1 - code : -ERR_LAST];
  using line_error_detail::HEAD;
  char* q = out_room(HEAD.size() + DIGITS_ROOM + TAIL_ROOM + 2);
  std::memcpy(q, HEAD.data(), HEAD.size());
  q += HEAD.size();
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
    q = line_error_detail::append_number(q, q + DIGITS_ROOM, line_number);
  }
  // The whole array copied, of a size known here, and only its size kept.
  std::memcpy(q, tail.text, TAIL_ROOM);
  q += tail.size;
  out_line_end(q);
}
