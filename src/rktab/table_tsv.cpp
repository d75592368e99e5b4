// table_tsv.cpp - the entries gathered from either form, and the rules
// written.
#include "rktab/table_tsv.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "byte_source.h"
#include "format.h"
#include "rktab/cp932.h"
#include "rktab/text_encoding.h"
#include "table_writer.h"

namespace {

// Whether a fault is bytes that are no character at all.
bool no_character_in(const Utf8Text& text) {
  // sjis_to_utf8 gives code 0 to bytes that do not decode; a character that decodes but would not
  // come back as the same bytes keeps its own code.
  for (const CharFault& f : text.faults)
    if (f.code == 0) return true;
  return false;
}

// An entry of Shift-JIS strings, as the tab-separated form holds it.
void add_entry(TsvEntries& out, std::string_view roma, std::string_view first, int further,
               std::uint8_t conv_attr) {
  TsvEntry e;
  e.hidden = (conv_attr & CONV_ATTR_H) != 0;
  e.conv_attr = conv_attr;
  e.further = further;
  Utf8Text r = sjis_to_utf8(roma), f = sjis_to_utf8(first);
  // A hidden entry is kept even with faults, its text then holding U+FFFD where they stood. Any
  // other entry is dropped whole, and counted once: as no_character if either string has such a
  // fault, else as second_form.
  if (!e.hidden && (!r.faults.empty() || !f.faults.empty())) {
    if (no_character_in(r) || no_character_in(f))
      ++out.no_character;
    else
      ++out.second_form;
    out.left_out.emplace_back(roma);
    return;
  }
  e.roma = std::move(r.text);
  e.first = std::move(f.text);
  out.entries.push_back(std::move(e));
}

class EntryCollector : public EntryVisitor {
 public:
  explicit EntryCollector(TsvEntries& out) : out_(out) {}
  bool entry(const std::uint8_t* record, const RecordFields& fields) override {
    const char* bytes = reinterpret_cast<const char*>(record);
    std::string_view roma(bytes + 1, fields.roma_length);
    std::string_view first;
    if (fields.candidate_count > 0) {
      // The roma string starts at byte 1 of the record, and the first candidate's length byte lies
      // roma_length + 5 bytes in, with its text right after. With a roma string of 2 bytes that is
      // byte 7, the text from byte 8. The cast keeps a length above 127 from turning negative.
      const char* c = bytes + fields.roma_length + 5;
      first = std::string_view(c + 1, static_cast<unsigned char>(c[0]));
    }
    int further = fields.candidate_count > 0 ? static_cast<int>(fields.candidate_count) - 1 : 0;
    add_entry(out_, roma, first, further, fields.conv_attr);
    return true;
  }

 private:
  TsvEntries& out_;
};

}  // namespace

TsvEntries tsv_entries(const Table& table) {
  TsvEntries out;
  // In the order of the table the text makes.
  std::vector<const ConvEntry*> sorted;
  for (const ConvEntry& e : table.entries()) sorted.push_back(&e);
  // Pointers are sorted, so the caller's table keeps its own order.
  std::sort(sorted.begin(), sorted.end(),
            [](const ConvEntry* a, const ConvEntry* b) { return compare_entries(a, b) < 0; });
  for (const ConvEntry* e : sorted) {
    const std::string& block = e->candidates;
    int count = 0;
    // Each candidate ends in a NUL and an empty one ends the block: "a\0b\0\0" is stepped through
    // at 0, 2 and 4, which counts 2 and leaves 1 further.
    for (std::size_t at = 0; at < block.size() && block[at] != '\0'; at = block.find('\0', at) + 1) ++count;
    std::string_view first(block.c_str());
    add_entry(out, e->roma, first, count > 0 ? count - 1 : 0, e->conv_attr);
  }
  std::copy(std::begin(table.char_attr_table), std::end(table.char_attr_table), out.attr.begin());
  return out;
}

TableFileEntries tsv_entries(TableReader& reader) {
  TableFileEntries out;
  TableHeader header;
  Read got = read_table_header(reader, header);
  if (got != Read::Ok) {
    out.status = got == Read::Failed ? ENTRIES_READ_FAILED : ENTRIES_TOO_SHORT;
    return out;
  }
  EntryCollector collector(out.entries);
  Section result = walk_conversion_section(reader, header.table_offset, collector);
  // After a failed walk the entries gathered so far stay in out, but attr and the sizes are unset,
  // so status must be looked at first.
  if (result == Section::Corrupt) {
    out.status = ENTRIES_BROKEN;
    return out;
  }
  if (result == Section::ReadFailed) {
    out.status = ENTRIES_READ_FAILED;
    return out;
  }
  out.table_size = header.table_size;
  out.present = header.table_size;
  // A file that ends early still counts as done; only present drops below table_size.
  if (result == Section::EndOfFile) {
    std::uint64_t present = table_bytes_present(reader, header);
    if (present < header.table_size) out.present = static_cast<unsigned long>(present);
  }
  std::copy(std::begin(header.char_attr_table), std::end(header.char_attr_table), out.entries.attr.begin());
  return out;
}

namespace {

std::string split_characters(const TsvEntries& entries) {
  std::set<std::string> romas;
  std::set<unsigned char> first_bytes;
  for (const TsvEntry& e : entries.entries) {
    // Back to Shift-JIS, because the test below is on single bytes.
    std::string roma = utf8_line_to_sjis(e.roma).bytes;
    if (!roma.empty()) first_bytes.insert(static_cast<unsigned char>(roma[0]));
    romas.insert(std::move(roma));
  }
  std::set<std::string> split;
  // This needs both sets complete, since any entry, even a later one, can decide whether a
  // character is split.
  for (const std::string& roma : romas)
    for (std::size_t pos = 0; pos < roma.size();) {
      Cp932Char c = cp932_decode_at(roma, pos);
      // A byte that does not decode is stepped over alone, so the loop always moves on.
      std::size_t length = c.length > 0 ? static_cast<std::size_t>(c.length) : 1;
      if (length == 2) {
        std::string character = roma.substr(pos, 2);
        auto second = static_cast<unsigned char>(character[1]);
        // For 83 5C: it is listed when no entry is exactly 83 5C and either some entry begins with
        // 5C or attr[0x5C] has T, M or N.
        if (romas.count(character) == 0 &&
            (first_bytes.count(second) != 0 || (entries.attr[second] & (CHAR_ATTR_T | CHAR_ATTR_M | CHAR_ATTR_N))))
          split.insert(character);
      }
      pos += length;
    }
  std::string out;
  for (const std::string& c : split) out += c;
  return out;
}

}  // namespace

TableTsv entries_to_tsv(const TsvEntries& entries) {
  TableTsv out;
  out.split_characters = split_characters(entries);
  out.exported = export_tsv(entries.entries, entries.attr);
  out.tsv = format_tsv(out.exported.rules);
  out.no_character = entries.no_character;
  out.second_form = entries.second_form;
  out.left_out_inputs = entries.left_out;
  return out;
}

TableTsv table_to_tsv(const Table& table) { return entries_to_tsv(tsv_entries(table)); }

TableFileTsv table_file_to_tsv(std::string_view table_file) {
  TableFileTsv out;
  MemorySource source(table_file);
  TableReader reader(source);
  TableFileEntries entries = tsv_entries(reader);
  out.status = entries.status;
  // Only the TableTsv part is assigned, so the status set above stays.
  if (out.status == ENTRIES_DONE) static_cast<TableTsv&>(out) = entries_to_tsv(entries.entries);
  return out;
}
