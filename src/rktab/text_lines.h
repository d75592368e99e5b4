// text_lines.h - an input text in the text form, UTF-8 or Shift-JIS, as the
// Shift-JIS lines the table core's reader takes, each with the column (as
// the ColumnMode counts it in the line as written) of every byte, so that a fault found at
// a byte is reported where the user sees it. The lines are cut as the core's
// reader cuts them: at each line feed, every carriage return dropped, the
// text ended at the first Ctrl-Z. A line is made from the pieces a
// LineReader hands out and keeps only as many bytes as a line may hold and
// one more: a longer one is too long whatever follows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rktab/column_mode.h"
#include "rktab/text_encoding.h"
#include "text_table.h"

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

// The bytes of a line that are kept: a line of more is too long.
inline constexpr std::size_t LINE_KEPT = LINE_LIMIT + 1;

struct TextLine {
  // Shift-JIS, without its line end and carriage returns: all of them when
  // length <= LINE_LIMIT, else the first LINE_KEPT.
  std::string bytes;
  std::size_t length = 0;  // the line's bytes in all
  // columns[k]: the column of byte k; columns[bytes.size()]: end_column.
  std::vector<std::size_t> columns;
  std::size_t end_column = 1;        // just past the line's last character
  std::vector<MissingChar> missing;  // UTF-8 texts only; in the bytes kept
  // The column of the first carriage return that ends no line (one with
  // something other than carriage returns after it in the line), and of the
  // first NUL kept; 0: none.
  std::size_t lone_cr_column = 0;
  std::size_t nul_column = 0;
};

// Makes one line at a time from its pieces.
class LineBuilder {
 public:
  explicit LineBuilder(TextEncoding encoding, ColumnMode columns = COLUMNS_DISPLAY)
      : encoding_(encoding), mode_(columns) {}
  // The next piece of the line's bytes as written.
  void feed(std::string_view piece);
  // The line has ended: it is complete in line() until the next feed.
  void finish();
  const TextLine& line() const { return line_; }

 private:
  void feed_chars(std::string_view piece, bool more);
  std::size_t take_char(std::string_view s, std::size_t pos, bool more);
  void plain_run(const char* p, std::size_t n);
  void put(const char* bytes, std::size_t n);
  void carriage_return();

  // The column after a character of width columns (display), taking bytes
  // bytes of the file.
  void advance(int width, std::size_t bytes);

  TextEncoding encoding_;
  ColumnMode mode_;
  TextLine line_;
  bool done_ = true;              // the next feed starts a new line
  std::string carry_;             // a character the last piece cut
  std::size_t column_ = 1;        // of the next character
  std::size_t pending_cr_ = 0;    // the column of a carriage return not yet known to end no line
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

// The whole text's lines in memory, as check reads them one at a time: for
// tests and a fuzz target, which look at every line.
TextLines read_text_lines(std::string_view text, std::optional<TextEncoding> forced,
                          ColumnMode columns = COLUMNS_DISPLAY);
