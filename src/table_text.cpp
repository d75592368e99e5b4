// table_text.cpp - the sections of a table's text: the attribute lines, then
// each entry's line by the fast writer where it takes the entry, by the
// exact one where it does not.
#include "table_text.h"

#include <cstring>

#include "entry_line.h"
#include "text_form.h"

static_assert(TextSink::ROOM_LIMIT >= FAST_LINE_ROOM,
              "the fast writer may write FAST_LINE_ROOM bytes past the sink's block");

namespace {

// Writes each entry (the hidden ones only under -x) as one line.
class EntryPrinter {
 public:
  EntryPrinter(TextSink& sink, bool hidden) : sink_(sink), hidden_attr_(hidden ? 0 : CONV_ATTR_H) {}

  // The entries that lie whole in the block, from p on, as many as the fast
  // writer takes: Stop when the sink failed.
  RKCONV_ALWAYS_INLINE Visit run(const std::uint8_t*& p, std::size_t& unread, int& left) {
    if (!FAST_ENTRY_LINES) return Visit::Next;
    EntryRun run{p, unread, static_cast<unsigned>(left), sink_.next()};
    for (;;) {
      append_entry_lines_fast(run, sink_.block_end(), hidden_attr_);
      sink_.take_lines(run.out);
      // Past the block's end: the block went out; on from the bytes after it.
      if (run.out < sink_.block_end() || run.left == 0) break;
      if (sink_.failed()) break;
      run.out = sink_.next();
    }
    p = run.next;
    unread = run.unread;
    left = static_cast<int>(run.left);
    return sink_.failed() ? Visit::Stop : Visit::Next;
  }

  // One entry the exact way: checked, then written in place or, for a long
  // line or one that may hold a line feed (which goes out as CR LF), in the
  // line buffer.
  RKCONV_NOINLINE Visit entry(const std::uint8_t* record, std::size_t size) {
    RecordFields fields;
    if (!check_record(record, size, fields)) return Visit::Corrupt;
    if ((fields.conv_attr & hidden_attr_) != 0) return Visit::Next;
    char* room = sink_.room(entry_line_room(size));
    if (room != nullptr && std::memchr(record, '\n', size) == nullptr) {
      sink_.line_end(append_entry_line(room, record, fields));
    } else {
      char* line = line_buffer();
      char* end = append_entry_line(line, record, fields);
      sink_.line(line, static_cast<std::size_t>(end - line));
    }
    return sink_.failed() ? Visit::Stop : Visit::Next;
  }

 private:
  // Made when first needed: most tables never need it.
  char* line_buffer() {
    if (!line_) line_.reset(new char[ENTRY_LINE_ROOM]);
    return line_.get();
  }

  TextSink& sink_;
  // CONV_ATTR_H without -x: the bit that hides a line; 0 under -x.
  std::uint8_t hidden_attr_;
  std::unique_ptr<char[]> line_;
};

void write_attribute_section(TextSink& sink, const TableHeader& header) {
  sink.line(SECTION_ATTRIBUTE, std::strlen(SECTION_ATTRIBUTE));
  for (int b = 0; b < 256; ++b) {
    std::uint8_t attr = header.char_attr_table[b];
    if (attr == 0) continue;
    char line[16];
    char* end = append_attribute_line(line, static_cast<unsigned char>(b), attr);
    sink.line(line, static_cast<std::size_t>(end - line));
  }
}

// The [Conversion] section's lines. A function of its own, so that the loop
// over millions of entries has the registers to itself.
RKCONV_NOINLINE Section write_entries(TableReader& reader, std::uint16_t table_offset,
                                      EntryPrinter& printer) {
  return walk_record_runs(reader, table_offset, printer);
}

}  // namespace

TableText::TableText(ByteSource& source, bool hidden) : reader_(source), hidden_(hidden) {}
TableText::~TableText() = default;

TableStart TableText::read_header() {
  Read got = read_table_header(reader_, header_);
  if (got == Read::Failed) return TableStart::Failed;
  if (got == Read::Short) return TableStart::Short;
  if (std::memcmp(header_.magic, TABLE_MAGIC, TABLE_MAGIC_SIZE) != 0) return TableStart::NotTable;
  return TableStart::Ok;
}

Section TableText::write_sections(TextSink& sink) {
  EntryPrinter printer(sink, hidden_);
  write_attribute_section(sink, header_);
  sink.text("\n", 1);
  sink.line(SECTION_CONVERSION, std::strlen(SECTION_CONVERSION));
  return write_entries(reader_, header_.table_offset, printer);
}

bool TableText::cut(std::uint64_t& present) const {
  present = table_bytes_present(reader_, header_);
  return present < header_.table_size;
}

TableTextBytes table_text(std::string_view table_bytes, bool hidden) {
  TableTextBytes result;
  MemorySource source(table_bytes);
  TableText text(source, hidden);
  result.start = text.read_header();
  if (result.start != TableStart::Ok) return result;
  MemorySink sink;
  result.end = text.write_sections(sink);
  sink.flush();
  std::uint64_t present = 0;
  result.cut = result.end == Section::EndOfFile && text.cut(present);
  result.text = std::move(sink.bytes);
  return result;
}
