// fault_cause.h - the most precise cause check can name for a line the
// core's reader rejected without a "=", and the byte where the reader saw
// it, from what the parsers found (LineParts): an "=" or ";" glued to the
// roma-ji string, a comment where "=" is due, a section header with
// something after it or in the wrong letter case, an attribute character of
// two bytes or followed by another one, a backslash that escapes nothing, a
// line that begins with a control character. The core's code stays
// ERR_NO_EQUALS, as rkconv says it; only rktab's words are finer.
#pragma once

#include <string>

#include "rktab/reporter.h"
#include "text_table.h"

struct FaultCause {
  const char* at;       // the byte of the line the diagnostic points at
  std::string message;  // in the language of the run
};

// f.code is ERR_NO_EQUALS and f.parts is set.
FaultCause no_equals_cause(const LineFault& f, const Reporter& words);
