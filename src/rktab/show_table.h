// show_table.h - a binary table as the UTF-8 text form: rkconv -dx's text,
// line by line through the core's table reader and writer of lines, each
// line converted only when its bytes come back the same from UTF-8. Written
// to a sink as it is made; nothing is held but the line at hand.
#pragma once

#include <string>
#include <string_view>

#include "byte_sink.h"
#include "format.h"
#include "rktab/show_line.h"
#include "table_reader.h"

enum ShowStatus {
  SHOW_DONE,
  SHOW_READ_FAILED,         // a read failed
  SHOW_TOO_SHORT,           // shorter than a header
  SHOW_NOT_TABLE,           // the header is not a table's
  SHOW_ATTRIBUTE_REFUSED,   // a character's attribute line would not come back
  SHOW_ENTRY_REFUSED,       // an entry's line would not come back
  SHOW_BROKEN               // the conversion section is corrupt
};

struct TableShown {
  ShowStatus status = SHOW_DONE;
  unsigned attribute = 0;    // SHOW_ATTRIBUTE_REFUSED: the character
  unsigned long entry = 0;   // SHOW_ENTRY_REFUSED: the entry, from 1,
  std::string roma;          // and its roma string (Shift-JIS)
  ShowFault fault;           // the refused line's first character that does not come back
  // SHOW_DONE: the conversion table's bytes present in the file, and those
  // its header names; fewer when the file was cut short at a group's end.
  unsigned long present = 0;
  unsigned long table_size = 0;
};

// The header: SHOW_DONE, SHOW_READ_FAILED, SHOW_TOO_SHORT or SHOW_NOT_TABLE.
ShowStatus read_shown_header(TableReader& reader, TableHeader& header);

// The text of the table whose header was read, to out: the comment block
// that names file (the name as given), the attribute section, the entries.
// A write that fails ends the text there (out says it failed).
TableShown show_table_text(TableReader& reader, const TableHeader& header, const char* file, ByteSink& out);

// Both for a table in memory, the text kept.
struct ShownText : TableShown {
  std::string text;
};
ShownText show_table(std::string_view table, const char* file);
