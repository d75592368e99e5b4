// text_form.h - the rules of the text form that the dumper (which writes it)
// and the undump parsers (which read it) share: bytes and blanks, section
// names, comments, attribute letters, the escape rule in both directions, and
// the built-in hidden lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "format.h"

// Bytes -------------------------------------------------------------------------

// The first byte of a two-byte Shift-JIS character.
constexpr bool is_lead_byte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
// Space and tab only.
constexpr bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
// What ends a token: 0x09 to 0x0D and the space; nothing from 0x80 up.
constexpr bool is_white_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
// The writer puts a backslash before these four.
constexpr bool is_escaped_byte(unsigned char c) {
  return c == ' ' || c == '\t' || c == ';' || c == '\\';
}

// A class for each byte value, for the loops that look one up per byte:
// classify(b) for every b, worked out when the program is built.
struct ByteTable {
  std::uint8_t of[256];
};
template <typename Classify>
constexpr ByteTable make_byte_table(Classify classify) {
  ByteTable t{};
  for (int c = 0; c < 256; ++c) t.of[c] = classify(static_cast<unsigned char>(c));
  return t;
}

// First byte at or after p that is neither space nor tab; the terminating NUL
// when that byte opens a ';' comment. Never passes the NUL. Inline: the
// parsers call it between every two parts of a line.
inline const char* skip_blanks(const char* p) {
  while (is_blank(static_cast<unsigned char>(*p))) ++p;
  if (*p == ';') p += std::strlen(p);
  return p;
}

// Where the next candidate of a conversion line begins, from p after the "="
// or after a candidate: past blanks and comments as skip_blanks, and past a
// vertical tab or form feed, which separates candidates like a blank. The
// terminating NUL when no candidate follows.
inline const char* next_candidate(const char* p) {
  for (;;) {
    p = skip_blanks(p);
    if (*p == '\0' || !is_white_space(static_cast<unsigned char>(*p))) return p;
    ++p;
  }
}

// Sections ----------------------------------------------------------------------

constexpr char SECTION_ATTRIBUTE[] = "[Attribute]";
constexpr char SECTION_CONVERSION[] = "[Conversion]";

// Attribute letters ---------------------------------------------------------------

struct AttributeLetter {
  char letter;
  std::uint8_t bit;
};
// In the order the writer prints them.
constexpr AttributeLetter CHAR_ATTR_LETTERS[] = {
    {'B', CHAR_ATTR_B}, {'M', CHAR_ATTR_M}, {'N', CHAR_ATTR_N}, {'T', CHAR_ATTR_T}};
constexpr AttributeLetter CONV_ATTR_LETTERS[] = {
    {'K', CONV_ATTR_K}, {'F', CONV_ATTR_F}, {'H', CONV_ATTR_H}, {'O', CONV_ATTR_O},
    {'C', CONV_ATTR_C}};

// The bit of a character attribute letter or a conversion attribute letter;
// 0 for any other byte. Inline: a call in the parsers' loops would make
// every attribute line save and restore registers for it.
template <std::size_t N>
constexpr std::uint8_t letter_bit(const AttributeLetter (&letters)[N], char letter) {
  for (const AttributeLetter& l : letters)
    if (l.letter == letter) return l.bit;
  return 0;
}
constexpr std::uint8_t char_attr_bit(char letter) { return letter_bit(CHAR_ATTR_LETTERS, letter); }
constexpr std::uint8_t conv_attr_bit(char letter) { return letter_bit(CONV_ATTR_LETTERS, letter); }

// Writing ---------------------------------------------------------------------------
// Each append function writes at q and returns the new end. A byte can grow
// to two, so the room needed is at most twice the bytes given.

// A byte of an attribute character or roma string: a backslash first if it
// is a blank, ';' or a backslash. Byte by byte, whatever the character.
char* append_escaped(char* q, unsigned char c);
// A roma string: every byte as append_escaped writes it.
char* append_roma(char* q, const std::uint8_t* roma, std::size_t length);
// A candidate. Two-byte characters stay whole, so that a second byte 0x5C
// (ソ, 表) reads back as part of its character; a lead byte that ends the
// candidate gets a backslash, or the reader would pair it with the blank after.
char* append_candidate(char* q, const std::uint8_t* candidate, std::size_t length);
// The letters of the bits set in attr, in the table's order.
char* append_char_attr_letters(char* q, std::uint8_t attr);
char* append_conv_attr_letters(char* q, std::uint8_t attr);

// The line of an attribute character (without its line end): the escaped
// character, " = ", the letters.
char* append_attribute_line(char* q, unsigned char c, std::uint8_t attr);
// An entry's line: entry_line.h.

// Reading ---------------------------------------------------------------------------
// Each read function copies from p up to a NUL or a white-space byte, which
// it leaves p on, and returns that position. out must have room for as many
// bytes as the line holds.

// A roma string: a backslash followed by a byte stands for that byte, also
// when it is a second byte; a backslash that ends the line stands for itself.
const char* read_roma(const char* p, char* out, std::size_t& length);
// The same into out of capacity bytes: a string longer than that stops the
// copy when out is full, with length capacity + 1 and p inside the string.
// Inline: every conversion line starts with one.
inline const char* read_roma(const char* p, char* out, std::size_t capacity, std::size_t& length);
// Where the roma string at p ends, when it holds no backslash: its bytes are
// then the string itself, with no copy. Null when it holds one.
inline const char* plain_roma_end(const char* p);
// A candidate: as a roma string, but a lead byte takes the byte after it along
// whatever it is (a blank, ';' or 0x5C included), unless the line ends there.
const char* read_candidate(const char* p, char* out, std::size_t& length);

// Built-in hidden entries -------------------------------------------------------

constexpr int BUILTIN_HIDDEN_COUNT = 26;
// 26 conversion lines in Shift-JIS, in their fixed order.
extern const char* const builtin_hidden_entries[BUILTIN_HIDDEN_COUNT];

// Implementation of the inline readers ---------------------------------------------

namespace text_form_detail {
// What the roma reader does with each byte: copies it, stops at it (NUL and
// white space), or takes it as an escape.
constexpr std::uint8_t ROMA_COPY = 0;
constexpr std::uint8_t ROMA_STOP = 1;
constexpr std::uint8_t ROMA_ESCAPE = 2;
inline constexpr ByteTable roma_classes = make_byte_table([](unsigned char b) {
  return b == '\0' || is_white_space(b) ? ROMA_STOP : b == '\\' ? ROMA_ESCAPE : ROMA_COPY;
});
}  // namespace text_form_detail

inline const char* read_roma(const char* p, char* out, std::size_t capacity, std::size_t& length) {
  using text_form_detail::roma_classes;
  char* q = out;
  char* const end = out + capacity;
  for (;;) {
    std::uint8_t what = roma_classes.of[static_cast<unsigned char>(*p)];
    if (what == text_form_detail::ROMA_STOP) break;
    if (q == end) {
      length = capacity + 1;
      return p;
    }
    if (what == text_form_detail::ROMA_ESCAPE && p[1] != '\0') ++p;
    *q++ = *p++;
  }
  length = static_cast<std::size_t>(q - out);
  return p;
}

inline const char* plain_roma_end(const char* p) {
  using text_form_detail::roma_classes;
  while (roma_classes.of[static_cast<unsigned char>(*p)] == text_form_detail::ROMA_COPY) ++p;
  return roma_classes.of[static_cast<unsigned char>(*p)] == text_form_detail::ROMA_STOP ? p : nullptr;
}
