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

#include <string>
#include <vector>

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
  TSV_SKIP_TOO_LONG,       // INPUT or OUTPUT over 255 bytes in Shift-JIS
  TSV_SKIP_PENDING,        // a pending part the attributes do not express
  TSV_SKIP_EXTRA_FIELDS,   // a line of five or more fields (no rule at all)
  TSV_SKIP_REASONS         // how many there are
};

struct TsvWarning {
  long line;
  TsvSkipReason reason;
  std::size_t column;  // from 1, in characters; 0 when the whole rule is meant
  char32_t code;       // the character, for CONTROL and NOT_SHIFT_JIS
  long other_line;     // OVERRIDDEN: the rule that wins
};

struct TsvConversion {
  long line;
  std::string input;   // with {{} read as "{"
  std::string output;  // may be empty: an entry without candidates
};

struct TsvImport {
  std::vector<TsvConversion> conversions;  // in file order
  CharAttrTable char_attr{};               // the [Attribute] section
  std::vector<TsvWarning> warnings;        // in line order
  long rules_read = 0;
  long attribute_rules = 0;  // rules that char_attr expresses
};

TsvImport import_tsv(const TsvTable& table);

// How many warnings give reason.
long count_warnings(const TsvImport& import, TsvSkipReason reason);
