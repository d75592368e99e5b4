// format_test.cpp - the header template, the header's byte layout, and the
// byte classes of the text form.
#include <cstdint>
#include <cstring>
#include <vector>

#include "format.h"
#include "test_support.h"

namespace {

std::vector<std::uint8_t> to_bytes(const TableHeader& h) {
  std::vector<std::uint8_t> b(TABLE_HEADER_SIZE, 0xEE);
  header_to_bytes(h, b.data());
  return b;
}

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

TEST(HeaderTemplate, DefaultAttributesAreTheFortyTwoConsonants) {
  // Written out by hand: b/p also B, m also B and M, n also N, every
  // consonant T; the same for both cases.
  const struct { char letter; std::uint8_t value; } expected[] = {
      {'b', 0x09}, {'c', 0x01}, {'d', 0x01}, {'f', 0x01}, {'g', 0x01}, {'h', 0x01},
      {'j', 0x01}, {'k', 0x01}, {'l', 0x01}, {'m', 0x0D}, {'n', 0x03}, {'p', 0x09},
      {'q', 0x01}, {'r', 0x01}, {'s', 0x01}, {'t', 0x01}, {'v', 0x01}, {'w', 0x01},
      {'x', 0x01}, {'y', 0x01}, {'z', 0x01},
  };
  std::uint8_t want[256] = {};
  for (const auto& e : expected) {
    want[static_cast<unsigned char>(e.letter)] = e.value;
    want[static_cast<unsigned char>(e.letter - 'a' + 'A')] = e.value;
  }
  std::vector<std::uint8_t> b = to_bytes(header_template);
  int non_zero = 0;
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(want[c], b[32 + c]) << "byte value 0x" << std::hex << c;
    EXPECT_EQ(want[c], header_template.char_attr_table[c]) << "byte value 0x" << std::hex << c;
    if (b[32 + c] != 0) ++non_zero;
  }
  EXPECT_EQ(42, non_zero);
}

TEST(TableHeader, StartsAsTemplateAndResetRestoresIt) {
  reset_table_header();
  EXPECT_EQ(to_bytes(header_template), to_bytes(table_header));
  table_header.magic[0] = 'X';
  table_header.table_offset = 1;
  table_header.char_attr_table[0x61] = 0xFF;  // a
  table_header.char_attr_table[0x62] = 0;  // b
  table_header.group_index[255] = 7;
  reset_table_header();
  EXPECT_EQ(to_bytes(header_template), to_bytes(table_header));
}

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
  h.group_index[0x61] = 0x8002;
  h.group_index[255] = 0xFEDC;
  std::vector<std::uint8_t> b = to_bytes(h);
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
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11 + (i >> 8));
  TableHeader h = header_from_bytes(bytes.data());
  EXPECT_EQ(bytes, to_bytes(h));
  EXPECT_EQ(read_le16(&bytes[24]), h.table_offset);
  EXPECT_EQ(read_le16(&bytes[26]), h.table_size);
  EXPECT_EQ(bytes[32 + 0x80], h.char_attr_table[0x80]);
  EXPECT_EQ(read_le16(&bytes[288 + 2 * 200]), h.group_index[200]);
}

TEST(ByteClasses, LeadBytesWhiteSpaceAndEscapes) {
  const struct {
    unsigned char c;
    bool lead, white, blank, escaped;
  } cases[] = {
      {0x00, false, false, false, false}, {0x08, false, false, false, false},
      {0x09, false, true, true, true},    {0x0A, false, true, false, false},
      {0x0D, false, true, false, false},  {0x0E, false, false, false, false},
      {0x1A, false, false, false, false}, {0x20, false, true, true, true},
      {0x3B, false, false, false, true},  {0x5C, false, false, false, true},
      {0x7F, false, false, false, false}, {0x80, false, false, false, false},
      {0x81, true, false, false, false},  {0x85, true, false, false, false},
      {0x9F, true, false, false, false},  {0xA0, false, false, false, false},
      {0xA1, false, false, false, false}, {0xDF, false, false, false, false},
      {0xE0, true, false, false, false},  {0xFC, true, false, false, false},
      {0xFD, false, false, false, false}, {0xFF, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.c));
    EXPECT_EQ(c.lead, is_lead_byte(c.c));
    EXPECT_EQ(c.white, is_white_space(c.c));
    EXPECT_EQ(c.blank, is_blank(c.c));
    EXPECT_EQ(c.escaped, is_escaped_byte(c.c));
  }
}

}  // namespace
