// conversion_line.h - one line of a [Conversion] section.
#pragma once

class Table;

// line: a NUL-terminated line without its line feed, starting at its first
// non-blank byte (or one of builtin_hidden_entries). On success appends one
// entry to table and returns the bytes it adds to the conversion table:
// 7 + roma length, 2 + length for each candidate, and 2 more when no entry
// before it had its first byte. On failure returns ERR_ROMA_TOO_LONG,
// ERR_REDEFINED, ERR_NO_MEMORY, ERR_BAD_ATTRIBUTE, ERR_NO_EQUALS or
// ERR_KANA_TOO_LONG (the first fault in that order) and the table is
// unchanged, and *fault (when given) points where in line the fault was
// found: the roma string, the bad letter, where "=" is due, the candidate.
// Prints nothing. table.size is left to the caller, which holds the table to
// its limit.
int parse_conversion_line(Table& table, const char* line, const char** fault = nullptr);
