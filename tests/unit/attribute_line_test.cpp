// attribute_line_test.cpp - one line of an [Attribute] section: the character,
// the "=", the letters, and what a failure leaves behind.
#include "attribute_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "format.h"
#include "hex.h"
#include "line_fault.h"
#include "line_parts.h"
#include "table.h"
#include "text_form.h"

namespace {

// A table as the first [Attribute] header leaves it: every entry cleared.
Table cleared_table() {
  Table table;
  std::memset(table.char_attr_table, 0, sizeof table.char_attr_table);
  return table;
}

TEST(AttributeLine, OnClearedTable) {
  const struct {
    std::string line;
    int result;
    unsigned char character;  // whose entry is checked
    int value;                // that entry afterwards
  } cases[] = {
      {"n = NT", 0, 'n', 0x03},
      {"n=TN", 0, 'n', 0x03},
      {"n = N T ; comment", 0, 'n', 0x03},
      {"n = NTT", 0, 'n', 0x03},  // a repeated letter counts once
      {"a = BM", 0, 'a', 0x0C},
      {"a = B M", 0, 'a', 0x0C},
      {"a=MB", 0, 'a', 0x0C},
      {"a = BBM", 0, 'a', 0x0C},
      {"a\t=\tB\tM\t", 0, 'a', 0x0C},
      {"a = BMNT", 0, 'a', 0x0F},
      {"a = T ; comment", 0, 'a', 0x01},
      {"a = T;comment", 0, 'a', 0x01},
      {"a =;T", 0, 'a', 0x00},  // the comment begins right after the '='
      {"x =", 0, 'x', 0x00},
      {"\\  = N", 0, ' ', 0x02},
      {"\\\t = N", 0, '\t', 0x02},
      {"\\; = T", 0, ';', 0x01},
      {"\\\\ = M", 0, '\\', 0x04},
      {"\\a = B", 0, 'a', 0x08},  // a backslash before an ordinary byte
      {"= = B", 0, '=', 0x08},
      {"== B", 0, '=', 0x08},
      {"[ = B", 0, '[', 0x08},
      {"\xb1 = N", 0, 0xB1, 0x02},   // half-width katakana
      {"\x81 = T", 0, 0x81, 0x01},   // a lone lead-byte value
      {"\xff = T", 0, 0xFF, 0x01},
      {"\v = T", 0, 0x0B, 0x01},     // only space and tab are blanks
      {"\x7f=B", 0, 0x7F, 0x08},
      {"a", ERR_NO_EQUALS, 'a', 0},
      {"a ;= B", ERR_NO_EQUALS, 'a', 0},  // the comment begins before the '='
      {"a B", ERR_NO_EQUALS, 'a', 0},
      {"ab = B", ERR_NO_EQUALS, 'a', 0},
      {"\\", ERR_NO_EQUALS, '\\', 0},      // a lone backslash names no character
      {"\x82\xa0 = B", ERR_NO_EQUALS, 0x82, 0},  // a two-byte character
      {"a = b", ERR_BAD_ATTRIBUTE, 'a', 0},
      {"a = B, M", ERR_BAD_ATTRIBUTE, 'a', 0},  // no letter stored before the fault
      {"a = BX", ERR_BAD_ATTRIBUTE, 'a', 0},
      {"a = 1", ERR_BAD_ATTRIBUTE, 'a', 0},
      {"a = =", ERR_BAD_ATTRIBUTE, 'a', 0},
      {"a = B\v", ERR_BAD_ATTRIBUTE, 'a', 0},
      {std::string("a = B\0M", 7), 0, 'a', 0x08},  // the line ends at its NUL
  };
  for (const auto& c : cases) {
    Table table = cleared_table();
    EXPECT_EQ(c.result, parse_attribute_line(table, c.line.c_str())) << as_hex(c.line);
    EXPECT_EQ(c.value, table.char_attr_table[c.character]) << as_hex(c.line);
    // Exactly one entry changes on success, none on failure.
    int changed = 0;
    for (int b = 0; b < 256; ++b)
      if (b != c.character && table.char_attr_table[b] != 0) ++changed;
    EXPECT_EQ(0, changed) << as_hex(c.line);
  }
}

TEST(AttributeLine, DefinedCharacterIsRejectedBeforeTheRestOfTheLineIsRead) {
  const struct {
    const char* first;
    const char* second;
    int result;
    unsigned char character;
    int value;
  } cases[] = {
      {"a = B", "a = M", ERR_REDEFINED, 'a', 0x08},
      {"a = B", "a", ERR_REDEFINED, 'a', 0x08},       // not ERR_NO_EQUALS
      {"a = B", "a = q", ERR_REDEFINED, 'a', 0x08},   // not ERR_BAD_ATTRIBUTE
      {"a = B", "\\a = M", ERR_REDEFINED, 'a', 0x08},
      {"\x82 = T", "\x82\xa0 = B", ERR_REDEFINED, 0x82, 0x01},
      {"x =", "x = N", 0, 'x', 0x02},                 // 0 counts as not yet given
      {"x = b", "x = N", 0, 'x', 0x02},               // a failed line defined nothing
      {"a = B", "b = M", 0, 'b', 0x04},
  };
  for (const auto& c : cases) {
    Table table = cleared_table();
    parse_attribute_line(table, c.first);
    EXPECT_EQ(c.result, parse_attribute_line(table, c.second)) << c.first << " / " << c.second;
    EXPECT_EQ(c.value, table.char_attr_table[c.character]) << c.first << " / " << c.second;
  }
}

TEST(AttributeLine, ReportsWhereEachPartLies) {
  // Offsets into the line; -1: not found.
  const struct {
    const char* line;
    int key_begin, key_end, equals, letters_begin, letters_end;
    std::size_t letter_count;
    int fault, code;
  } cases[] = {
      {"a = B", 0, 1, 2, 4, 5, 1, -1, 0},
      {"a=T N ; x", 0, 1, 1, 2, 5, 2, -1, 0},
      {"\\; = M", 0, 2, 3, 5, 6, 1, -1, 0},
      {"a =", 0, 1, 2, -1, -1, 0, -1, 0},
      {"a = B q", 0, 1, 2, 4, 5, 1, 6, ERR_BAD_ATTRIBUTE},
      {"a ; = B", 0, 1, -1, -1, -1, 0, 7, ERR_NO_EQUALS},  // at the comment's end
      {"\\", -1, -1, -1, -1, -1, 0, 1, ERR_NO_EQUALS},      // a lone backslash names nothing
      {"x = N", 0, 1, -1, -1, -1, 0, 0, ERR_REDEFINED},    // x is defined first
  };
  for (const auto& c : cases) {
    Table table = cleared_table();
    parse_attribute_line(table, "x = T");
    LineParts parts;
    int result = parse_attribute_line(table, c.line, &parts);
    auto at = [&c](const char* p) { return p == nullptr ? -1 : static_cast<int>(p - c.line); };
    EXPECT_EQ(c.code, result) << c.line;
    EXPECT_EQ(c.code, parts.code) << c.line;
    EXPECT_EQ(c.key_begin, at(parts.key.begin)) << c.line;
    EXPECT_EQ(c.key_end, at(parts.key.end)) << c.line;
    EXPECT_EQ(c.equals, at(parts.equals)) << c.line;
    EXPECT_EQ(c.letters_begin, at(parts.letters.begin)) << c.line;
    EXPECT_EQ(c.letters_end, at(parts.letters.end)) << c.line;
    EXPECT_EQ(c.letter_count, parts.letters.length) << c.line;
    EXPECT_EQ(c.fault, at(parts.fault)) << c.line;
  }
}

TEST(AttributeLine, DefaultTableCountsAsDefined) {
  Table table;  // the defaults: consonants have attributes, vowels not
  EXPECT_EQ(ERR_REDEFINED, parse_attribute_line(table, "k = T"));
  EXPECT_EQ(ERR_REDEFINED, parse_attribute_line(table, "N"));
  EXPECT_EQ(0, parse_attribute_line(table, "a = T"));
  EXPECT_EQ(0x01, table.char_attr_table[unsigned{'a'}]);
}

// Every line the dumper can write for a character reads back as that entry:
// escaped blanks, ';' and backslash, and every other byte plain.
TEST(AttributeLine, WrittenFormOfEveryCarriableByteReadsBack) {
  const struct {
    int value;
    const char* letters;
  } values[] = {{0x01, "T"}, {0x02, "N"}, {0x04, "M"}, {0x08, "B"}, {0x0F, "BMNT"}, {0x0A, "BN"}};
  for (int b = 1; b < 256; ++b) {
    if (b == '\n' || b == '\r' || b == 0x1A) continue;  // a text line cannot carry them
    for (const auto& v : values) {
      Table table = cleared_table();
      std::string line;
      if (is_escaped_byte(static_cast<unsigned char>(b))) line += '\\';
      line += static_cast<char>(b);
      line += " = ";
      line += v.letters;
      ASSERT_EQ(0, parse_attribute_line(table, line.c_str())) << as_hex(line);
      EXPECT_EQ(v.value, table.char_attr_table[b]) << as_hex(line);
    }
  }
}

}  // namespace
