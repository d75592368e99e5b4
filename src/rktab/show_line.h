// show_line.h - one line of the text form, as the core's writer made it in
// Shift-JIS, in UTF-8 for show: only when its bytes come back unchanged
// from UTF-8 (code page 932 maps a few characters from two byte sequences
// to one, and some bytes are no character at all), so that no table is ever
// shown altered and build gives back the same bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rktab/reporter.h"

// The first character that does not come back, as sjis_to_utf8 finds it.
struct ShowFault {
  std::string bytes;   // its bytes in the line
  char32_t code = 0;   // what they decode to; 0: no character
};

// Sets utf8 to the line in UTF-8 and returns true, or returns false with the
// first character that would not come back the same.
bool show_line(std::string_view sjis, std::string& utf8, ShowFault& fault);

// "the bytes 85 40 are no Shift-JIS character", "≒ (bytes 87 90) comes back
// from UTF-8 as 81 e0", in the reporter's language.
std::string describe_show_fault(const ShowFault& fault, const Reporter& reporter);
