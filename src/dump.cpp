// dump.cpp - dump mode: the comment block, the [Attribute] section and the
// [Conversion] section of a table file, on the program's output.
#include "dump.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "command_line.h"
#include "format.h"
#include "messages.h"
#include "output.h"
#include "platform.h"
#include "table_reader.h"
#include "text_form.h"
#include "text_form_fast.h"

namespace {

void print_comment_block(const Options& options) {
  out_printf(TXT_COMMENT, program_name, program_version, program_name,
             options.hidden ? "-dx" : "-d", options.bntfile, SECTION_ATTRIBUTE, SECTION_CONVERSION);
}

// The largest record whose line is built where it goes out: one compare for
// the loop, where entry_line_room would take two instructions more.
constexpr std::size_t LARGEST_RECORD_IN_ROOM = (OUT_ROOM_LIMIT - entry_line_room(0)) / 2;
static_assert(entry_line_room(LARGEST_RECORD_IN_ROOM) <= OUT_ROOM_LIMIT &&
                  entry_line_room(LARGEST_RECORD_IN_ROOM + 1) > OUT_ROOM_LIMIT,
              "the room test is entry_line_room's");

// Prints each entry (the hidden ones only under -x) as one line.
class EntryPrinter {
 public:
  explicit EntryPrinter(bool hidden) : hidden_attr_(hidden ? 0 : CONV_ATTR_H) {}

  RKCONV_ALWAYS_INLINE Visit entry(const std::uint8_t* record, std::size_t size) {
    // Most records: built where they go out, and sound.
    if (FAST_ENTRY_LINES && size <= LARGEST_RECORD_IN_ROOM) {
      std::uint8_t attr;
      if (char* end = append_entry_line_plain(out_room(entry_line_room(size)), record, size, attr)) {
        if ((attr & hidden_attr_) == 0) out_line_end(end);
        return next();
      }
      return escaped_entry(record, size);
    }
    return exact_entry(record, size);
  }

  void print_attribute_section(const TableHeader& header) {
    out_printf("%s\n", SECTION_ATTRIBUTE);
    for (int b = 0; b < 256; ++b) {
      std::uint8_t attr = header.char_attr_table[b];
      if (attr == 0) continue;
      char line[16];
      char* end = append_attribute_line(line, static_cast<unsigned char>(b), attr);
      out_line(line, static_cast<std::size_t>(end - line));
    }
  }

 private:
  // A lost output ends the dump; main reports it.
  static Visit next() { return out_write_failed() ? Visit::Stop : Visit::Next; }

  // Out of line, like exact_entry, so that the loop over the common records
  // keeps its registers: a line with backslashes, or longer candidates.
  RKCONV_NOINLINE Visit escaped_entry(const std::uint8_t* record, std::size_t size) {
    std::uint8_t attr;
    if (char* end = append_entry_line_fast(out_room(entry_line_room(size)), record, size, attr)) {
      if ((attr & hidden_attr_) == 0) out_line_end(end);
      return next();
    }
    return exact_entry(record, size);
  }

  // The rest: checked, then built in place or, for a long line or one that
  // holds a line feed (which goes out as CR LF), in the line buffer.
  RKCONV_NOINLINE Visit exact_entry(const std::uint8_t* record, std::size_t size) {
    RecordFields fields;
    if (!check_record(record, size, fields)) return Visit::Corrupt;
    if ((fields.conv_attr & hidden_attr_) != 0) return Visit::Next;
    if (char* room = out_room(entry_line_room(size))) {
      bool line_feed = false;
      char* end = append_entry_line_in_room(room, record, fields, line_feed);
      if (!line_feed) {
        out_line_end(end);
        return next();
      }
    }
    char* line = line_buffer();
    char* end = append_entry_line(line, record, fields);
    out_line(line, static_cast<std::size_t>(end - line));
    return next();
  }

  // Made when first needed: most tables never need it.
  char* line_buffer() {
    if (!line_) line_.reset(new char[ENTRY_LINE_ROOM]);
    return line_.get();
  }

  // CONV_ATTR_H without -x: the bit that hides a line; 0 under -x.
  std::uint8_t hidden_attr_;
  std::unique_ptr<char[]> line_;
};

// The [Conversion] section's lines. A function of its own, so that the loop
// over millions of entries has the registers to itself.
RKCONV_NOINLINE Section print_entries(TableReader& reader, std::uint16_t table_offset,
                                      EntryPrinter& printer) {
  return walk_records(
      reader, table_offset,
      [&printer](const std::uint8_t* record, std::size_t size) RKCONV_ALWAYS_INLINE_LAMBDA {
        return printer.entry(record, size);
      });
}

int dump(const Options& options) {
  const char* bntfile = options.bntfile;
  int fd = open_for_reading(bntfile);
  if (fd < 0) {
    out_printf(TXT_ERR_OPEN, bntfile);
    return 1;
  }
  TableReader reader(fd);
  TableHeader header;
  Read got = read_table_header(reader, header);
  if (got != Read::Ok) {
    // A directory opens but cannot be read; a short file is no table at all.
    if (got == Read::Failed)
      out_printf(TXT_ERR_OPEN, bntfile);
    else
      out_text(TXT_ERR_CORRUPT);
    close_file(fd);
    return 1;
  }
  if (std::memcmp(header.magic, TABLE_MAGIC, TABLE_MAGIC_SIZE) != 0) {
    out_text(TXT_ERR_VERSION);
    close_file(fd);
    return 1;
  }

  EntryPrinter printer(options.hidden);
  print_comment_block(options);
  printer.print_attribute_section(header);
  out_printf("\n%s\n", SECTION_CONVERSION);
  Section result = print_entries(reader, header.table_offset, printer);
  close_file(fd);
  switch (result) {
    case Section::EndOfFile: {
      // A table cut at a group boundary (a download that stopped) dumps as
      // a shorter table; only the header's table size shows the cut.
      std::uint64_t present = table_bytes_present(reader, header);
      if (present < header.table_size)
        err_printf(TXT_STDERR_TABLE_CUT, TXT_STDERR_TABLE_CUT_UTF8, bntfile,
                   static_cast<unsigned>(present), static_cast<unsigned>(header.table_size));
      return 0;
    }
    case Section::Done: return 0;
    case Section::Corrupt: out_text(TXT_ERR_CORRUPT); return 1;
    case Section::ReadFailed: out_printf(TXT_ERR_OPEN, bntfile); return 1;
  }
  return 1;
}

}  // namespace

int dump_table(const Options& options) {
  try {
    return dump(options);
  } catch (const std::bad_alloc&) {
    out_text(TXT_ERR_NO_MEMORY);
    return 1;
  }
}
