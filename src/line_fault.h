// line_fault.h - why a text line is rejected: the ERR_ codes the line
// parsers return, where in the line the fault lies, and the message of each
// code. The parsers include this and print nothing; line_error.h prints.
#pragma once

#include "line_parts.h"

constexpr int ERR_NO_MEMORY = -1;
constexpr int ERR_LINE_TOO_LONG = -2;
constexpr int ERR_REDEFINED = -3;
constexpr int ERR_NO_EQUALS = -4;
constexpr int ERR_BAD_ATTRIBUTE = -5;
constexpr int ERR_ROMA_TOO_LONG = -6;
constexpr int ERR_KANA_TOO_LONG = -7;
constexpr int ERR_TABLE_TOO_LARGE = -8;
// The codes run from ERR_NO_MEMORY down to this one.
constexpr int ERR_LAST = ERR_TABLE_TOO_LARGE;

// How a line parser fails: the fault (at, and code) recorded in parts when
// given, and the code returned.
inline int line_fault(int code, const char* at, LineParts* parts) {
  if (parts != nullptr) {
    parts->fault = at;
    parts->code = code;
  }
  return code;
}

// The Shift-JIS message of an error code, without a line end; the message
// for an unknown error for any other value.
const char* error_message(int code);
