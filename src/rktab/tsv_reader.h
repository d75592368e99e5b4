// tsv_reader.h - the tab-separated roma-ji table as current input methods
// ship and import it: UTF-8 (an optional byte-order mark), one rule a line,
//   INPUT<TAB>OUTPUT[<TAB>PENDING[<TAB>ATTRIBUTES]]
// with CR LF or LF line ends. An empty line is skipped, and so is a line
// without a tab (a "#" comment in effect); a line with a tab is a rule even
// when it starts with "#". In INPUT and PENDING, {name} is a special key and
// {{} a literal "{". The form has no other escapes and no quoting. Reading
// only splits; what the rules mean for a table is tsv_import's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "rktab/line_reader.h"

// The bytes of a rule's line that are kept: far beyond what a rule the text
// form can hold needs (255 bytes a string), so that no line is held whole.
inline constexpr std::size_t TSV_LINE_KEPT = 1 << 16;

struct TsvRule {
  long line;          // from 1
  std::string text;   // the whole line, without its line end
  int fields;         // 2, 3 or 4
  // Where each field starts in text, and its length. A field that is absent
  // is empty and starts at text.size().
  std::size_t start[4], length[4];
  // INPUT and PENDING with {{} read as "{"; a special key stays as written.
  std::string input, pending;
  // The first special key of INPUT or PENDING: its offset in text, or npos.
  std::size_t special_key;
  // The first byte of the line that starts no UTF-8 character, or npos.
  std::size_t utf8_fault;
  // The line is longer than TSV_LINE_KEPT: text holds its first bytes, and
  // the rule is too long whatever it holds.
  bool cut = false;

  // A field as written: 0 INPUT, 1 OUTPUT, 2 PENDING, 3 ATTRIBUTES.
  std::string_view field(int f) const { return std::string_view(text).substr(start[f], length[f]); }
};

struct TsvTable {
  std::vector<TsvRule> rules;   // in file order, each as read (repeats too)
  std::vector<long> wide_lines; // lines of five or more fields: no rule
  long lines = 0;               // physical lines
  long empty_lines = 0;
  long comment_lines = 0;       // lines without a tab
  bool bom = false;
};

enum TsvLineKind { TSV_LINE_EMPTY, TSV_LINE_COMMENT, TSV_LINE_WIDE, TSV_LINE_RULE };

// The lines of a table one at a time, from where the source stands (a
// byte-order mark there is passed). Never fails on what it reads: what a
// rule cannot be used for is decided by the importer.
class TsvReader {
 public:
  explicit TsvReader(ByteSource& source);
  // The next line's kind, and for a rule the rule; its number is line().
  // False when no line is left, or a read failed (failed()).
  bool next(TsvLineKind& kind, TsvRule& rule);
  long line() const { return line_; }
  bool bom() const { return bom_; }
  bool failed() const { return lines_.failed(); }

 private:
  LineReader lines_;
  std::string kept_;
  long line_ = 0;
  bool bom_ = false;
};

// Every rule of a text in memory, for tests and a fuzz target.
TsvTable read_tsv(std::string_view text);
