// rktab_test_support.h - what the tests of rktab's text building blocks
// share: byte strings written as hex, and the shared folder beside the
// repository (absent in a user's clone).
#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Bytes from hex pairs separated by blanks: "83 5c 95 5c".
inline std::string hex(const char* text) {
  std::string out;
  auto digit = [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
  };
  for (const char* p = text; *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out += static_cast<char>(digit(p[0]) * 16 + digit(p[1]));
    p += 2;
  }
  return out;
}

// Bytes as hex pairs, for failure messages.
inline std::string to_hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline std::filesystem::path shared_dir() {
  return std::filesystem::path(RKCONV_SOURCE_DIR) / ".." / "shared";
}

inline std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
