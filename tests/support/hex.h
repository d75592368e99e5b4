// hex.h - byte strings written as annotated hex, and shown as hex. The one
// reader of the unit tests, the fuzz targets and the end-to-end cases.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Annotated hex: two hex digits a byte, separated by white space ("0c 00 01
// 61") or glued in pairs ("3020"); "hh*N" for N bytes hh ("00*512"); "text" in double quotes for its
// printable ASCII bytes, also "text"*N; (...)*N for a group repeated N times;
// {include NAME} for the bytes include(NAME) gives; '#' to the end of the line
// for a note. A fault throws HexError, which names its line (counted from
// first_line).
struct HexError : std::invalid_argument {
  HexError(int line_number, const std::string& what)
      : std::invalid_argument(what), line(line_number) {}
  int line;
};
using HexInclude = std::function<std::string(const std::string& name, int line)>;
std::string hex_text(const std::string& hex, const HexInclude& include, int first_line = 1);
std::string hex_text(const char* hex);
std::vector<std::uint8_t> hex_bytes(const char* hex);

// "82 a0 0d 0a": for failure messages on Shift-JIS text.
std::string as_hex(const std::string& bytes);
std::string as_hex(const std::vector<std::uint8_t>& bytes);
