// conversion_line.cpp - ROMA [/LETTERS] = CANDIDATE... The roma string is read
// byte by byte (a backslash escapes whatever follows it, also a second byte of
// a two-byte character); candidates know two-byte characters and take the
// byte after a lead byte whatever it is.
#include "conversion_line.h"

#include <new>
#include <string>

#include "entry_list.h"
#include "format.h"
#include "line_scan.h"
#include "messages.h"

const char* const builtin_hidden_entries[27] = {
    TXT_HIDDEN_1,  TXT_HIDDEN_2,  TXT_HIDDEN_3,  TXT_HIDDEN_4,  TXT_HIDDEN_5,  TXT_HIDDEN_6,
    TXT_HIDDEN_7,  TXT_HIDDEN_8,  TXT_HIDDEN_9,  TXT_HIDDEN_10, TXT_HIDDEN_11, TXT_HIDDEN_12,
    TXT_HIDDEN_13, TXT_HIDDEN_14, TXT_HIDDEN_15, TXT_HIDDEN_16, TXT_HIDDEN_17, TXT_HIDDEN_18,
    TXT_HIDDEN_19, TXT_HIDDEN_20, TXT_HIDDEN_21, TXT_HIDDEN_22, TXT_HIDDEN_23, TXT_HIDDEN_24,
    TXT_HIDDEN_25, TXT_HIDDEN_26, nullptr};

namespace {

inline unsigned char byte_at(const char* p) { return static_cast<unsigned char>(*p); }

// Copies the roma string up to white space or the end; p is left on the byte
// that ended it. A backslash before the NUL stays itself.
const char* read_roma(const char* p, std::string& roma) {
  while (*p != '\0' && !is_white_space(byte_at(p))) {
    if (*p == '\\' && p[1] != '\0') ++p;
    roma += *p++;
  }
  return p;
}

// Copies one candidate. A lead byte takes the byte after it along (a blank,
// ';' or 0x5C included), unless the line ends there: then it stands alone.
const char* read_candidate(const char* p, std::string& block) {
  while (*p != '\0' && !is_white_space(byte_at(p))) {
    if (*p == '\\' && p[1] != '\0') {
      block += p[1];
      p += 2;
    } else if (is_lead_byte(byte_at(p)) && p[1] != '\0') {
      block += p[0];
      block += p[1];
      p += 2;
    } else {
      block += *p++;
    }
  }
  return p;
}

// After the "/": letters up to white space, "=" or the end.
int read_conv_attr(const char*& p, std::uint8_t& attr) {
  while (*p != '\0' && !is_white_space(byte_at(p)) && *p != '=') {
    bool known = false;
    for (const AttributeLetter& l : CONV_ATTR_LETTERS) {
      if (*p == l.letter) {
        attr |= l.bit;
        known = true;
        break;
      }
    }
    if (!known) return ERR_BAD_ATTRIBUTE;
    ++p;
  }
  return 0;
}

int parse(const char* line) {
  ConvEntry entry;
  entry.conv_attr = 0;
  const char* p = read_roma(line, entry.roma);
  if (entry.roma.size() > static_cast<std::size_t>(STRING_LENGTH_LIMIT)) return ERR_ROMA_TOO_LONG;
  if (has_entry(entry.roma)) return ERR_REDEFINED;
  // A line that begins with white space other than a blank has no roma
  // string, and so no "=" where one is due.
  if (entry.roma.empty()) return ERR_NO_EQUALS;
  int size = static_cast<int>(entry.roma.size()) + 7;

  p = skip_blanks(p);
  // Only blanks can stand between the roma string and a "/" here: glued to
  // the roma string, the "/" is part of it.
  if (*p == '/') {
    p = skip_blanks(p + 1);
    if (int err = read_conv_attr(p, entry.conv_attr); err < 0) return err;
  }
  p = skip_blanks(p);
  if (*p != '=') return ERR_NO_EQUALS;
  ++p;

  for (;;) {
    p = skip_blanks(p);
    if (*p == '\0') break;
    // A vertical tab or form feed separates candidates like a blank.
    if (is_white_space(byte_at(p))) {
      ++p;
      continue;
    }
    std::size_t start = entry.candidates.size();
    p = read_candidate(p, entry.candidates);
    std::size_t m = entry.candidates.size() - start;
    if (m > static_cast<std::size_t>(STRING_LENGTH_LIMIT)) return ERR_KANA_TOO_LONG;
    entry.candidates += '\0';
    size += static_cast<int>(m) + 2;
  }
  entry.candidates += '\0';

  if (first_byte_count[byte_at(entry.roma.data())] == 0) size += 2;
  append_entry(std::move(entry));
  return size;
}

}  // namespace

int parse_conversion_line(const char* line) {
  try {
    return parse(line);
  } catch (const std::bad_alloc&) {
    return ERR_NO_MEMORY;
  }
}
