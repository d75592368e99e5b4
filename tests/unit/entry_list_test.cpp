// entry_list_test.cpp - the list, its duplicate index and the per-first-byte
// counts must stay in step through append, drop and clear.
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

}  // namespace
