// entry_list_growth_test.cpp - the list grows by doubling. A list that made
// room for one more entry at a time moved every entry on every append, and a
// table at the size limit (thousands of entries) took a fifth of a second
// to read instead of a few milliseconds.
#include <gtest/gtest.h>

#include <string>

#include "entry_list.h"
#include "test_support.h"

namespace {

class EntryListGrowth : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { reset_program_state(); }
};

TEST_F(EntryListGrowth, AppendsMoveTheListOnlyLogarithmicallyOften) {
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

TEST_F(EntryListGrowth, DropAfterGrowthLeavesTheRestIndexed) {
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
