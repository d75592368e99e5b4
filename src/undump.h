// undump.h - undump mode, and the reading of a text table file into a Table
// that it shares with rktab.
#pragma once

struct Options;
class Table;
class TextReader;

// What becomes of the lines of a text besides the table: rkconv prints line
// errors, rktab its own diagnostics.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // A rejected line: its number, the line from its first non-blank byte (as
  // the parsers saw it, up to its first NUL), and the ERR_ code.
  // ERR_TABLE_TOO_LARGE comes once, at the line whose entry would take the
  // table past its limit; every later conversion line is then left out.
  virtual void line_rejected(long line_number, const char* line, int code) = 0;
  // An accepted conversion line, whose entry is now the table's last.
  virtual void entry_accepted(long line_number, const char* line) {
    (void)line_number;
    (void)line;
  }
};

struct TextResult {
  bool read_failed = false;    // a read error ended the text early
  bool memory_failed = false;  // an entry (or a built-in one) was lost to memory
  int conversion_count = 0;    // entries accepted, the built-in ones included
};

// Reads every line of reader into table: sections, attribute and conversion
// lines, the size limit. With builtins, the 26 built-in hidden entries come
// first. Rejected lines go to sink; nothing is printed here.
TextResult read_text_table(Table& table, TextReader& reader, bool builtins, LineSink& sink);

// Reads options.txtfile and writes options.bntfile from it. Returns 0, or 1
// after printing the fatal message; rejected lines do not change it. The old
// table stays as it was on every path that returns 1, but when only the last
// line, after the table was put in place, could not be printed.
int undump_table(const Options& options);
