// conversion_line.cpp - ROMA [/LETTERS] = CANDIDATE... The escapes are the
// text form's (text_form.h); this file gives the order of the parts and of
// the checks.
#include "conversion_line.h"

#include <cstring>
#include <new>
#include <string>

#include "compiler.h"
#include "line_fault.h"
#include "line_parts.h"
#include "table.h"
#include "text_form.h"

namespace {

inline unsigned char byte_at(const char* p) { return static_cast<unsigned char>(*p); }

// After the "/": letters up to white space, "=" or the end.
int read_conv_attr(const char*& p, std::uint8_t& attr) {
  while (*p != '\0' && !is_white_space(byte_at(p)) && *p != '=') {
    std::uint8_t bit = conv_attr_bit(*p);
    if (bit == 0) return ERR_BAD_ATTRIBUTE;
    attr |= bit;
    ++p;
  }
  return 0;
}

// The line after its roma string (n bytes at roma, which is the line itself
// or a copy; p where the line goes on after it), once the roma string is
// known to be new to the table. Out of line: a long text of repeated lines
// ends at the duplicate test, and this part's buffers would cost every one of
// them a larger frame.
RKCONV_NOINLINE int parse_after_roma(Table& table, const char* roma, std::size_t n, const char* p,
                                     LineParts* parts) {
  // A line that begins with white space other than a blank has no roma
  // string, and so no "=" where one is due.
  if (n == 0) return line_fault(ERR_NO_EQUALS, p, parts);
  std::uint8_t conv_attr = 0;
  int size = static_cast<int>(n + ENTRY_FIXED_SIZE);

  p = skip_blanks(p);
  // Only blanks can stand between the roma string and a "/" here: glued to
  // the roma string, the "/" is part of it.
  if (*p == '/') {
    p = skip_blanks(p + 1);
    const char* letters = p;
    int err = read_conv_attr(p, conv_attr);
    if (parts != nullptr && p != letters)
      parts->letters = {letters, p, static_cast<std::size_t>(p - letters)};
    if (err < 0) return line_fault(err, p, parts);
  }
  p = skip_blanks(p);
  if (*p != '=') return line_fault(ERR_NO_EQUALS, p, parts);
  if (parts != nullptr) parts->equals = p;
  ++p;

  // The candidate block is never longer than the rest of the line and 2
  // bytes: each candidate takes at least its own bytes of the line, and a
  // blank or the end after it, and the block adds one NUL after each and
  // one more. Most lines are short enough for the buffer at hand.
  char small[1024];
  std::string large;
  char* block = small;
  std::size_t rest = std::strlen(p);
  if (rest + 2 > sizeof small) {
    large.assign(rest + 2, '\0');
    block = &large[0];
  }
  std::size_t used = 0;
  for (;;) {
    p = next_candidate(p);
    if (*p == '\0') break;
    std::size_t m = 0;
    const char* candidate = p;
    p = read_candidate(p, &block[used], m);
    if (parts != nullptr) parts->candidates.push_back({candidate, p, m});
    if (m > static_cast<std::size_t>(STRING_LENGTH_LIMIT))
      return line_fault(ERR_KANA_TOO_LONG, candidate, parts);
    used += m;
    block[used++] = '\0';
    size += static_cast<int>(m + CANDIDATE_OVERHEAD);
  }
  block[used++] = '\0';

  if (table.first_byte_count(static_cast<unsigned char>(roma[0])) == 0) size += 2;
  table.append_entry(roma, n, conv_attr, block, used);
  return size;
}

// A roma string with a backslash, read into a buffer of its greatest length;
// a longer one is refused before the rest of it is read (but for a caller
// that asks where it ends).
RKCONV_NOINLINE int parse_escaped(Table& table, const char* line, LineParts* parts) {
  char copy[STRING_LENGTH_LIMIT];
  std::size_t n = 0;
  const char* p = read_roma(line, copy, sizeof copy, n);
  if (n > static_cast<std::size_t>(STRING_LENGTH_LIMIT)) {
    if (parts != nullptr) {
      std::string whole(std::strlen(line) + 1, '\0');
      parts->key.begin = line;
      parts->key.end = read_roma(line, &whole[0], parts->key.length);
    }
    return line_fault(ERR_ROMA_TOO_LONG, line, parts);
  }
  if (parts != nullptr) parts->key = {line, p, n};
  if (table.has_entry(copy, n)) return line_fault(ERR_REDEFINED, line, parts);
  return parse_after_roma(table, copy, n, p, parts);
}

}  // namespace

int conversion_line_detail::parse_new(Table& table, const char* line, const char* roma_end,
                                      LineParts* parts) {
  try {
    if (roma_end == nullptr) return parse_escaped(table, line, parts);
    // The roma string without a backslash is taken where it lies in the
    // line.
    std::size_t n = static_cast<std::size_t>(roma_end - line);
    if (parts != nullptr) parts->key = {line, roma_end, n};
    if (n > static_cast<std::size_t>(STRING_LENGTH_LIMIT))
      return line_fault(ERR_ROMA_TOO_LONG, line, parts);
    return parse_after_roma(table, line, n, roma_end, parts);
  } catch (const std::bad_alloc&) {
    // The parts too may have run out of it.
    return line_fault(ERR_NO_MEMORY, line, parts);
  }
}
