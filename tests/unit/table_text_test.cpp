// table_text_test.cpp - a table file's bytes to its text in memory, through
// the core alone: the sections' exact bytes, the hidden lines, a line feed
// inside a candidate, the ways a header and a walk end, and a table whose
// text passes many blocks of the sink and of the reader, hidden entries
// among its lines.
#include "table_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "format.h"
#include "hex.h"
#include "table_bytes.h"

namespace {

const std::string KA = "\x82\xa9";  // か
const std::string SO = "\x83\x5c";  // ソ, whose second byte is a backslash

std::array<int, 256> only_k_attributes() {
  std::array<int, 256> attr{};
  attr['k'] = CHAR_ATTR_T | CHAR_ATTR_B;
  attr[' '] = CHAR_ATTR_T;
  return attr;
}

const std::vector<TableEntry> ENTRIES = {
    {"ka", 0, {KA}},
    {"a;b", 0x20, {SO, "x y"}},
    {"hid", CONV_ATTR_H, {KA}},
    {"lf", 0, {"x\ny"}},
    {"none", 0, {}},
};

TEST(TableText, TheSectionsBytesWithAndWithoutTheHiddenLines) {
  const std::string table = build_table(ENTRIES, only_k_attributes());
  const std::string head =
      "[Attribute]\r\n"
      "\\  = T\r\n"
      "k = BT\r\n"
      "\r\n"
      "[Conversion]\r\n";
  // In the file's order: sorted by roma bytes.
  const std::string lines_before_hidden = "a\\;b /C = " + SO + " x\\ y\r\n";
  const std::string hidden_line = "hid /H = " + KA + "\r\n";
  const std::string lines_after_hidden = "ka = " + KA +
                                         "\r\n"
                                         "lf = x\r\ny\r\n"
                                         "none =\r\n";
  TableTextBytes shown = table_text(table, false);
  EXPECT_EQ(TableStart::Ok, shown.start);
  EXPECT_EQ(Section::EndOfFile, shown.end);
  EXPECT_FALSE(shown.cut);
  EXPECT_EQ(as_hex(head + lines_before_hidden + lines_after_hidden), as_hex(shown.text));
  TableTextBytes all = table_text(table, true);
  EXPECT_EQ(as_hex(head + lines_before_hidden + hidden_line + lines_after_hidden),
            as_hex(all.text));
}

TEST(TableText, HeaderFaultsGiveNoText) {
  const std::string table = build_table(ENTRIES);
  const struct {
    std::string bytes;
    TableStart start;
  } cases[] = {
      {"", TableStart::Short},
      {table.substr(0, TABLE_HEADER_SIZE - 1), TableStart::Short},
      {"KOV_RK  05000001" + table.substr(16), TableStart::NotTable},
      {table.substr(0, TABLE_HEADER_SIZE), TableStart::Ok},
  };
  for (const auto& c : cases) {
    TableTextBytes got = table_text(c.bytes, true);
    EXPECT_EQ(c.start, got.start) << c.bytes.size();
    if (c.start != TableStart::Ok) {
      EXPECT_EQ("", got.text);
    }
  }
}

TEST(TableText, ACutTableACorruptEntryAndALastGroupWord) {
  const std::string header = table_header_bytes(800, "", "KOV_RK  05000000", "", 100);
  const std::string ka = entry_bytes("ka", 0, {KA});
  const std::string conversion = "\r\n[Conversion]\r\n";
  const std::string ka_line = "ka = " + KA + "\r\n";
  // Cut at a group boundary: the lines there are, and the cut told.
  TableTextBytes cut = table_text(header + group_bytes(0) + group_bytes(1) + ka, true);
  EXPECT_EQ(Section::EndOfFile, cut.end);
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(as_hex("[Attribute]\r\n" + conversion + ka_line), as_hex(cut.text));
  // A candidate that runs past its entry: the lines before it, then Corrupt.
  std::string broken = entry_bytes("kb", 0, {KA});
  broken[5 + 2 + 2] = '\x7f';
  TableTextBytes corrupt = table_text(header + group_bytes(2) + ka + broken, true);
  EXPECT_EQ(Section::Corrupt, corrupt.end);
  EXPECT_EQ(as_hex("[Attribute]\r\n" + conversion + ka_line), as_hex(corrupt.text));
  // A count word 0xFFFF ends the section; what follows is never read.
  TableTextBytes done = table_text(header + group_bytes(1) + ka + le16(0xFFFF) + "junk", true);
  EXPECT_EQ(Section::Done, done.end);
  EXPECT_FALSE(done.cut);
  EXPECT_EQ(as_hex("[Attribute]\r\n" + conversion + ka_line), as_hex(done.text));
}

// Far more text than a block of the sink or of the reader holds: every line
// as it must be, whichever writer took it, wherever a block ends.
TEST(TableText, ManyBlocksOfLinesWithHiddenOnesAmongThem) {
  std::string groups;
  std::string want;
  std::string want_hidden_too;
  int entries = 0;
  for (int first = 'a'; first <= 'z'; ++first) {
    std::string group;
    int count = 0;
    for (int i = 0; i < 700; ++i, ++count) {
      std::string roma = std::string(1, static_cast<char>(first)) + std::to_string(i);
      // Now and then a roma string the fast writer leaves (more than 16
      // bytes), a candidate that needs backslashes, a hidden entry.
      if (i % 97 == 0) roma += std::string(20, 'q');
      std::vector<std::string> candidates = {KA, i % 13 == 0 ? SO + ";" : KA + KA};
      if (i % 5 == 0) candidates.push_back(std::string(40, 'w'));
      int attr = i % 7 == 0 ? CONV_ATTR_H : i % 11 == 0 ? 0x20 : 0;
      group += entry_bytes(roma, attr, candidates);
      std::string line = roma + (attr == CONV_ATTR_H ? " /H" : attr != 0 ? " /C" : "") + " =";
      line += " " + KA;
      line += " " + (i % 13 == 0 ? SO + "\\;" : KA + KA);
      if (i % 5 == 0) line += " " + std::string(40, 'w');
      line += "\r\n";
      want_hidden_too += line;
      if (attr != CONV_ATTR_H) want += line;
    }
    groups += group_bytes(count) + group;
    entries += count;
  }
  const std::string table = table_header_bytes(800) + group_bytes(0) + groups;
  ASSERT_GT(table.size(), 4u * 65536);
  const std::string head = "[Attribute]\r\n\r\n[Conversion]\r\n";
  TableTextBytes shown = table_text(table, false);
  EXPECT_EQ(Section::EndOfFile, shown.end);
  EXPECT_TRUE(head + want == shown.text) << "the text of " << entries << " entries differs";
  TableTextBytes all = table_text(table, true);
  EXPECT_TRUE(head + want_hidden_too == all.text) << "the text of " << entries << " entries differs";
}

}  // namespace
