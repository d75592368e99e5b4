// line_fault.cpp - the message of each line error code.
#include "line_fault.h"

#include "messages.h"

// Turns a line parser's ERR_ code into its message by a plain switch; a code added without its own
// case here gets the unknown-error text.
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
    // Also reached by 0, which LineParts holds for an accepted line.
    default: return TXT_MSG_UNKNOWN;
  }
}
