// table_writer_test.cpp - the order of the entries and the bytes of the
// table file image: the header, the groups and their index, the entries.
#include "table_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "conversion_line.h"
#include "format.h"
#include "hex.h"
#include "table.h"
#include "table_bytes.h"
#include "text_form.h"

namespace {

// Holds the image as a string so that the tests can cut fields out with substr and print them with
// as_hex. The iterator pair keeps the zero bytes, which a C string would end at.
std::string image(const Table& table) {
  std::vector<std::uint8_t> bytes = build_table_image(table);
  return std::string(bytes.begin(), bytes.end());
}

// Parses the lines in the given order into one table. A line whose result is not positive is
// reported by its text and the rest still run: gtest's ASSERT macros cannot be used in a function
// that returns a value.
Table table_of(std::initializer_list<const char*> lines) {
  Table table;
  for (const char* line : lines) EXPECT_GT(parse_conversion_line(table, line), 0) << line;
  return table;
}

TEST(TableWriter, ThreeEntriesInTwoGroups) {
  // 2 + 13 + 13 + 9: the sizes the parser gives these lines.
  const std::string file = image(table_of({"b = x", "a = y", "ab ="}));
  // The table part starts at 800, where the 512-byte index at 288 ends, so the file is 800 + 37
  // bytes.
  ASSERT_EQ(837u, file.size());
  EXPECT_EQ(as_hex(hex_text("4b 4f 56 5f 52 4b 20 20 30 35 30 30 30 30 30 30"  // KOV_RK  05000000
                       "20 00 20 00 20 01 00 02"                          // fixed words
                       "20 03"                                            // table_offset 800
                       "25 00"                                            // table_size 37
                       "00 00 00 00")),
            as_hex(file.substr(0, 32)));
  // Each note needs its \n, because hex_text skips from '#' to the line end and would swallow the
  // literals that follow. An entry's first word counts itself: 2 length + 1 + 1 roma + 1 NUL + 1
  // attribute + 2 count + 1 + 1 + 1 candidate = 11 = 0x0b.
  EXPECT_EQ(as_hex(hex_text("00 00                              # leading empty group\n"
                       "02 00                              # group 'a' at 2: two entries\n"
                       "0b 00 01 61 00 00 01 00 01 79 00   # 'a = y'\n"
                       "09 00 02 61 62 00 00 00 00         # 'ab =': roma + 7\n"
                       "01 00                              # group 'b' at 24\n"
                       "0b 00 01 62 00 00 01 00 01 78 00   # 'b = x'\n")),
            as_hex(file.substr(800)));
  // group_index: 'a' (0x61) at 288 + 0xC2, 'b' right after it; all else 0.
  std::string index(512, '\0');
  // The index holds one little-endian word per first byte, so 0x61 is at 2 * 0x61 = 0xC2. Its
  // value is an offset from the start of the table part, not of the file.
  index[0xC2] = 0x02;
  // Group 'b' follows the leading group, the count word of 'a' and its two entries: 2 + 2 + 11 + 9
  // = 24 = 0x18. The high bytes stay 0 for offsets below 256.
  index[0xC4] = 0x18;
  EXPECT_EQ(as_hex(index), as_hex(file.substr(288, 512)));
}

TEST(TableWriter, CharacterAttributesGoIntoTheHeaderAsTheyStand) {
  Table table;
  table.char_attr_table[0] = 0x01;
  table.char_attr_table[unsigned{'a'}] = 0xF0;  // bits without a letter too
  table.char_attr_table[0xFF] = 0x0F;
  const std::string file = image(table);
  // Starting from the defaults and comparing all 256 values also shows that the bytes not set here
  // keep their default attributes.
  std::array<int, 256> expected = default_char_attr();
  expected[0] = 0x01;
  expected['a'] = 0xF0;
  expected[0xFF] = 0x0F;
  EXPECT_EQ(expected, decode_table(file).char_attr);
}

TEST(TableWriter, EmptyListIsTheLeadingGroupAlone) {
  const std::string file = image(Table());
  ASSERT_EQ(802u, file.size());
  EXPECT_EQ("02 00", as_hex(file.substr(26, 2)));
  // An index word of 0 means that no group has that first byte. The leading empty group takes up
  // offset 0, so no real group can start there.
  EXPECT_EQ(as_hex(std::string(512, '\0')), as_hex(file.substr(288, 512)));
  EXPECT_EQ("00 00", as_hex(file.substr(800)));
  EXPECT_EQ("", decode_table(file).error);
}

// Offsets of the 21 groups: 2 + 19 for the first group, 2 + 13 per single
// entry, 2 + 13 + 13 for the five pairs.
TEST(TableWriter, BuiltinEntriesAlone) {
  Table table;
  // Starts at 2 for the leading group; each parse result adds the entry's size, plus a count word
  // when the line opens a group: 21 + 20 * 15 + 5 * 13 = 386, 388 in all.
  int size = 2;
  for (const char* line : builtin_hidden_entries) size += parse_conversion_line(table, line);
  EXPECT_EQ(388, size);
  const std::string file = image(table);
  ASSERT_EQ(1188u, file.size());
  EXPECT_EQ("84 01", as_hex(file.substr(26, 2)));  // table_size 388
  const struct {
    unsigned char first;
    int offset;
  } groups[] = {{0xB3, 2},   {0xB6, 23},  {0xB7, 38},  {0xB8, 53},  {0xB9, 68},  {0xBA, 83},
                {0xBB, 98},  {0xBC, 113}, {0xBD, 128}, {0xBE, 143}, {0xBF, 158}, {0xC0, 173},
                {0xC1, 188}, {0xC2, 203}, {0xC3, 218}, {0xC4, 233}, {0xCA, 248}, {0xCB, 276},
                {0xCC, 304}, {0xCD, 332}, {0xCE, 360}};
  std::array<int, 256> index{};
  // Bytes without a group stay 0, so the comparison below also catches an index word set for a
  // byte that has no entries.
  for (const auto& g : groups) index[g.first] = g.offset;
  auto decoded = decode_table(file);
  ASSERT_EQ("", decoded.error);
  EXPECT_EQ(index, decoded.group_index);
  EXPECT_EQ(21, decoded.groups);
  EXPECT_EQ(as_hex(hex_text("01 00 13 00 02 b3 de 00 09 02 00"  // ｳﾞ, /KH, two candidates
                       "02 83 94 00 04 82 a4 81 4a 00")),   // ヴ, う゛
            as_hex(file.substr(800 + 2, 21)));
  EXPECT_EQ(as_hex(hex_text("02 00"
                       "0d 00 02 ca de 00 09 01 00 02 82 ce 00"  // ﾊﾞ = ば
                       "0d 00 02 ca df 00 09 01 00 02 82 cf 00")),  // ﾊﾟ = ぱ
            as_hex(file.substr(800 + 248, 28)));
  // No length is given to substr, so this also shows that the file ends with the last group: 800 +
  // 360 + 28 = 1188.
  EXPECT_EQ(as_hex(hex_text("02 00"
                       "0d 00 02 ce de 00 09 01 00 02 82 da 00"  // ﾎﾞ = ぼ
                       "0d 00 02 ce df 00 09 01 00 02 82 db 00")),  // ﾎﾟ = ぽ
            as_hex(file.substr(800 + 360)));
}

TEST(TableWriter, SortsByUnsignedBytesWithPrefixesFirst) {
  // Appended out of order; first bytes from every range of the code space.
  const Table table =
      table_of({"\xfc\xfc = x", "b = x", "\xa1 = x", "a\xff = x", "\x81\x40 = x", "ab = x",
                "\xe0\x40 = x", "a = x", "\x9f = x", "a\x80 = x", "\xdf = x", "a\x7f = x",
                "\x7f = x", "aa = x", "\x80 = x", "! = x"});
  // Signed char comparison would put the strings from 0x80 up before '!', and "a\x80" before "aa".
  const char* const expected[] = {"!",      "a",    "aa",   "ab",   "a\x7f", "a\x80",
                                  "a\xff",  "b",    "\x7f", "\x80", "\x81\x40", "\x9f",
                                  "\xa1",   "\xdf", "\xe0\x40", "\xfc\xfc"};
  auto decoded = decode_table(image(table));
  ASSERT_EQ("", decoded.error);
  // Must stop the test on a mismatch, since the loop indexes both lists by the same i.
  ASSERT_EQ(std::size(expected), decoded.entries.size());
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(as_hex(std::string(expected[i])), as_hex(decoded.entries[i].roma)) << i;
}

TEST(TableWriter, SortsStringsThatShareLongBeginnings) {
  // The writer sorts a group by the 8 bytes after the first at once: these
  // differ only past them, or in their length, or by a byte of 0x80 up.
  const std::vector<std::string> romas = {
      "abbbbbbbbc", "abbbbbbbb", "abbbbbbbbb", "abbbbbbbbb\x80", "abbbbbbbbba", "abbbbbbb",
      "abbbbbbbb\xff", "ab\xff", "ab", "abbbbbbbbbbbbbbbbbbbbz", "abbbbbbbbbbbbbbbbbbbby",
      "a\x80" "bbbbbbb", "a\x7f", "b", "a"};
  Table table;
  // Appended directly, so the strings need no escaping or parsing and only the writer's order is
  // under test.
  for (const std::string& r : romas) table.append_entry(ConvEntry{r, 0, std::string(1, '\0')});
  std::vector<std::string> want = romas;
  std::sort(want.begin(), want.end(), [](const std::string& x, const std::string& y) {
    // The expected order is worked out apart from compare_entries. The casts are needed because
    // plain char may be signed, and a string that is a prefix of another comes first.
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char a, char b) {
      return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
    });
  });
  auto decoded = decode_table(image(table));
  ASSERT_EQ("", decoded.error);
  std::vector<std::string> got;
  for (const TableEntry& e : decoded.entries) got.push_back(e.roma);
  EXPECT_EQ(want, got);
}

TEST(TableWriter, CompareEntriesUsesUnsignedBytes) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"a", "b", -1},       {"b", "a", 1},           {"a", "a", 0},
      {"a", "ab", -1},      {"ab", "a", 1},          {"ab", "b", -1},
      {"\x80", "a", 1},     {"a\x80", "a\x7f", 1},   {"\xff", "\xfe", 1},
      {"\x81\x40", "\xa1", -1}, {"\xa1", "\xe0\x40", -1}, {"a\xff", "ab", 1},
  };
  for (const auto& c : cases) {
    ConvEntry a{c.a, 0, std::string(1, '\0')};
    ConvEntry b{c.b, 0, std::string(1, '\0')};
    int r = compare_entries(&a, &b);
    // Only the sign of the result is checked, reduced to -1, 0 or 1, so the comparison may return
    // a difference of any size.
    EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << as_hex(std::string(c.a)) << " / " << as_hex(std::string(c.b));
  }
}

TEST(TableWriter, LongestStringsKeepTheirLengthBytes) {
  const std::string line = std::string(255, 'r') + " /C = " + std::string(255, 'c') + " " +
                           std::string(255, 'd');
  Table table;
  // 776 bytes for the entry and 2 for the count word of its new group; the leading empty group
  // brings the table part to 780.
  ASSERT_EQ(778, parse_conversion_line(table, line.c_str()));
  const std::string file = image(table);
  ASSERT_EQ(800u + 780u, file.size());
  // 2 + 1 + 255 + 1 + 1 + 2 + 2 * (1 + 255 + 1) = 776 = 0x0308.
  EXPECT_EQ("01 00 08 03 ff", as_hex(file.substr(802, 5)));
  // Skips the group count, the entry length, the roma length byte and the 255 roma bytes. Then
  // come the roma's NUL, the attribute 0x20 for /C, the count 2, the length 0xff and the first
  // 'c'.
  EXPECT_EQ("00 20 02 00 ff 63", as_hex(file.substr(802 + 5 + 255, 6)));
  auto decoded = decode_table(file);
  ASSERT_EQ("", decoded.error);
  ASSERT_EQ(1u, decoded.entries.size());
  EXPECT_EQ(std::string(255, 'r'), decoded.entries[0].roma);
  // Lengths of 255 must be read back as unsigned bytes, and the two candidates must keep their
  // order from the line.
  EXPECT_EQ(std::vector<std::string>({std::string(255, 'c'), std::string(255, 'd')}),
            decoded.entries[0].candidates);
}

}  // namespace
