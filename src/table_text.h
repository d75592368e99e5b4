// table_text.h - a table file's bytes as the text form: the header read and
// checked, then the [Attribute] section and the [Conversion] section, one
// entry's line at a time, from a byte source to a text sink, so that memory
// stays flat however large the table. The comment block before the sections
// names the program and the file: the mode writes it. Nothing here opens a
// file or prints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "byte_source.h"
#include "format.h"
#include "table_reader.h"
#include "text_sink.h"

// How the header read: Ok, Short (the bytes end before a whole header),
// Failed (a read error), NotTable (the magic is not a table's).
enum class TableStart { Ok, Short, Failed, NotTable };

class TableText {
 public:
  // The hidden entries' lines too under hidden.
  TableText(ByteSource& source, bool hidden);
  ~TableText();

  // Reads the header: first, and once.
  TableStart read_header();
  // After a read_header that gave Ok: the [Attribute] section, a blank line
  // and the [Conversion] section to sink, up to the walk's end (Done also
  // when the sink failed: nothing more went to it then). May throw
  // std::bad_alloc.
  Section write_sections(TextSink& sink);

  const TableHeader& header() const { return header_; }
  // After write_sections gave EndOfFile: true when the bytes ended before
  // the header's table size (a table cut at a group boundary), present then
  // telling how many of them there are.
  bool cut(std::uint64_t& present) const;

 private:
  TableReader reader_;
  TableHeader header_{};
  bool hidden_;
};

// The same in memory: the text of the sections of the table file bytes, and
// how its header read and its walk ended.
struct TableTextBytes {
  TableStart start = TableStart::Short;
  Section end = Section::Done;
  bool cut = false;
  std::string text;
};
TableTextBytes table_text(std::string_view table_bytes, bool hidden);
