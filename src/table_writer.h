// table_writer.h - the sorted layout of a Table as a binary table file.
#pragma once

#include <cstdint>
#include <vector>

class Table;
struct ConvEntry;

// Negative when a's roma string sorts first, positive when b's does, 0 only
// for equal strings: unsigned bytes, a string before every longer string that
// begins with it.
int compare_entries(const ConvEntry* a, const ConvEntry* b);

// The whole file: the 800 header bytes (the template with the table's
// character attributes, its group index and table size) and the conversion
// table, the entries sorted and grouped by first byte. The table itself is
// not changed. May throw std::bad_alloc.
std::vector<std::uint8_t> build_table_image(const Table& table);
