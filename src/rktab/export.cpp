// export.cpp - a table, binary or text, as a tab-separated roma-ji table:
// the entries read through the core (the table reader, or check_text for a
// text), their strings converted to UTF-8, the rest export_tsv's.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "file_source.h"
#include "format.h"
#include "platform.h"
#include "rktab/command_support.h"
#include "rktab/commands.h"
#include "rktab/display.h"
#include "rktab/input_file.h"
#include "rktab/text_check.h"
#include "rktab/text_encoding.h"
#include "rktab/tsv_export.h"
#include "table.h"
#include "table_reader.h"
#include "table_writer.h"

namespace {

// What goes to export_tsv, and what could not.
struct Entries {
  std::vector<TsvEntry> entries;
  CharAttrTable attr{};
  long unconvertible = 0;  // entries whose roma string or first candidate is no UTF-8
};

// An entry of Shift-JIS strings, as the tab-separated form holds it.
void add_entry(Entries& out, std::string_view roma, std::string_view first, int further,
               std::uint8_t conv_attr) {
  TsvEntry e;
  e.hidden = (conv_attr & CONV_ATTR_H) != 0;
  e.conv_attr = conv_attr;
  e.further = further;
  Utf8Text r = sjis_to_utf8(roma), f = sjis_to_utf8(first);
  if (!e.hidden && (!r.faults.empty() || !f.faults.empty())) {
    ++out.unconvertible;
    return;
  }
  e.roma = std::move(r.text);
  e.first = std::move(f.text);
  out.entries.push_back(std::move(e));
}

class EntryCollector : public EntryVisitor {
 public:
  explicit EntryCollector(Entries& out) : out_(out) {}
  bool entry(const std::uint8_t* record, const RecordFields& fields) override {
    const char* bytes = reinterpret_cast<const char*>(record);
    std::string_view roma(bytes + 1, fields.roma_length);
    std::string_view first;
    if (fields.candidate_count > 0) {
      const char* c = bytes + fields.roma_length + 5;
      first = std::string_view(c + 1, static_cast<unsigned char>(c[0]));
    }
    int further = fields.candidate_count > 0 ? static_cast<int>(fields.candidate_count) - 1 : 0;
    add_entry(out_, roma, first, further, fields.conv_attr);
    return true;
  }

 private:
  Entries& out_;
};

// Reads the binary table at fd; false after saying why it cannot.
bool table_entries(int fd, const std::string& shown, Entries& out, Reporter& reporter) {
  FileSource source(fd);
  TableReader reader(source);
  TableHeader header;
  Read got = read_table_header(reader, header);
  if (got != Read::Ok) {
    reporter.say(got == Read::Failed ? RKT_ERR_READ : RKT_ERR_TABLE_SHORT, shown.c_str());
    return false;
  }
  EntryCollector collector(out);
  Section result = walk_conversion_section(reader, header.table_offset, collector);
  if (result == Section::Corrupt) {
    reporter.say(RKT_ERR_TABLE_BROKEN, shown.c_str());
    return false;
  }
  if (result == Section::ReadFailed) {
    reporter.say(RKT_ERR_READ, shown.c_str());
    return false;
  }
  if (result == Section::EndOfFile) {
    std::uint64_t present = table_bytes_present(reader, header);
    if (present < header.table_size)
      reporter.say(RKT_WARN_TABLE_CUT, shown.c_str(), static_cast<unsigned long>(present),
                   static_cast<unsigned long>(header.table_size));
  }
  std::copy(std::begin(header.char_attr_table), std::end(header.char_attr_table), out.attr.begin());
  return true;
}

// The text read as build reads it; false after its errors.
bool text_entries(const Arguments& arguments, const char* name, InputFile& in, Entries& out,
                  Reporter& reporter) {
  CheckOptions options;
  options.encoding = arguments.encoding;
  options.columns = arguments.columns;
  options.language = reporter.language();
  TextCheck check;
  {
    DiagnosticPrinter printer(name, reporter);
    check = check_text(in, options, printer);
  }
  if (check.read_failed) {
    reporter.say(RKT_ERR_READ, display_name(name).c_str());
    return false;
  }
  if (check.errors > 0) {
    reporter.say(RKT_EXPORT_NOT_WRITTEN, display_name(name).c_str());
    return false;
  }
  // In the order of the table the text makes.
  std::vector<const ConvEntry*> sorted;
  for (const ConvEntry& e : check.table.entries()) sorted.push_back(&e);
  std::sort(sorted.begin(), sorted.end(),
            [](const ConvEntry* a, const ConvEntry* b) { return compare_entries(a, b) < 0; });
  for (const ConvEntry* e : sorted) {
    const std::string& block = e->candidates;
    int count = 0;
    for (std::size_t at = 0; at < block.size() && block[at] != '\0'; at = block.find('\0', at) + 1) ++count;
    std::string_view first(block.c_str());
    add_entry(out, e->roma, first, count > 0 ? count - 1 : 0, e->conv_attr);
  }
  std::copy(std::begin(check.table.char_attr_table), std::end(check.table.char_attr_table),
            out.attr.begin());
  return true;
}

// Whether the input opens as a binary table does; it is read again from its
// start either way. False with *failed set when it could not be read.
bool opens_as_table(InputFile& in, bool& failed) {
  char head[TABLE_MAGIC_SIZE];
  std::size_t got = 0;
  while (got < sizeof head) {
    long n = in.read(head + got, sizeof head - got);
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  if (!in.rewind()) failed = true;
  return got == sizeof head && std::memcmp(head, TABLE_MAGIC, TABLE_MAGIC_SIZE) == 0;
}

// "12 further candidates (of 5 entries), ...": what the form lost.
std::string losses(const TsvExport& ex, long unconvertible, const Reporter& r) {
  std::vector<std::string> items;
  if (ex.further_candidates > 0)
    items.push_back(r.format(RKT_EXPORT_FURTHER, ex.further_candidates, ex.entries_with_further));
  if (ex.conversion_attributes > 0) items.push_back(r.format(RKT_EXPORT_CONV_ATTR, ex.conversion_attributes));
  if (ex.unwritable > 0) items.push_back(r.format(RKT_EXPORT_UNWRITABLE, ex.unwritable));
  if (unconvertible > 0) items.push_back(r.format(RKT_EXPORT_UNCONVERTIBLE, unconvertible));
  if (ex.shadowed_rules > 0) items.push_back(r.format(RKT_EXPORT_SHADOWED, ex.shadowed_rules));
  if (ex.unexpressed_attributes > 0)
    items.push_back(r.format(RKT_EXPORT_UNEXPRESSED, ex.unexpressed_attributes));
  std::string list;
  for (const std::string& item : items)
    list = list.empty() ? item : r.format(RKT_LIST_SEPARATOR, list.c_str(), item.c_str());
  return list;
}

}  // namespace

int export_command(const Arguments& arguments, Reporter& reporter) {
  const char* name = arguments.files[0];
  const std::string shown = display_name(name);
  InputFile in;
  if (!open_input(in, name, reporter)) return 1;
  Entries entries;
  bool failed = false;
  bool binary = opens_as_table(in, failed);
  if (failed) {
    reporter.say(RKT_ERR_READ, shown.c_str());
    return 1;
  }
  if (binary ? !table_entries(in.descriptor(), shown, entries, reporter)
             : !text_entries(arguments, name, in, entries, reporter))
    return 1;

  TsvExport ex = export_tsv(entries.entries, entries.attr);
  std::string lost = losses(ex, entries.unconvertible, reporter);
  if (!lost.empty())
    print_diagnostics({{0, 0, SEVERITY_WARNING, reporter.format(RKT_EXPORT_LOST, lost.c_str())}}, name,
                      reporter);
  const char* output = arguments.output != nullptr ? arguments.output : "-";
  // The last word is made before the output is in place: nothing that can
  // fail comes after it.
  const std::string summary = reporter.format(RKT_EXPORT_SUMMARY, shown.c_str(), static_cast<long>(ex.rules.size()),
                                              ex.entries_written, ex.attribute_rules, ex.hidden);
  OutputFile out;
  if (!open_output(out, output, in.identity(), reporter)) return 1;
  out.write(format_tsv(ex.rules));
  if (!commit_output(out, output, reporter)) return 1;
  reporter.write(summary);
  return 0;
}
