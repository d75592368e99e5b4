// utf8.cpp - the strict reader follows the table of well-formed byte
// sequences of Unicode (chapter 3): the allowed range of the second byte
// depends on the first, which excludes overlongs, surrogates and values past
// U+10FFFF without decoding first.
#include "rktab/utf8.h"

namespace {

bool in(unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

}  // namespace

Utf8Char utf8_decode_at(std::string_view text, std::size_t pos) {
  auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return {b0, 1};
  int length;
  unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
  char32_t code;
  if (in(b0, 0xC2, 0xDF)) {
    length = 2;
    code = b0 & 0x1F;
  } else if (in(b0, 0xE0, 0xEF)) {
    length = 3;
    code = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // below: overlong
    if (b0 == 0xED) hi = 0x9F;  // above: surrogates
  } else if (in(b0, 0xF0, 0xF4)) {
    length = 4;
    code = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // below: overlong
    if (b0 == 0xF4) hi = 0x8F;  // above: past U+10FFFF
  } else {
    return {0, 0};  // a continuation byte, C0, C1, F5..FF
  }
  if (text.size() - pos < static_cast<std::size_t>(length)) return {0, 0};
  for (int i = 1; i < length; ++i) {
    auto b = static_cast<unsigned char>(text[pos + i]);
    if (i == 1 ? !in(b, lo, hi) : !in(b, 0x80, 0xBF)) return {0, 0};
    code = code << 6 | (b & 0x3F);
  }
  return {code, length};
}

std::size_t utf8_first_fault(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    Utf8Char c = utf8_decode_at(text, pos);
    if (c.length == 0) return pos;
    pos += static_cast<std::size_t>(c.length);
  }
  return text.size();
}

bool utf8_append(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    return false;
  }
  return true;
}

std::size_t utf8_char_count(std::string_view text, std::size_t offset) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < offset && pos < text.size(); ++count) {
    Utf8Char c = utf8_decode_at(text, pos);
    pos += c.length == 0 ? 1 : static_cast<std::size_t>(c.length);
  }
  return count;
}
