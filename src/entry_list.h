// entry_list.h - the conversion entries that undump has accepted, in the order
// they were added, with an index for the duplicate test and the count of
// entries per first byte (which tells when an entry opens a new group).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ConvEntry {
  std::string roma;        // escapes removed, 1 to 255 bytes
  std::uint8_t conv_attr;  // CONV_ATTR_ bits
  // The candidate block: each candidate (1 to 255 bytes) followed by a NUL,
  // then one more NUL. An entry without candidates has a single NUL.
  std::string candidates;
};

extern std::vector<ConvEntry> entry_list;
// How many entries of the list begin with each byte value.
extern std::array<int, 256> first_byte_count;

inline std::size_t entry_count() { return entry_list.size(); }

// True when an entry with this roma string is in the list. Constant time, so
// that a long file of repeated lines stays linear.
bool has_entry(const std::string& roma);
// Appends entry (its roma string not yet in the list). May throw
// std::bad_alloc, leaving the list as it was.
void append_entry(ConvEntry entry);
// Takes the newest entry back off the list; nothing when the list is empty.
void drop_last_entry();
// Empties the list: the state at program start.
void clear_entry_list();
