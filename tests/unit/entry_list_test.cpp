// entry_list_test.cpp - the list, its duplicate index and the per-first-byte
// counts must stay in step through append, drop and clear. The list grows by
// doubling: one that made room for one more entry at a time moved every entry
// on every append, and a full table took a fifth of a second to read.
#include "entry_list.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion_line.h"
#include "undump_test_support.h"

namespace {

class EntryList : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { reset_program_state(); }
};

ConvEntry entry(const std::string& roma) { return ConvEntry{roma, 0, std::string(1, '\0')}; }

TEST_F(EntryList, AppendKeepsOrderIndexAndCounts) {
  append_entry(entry("b"));
  append_entry(entry("ab"));
  append_entry(entry("\xff"));
  append_entry(entry("a"));
  ASSERT_EQ(4u, entry_count());
  EXPECT_EQ("b", entry_list[0].roma);
  EXPECT_EQ("ab", entry_list[1].roma);
  EXPECT_EQ("a", entry_list[3].roma);
  EXPECT_TRUE(has_entry("ab"));
  EXPECT_TRUE(has_entry("\xff"));
  EXPECT_FALSE(has_entry("abc"));
  EXPECT_FALSE(has_entry(""));
  EXPECT_EQ(2, first_byte_count['a']);
  EXPECT_EQ(1, first_byte_count['b']);
  EXPECT_EQ(1, first_byte_count[0xFF]);  // indexed as an unsigned byte
}

TEST_F(EntryList, DropLastEntryTakesBackOnlyTheNewest) {
  drop_last_entry();  // nothing to drop
  EXPECT_EQ(0u, entry_count());

  append_entry(entry("ka"));
  append_entry(entry("ki"));
  drop_last_entry();
  ASSERT_EQ(1u, entry_count());
  EXPECT_EQ("ka", entry_list[0].roma);
  EXPECT_FALSE(has_entry("ki"));
  EXPECT_TRUE(has_entry("ka"));
  EXPECT_EQ(1, first_byte_count['k']);
  // The dropped roma string may come again, and the parser sees its group
  // as it is now.
  EXPECT_EQ(12, parse_conversion_line("ki = x"));
  drop_last_entry();
  drop_last_entry();
  EXPECT_EQ(0, first_byte_count['k']);
  EXPECT_EQ(14, parse_conversion_line("ki = x"));  // opens the group again
}

TEST_F(EntryList, ClearGivesTheStateAtStart) {
  append_entry(entry("a"));
  append_entry(entry("\x81\x40"));
  clear_entry_list();
  EXPECT_EQ(0u, entry_count());
  EXPECT_FALSE(has_entry("a"));
  for (int b = 0; b < 256; ++b) EXPECT_EQ(0, first_byte_count[b]) << b;
  EXPECT_EQ(10, parse_conversion_line("a ="));
}

// A full table has a few thousand entries.
TEST_F(EntryList, AppendsMoveTheListOnlyLogarithmicallyOften) {
  const int count = 4000;  // more entries than a full table can hold
  int moves = 0;
  const ConvEntry* seen = entry_list.data();
  for (int i = 0; i < count; ++i) {
    ConvEntry entry;
    entry.roma = "r" + std::to_string(i);
    entry.conv_attr = 0;
    entry.candidates = std::string("\xb1\0\0", 3);
    append_entry(std::move(entry));
    if (entry_list.data() != seen) {
      ++moves;
      seen = entry_list.data();
    }
  }
  ASSERT_EQ(entry_count(), static_cast<std::size_t>(count));
  // Doubling from 16 moves the list 9 times for 4000 entries.
  EXPECT_LE(moves, 12);
  // The list is still whole and in order after all the moves.
  EXPECT_EQ(entry_list.front().roma, "r0");
  EXPECT_EQ(entry_list.back().roma, "r3999");
  EXPECT_TRUE(has_entry("r1234"));
  EXPECT_EQ(first_byte_count[static_cast<unsigned char>('r')], count);
}

TEST_F(EntryList, DropAfterGrowthLeavesTheRestIndexed) {
  for (int i = 0; i < 100; ++i) {
    ConvEntry entry;
    entry.roma = "k" + std::to_string(i);
    entry.conv_attr = 0;
    entry.candidates = std::string(1, '\0');
    append_entry(std::move(entry));
  }
  drop_last_entry();
  EXPECT_EQ(entry_count(), 99u);
  EXPECT_FALSE(has_entry("k99"));
  EXPECT_TRUE(has_entry("k98"));
  EXPECT_EQ(entry_list.back().roma, "k98");
}

}  // namespace
