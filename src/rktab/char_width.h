// char_width.h - how many columns of a terminal a character takes, as the
// GNU Coding Standards count the columns of a diagnostic: 2 for East Asian
// Wide and Fullwidth characters, 0 for combining marks and format
// characters, 1 for all others (ambiguous ones too). From tables generated
// from the Unicode data (tools/gen_char_width.py), never from the locale.
#pragma once

int char_width(char32_t code);
