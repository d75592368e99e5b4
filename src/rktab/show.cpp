// show.cpp - a binary table as the UTF-8 text form: rkconv -dx's text, line
// by line through the core's table reader and writer of lines, each line
// converted only when its bytes come back the same from UTF-8.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "entry_line.h"
#include "file_source.h"
#include "format.h"
#include "platform.h"
#include "rktab/command_support.h"
#include "rktab/commands.h"
#include "rktab/cp932.h"
#include "rktab/display.h"
#include "rktab/input_file.h"
#include "rktab/show_line.h"
#include "table_reader.h"
#include "text_form.h"

namespace {

class EntryShower : public EntryVisitor {
 public:
  explicit EntryShower(OutputFile& out) : out_(out), line_(new char[ENTRY_LINE_ROOM]) {}

  bool entry(const std::uint8_t* record, const RecordFields& fields) override {
    ++number_;
    char* end = append_entry_line(line_.get(), record, fields);
    std::string_view sjis(line_.get(), static_cast<std::size_t>(end - line_.get()));
    if (!show_line(sjis, utf8_, fault_)) {
      refused_ = true;
      roma_.assign(reinterpret_cast<const char*>(record + 1), fields.roma_length);
      return false;
    }
    utf8_ += '\n';
    return out_.write(utf8_);
  }

  char* line() { return line_.get(); }
  bool refused() const { return refused_; }
  unsigned long number() const { return number_; }
  const std::string& roma() const { return roma_; }
  const ShowFault& fault() const { return fault_; }

 private:
  OutputFile& out_;
  std::unique_ptr<char[]> line_;
  std::string utf8_;
  unsigned long number_ = 0;
  bool refused_ = false;
  std::string roma_;
  ShowFault fault_;
};

}  // namespace

int show_command(const Arguments& arguments, Reporter& reporter) {
  const char* name = arguments.files[0];
  const std::string shown = display_name(name);
  const bool standard = is_standard_stream(name);
  int fd = standard ? 0 : open_for_reading(name);
  if (fd < 0) {
    reporter.say(RKT_ERR_OPEN, shown.c_str());
    return 1;
  }
  struct Closer {
    int fd;
    bool own;
    ~Closer() {
      if (own) close_file(fd);
    }
  } closer{fd, !standard};

  FileSource source(fd);
  TableReader reader(source);
  TableHeader header;
  Read got = read_table_header(reader, header);
  if (got == Read::Failed) {
    reporter.say(RKT_ERR_READ, shown.c_str());
    return 1;
  }
  if (got == Read::Short) {
    reporter.say(RKT_ERR_TABLE_SHORT, shown.c_str());
    return 1;
  }
  if (std::memcmp(header.magic, TABLE_MAGIC, TABLE_MAGIC_SIZE) != 0) {
    reporter.say(RKT_ERR_NOT_TABLE, shown.c_str());
    return 1;
  }

  const char* output = arguments.output != nullptr ? arguments.output : "-";
  OutputFile out;
  if (!open_output(out, output, identity_of(fd), reporter)) return 1;
  EntryShower shower(out);
  out.write(comment_block("show", name));
  out.write(std::string(SECTION_ATTRIBUTE) + "\n");
  std::string utf8;
  ShowFault fault;
  for (int b = 0; b < 256; ++b) {
    std::uint8_t attr = header.char_attr_table[b];
    if (attr == 0) continue;
    char* end = append_attribute_line(shower.line(), static_cast<unsigned char>(b), attr);
    if (!show_line(std::string_view(shower.line(), static_cast<std::size_t>(end - shower.line())), utf8,
                   fault)) {
      reporter.say(RKT_ERR_SHOW_ATTRIBUTE, shown.c_str(), static_cast<unsigned>(b),
                   describe_show_fault(fault, reporter).c_str());
      return 1;
    }
    out.write(utf8 + "\n");
  }
  out.write("\n" + std::string(SECTION_CONVERSION) + "\n");

  Section result = walk_conversion_section(reader, header.table_offset, shower);
  if (shower.refused()) {
    reporter.say(RKT_ERR_SHOW_ENTRY, shown.c_str(), shower.number(), display_sjis(shower.roma()).c_str(),
                 describe_show_fault(shower.fault(), reporter).c_str());
    return 1;
  }
  switch (result) {
    case Section::Corrupt: reporter.say(RKT_ERR_TABLE_BROKEN, shown.c_str()); return 1;
    case Section::ReadFailed: reporter.say(RKT_ERR_READ, shown.c_str()); return 1;
    case Section::Done:
    case Section::EndOfFile: break;
  }
  // A table cut at a group boundary shows as a shorter table; only the
  // header's table size tells. The warning is made before the output is put
  // in place, so that nothing can fail after it.
  std::string cut;
  if (result == Section::EndOfFile) {
    std::uint64_t present = table_bytes_present(reader, header);
    if (present < header.table_size)
      cut = reporter.format(RKT_WARN_TABLE_CUT, shown.c_str(), static_cast<unsigned long>(present),
                            static_cast<unsigned long>(header.table_size));
  }
  if (!commit_output(out, output, reporter)) return 1;
  reporter.write(cut);
  return 0;
}
