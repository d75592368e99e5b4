// format.h - the two forms of a conversion table: the 800-byte header of the
// binary table file and its built-in template, the attribute bits and their
// letters, and the byte classes of the Shift-JIS text form.
#pragma once

#include <cstddef>
#include <cstdint>

// Binary table file ---------------------------------------------------------

constexpr std::size_t TABLE_HEADER_SIZE = 800;
constexpr std::size_t TABLE_MAGIC_SIZE = 16;
constexpr char TABLE_MAGIC[] = "KOV_RK  05000000";  // 16 bytes, no terminator on file
constexpr std::uint16_t TABLE_OFFSET_DEFAULT = 800;
// The conversion table may hold 32767 bytes, its leading empty group included.
constexpr int TABLE_SIZE_LIMIT = 32767;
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

extern const TableHeader header_template;
// The one header both modes fill; header_template at program start.
extern TableHeader table_header;
void reset_table_header();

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

// Attributes ----------------------------------------------------------------

constexpr std::uint8_t CHAR_ATTR_T = 0x01;
constexpr std::uint8_t CHAR_ATTR_N = 0x02;
constexpr std::uint8_t CHAR_ATTR_M = 0x04;
constexpr std::uint8_t CHAR_ATTR_B = 0x08;

constexpr std::uint8_t CONV_ATTR_K = 0x01;
constexpr std::uint8_t CONV_ATTR_F = 0x02;
constexpr std::uint8_t CONV_ATTR_H = 0x08;
constexpr std::uint8_t CONV_ATTR_O = 0x10;
constexpr std::uint8_t CONV_ATTR_C = 0x20;

struct AttributeLetter {
  char letter;
  std::uint8_t bit;
};
// In the order the writer prints them.
constexpr AttributeLetter CHAR_ATTR_LETTERS[] = {
    {'B', CHAR_ATTR_B}, {'M', CHAR_ATTR_M}, {'N', CHAR_ATTR_N}, {'T', CHAR_ATTR_T}};
constexpr AttributeLetter CONV_ATTR_LETTERS[] = {
    {'K', CONV_ATTR_K}, {'F', CONV_ATTR_F}, {'H', CONV_ATTR_H}, {'O', CONV_ATTR_O},
    {'C', CONV_ATTR_C}};

// Text form -----------------------------------------------------------------

constexpr char SECTION_ATTRIBUTE[] = "[Attribute]";
constexpr char SECTION_CONVERSION[] = "[Conversion]";

// The first byte of a two-byte Shift-JIS character.
constexpr bool is_lead_byte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
// Space and tab only.
constexpr bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
// What ends a token: 0x09 to 0x0D and the space; nothing from 0x80 up.
constexpr bool is_white_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
// The writer puts a backslash before these four.
constexpr bool is_escaped_byte(unsigned char c) {
  return c == ' ' || c == '\t' || c == ';' || c == '\\';
}
