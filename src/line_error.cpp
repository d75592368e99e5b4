// line_error.cpp - the messages of the line error codes and their printer.
#include "line_error.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "compiler.h"
#include "messages.h"
#include "output.h"

const char* error_message(int code) {
  switch (code) {
    case ERR_NO_MEMORY: return TXT_MSG_NO_MEMORY;
    case ERR_LINE_TOO_LONG: return TXT_MSG_LINE_TOO_LONG;
    case ERR_REDEFINED: return TXT_MSG_REDEFINED;
    case ERR_NO_EQUALS: return TXT_MSG_NO_EQUALS;
    case ERR_BAD_ATTRIBUTE: return TXT_MSG_BAD_ATTRIBUTE;
    case ERR_ROMA_TOO_LONG: return TXT_MSG_ROMA_TOO_LONG;
    case ERR_KANA_TOO_LONG: return TXT_MSG_KANA_TOO_LONG;
    case ERR_TABLE_TOO_LARGE: return TXT_MSG_TABLE_TOO_LARGE;
    default: return TXT_MSG_UNKNOWN;
  }
}

namespace {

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

}  // namespace

// The longest message, for the room of a tail.
constexpr std::size_t LONGEST_MESSAGE = std::max({
    sizeof TXT_MSG_NO_MEMORY, sizeof TXT_MSG_LINE_TOO_LONG, sizeof TXT_MSG_REDEFINED,
    sizeof TXT_MSG_NO_EQUALS, sizeof TXT_MSG_BAD_ATTRIBUTE, sizeof TXT_MSG_ROMA_TOO_LONG,
    sizeof TXT_MSG_KANA_TOO_LONG, sizeof TXT_MSG_TABLE_TOO_LARGE, sizeof TXT_MSG_UNKNOWN}) - 1;

LineErrorWriter::LineErrorWriter() {
  static_assert(HEAD.size() <= HEAD_ROOM && TAIL.size() + LONGEST_MESSAGE <= TAIL_ROOM,
                "the head and every tail fit their rooms");
  std::memcpy(head_, HEAD.data(), HEAD.size());
  head_size_ = HEAD.size();
  for (int i = 0; i < 9; ++i) {
    const char* message = error_message(i < 8 ? -1 - i : 0);
    std::size_t length = std::strlen(message);
    Tail& tail = tails_[i];
    std::memcpy(tail.text, TAIL.data(), TAIL.size());
    std::memcpy(tail.text + TAIL.size(), message, length);
    tail.size = TAIL.size() + length;
  }
}

char* line_error_detail::append_number(char* q, long n) {
  return std::to_chars(q, q + 24, n).ptr;
}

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
