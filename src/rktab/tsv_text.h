// tsv_text.h - a tab-separated roma-ji table as the text form in UTF-8
// (what import writes): the [Attribute] section of exactly the attributes
// its pending rules express (tsv_import.h), then a conversion line for each
// rule without a pending part, each line made by the core's escaping in
// Shift-JIS and shown in UTF-8. The lines are read back by the core's
// reader first, so that the text passes check: a rule whose entry would take
// the table past its limit is left out, with those after it. Every rule
// left out gets a warning, in line order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "rktab/column_mode.h"
#include "rktab/diagnostic.h"
#include "rktab/language.h"
#include "rktab/tsv_attributes.h"

struct TsvText {
  // A read failed: the text is not to be used (the warnings handed on so
  // far stand).
  bool read_failed = false;
  std::string text;           // the comment block that names the file first
  long rules_read = 0;        // the rules, and the lines of five or more fields
  long written = 0;           // conversion lines written
  long attribute_rules = 0;   // rules that the attributes express
  CharAttrTable char_attr{};  // the [Attribute] section
  long left_out = 0;          // rules and lines left out
  long full_at_line = 0;      // the conversion rule where the table became
                              // full: it and every later one left out
};

// The table from source's first byte (read twice: the warnings come in a
// second pass); file is its name as given, for the comment block. The
// warnings go to sink, in the language given, in line order.
// columns: how the warnings' columns are counted.
TsvText tsv_to_text(ByteSource& source, const char* file, Language language, DiagnosticSink& sink,
                    ColumnMode columns = COLUMNS_DISPLAY);

// The same for a table in memory, with the warnings kept.
struct TsvTextKept : TsvText {
  std::vector<Diagnostic> warnings;
};
TsvTextKept tsv_to_text(std::string_view tsv, const char* file, Language language,
                        ColumnMode columns = COLUMNS_DISPLAY);
