// text_encoding.cpp - detection line by line, conversion character by
// character.
#include "rktab/text_encoding.h"

#include "rktab/cp932.h"
#include "rktab/utf8.h"

namespace {

// 〓, the geta mark, the customary stand-in for a character Shift-JIS lacks.
constexpr std::string_view SJIS_STAND_IN = "\x81\xAC";
constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

}  // namespace

// Tallies the lines that are not valid UTF-8 before the encoding is settled, then keeps or clears
// that tally once the whole text has been seen.
DetectedEncoding detect_encoding(std::string_view text, std::optional<TextEncoding> forced) {
  DetectedEncoding d{ENCODING_SHIFT_JIS, 0, true, 0, 0, 0, 0};
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      d.ascii_only = false;
      break;
    }
  bool bom = text.substr(0, UTF8_BOM.size()) == UTF8_BOM;
  // Returning before bom_length is set leaves it 0, so a byte-order mark stays part of the first
  // line.
  if (forced == ENCODING_SHIFT_JIS) return d;

  std::string_view body = bom ? text.substr(UTF8_BOM.size()) : text;
  bool utf8_line_seen = false;
  long line_number = 0;
  for (std::size_t start = 0; start < body.size();) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(start, end - start);
    ++line_number;
    std::size_t fault = utf8_first_fault(line);
    if (fault < line.size()) {
      if (d.bad_line == 0) {
        d.bad_line = line_number;
        d.bad_offset = fault;
        d.bad_column = utf8_char_count(line, fault) + 1;
      }
      ++d.bad_lines;
    } else {
      // A valid line of pure ASCII is no evidence for UTF-8, so only a byte from 0x80 up counts.
      for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x80) {
          utf8_line_seen = true;
          break;
        }
    }
    start = end + 1;
  }
  // One valid non-ASCII line is enough however many lines are faulty, so a mixed text comes back
  // as UTF-8 with bad_line set.
  if (bom || forced == ENCODING_UTF8 || utf8_line_seen) {
    d.encoding = ENCODING_UTF8;
    d.bom_length = bom ? UTF8_BOM.size() : 0;
  } else {
    // With no sign of UTF-8 the tallied lines are just Shift-JIS text, and their counts must not
    // reach the caller.
    d.bad_line = 0;
    d.bad_offset = 0;
    d.bad_column = 0;
    d.bad_lines = 0;
  }
  return d;
}

SjisLine utf8_line_to_sjis(std::string_view line) {
  SjisLine out;
  out.bytes.reserve(line.size());
  out.columns.reserve(line.size() + 1);
  std::size_t column = 1;
  for (std::size_t pos = 0; pos < line.size(); ++column) {
    Utf8Char c = utf8_decode_at(line, pos);
    std::size_t before = out.bytes.size();
    if (c.length == 0) {
      out.faults.push_back({pos, column, 0, 1});
      out.bytes += SJIS_STAND_IN;
      pos += 1;
    } else {
      if (!cp932_append(out.bytes, c.code)) {
        out.faults.push_back({pos, column, c.code, c.length});
        out.bytes += SJIS_STAND_IN;
      }
      pos += static_cast<std::size_t>(c.length);
    }
    // Every byte just added gets its character's column: "aあ" becomes 3 bytes with columns 1, 2,
    // 2, and the final push adds 3.
    out.columns.insert(out.columns.end(), out.bytes.size() - before, column);
  }
  out.columns.push_back(column);
  return out;
}

Utf8Text sjis_to_utf8(std::string_view bytes) {
  Utf8Text out;
  // Enough for two-byte characters that become three bytes; half-width katakana grow from one byte
  // to three, so the string may still reallocate.
  out.text.reserve(bytes.size() * 3 / 2);
  std::size_t column = 1;
  for (std::size_t pos = 0; pos < bytes.size(); ++column) {
    Cp932Char c = cp932_decode_at(bytes, pos);
    if (c.length == 0) {
      // The whole span becomes one U+FFFD and one column, since the continue still advances
      // column.
      std::size_t length = cp932_span(bytes, pos);
      out.faults.push_back({pos, column, 0, static_cast<int>(length)});
      utf8_append(out.text, REPLACEMENT_CHARACTER);
      pos += length;
      continue;
    }
    if (!cp932_round_trips(bytes.substr(pos, static_cast<std::size_t>(c.length)))) {
      out.faults.push_back({pos, column, c.code, c.length});
      utf8_append(out.text, REPLACEMENT_CHARACTER);
    } else {
      utf8_append(out.text, c.code);
    }
    pos += static_cast<std::size_t>(c.length);
  }
  return out;
}
