// input_kind.h - which of rktab's three kinds of file an input is, told by
// its content alone, so that every command that reads one knows a file of
// another kind and says what it is:
//   - a binary table: its first 16 bytes are the signature "KOV_RK  05000000";
//   - otherwise, read as text (a byte-order mark passed), a tab-separated
//     table when no line is a section header ([Attribute] or [Conversion],
//     blanks before it), at least one line holds 2 to 4 tab-separated
//     fields, and no line that holds a tab has " = " (an "=" with a space or
//     a tab on each side: the text form's separator, which a tab-separated
//     rule has no use for); a line without a tab, which a tab-separated
//     reader skips, tells nothing here;
//   - otherwise a text table (ka<TAB>=<TAB>か is one: the text form takes
//     tabs as blanks).
// Carriage returns count for nothing. The signature takes 16 bytes; the rest
// is one pass over the lines, never holding one, that stops at the first
// line that makes the file a text table.
#pragma once

#include "byte_source.h"

enum FileKind { KIND_TABLE, KIND_TSV, KIND_TEXT };

// What makes a text a text table rather than a tab-separated one.
enum TextSign {
  SIGN_NONE,     // it is no text table
  SIGN_HEADER,   // a section header (line)
  SIGN_EQUALS,   // a line with a tab and " = " (line)
  SIGN_NO_RULE,  // no line holds 2 to 4 tab-separated fields
};

struct KindFound {
  FileKind kind = KIND_TEXT;
  TextSign sign = SIGN_NO_RULE;
  long line = 0;       // the line of the sign, from 1
  bool empty = false;  // a text of nothing but spaces and line ends (a byte-order mark aside)
  bool nul = false;    // SIGN_NO_RULE: a NUL byte, which no text holds
  bool failed = false; // a read failed: nothing is known
};

// Whether the first bytes of source are a binary table's signature; source
// is read again from its start afterwards. failed: a read failed.
bool begins_as_table(ByteSource& source, bool& failed);

// The kind of the text that source holds (already decoded to UTF-8 or in
// Shift-JIS: only ASCII bytes matter), from its first byte; read again from
// its start afterwards.
KindFound text_kind(ByteSource& text);

// Both: the signature on the raw bytes, then the kind of the text that
// text (raw decoded) holds.
KindFound file_kind(ByteSource& raw, ByteSource& text);
