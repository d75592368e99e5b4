// dump.cpp - reads the binary table strictly forward: the header, then group
// by group, one record at a time. Each record is checked in full before any
// of it is printed, so a corrupt file never yields half a line.
#include "dump.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "command_line.h"
#include "format.h"
#include "messages.h"
#include "output.h"
#include "platform.h"
#include "text_form.h"

namespace {

// One record without its entry_length word, when it does not lie whole in the
// reader's block. The word allows 65535, so the largest record is 65533
// bytes; the buffer takes any record whole.
std::uint8_t record_buffer[65536];
// The text of one entry line. Every byte may gain a backslash, so twice the
// record, plus the separators and the line end.
char line_buffer[2 * sizeof record_buffer + 64];

enum class Read { Ok, Short, Failed };

// Reads the table file forward in large blocks: a large table has millions of
// small records, and a library call for each would cost more than the dump.
class TableReader {
 public:
  explicit TableReader(int fd) : fd_(fd) {}

  // Reads exactly size bytes into buffer, or passes over them when buffer is
  // null; Short when the file ends first.
  Read read_exact(void* buffer, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
      if (pos_ == end_ && !refill()) return failed_ ? Read::Failed : Read::Short;
      std::size_t n = std::min(size, end_ - pos_);
      if (out != nullptr) {
        std::memcpy(out, block_ + pos_, n);
        out += n;
      }
      pos_ += n;
      size -= n;
    }
    return Read::Ok;
  }

  // The next size bytes, read: inside the block when they lie there whole,
  // else copied into spare. Null when the file ends first (failed() tells
  // whether a read error ended it).
  const std::uint8_t* view(std::size_t size, std::uint8_t* spare) {
    if (end_ - pos_ >= size) {
      const std::uint8_t* p = block_ + pos_;
      pos_ += size;
      return p;
    }
    return read_exact(spare, size) == Read::Ok ? spare : nullptr;
  }

  bool failed() const { return failed_; }

  // Moves to an absolute offset by seeking; the block is dropped.
  bool seek(long offset) {
    pos_ = end_ = 0;
    consumed_ = static_cast<std::uint64_t>(offset);
    return seek_to(fd_, offset);
  }

  // Bytes of the file read so far, counted from its start.
  std::uint64_t position() const { return consumed_ - (end_ - pos_); }

 private:
  bool refill() {
    pos_ = 0;
    end_ = 0;
    long n = read_some(fd_, block_, sizeof block_);
    if (n < 0) {
      failed_ = true;
      return false;
    }
    end_ = static_cast<std::size_t>(n);
    consumed_ += end_;
    return end_ > 0;
  }

  int fd_;
  std::uint64_t consumed_ = 0;
  std::uint8_t block_[1 << 16];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool failed_ = false;
};

void print_comment_block(const Options& options) {
  out_printf(TXT_COMMENT, program_name, program_version, program_name,
             options.hidden ? "-dx" : "-d", options.bntfile, SECTION_ATTRIBUTE, SECTION_CONVERSION);
}

void print_attribute_section(const TableHeader& header) {
  out_printf("%s\n", SECTION_ATTRIBUTE);
  for (int b = 0; b < 256; ++b) {
    std::uint8_t attr = header.char_attr_table[b];
    if (attr == 0) continue;
    char* q = append_escaped(line_buffer, static_cast<unsigned char>(b));
    *q++ = ' ';
    *q++ = '=';
    *q++ = ' ';
    q = append_char_attr_letters(q, attr);
    out_line(line_buffer, static_cast<std::size_t>(q - line_buffer));
  }
}

void print_entry(const std::uint8_t* rec, const RecordFields& f) {
  char* q = append_roma(line_buffer, rec + 1, f.roma_length);
  if (f.conv_attr != 0) {
    *q++ = ' ';
    *q++ = '/';
    q = append_conv_attr_letters(q, f.conv_attr);
  }
  *q++ = ' ';
  *q++ = '=';
  std::size_t pos = f.roma_length + 5;
  for (unsigned i = 0; i < f.candidate_count; ++i) {
    std::size_t k = rec[pos];
    *q++ = ' ';
    q = append_candidate(q, rec + pos + 1, k);
    pos += k + 2;
  }
  out_line(line_buffer, static_cast<std::size_t>(q - line_buffer));
}

// How the conversion section ended: at a count word 0xFFFF or a lost output
// (Done), at the end of the file, or at a fault.
enum class Section { Done, EndOfFile, Corrupt, ReadFailed };

// Moves to table_offset. Forward offsets are read past rather than sought,
// so that a pipe can be dumped too; an offset past the end leaves the file at
// its end, and the section is empty.
Section go_to_table(TableReader& reader, std::uint16_t table_offset) {
  if (table_offset < TABLE_HEADER_SIZE)
    return reader.seek(table_offset) ? Section::Done : Section::ReadFailed;
  if (reader.read_exact(nullptr, table_offset - TABLE_HEADER_SIZE) == Read::Failed) return Section::ReadFailed;
  return Section::Done;
}

Section print_conversion_section(TableReader& reader, bool hidden) {
  for (;;) {
    std::uint8_t word[2];
    Read got = reader.read_exact(word, 2);
    // A file that ends here, even with one byte left, ends the section.
    if (got == Read::Failed) return Section::ReadFailed;
    if (got == Read::Short) return Section::EndOfFile;
    std::uint16_t count_word = read_le16(word);
    if (count_word == 0xFFFF) return Section::Done;
    auto group_entry_count = static_cast<std::int16_t>(count_word);
    for (int i = 0; i < group_entry_count; ++i) {
      got = reader.read_exact(word, 2);
      if (got != Read::Ok) return got == Read::Failed ? Section::ReadFailed : Section::Corrupt;
      std::size_t entry_length = read_le16(word);
      if (entry_length < 7) return Section::Corrupt;
      std::size_t size = entry_length - 2;
      const std::uint8_t* record = reader.view(size, record_buffer);
      if (record == nullptr) return reader.failed() ? Section::ReadFailed : Section::Corrupt;
      RecordFields fields;
      if (!check_record(record, size, fields)) return Section::Corrupt;
      if (!hidden && (fields.conv_attr & CONV_ATTR_H)) continue;
      print_entry(record, fields);
    }
    if (out_write_failed()) return Section::Done;  // main reports the lost output
  }
}

int dump(const Options& options) {
  const char* bntfile = options.bntfile;
  int fd = open_for_reading(bntfile);
  if (fd < 0) {
    out_printf(TXT_ERR_OPEN, bntfile);
    return 1;
  }
  // The reader holds a 64 KiB block: on the heap, not the stack.
  auto reader = std::make_unique<TableReader>(fd);

  std::uint8_t header_bytes[TABLE_HEADER_SIZE];
  Read got = reader->read_exact(header_bytes, sizeof header_bytes);
  if (got != Read::Ok) {
    // A directory opens but cannot be read; a short file is no table at all.
    if (got == Read::Failed)
      out_printf(TXT_ERR_OPEN, bntfile);
    else
      out_text(TXT_ERR_CORRUPT);
    close_file(fd);
    return 1;
  }
  TableHeader header = header_from_bytes(header_bytes);
  if (std::memcmp(header.magic, TABLE_MAGIC, TABLE_MAGIC_SIZE) != 0) {
    out_text(TXT_ERR_VERSION);
    close_file(fd);
    return 1;
  }

  print_comment_block(options);
  print_attribute_section(header);
  out_printf("\n%s\n", SECTION_CONVERSION);

  Section result = go_to_table(*reader, header.table_offset);
  if (result == Section::Done) result = print_conversion_section(*reader, options.hidden);
  std::uint64_t end = reader->position();
  close_file(fd);
  switch (result) {
    case Section::EndOfFile: {
      // A table cut at a group boundary (a download that stopped) dumps as
      // a shorter table; only the header's table size shows the cut.
      std::uint64_t present = end > header.table_offset ? end - header.table_offset : 0;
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
