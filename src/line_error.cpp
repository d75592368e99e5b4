// line_error.cpp - the tails of the fast writer and the reference writer.
#include "line_error.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "compiler.h"
#include "messages.h"
#include "output.h"

using line_error_detail::HEAD;
using line_error_detail::TAIL;

// The longest message, for the room of a tail.
constexpr std::size_t LONGEST_MESSAGE = std::max({
    sizeof TXT_MSG_NO_MEMORY, sizeof TXT_MSG_LINE_TOO_LONG, sizeof TXT_MSG_REDEFINED,
    sizeof TXT_MSG_NO_EQUALS, sizeof TXT_MSG_BAD_ATTRIBUTE, sizeof TXT_MSG_ROMA_TOO_LONG,
    sizeof TXT_MSG_KANA_TOO_LONG, sizeof TXT_MSG_TABLE_TOO_LARGE, sizeof TXT_MSG_UNKNOWN}) - 1;

// Fills one tail per code so that report can copy a message without looking it up or measuring it;
// each slot must match the index report computes.
LineErrorWriter::LineErrorWriter() {
  static_assert(TAIL.size() + LONGEST_MESSAGE <= TAIL_ROOM, "every tail fits its room");
  for (int i = 0; i <= -ERR_LAST; ++i) {
    // Slot i holds code -1 - i, so code -3 is found in slot 2; the last slot takes the message for
    // code 0, which report uses for codes outside ERR_LAST to -1.
    const char* message = error_message(i < -ERR_LAST ? -1 - i : 0);
    std::size_t length = std::strlen(message);
    Tail& tail = tails_[i];
    std::memcpy(tail.text, TAIL.data(), TAIL.size());
    std::memcpy(tail.text + TAIL.size(), message, length);
    tail.size = TAIL.size() + length;
  }
}

// Reached from report for zero, negatives and numbers from 100,000,000 up, which eight_digits
// cannot take. No NUL is written, and a failed conversion would go unnoticed, so the room must
// suffice.
char* line_error_detail::append_number(char* q, char* end, long n) {
  return std::to_chars(q, end, n).ptr;
}

// Shares no cached digits or prebuilt tails with LineErrorWriter, so a mistake in either shows up
// as a difference.
void report_line_error(long line_number, int code) {
  const char* message = error_message(code);
  std::size_t message_length = std::strlen(message);
  char text[HEAD.size() + 24 + TAIL.size() + 256];  // messages < 64 bytes; a long < 21 digits
  char* q = text;
  std::memcpy(q, HEAD.data(), HEAD.size());
  q += HEAD.size();
  q = std::to_chars(q, q + 24, line_number).ptr;
  std::memcpy(q, TAIL.data(), TAIL.size());
  q += TAIL.size();
  std::memcpy(q, message, message_length);
  q += message_length;
  out_line(text, static_cast<std::size_t>(q - text));
}
