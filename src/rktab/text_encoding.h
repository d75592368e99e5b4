// text_encoding.h - which encoding an input text is in, and the conversion of
// its lines between UTF-8 and Shift-JIS (code page 932). The text form's
// parsers work on Shift-JIS bytes; a UTF-8 line is converted first, and the
// conversion keeps, for each Shift-JIS byte, the column of the character it
// came from, so that a fault found at byte k is reported where the user sees
// it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"

enum TextEncoding { ENCODING_UTF8, ENCODING_SHIFT_JIS };

// The bytes of a UTF-8 byte-order mark.
inline constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

struct DetectedEncoding {
  TextEncoding encoding;
  // 3 when the text opens with a UTF-8 byte-order mark (UTF-8 then): the
  // first line starts after it, and its columns are counted from there.
  std::size_t bom_length;
  // No byte above 0x7F: both encodings read the text alike.
  bool ascii_only;
  // UTF-8 only: the first line (counted from 1) that is not valid UTF-8, or 0
  // when every line is. A text with such a line cannot be read: it is most
  // likely a UTF-8 text with a Shift-JIS line added, and reading the whole as
  // Shift-JIS would turn its other lines into garbage.
  long bad_line;
  std::size_t bad_offset;  // the first faulty byte, from the line's start
  std::size_t bad_column;  // its column, in characters, from 1
  long bad_lines;          // how many lines are not valid UTF-8
};

// The encoding of a whole input text. forced (--encoding) decides when
// given (forced Shift-JIS keeps a byte-order mark as text bytes). Otherwise a byte-order mark, or a line of valid UTF-8 with a
// character above U+007F, means UTF-8 (Shift-JIS text practically never
// forms valid UTF-8: its kana and most kanji begin with 0x81..0x9F, which
// UTF-8 never starts a character with); anything else is read as Shift-JIS.
// Lines end at LF; a CR before it is part of the line end.
DetectedEncoding detect_encoding(std::string_view text, std::optional<TextEncoding> forced);
// The same for a text read from source, from where it stands, line by line:
// it is never held whole. stop_at_ctrl_z: the text ends at its first Ctrl-Z,
// as the text form's reader ends it. read_failed: a read failed, and the
// text was not read to its end.
DetectedEncoding detect_encoding(ByteSource& source, std::optional<TextEncoding> forced, bool stop_at_ctrl_z,
                                 bool& read_failed);

// A character that cannot be converted, in the line it was read from.
struct CharFault {
  std::size_t offset;  // byte offset in the source line
  std::size_t column;  // column in characters, from 1
  // The code point (UTF-8 to Shift-JIS: one code page 932 does not have), or
  // for Shift-JIS to UTF-8 the code point the bytes decode to, 0 when they are
  // no character at all.
  char32_t code;
  int length;  // bytes of the source line it takes
};

// A UTF-8 line (no line end) as Shift-JIS bytes for the parsers.
struct SjisLine {
  std::string bytes;
  // columns[k] is the column (from 1) of the character that byte k of bytes
  // came from; columns[bytes.size()] is the column just past the last one.
  std::vector<std::size_t> columns;
  // Characters code page 932 has no bytes for (ゔ U+3094, emoji, U+FEFF), and
  // bytes that are no UTF-8 (code 0). Each stands in bytes as 〓 (0x81 0xAC)
  // so that the rest of the line still parses as it would; a line with a
  // fault must be rejected, never stored.
  std::vector<CharFault> faults;
};
SjisLine utf8_line_to_sjis(std::string_view line);

// Shift-JIS bytes as UTF-8 for output.
struct Utf8Text {
  std::string text;
  // Sequences that are no character of code page 932 (code 0), and
  // characters whose bytes would not come back the same from a decode and
  // encode (0x8790 ≒ is written back as 0x81E0; code is then the character).
  // Each stands in text as U+FFFD, so that no altered string is ever shown
  // as if it were right; text with a fault must not be output as the table.
  std::vector<CharFault> faults;
};
Utf8Text sjis_to_utf8(std::string_view bytes);
