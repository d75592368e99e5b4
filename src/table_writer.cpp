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

// An entry in the sort: the 8 bytes of its roma string after the first one,
// as one number that orders as they do (zeros past the end), so that most
// comparisons are one; equal numbers compare the whole strings.
struct SortKey {
  std::uint64_t rest;
  std::uint32_t place;
};

// The order of two roma strings with the same first byte: the rest of them
// as unsigned bytes, a string before every longer one that begins with it.
bool rest_less(const Table::EntryView& x, const Table::EntryView& y) {
  std::size_t n = std::min(x.roma_length, y.roma_length);
  for (std::size_t i = 1; i < n; ++i) {
    auto a = static_cast<unsigned char>(x.roma[i]);
    auto b = static_cast<unsigned char>(y.roma[i]);
    if (a != b) return a < b;
  }
  return x.roma_length < y.roma_length;
}

}  // namespace

std::vector<std::uint8_t> build_table_image(const Table& table) {
  const std::size_t entries = table.entry_count();
  // Sorted group by group: the entries are counted by first byte, each put
  // in the place of its group, and each group sorted by the rest of the
  // strings (it may be in order already, as a text is often written).
  std::size_t count[256] = {};
  std::size_t table_bytes = EMPTY_TABLE_SIZE;
  for (std::size_t i = 0; i < entries; ++i) {
    Table::EntryView e = table.entry(i);
    ++count[static_cast<unsigned char>(e.roma[0])];
    // A bound: a group word, and each candidate of k bytes takes k + 2 where
    // the block holds k + 1 of it.
    table_bytes += 2 + ENTRY_FIXED_SIZE + e.roma_length + 2 * e.candidates_size;
  }
  std::size_t next[256];
  std::size_t at = 0;
  for (int b = 0; b < 256; ++b) {
    next[b] = at;
    at += count[b];
  }
  std::vector<SortKey> sorted(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    Table::EntryView e = table.entry(i);
    std::uint64_t rest = 0;
    for (std::size_t j = 1; j < 9; ++j) {
      rest <<= 8;
      if (j < e.roma_length) rest |= static_cast<unsigned char>(e.roma[j]);
    }
    sorted[next[static_cast<unsigned char>(e.roma[0])]++] = {rest, static_cast<std::uint32_t>(i)};
  }
  auto less = [&table](const SortKey& a, const SortKey& b) {
    if (a.rest != b.rest) return a.rest < b.rest;
    return rest_less(table.entry(a.place), table.entry(b.place));
  };
  for (std::size_t begin = 0, b = 0; b < 256; begin += count[b], ++b) {
    auto first = sorted.begin() + static_cast<std::ptrdiff_t>(begin);
    auto last = first + static_cast<std::ptrdiff_t>(count[b]);
    if (!std::is_sorted(first, last, less)) std::sort(first, last, less);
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
  for (const SortKey& key : sorted) {
    Table::EntryView e = table.entry(key.place);
    auto first = static_cast<unsigned char>(e.roma[0]);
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
