// char_width.cpp - the generated ranges, searched by halves.
#include "rktab/char_width.h"

#include <algorithm>
#include <iterator>

namespace {

struct CodeRange {
  char32_t first, last;
};

#include "rktab/char_width_table.inc"

template <std::size_t N>
bool in(const CodeRange (&ranges)[N], char32_t code) {
  const CodeRange* r = std::upper_bound(std::begin(ranges), std::end(ranges), code,
                                        [](char32_t c, const CodeRange& x) { return c < x.first; });
  return r != std::begin(ranges) && code <= (r - 1)->last;
}

}  // namespace

int char_width(char32_t code) {
  if (code < 0x300) return 1;  // Latin, before the first combining mark
  if (in(ZERO_WIDTH_RANGES, code)) return 0;
  return in(WIDE_RANGES, code) ? 2 : 1;
}
