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

std::vector<std::uint8_t> build_table_image(const Table& table) {
  std::vector<const ConvEntry*> sorted;
  sorted.reserve(table.entry_count());
  std::size_t table_bytes = EMPTY_TABLE_SIZE;
  for (const ConvEntry& e : table.entries()) {
    sorted.push_back(&e);
    // A bound: a group word, and each candidate of k bytes takes k + 2 where
    // the block holds k + 1 of it.
    table_bytes += 2 + ENTRY_FIXED_SIZE + e.roma.size() + 2 * e.candidates.size();
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const ConvEntry* a, const ConvEntry* b) { return compare_entries(a, b) < 0; });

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
  for (const ConvEntry* e : sorted) {
    auto first = static_cast<unsigned char>(e->roma[0]);
    if (first != current_first) {
      header.group_index[first] = static_cast<std::uint16_t>(q - base);
      group_count_at = q;
      write_le16(q, 0);
      q += 2;
      current_first = first;
    }
    q = encode_entry(q, e->roma.data(), e->roma.size(), e->conv_attr, e->candidates.data());
    write_le16(group_count_at, static_cast<std::uint16_t>(read_le16(group_count_at) + 1));
  }
  header.table_size = static_cast<std::uint16_t>(q - base);
  image.resize(TABLE_HEADER_SIZE + static_cast<std::size_t>(q - base));
  header_to_bytes(header, image.data());
  return image;
}
