// table_bytes.h - binary table files written and read by hand, independently
// of the program's writer and dumper: the one builder and the one decoder of
// the tests and fuzz targets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One entry as the file holds it.
struct TableEntry {
  std::string roma;
  int conv_attr = 0;
  std::vector<std::string> candidates;
};

// Building ---------------------------------------------------------------------

// The 256 character attributes of a new table: T for the 21 consonants in
// both cases, B also for b, m and p, M also for m, N also for n.
std::array<int, 256> default_char_attr();

// An 800-byte header. char_attr: the 256 bytes at 32 (all zeros when empty);
// group_area: the 512 bytes at 288 (zeros when empty).
std::string table_header_bytes(std::uint16_t table_offset, const std::string& char_attr = "",
                               const std::string& magic = "KOV_RK  05000000",
                               const std::string& group_area = "",
                               std::uint16_t table_size = 0);
// One entry: entry_length, roma, terminator, attribute, candidate count, the
// candidates, then slack bytes 0xEE that the record holds past them. Throws
// std::length_error for a string over 255 bytes or an entry over 65535.
std::string entry_bytes(const std::string& roma, int conv_attr,
                        const std::vector<std::string>& candidates, std::size_t slack = 0);
// A group's count word.
std::string group_bytes(int count);
std::string le16(unsigned value);

// A whole well-formed file: entries sorted and grouped, group index and
// table size set, as a writer must lay them out.
std::string build_table(const std::vector<TableEntry>& entries,
                        const std::array<int, 256>& char_attr = default_char_attr());

// Reading ---------------------------------------------------------------------

struct DecodedTable {
  std::string error;  // empty when the file is sound
  int table_size = 0;
  std::array<int, 256> char_attr{};
  std::array<int, 256> group_index{};
  std::vector<TableEntry> entries;  // in file order
  int groups = 0;
};

// Checks everything a written table must be: magic, the fixed words,
// table_offset 800, zero reserved bytes, size 800 + table_size, table_size at
// most 32767, the leading empty group, groups in ascending first-byte order
// each pointed at by its group index slot (and no other slot set), entries
// sorted without repeats, entry_length equal to its fields, strings 1 to 255
// bytes with their NULs.
DecodedTable decode_table(const std::string& file);

// "roma [6b 61] attr 1 candidates [82 a9]", for failure messages.
std::string describe(const TableEntry& entry);
bool operator==(const TableEntry& a, const TableEntry& b);

// Candidate blocks ----------------------------------------------------------------
// An entry of the program's Table holds its candidates as one block: each
// candidate and a NUL, then one more NUL.

std::string candidate_block(const std::vector<std::string>& candidates);
// The candidates of a block, for comparisons and failure messages.
std::vector<std::string> block_candidates(const std::string& block);
