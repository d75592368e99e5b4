// output.h - all program text. A line feed goes out as CR LF (the DOS text
// stream, on every platform), and a failed write is remembered, so that a run
// that lost output cannot end with status 0. The output stream is the one
// thing the whole program shares.
#pragma once

#include <cstddef>

// Points the program's output at the file descriptor fd (main: standard
// output; a test: a temporary file). Drops what is buffered and clears the
// write-failure flag.
void set_output(int fd);

// A text of the catalogue, whole: printf-style, or as it stands.
int out_printf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void out_text(const char* text);

// A line built by its caller: size bytes, then the line end. The fast path
// for dumped lines and line errors, which come by the million.
void out_line(const char* bytes, std::size_t size);

// A message for the person at the terminal, on standard error, written at
// once: the UTF-8 text when the locale's character set is UTF-8, the
// Shift-JIS one otherwise (and on Windows, whose console expects it).
void err_printf(const char* shift_jis_format, const char* utf8_format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 3)))
#endif
    ;

// Hands everything buffered to the file; false if any write failed since
// set_output.
bool out_flush();
bool out_write_failed();
