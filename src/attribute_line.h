// attribute_line.h - one line of an [Attribute] section: CHAR, "=", letters.
// The character is one byte; a backslash makes the byte after it the
// character, whatever it is.
#pragma once

#include <cstdint>
#include <cstring>

#include "line_fault.h"
#include "line_parts.h"
#include "table.h"
#include "text_form.h"

// line: the first non-blank byte of a NUL-terminated line without its line
// feed. Sets one entry of table.char_attr_table and returns 0, or returns
// ERR_REDEFINED, ERR_NO_EQUALS or ERR_BAD_ATTRIBUTE and changes nothing. An
// entry that is non-zero counts as defined. parts (when given) gets what
// was found: the character, the "=", the letters, and on failure where in
// line the fault lies.
inline int parse_attribute_line(Table& table, const char* line, LineParts* parts = nullptr);

// Implementation ------------------------------------------------------------------
// Inline: the lines of an [Attribute] section are short, and a call would
// cost as much as the parse.

namespace attribute_line_detail {

// skip_blanks, but a ';' that opens a comment is where it stops: on the way
// to a success the end of the comment is not needed, so it is not looked
// for. A fault found there is at the comment's end, as skip_blanks has it.
inline const char* skip_to_item(const char* p) {
  while (is_blank(static_cast<unsigned char>(*p))) ++p;
  return p;
}
inline bool ends_here(const char* p) { return *p == '\0' || *p == ';'; }
inline const char* end_of(const char* p) { return *p == ';' ? p + std::strlen(p) : p; }

}  // namespace attribute_line_detail

inline int parse_attribute_line(Table& table, const char* line, LineParts* parts) {
  using namespace attribute_line_detail;
  const char* p = line;
  if (*p == '\\') ++p;
  auto c = static_cast<unsigned char>(*p);
  if (c == '\0') return line_fault(ERR_NO_EQUALS, p, parts);  // a lone backslash names no character
  ++p;
  if (parts != nullptr) parts->key = {line, p, 1};
  // Before the rest of the line is looked at.
  if (table.char_attr_table[c] != 0) return line_fault(ERR_REDEFINED, line, parts);
  p = skip_to_item(p);
  if (*p != '=') return line_fault(ERR_NO_EQUALS, end_of(p), parts);
  if (parts != nullptr) parts->equals = p;
  p = skip_to_item(p + 1);
  std::uint8_t value = 0;
  while (!ends_here(p)) {
    std::uint8_t bit = char_attr_bit(*p);
    if (bit == 0) return line_fault(ERR_BAD_ATTRIBUTE, p, parts);
    value |= bit;
    if (parts != nullptr) {
      if (parts->letters.begin == nullptr) parts->letters.begin = p;
      parts->letters.end = p + 1;
      ++parts->letters.length;
    }
    p = skip_to_item(p + 1);
  }
  table.char_attr_table[c] = value;
  return 0;
}
