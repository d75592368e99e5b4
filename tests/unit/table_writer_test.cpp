// table_writer_test.cpp - the order of the entries and the bytes of the
// conversion table and its header, as laid out in memory and as written.
#include "table_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "conversion_line.h"
#include "entry_list.h"
#include "format.h"
#include "undump_test_support.h"

using undump_test::decode_table;

namespace {

class TableWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    run_options = MODE_UNDUMP | OPT_HIDDEN;
  }
  void TearDown() override { reset_program_state(); }

  static std::string image() {
    std::vector<std::uint8_t> bytes;
    build_table_image(bytes);
    return std::string(bytes.begin(), bytes.end());
  }
};

void parse_all(std::initializer_list<const char*> lines) {
  for (const char* line : lines) ASSERT_GT(parse_conversion_line(line), 0) << line;
}

TEST_F(TableWriter, ThreeEntriesInTwoGroups) {
  // 2 + 13 + 13 + 9: the sizes the parser gives these lines.
  parse_all({"b = x", "a = y", "ab ="});
  const std::string file = image();
  ASSERT_EQ(837u, file.size());
  EXPECT_EQ(as_hex(hex_text("4b 4f 56 5f 52 4b 20 20 30 35 30 30 30 30 30 30"  // KOV_RK  05000000
                       "20 00 20 00 20 01 00 02"                          // fixed words
                       "20 03"                                            // table_offset 800
                       "25 00"                                            // table_size 37
                       "00 00 00 00")),
            as_hex(file.substr(0, 32)));
  EXPECT_EQ(as_hex(hex_text("00 00                              # leading empty group\n"
                       "02 00                              # group 'a' at 2: two entries\n"
                       "0b 00 01 61 00 00 01 00 01 79 00   # 'a = y'\n"
                       "09 00 02 61 62 00 00 00 00         # 'ab =': roma + 7\n"
                       "01 00                              # group 'b' at 24\n"
                       "0b 00 01 62 00 00 01 00 01 78 00   # 'b = x'\n")),
            as_hex(file.substr(800)));
  // group_index: 'a' (0x61) at 288 + 0xC2, 'b' right after it; all else 0.
  std::string index(512, '\0');
  index[0xC2] = 0x02;
  index[0xC4] = 0x18;
  EXPECT_EQ(as_hex(index), as_hex(file.substr(288, 512)));
  EXPECT_EQ(37, table_header.table_size);
  EXPECT_EQ(2, table_header.group_index[unsigned{'a'}]);
  EXPECT_EQ(24, table_header.group_index[unsigned{'b'}]);
  // The list keeps its own order; only the table is sorted.
  EXPECT_EQ("b", entry_list[0].roma);
}

TEST_F(TableWriter, CharacterAttributesGoIntoTheHeaderAsTheyStand) {
  table_header.char_attr_table[0] = 0x01;
  table_header.char_attr_table[unsigned{'a'}] = 0xF0;  // bits without a letter too
  table_header.char_attr_table[0xFF] = 0x0F;
  const std::string file = image();
  std::array<int, 256> expected = undump_test::default_char_attr();
  expected[0] = 0x01;
  expected['a'] = 0xF0;
  expected[0xFF] = 0x0F;
  EXPECT_EQ(expected, decode_table(file).char_attr);
}

TEST_F(TableWriter, EmptyListIsTheLeadingGroupAlone) {
  const std::string file = image();
  ASSERT_EQ(802u, file.size());
  EXPECT_EQ("02 00", as_hex(file.substr(26, 2)));
  EXPECT_EQ(as_hex(std::string(512, '\0')), as_hex(file.substr(288, 512)));
  EXPECT_EQ("00 00", as_hex(file.substr(800)));
  EXPECT_EQ(2, table_header.table_size);
}

// Offsets of the 21 groups: 2 + 19 for the first group, 2 + 13 per single
// entry, 2 + 13 + 13 for the five pairs.
TEST_F(TableWriter, BuiltinEntriesAlone) {
  int size = 2;
  for (int i = 0; i < 26; ++i) size += parse_conversion_line(builtin_hidden_entries[i]);
  EXPECT_EQ(388, size);
  const std::string file = image();
  ASSERT_EQ(1188u, file.size());
  EXPECT_EQ(388, table_header.table_size);
  const struct {
    unsigned char first;
    int offset;
  } groups[] = {{0xB3, 2},   {0xB6, 23},  {0xB7, 38},  {0xB8, 53},  {0xB9, 68},  {0xBA, 83},
                {0xBB, 98},  {0xBC, 113}, {0xBD, 128}, {0xBE, 143}, {0xBF, 158}, {0xC0, 173},
                {0xC1, 188}, {0xC2, 203}, {0xC3, 218}, {0xC4, 233}, {0xCA, 248}, {0xCB, 276},
                {0xCC, 304}, {0xCD, 332}, {0xCE, 360}};
  std::array<int, 256> index{};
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
  EXPECT_EQ(as_hex(hex_text("02 00"
                       "0d 00 02 ce de 00 09 01 00 02 82 da 00"  // ﾎﾞ = ぼ
                       "0d 00 02 ce df 00 09 01 00 02 82 db 00")),  // ﾎﾟ = ぽ
            as_hex(file.substr(800 + 360)));
}

TEST_F(TableWriter, SortsByUnsignedBytesWithPrefixesFirst) {
  // Appended out of order; first bytes from every range of the code space.
  parse_all({"\xfc\xfc = x", "b = x", "\xa1 = x", "a\xff = x", "\x81\x40 = x", "ab = x",
             "\xe0\x40 = x", "a = x", "\x9f = x", "a\x80 = x", "\xdf = x", "a\x7f = x",
             "\x7f = x", "aa = x", "\x80 = x", "! = x"});
  const char* const expected[] = {"!",      "a",    "aa",   "ab",   "a\x7f", "a\x80",
                                  "a\xff",  "b",    "\x7f", "\x80", "\x81\x40", "\x9f",
                                  "\xa1",   "\xdf", "\xe0\x40", "\xfc\xfc"};
  auto decoded = decode_table(image());
  ASSERT_EQ("", decoded.error);
  ASSERT_EQ(std::size(expected), decoded.entries.size());
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(as_hex(std::string(expected[i])), as_hex(decoded.entries[i].roma)) << i;
}

TEST_F(TableWriter, CompareEntriesUsesUnsignedBytes) {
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
    EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << as_hex(std::string(c.a)) << " / " << as_hex(std::string(c.b));
  }
}

TEST_F(TableWriter, LongestStringsKeepTheirLengthBytes) {
  const std::string line = std::string(255, 'r') + " /C = " + std::string(255, 'c') + " " +
                           std::string(255, 'd');
  ASSERT_EQ(778, parse_conversion_line(line.c_str()));
  const std::string file = image();
  ASSERT_EQ(800u + 780u, file.size());
  // 2 + 1 + 255 + 1 + 1 + 2 + 2 * (1 + 255 + 1) = 776 = 0x0308.
  EXPECT_EQ("01 00 08 03 ff", as_hex(file.substr(802, 5)));
  EXPECT_EQ("00 20 02 00 ff 63", as_hex(file.substr(802 + 5 + 255, 6)));
  auto decoded = decode_table(file);
  ASSERT_EQ("", decoded.error);
  ASSERT_EQ(1u, decoded.entries.size());
  EXPECT_EQ(std::string(255, 'r'), decoded.entries[0].roma);
  EXPECT_EQ(std::vector<std::string>({std::string(255, 'c'), std::string(255, 'd')}),
            decoded.entries[0].candidates);
}

TEST_F(TableWriter, WriteTableWritesTheImage) {
  parse_all({"b = x", "a = y", "ab ="});
  TempDir dir;
  const std::string path = dir.path("out.bnt");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(0, write_table(fd));
  ::close(fd);
  EXPECT_EQ(as_hex(image()), as_hex(undump_test::read_file(path)));
}

// A write that falls short: the header alone cut (nothing after it is
// written), or the table cut after a whole header.
TEST_F(TableWriter, WriteTableReportsAShortWrite) {
  for (int i = 0; i < 26; ++i) parse_conversion_line(builtin_hidden_entries[i]);
  for (rlim_t limit : {rlim_t{0}, rlim_t{500}, rlim_t{800}, rlim_t{1187}}) {
    TempDir dir;
    const std::string path = dir.path("out.bnt");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    int result;
    {
      undump_test::FileSizeLimit cap(limit);
      result = write_table(fd);
    }
    ::close(fd);
    EXPECT_EQ(-1, result) << "limit " << limit;
    EXPECT_EQ(limit, undump_test::read_file(path).size()) << "limit " << limit;
  }
}

TEST_F(TableWriter, WriteTableReportsAFailedWrite) {
  int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(-1, write_table(fd));
  ::close(fd);
}

}  // namespace
