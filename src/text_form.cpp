// text_form.cpp - escaping and unescaping, and the lines both sides share.
#include "text_form.h"

#include <cstring>
#include <iterator>

#include "messages.h"

namespace {

// Letters come out in the array's order, not in bit order; a set bit that has no letter there is
// dropped, and an attr of 0 leaves q where it was.
char* append_letters(char* q, std::uint8_t attr, const AttributeLetter* letters,
                     std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (attr & letters[i].bit) *q++ = letters[i].letter;
  return q;
}

// What the writer does with each byte value, looked up once per byte: a large
// dump spends most of its time here.
constexpr std::uint8_t BYTE_PLAIN = 0;
constexpr std::uint8_t BYTE_ESCAPED = 1;
constexpr std::uint8_t BYTE_LEAD = 2;
// The two tests cannot both hold: the escaped bytes all lie below 0x80, the lead bytes from 0x81
// up.
constexpr ByteTable byte_classes = make_byte_table([](unsigned char b) {
  return is_escaped_byte(b) ? BYTE_ESCAPED : is_lead_byte(b) ? BYTE_LEAD : BYTE_PLAIN;
});

inline unsigned char byte_at(const char* p) { return static_cast<unsigned char>(*p); }

}  // namespace

char* append_char_attr_letters(char* q, std::uint8_t attr) {
  return append_letters(q, attr, CHAR_ATTR_LETTERS, std::size(CHAR_ATTR_LETTERS));
}
char* append_conv_attr_letters(char* q, std::uint8_t attr) {
  return append_letters(q, attr, CONV_ATTR_LETTERS, std::size(CONV_ATTR_LETTERS));
}

// Judges the byte alone, so a lead byte gets no backslash here, unlike one that ends a candidate.
char* append_escaped(char* q, unsigned char c) {
  if (byte_classes.of[c] == BYTE_ESCAPED) *q++ = '\\';
  *q++ = static_cast<char>(c);
  return q;
}

char* append_roma(char* q, const std::uint8_t* roma, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) q = append_escaped(q, roma[i]);
  return q;
}

char* append_candidate(char* q, const std::uint8_t* cand, std::size_t k) {
  for (std::size_t i = 0; i < k; ++i) {
    unsigned char c = cand[i];
    switch (byte_classes.of[c]) {
      case BYTE_PLAIN:
        *q++ = static_cast<char>(c);
        break;
      case BYTE_ESCAPED:
        *q++ = '\\';
        *q++ = static_cast<char>(c);
        break;
      default:  // BYTE_LEAD
        // The pre-increment takes the second byte along unclassified: 0x83 0x5C goes out as those
        // two bytes, while a 0x5C standing alone is doubled. With k = 1, 0x83 has no partner and
        // goes out as 0x5C 0x83.
        if (i + 1 < k) {
          *q++ = static_cast<char>(c);
          *q++ = static_cast<char>(cand[++i]);
        } else {
          *q++ = '\\';
          *q++ = static_cast<char>(c);
        }
    }
  }
  return q;
}

char* append_attribute_line(char* q, unsigned char c, std::uint8_t attr) {
  q = append_escaped(q, c);
  *q++ = ' ';
  *q++ = '=';
  *q++ = ' ';
  return append_char_attr_letters(q, attr);
}

const char* read_roma(const char* p, char* out, std::size_t& length) {
  char* q = out;
  while (*p != '\0' && !is_white_space(byte_at(p))) {
    // The byte after a backslash is copied without the loop's white-space test, so an escaped
    // space stays in the string. The NUL test keeps p from stepping over the line's end.
    if (*p == '\\' && p[1] != '\0') ++p;
    *q++ = *p++;
  }
  length = static_cast<std::size_t>(q - out);
  return p;
}

const char* read_candidate(const char* p, char* out, std::size_t& length) {
  char* q = out;
  while (*p != '\0' && !is_white_space(byte_at(p))) {
    // Tested before the lead byte, so 0x5C 0x83 0x20 gives 0x83 alone and stops at the space.
    if (*p == '\\' && p[1] != '\0') {
      *q++ = p[1];
      p += 2;
    } else if (is_lead_byte(byte_at(p)) && p[1] != '\0') {
      *q++ = p[0];
      *q++ = p[1];
      p += 2;
    } else {
      *q++ = *p++;
    }
  }
  // No NUL is written to out: length alone marks the end.
  length = static_cast<std::size_t>(q - out);
  return p;
}

// The bound is fixed, so a missing initializer would compile and leave a null pointer at the end.
const char* const builtin_hidden_entries[BUILTIN_HIDDEN_COUNT] = {
    TXT_HIDDEN_1,  TXT_HIDDEN_2,  TXT_HIDDEN_3,  TXT_HIDDEN_4,  TXT_HIDDEN_5,  TXT_HIDDEN_6,
    TXT_HIDDEN_7,  TXT_HIDDEN_8,  TXT_HIDDEN_9,  TXT_HIDDEN_10, TXT_HIDDEN_11, TXT_HIDDEN_12,
    TXT_HIDDEN_13, TXT_HIDDEN_14, TXT_HIDDEN_15, TXT_HIDDEN_16, TXT_HIDDEN_17, TXT_HIDDEN_18,
    TXT_HIDDEN_19, TXT_HIDDEN_20, TXT_HIDDEN_21, TXT_HIDDEN_22, TXT_HIDDEN_23, TXT_HIDDEN_24,
    TXT_HIDDEN_25, TXT_HIDDEN_26};
