// line_scan.cpp - the blank and comment rule shared by every undump parser.
#include "line_scan.h"

#include <charconv>
#include <cstddef>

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
  char text[128];
  char* q = text;
  auto append = [&q](const char* s) {
    while (*s != '\0') *q++ = *s++;
  };
  append(TXT_ERR_LINE_HEAD);
  // A long holds at most 20 characters with its sign.
  q = std::to_chars(q, q + 24, line_number).ptr;
  append(TXT_ERR_LINE_TAIL);
  append(error_message(code));
  *q++ = '\n';
  out_write(text, static_cast<std::size_t>(q - text));
}
