// format.h - the binary table file: the 800-byte header and its built-in
// template, the attribute bits, and the layout of one entry record (encoded by
// the writer, checked by the dumper).
#pragma once

#include <cstddef>
#include <cstdint>

// Header ----------------------------------------------------------------------

constexpr std::size_t TABLE_HEADER_SIZE = 800;
constexpr std::size_t TABLE_MAGIC_SIZE = 16;
constexpr char TABLE_MAGIC[] = "KOV_RK  05000000";  // 16 bytes, no terminator on file
constexpr std::uint16_t TABLE_OFFSET_DEFAULT = 800;
// The conversion table may hold 32767 bytes, its leading empty group included.
constexpr int TABLE_SIZE_LIMIT = 32767;
// The conversion table of a table without entries: the leading empty group.
constexpr int EMPTY_TABLE_SIZE = 2;
// A roma string or candidate holds 1 to 255 bytes (a one-byte length field).
constexpr int STRING_LENGTH_LIMIT = 255;

// The header as the program holds it. It is never copied to or from a file by
// casting: header_from_bytes and header_to_bytes go field by field,
// little-endian, so the struct's layout does not matter.
struct TableHeader {
  char magic[TABLE_MAGIC_SIZE];
  std::uint16_t fixed_words[4];
  std::uint16_t table_offset;
  std::uint16_t table_size;
  std::uint8_t reserved[4];
  std::uint8_t char_attr_table[256];
  std::uint16_t group_index[256];
};

// The magic, the fixed words, table_offset 800, the default character
// attributes (T on the 21 consonants, B on b m p, M on m, N on n, both cases)
// and an empty group index.
extern const TableHeader header_template;

// Reads a header from its 800 file bytes; writes one as its 800 file bytes.
TableHeader header_from_bytes(const std::uint8_t* bytes);
void header_to_bytes(const TableHeader& header, std::uint8_t* bytes);

inline std::uint16_t read_le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline void write_le16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value & 0xFF);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

// Attribute bits ----------------------------------------------------------------

constexpr std::uint8_t CHAR_ATTR_T = 0x01;
constexpr std::uint8_t CHAR_ATTR_N = 0x02;
constexpr std::uint8_t CHAR_ATTR_M = 0x04;
constexpr std::uint8_t CHAR_ATTR_B = 0x08;

constexpr std::uint8_t CONV_ATTR_K = 0x01;
constexpr std::uint8_t CONV_ATTR_F = 0x02;
constexpr std::uint8_t CONV_ATTR_H = 0x08;
constexpr std::uint8_t CONV_ATTR_O = 0x10;
constexpr std::uint8_t CONV_ATTR_C = 0x20;

// Entry records -----------------------------------------------------------------
//
// An entry in the conversion table: entry_length (2 bytes, itself included),
// roma_length, the roma string, a NUL, conv_attr, candidate_count (2 bytes),
// then each candidate as its length byte, its bytes and a NUL. The record is
// the entry without its entry_length word.

// Bytes of an entry of a roma string of roma_length bytes and no candidates;
// each candidate of k bytes adds k + 2.
constexpr std::size_t ENTRY_FIXED_SIZE = 7;
constexpr std::size_t CANDIDATE_OVERHEAD = 2;

// Writes the entry (entry_length word included) at out and returns its end.
// candidates is a candidate block: each candidate followed by a NUL, then one
// more NUL. out must have room for entry_size(...) bytes.
// Inline: the writer encodes every entry of a table.
inline std::uint8_t* encode_entry(std::uint8_t* out, const char* roma, std::size_t roma_length,
                                  std::uint8_t conv_attr, const char* candidates) {
  std::uint8_t* start = out;
  out += 2;  // entry_length, known once the candidates are in
  *out++ = static_cast<std::uint8_t>(roma_length);
  for (std::size_t i = 0; i < roma_length; ++i) *out++ = static_cast<std::uint8_t>(roma[i]);
  *out++ = 0;
  *out++ = conv_attr;
  std::uint8_t* count_at = out;
  out += 2;
  unsigned count = 0;
  // Each candidate with its NUL, and its length before it: the bytes are
  // copied as they are scanned for the NUL (candidates are short).
  for (const char* c = candidates; *c != '\0'; ++c) {
    std::uint8_t* length_at = out++;
    std::size_t k = 0;
    while (c[k] != '\0') {
      out[k] = static_cast<std::uint8_t>(c[k]);
      ++k;
    }
    out[k] = 0;
    *length_at = static_cast<std::uint8_t>(k);
    out += k + 1;
    c += k;
    ++count;
  }
  write_le16(count_at, static_cast<std::uint16_t>(count));
  write_le16(start, static_cast<std::uint16_t>(out - start));
  return out;
}

// The fixed fields of a record that check_record found sound.
struct RecordFields {
  std::size_t roma_length;
  std::uint8_t conv_attr;
  unsigned candidate_count;
};

// A record of size bytes is sound when its fixed fields fit and every
// candidate (length byte, bytes, terminator) lies inside it. Slack bytes after
// the last candidate are allowed. The roma string is at record + 1, the first
// candidate's length byte at record + roma_length + 5.
// Inline: the dumper checks every one of millions of records.
inline bool check_record(const std::uint8_t* rec, std::size_t size, RecordFields& out) {
  if (size < 1) return false;
  std::size_t r = rec[0];
  if (size < r + 5) return false;
  out.roma_length = r;
  out.conv_attr = rec[r + 2];
  out.candidate_count = read_le16(rec + r + 3);
  std::size_t pos = r + 5;
  for (unsigned i = 0; i < out.candidate_count; ++i) {
    // pos < size here and rec[pos] < 256, so neither sum overflows.
    if (pos >= size) return false;
    pos += std::size_t{rec[pos]} + 2;
    if (pos > size) return false;
  }
  return true;
}
