// table.cpp - the entry list and its duplicate index stay in step: every
// change to one is made to the other in the same function.
#include "table.h"

#include <cstring>

namespace {

// A table within its size limit holds at most this many entries (8 bytes
// each at the least): room for them at once, so that the list is never
// moved, nor its memory touched twice, on the way.
constexpr std::size_t FIRST_ROOM = TABLE_SIZE_LIMIT / (ENTRY_FIXED_SIZE + 1) + 2;
// Enough for a table at its size limit of entries of common sizes (3072
// entries), so that its index is made once.
constexpr std::size_t FIRST_SLOTS = 4096;

// Roma strings are short: a call of memcmp would cost more than the loop.
inline bool same_bytes(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// A string's length (up to 255) and its first 3 bytes: the whole of most
// roma strings.
inline std::uint32_t tag_of(const char* s, std::size_t length) {
  auto b = [s](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])); };
  std::uint32_t tag = static_cast<std::uint32_t>(length < 255 ? length : 255) << 24;
  if (length >= 3) return tag | b(0) | b(1) << 8 | b(2) << 16;
  if (length == 2) return tag | b(0) | b(1) << 8;
  return length == 1 ? tag | b(0) : tag;
}

// The tag mixed, and the bytes after its 3 by FNV-1a.
inline std::size_t hash_of(const char* s, std::size_t length, std::uint32_t tag) {
  std::uint64_t h = tag * 0x9E3779B97F4A7C15ULL;
  for (std::size_t i = 3; i < length; ++i) {
    h ^= static_cast<unsigned char>(s[i]);
    h *= 1099511628211ULL;
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

Table::Table() {
  std::memcpy(char_attr_table, header_template.char_attr_table, sizeof char_attr_table);
}

// The slot that holds this roma string, or the empty slot where it would go.
inline std::size_t Table::find_slot(const char* roma, std::size_t length) const {
  const std::uint32_t tag = tag_of(roma, length);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash_of(roma, length, tag) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.place == 0) return i;
    if (slot.tag != tag) continue;
    if (length <= 3 || same_bytes(entries_[slot.place - 1].roma.data(), roma, length)) return i;
  }
}

void Table::fill_slot(Slot& slot, std::size_t place) const {
  const std::string& roma = entries_[place].roma;
  slot.place = static_cast<std::uint32_t>(place + 1);
  slot.tag = tag_of(roma.data(), roma.size());
}

bool Table::has_entry(const char* roma, std::size_t length) const {
  if (slots_.empty()) return false;
  return slots_[find_slot(roma, length)].place != 0;
}

void Table::grow_index() {
  std::vector<Slot> bigger(slots_.empty() ? FIRST_SLOTS : 2 * slots_.size(), Slot{});
  slots_.swap(bigger);
  for (std::size_t place = 0; place < entries_.size(); ++place) {
    const std::string& roma = entries_[place].roma;
    fill_slot(slots_[find_slot(roma.data(), roma.size())], place);
  }
}

std::size_t Table::make_room(const char* roma, std::size_t length) {
  // Room first and the index next: either may throw, and neither has changed
  // the list then. Past the first room, the room doubles: a reserve of one
  // more entry would move the whole list on every append. With room,
  // push_back cannot throw.
  if (entries_.size() == entries_.capacity())
    entries_.reserve(entries_.capacity() < FIRST_ROOM ? FIRST_ROOM : 2 * entries_.capacity());
  if (4 * (entries_.size() + 1) > 3 * slots_.size()) grow_index();
  return find_slot(roma, length);
}

void Table::append_entry(ConvEntry entry) {
  std::size_t i = make_room(entry.roma.data(), entry.roma.size());
  entries_.push_back(std::move(entry));
  fill_slot(slots_[i], entries_.size() - 1);
  ++first_byte_count_[static_cast<unsigned char>(entries_.back().roma[0])];
}

void Table::append_entry(const char* roma, std::size_t roma_length, std::uint8_t conv_attr,
                         const char* candidates, std::size_t candidates_size) {
  std::size_t i = make_room(roma, roma_length);
  entries_.emplace_back();
  ConvEntry& entry = entries_.back();
  try {
    entry.roma.assign(roma, roma_length);
    entry.candidates.assign(candidates, candidates_size);
  } catch (...) {
    entries_.pop_back();
    throw;
  }
  entry.conv_attr = conv_attr;
  fill_slot(slots_[i], entries_.size() - 1);
  ++first_byte_count_[static_cast<unsigned char>(entry.roma[0])];
}

void Table::drop_last_entry() {
  if (entries_.empty()) return;
  const std::string& last = entries_.back().roma;
  --first_byte_count_[static_cast<unsigned char>(last[0])];
  // Out of the index: the slots after it that would no longer be found from
  // their home slot move back into the gap.
  const std::size_t mask = slots_.size() - 1;
  std::size_t gap = find_slot(last.data(), last.size());
  for (std::size_t j = (gap + 1) & mask; slots_[j].place != 0; j = (j + 1) & mask) {
    const std::string& roma = entries_[slots_[j].place - 1].roma;
    std::size_t home = hash_of(roma.data(), roma.size(), tag_of(roma.data(), roma.size())) & mask;
    // home lies cyclically in (gap, j]: the entry is found from there still.
    bool stays = gap < j ? (home > gap && home <= j) : (home > gap || home <= j);
    if (!stays) {
      slots_[gap] = slots_[j];
      gap = j;
    }
  }
  slots_[gap] = Slot{};
  entries_.pop_back();
}
