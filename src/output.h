// output.h - every byte the program prints goes through here. A line feed goes
// out as CR LF (the DOS text stream, on every platform), and a failed write is
// remembered, so that a run that lost output cannot end with status 0.
#pragma once

#include <cstddef>
#include <cstdio>

// Points the program's output at stream (main: stdout; a test: a temporary
// file). Clears the write-failure flag.
void set_output(std::FILE* stream);

// printf-style output; the result is what vsnprintf would return for it.
int out_printf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Writes size bytes, each line feed as CR LF.
void out_write(const char* bytes, std::size_t size);
// Writes size bytes that hold no line feed, then the line end (CR LF): the
// fast path for a line built by its caller.
void out_line(const char* bytes, std::size_t size);
// Writes a NUL-terminated text as it stands (no format directives).
void out_text(const char* text);

// Hands buffered bytes to the stream and flushes it; false if any write
// failed since set_output.
bool out_flush();
bool out_write_failed();
