// format_test.cpp - the header template, the header's byte layout, and the
// entry record's encoding and check.
#include "format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hex.h"
#include "table_bytes.h"

namespace {

std::vector<std::uint8_t> to_bytes(const TableHeader& h) {
  // Filled with 0xEE and not zero, so that a byte header_to_bytes fails to write differs from the
  // zeros the tests expect in the reserved and group_index bytes.
  std::vector<std::uint8_t> b(TABLE_HEADER_SIZE, 0xEE);
  header_to_bytes(h, b.data());
  return b;
}

// Takes in everything but the attribute table, bytes 32 to 287, which the next test covers. The
// words are little endian: 288 is 0x0120 and appears as 20 01, and 800 is 0x0320 and appears as 20
// 03.
TEST(HeaderTemplate, FixedPartIsMagicWordsAndOffset800) {
  std::vector<std::uint8_t> b = to_bytes(header_template);
  ASSERT_EQ(800u, b.size());
  // "KOV_RK  05000000" (two spaces), the four fixed words 32, 32, 288, 512,
  // table_offset 800, table_size 0, four reserved zero bytes.
  std::vector<std::uint8_t> head = hex_bytes(
      "4b 4f 56 5f 52 4b 20 20 30 35 30 30 30 30 30 30"
      "20 00 20 00 20 01 00 02"
      "20 03"
      "00 00"
      "00 00 00 00");
  EXPECT_EQ(head, std::vector<std::uint8_t>(b.begin(), b.begin() + 32));
  // group_index: 256 zero words.
  EXPECT_EQ(std::vector<std::uint8_t>(512, 0), std::vector<std::uint8_t>(b.begin() + 288, b.end()));
}

// The bits are T 0x01, N 0x02, M 0x04 and B 0x08, so m is 0x08 + 0x04 + 0x01 = 0x0D and n is 0x02
// + 0x01 = 0x03.
TEST(HeaderTemplate, DefaultAttributesAreTheFortyTwoConsonants) {
  // Written out by hand: b/p also B, m also B and M, n also N, every
  // consonant T; the same for both cases.
  const struct { char letter; std::uint8_t value; } expected[] = {
      {'b', 0x09}, {'c', 0x01}, {'d', 0x01}, {'f', 0x01}, {'g', 0x01}, {'h', 0x01},
      {'j', 0x01}, {'k', 0x01}, {'l', 0x01}, {'m', 0x0D}, {'n', 0x03}, {'p', 0x09},
      {'q', 0x01}, {'r', 0x01}, {'s', 0x01}, {'t', 0x01}, {'v', 0x01}, {'w', 0x01},
      {'x', 0x01}, {'y', 0x01}, {'z', 0x01},
  };
  // Bytes not listed stay 0, so the loop below also proves that vowels, digits and bytes from 0x80
  // up have no attribute.
  std::uint8_t want[256] = {};
  for (const auto& e : expected) {
    want[static_cast<unsigned char>(e.letter)] = e.value;
    want[static_cast<unsigned char>(e.letter - 'a' + 'A')] = e.value;
  }
  std::vector<std::uint8_t> b = to_bytes(header_template);
  int non_zero = 0;
  for (int c = 0; c < 256; ++c) {
    // Checked in the written bytes and in the struct, which tells a wrong template from a wrong
    // copy into the file form.
    EXPECT_EQ(want[c], b[32 + c]) << "byte value 0x" << std::hex << c;
    EXPECT_EQ(want[c], header_template.char_attr_table[c]) << "byte value 0x" << std::hex << c;
    if (b[32 + c] != 0) ++non_zero;
  }
  // 21 letters in two cases. Counting the file bytes separately guards against a slip in the list
  // above, such as a letter entered twice.
  EXPECT_EQ(42, non_zero);
}

// Pins the layout in absolute offsets, so that a matching mistake in the reader and the writer
// cannot hide. Most words have two different halves, which makes a swapped byte order visible, and
// several have the top bit set, which a signed conversion could spoil.
TEST(TableHeader, FieldsSitLittleEndianAtTheirOffsets) {
  TableHeader h{};
  std::memcpy(h.magic, "0123456789abcdef", 16);
  h.fixed_words[0] = 0x0102;
  h.fixed_words[1] = 0xFFFE;
  h.fixed_words[2] = 0x8001;
  h.fixed_words[3] = 0x00FF;
  h.table_offset = 0xABCD;
  h.table_size = 0x7FFF;
  h.reserved[0] = 0x11;
  h.reserved[3] = 0x44;
  h.char_attr_table[0] = 0xC3;
  h.char_attr_table[255] = 0x5A;
  h.group_index[0] = 0x1234;
  // Index 0x61 is 97, so the word lies at 288 + 2 * 97 = 482. The last index, 255, lies at 798 and
  // ends the header at 800.
  h.group_index[0x61] = 0x8002;
  h.group_index[255] = 0xFEDC;
  std::vector<std::uint8_t> b = to_bytes(h);
  // In the bytes column, 00*254 stands for 254 zero bytes. It covers offsets 33 to 286, so
  // together with its neighbours the whole attribute table is checked.
  const struct { std::size_t offset; const char* bytes; } fields[] = {
      {0, "30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66"},
      {16, "02 01 fe ff 01 80 ff 00"},
      {24, "cd ab"},
      {26, "ff 7f"},
      {28, "11 00 00 44"},
      {32, "c3"},
      {33, "00*254"},
      {287, "5a"},
      {288, "34 12"},
      {288 + 2 * 0x61, "02 80"},
      {798, "dc fe"},
  };
  for (const auto& f : fields) {
    std::vector<std::uint8_t> want = hex_bytes(f.bytes);
    EXPECT_EQ(want, std::vector<std::uint8_t>(b.begin() + f.offset, b.begin() + f.offset + want.size()))
        << "at offset " << f.offset;
  }
  // And back: every field as it was.
  TableHeader back = header_from_bytes(b.data());
  EXPECT_EQ(0, std::memcmp(back.magic, h.magic, 16));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(h.fixed_words[i], back.fixed_words[i]) << i;
  EXPECT_EQ(h.table_offset, back.table_offset);
  EXPECT_EQ(h.table_size, back.table_size);
  EXPECT_EQ(0, std::memcmp(back.reserved, h.reserved, 4));
  EXPECT_EQ(0, std::memcmp(back.char_attr_table, h.char_attr_table, 256));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(h.group_index[i], back.group_index[i]) << i;
}

TEST(TableHeader, AnyEightHundredBytesSurviveARoundTrip) {
  // A different value at every offset, so that a field read from or written
  // to the wrong place shows.
  std::vector<std::uint8_t> bytes(TABLE_HEADER_SIZE);
  // i * 37 alone would repeat after 256 offsets, since 256 * 37 is a multiple of 256. Adding i >>
  // 8 shifts each block by one: offset 0 holds 11 and offset 256 holds 12.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11 + (i >> 8));
  TableHeader h = header_from_bytes(bytes.data());
  EXPECT_EQ(bytes, to_bytes(h));
  // The round trip shows only that reading and writing agree with each other. These lines tie some
  // fields to their fixed offsets as well.
  EXPECT_EQ(read_le16(&bytes[24]), h.table_offset);
  EXPECT_EQ(read_le16(&bytes[26]), h.table_size);
  EXPECT_EQ(bytes[32 + 0x80], h.char_attr_table[0x80]);
  EXPECT_EQ(read_le16(&bytes[288 + 2 * 200]), h.group_index[200]);
}

TEST(EntryRecord, EncodeLaysOutTheFieldsAsTheFileHoldsThem) {
  const std::string r255(255, 'r');
  const std::string c255(255, 'c');
  // The cases reach the limits: no candidates, all attribute bits set, and strings of 255 bytes,
  // the most a length byte can state. The longest entry takes 7 + 255 + 2 * 257 = 776 bytes.
  const struct {
    std::string roma;
    int attr;
    std::vector<std::string> candidates;
  } cases[] = {
      {"ka", CONV_ATTR_K | CONV_ATTR_H, {"\x82\xa9", "x"}},
      {"a", 0, {}},
      {"\xb6\xde", 0xFF, {"\x83\x5c"}},
      {r255, CONV_ATTR_C, {c255, c255}},
  };
  for (const auto& c : cases) {
    const std::string expected = entry_bytes(c.roma, c.attr, c.candidates);
    const std::string block = candidate_block(c.candidates);
    std::vector<std::uint8_t> out(expected.size() + 8, 0xEE);
    // The block is passed without a length or a count, so encode_entry has to find both from its
    // contents. It returns the position just past the entry, from which the test takes the length.
    std::uint8_t* end = encode_entry(out.data(), c.roma.data(), c.roma.size(),
                                     static_cast<std::uint8_t>(c.attr), block.data());
    // Fatal, because the checks below rely on it: once the size is right, end lies at the first of
    // the 8 spare bytes and may be read.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(end - out.data())) << as_hex(c.roma);
    EXPECT_EQ(as_hex(expected), as_hex(std::string(out.begin(), out.begin() + (end - out.data()))))
        << as_hex(c.roma);
    EXPECT_EQ(0xEE, *end) << "written past the entry";
  }
}

// The record is the entry without its entry_length word.
TEST(EntryRecord, CheckAcceptsOnlyFieldsThatLieInside) {
  // The fixed fields take 5 bytes plus the roma string. "02 61 62 00 00 00" needs 7 and has 6, so
  // it is refused before a candidate is reached. Slack at the end is accepted, since the fields
  // still lie inside.
  const struct {
    const char* name;
    const char* record;
    bool sound;
    std::size_t roma_length;
    int conv_attr;
    unsigned candidates;
  } cases[] = {
      {"no candidates", "01 61 00 09 00 00", true, 1, 0x09, 0},
      {"one candidate", "01 61 00 00 01 00 02 82 a0 00", true, 1, 0, 1},
      {"slack after the last candidate", "01 61 00 00 01 00 02 82 a0 00 5c 0a", true, 1, 0, 1},
      {"empty roma string", "00 00 00 00 00", true, 0, 0, 0},
      {"empty candidate", "01 61 00 00 01 00 00 00", true, 1, 0, 1},
      {"nothing at all", "", false, 0, 0, 0},
      {"fixed fields past the record", "02 61 62 00 00 00", false, 0, 0, 0},
      {"roma length 255 in a short record", "ff 61 00 00 01 00 02 82 a0 00", false, 0, 0, 0},
      {"candidate length byte past the record", "01 61 00 00 01 00", false, 0, 0, 0},
      {"candidate bytes past the record", "01 61 00 00 01 00 05 82 a0 00", false, 0, 0, 0},
      {"candidate terminator past the record", "01 61 00 00 01 00 02 82 a0", false, 0, 0, 0},
      {"second candidate past the record", "01 61 00 00 02 00 02 82 a0 00 01 61", false, 0, 0, 0},
      {"candidate count 0xFFFF", "01 61 00 00 ff ff 02 82 a0 00", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For the empty record the vector's data() may be null, so check_record has to look at the
    // size before it reads the first byte.
    const std::vector<std::uint8_t> record = hex_bytes(c.record);
    RecordFields fields{};
    EXPECT_EQ(c.sound, check_record(record.data(), record.size(), fields));
    // For a refused record only the return value is pinned. What fields then holds is left open,
    // and the zeros in those rows are placeholders.
    if (!c.sound) continue;
    EXPECT_EQ(c.roma_length, fields.roma_length);
    EXPECT_EQ(c.conv_attr, fields.conv_attr);
    EXPECT_EQ(c.candidates, fields.candidate_count);
  }
}

}  // namespace
