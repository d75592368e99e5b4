// show_table.h - a binary table as the UTF-8 text form: rkconv -dx's text,
// line by line through the core's table reader and writer of lines, each
// line converted only when its bytes come back the same from UTF-8, or with
// the standard codes put in when asked. Written to a sink as it is made;
// nothing is held but the line at hand. Every line that cannot be shown is
// handed to a visitor as it is found, so that a walk with a sink that keeps
// nothing lists them all before anything is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "byte_sink.h"
#include "format.h"
#include "rktab/show_line.h"
#include "table_reader.h"

enum ShowStatus {
  SHOW_DONE,
  SHOW_READ_FAILED,  // a read failed
  SHOW_TOO_SHORT,    // shorter than a header
  SHOW_NOT_TABLE,    // the header is not a table's
  SHOW_REFUSED,      // a line would not come back (the walk went on to the end)
  SHOW_BROKEN        // the conversion section is corrupt
};

struct ShowOptions {
  // An entry whose characters are held in second codes is shown with their
  // standard codes (and handed to the visitor's standard_codes) instead of
  // being refused. Bytes that are no character are refused still.
  bool standard_codes = false;
};

// Told of each line that is not shown as it stands, in table order.
class ShowVisitor {
 public:
  virtual ~ShowVisitor() = default;
  // The attribute line of the character byte cannot be shown.
  virtual void attribute_refused(unsigned /*byte*/, const std::vector<ShowFault>& /*faults*/) {}
  // The entry (from 1) with its roma string (Shift-JIS, as the table holds
  // it) cannot be shown; faults are those of its line as it would be shown.
  virtual void entry_refused(unsigned long /*entry*/, std::string_view /*roma*/,
                             const std::vector<ShowFault>& /*faults*/) {}
  // The entry is shown with these characters in their standard codes.
  virtual void standard_codes(unsigned long /*entry*/, std::string_view /*roma*/,
                              const std::vector<ShowFault>& /*changed*/) {}
};

struct TableShown {
  ShowStatus status = SHOW_DONE;
  unsigned long refused = 0;         // lines not shown (SHOW_REFUSED)
  unsigned long refused_anyway = 0;  // of those, the ones standard codes would not show either
  unsigned long standard = 0;        // entries shown with standard codes
  // SHOW_DONE: the conversion table's bytes present in the file, and those
  // its header names; fewer when the file was cut short at a group's end.
  unsigned long present = 0;
  unsigned long table_size = 0;
};

// The header: SHOW_DONE, SHOW_READ_FAILED, SHOW_TOO_SHORT or SHOW_NOT_TABLE.
ShowStatus read_shown_header(TableReader& reader, TableHeader& header);

// The text of the table whose header was read, to out: the comment block
// that names file (the name as given), the attribute section, the entries.
// A line that cannot be shown is left out of out and told to visitor, and
// the walk goes on; what out holds then is no table's text. A write that
// fails ends the text there (out says it failed).
TableShown show_table_text(TableReader& reader, const TableHeader& header, const char* file,
                           const ShowOptions& options, ByteSink& out, ShowVisitor& visitor);

// A sink that keeps nothing: the first of show's two walks, which finds
// what cannot be shown before the second writes anything.
class DiscardSink final : public ByteSink {
 public:
  bool write(std::string_view) override { return true; }
};

// Both for a table in memory: the text kept when every line was shown, and
// each line not shown as it stands.
struct ShownLine {
  enum Kind { ATTRIBUTE_REFUSED, ENTRY_REFUSED, STANDARD_CODES } kind;
  unsigned attribute = 0;   // ATTRIBUTE_REFUSED: the character
  unsigned long entry = 0;  // the others: the entry, from 1,
  std::string roma;         // and its roma string (Shift-JIS)
  std::vector<ShowFault> faults;
};
struct ShownText : TableShown {
  std::string text;  // SHOW_DONE only
  std::vector<ShownLine> lines;
};
ShownText show_table(std::string_view table, const char* file, const ShowOptions& options = {});
