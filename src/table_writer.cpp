// table_writer.cpp - the conversion table: a leading empty group, then one
// group per first byte in ascending order, each a count word and its entries.
#include "table_writer.h"

#include <algorithm>
#include <cstring>

#include "format.h"
#include "platform.h"

int compare_entries(const ConvEntry* a, const ConvEntry* b) {
  // std::string compares as char, which may be signed: compare as bytes.
  const std::string& x = a->roma;
  const std::string& y = b->roma;
  std::size_t n = std::min(x.size(), y.size());
  int c = n == 0 ? 0 : std::memcmp(x.data(), y.data(), n);
  if (c != 0) return c;
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
  write_le16(&out[at], static_cast<std::uint16_t>(value));
}

void append16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void append_string(std::vector<std::uint8_t>& out, const char* s, std::size_t length) {
  out.push_back(static_cast<std::uint8_t>(length));
  out.insert(out.end(), s, s + length);
  out.push_back(0);
}

// Lays out the conversion table; offsets count from its first byte.
void lay_out(std::vector<std::uint8_t>& table) {
  std::vector<const ConvEntry*> sorted;
  sorted.reserve(entry_list.size());
  for (const ConvEntry& e : entry_list) sorted.push_back(&e);
  std::sort(sorted.begin(), sorted.end(),
            [](const ConvEntry* a, const ConvEntry* b) { return compare_entries(a, b) < 0; });

  // Slots of first bytes without entries point at the leading empty group.
  std::fill(std::begin(table_header.group_index), std::end(table_header.group_index), 0);
  append16(table, 0);  // the leading empty group
  int current_first = -1;
  std::size_t group_count_at = 0;
  for (const ConvEntry* e : sorted) {
    auto first = static_cast<unsigned char>(e->roma[0]);
    if (first != current_first) {
      table_header.group_index[first] = static_cast<std::uint16_t>(table.size());
      group_count_at = table.size();
      append16(table, 0);
      current_first = first;
    }
    std::size_t start = table.size();
    append16(table, 0);  // entry_length, known once the candidates are in
    append_string(table, e->roma.data(), e->roma.size());
    table.push_back(e->conv_attr);
    std::size_t count_at = table.size();
    append16(table, 0);
    std::size_t candidates = 0;
    for (const char* c = e->candidates.data(); *c != '\0'; c += std::strlen(c) + 1) {
      append_string(table, c, std::strlen(c));
      ++candidates;
    }
    put16(table, count_at, candidates);
    put16(table, start, table.size() - start);
    put16(table, group_count_at, read_le16(&table[group_count_at]) + 1u);
  }
  table_header.table_size = static_cast<std::uint16_t>(table.size());
}

}  // namespace

void build_table_image(std::vector<std::uint8_t>& image) {
  std::vector<std::uint8_t> table;
  lay_out(table);
  image.assign(TABLE_HEADER_SIZE, 0);
  header_to_bytes(table_header, image.data());
  image.insert(image.end(), table.begin(), table.end());
}

int write_table(int fd) {
  std::vector<std::uint8_t> image;
  build_table_image(image);
  if (!write_all(fd, image.data(), TABLE_HEADER_SIZE)) return -1;
  if (!write_all(fd, image.data() + TABLE_HEADER_SIZE, image.size() - TABLE_HEADER_SIZE)) return -1;
  return 0;
}
