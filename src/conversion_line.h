// conversion_line.h - one line of a [Conversion] section.
#pragma once

#include <cstddef>

#include "line_fault.h"
#include "line_parts.h"
#include "table.h"
#include "text_form.h"

// line: a NUL-terminated line without its line feed, starting at its first
// non-blank byte (or one of builtin_hidden_entries). On success appends one
// entry to table and returns the bytes it adds to the conversion table:
// 7 + roma length, 2 + length for each candidate, and 2 more when no entry
// before it had its first byte. On failure returns ERR_ROMA_TOO_LONG,
// ERR_REDEFINED, ERR_NO_MEMORY, ERR_BAD_ATTRIBUTE, ERR_NO_EQUALS or
// ERR_KANA_TOO_LONG (the first fault in that order) and the table is
// unchanged. parts (when given) gets what was found: the roma string, the
// letters, the "=", each candidate, and on failure where in line the fault
// lies: the roma string, the bad letter, where "=" is due, the candidate.
// Prints nothing. table.size is left to the caller, which holds the table to
// its limit.
inline int parse_conversion_line(Table& table, const char* line, LineParts* parts = nullptr);

// Implementation ------------------------------------------------------------------

namespace conversion_line_detail {
// The line whose roma string (plain up to roma_end, or with a backslash when
// that is null) is known not to be in the table.
int parse_new(Table& table, const char* line, const char* roma_end, LineParts* parts);
}  // namespace conversion_line_detail

// A repeated line ends at the duplicate test: inline, since a long text may
// repeat millions of lines. No entry's roma string is empty or longer than
// the limit, so the test needs neither length checked first.
inline int parse_conversion_line(Table& table, const char* line, LineParts* parts) {
  const char* roma_end = plain_roma_end(line);
  if (roma_end != nullptr && table.has_entry(line, static_cast<std::size_t>(roma_end - line))) {
    if (parts != nullptr) parts->key = {line, roma_end, static_cast<std::size_t>(roma_end - line)};
    return line_fault(ERR_REDEFINED, line, parts);
  }
  return conversion_line_detail::parse_new(table, line, roma_end, parts);
}
