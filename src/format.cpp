// format.cpp - the header template, the header's byte layout, and entry
// records.
#include "format.h"

#include <cstring>

namespace {

// 0x01 for the 21 consonants in both cases; b, m and p also 0x08, m also
// 0x04, n also 0x02. Vowels and everything else stay 0.
TableHeader make_template() {
  // Value-initialised, so reserved, group_index and the attributes of characters outside the loop
  // below are zero without being set.
  TableHeader h{};
  // TABLE_MAGIC is a 17-byte array with its NUL; only 16 bytes are copied, so h.magic is not a
  // terminated string.
  std::memcpy(h.magic, TABLE_MAGIC, TABLE_MAGIC_SIZE);
  h.fixed_words[0] = 0x0020;
  h.fixed_words[1] = 0x0020;
  h.fixed_words[2] = 0x0120;
  h.fixed_words[3] = 0x0200;
  h.table_offset = TABLE_OFFSET_DEFAULT;
  h.table_size = 0;
  for (const char* p = "bcdfghjklmnpqrstvwxyz"; *p; ++p) {
    // The bits add up: m ends as 0x01 | 0x08 | 0x04 = 0x0D, n as 0x03, b and p as 0x09.
    std::uint8_t attr = CHAR_ATTR_T;
    if (*p == 'b' || *p == 'm' || *p == 'p') attr |= CHAR_ATTR_B;
    if (*p == 'm') attr |= CHAR_ATTR_M;
    if (*p == 'n') attr |= CHAR_ATTR_N;
    h.char_attr_table[static_cast<unsigned char>(*p)] = attr;
    h.char_attr_table[static_cast<unsigned char>(*p - 'a' + 'A')] = attr;
  }
  return h;
}

// Offsets of the fields in the file.
constexpr std::size_t OFF_FIXED_WORDS = 16;
constexpr std::size_t OFF_TABLE_OFFSET = 24;
constexpr std::size_t OFF_TABLE_SIZE = 26;
constexpr std::size_t OFF_RESERVED = 28;
constexpr std::size_t OFF_CHAR_ATTR = 32;
// The 256 two-byte words from here end at 288 + 512 = 800, which is TABLE_HEADER_SIZE.
constexpr std::size_t OFF_GROUP_INDEX = 288;

}  // namespace

// make_template is not constexpr, so this may be filled only at program start: initialisers of
// static objects in other source files must not read it.
const TableHeader header_template = make_template();

// Needs 800 readable bytes. Nothing is validated: magic, offset and size come back as found, for
// the caller to judge.
TableHeader header_from_bytes(const std::uint8_t* bytes) {
  TableHeader h{};
  std::memcpy(h.magic, bytes, TABLE_MAGIC_SIZE);
  for (std::size_t i = 0; i < 4; ++i) h.fixed_words[i] = read_le16(bytes + OFF_FIXED_WORDS + 2 * i);
  h.table_offset = read_le16(bytes + OFF_TABLE_OFFSET);
  h.table_size = read_le16(bytes + OFF_TABLE_SIZE);
  std::memcpy(h.reserved, bytes + OFF_RESERVED, sizeof h.reserved);
  std::memcpy(h.char_attr_table, bytes + OFF_CHAR_ATTR, sizeof h.char_attr_table);
  for (std::size_t i = 0; i < 256; ++i) h.group_index[i] = read_le16(bytes + OFF_GROUP_INDEX + 2 * i);
  return h;
}

// The fields cover all 800 bytes without a gap, so the destination needs no clearing first.
void header_to_bytes(const TableHeader& h, std::uint8_t* bytes) {
  std::memcpy(bytes, h.magic, TABLE_MAGIC_SIZE);
  for (std::size_t i = 0; i < 4; ++i) write_le16(bytes + OFF_FIXED_WORDS + 2 * i, h.fixed_words[i]);
  write_le16(bytes + OFF_TABLE_OFFSET, h.table_offset);
  write_le16(bytes + OFF_TABLE_SIZE, h.table_size);
  std::memcpy(bytes + OFF_RESERVED, h.reserved, sizeof h.reserved);
  std::memcpy(bytes + OFF_CHAR_ATTR, h.char_attr_table, sizeof h.char_attr_table);
  for (std::size_t i = 0; i < 256; ++i) write_le16(bytes + OFF_GROUP_INDEX + 2 * i, h.group_index[i]);
}
