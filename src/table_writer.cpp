// table_writer.cpp - the conversion table: a leading empty group, then one
// group per first byte in ascending order, each a count word and its entries.
#include "table_writer.h"

#include <algorithm>
#include <cstring>

#include "format.h"
#include "table.h"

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

// The order of two roma strings whose first two bytes are the same: the rest
// of them as unsigned bytes, a string before every longer one that begins
// with it.
bool rest_less(const Table::EntryView& x, const Table::EntryView& y) {
  std::size_t n = std::min(x.roma_length, y.roma_length);
  for (std::size_t i = 2; i < n; ++i) {
    auto a = static_cast<unsigned char>(x.roma[i]);
    auto b = static_cast<unsigned char>(y.roma[i]);
    if (a != b) return a < b;
  }
  return x.roma_length < y.roma_length;
}

// Byte i of a roma string for a counting sort: 0 past its end, which sorts
// first, else the byte plus one.
inline std::size_t digit(const Table::EntryView& e, std::size_t i) {
  return i < e.roma_length ? static_cast<unsigned char>(e.roma[i]) + 1u : 0u;
}

// Places sorted by one byte of their roma strings, keeping the order of
// equal ones: a counting sort.
void sort_by_byte(const Table& table, const std::uint32_t* from, std::uint32_t* to, std::size_t n,
                  std::size_t byte) {
  std::size_t next[257] = {};
  for (std::size_t i = 0; i < n; ++i) ++next[digit(table.entry(from[i]), byte)];
  std::size_t at = 0;
  for (std::size_t& d : next) {
    std::size_t count = d;
    d = at;
    at += count;
  }
  for (std::size_t i = 0; i < n; ++i) to[next[digit(table.entry(from[i]), byte)]++] = from[i];
}

}  // namespace

std::vector<std::uint8_t> build_table_image(const Table& table) {
  const std::size_t entries = table.entry_count();
  std::size_t table_bytes = EMPTY_TABLE_SIZE;
  // The places of the entries in their order, and room for them sorted by
  // their second byte.
  std::vector<std::uint32_t> order(2 * entries);
  std::uint32_t* const sorted = order.data();
  std::uint32_t* const by_second = order.data() + entries;
  for (std::size_t i = 0; i < entries; ++i) {
    Table::EntryView e = table.entry(i);
    sorted[i] = static_cast<std::uint32_t>(i);
    // A bound: a group word, and each candidate of k bytes takes k + 2 where
    // the block holds k + 1 of it.
    table_bytes += 2 + ENTRY_FIXED_SIZE + e.roma_length + 2 * e.candidates_size;
  }
  // Sorted by the first two bytes of the roma strings with two counting
  // sorts, the second byte first (the first byte's groups are then in the
  // order of their second bytes); only the entries whose first two bytes
  // are the same are then compared.
  sort_by_byte(table, sorted, by_second, entries, 1);
  sort_by_byte(table, by_second, sorted, entries, 0);
  for (std::size_t begin = 0; begin < entries;) {
    Table::EntryView first = table.entry(sorted[begin]);
    std::size_t end = begin + 1;
    while (end < entries) {
      Table::EntryView e = table.entry(sorted[end]);
      if (digit(e, 0) != digit(first, 0) || digit(e, 1) != digit(first, 1)) break;
      ++end;
    }
    if (end - begin > 1)
      std::sort(sorted + begin, sorted + end, [&table](std::uint32_t a, std::uint32_t b) {
        return rest_less(table.entry(a), table.entry(b));
      });
    begin = end;
  }

  TableHeader header = header_template;
  std::memcpy(header.char_attr_table, table.char_attr_table, sizeof header.char_attr_table);
  std::vector<std::uint8_t> image(TABLE_HEADER_SIZE + table_bytes);
  std::uint8_t* const base = image.data() + TABLE_HEADER_SIZE;
  std::uint8_t* q = base;
  write_le16(q, 0);  // the leading empty group
  q += 2;
  // Slots of first bytes without entries keep the template's 0: the offset of
  // the leading empty group.
  int current_first = -1;
  std::uint8_t* group_count_at = nullptr;
  for (std::size_t i = 0; i < entries; ++i) {
    Table::EntryView e = table.entry(sorted[i]);
    auto first = static_cast<unsigned char>(e.roma_length > 0 ? e.roma[0] : 0);
    if (first != current_first) {
      header.group_index[first] = static_cast<std::uint16_t>(q - base);
      group_count_at = q;
      write_le16(q, 0);
      q += 2;
      current_first = first;
    }
    q = encode_entry(q, e.roma, e.roma_length, e.conv_attr, e.candidates);
    write_le16(group_count_at, static_cast<std::uint16_t>(read_le16(group_count_at) + 1));
  }
  header.table_size = static_cast<std::uint16_t>(q - base);
  image.resize(TABLE_HEADER_SIZE + static_cast<std::size_t>(q - base));
  header_to_bytes(header, image.data());
  return image;
}
