// line_parts.h - what the reading of a text line found, for a caller that
// asks (rktab's check names each fault at its column and looks at each
// candidate): the kind of the line and where each of its parts lies. The
// parsers and the text table's reading fill it only when given one; rkconv's
// undump gives none and pays nothing for it.
#pragma once

#include <cstddef>
#include <vector>

// What a line of the text is, as the reading of a text takes it.
enum LineKind {
  LINE_NOTHING,            // blanks, a comment, or nothing at all
  LINE_ATTRIBUTE_HEADER,   // "[Attribute]"
  LINE_CONVERSION_HEADER,  // "[Conversion]"
  LINE_ATTRIBUTE,          // a line of an [Attribute] section
  LINE_CONVERSION,         // any other line: a conversion line
  LINE_TOO_LONG            // more bytes than a line may hold: never parsed
};

// A part of a line as written, from begin up to end; length is the bytes
// it stands for once its escapes are read (the bytes a table holds), or
// for the letters their count.
struct LineSpan {
  const char* begin = nullptr;
  const char* end = nullptr;
  std::size_t length = 0;
};

struct LineParts {
  LineKind kind = LINE_NOTHING;
  // The first byte after the leading blanks.
  const char* item = nullptr;
  // A conversion line's roma string; an attribute line's character, its
  // backslash included. Set once the parser has read it.
  LineSpan key;
  // The attribute letters: after the "/" of a conversion line, after the
  // "=" of an attribute line, up to the last one read; begin null: none.
  LineSpan letters;
  // The "=", null when the parser did not reach one.
  const char* equals = nullptr;
  // Each candidate read, in order; on ERR_KANA_TOO_LONG the last one is
  // the candidate too long.
  std::vector<LineSpan> candidates;
  // Where the fault lies and its ERR_ code; null and 0 for an accepted line.
  const char* fault = nullptr;
  int code = 0;

  // Ready for the next line (the candidates keep their memory).
  void clear() {
    kind = LINE_NOTHING;
    item = nullptr;
    key = LineSpan();
    letters = LineSpan();
    equals = nullptr;
    candidates.clear();
    fault = nullptr;
    code = 0;
  }
};
