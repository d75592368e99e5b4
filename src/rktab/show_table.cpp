// show_table.cpp - the header, the attribute section, and the walk over the
// entries.
#include "rktab/show_table.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "byte_source.h"
#include "entry_line.h"
#include "rktab/command_support.h"
#include "text_form.h"

namespace {

class EntryShower : public EntryVisitor {
 public:
  EntryShower(ByteSink& out, char* line) : out_(out), line_(line) {}

  bool entry(const std::uint8_t* record, const RecordFields& fields) override {
    ++number_;
    char* end = append_entry_line(line_, record, fields);
    std::string_view sjis(line_, static_cast<std::size_t>(end - line_));
    if (!show_line(sjis, utf8_, fault_)) {
      refused_ = true;
      roma_.assign(reinterpret_cast<const char*>(record + 1), fields.roma_length);
      return false;
    }
    utf8_ += '\n';
    return out_.write(utf8_);
  }

  bool refused() const { return refused_; }
  unsigned long number() const { return number_; }
  const std::string& roma() const { return roma_; }
  const ShowFault& fault() const { return fault_; }

 private:
  ByteSink& out_;
  char* line_;
  std::string utf8_;
  unsigned long number_ = 0;
  bool refused_ = false;
  std::string roma_;
  ShowFault fault_;
};

}  // namespace

ShowStatus read_shown_header(TableReader& reader, TableHeader& header) {
  Read got = read_table_header(reader, header);
  if (got == Read::Failed) return SHOW_READ_FAILED;
  if (got == Read::Short) return SHOW_TOO_SHORT;
  if (std::memcmp(header.magic, TABLE_MAGIC, TABLE_MAGIC_SIZE) != 0) return SHOW_NOT_TABLE;
  return SHOW_DONE;
}

TableShown show_table_text(TableReader& reader, const TableHeader& header, const char* file, ByteSink& out) {
  TableShown shown;
  std::unique_ptr<char[]> line(new char[ENTRY_LINE_ROOM]);
  out.write(comment_block("show", file));
  out.write(std::string(SECTION_ATTRIBUTE) + "\n");
  std::string utf8;
  for (int b = 0; b < 256; ++b) {
    std::uint8_t attr = header.char_attr_table[b];
    if (attr == 0) continue;
    char* end = append_attribute_line(line.get(), static_cast<unsigned char>(b), attr);
    if (!show_line(std::string_view(line.get(), static_cast<std::size_t>(end - line.get())), utf8, shown.fault)) {
      shown.status = SHOW_ATTRIBUTE_REFUSED;
      shown.attribute = static_cast<unsigned>(b);
      return shown;
    }
    out.write(utf8 + "\n");
  }
  out.write("\n" + std::string(SECTION_CONVERSION) + "\n");

  EntryShower shower(out, line.get());
  Section result = walk_conversion_section(reader, header.table_offset, shower);
  if (shower.refused()) {
    shown.status = SHOW_ENTRY_REFUSED;
    shown.entry = shower.number();
    shown.roma = shower.roma();
    shown.fault = shower.fault();
    return shown;
  }
  switch (result) {
    case Section::Corrupt: shown.status = SHOW_BROKEN; return shown;
    case Section::ReadFailed: shown.status = SHOW_READ_FAILED; return shown;
    case Section::Done:
    case Section::EndOfFile: break;
  }
  // A table cut at a group boundary shows as a shorter table; only the
  // header's table size tells.
  shown.table_size = header.table_size;
  shown.present = header.table_size;
  if (result == Section::EndOfFile) {
    std::uint64_t present = table_bytes_present(reader, header);
    if (present < header.table_size) shown.present = static_cast<unsigned long>(present);
  }
  return shown;
}

ShownText show_table(std::string_view table, const char* file) {
  ShownText out;
  MemorySource source(table);
  TableReader reader(source);
  TableHeader header;
  out.status = read_shown_header(reader, header);
  if (out.status != SHOW_DONE) return out;
  StringSink text;
  static_cast<TableShown&>(out) = show_table_text(reader, header, file, text);
  out.text = std::move(text.text);
  return out;
}
