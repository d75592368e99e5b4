// attribute_line.cpp - CHAR, "=", letters. The character is one byte; a
// backslash makes the byte after it the character, whatever it is.
#include "attribute_line.h"

#include <cstdint>

#include "line_error.h"
#include "table.h"
#include "text_form.h"

int parse_attribute_line(Table& table, const char* line) {
  const char* p = line;
  if (*p == '\\') ++p;
  auto c = static_cast<unsigned char>(*p);
  if (c == '\0') return ERR_NO_EQUALS;  // a lone backslash names no character
  ++p;
  // Before the rest of the line is looked at.
  if (table.char_attr_table[c] != 0) return ERR_REDEFINED;
  p = skip_blanks(p);
  if (*p != '=') return ERR_NO_EQUALS;
  p = skip_blanks(p + 1);
  std::uint8_t value = 0;
  while (*p != '\0') {
    std::uint8_t bit = char_attr_bit(*p);
    if (bit == 0) return ERR_BAD_ATTRIBUTE;
    value |= bit;
    p = skip_blanks(p + 1);
  }
  table.char_attr_table[c] = value;
  return 0;
}
