// display.h - bytes as a message or a comment shows them, in UTF-8 whatever
// they are, so that rktab's own output is always valid UTF-8.
#pragma once

#include <string>
#include <string_view>

// A file name as given: as it is when it is UTF-8, converted when it is
// Shift-JIS (as on a Japanese Windows), with U+FFFD for each byte that is
// neither.
std::string display_name(std::string_view name);

// Shift-JIS bytes of the table: each character that survives the trip to
// UTF-8 and back, in UTF-8; every other one as its bytes in angle brackets
// ("ka<87 90>").
std::string display_sjis(std::string_view bytes);

// "87 90".
std::string hex_pairs(std::string_view bytes);
