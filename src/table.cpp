// table.cpp - the entry list, its bytes and its duplicate index stay in
// step: every change to one is made to the others in the same function.
#include "table.h"

#include <cstring>

using table_detail::tag_of;

namespace {

// A table within its size limit holds at most this many entries (8 bytes
// each at the least), and fewer bytes of strings than its size: room for
// them at once, so that neither is moved, nor its memory touched twice, on
// the way.
constexpr std::size_t FIRST_ROOM = TABLE_SIZE_LIMIT / (ENTRY_FIXED_SIZE + 1) + 2;
constexpr std::size_t FIRST_BYTES = TABLE_SIZE_LIMIT;
// The index is kept at most half full: a string is then found in its first
// bucket of 4 but for a few in a hundred, and at a third full (a table at
// its size limit in the first index) one in a hundred. The first one holds
// 4096 entries, a table at its size limit, so that it is made once (32 KiB
// of tags).
constexpr std::size_t FIRST_SLOTS = 8192;

// The byte that names a string's group; 0 for the empty string, which a
// table is not given but must not read past.
inline unsigned char first_byte(const char* s, std::size_t length) {
  return length > 0 ? static_cast<unsigned char>(s[0]) : 0;
}

}  // namespace

Table::Table() {
  std::memcpy(char_attr_table, header_template.char_attr_table, sizeof char_attr_table);
}

void Table::grow_index() {
  std::size_t size = tags_.empty() ? FIRST_SLOTS : 2 * tags_.size();
  std::vector<std::uint32_t> tags(size, 0);
  std::unique_ptr<std::uint32_t[]> places(new std::uint32_t[size]);
  tags_.swap(tags);
  places_.swap(places);
  index_mask_ = size - 1;
  for (std::size_t place = 0; place < kept_.size(); ++place) {
    const char* roma = roma_of(place);
    std::size_t length = kept_[place].roma_length;
    std::size_t slot = find_slot(roma, length);
    tags_[slot] = tag_of(roma, length);
    if (length > 3) places_[slot] = static_cast<std::uint32_t>(place);
  }
}

std::size_t Table::make_room(const char* roma, std::size_t length, std::size_t size) {
  // Room first and the index next: any of them may throw, and none has
  // changed the list then. Past the first room, the room doubles: a reserve
  // of one more entry would move the whole list on every append. With room,
  // the appends cannot throw.
  if (kept_.size() == kept_.capacity())
    kept_.reserve(kept_.capacity() < FIRST_ROOM ? FIRST_ROOM : 2 * kept_.capacity());
  if (bytes_room_ - bytes_size_ < size) {
    std::size_t wanted = bytes_size_ + size;
    std::size_t room = bytes_room_ < FIRST_BYTES ? FIRST_BYTES : 2 * bytes_room_;
    if (room < wanted) room = wanted;
    std::unique_ptr<char[]> bigger(new char[room]);
    if (bytes_size_ > 0) std::memcpy(bigger.get(), bytes_.get(), bytes_size_);
    bytes_ = std::move(bigger);
    bytes_room_ = room;
  }
  if (2 * (kept_.size() + 1) > tags_.size()) grow_index();
  return find_slot(roma, length);
}

void Table::append_entry(ConvEntry entry) {
  append_entry(entry.roma.data(), entry.roma.size(), entry.conv_attr, entry.candidates.data(),
               entry.candidates.size());
}

void Table::append_entry(const char* roma, std::size_t roma_length, std::uint8_t conv_attr,
                         const char* candidates, std::size_t candidates_size) {
  std::size_t slot = make_room(roma, roma_length, roma_length + candidates_size);
  std::size_t place = kept_.size();
  kept_.push_back({static_cast<std::uint32_t>(bytes_size_), static_cast<std::uint16_t>(roma_length),
                   conv_attr, static_cast<std::uint32_t>(candidates_size)});
  char* q = bytes_.get() + bytes_size_;
  for (std::size_t i = 0; i < roma_length; ++i) *q++ = roma[i];
  for (std::size_t i = 0; i < candidates_size; ++i) *q++ = candidates[i];
  bytes_size_ += roma_length + candidates_size;
  tags_[slot] = tag_of(roma, roma_length);
  if (roma_length > 3) places_[slot] = static_cast<std::uint32_t>(place);
  ++first_byte_count_[first_byte(roma, roma_length)];
}

void Table::drop_last_entry() {
  if (kept_.empty()) return;
  std::size_t place = kept_.size() - 1;
  const char* roma = roma_of(place);
  std::size_t length = kept_[place].roma_length;
  --first_byte_count_[first_byte(roma, length)];
  // Only the newest entry ever leaves, and every other one was put in the
  // index before it (a new index takes them in their order too): none has
  // passed over its slot, so emptying the slot gives the index as it was.
  tags_[find_slot(roma, length)] = 0;
  bytes_size_ = kept_[place].at;
  kept_.pop_back();
  if (shown_.size() > kept_.size()) shown_.pop_back();
}

const std::vector<ConvEntry>& Table::entries() const {
  if (shown_.capacity() < kept_.size()) shown_.reserve(kept_.capacity());
  while (shown_.size() < kept_.size()) {
    EntryView e = entry(shown_.size());
    shown_.push_back(ConvEntry{std::string(e.roma, e.roma_length), e.conv_attr,
                               std::string(e.candidates, e.candidates_size)});
  }
  return shown_;
}
