// hex.h - byte strings written as annotated hex, and shown as hex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bytes from hex pairs separated by white space: "0c 00 01 61". "hh*N" stands
// for N bytes hh ("00*512"), "text" in double quotes for its ASCII bytes, and
// '#' starts a note that runs to the line end. A malformed text throws
// std::invalid_argument.
std::string hex_text(const char* hex);
std::vector<std::uint8_t> hex_bytes(const char* hex);

// "82 a0 0d 0a": for failure messages on Shift-JIS text.
std::string as_hex(const std::string& bytes);
std::string as_hex(const std::vector<std::uint8_t>& bytes);
