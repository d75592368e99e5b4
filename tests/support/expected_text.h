// expected_text.h - a catalogue text as the program prints it, worked out
// here: formatted as printf does, then every line feed as CR LF. The program
// prints through its own fast paths; this is the plain rule they must match.
#pragma once

#include <string>

std::string with_crlf(const std::string& text);
std::string as_printed(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
