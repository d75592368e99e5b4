// display.cpp - strings of any bytes made fit to print.
#include "rktab/display.h"

#include "rktab/cp932.h"
#include "rktab/text_encoding.h"
#include "rktab/utf8.h"

// Tries UTF-8 first, then Shift-JIS for the name as a whole; only when both have faults does it go
// through the name piece by piece, keeping the valid UTF-8 characters.
std::string display_name(std::string_view name) {
  if (utf8_first_fault(name) == name.size()) return std::string(name);
  Utf8Text converted = sjis_to_utf8(name);
  if (converted.faults.empty()) return converted.text;
  std::string out;
  for (std::size_t pos = 0; pos < name.size();) {
    Utf8Char c = utf8_decode_at(name, pos);
    if (c.length == 0) {
      utf8_append(out, 0xFFFD);
      ++pos;
    } else {
      out.append(name.substr(pos, static_cast<std::size_t>(c.length)));
      pos += static_cast<std::size_t>(c.length);
    }
  }
  return out;
}

std::string display_sjis(std::string_view bytes) {
  std::string out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    // The step comes from cp932_span, since the decoder's length is 0 for invalid bytes and would
    // not advance.
    std::size_t length = cp932_span(bytes, pos);
    std::string_view one = bytes.substr(pos, length);
    Cp932Char c = cp932_decode_at(bytes, pos);
    // 0x87 0x90 decodes to U+2252 but encodes to 0x81 0xE0, so it is shown as <87 90>.
    if (c.length != 0 && static_cast<std::size_t>(c.length) == length && cp932_round_trips(one)) {
      utf8_append(out, c.code);
    } else {
      out += '<';
      out += hex_pairs(one);
      out += '>';
    }
    pos += length;
  }
  return out;
}

std::string hex_pairs(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // Without the cast a negative char would index before the digits; 0x87 gives 8, then 7.
    auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}
