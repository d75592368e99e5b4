// numbers.cpp - decimal counts and hex bytes of the tests' own files.
#include "numbers.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<unsigned long long> parse_decimal(const std::string& s, std::size_t max_digits) {
  // Leading zeros count as digits: "007" is refused when max_digits is 2.
  if (s.empty() || s.size() > max_digits) return std::nullopt;
  unsigned long long value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // "512" builds up as 5, 51, 512.
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

std::optional<unsigned char> parse_hex_byte(const std::string& s, std::size_t at) {
  // The first test guards the subtraction, which is unsigned and would wrap if at were past the
  // end.
  if (at >= s.size() || s.size() - at < 2) return std::nullopt;
  int high = hex_digit(s[at]), low = hex_digit(s[at + 1]);
  if (high < 0 || low < 0) return std::nullopt;
  // "5c" gives 5 * 16 + 12 = 92.
  return static_cast<unsigned char>(high * 16 + low);
}
