// utf8.h - a strict UTF-8 reader and the writer. Strict: an overlong form, a
// surrogate (U+D800..U+DFFF), a code point past U+10FFFF, a stray
// continuation byte and a sequence cut short are all faults, so that every
// text read can be written back byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One character read from UTF-8. length 0: the bytes at that place are no
// character (code is then 0).
struct Utf8Char {
  char32_t code;
  int length;
};

// The character that starts at text[pos] (pos < text.size()).
Utf8Char utf8_decode_at(std::string_view text, std::size_t pos);

// The offset of the first byte that starts no character, or text.size()
// when the whole text is valid UTF-8.
std::size_t utf8_first_fault(std::string_view text);

// Appends the UTF-8 form of code (1 to 4 bytes); false and nothing appended
// for a surrogate or a value past U+10FFFF.
bool utf8_append(std::string& out, char32_t code);

// The characters in text before offset (offset <= text.size()); each byte
// that starts no character counts as one. A diagnostic's column is this plus
// one.
std::size_t utf8_char_count(std::string_view text, std::size_t offset);
