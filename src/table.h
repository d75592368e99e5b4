// table.h - the table that an undump builds: the character attribute table,
// the conversion entries in the order they were accepted (with an index for
// the duplicate test and the count of entries per first byte, which tells
// when an entry opens a new group), and the running size and counts. The
// line parsers fill it and the writer reads it; nothing else holds state, so
// two tables can live side by side. The entries are kept as their bytes, one
// after another, and shown as ConvEntry values when asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler.h"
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

  // The entries as ConvEntry values, made from the kept bytes when first
  // asked for after a change (those already made are kept): valid until the
  // table changes. May throw std::bad_alloc.
  const std::vector<ConvEntry>& entries() const;
  std::size_t entry_count() const { return kept_.size(); }
  // An entry as it is kept, without a copy: valid until the table changes.
  struct EntryView {
    const char* roma;
    std::size_t roma_length;
    std::uint8_t conv_attr;
    const char* candidates;  // the candidate block, its last NUL included
    std::size_t candidates_size;
  };
  EntryView entry(std::size_t place) const {
    const Kept& k = kept_[place];
    const char* at = bytes_.get() + k.at;
    return {at, k.roma_length, k.conv_attr, at + k.roma_length, k.candidates_size};
  }
  // How many entries begin with this byte value.
  int first_byte_count(unsigned char first) const { return first_byte_count_[first]; }

  // True when an entry with this roma string is in the table. Constant time,
  // so that a long file of repeated lines stays linear.
  bool has_entry(const std::string& roma) const { return has_entry(roma.data(), roma.size()); }
  inline bool has_entry(const char* roma, std::size_t length) const;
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
  // An entry: where its bytes begin in bytes_ (its roma string, then its
  // candidate block), their lengths, its attributes. 12 bytes, where a
  // ConvEntry takes 72: a table at its size limit fills 10 pages of memory
  // rather than 50, each the first time it is written costing a fault.
  struct Kept {
    std::uint32_t at;
    std::uint16_t roma_length;
    std::uint8_t conv_attr;
    std::uint32_t candidates_size;
  };
  const char* roma_of(std::size_t place) const { return bytes_.get() + kept_[place].at; }
  // True when the entry at place has this roma string.
  inline bool same_roma(std::size_t place, const char* roma, std::size_t length) const;

  // The duplicate index: open addressing over buckets of 4 slots, probed a
  // bucket at a time, a power of two of slots, at most half of them used. A
  // slot is a tag of a roma string (its length and first 3 bytes, which are
  // the whole of most; 0 for an empty slot) and the place of its entry. A
  // bucket's 4 tags are compared at once: a string is found in its first
  // bucket but for about one in a hundred, where slot by slot the count of
  // slots looked at varied with every string, a branch no prediction gets
  // right. The tags are an array of their
  // own, the only one a lookup of a short string reads; the places are set
  // and read for strings longer than 3 bytes only, and left unwritten for
  // the rest, so that a table of short strings never touches their memory.
  inline std::size_t find_slot(const char* roma, std::size_t length) const;
  // The buckets of a string's probe sequence in turn, from its first: visit
  // gets the first slot of each, the bits of its slots that hold tag and of
  // those that are empty, and returns true to stop.
  template <typename Visit>
  void probe(const char* roma, std::size_t length, std::uint32_t tag, Visit&& visit) const;
  void grow_index();
  // Room for one more entry of size bytes, and in the index; the slot for
  // roma.
  std::size_t make_room(const char* roma, std::size_t length, std::size_t size);

  std::vector<Kept> kept_;
  // The bytes of the entries, one after another: a buffer of our own, for
  // a few bytes copied in a loop cost less than a vector's insert of them.
  std::unique_ptr<char[]> bytes_;
  std::size_t bytes_size_ = 0;
  std::size_t bytes_room_ = 0;
  std::vector<std::uint32_t> tags_;
  // The count of slots less one, kept beside them for the lookup; 0 while
  // there is no index.
  std::size_t index_mask_ = 0;
  std::unique_ptr<std::uint32_t[]> places_;
  std::array<int, 256> first_byte_count_{};
  // What entries() has made so far.
  mutable std::vector<ConvEntry> shown_;
};

// The duplicate test, inline: an undump makes it for every line. ----------------

namespace table_detail {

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

// The bits of the slots of the bucket at tags (4 slots) that hold tag, and
// those that are empty: bit i for slot i.
inline void bucket_bits(const std::uint32_t* tags, std::uint32_t tag, unsigned& hits,
                        unsigned& empty) {
#if defined(RKCONV_SSE2)
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags));
  hits = static_cast<unsigned>(
      _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, _mm_set1_epi32(static_cast<int>(tag))))));
  empty = static_cast<unsigned>(
      _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, _mm_setzero_si128()))));
#else
  hits = 0;
  empty = 0;
  for (unsigned i = 0; i < 4; ++i) {
    hits |= static_cast<unsigned>(tags[i] == tag) << i;
    empty |= static_cast<unsigned>(tags[i] == 0) << i;
  }
#endif
}

}  // namespace table_detail

inline bool Table::same_roma(std::size_t place, const char* roma, std::size_t length) const {
  return kept_[place].roma_length == length &&
         table_detail::same_bytes(roma_of(place), roma, length);
}

template <typename Visit>
RKCONV_ALWAYS_INLINE void Table::probe(const char* roma, std::size_t length, std::uint32_t tag,
                                       Visit&& visit) const {
  const std::size_t mask = index_mask_;
  for (std::size_t b = table_detail::hash_of(roma, length, tag) & mask & ~std::size_t{3};;
       b = (b + 4) & mask) {
    unsigned hits;
    unsigned empty;
    table_detail::bucket_bits(tags_.data() + b, tag, hits, empty);
    if (visit(b, hits, empty)) return;
  }
}

// The slot that holds this roma string, or the first empty slot where it
// would go. A bucket is passed over only when it is full, and slots empty
// only when the newest entry leaves, so a string is never past an empty slot.
inline std::size_t Table::find_slot(const char* roma, std::size_t length) const {
  std::size_t slot = 0;
  probe(roma, length, table_detail::tag_of(roma, length),
        [&](std::size_t b, unsigned hits, unsigned empty) RKCONV_ALWAYS_INLINE_LAMBDA {
          for (; hits != 0; hits &= hits - 1) {
            std::size_t i = b + static_cast<std::size_t>(lowest_bit(hits));
            if (length <= 3 || same_roma(places_[i], roma, length)) {
              slot = i;
              return true;
            }
          }
          if (empty == 0) return false;
          slot = b + static_cast<std::size_t>(lowest_bit(empty));
          return true;
        });
  return slot;
}

inline bool Table::has_entry(const char* roma, std::size_t length) const {
  if (index_mask_ == 0) return false;
  if (length <= 3) {
    // The tag is the whole string: a bucket that holds it, or one with an
    // empty slot, answers.
    bool found = false;
    probe(roma, length, table_detail::tag_of(roma, length),
          [&found](std::size_t, unsigned hits, unsigned empty) RKCONV_ALWAYS_INLINE_LAMBDA {
            found = hits != 0;
            return (hits | empty) != 0;
          });
    return found;
  }
  return tags_[find_slot(roma, length)] != 0;
}
