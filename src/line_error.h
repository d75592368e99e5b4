// line_error.h - the error codes of a rejected text line, their messages, and
// the one printer of a line error. The parsers return codes and print
// nothing, so a parser can be tested without capturing output.
#pragma once

#include <cstddef>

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
// after the number, with its message, is made once for each code, and the
// number's digits are worked out in a register (a number kept as digits in
// memory and counted up there would be read back as a whole right after a
// one-byte store, which the processor cannot forward and waits for).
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

  Tail tails_[9];  // ERR_NO_MEMORY .. ERR_TABLE_TOO_LARGE, then the unknown one
};
