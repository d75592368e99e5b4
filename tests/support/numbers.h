// numbers.h - the one reader of the numbers written in the tests' own files:
// a repeat count or an exit status in a case file or an annotated hex text,
// and a byte written as two hex digits. Free of the program's code, so that
// the end-to-end runner takes it as a plain source.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The value of s, which holds 1 to max_digits decimal digits and nothing
// else (no sign, no space); nothing when it does not. A caller bounds the
// digits (19 at most) so that its arithmetic on the value cannot overflow.
std::optional<unsigned long long> parse_decimal(const std::string& s, std::size_t max_digits);

// The byte that the two hex digits s[at] and s[at + 1] stand for ("5c",
// "5C"); nothing when either is not a hex digit or s ends first.
std::optional<unsigned char> parse_hex_byte(const std::string& s, std::size_t at);
