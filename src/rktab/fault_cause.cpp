// fault_cause.cpp - each cause in the order it is looked for: the line as a
// whole first (a header gone wrong, a control character before the roma-ji
// string), then the piece the reader stopped in.
#include "rktab/fault_cause.h"

#include <cstring>

#include "rktab/display.h"
#include "text_form.h"

namespace {

unsigned char byte_at(const char* p) { return static_cast<unsigned char>(*p); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The character at p as one sees it: two bytes for a lead byte with one
// after it, else one.
std::string shown_at(const char* p) {
  std::size_t n = is_lead_byte(byte_at(p)) && p[1] != '\0' ? 2 : 1;
  return display_sjis(std::string(p, n));
}

// The section header the item begins with, exactly (then something follows
// it, or the line would be the header), or null.
const char* header_begun(const char* item) {
  for (const char* name : {SECTION_ATTRIBUTE, SECTION_CONVERSION})
    if (std::strncmp(item, name, std::strlen(name)) == 0) return name;
  return nullptr;
}

// Whether the item, up to white space, is a header's name in another letter
// case.
bool header_in_other_case(const char* p, std::size_t& n) {
  n = 0;
  while (p[n] != '\0' && !is_white_space(byte_at(p + n))) ++n;
  for (const char* name : {SECTION_ATTRIBUTE, SECTION_CONVERSION}) {
    if (std::strlen(name) != n) continue;
    std::size_t k = 0;
    while (k < n && lower(p[k]) == lower(name[k])) ++k;
    if (k == n) return true;
  }
  return false;
}

// The first "=" or ";" of a roma-ji string as written that stands for
// itself (no backslash before it) after something else of the string, or
// null. The string is read byte by byte, so neither can be a second byte.
// One first in the string is glued to nothing; one after an escaped blank
// (the second byte 0x5C of ソ escapes the blank after it) is no glued one
// either: the warning about the backslash says why.
const char* glued_in_roma(const LineSpan& key) {
  bool after_escaped_blank = false;
  for (const char* p = key.begin; p < key.end; ++p) {
    if (*p == '\\' && p + 1 < key.end) {
      ++p;
      after_escaped_blank = is_blank(byte_at(p));
      continue;
    }
    if ((*p == '=' || *p == ';') && p != key.begin && !after_escaped_blank) return p;
    after_escaped_blank = false;
  }
  return nullptr;
}

}  // namespace

FaultCause no_equals_cause(const LineFault& f, const Reporter& words) {
  const LineParts& parts = *f.parts;
  const char* item = parts.item;
  if (const char* name = header_begun(item))
    return {item + std::strlen(name), words.format(RKT_LINE_HEADER_NOT_ALONE, name)};
  std::size_t n = 0;
  if (header_in_other_case(item, n))
    return {item, words.format(RKT_LINE_NOT_HEADER, display_sjis(std::string(item, n)).c_str())};
  if (parts.kind == LINE_CONVERSION) {
    const LineSpan& key = parts.key;
    if (key.begin == key.end)
      return {item, words.format(RKT_LINE_EMPTY_ROMA, static_cast<unsigned long>(byte_at(item)))};
    if (const char* glued = glued_in_roma(key))
      return {glued, words.format(*glued == '=' ? RKT_LINE_GLUED_EQUALS : RKT_LINE_GLUED_SEMICOLON)};
  } else {
    // A lone backslash names no character: the parser found none.
    if (parts.key.begin == nullptr) return {item, words.format(RKT_LINE_LONE_BACKSLASH)};
    const char* after = parts.key.end;
    if (f.fault == after && *after != '\0' && *after != ';') {
      if (is_lead_byte(byte_at(after - 1)))
        return {after - 1, words.format(RKT_LINE_ATTR_TWO_BYTES, shown_at(after - 1).c_str())};
      return {after, words.format(RKT_LINE_ATTR_ONE_BYTE, shown_at(after - 1).c_str(), shown_at(after).c_str())};
    }
  }
  if (*f.fault == ';') return {f.fault, words.format(RKT_LINE_COMMENT_FOR_EQUALS)};
  return {f.fault, words.format(RKT_LINE_NO_EQUALS)};
}
