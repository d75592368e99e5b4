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

// A line built by its caller: size bytes, then the line end.
void out_line(const char* bytes, std::size_t size);

// Lines built in place, the fast path for dumped lines and line errors, which
// come by the million: out_room gives size bytes at the end of the buffer
// (null when size is more than OUT_ROOM_LIMIT), the caller writes a line
// there, and out_line_end(end) takes the bytes up to end as that line and
// writes CR LF after them, so the room must hold the line and 2 bytes more.
// The line must hold no line feed; bytes past end are left over. Nothing else
// may be printed between the two calls.
constexpr std::size_t OUT_ROOM_LIMIT = 8192;
inline char* out_room(std::size_t size);
inline void out_line_end(char* end);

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
inline bool out_write_failed();

// The two calls of the in-place path are inline: a dump makes them for each
// of millions of entries. The buffer holds a whole block (what goes to the
// file in one write) and OUT_ROOM_LIMIT bytes past it; out_next is always
// inside the block between calls.
namespace output_detail {
extern char* out_next;
extern char* const block_end;
extern bool write_failed;
// Writes the block and moves the bytes past it to its start.
void write_block();
}  // namespace output_detail

inline char* out_room(std::size_t size) {
  return size <= OUT_ROOM_LIMIT ? output_detail::out_next : nullptr;
}

inline void out_line_end(char* end) {
  end[0] = '\r';
  end[1] = '\n';
  output_detail::out_next = end + 2;
  if (output_detail::out_next >= output_detail::block_end) output_detail::write_block();
}

inline bool out_write_failed() { return output_detail::write_failed; }
