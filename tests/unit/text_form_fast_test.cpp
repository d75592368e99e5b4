// text_form_fast_test.cpp - the dumper's fast writers give the bytes of the
// exact one. append_entry_line is the rule (its lines are pinned against
// hand-written bytes in dump_test); here random records, most of them near
// the edges of the fast path (strings of 15 to 17 bytes, runs of lead bytes
// of every length at a candidate's end, an escaped byte at every position,
// line feeds, slack bytes, lengths that run past the record), must come out
// the same from append_entry_line_fast and append_entry_line_plain (or be
// left to the exact way) and from append_entry_line_in_room.
#include "text_form_fast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "format.h"
#include "hex.h"
#include "table_reader.h"
#include "text_form.h"

namespace {

class RecordMaker {
 public:
  explicit RecordMaker(unsigned seed) : rng_(seed) {}

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  unsigned char byte() {
    switch (pick(0, 9)) {
      case 0: return static_cast<unsigned char>(pick(0x81, 0x9F));  // lead bytes
      case 1: return static_cast<unsigned char>(pick(0xE0, 0xFC));
      case 2: return "\x20\x09;\\\n\x00\x0b\x1a"[pick(0, 7)];        // escaped, odd
      case 3: return static_cast<unsigned char>(pick(0xA1, 0xDF));  // half-width kana
      case 4: return 0x5C;
      default: return static_cast<unsigned char>(pick(0x21, 0x7E));
    }
  }

  // Mostly printable strings; now and then one of the odd bytes.
  std::string text(int length, bool plain) {
    std::string s;
    for (int i = 0; i < length; ++i) {
      unsigned char c = byte();
      if (plain && (c <= 0x20 || c == ';' || c == '\\')) c = 'a';
      s += static_cast<char>(c);
    }
    return s;
  }

  int length() {
    switch (pick(0, 5)) {
      case 0: return pick(14, 18);
      case 1: return pick(0, 3);
      case 2: return pick(19, 40);
      default: return pick(1, 13);
    }
  }

  // A record (the entry without its entry_length word), and whether its
  // lengths stay inside it.
  std::string record(bool& sound) {
    bool plain = pick(0, 2) != 0;
    std::string roma = text(pick(0, 3) == 0 ? length() : pick(1, 8), plain);
    std::string rec;
    rec += static_cast<char>(roma.size());
    rec += roma;
    rec += '\0';
    rec += static_cast<char>(pick(0, 4) == 0 ? pick(0, 255) : 0);
    int n = pick(0, 4);
    rec += static_cast<char>(n);
    rec += '\0';
    for (int i = 0; i < n; ++i) {
      std::string c = text(length(), plain);
      // A run of lead bytes of any length at the end.
      if (pick(0, 2) == 0) {
        int run = pick(1, 5);
        for (int j = 0; j < run && c.size() < 255; ++j) c += static_cast<char>(0x82);
      }
      rec += static_cast<char>(c.size());
      rec += c;
      rec += '\0';
    }
    if (pick(0, 9) == 0) rec += std::string(static_cast<std::size_t>(pick(1, 3)), '\xee');
    sound = true;
    // Now and then a length that runs past the end.
    if (pick(0, 9) == 0 && rec.size() > 1) {
      std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(rec.size()) - 1));
      rec[at] = static_cast<char>(pick(0, 255));
      RecordFields f;
      sound = check_record(reinterpret_cast<const std::uint8_t*>(rec.data()), rec.size(), f);
    }
    return rec;
  }

 private:
  std::mt19937 rng_;
};

// The room a writer is given, and bytes past it that no writer may touch,
// whether it takes the record or leaves it to the exact way.
class Room {
 public:
  explicit Room(std::size_t size) : size_(size), bytes_(size + GUARD, '\x5a') {
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(size), bytes_.end(), '\xa5');
  }
  char* data() { return bytes_.data(); }
  bool guard_intact() const {
    return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(size_), bytes_.end(),
                       [](char c) { return c == '\xa5'; });
  }

 private:
  static constexpr std::size_t GUARD = 512;
  std::size_t size_;
  std::vector<char> bytes_;
};

std::string exact_line(const std::uint8_t* rec, const RecordFields& f) {
  std::vector<char> out(ENTRY_LINE_ROOM);
  char* end = append_entry_line(out.data(), rec, f);
  return std::string(out.data(), end);
}

// A line that a fast writer took, from line to end: the record is sound,
// conv_attr is its attribute byte, and the line is the exact writer's,
// without a line feed and with the room's margin to spare.
::testing::AssertionResult taken_exactly(const std::uint8_t* r, std::size_t size,
                                         const char* line, const char* end,
                                         std::uint8_t conv_attr) {
  RecordFields checked;
  if (!check_record(r, size, checked)) return ::testing::AssertionFailure() << "an unsound record";
  if (checked.conv_attr != conv_attr)
    return ::testing::AssertionFailure() << "attribute " << int{conv_attr} << ", not "
                                         << int{checked.conv_attr};
  const std::string got(line, end);
  const std::string want = exact_line(r, checked);
  if (got != want)
    return ::testing::AssertionFailure() << "line " << as_hex(got) << ", not " << as_hex(want);
  if (got.find('\n') != std::string::npos)
    return ::testing::AssertionFailure() << "a line feed in the line";
  if (got.size() + 2 + 32 > entry_line_room(size))
    return ::testing::AssertionFailure() << "the line leaves its room no margin";
  return ::testing::AssertionSuccess();
}

TEST(FastEntryLine, SameBytesAsTheExactWriter) {
  RecordMaker maker(20240613);
  int fast = 0;
  int plain = 0;
  for (int round = 0; round < 200000; ++round) {
    bool sound = false;
    std::string rec = maker.record(sound);
    // The record followed by its slack, as the reader hands it out.
    std::vector<std::uint8_t> held(rec.begin(), rec.end());
    held.resize(rec.size() + RECORD_SLACK, 0xCC);
    const std::uint8_t* r = held.data();
    Room room(entry_line_room(rec.size()));
    RecordFields fields;
    SCOPED_TRACE(as_hex(rec));
    std::uint8_t conv_attr = 0;
    if (char* end = append_entry_line_fast(room.data(), r, rec.size(), conv_attr)) {
      ++fast;
      ASSERT_TRUE(taken_exactly(r, rec.size(), room.data(), end, conv_attr));
    }
    ASSERT_TRUE(room.guard_intact());
    // The plain writer takes fewer records, and no others.
    Room plain_room(entry_line_room(rec.size()));
    if (char* end = append_entry_line_plain(plain_room.data(), r, rec.size(), conv_attr)) {
      ++plain;
      ASSERT_TRUE(taken_exactly(r, rec.size(), plain_room.data(), end, conv_attr));
    }
    ASSERT_TRUE(plain_room.guard_intact());
    if (!sound) continue;
    ASSERT_TRUE(check_record(r, rec.size(), fields));
    bool line_feed = false;
    char* end = append_entry_line_in_room(room.data(), r, fields, line_feed);
    std::string line(room.data(), end);
    std::string want = exact_line(r, fields);
    ASSERT_EQ(as_hex(want), as_hex(line));
    EXPECT_EQ(want.find('\n') != std::string::npos, line_feed);
    ASSERT_TRUE(room.guard_intact());
  }
#if defined(RKCONV_SSE2)
  // The fast path must carry most records, or it tests nothing.
  EXPECT_GT(fast, 40000);
  EXPECT_GT(plain, 20000);
#endif
}

}  // namespace
