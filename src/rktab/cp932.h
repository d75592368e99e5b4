// cp932.h - Shift-JIS as Windows code page 932 maps it to Unicode and back,
// from tables built in at compile time (the same on every system; nothing is
// converted at run time by the system). Several byte sequences decode to one
// code point (0x8790 and 0x81E0 are both U+2252, 0xED40 and 0xFA5C both
// U+7E8A); the encoder writes the one Windows writes, so only that one
// survives a decode and encode unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One character read from Shift-JIS bytes. length 0: the bytes at that place
// are no character of code page 932 (an unassigned pair, a lone lead byte at
// the end, a second byte outside 0x40..0xFC, 0x80, 0xA0, 0xFD..0xFF); code is
// then 0.
struct Cp932Char {
  char32_t code;
  int length;
};

// The character that starts at bytes[pos] (pos < bytes.size()).
Cp932Char cp932_decode_at(std::string_view bytes, std::size_t pos);

// The bytes code page 932 writes code as: 1 or 2 of them, or length 0 when
// the code point is not in the code page (U+3094 ゔ, U+00A5 ¥, U+301C 〜,
// emoji, surrogates). Only code points that some sequence decodes to are
// encoded, so what is encoded always decodes back to the same code point.
struct Cp932Bytes {
  unsigned char bytes[2];
  int length;
};
Cp932Bytes cp932_encode(char32_t code);

// Shift-JIS as the text of a line of output: each character in UTF-8,
// U+FFFD for bytes that are no character (a lead byte whose second byte went
// elsewhere, or a hand-made table's).
std::string utf8_of_cp932(std::string_view sjis);
// Appends the bytes of code to out; false (and nothing appended) when it is
// not in the code page.
bool cp932_append(std::string& out, char32_t code);

// Whether every character of bytes is valid and comes back as the same bytes
// from a decode and encode (false for 0x8790, 0xED40, 0xEEF9 and the other
// second forms, and for invalid bytes). The empty string round-trips.
bool cp932_round_trips(std::string_view bytes);

// The bytes the character at bytes[pos] takes, valid or not: 2 for a lead
// byte followed by a byte in 0x40..0xFC (an unassigned pair is one faulty
// character, as the candidate reader takes it), otherwise 1.
std::size_t cp932_span(std::string_view bytes, std::size_t pos);

// The characters in bytes before offset (offset <= bytes.size(); characters
// as cp932_span takes them, one cut by offset included). A diagnostic's
// column is this plus one.
std::size_t cp932_char_count(std::string_view bytes, std::size_t offset);
