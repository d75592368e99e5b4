// text_lines.h - an input text in the text form, UTF-8 or Shift-JIS, as the
// Shift-JIS lines the table core's reader takes, each with the column (in
// characters of the line as written) of every byte, so that a fault found at
// a byte is reported where the user sees it. The lines are cut as the core's
// reader cuts them: at each line feed, every carriage return dropped, the
// text ended at the first Ctrl-Z.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rktab/text_encoding.h"

// A character of a UTF-8 line that code page 932 lacks.
struct MissingChar {
  std::size_t offset;  // where its stand-in begins in the Shift-JIS bytes
  std::size_t column;  // from 1
  char32_t code;
};

// 2 bytes that no Shift-JIS character has (row 0x85 of code page 932 is
// unassigned), standing in for a character the code page lacks: a table
// built from the line would hold them, so a line whose stand-in reaches
// the table is never used, and since no converted line holds these bytes
// otherwise, they show where the character was.
inline constexpr char SJIS_UNASSIGNED_STAND_IN[] = "\x85\x40";
// The same with a different second byte, which the text form reads alike:
// a line read with either gives the same entry exactly when the stand-in
// does not reach it.
inline constexpr char SJIS_UNASSIGNED_STAND_IN_2[] = "\x85\x41";

struct TextLine {
  std::string bytes;  // Shift-JIS, without its line end and carriage returns
  // columns[k]: the column of byte k; columns[bytes.size()]: just past the
  // last character.
  std::vector<std::size_t> columns;
  std::vector<MissingChar> missing;  // UTF-8 texts only
};

struct TextLines {
  TextEncoding encoding = ENCODING_SHIFT_JIS;
  bool forced = false;  // --encoding decided
  bool bom = false;     // a UTF-8 byte-order mark was skipped
  // UTF-8 only: the first line that is not valid UTF-8 (0: none). Such a
  // text is not read at all: its lines stay empty.
  long bad_line = 0;
  std::size_t bad_column = 0;
  long bad_lines = 0;
  std::vector<TextLine> lines;  // line n is lines[n - 1]
};

TextLines read_text_lines(std::string_view text, std::optional<TextEncoding> forced);
