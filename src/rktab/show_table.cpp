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

// The largest record: its length is a 16-bit word.
constexpr std::size_t RECORD_ROOM = 65536;

// Handles one record per call for the walk, adding to the caller's TableShown as it goes. It holds
// references and the caller's line buffer, so all of them must outlive the walk.
class EntryShower : public EntryVisitor {
 public:
  EntryShower(const ShowOptions& options, ByteSink& out, ShowVisitor& visitor, char* line, TableShown& shown)
      : options_(options), out_(out), visitor_(visitor), line_(line), shown_(shown),
        copy_(new std::uint8_t[RECORD_ROOM]) {}

  bool entry(const std::uint8_t* record, const RecordFields& fields) override {
    // Counted before anything is decided, so refused entries take a number too and the first is 1.
    ++number_;
    if (show_line(line_of(record, fields), utf8_, faults_)) return write_line();
    // Would the standard codes show it?
    std::memcpy(copy_.get(), record, record_size(record, fields));
    // put_standard_codes only appends, so the last entry's changes must go first.
    changed_.clear();
    put_standard_codes(copy_.get(), fields, changed_);
    // When nothing was changed the line would be refused again, so it is not converted a second
    // time. standard_faults_ then still holds an earlier entry's faults, and must not be read
    // unless changed_ has something in it.
    bool standard = !changed_.empty() && show_line(line_of(copy_.get(), fields), utf8_, standard_faults_);
    // Taken from the record, not the copy, so that the visitor gets the roma string as the table
    // holds it.
    std::string_view roma(reinterpret_cast<const char*>(record + 1), fields.roma_length);
    if (standard && options_.standard_codes) {
      ++shown_.standard;
      visitor_.standard_codes(number_, roma, changed_);
      return write_line();
    }
    ++shown_.refused;
    // An entry refused only for 87 90 adds to refused alone; one that also holds bytes that are no
    // character adds to both. show_command offers standard codes only while refused_anyway is 0.
    if (!standard) ++shown_.refused_anyway;
    // With standard codes asked for, what is left in the line they make.
    bool after_standard = options_.standard_codes && !changed_.empty();
    visitor_.entry_refused(number_, roma, after_standard ? standard_faults_ : faults_);
    // A refusal still returns true, so that the walk goes on and finds the later ones.
    return true;
  }

 private:
  // The view points into the shared buffer and lasts only until the next line is made there.
  std::string_view line_of(const std::uint8_t* record, const RecordFields& fields) {
    char* end = append_entry_line(line_, record, fields);
    return std::string_view(line_, static_cast<std::size_t>(end - line_));
  }
  // Call only after show_line returned true: utf8_ is otherwise an earlier line.
  bool write_line() {
    utf8_ += '\n';
    return out_.write(utf8_);
  }

  const ShowOptions& options_;
  ByteSink& out_;
  ShowVisitor& visitor_;
  char* line_;
  TableShown& shown_;
  std::unique_ptr<std::uint8_t[]> copy_;  // the record, its standard codes put in
  std::string utf8_;
  std::vector<ShowFault> faults_, standard_faults_, changed_;
  unsigned long number_ = 0;
};

// Keeps each line in memory, for show_table.
class LineKeeper : public ShowVisitor {
 public:
  explicit LineKeeper(std::vector<ShownLine>& lines) : lines_(lines) {}
  void attribute_refused(unsigned byte, const std::vector<ShowFault>& faults) override {
    lines_.push_back({ShownLine::ATTRIBUTE_REFUSED, byte, 0, "", faults});
  }
  void entry_refused(unsigned long entry, std::string_view roma, const std::vector<ShowFault>& faults) override {
    // The roma string is copied because the view points into the walk's record, while the kept
    // lines outlive the walk.
    lines_.push_back({ShownLine::ENTRY_REFUSED, 0, entry, std::string(roma), faults});
  }
  void standard_codes(unsigned long entry, std::string_view roma, const std::vector<ShowFault>& changed) override {
    lines_.push_back({ShownLine::STANDARD_CODES, 0, entry, std::string(roma), changed});
  }

 private:
  std::vector<ShownLine>& lines_;
};

}  // namespace

ShowStatus read_shown_header(TableReader& reader, TableHeader& header) {
  Read got = read_table_header(reader, header);
  // Both failures are ruled out before the magic is compared, since a header not fully read has
  // nothing to compare.
  if (got == Read::Failed) return SHOW_READ_FAILED;
  if (got == Read::Short) return SHOW_TOO_SHORT;
  if (std::memcmp(header.magic, TABLE_MAGIC, TABLE_MAGIC_SIZE) != 0) return SHOW_NOT_TABLE;
  return SHOW_DONE;
}

TableShown show_table_text(TableReader& reader, const TableHeader& header, const char* file,
                           const ShowOptions& options, ByteSink& out, ShowVisitor& visitor) {
  TableShown shown;
  std::unique_ptr<char[]> line(new char[ENTRY_LINE_ROOM]);
  // The results of the writes made here are not looked at: an OutputFile that failed once fails
  // every later write too, so the failure is not lost.
  out.write(comment_block("show", file));
  out.write(std::string(SECTION_ATTRIBUTE) + "\n");
  std::string utf8;
  std::vector<ShowFault> faults;
  // An int, because an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    std::uint8_t attr = header.char_attr_table[b];
    if (attr == 0) continue;
    char* end = append_attribute_line(line.get(), static_cast<unsigned char>(b), attr);
    // A character of one byte has no second code: standard codes change
    // nothing here.
    if (!show_line(std::string_view(line.get(), static_cast<std::size_t>(end - line.get())), utf8, faults)) {
      ++shown.refused;
      ++shown.refused_anyway;
      visitor.attribute_refused(static_cast<unsigned>(b), faults);
      continue;
    }
    out.write(utf8 + "\n");
  }
  out.write("\n" + std::string(SECTION_CONVERSION) + "\n");

  EntryShower shower(options, out, visitor, line.get(), shown);
  Section result = walk_conversion_section(reader, header.table_offset, shower);
  switch (result) {
    // These two returns come before the refused count is looked at, so a broken table or failed
    // read wins over SHOW_REFUSED; present and table_size stay 0.
    case Section::Corrupt: shown.status = SHOW_BROKEN; return shown;
    case Section::ReadFailed: shown.status = SHOW_READ_FAILED; return shown;
    case Section::Done:
    case Section::EndOfFile: break;
  }
  if (shown.refused > 0) shown.status = SHOW_REFUSED;
  // A table cut at a group boundary shows as a shorter table; only the
  // header's table size tells.
  shown.table_size = header.table_size;
  // The whole size is assumed unless the walk met the end of the file. If the header names 1000
  // bytes and 600 are there, present becomes 600 and show_command warns. The cast loses nothing,
  // as the value is below an unsigned long.
  shown.present = header.table_size;
  if (result == Section::EndOfFile) {
    std::uint64_t present = table_bytes_present(reader, header);
    if (present < header.table_size) shown.present = static_cast<unsigned long>(present);
  }
  return shown;
}

ShownText show_table(std::string_view table, const char* file, const ShowOptions& options) {
  ShownText out;
  MemorySource source(table);
  TableReader reader(source);
  TableHeader header;
  out.status = read_shown_header(reader, header);
  if (out.status != SHOW_DONE) return out;
  StringSink text;
  LineKeeper keeper(out.lines);
  // Assigns only the TableShown part of out; the lines the keeper has put in out.lines during the
  // walk stay, after a refusal as well.
  static_cast<TableShown&>(out) = show_table_text(reader, header, file, options, text, keeper);
  if (out.status == SHOW_DONE) out.text = std::move(text.text);
  return out;
}
