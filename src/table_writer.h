// table_writer.h - sorting the entry list and laying out the binary table.
#pragma once

#include <cstdint>
#include <vector>

#include "entry_list.h"

// Negative when a's roma string sorts first, positive when b's does, 0 only
// for equal strings: unsigned bytes, a string before every longer string that
// begins with it.
int compare_entries(const ConvEntry* a, const ConvEntry* b);

// Lays out the whole file in memory: sorts the entries, sets table_header's
// group_index and table_size, and fills image with the 800 header bytes and
// the conversion table. The list itself is not changed.
void build_table_image(std::vector<std::uint8_t>& image);

// Writes the header and the conversion table to fd with two writes. Returns 0
// when both were written in full, -1 when a write failed or fell short.
int write_table(int fd);
