// hex.cpp - the hex reader and writer of the tests.
#include "hex.h"

#include <cctype>
#include <stdexcept>

namespace {

int digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string hex_text(const char* hex) {
  std::string out;
  const char* p = hex;
  while (*p != '\0') {
    if (std::isspace(static_cast<unsigned char>(*p))) {
      ++p;
    } else if (*p == '#') {
      while (*p != '\0' && *p != '\n') ++p;
    } else if (*p == '"') {
      for (++p; *p != '"'; ++p) {
        if (*p == '\0') throw std::invalid_argument("unclosed string in hex");
        out += *p;
      }
      ++p;
    } else {
      int hi = digit(p[0]);
      int lo = hi < 0 ? -1 : digit(p[1]);
      if (lo < 0) throw std::invalid_argument(std::string("bad hex at \"") + p + "\"");
      p += 2;
      std::size_t repeat = 1;
      if (*p == '*') {
        ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p)))
          throw std::invalid_argument("repeat count missing in hex");
        repeat = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) repeat = repeat * 10 + (*p++ - '0');
      }
      out.append(repeat, static_cast<char>(hi * 16 + lo));
    }
  }
  return out;
}

std::vector<std::uint8_t> hex_bytes(const char* hex) {
  std::string text = hex_text(hex);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string as_hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string as_hex(const std::vector<std::uint8_t>& bytes) {
  return as_hex(std::string(bytes.begin(), bytes.end()));
}
