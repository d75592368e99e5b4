// rktab_utf8_test.cpp - the strict UTF-8 reader: every kind of ill-formed
// sequence is a fault at its first byte, and everything it accepts is
// written back byte for byte.
#include <gtest/gtest.h>

#include <ios>
#include <string>

#include "rktab/char_width.h"
#include "rktab/utf8.h"
#include "rktab_test_support.h"

namespace {

// The code points sit on both sides of each change in length, such as 7f (one byte) and c2 80
// (two), and on both sides of the surrogate gap, ed 9f bf and ee 80 80. Comparing length with the
// whole input shows that no byte is left over.
TEST(Utf8Decode, WellFormedAtTheLimits) {
  const struct { const char* bytes; char32_t code; } cases[] = {
      {"00", 0x00},          {"7f", 0x7F},          {"c2 80", 0x80},
      {"df bf", 0x7FF},      {"e0 a0 80", 0x800},   {"ed 9f bf", 0xD7FF},
      {"ee 80 80", 0xE000},  {"ef bb bf", 0xFEFF},  {"ef bf bf", 0xFFFF},
      {"f0 90 80 80", 0x10000}, {"f4 8f bf bf", 0x10FFFF},
      {"e3 81 82", 0x3042},  {"e3 82 94", 0x3094},  {"f0 9f 98 80", 0x1F600},
  };
  for (const auto& c : cases) {
    std::string bytes = hex_text(c.bytes);
    Utf8Char got = utf8_decode_at(bytes, 0);
    EXPECT_EQ(static_cast<int>(bytes.size()), got.length) << c.bytes;
    EXPECT_EQ(c.code, got.code) << c.bytes;
  }
}

TEST(Utf8Decode, EveryKindOfFault) {
  const char* const cases[] = {
      "80", "bf",                                    // a continuation byte first
      "c0 80", "c1 bf", "e0 80 80", "e0 9f bf",      // overlong
      "f0 80 80 80", "f0 8f bf bf",
      "ed a0 80", "ed bf bf",                        // surrogates
      "f4 90 80 80", "f5 80 80 80", "f7 bf bf bf",   // past U+10FFFF
      "f8 88 80 80 80", "fe", "ff",
      "c2", "e3 81", "f0 9f 98",                     // cut short
      "c2 41", "e3 41 82", "e3 81 41", "f0 9f 41 80", "e3 81 e3 81 82",  // not continued
      "82 a0", "83 5c",                              // Shift-JIS kana
  };
  for (const char* c : cases) {
    std::string bytes = hex_text(c);
    // A length of 0 is how the decoder reports a fault, so the code it returns is not looked at
    // here.
    EXPECT_EQ(0, utf8_decode_at(bytes, 0).length) << c;
    EXPECT_EQ(0u, utf8_first_fault(bytes)) << c;
  }
}

// Without a fault the result is the size of the string: "61 62" gives 2. So 0 means either an
// empty string or a bad first byte. A sequence cut short is reported at its lead byte, so "e3 81
// 82 e3 81" gives 3, not 5.
TEST(Utf8FirstFault, OffsetOfTheFirstBadByte) {
  const struct { const char* bytes; std::size_t fault; } cases[] = {
      {"", 0}, {"61 62", 2}, {"e3 81 82", 3}, {"61 e3 81 82 80", 4},
      {"e3 81 82 e3 81", 3}, {"61 82 a0 e3 81 82", 1}, {"f0 9f 98 80 ed a0 80", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fault, utf8_first_fault(hex_text(c.bytes))) << c.bytes;
}

TEST(Utf8Append, Forms) {
  const struct { char32_t code; const char* bytes; } cases[] = {
      {0x41, "41"}, {0x7FF, "df bf"}, {0x800, "e0 a0 80"}, {0x3042, "e3 81 82"},
      {0xFFFF, "ef bf bf"}, {0x10000, "f0 90 80 80"}, {0x1F600, "f0 9f 98 80"},
      {0x10FFFF, "f4 8f bf bf"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_TRUE(utf8_append(out, c.code));
    EXPECT_EQ(c.bytes, as_hex(out));
  }
  for (char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    // The text already in the string shows that a refused code point leaves it unchanged, with no
    // partial bytes appended.
    std::string out = "x";
    EXPECT_FALSE(utf8_append(out, bad));
    EXPECT_EQ("x", out);
  }
}

// Writer and reader agree on every scalar value.
TEST(Utf8Append, EveryScalarValueReadsBack) {
  std::string out;
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    // Surrogates D800 to DFFF are refused by utf8_append and would fail the assertion below; E000
    // is then tested in this same pass.
    if (code == 0xD800) code = 0xE000;
    out.clear();
    ASSERT_TRUE(utf8_append(out, code));
    Utf8Char back = utf8_decode_at(out, 0);
    ASSERT_EQ(code, back.code);
    ASSERT_EQ(static_cast<int>(out.size()), back.length);
  }
}

// A character counts once its first byte lies before the offset: あ fills bytes 1 to 3, so offsets
// 2 and 4 both give 2. The stray 0x80 at byte 8 counts as one character, which makes offset 9 give
// 4.
TEST(Utf8CharCount, CountsCharactersBeforeAnOffset) {
  // a, あ, 😀, a stray 0x80, b
  const std::string line = hex_text("61 e3 81 82 f0 9f 98 80 80 62");
  const struct { std::size_t offset, count; } cases[] = {
      {0, 0}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {10, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(c.count, utf8_char_count(line, c.offset)) << c.offset;
}

}  // namespace

TEST(CharWidth, AsATerminalShowsThem) {
  const struct {
    char32_t code;
    int width;
  } cases[] = {
      {U'a', 1},      {U'\u00e9', 1},  {U'\u0301', 0},  // a combining acute accent
      {U'\u3042', 2},  // あ
      {U'\u3094', 2},  // ゔ
      {U'\u3000', 2},  // the ideographic space: full-width
      {U'\uff76', 1},  // ｶ: half-width
      {U'\uff21', 2},  // Ａ: full-width
      {U'\u2252', 1},  // ≒: ambiguous, counted as narrow
      {U'\u200b', 0},  // a zero-width space (a format character)
      {U'\u00ad', 1},  // but the soft hyphen shows
      {U'\U0001F600', 2},  // an emoji
      {U'\U00020000', 2},  // a CJK ideograph of plane 2
  };
  for (const auto& c : cases) EXPECT_EQ(c.width, char_width(c.code)) << std::hex << static_cast<unsigned long>(c.code);
}
