// entry_line.h - the line of a table entry in the text form, as a dump
// prints it and rktab shows it: the escaped roma string, " /" and the
// letters when it has attributes, " =", then a blank and each escaped
// candidate. Two writers make it. append_entry_line, the exact one, is the
// rule, for any sound record. append_entry_lines_fast writes the lines of a
// run of entries as they lie in a table's block, 16 bytes at a time, as long
// as it can prove each line the exact writer's, and hands back the first
// entry it cannot; it calls nothing but its own code, and its vector code
// stays in its .cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler.h"
#include "format.h"

// The line of an entry (without its line end), from its sound record.
char* append_entry_line(char* q, const std::uint8_t* record, const RecordFields& fields);
// Room that any entry line needs: every byte of the record may gain a
// backslash, and the separators.
constexpr std::size_t ENTRY_LINE_ROOM = 2 * 65536 + 64;
// Room enough for the line of a record of record_size bytes, its line end
// and 32 bytes more.
constexpr std::size_t entry_line_room(std::size_t record_size) { return 2 * record_size + 64; }

// Entries as a table's block holds them (each an entry_length word, then its
// record), and where their lines go.
struct EntryRun {
  const std::uint8_t* next;  // the next entry's entry_length word
  std::size_t unread;        // bytes from next to the end of the block
  unsigned left;             // entries of the group not yet taken
  char* out;                 // where the next line goes
};
// The largest record the fast writer takes, and the room it may write past
// out_end.
constexpr std::size_t FAST_RECORD_LIMIT = 4064;
constexpr std::size_t FAST_LINE_ROOM = entry_line_room(FAST_RECORD_LIMIT);

// Takes the entries of run from next on while each one lies whole in the
// unread bytes (which RECORD_SLACK readable bytes follow), and its line is
// one the fast writer can prove the exact writer's: its record is sound, no
// larger than FAST_RECORD_LIMIT, its roma string holds 1 to 16 bytes, and
// the line no line feed. Each line goes to run.out with CR LF after it,
// unless the entry's attribute byte has a bit of hidden_attr set: then the
// entry is taken with no line. Stops after run.left entries, at the first
// entry it does not take (left at run.next for the exact way), and once
// run.out is at or past out_end, which has FAST_LINE_ROOM bytes after it
// that may be written. Takes nothing where FAST_ENTRY_LINES is false.
void append_entry_lines_fast(EntryRun& run, const char* out_end, std::uint8_t hidden_attr);
// False where the fast writer is built without vector instructions: it
// takes no entry then, and a caller may go the exact way at once.
#if defined(RKCONV_SSE2)
constexpr bool FAST_ENTRY_LINES = true;
#else
constexpr bool FAST_ENTRY_LINES = false;
#endif
