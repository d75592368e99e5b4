// char_width.cpp - the generated ranges, searched by halves.
#include "rktab/char_width.h"

#include <algorithm>
#include <iterator>

#include "rktab/utf8.h"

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

std::size_t utf8_column(std::string_view line, std::size_t offset, ColumnMode mode) {
  if (mode == COLUMNS_BYTES) return offset + 1;
  std::size_t column = 1;
  for (std::size_t pos = 0; pos < offset && pos < line.size();) {
    Utf8Char c = utf8_decode_at(line, pos);
    const std::size_t length = c.length == 0 ? 1 : static_cast<std::size_t>(c.length);
    if (c.length != 0 && c.code == '\r') {
      // Counts nothing, as the text form's reader drops it.
    } else if (mode == COLUMNS_CHARS || c.length == 0) {
      ++column;
    } else if (c.code == '\t') {
      column = (column - 1) / TAB_STOP * TAB_STOP + TAB_STOP + 1;
    } else {
      column += static_cast<std::size_t>(char_width(c.code));
    }
    pos += length;
  }
  return column;
}
