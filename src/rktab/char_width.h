// char_width.h - how many columns of a terminal a character takes, as the
// GNU Coding Standards count the columns of a diagnostic: 2 for East Asian
// Wide and Fullwidth characters, 0 for combining marks and format
// characters, 1 for all others (ambiguous ones too). From tables generated
// from the Unicode data (tools/gen_char_width.py), never from the locale.
#pragma once

#include <cstddef>
#include <string_view>

#include "rktab/column_mode.h"

int char_width(char32_t code);

// The column, from 1, of byte offset of a UTF-8 line (no line end) as mode
// counts it: display columns (char_width, a tab to the next 8k+1), one a
// character, or one a byte; a carriage return counts nothing but as a byte,
// and a byte that begins no UTF-8 character counts as a character of width
// 1.
std::size_t utf8_column(std::string_view line, std::size_t offset, ColumnMode mode);
