// difference.h - how a failed comparison is shown: where the bytes part, in
// hex on both sides, and for text the line there, decoded for a UTF-8
// terminal.
#pragma once

#include <string>

namespace e2e {

// How to show bytes to a person.
enum class ShowAs { Binary, ShiftJisText, Utf8Text };

// "" when want equals got; else the first differing offset, both sizes, 16
// bytes of each in hex around it (the first difference in brackets), and for
// text the expected and actual line at that point.
std::string difference(const std::string& want, const std::string& got, ShowAs how);

// Text as readable UTF-8, each line indented by six spaces, cut after limit
// bytes. Control bytes and bytes that do not decode show as \xNN; CR LF is one
// line end.
std::string indented(const std::string& raw, ShowAs how, size_t limit = 2000);

// count bytes of b from start as " xx xx ...", the byte at mark in brackets,
// "end" where b stops short.
std::string hex_run(const std::string& b, size_t start, size_t count, size_t mark);

}  // namespace e2e
