// table.h - the table that an undump builds: the character attribute table,
// the conversion entries in the order they were accepted (with an index for
// the duplicate test and the count of entries per first byte, which tells
// when an entry opens a new group), and the running size and counts. The
// line parsers fill it and the writer reads it; nothing else holds state, so
// two tables can live side by side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format.h"

struct ConvEntry {
  std::string roma;        // escapes removed, 1 to 255 bytes
  std::uint8_t conv_attr;  // CONV_ATTR_ bits
  // The candidate block: each candidate (1 to 255 bytes) followed by a NUL,
  // then one more NUL. An entry without candidates has a single NUL.
  std::string candidates;
};

class Table {
 public:
  // The default character attributes, no entries, the size of an empty table.
  Table();

  std::uint8_t char_attr_table[256];
  // Set by the first [Attribute] header, which clears char_attr_table.
  bool attributes_cleared = false;
  // Attribute lines accepted.
  int attribute_count = 0;
  // Bytes of the conversion table so far, its leading empty group included.
  int size = EMPTY_TABLE_SIZE;

  const std::vector<ConvEntry>& entries() const { return entries_; }
  std::size_t entry_count() const { return entries_.size(); }
  // How many entries begin with this byte value.
  int first_byte_count(unsigned char first) const { return first_byte_count_[first]; }

  // True when an entry with this roma string is in the table. Constant time,
  // so that a long file of repeated lines stays linear.
  bool has_entry(const std::string& roma) const { return has_entry(roma.data(), roma.size()); }
  bool has_entry(const char* roma, std::size_t length) const;
  // Appends entry (its roma string not yet in the table). May throw
  // std::bad_alloc, leaving the table as it was.
  void append_entry(ConvEntry entry);
  // The same from the bytes of the roma string and the candidate block,
  // made where the entry is kept rather than moved there.
  void append_entry(const char* roma, std::size_t roma_length, std::uint8_t conv_attr,
                    const char* candidates, std::size_t candidates_size);
  // Takes the newest entry back off the list; nothing when the list is empty.
  void drop_last_entry();

 private:
  // The duplicate index: open addressing with linear probing, a power of two
  // of slots, at most half of them used. A slot is a tag of a roma string
  // (its length and first 3 bytes, which are the whole of most; 0 for an
  // empty slot) and the place of its entry in entries_. The tags are an
  // array of their own, the only one a lookup of a short string reads.
  std::size_t find_slot(const char* roma, std::size_t length) const;
  void grow_index();
  void fill_slot(std::size_t slot, std::size_t place);
  // Room for one more entry in the list and its index; the slot for roma.
  std::size_t make_room(const char* roma, std::size_t length);

  std::vector<ConvEntry> entries_;
  std::vector<std::uint32_t> tags_;
  std::vector<std::uint32_t> places_;
  std::array<int, 256> first_byte_count_{};
};
