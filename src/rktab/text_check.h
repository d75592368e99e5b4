// text_check.h - an input text read into a table by the table core's own
// reader (read_text_table), with everything rktab says about it: each
// rejected line as an error at its column, a redefinition with a note at the
// first definition, characters that Shift-JIS lacks, how far the table goes
// past its limit, and warnings for what reads other than it looks (a
// full-width space inside a candidate, a candidate given twice, a character
// whose second byte 0x5C escapes the next byte of a roma-ji string).
#pragma once

#include <vector>

#include "rktab/diagnostic.h"
#include "rktab/language.h"
#include "rktab/text_lines.h"
#include "table.h"

struct TextCheck {
  // What rkconv -ux (-u with builtins) makes of the Shift-JIS lines, but
  // that a line with a character Shift-JIS lacks in its entry is left out.
  Table table;
  // In line order, each note right after what it is about.
  std::vector<Diagnostic> diagnostics;
  long errors = 0;
  long warnings = 0;
  // The text could not be read at all (a UTF-8 text with lines that are
  // not UTF-8): the table is empty.
  bool unreadable = false;
  // An entry (or a built-in one) was lost to memory: the table lacks it
  // through no fault of the text.
  bool memory_failed = false;
};

// builtins: the 26 built-in hidden entries come first, as rkconv -u adds
// them.
TextCheck check_text(const TextLines& text, bool builtins, Language language);

// Where each candidate of an accepted conversion line begins, as offsets
// from s (the line from its first non-blank byte), walking the line as the
// conversion line parser does.
std::vector<std::size_t> candidate_offsets(const char* s);
