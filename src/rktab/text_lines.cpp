// text_lines.cpp - converting a line character by character as its pieces
// come, with a fast way for runs of plain ASCII.
#include "rktab/text_lines.h"

#include <cstdint>
#include <cstring>

#include "rktab/char_width.h"
#include "rktab/cp932.h"
#include "rktab/line_reader.h"
#include "rktab/utf8.h"
#include "text_form.h"

namespace {

// Whether any of the eight bytes at p is above 0x7F, a carriage return, (nul)
// a NUL or (tab) a tab: the bytes that the fast way leaves to the slow one.
bool any_special(const char* p, bool nul, bool tab) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  auto has_zero = [&](std::uint64_t x) { return ((x - ones) & ~x & highs) != 0; };
  return (w & highs) != 0 || has_zero(w ^ (ones * '\r')) || (nul && has_zero(w)) ||
         (tab && has_zero(w ^ (ones * '\t')));
}

constexpr std::size_t TAB_STOP = 8;

}  // namespace

void LineBuilder::advance(int width, std::size_t bytes) {
  switch (mode_) {
    case COLUMNS_DISPLAY: column_ += static_cast<std::size_t>(width); break;
    case COLUMNS_CHARS: ++column_; break;
    case COLUMNS_BYTES: column_ += bytes; break;
  }
}

void LineBuilder::put(const char* bytes, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    if (line_.bytes.size() < LINE_KEPT) {
      if (bytes[k] == '\0' && line_.nul_column == 0) line_.nul_column = column_;
      line_.bytes += bytes[k];
      line_.columns.push_back(column_);
    }
  }
  line_.length += n;
  // Something after a carriage return: it ended no line.
  if (pending_cr_ != 0 && line_.lone_cr_column == 0) line_.lone_cr_column = pending_cr_;
  pending_cr_ = 0;
}

// Dropped, as the core's reader drops it; it keeps its column.
void LineBuilder::carriage_return() {
  if (pending_cr_ == 0) pending_cr_ = column_;
}

// Bytes below 0x80 that are neither a carriage return nor a NUL: a
// character and a column each, in either encoding.
void LineBuilder::plain_run(const char* p, std::size_t n) {
  std::size_t keep = line_.bytes.size() < LINE_KEPT ? LINE_KEPT - line_.bytes.size() : 0;
  if (keep > n) keep = n;
  line_.bytes.append(p, keep);
  for (std::size_t k = 0; k < keep; ++k) line_.columns.push_back(column_ + k);
  column_ += n;
  line_.length += n;
  if (n > 0) {
    if (pending_cr_ != 0 && line_.lone_cr_column == 0) line_.lone_cr_column = pending_cr_;
    pending_cr_ = 0;
  }
}

// The character at s[pos]: the bytes it takes, or 0 when it may go on in
// the next piece (more) and must wait for it.
std::size_t LineBuilder::take_char(std::string_view s, std::size_t pos, bool more) {
  const auto b = static_cast<unsigned char>(s[pos]);
  if (b == '\r') {
    // Dropped by the reader: no column but a byte of the file.
    carriage_return();
    if (mode_ == COLUMNS_BYTES) ++column_;
    return 1;
  }
  if (b == '\t' && mode_ == COLUMNS_DISPLAY) {
    put(s.data() + pos, 1);
    column_ = (column_ - 1) / TAB_STOP * TAB_STOP + TAB_STOP + 1;
    return 1;
  }
  if (encoding_ == ENCODING_SHIFT_JIS) {
    // A lead byte's span depends on the byte after it.
    if (is_lead_byte(b) && pos + 1 == s.size() && more) return 0;
    std::size_t span = cp932_span(s, pos);
    put(s.data() + pos, span);
    Cp932Char c = cp932_decode_at(s, pos);
    advance(c.length == 0 ? 1 : char_width(c.code), span);
    return span;
  }
  if (b < 0x80) {
    put(s.data() + pos, 1);
    advance(1, 1);
    return 1;
  }
  int need = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
  if (more && s.size() - pos < static_cast<std::size_t>(need)) return 0;
  Utf8Char c = utf8_decode_at(s, pos);
  std::string sjis;
  if (c.length == 0 || !cp932_append(sjis, c.code)) {
    // The stand-in of a character the code page lacks, or of bytes that are
    // no UTF-8 (code 0): the line must never reach a table as it is.
    if (line_.bytes.size() + 2 <= LINE_KEPT) line_.missing.push_back({line_.bytes.size(), column_, c.code});
    put(SJIS_UNASSIGNED_STAND_IN, 2);
  } else {
    put(sjis.data(), sjis.size());
  }
  const std::size_t used = c.length == 0 ? 1 : static_cast<std::size_t>(c.length);
  advance(c.length == 0 ? 1 : char_width(c.code), used);
  return used;
}

void LineBuilder::feed_chars(std::string_view piece, bool more) {
  std::size_t i = 0;
  if (!carry_.empty()) {
    // The character the last piece cut, completed from this one.
    std::string joined = carry_;
    joined.append(piece.substr(0, 4));
    const bool joined_more = more || piece.size() > 4;
    std::size_t pos = 0;
    while (pos < carry_.size()) {
      std::size_t used = take_char(joined, pos, joined_more);
      if (used == 0) {
        carry_ = joined.substr(pos);
        return;
      }
      pos += used;
    }
    i = pos - carry_.size();
    carry_.clear();
  }
  const char* p = piece.data();
  const std::size_t n = piece.size();
  while (i < n) {
    // Plain bytes eight at a time, then one at a time up to the next byte
    // that is not plain.
    std::size_t run = i;
    const bool nul = line_.nul_column == 0 && line_.bytes.size() < LINE_KEPT;
    const bool tab = mode_ == COLUMNS_DISPLAY;
    while (n - run >= 8 && !any_special(p + run, nul, tab)) run += 8;
    while (run < n) {
      auto b = static_cast<unsigned char>(p[run]);
      if (b >= 0x80 || b == '\r' || (b == '\0' && nul) || (b == '\t' && tab)) break;
      ++run;
    }
    if (run > i) {
      plain_run(p + i, run - i);
      i = run;
      continue;
    }
    std::size_t used = take_char(piece, i, more);
    if (used == 0) {
      carry_.assign(piece.substr(i));
      return;
    }
    i += used;
  }
}

void LineBuilder::feed(std::string_view piece) {
  if (done_) {
    line_.bytes.clear();
    line_.columns.clear();
    line_.missing.clear();
    line_.length = 0;
    line_.lone_cr_column = 0;
    line_.nul_column = 0;
    carry_.clear();
    column_ = 1;
    pending_cr_ = 0;
    done_ = false;
  }
  feed_chars(piece, true);
}

void LineBuilder::finish() {
  feed(std::string_view());
  feed_chars(std::string_view(), false);
  line_.columns.push_back(column_);
  line_.end_column = column_;
  done_ = true;
}

TextLines read_text_lines(std::string_view text, std::optional<TextEncoding> forced, ColumnMode columns) {
  TextLines out;
  MemorySource source(text);
  bool read_failed = false;
  DetectedEncoding d = detect_encoding(source, forced, true, read_failed);
  out.encoding = d.encoding;
  out.forced = forced.has_value();
  out.bom = d.bom_length > 0;
  if (d.encoding == ENCODING_UTF8 && d.bad_line != 0) {
    out.bad_line = d.bad_line;
    out.bad_column = d.bad_column;
    out.bad_lines = d.bad_lines;
    return out;
  }
  source.rewind();
  LineReader reader(source, true);
  if (out.bom) reader.skip_bom();
  LineBuilder builder(d.encoding, columns);
  std::string_view piece;
  bool line_end = false;
  while (reader.next(piece, line_end)) {
    builder.feed(piece);
    if (!line_end) continue;
    builder.finish();
    out.lines.push_back(builder.line());
  }
  return out;
}
