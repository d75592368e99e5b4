// text_table.h - the text form read into a Table: its lines (from a
// TextReader, or one at a time from a caller that makes them), sections,
// attribute and conversion lines, the size limit, and each rejected line
// handed to a sink with what the parsers found. Nothing here prints or opens
// a file: rkconv's undump prints the rejected lines (line_error.h), rktab's
// check turns them into diagnostics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "attribute_line.h"
#include "compiler.h"
#include "conversion_line.h"
#include "format.h"
#include "line_fault.h"
#include "line_parts.h"
#include "table.h"
#include "text_form.h"
#include "text_reader.h"

// A line holds at most this many bytes before its line feed (carriage
// returns dropped); a longer one is rejected as too long.
constexpr std::size_t LINE_LIMIT = 4094;

// A rejected line of a text.
struct LineFault {
  long line_number;
  // The line (NUL-terminated, its line feed removed, up to its first NUL),
  // and where in it the fault was found. A line too long to be read is "".
  const char* line;
  const char* fault;
  // The ERR_ code. ERR_TABLE_TOO_LARGE comes once, at the line whose entry
  // would take the table past its limit; every later conversion line is
  // then left out of the table.
  int code;
  // What the parser found, for a sink that wants it; else null.
  const LineParts* parts;
};

// What becomes of the lines of a text besides the table: rkconv prints line
// errors, rktab its own diagnostics. A sink of a final type of its own that
// declares wants_parts false gets no parts, and as a fault only where the
// line's item begins (rkconv's printer, which prints only the code: the
// parts would cost every line of a long text).
class LineSink {
 public:
  static constexpr bool wants_parts = true;
  virtual ~LineSink() = default;
  virtual void line_rejected(const LineFault& fault) = 0;
  // An accepted attribute or conversion line (parts.kind tells which); a
  // conversion line's entry is now the table's last.
  virtual void line_accepted(long line_number, const char* line, const LineParts& parts) {
    (void)line_number;
    (void)line;
    (void)parts;
  }
};

struct TextOptions {
  // The 26 built-in hidden entries come first.
  bool builtins = false;
  // The conversion lines after the table is full are still parsed, for their
  // faults and for size_wanted, and then left out of the table as ever.
  bool measure_past_limit = false;
};

struct TextResult {
  bool read_failed = false;    // a read error ended the text early
  bool memory_failed = false;  // an entry (or a built-in one) was lost to memory
  int conversion_count = 0;    // entries accepted, the built-in ones included
  long full_at_line = 0;       // the line that found the table full; 0: none
  long size_wanted = 0;        // with measure_past_limit: the size all entries need
};

// The kind of a line of at most LINE_LIMIT bytes (NUL-terminated, without
// its line feed) in a section of the kind given, and where its item begins
// (after its blanks). The reading below takes every line by it.
inline LineKind line_kind(const char* line, bool in_attribute_section, const char*& item);

// Reads every line of reader into table: sections, attribute and conversion
// lines, the size limit. Rejected lines go to sink; nothing is printed here.
TextResult read_text_table(Table& table, TextReader& reader, const TextOptions& options,
                           LineSink& sink);
// The same for a sink of its own type, called without a virtual call
// (rkconv's printer).
template <typename Sink>
TextResult read_text_table_to(Table& table, TextReader& reader, const TextOptions& options, Sink& sink);

// The same reading, for a caller that makes the lines itself (rktab, which
// converts each line from UTF-8 first): the lines one at a time, then
// finish. The built-in entries are read when it is made.
class TextTableBuilder {
 public:
  TextTableBuilder(Table& table, const TextOptions& options, LineSink& sink);
  ~TextTableBuilder();
  TextTableBuilder(const TextTableBuilder&) = delete;
  TextTableBuilder& operator=(const TextTableBuilder&) = delete;

  // The kind the next line will be read as, and where its item begins;
  // nothing is read.
  LineKind kind_of(const char* line, const char*& item) const;
  // The next line, without its line feed and carriage returns: the parsers
  // see it up to its first NUL. At most LINE_LIMIT bytes.
  void line(const char* line);
  // The next line holds more than LINE_LIMIT bytes.
  void line_too_long();
  // What the lines made; the table is complete.
  TextResult finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Implementation ------------------------------------------------------------------
// In the header: rkconv's undump reads its lines with its own printer as the
// sink, inlined, and most lines of a long text are comments that end here
// at once.

namespace text_table_detail {

// What the reading keeps beside the table.
template <typename Sink>
struct ReadState {
  ReadState(Table& t, Sink& s, const TextOptions& o) : table(t), sink(s), options(o) {}
  Table& table;
  Sink& sink;
  const TextOptions& options;
  TextResult result;
  long line_number = 0;
  bool in_attribute_section = false;
  bool conversion_ignored = false;
  // The parts of the line being read, for a sink that wants them.
  LineParts parts;
};

template <typename Sink>
constexpr LineParts* parts_for(ReadState<Sink>& state) {
  if constexpr (Sink::wants_parts) {
    return &state.parts;
  } else {
    (void)state;
    return nullptr;
  }
}

template <typename Sink>
void reject(ReadState<Sink>& state, const char* line, const char* fault, int code) {
  state.sink.line_rejected({state.line_number, line, fault, code, parts_for(state)});
}

template <typename Sink>
RKCONV_ALWAYS_INLINE void handle_conversion_line(ReadState<Sink>& state, const char* line,
                                                 const char* s) {
  if (state.conversion_ignored && !state.options.measure_past_limit) return;
  LineParts* parts = parts_for(state);
  int size = parse_conversion_line(state.table, s, parts);
  if (size == ERR_REDEFINED) {
    // The fault of every line of a long text that repeats its entries (at
    // its roma string): its code known here, the message's place is too.
    reject(state, line, s, ERR_REDEFINED);
  } else if (size < 0) {
    if (size == ERR_NO_MEMORY) state.result.memory_failed = true;
    reject(state, line, parts != nullptr ? parts->fault : s, size);
  } else if (state.conversion_ignored) {
    // Measured only: the table stays as the limit left it.
    state.result.size_wanted += size;
    state.table.drop_last_entry();
  } else if (state.table.size + size > TABLE_SIZE_LIMIT) {
    state.conversion_ignored = true;
    state.result.full_at_line = state.line_number;
    state.result.size_wanted = state.table.size + size;
    state.table.drop_last_entry();
    line_fault(ERR_TABLE_TOO_LARGE, s, parts);
    reject(state, line, s, ERR_TABLE_TOO_LARGE);
  } else {
    state.table.size += size;
    ++state.result.conversion_count;
    if constexpr (Sink::wants_parts) state.sink.line_accepted(state.line_number, line, state.parts);
  }
}

// What the first byte of a line tells: an item begins there, blanks come
// first, the line holds nothing (its end, or a comment), or it may be a
// section header.
constexpr std::uint8_t START_ITEM = 0;
constexpr std::uint8_t START_BLANK = 1;
constexpr std::uint8_t START_NOTHING = 2;
constexpr std::uint8_t START_BRACKET = 3;
constexpr ByteTable line_start_kinds = make_byte_table([](unsigned char b) {
  return is_blank(b)                ? START_BLANK
         : b == '\0' || b == ';'    ? START_NOTHING
         : b == '['                 ? START_BRACKET
                                    : START_ITEM;
});

// The kind of a line as its start tells it, LINE_CONVERSION standing for
// any line with an item, whatever the section; where the item begins. As
// skip_blanks, but a comment is left without walking it to its end. The
// first byte's kind from a table: one test for the common line, which
// begins with its item.
RKCONV_ALWAYS_INLINE LineKind line_start(const char* line, const char*& item) {
  const char* s = line;
  std::uint8_t start = line_start_kinds.of[static_cast<unsigned char>(*s)];
  if (start != START_ITEM) {
    if (start == START_BLANK) {
      do ++s;
      while (is_blank(static_cast<unsigned char>(*s)));
      start = line_start_kinds.of[static_cast<unsigned char>(*s)];
    }
    item = s;
    if (start == START_NOTHING) return LINE_NOTHING;
    // Only a line that begins with '[' can be a header.
    if (start == START_BRACKET && std::strcmp(s, SECTION_ATTRIBUTE) == 0) return LINE_ATTRIBUTE_HEADER;
    if (start == START_BRACKET && std::strcmp(s, SECTION_CONVERSION) == 0) return LINE_CONVERSION_HEADER;
  } else {
    item = s;
  }
  return LINE_CONVERSION;
}

// One complete line, its line feed replaced by the NUL. The parsers see it
// up to its first NUL byte.
template <typename Sink>
RKCONV_ALWAYS_INLINE void handle_line(ReadState<Sink>& state, const char* line) {
  Table& table = state.table;
  const char* s = line;
  // The section is looked at only for a line that holds an item.
  LineKind kind = line_start(line, s);
  if (kind == LINE_CONVERSION && state.in_attribute_section) kind = LINE_ATTRIBUTE;
  if constexpr (Sink::wants_parts) {
    state.parts.clear();
    state.parts.kind = kind;
    state.parts.item = s;
  }
  // Tested in the order of the lines of a long text: conversion lines,
  // attribute lines, then comments; the headers come once.
  if (kind == LINE_CONVERSION) {
    handle_conversion_line(state, line, s);
  } else if (kind == LINE_ATTRIBUTE) {
    int result = parse_attribute_line(table, s, parts_for(state));
    if (result < 0) {
      reject(state, line, parts_for(state) != nullptr ? state.parts.fault : s, result);
    } else {
      ++table.attribute_count;
      if constexpr (Sink::wants_parts) state.sink.line_accepted(state.line_number, line, state.parts);
    }
  } else if (kind == LINE_ATTRIBUTE_HEADER) {
    if (!table.attributes_cleared) {
      std::memset(table.char_attr_table, 0, sizeof table.char_attr_table);
      table.attributes_cleared = true;
    }
    state.in_attribute_section = true;
  } else if (kind == LINE_CONVERSION_HEADER) {
    state.in_attribute_section = false;
  }
}

template <typename Sink>
void line_too_long(ReadState<Sink>& state) {
  if constexpr (Sink::wants_parts) {
    state.parts.clear();
    state.parts.kind = LINE_TOO_LONG;
    line_fault(ERR_LINE_TOO_LONG, "", &state.parts);
  }
  reject(state, "", "", ERR_LINE_TOO_LONG);
}

template <typename Sink>
void read_builtins(ReadState<Sink>& state) {
  if (!state.options.builtins) return;
  for (const char* line : builtin_hidden_entries) {
    int size = parse_conversion_line(state.table, line);
    // Only memory can fail them, and the table would then lack an entry:
    // it must not replace a good one.
    if (size < 0) {
      state.result.memory_failed = true;
      continue;
    }
    state.table.size += size;
    ++state.result.conversion_count;
  }
}

}  // namespace text_table_detail

inline LineKind line_kind(const char* line, bool in_attribute_section, const char*& item) {
  LineKind kind = text_table_detail::line_start(line, item);
  return kind == LINE_CONVERSION && in_attribute_section ? LINE_ATTRIBUTE : kind;
}

template <typename Sink>
TextResult read_text_table_to(Table& table, TextReader& reader, const TextOptions& options, Sink& sink) {
  using namespace text_table_detail;
  ReadState<Sink> state(table, sink, options);
  read_builtins(state);
  auto take = [&state](LineRead got, const char* line, std::size_t) RKCONV_ALWAYS_INLINE_LAMBDA {
    ++state.line_number;
    if (got == LineRead::TooLong)
      text_table_detail::line_too_long(state);
    else
      handle_line(state, line);
    return true;
  };
  reader.each_line(LINE_LIMIT, take);
  state.result.read_failed = reader.failed();
  return state.result;
}
