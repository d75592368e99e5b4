// table.cpp - the entry list and its duplicate index stay in step: every
// change to one is made to the other in the same function.
#include "table.h"

#include <cstring>

Table::Table() {
  std::memcpy(char_attr_table, header_template.char_attr_table, sizeof char_attr_table);
}

bool Table::has_entry(const std::string& roma) const { return roma_index_.count(roma) != 0; }

void Table::append_entry(ConvEntry entry) {
  // Room first and the index next: either may throw, and neither has changed
  // the list then. The room doubles: a reserve of one more entry would move
  // the whole list on every append. With room, push_back cannot throw.
  if (entries_.size() == entries_.capacity())
    entries_.reserve(entries_.capacity() < 16 ? 16 : 2 * entries_.capacity());
  roma_index_.insert(entry.roma);
  entries_.push_back(std::move(entry));
  ++first_byte_count_[static_cast<unsigned char>(entries_.back().roma[0])];
}

void Table::drop_last_entry() {
  if (entries_.empty()) return;
  const ConvEntry& last = entries_.back();
  --first_byte_count_[static_cast<unsigned char>(last.roma[0])];
  roma_index_.erase(last.roma);
  entries_.pop_back();
}
