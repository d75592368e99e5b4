// conversion_line.h - one line of a [Conversion] section, and the built-in
// hidden entries that undump adds ahead of the text's own unless -x is given.
#pragma once

// line: a NUL-terminated line without its line feed, starting at its first
// non-blank byte. On success appends one entry to entry_list and returns the
// bytes it adds to the conversion table: 7 + roma length, 2 + length for each
// candidate, and 2 more when no entry before it had its first byte. On failure
// returns ERR_ROMA_TOO_LONG, ERR_REDEFINED, ERR_NO_MEMORY, ERR_BAD_ATTRIBUTE,
// ERR_NO_EQUALS or ERR_KANA_TOO_LONG (the first fault in that order) and the
// list is unchanged. Prints nothing.
int parse_conversion_line(const char* line);

// 26 conversion lines in Shift-JIS, then a null pointer.
extern const char* const builtin_hidden_entries[27];
