// output.h - all program text. A line feed goes out as CR LF (the DOS text
// stream, on every platform), and a failed write is remembered, so that a run
// that lost output cannot end with status 0. The output stream is the one
// thing the whole program shares.
#pragma once

#include <cstddef>

#include "text_sink.h"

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
// come by the million: as TextSink's room and line_end, on the program's
// output.
constexpr std::size_t OUT_ROOM_LIMIT = TextSink::ROOM_LIMIT;
inline char* out_room(std::size_t size);
inline void out_line_end(char* end);

// The program's output as a sink, for a conversion that writes its text
// there.
inline TextSink& program_output();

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
// of millions of entries. The sink's buffer holds a whole block (what goes to
// the file in one write) and OUT_ROOM_LIMIT bytes past it.
namespace output_detail {
class OutputSink final : public TextSink {
 public:
  constexpr OutputSink(char* buffer, std::size_t block_size) : TextSink(buffer, block_size) {}
  int fd = 1;

 private:
  bool take(const char* bytes, std::size_t size) override;
};
extern OutputSink sink;
}  // namespace output_detail

inline char* out_room(std::size_t size) { return output_detail::sink.room(size); }
inline void out_line_end(char* end) { output_detail::sink.line_end(end); }
inline bool out_write_failed() { return output_detail::sink.failed(); }
inline TextSink& program_output() { return output_detail::sink; }
