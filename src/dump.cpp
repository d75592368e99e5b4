// dump.cpp - reads the binary table strictly forward: the header, then group
// by group, one record at a time. Each record is checked in full before any
// of it is printed, so a corrupt file never yields half a line.
#include "dump.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "command_line.h"
#include "format.h"
#include "messages.h"
#include "output.h"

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
  explicit TableReader(std::FILE* file) : file_(file) {}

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
    return std::fseek(file_, offset, SEEK_SET) == 0;
  }

 private:
  bool refill() {
    pos_ = 0;
    end_ = std::fread(block_, 1, sizeof block_, file_);
    if (end_ == 0 && std::ferror(file_)) failed_ = true;
    return end_ > 0;
  }

  std::FILE* file_;
  std::uint8_t block_[1 << 16];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool failed_ = false;
};

void print_comment_block(const char* bntfile) {
  out_text(TXT_COMMENT_1);
  out_text(TXT_COMMENT_2);
  out_printf(TXT_COMMENT_3, program_name, program_version);
  out_printf(TXT_COMMENT_4, program_name, (run_options & OPT_HIDDEN) ? "-dx" : "-d", bntfile);
  out_text(TXT_COMMENT_5);
  out_printf(TXT_COMMENT_6, SECTION_ATTRIBUTE);
  out_text(TXT_COMMENT_7);
  out_text(TXT_COMMENT_8);
  out_text(TXT_COMMENT_9);
  out_text(TXT_COMMENT_10);
  out_text(TXT_COMMENT_11);
  out_text(TXT_COMMENT_12);
  out_text(TXT_COMMENT_13);
  out_text(TXT_COMMENT_14);
  out_printf(TXT_COMMENT_15, SECTION_CONVERSION);
  out_text(TXT_COMMENT_16);
  out_text(TXT_COMMENT_17);
  out_text(TXT_COMMENT_18);
  out_text(TXT_COMMENT_19);
  out_text(TXT_COMMENT_20);
  out_text(TXT_COMMENT_21);
  out_text(TXT_COMMENT_22);
  out_text(TXT_COMMENT_23);
  out_text(TXT_COMMENT_24);
  out_text(TXT_COMMENT_25);
  out_text(TXT_COMMENT_26);
  out_text(TXT_COMMENT_27);
  out_text(TXT_COMMENT_28);
  out_text(TXT_COMMENT_29);
  out_text("\n");
}

// What the writer does with each byte value, looked up once per byte: a large
// dump spends most of its time here.
constexpr std::uint8_t BYTE_PLAIN = 0;
constexpr std::uint8_t BYTE_ESCAPED = 1;
constexpr std::uint8_t BYTE_LEAD = 2;
struct ByteClasses {
  std::uint8_t of[256];
};
constexpr ByteClasses make_byte_classes() {
  ByteClasses t{};
  for (int c = 0; c < 256; ++c) {
    auto b = static_cast<unsigned char>(c);
    t.of[c] = is_escaped_byte(b) ? BYTE_ESCAPED : is_lead_byte(b) ? BYTE_LEAD : BYTE_PLAIN;
  }
  return t;
}
constexpr ByteClasses byte_classes = make_byte_classes();

// The append functions write at q and return the new end.
char* append_escaped(char* q, unsigned char c) {
  if (byte_classes.of[c] == BYTE_ESCAPED) *q++ = '\\';
  *q++ = static_cast<char>(c);
  return q;
}

char* append_text(char* q, const char* text) {
  while (*text != '\0') *q++ = *text++;
  return q;
}

char* append_letters(char* q, std::uint8_t attr, const AttributeLetter* letters,
                     std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (attr & letters[i].bit) *q++ = letters[i].letter;
  return q;
}

// A line feed inside the table's strings is rare but possible; the output
// layer then makes it CR LF like any other.
void write_line(const char* begin, const char* end) {
  auto size = static_cast<std::size_t>(end - begin);
  if (std::memchr(begin, '\n', size) == nullptr) {
    out_line(begin, size);
  } else {
    out_write(begin, size);
    out_write("\n", 1);
  }
}

void print_attribute_section() {
  out_text(SECTION_ATTRIBUTE);
  out_text("\n");
  for (int b = 0; b < 256; ++b) {
    std::uint8_t attr = table_header.char_attr_table[b];
    if (attr == 0) continue;
    char* q = append_escaped(line_buffer, static_cast<unsigned char>(b));
    q = append_text(q, " = ");
    q = append_letters(q, attr, CHAR_ATTR_LETTERS, std::size(CHAR_ATTR_LETTERS));
    write_line(line_buffer, q);
  }
}

// The fixed fields of a record, once it is known to be sound.
struct Record {
  std::size_t roma_length;
  std::uint8_t conv_attr;
  unsigned candidate_count;
};

// A record of size bytes is sound when its fixed fields fit and every
// candidate (length byte, bytes, terminator) lies inside it. Slack bytes after
// the last candidate are allowed.
bool check_record(const std::uint8_t* rec, std::size_t size, Record& out) {
  std::size_t r = rec[0];
  if (size < r + 5) return false;
  out.roma_length = r;
  out.conv_attr = rec[r + 2];
  out.candidate_count = read_le16(rec + r + 3);
  std::size_t pos = r + 5;
  for (unsigned i = 0; i < out.candidate_count; ++i) {
    if (pos + 1 > size) return false;
    std::size_t k = rec[pos];
    if (pos + 1 + k + 1 > size) return false;
    pos += k + 2;
  }
  return true;
}

// Candidates keep their two-byte characters whole, so that a second byte 0x5C
// (ソ, 表) reads back as part of its character. A lead byte that ends its
// candidate gets a backslash, or the reader would pair it with the blank after.
char* append_candidate(char* q, const std::uint8_t* cand, std::size_t k) {
  for (std::size_t i = 0; i < k; ++i) {
    unsigned char c = cand[i];
    switch (byte_classes.of[c]) {
      case BYTE_PLAIN:
        *q++ = static_cast<char>(c);
        break;
      case BYTE_ESCAPED:
        *q++ = '\\';
        *q++ = static_cast<char>(c);
        break;
      default:  // BYTE_LEAD
        if (i + 1 < k) {
          *q++ = static_cast<char>(c);
          *q++ = static_cast<char>(cand[++i]);
        } else {
          *q++ = '\\';
          *q++ = static_cast<char>(c);
        }
    }
  }
  return q;
}

void print_entry(const std::uint8_t* rec, const Record& f) {
  char* q = line_buffer;
  for (std::size_t i = 0; i < f.roma_length; ++i) q = append_escaped(q, rec[1 + i]);
  if (f.conv_attr != 0) {
    q = append_text(q, " /");
    q = append_letters(q, f.conv_attr, CONV_ATTR_LETTERS, std::size(CONV_ATTR_LETTERS));
  }
  q = append_text(q, " =");
  std::size_t pos = f.roma_length + 5;
  for (unsigned i = 0; i < f.candidate_count; ++i) {
    std::size_t k = rec[pos];
    *q++ = ' ';
    q = append_candidate(q, rec + pos + 1, k);
    pos += k + 2;
  }
  write_line(line_buffer, q);
}

enum class Section { Done, Corrupt, ReadFailed };

// Moves to table_offset. Forward offsets are read past rather than sought,
// so that a pipe can be dumped too; an offset past the end leaves the file at
// its end, and the section is empty.
Section go_to_table(TableReader& reader, std::uint16_t table_offset) {
  if (table_offset < TABLE_HEADER_SIZE)
    return reader.seek(table_offset) ? Section::Done : Section::ReadFailed;
  if (reader.read_exact(nullptr, table_offset - TABLE_HEADER_SIZE) == Read::Failed) return Section::ReadFailed;
  return Section::Done;
}

Section print_conversion_section(TableReader& reader) {
  bool hidden = (run_options & OPT_HIDDEN) != 0;
  for (;;) {
    std::uint8_t word[2];
    Read got = reader.read_exact(word, 2);
    // A file that ends here, even with one byte left, ends the section.
    if (got == Read::Failed) return Section::ReadFailed;
    if (got == Read::Short) return Section::Done;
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
      Record fields;
      if (!check_record(record, size, fields)) return Section::Corrupt;
      if (!hidden && (fields.conv_attr & CONV_ATTR_H)) continue;
      print_entry(record, fields);
    }
    if (out_write_failed()) return Section::Done;  // main reports the lost output
  }
}

}  // namespace

int dump_table(const char* bntfile) {
  std::FILE* file = std::fopen(bntfile, "rb");
  if (file == nullptr) {
    out_printf(TXT_ERR_OPEN, bntfile);
    return 1;
  }
  // The reader holds a 64 KiB block: on the heap, not the stack.
  auto reader = std::make_unique<TableReader>(file);

  std::uint8_t header_bytes[TABLE_HEADER_SIZE];
  Read got = reader->read_exact(header_bytes, sizeof header_bytes);
  if (got != Read::Ok) {
    // A directory opens but cannot be read; a short file is no table at all.
    if (got == Read::Failed)
      out_printf(TXT_ERR_OPEN, bntfile);
    else
      out_text(TXT_ERR_CORRUPT);
    std::fclose(file);
    return 1;
  }
  table_header = header_from_bytes(header_bytes);
  if (std::memcmp(table_header.magic, TABLE_MAGIC, TABLE_MAGIC_SIZE) != 0) {
    out_text(TXT_ERR_VERSION);
    std::fclose(file);
    return 1;
  }

  print_comment_block(bntfile);
  print_attribute_section();
  out_text("\n");
  out_text(SECTION_CONVERSION);
  out_text("\n");

  Section result = go_to_table(*reader, table_header.table_offset);
  if (result == Section::Done) result = print_conversion_section(*reader);
  std::fclose(file);
  switch (result) {
    case Section::Done: return 0;
    case Section::Corrupt: out_text(TXT_ERR_CORRUPT); return 1;
    case Section::ReadFailed: out_printf(TXT_ERR_OPEN, bntfile); return 1;
  }
  return 1;
}
