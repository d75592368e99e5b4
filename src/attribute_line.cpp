// attribute_line.cpp - CHAR, "=", letters. The character is one byte; a
// backslash makes the byte after it the character, whatever it is.
#include "attribute_line.h"

#include <cstdint>

#include "format.h"
#include "line_scan.h"

int parse_attribute_line(const char* line) {
  const char* p = line;
  if (*p == '\\') ++p;
  auto c = static_cast<unsigned char>(*p);
  if (c == '\0') return ERR_NO_EQUALS;  // a lone backslash names no character
  ++p;
  // Before the rest of the line is looked at.
  if (table_header.char_attr_table[c] != 0) return ERR_REDEFINED;
  p = skip_blanks(p);
  if (*p != '=') return ERR_NO_EQUALS;
  p = skip_blanks(p + 1);
  std::uint8_t value = 0;
  while (*p != '\0') {
    bool known = false;
    for (const AttributeLetter& l : CHAR_ATTR_LETTERS) {
      if (*p == l.letter) {
        value |= l.bit;
        known = true;
      }
    }
    if (!known) return ERR_BAD_ATTRIBUTE;
    p = skip_blanks(p + 1);
  }
  table_header.char_attr_table[c] = value;
  return 0;
}
