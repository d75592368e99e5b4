// table_test.cpp - the entry list, its duplicate index and the per-first-byte
// counts must stay in step through append and drop; a new table starts with
// the default character attributes and the size of an empty table, and two
// tables never share anything.
#include "table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "conversion_line.h"
#include "format.h"

namespace {

ConvEntry entry(const std::string& roma) { return ConvEntry{roma, 0, std::string(1, '\0')}; }

TEST(Table, StartsWithTheDefaultsAndNoEntries) {
  Table table;
  EXPECT_EQ(0, std::memcmp(header_template.char_attr_table, table.char_attr_table, 256));
  EXPECT_FALSE(table.attributes_cleared);
  EXPECT_EQ(0, table.attribute_count);
  EXPECT_EQ(2, table.size);
  EXPECT_EQ(0u, table.entry_count());
  for (int b = 0; b < 256; ++b) EXPECT_EQ(0, table.first_byte_count(static_cast<unsigned char>(b)));
}

TEST(Table, AppendKeepsOrderIndexAndCounts) {
  Table table;
  table.append_entry(entry("b"));
  table.append_entry(entry("ab"));
  table.append_entry(entry("\xff"));
  table.append_entry(entry("a"));
  ASSERT_EQ(4u, table.entry_count());
  EXPECT_EQ("b", table.entries()[0].roma);
  EXPECT_EQ("ab", table.entries()[1].roma);
  EXPECT_EQ("a", table.entries()[3].roma);
  EXPECT_TRUE(table.has_entry("ab"));
  EXPECT_TRUE(table.has_entry("\xff"));
  EXPECT_FALSE(table.has_entry("abc"));
  EXPECT_FALSE(table.has_entry(""));
  EXPECT_EQ(2, table.first_byte_count('a'));
  EXPECT_EQ(1, table.first_byte_count('b'));
  EXPECT_EQ(1, table.first_byte_count(0xFF));  // indexed as an unsigned byte
}

TEST(Table, DropLastEntryTakesBackOnlyTheNewest) {
  Table table;
  table.drop_last_entry();  // nothing to drop
  EXPECT_EQ(0u, table.entry_count());

  table.append_entry(entry("ka"));
  table.append_entry(entry("ki"));
  table.drop_last_entry();
  ASSERT_EQ(1u, table.entry_count());
  EXPECT_EQ("ka", table.entries()[0].roma);
  EXPECT_FALSE(table.has_entry("ki"));
  EXPECT_TRUE(table.has_entry("ka"));
  EXPECT_EQ(1, table.first_byte_count('k'));
  // The dropped roma string may come again, and the parser sees its group
  // as it is now.
  EXPECT_EQ(12, parse_conversion_line(table, "ki = x"));
  table.drop_last_entry();
  table.drop_last_entry();
  EXPECT_EQ(0, table.first_byte_count('k'));
  EXPECT_EQ(14, parse_conversion_line(table, "ki = x"));  // opens the group again
}

TEST(Table, DropAfterGrowthLeavesTheRestIndexed) {
  Table table;
  for (int i = 0; i < 4000; ++i) table.append_entry(entry("k" + std::to_string(i)));
  table.drop_last_entry();
  EXPECT_EQ(3999u, table.entry_count());
  EXPECT_FALSE(table.has_entry("k3999"));
  EXPECT_TRUE(table.has_entry("k3998"));
  EXPECT_TRUE(table.has_entry("k1234"));
  EXPECT_EQ("k0", table.entries().front().roma);
  EXPECT_EQ("k3998", table.entries().back().roma);
  EXPECT_EQ(3999, table.first_byte_count('k'));
}

TEST(Table, IndexStaysInStepThroughAppendsAndDrops) {
  // Short and long strings, many sharing their first bytes, so that slots
  // collide and runs of them form; after each drop, every entry left is
  // found, the dropped one is not, and it may come again.
  std::mt19937 rng(99);
  auto roma = [&rng] {
    std::string r(1, "abk\x82"[rng() % 4]);
    std::size_t length = rng() % 3 == 0 ? 4 + rng() % 20 : rng() % 3;
    for (std::size_t i = 0; i < length; ++i) r += static_cast<char>("aab\x81\xff\\"[rng() % 6]);
    return r;
  };
  Table table;
  std::vector<std::string> kept;
  std::set<std::string> in;
  for (int step = 0; step < 20000; ++step) {
    if (!kept.empty() && rng() % 4 == 0) {
      std::string last = kept.back();
      table.drop_last_entry();
      kept.pop_back();
      in.erase(last);
      ASSERT_FALSE(table.has_entry(last)) << step;
      if (step % 50 == 0) {
        for (const std::string& k : kept) ASSERT_TRUE(table.has_entry(k)) << step;
      }
      continue;
    }
    std::string r = roma();
    ASSERT_EQ(in.count(r) != 0, table.has_entry(r)) << step;
    if (in.count(r) != 0) continue;
    table.append_entry(entry(r));
    kept.push_back(r);
    in.insert(r);
  }
  ASSERT_EQ(kept.size(), table.entry_count());
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], table.entries()[i].roma);
  for (const std::string& k : kept) EXPECT_TRUE(table.has_entry(k));
}

TEST(Table, ShortStringsAreFoundPastAFullBucket) {
  // Every 3-byte string of 16 letters, 4,000 of them: the index is then
  // nearly half full, and a string whose bucket filled before it came is
  // in one further on. Strings of up to 3 bytes are looked up by their tags
  // alone.
  Table table;
  std::vector<std::string> kept;
  for (char a = 'a'; a <= 'p'; ++a)
    for (char b = 'a'; b <= 'p'; ++b)
      for (char c = 'a'; c <= 'p'; ++c)
        if (kept.size() < 4000) kept.push_back({a, b, c});
  for (const std::string& k : kept) {
    ASSERT_FALSE(table.has_entry(k)) << k;
    table.append_entry(entry(k));
  }
  for (const std::string& k : kept) ASSERT_TRUE(table.has_entry(k)) << k;
  for (char a = 'a'; a <= 'p'; ++a) {
    EXPECT_FALSE(table.has_entry(std::string{a, 'q', 'a'}));
    EXPECT_FALSE(table.has_entry(std::string{a, 'a'}));
  }
  table.drop_last_entry();
  EXPECT_FALSE(table.has_entry(kept.back()));
  EXPECT_TRUE(table.has_entry(kept[kept.size() - 2]));
}

TEST(Table, TwoTablesShareNothing) {
  Table first;
  Table second;
  ASSERT_EQ(10, parse_conversion_line(first, "a ="));
  first.char_attr_table[unsigned{'a'}] = CHAR_ATTR_T;
  EXPECT_FALSE(second.has_entry("a"));
  EXPECT_EQ(0, second.first_byte_count('a'));
  EXPECT_EQ(0, second.char_attr_table[unsigned{'a'}]);
  // The same line is new to the second table: it opens its group there too.
  EXPECT_EQ(10, parse_conversion_line(second, "a ="));
}

}  // namespace
