// undump.h - undump mode, and the reading of a text table file into a Table
// that it shares with rktab.
#pragma once

#include <cstddef>
#include <memory>

struct Options;
class Table;
class TextReader;

// A rejected line of a text.
struct LineFault {
  long line_number;
  // The line (NUL-terminated, its line feed removed, up to its first NUL),
  // and where in it the fault was found. A line too long to be read is "".
  const char* line;
  const char* fault;
  // The ERR_ code. ERR_TABLE_TOO_LARGE comes once, at the line whose entry
  // would take the table past its limit; every later conversion line is
  // then left out of the table.
  int code;
};

// What becomes of the lines of a text besides the table: rkconv prints line
// errors, rktab its own diagnostics.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void line_rejected(const LineFault& fault) = 0;
  // An accepted conversion line, whose entry is now the table's last.
  virtual void entry_accepted(long line_number, const char* line) {
    (void)line_number;
    (void)line;
  }
};

struct TextOptions {
  // The 26 built-in hidden entries come first.
  bool builtins = false;
  // The conversion lines after the table is full are still parsed, for their
  // faults and for size_wanted, and then left out of the table as ever.
  bool measure_past_limit = false;
};

struct TextResult {
  bool read_failed = false;    // a read error ended the text early
  bool memory_failed = false;  // an entry (or a built-in one) was lost to memory
  int conversion_count = 0;    // entries accepted, the built-in ones included
  long full_at_line = 0;       // the line that found the table full; 0: none
  long size_wanted = 0;        // with measure_past_limit: the size all entries need
};

// A line holds at most this many bytes before its line feed (carriage
// returns dropped); a longer one is rejected as too long.
constexpr std::size_t LINE_LIMIT = 4094;

// Reads every line of reader into table: sections, attribute and conversion
// lines, the size limit. Rejected lines go to sink; nothing is printed here.
TextResult read_text_table(Table& table, TextReader& reader, const TextOptions& options,
                           LineSink& sink);

// The same reading, for a caller that makes the lines itself (rktab, which
// converts each line from UTF-8 first): the lines one at a time, then
// finish. The built-in entries are read when it is made.
class TextTableBuilder {
 public:
  TextTableBuilder(Table& table, const TextOptions& options, LineSink& sink);
  ~TextTableBuilder();
  TextTableBuilder(const TextTableBuilder&) = delete;
  TextTableBuilder& operator=(const TextTableBuilder&) = delete;

  // The next line, without its line feed and carriage returns: the parsers
  // see it up to its first NUL. At most LINE_LIMIT bytes.
  void line(const char* line);
  // The next line holds more than LINE_LIMIT bytes.
  void line_too_long();
  // What the lines made; the table is complete.
  TextResult finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads options.txtfile and writes options.bntfile from it. Returns 0, or 1
// after printing the fatal message; rejected lines do not change it. The old
// table stays as it was on every path that returns 1, but when only the last
// line, after the table was put in place, could not be printed.
int undump_table(const Options& options);
