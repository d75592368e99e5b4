// table.cpp - the entry list and its duplicate index stay in step: every
// change to one is made to the other in the same function.
#include "table.h"

#include <cstring>

namespace {

// A table within its size limit holds at most this many entries (8 bytes
// each at the least): room for them at once, so that the list is never
// moved, nor its memory touched twice, on the way.
constexpr std::size_t FIRST_ROOM = TABLE_SIZE_LIMIT / (ENTRY_FIXED_SIZE + 1) + 2;
// The index is kept at most half full: linear probing takes 1.3 probes on
// average then, and 1.9 at three quarters, where the varying number of them
// is a branch no prediction gets right. The first one holds 4096 entries, a
// table at its size limit, so that it is made once (64 KiB).
constexpr std::size_t FIRST_SLOTS = 8192;

// Roma strings are short: a call of memcmp would cost more than the loop.
inline bool same_bytes(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// A string's first 3 bytes and its length (up to 127), the top bit set, so
// that no tag is 0: the whole of most roma strings.
inline std::uint32_t tag_of(const char* s, std::size_t length) {
  auto b = [s](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])); };
  std::uint32_t tag = 0x80000000u | static_cast<std::uint32_t>(length < 127 ? length : 127) << 24;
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

// A new, empty string set to bytes: a few bytes go in one by one, which
// never allocates for a string the size of the string's own buffer (15
// bytes, the most in the library's layouts) and costs a fraction of the
// library's copy of them.
void set_bytes(std::string& s, const char* bytes, std::size_t length) {
  if (length > 15) {
    s.assign(bytes, length);
    return;
  }
  for (std::size_t i = 0; i < length; ++i) s.push_back(bytes[i]);
}

}  // namespace

Table::Table() {
  std::memcpy(char_attr_table, header_template.char_attr_table, sizeof char_attr_table);
}

// The slot that holds this roma string, or the empty slot where it would go.
inline std::size_t Table::find_slot(const char* roma, std::size_t length) const {
  const std::uint32_t tag = tag_of(roma, length);
  const std::size_t mask = tags_.size() - 1;
  for (std::size_t i = hash_of(roma, length, tag) & mask;; i = (i + 1) & mask) {
    std::uint32_t t = tags_[i];
    if (t == 0) return i;
    if (t != tag) continue;
    if (length <= 3 || same_bytes(entries_[places_[i]].roma.data(), roma, length)) return i;
  }
}

void Table::fill_slot(std::size_t slot, std::size_t place) {
  const std::string& roma = entries_[place].roma;
  tags_[slot] = tag_of(roma.data(), roma.size());
  places_[slot] = static_cast<std::uint32_t>(place);
}

bool Table::has_entry(const char* roma, std::size_t length) const {
  if (tags_.empty()) return false;
  return tags_[find_slot(roma, length)] != 0;
}

void Table::grow_index() {
  std::size_t size = tags_.empty() ? FIRST_SLOTS : 2 * tags_.size();
  std::vector<std::uint32_t> tags(size, 0);
  std::vector<std::uint32_t> places(size, 0);
  tags_.swap(tags);
  places_.swap(places);
  for (std::size_t place = 0; place < entries_.size(); ++place) {
    const std::string& roma = entries_[place].roma;
    fill_slot(find_slot(roma.data(), roma.size()), place);
  }
}

std::size_t Table::make_room(const char* roma, std::size_t length) {
  // Room first and the index next: either may throw, and neither has changed
  // the list then. Past the first room, the room doubles: a reserve of one
  // more entry would move the whole list on every append. With room,
  // push_back cannot throw.
  if (entries_.size() == entries_.capacity())
    entries_.reserve(entries_.capacity() < FIRST_ROOM ? FIRST_ROOM : 2 * entries_.capacity());
  if (2 * (entries_.size() + 1) > tags_.size()) grow_index();
  return find_slot(roma, length);
}

void Table::append_entry(ConvEntry entry) {
  std::size_t i = make_room(entry.roma.data(), entry.roma.size());
  entries_.push_back(std::move(entry));
  fill_slot(i, entries_.size() - 1);
  ++first_byte_count_[static_cast<unsigned char>(entries_.back().roma[0])];
}

void Table::append_entry(const char* roma, std::size_t roma_length, std::uint8_t conv_attr,
                         const char* candidates, std::size_t candidates_size) {
  std::size_t i = make_room(roma, roma_length);
  entries_.emplace_back();
  ConvEntry& entry = entries_.back();
  try {
    set_bytes(entry.roma, roma, roma_length);
    set_bytes(entry.candidates, candidates, candidates_size);
  } catch (...) {
    entries_.pop_back();
    throw;
  }
  entry.conv_attr = conv_attr;
  fill_slot(i, entries_.size() - 1);
  ++first_byte_count_[static_cast<unsigned char>(entry.roma[0])];
}

void Table::drop_last_entry() {
  if (entries_.empty()) return;
  const std::string& last = entries_.back().roma;
  --first_byte_count_[static_cast<unsigned char>(last[0])];
  // Only the newest entry ever leaves, and every other one was put in the
  // index before it (a new index takes them in their order too): none has
  // passed over its slot, so emptying the slot gives the index as it was.
  tags_[find_slot(last.data(), last.size())] = 0;
  entries_.pop_back();
}
