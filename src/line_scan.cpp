// line_scan.cpp - the blank and comment rule shared by every undump parser.
#include "line_scan.h"

#include <charconv>
#include <cstddef>
#include <cstring>

#include "format.h"
#include "messages.h"
#include "output.h"

const char* skip_blanks(const char* p) {
  while (is_blank(static_cast<unsigned char>(*p))) ++p;
  if (*p == ';') {
    while (*p != '\0') ++p;
  }
  return p;
}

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

void report_line_error(long line_number, int code) {
  // Built in one buffer and written as one line: a long file can reject
  // millions of lines. A long has at most 20 characters with its sign.
  const char* message = error_message(code);
  std::size_t message_length = std::strlen(message);
  char text[sizeof TXT_ERR_LINE_HEAD + 24 + sizeof TXT_ERR_LINE_TAIL + 256];  // messages < 64 bytes
  char* q = text;
  std::memcpy(q, TXT_ERR_LINE_HEAD, sizeof TXT_ERR_LINE_HEAD - 1);
  q += sizeof TXT_ERR_LINE_HEAD - 1;
  q = std::to_chars(q, q + 24, line_number).ptr;
  std::memcpy(q, TXT_ERR_LINE_TAIL, sizeof TXT_ERR_LINE_TAIL - 1);
  q += sizeof TXT_ERR_LINE_TAIL - 1;
  std::memcpy(q, message, message_length);
  q += message_length;
  out_line(text, static_cast<std::size_t>(q - text));
}
