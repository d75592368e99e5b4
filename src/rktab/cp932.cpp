// cp932.cpp - lookups in the tables gen_cp932.cmake writes from iconv.
#include "rktab/cp932.h"

#include "rktab/utf8.h"

#include <algorithm>
#include <cstdint>

#include "text_form.h"  // is_lead_byte

namespace {

// Converts between code page 932 and Unicode by table lookup, one character at a time.
// cp932_decode_at and cp932_encode do the lookups, and the functions for whole strings loop over
// them. A length of 0 means no character, so a loop must then stop or step on by itself.
// cp932_span and cp932_char_count look only at byte ranges, never at the tables, so an unassigned
// pair is one character to them but a single faulty byte at a time to utf8_of_cp932.
constexpr std::uint16_t CP932_NONE = 0xFFFF;  // U+FFFF is no character

#include "cp932_tables.inc"

// The row of a lead byte in CP932_DOUBLE: 0x81..0x9F, then 0xE0..0xFC.
int lead_row(unsigned char b) { return b <= 0x9F ? b - 0x81 : b - 0xE0 + 31; }

}  // namespace

Cp932Char cp932_decode_at(std::string_view bytes, std::size_t pos) {
  auto b = static_cast<unsigned char>(bytes[pos]);
  if (!is_lead_byte(b)) {
    std::uint16_t code = CP932_SINGLE[b];
    if (code == CP932_NONE) return {0, 0};
    return {code, 1};
  }
  if (pos + 1 >= bytes.size()) return {0, 0};
  auto t = static_cast<unsigned char>(bytes[pos + 1]);
  if (t < 0x40 || t > 0xFC) return {0, 0};
  // The rows leave out the gap between the lead ranges: 0x9F is row 30 and 0xE0 row 31. For 0x81E0
  // this reads row 0, column 0xA0.
  std::uint16_t code = CP932_DOUBLE[lead_row(b)][t - 0x40];
  if (code == CP932_NONE) return {0, 0};
  return {code, 2};
}

Cp932Bytes cp932_encode(char32_t code) {
  // A cell has 16 bits for the code point; a larger one would lose its high bits in the shift
  // below.
  if (code > 0xFFFF) return {{0, 0}, 0};
  const std::uint32_t* end = CP932_ENCODE + sizeof CP932_ENCODE / sizeof CP932_ENCODE[0];
  // Each cell is code << 16 | bytes; the first cell not below code << 16 is
  // code's own when it has one.
  const std::uint32_t key = static_cast<std::uint32_t>(code) << 16;
  // CP932_ENCODE must be in ascending order for this search. U+2252 gives the key 0x22520000 and
  // finds the cell 0x225281E0.
  const std::uint32_t* hit = std::lower_bound(CP932_ENCODE, end, key);
  if (hit == end || (*hit >> 16) != code) return {{0, 0}, 0};
  std::uint32_t seq = *hit & 0xFFFF;
  if (seq <= 0xFF) return {{static_cast<unsigned char>(seq), 0}, 1};
  return {{static_cast<unsigned char>(seq >> 8), static_cast<unsigned char>(seq & 0xFF)}, 2};
}

std::string utf8_of_cp932(std::string_view sjis) {
  std::string out;
  for (std::size_t pos = 0; pos < sjis.size();) {
    Cp932Char c = cp932_decode_at(sjis, pos);
    if (c.length == 0) {
      utf8_append(out, 0xFFFD);
      // Only one byte is skipped, so a good byte after a bad lead survives: 0x81 0x20 gives U+FFFD
      // and a space.
      ++pos;
      continue;
    }
    utf8_append(out, c.code);
    pos += static_cast<std::size_t>(c.length);
  }
  return out;
}

bool cp932_append(std::string& out, char32_t code) {
  Cp932Bytes e = cp932_encode(code);
  out.append(reinterpret_cast<const char*>(e.bytes), static_cast<std::size_t>(e.length));
  return e.length > 0;
}

bool cp932_round_trips(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    Cp932Char c = cp932_decode_at(bytes, pos);
    if (c.length == 0) return false;
    Cp932Bytes e = cp932_encode(c.code);
    // Equal lengths also keep the comparison below within the bytes just decoded.
    if (e.length != c.length) return false;
    for (int i = 0; i < e.length; ++i)
      if (e.bytes[i] != static_cast<unsigned char>(bytes[pos + i])) return false;
    pos += static_cast<std::size_t>(c.length);
  }
  return true;
}

std::size_t cp932_span(std::string_view bytes, std::size_t pos) {
  if (!is_lead_byte(static_cast<unsigned char>(bytes[pos])) || pos + 1 >= bytes.size()) return 1;
  auto t = static_cast<unsigned char>(bytes[pos + 1]);
  return t >= 0x40 && t <= 0xFC ? 2 : 1;
}

std::size_t cp932_char_count(std::string_view bytes, std::size_t offset) {
  std::size_t count = 0;
  // Counting starts at 0 because a byte such as 0x81 can be a lead or a second byte. With two
  // pairs and offset 3, pos goes 0, 2, 4 and the count is 2.
  for (std::size_t pos = 0; pos < offset && pos < bytes.size(); ++count) pos += cp932_span(bytes, pos);
  return count;
}
