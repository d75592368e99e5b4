// tsv_import.h - what a tab-separated roma-ji table becomes in the text form:
// conversion lines for the rules without a pending part, character
// attributes for the pending rules they express (tsv_attributes.h), and a
// warning, with the line number, for every rule left out. Strings stay UTF-8;
// the caller converts them for the text form's writer.
//
// One more form becomes an attribute: a rule "L" giving ん for a letter L
// that begins longer rules ("n" beside "na", "ni", ...). In the
// tab-separated form the longest match wins, so L turns into ん exactly when
// what follows starts no rule with it: what N means. As a conversion line it
// would stand in the way of the longer ones.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "rktab/column_mode.h"
#include "rktab/tsv_attributes.h"
#include "rktab/tsv_reader.h"

// Why a rule is left out; a rule gets the first reason that applies, in
// this order.
enum TsvSkipReason {
  TSV_SKIP_EMPTY_INPUT,    // no INPUT
  TSV_SKIP_OVERRIDDEN,     // a later rule has the same INPUT (other_line)
  TSV_SKIP_NOT_UTF8,       // the line is not valid UTF-8 (column)
  TSV_SKIP_SPECIAL_KEY,    // a {name} key in INPUT or PENDING (column)
  TSV_SKIP_ATTRIBUTES,     // a fourth field (NewChunk, NoTransliteration, 100 ...)
  TSV_SKIP_CONTROL,        // a byte the text form cannot carry: 0x00, 0x0B,
                           // 0x0C, 0x0D, 0x1A (column, code)
  TSV_SKIP_NOT_SHIFT_JIS,  // a character code page 932 lacks (column, code)
  TSV_SKIP_TOO_LONG,       // INPUT or OUTPUT over 255 bytes in Shift-JIS, or
                           // a line past TSV_LINE_KEPT (which comes first
                           // and overrides no other rule)
  TSV_SKIP_PENDING,        // a pending part the attributes do not express
  TSV_SKIP_SHADOWED,       // a pending rule for a letter that is an entry
                           // by itself, typed before the key after it
                           // (other_line: that entry)
  TSV_SKIP_EXTRA_FIELDS,   // a line of five or more fields (no rule at all)
  TSV_SKIP_REASONS         // how many there are
};

struct TsvWarning {
  long line;
  TsvSkipReason reason;
  std::size_t column;  // from 1, as the import's ColumnMode counts; 0 when the whole rule is meant
  char32_t code;       // the character, for CONTROL and NOT_SHIFT_JIS
  long other_line;     // OVERRIDDEN: the rule that wins; SHADOWED: the entry
  std::string pending; // PENDING: the rule's PENDING field as written
};

struct TsvConversion {
  long line;
  std::string input;   // with {{} read as "{"
  std::string output;  // may be empty: an entry without candidates
};

struct TsvImport {
  std::vector<TsvConversion> conversions;  // in file order
  CharAttrTable char_attr{};               // the [Attribute] section
  long rules_read = 0;
  long wide_lines = 0;       // lines of five or more fields
  long attribute_rules = 0;  // rules that char_attr expresses
  long warning_count = 0;    // every rule and wide line left out
  // The warnings about the rules that have the last word on their input,
  // by line; the others are found again as the lines are read once more.
  std::map<long, TsvWarning> winner_warnings;
  std::map<std::string, long> winner_lines;  // input -> the line that wins
  // The in-memory import only: every warning, in line order.
  std::vector<TsvWarning> warnings;
};

// Reads the table from source's first byte. Only the rule that has the last
// word on each input is kept, so that memory grows with the rules the table
// holds, not with its bytes. read_failed: a read failed (the import is then
// of part of it).
// columns: how the warnings' columns are counted.
TsvImport import_tsv(ByteSource& source, bool& read_failed, ColumnMode columns = COLUMNS_DISPLAY);
// The source read once more from its first byte: every warning of the
// import, in line order. False when a read failed.
bool each_tsv_warning(ByteSource& source, const TsvImport& import,
                      const std::function<void(const TsvWarning&)>& take);
// Both for a table in memory, the warnings kept in warnings.
TsvImport import_tsv(std::string_view text, ColumnMode columns = COLUMNS_DISPLAY);

// How many warnings give reason.
long count_warnings(const TsvImport& import, TsvSkipReason reason);
