// entry_list.cpp - the list and its duplicate index stay in step: every change
// to one is made to the other in the same function.
#include "entry_list.h"

#include <unordered_set>

std::vector<ConvEntry> entry_list;
std::array<int, 256> first_byte_count{};

namespace {
std::unordered_set<std::string> roma_index;
}

bool has_entry(const std::string& roma) { return roma_index.count(roma) != 0; }

void append_entry(ConvEntry entry) {
  // Room first and the index next: either may throw, and neither has changed
  // the list then. The room doubles: a reserve of one more entry would move
  // the whole list on every append. With room, push_back cannot throw.
  if (entry_list.size() == entry_list.capacity())
    entry_list.reserve(entry_list.capacity() < 16 ? 16 : 2 * entry_list.capacity());
  roma_index.insert(entry.roma);
  entry_list.push_back(std::move(entry));
  ++first_byte_count[static_cast<unsigned char>(entry_list.back().roma[0])];
}

void drop_last_entry() {
  if (entry_list.empty()) return;
  const ConvEntry& last = entry_list.back();
  --first_byte_count[static_cast<unsigned char>(last.roma[0])];
  roma_index.erase(last.roma);
  entry_list.pop_back();
}

void clear_entry_list() {
  entry_list.clear();
  entry_list.shrink_to_fit();
  roma_index.clear();
  first_byte_count.fill(0);
}
