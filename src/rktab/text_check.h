// text_check.h - an input text read into a table by the table core's own
// reading (TextTableBuilder), with everything rktab says about it, from
// what the core's parsers found in each line: each rejected line as an
// error at its column, a redefinition with a note at the
// first definition, characters that Shift-JIS lacks, how far the table goes
// past its limit, and warnings for what reads other than it looks (a
// full-width space inside a candidate, a candidate given twice, a character
// whose second byte 0x5C escapes the next byte of a roma-ji string, a
// carriage return that ends no line, a NUL byte). The text is read a line at
// a time and each line's diagnostics are handed on before the next line is
// read, so that memory does not grow with the text: only the table and the
// places of its first definitions are kept.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "rktab/column_mode.h"
#include "rktab/diagnostic.h"
#include "rktab/language.h"
#include "rktab/text_encoding.h"
#include "table.h"

struct CheckOptions {
  // The 26 built-in hidden entries come first, as rkconv -u adds them.
  bool builtins = false;
  std::optional<TextEncoding> encoding;  // --encoding; none: detected
  Language language = LANGUAGE_EN;
  ColumnMode columns = COLUMNS_DISPLAY;  // --columns
};

struct TextCheck {
  // What rkconv -ux (-u with builtins) makes of the Shift-JIS lines, but
  // that a line with a character Shift-JIS lacks in its entry is left out.
  Table table;
  long errors = 0;
  long warnings = 0;
  // The text could not be read at all (a UTF-8 text with lines that are
  // not UTF-8): the table is empty.
  bool unreadable = false;
  // An entry (or a built-in one) was lost to memory: the table lacks it
  // through no fault of the text.
  bool memory_failed = false;
  // A read failed: the table holds only part of the text, if anything.
  bool read_failed = false;
};

// The text from source's first byte: read once for its encoding and once
// more for its lines (twice more when the table passes its limit, whose
// error names the size every entry needs: the diagnostics up to it are
// handed on at once, the rest in the last pass).
TextCheck check_text(ByteSource& source, const CheckOptions& options, DiagnosticSink& sink);

// The same for a text in memory, with the diagnostics kept.
struct CheckedText : TextCheck {
  std::vector<Diagnostic> diagnostics;
};
CheckedText check_text(std::string_view text, const CheckOptions& options);
