// entry_line_fast_test.cpp - the fast writer gives the bytes of the exact
// one. append_entry_line is the rule (its lines are pinned against
// hand-written bytes in the end-to-end cases); here random records, most of
// them near the edges of the fast path (strings of 15 to 17 bytes, runs of
// lead bytes of every length at a candidate's end, an escaped byte at every
// position, line feeds, slack bytes, lengths that run past the record), must
// come out the same from append_entry_lines_fast, or be handed back, one at a
// time and in runs, hidden entries among them.
#include "entry_line.h"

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

// An entry (its entry_length word and the record) as a block holds it.
std::string entry_of(const std::string& rec) {
  std::string e(2, '\0');
  std::uint8_t* w = reinterpret_cast<std::uint8_t*>(&e[0]);
  write_le16(w, static_cast<std::uint16_t>(rec.size() + 2));
  return e + rec;
}

// The line the exact writer makes of a sound record, with its line end.
std::string exact_text_line(const std::string& rec) {
  RecordFields f;
  const auto* r = reinterpret_cast<const std::uint8_t*>(rec.data());
  if (!check_record(r, rec.size(), f)) return "(unsound)";
  return exact_line(r, f) + "\r\n";
}

TEST(FastEntryLines, OneAtATimeTheExactWritersBytesOrHandedBack) {
  RecordMaker maker(20240613);
  int taken = 0;
  for (int round = 0; round < 200000; ++round) {
    bool sound = false;
    std::string rec = maker.record(sound);
    // The entry followed by the slack, as the reader's block holds it.
    std::string entry = entry_of(rec);
    std::vector<std::uint8_t> held(entry.begin(), entry.end());
    held.resize(entry.size() + RECORD_SLACK, 0xCC);
    SCOPED_TRACE(as_hex(rec));
    Room room(FAST_LINE_ROOM + 1);
    EntryRun run{held.data(), entry.size(), 1, room.data()};
    append_entry_lines_fast(run, room.data() + 1, 0);
    ASSERT_TRUE(room.guard_intact());
    if (run.left == 1) {
      // Handed back whole: nothing moved.
      ASSERT_EQ(held.data(), run.next);
      ASSERT_EQ(room.data(), run.out);
      continue;
    }
    ++taken;
    ASSERT_TRUE(sound);
    ASSERT_EQ(held.data() + entry.size(), run.next);
    ASSERT_EQ(0u, run.unread);
    const std::string line(room.data(), run.out);
    ASSERT_EQ(as_hex(exact_text_line(rec)), as_hex(line));
    ASSERT_EQ(line.size() - 1, line.find('\n')) << "a line feed inside the line";
  }
#if defined(RKCONV_SSE2)
  // The fast path must carry most records, or it tests nothing.
  EXPECT_GT(taken, 40000);
#else
  EXPECT_EQ(0, taken);
#endif
}

// Runs of entries in one block, some hidden: the lines of those taken are
// the exact writer's, the hidden ones without a line, up to the first one
// handed back, which the run then starts at; the end of the room stops it
// after the line that passes it.
TEST(FastEntryLines, RunsStopAtTheFirstEntryHandedBackOrAtTheRoomsEnd) {
  RecordMaker maker(7);
  for (int round = 0; round < 3000; ++round) {
    const int count = maker.pick(1, 40);
    std::string block;
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) {
      bool sound = false;
      std::string rec = maker.record(sound);
      if (maker.pick(0, 3) == 0 && rec.size() > 2 && static_cast<unsigned char>(rec[0]) + 2u < rec.size())
        rec[static_cast<unsigned char>(rec[0]) + 2u] = static_cast<char>(CONV_ATTR_H);
      records.push_back(rec);
      block += entry_of(rec);
    }
    std::vector<std::uint8_t> held(block.begin(), block.end());
    held.resize(block.size() + RECORD_SLACK, 0xCC);
    const bool hide = maker.pick(0, 1) == 0;
    const std::size_t stop_after = static_cast<std::size_t>(maker.pick(1, 4000));
    Room room(stop_after + FAST_LINE_ROOM);
    const unsigned left = static_cast<unsigned>(maker.pick(1, count));
    EntryRun run{held.data(), block.size(), left, room.data()};
    append_entry_lines_fast(run, room.data() + stop_after, hide ? CONV_ATTR_H : 0);
    ASSERT_TRUE(room.guard_intact());
    const unsigned took = left - run.left;
    std::string want;
    std::size_t at = 0;
    for (unsigned i = 0; i < took; ++i) {
      const std::string& rec = records[i];
      RecordFields f;
      ASSERT_TRUE(check_record(reinterpret_cast<const std::uint8_t*>(rec.data()), rec.size(), f));
      if (!(hide && (f.conv_attr & CONV_ATTR_H) != 0)) want += exact_text_line(rec);
      at += rec.size() + 2;
    }
    ASSERT_EQ(as_hex(want), as_hex(std::string(room.data(), run.out)));
    ASSERT_EQ(held.data() + at, run.next);
    ASSERT_EQ(block.size() - at, run.unread);
    // It stopped for a reason: the count, the room, or an entry it leaves.
    if (run.left != 0 && static_cast<std::size_t>(run.out - room.data()) < stop_after) {
      EntryRun again{run.next, run.unread, 1, run.out};
      append_entry_lines_fast(again, room.data() + stop_after, hide ? CONV_ATTR_H : 0);
      EXPECT_EQ(1u, again.left) << "an entry handed back, then taken";
    }
  }
}

}  // namespace
