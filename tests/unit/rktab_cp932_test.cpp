// rktab_cp932_test.cpp - the code page 932 tables against the Windows
// mapping. Every expected value was worked out with iconv on the command
// line (printf '\x83\x5c' | iconv -f CP932 -t UTF-16BE | od -An -tx1, and
// the other way), and the counts with a second converter (Python's cp932
// codec), never from this code.
#include <gtest/gtest.h>

#include <string>

#include "rktab/cp932.h"
#include "rktab_test_support.h"

namespace {

TEST(Cp932Decode, WindowsMappingAtTheKnownPoints) {
  const struct { const char* bytes; char32_t code; } cases[] = {
      {"00", 0x0000}, {"5c", 0x005C}, {"7e", 0x007E}, {"7f", 0x007F},  // backslash and tilde stay
      {"a1", 0xFF61}, {"df", 0xFF9F},                                 // half-width katakana
      {"81 40", 0x3000}, {"82 a0", 0x3042}, {"81 45", 0x30FB},
      {"83 5c", 0x30BD}, {"95 5c", 0x8868},                            // ソ 表: second byte 0x5C
      {"81 5f", 0xFF3C}, {"81 60", 0xFF5E}, {"81 61", 0x2225}, {"81 7c", 0xFF0D},
      {"81 91", 0xFFE0}, {"81 ca", 0xFFE2}, {"81 7e", 0x00D7}, {"81 80", 0x00F7},
      {"87 40", 0x2460}, {"87 54", 0x2160}, {"87 5d", 0x2169},         // NEC row 13
      {"87 90", 0x2252}, {"81 e0", 0x2252},                            // ≒ twice
      {"ed 40", 0x7E8A}, {"fa 5c", 0x7E8A},                            // NEC-selected and IBM
      {"ee f9", 0xFFE2}, {"fa 54", 0xFFE2},                            // ¬ three times with 81 ca
      {"fa 40", 0x2170}, {"fa 4a", 0x2160}, {"fc 4b", 0x9ED1},
      {"f0 40", 0xE000}, {"f9 fc", 0xE757},                            // user-defined area
      {"9f fc", 0x6ECC}, {"e0 40", 0x6F3E}, {"ea a4", 0x7199},
  };
  for (const auto& c : cases) {
    std::string bytes = hex_text(c.bytes);
    Cp932Char got = cp932_decode_at(bytes, 0);
    EXPECT_EQ(static_cast<int>(bytes.size()), got.length) << c.bytes;
    EXPECT_EQ(c.code, got.code) << c.bytes;
  }
}

TEST(Cp932Decode, BytesThatAreNoCharacter) {
  const char* const cases[] = {
      "80", "a0", "fd", "fe", "ff",      // one-byte values without a character
      "82",                              // a lead byte with nothing after it
      "82 3f", "82 7f", "82 fd", "82 0a",  // second byte out of range
      "85 40", "ea a5", "fc 4c", "86 9f", "ef 40",  // unassigned pairs
  };
  for (const char* c : cases) {
    std::string bytes = hex_text(c);
    EXPECT_EQ(0, cp932_decode_at(bytes, 0).length) << c;
  }
}

TEST(Cp932Encode, WindowsChoiceAmongTheForms) {
  const struct { char32_t code; const char* bytes; } cases[] = {
      {0x005C, "5c"}, {0x007E, "7e"}, {0x0000, "00"}, {0x000A, "0a"},
      {0xFF61, "a1"}, {0xFF9F, "df"}, {0x30BD, "83 5c"}, {0x8868, "95 5c"},
      {0xFF3C, "81 5f"}, {0xFF5E, "81 60"}, {0x2225, "81 61"}, {0xFF0D, "81 7c"},
      {0xFFE0, "81 91"}, {0xFFE2, "81 ca"}, {0xE000, "f0 40"}, {0xE757, "f9 fc"},
      {0x2160, "87 54"}, {0x2170, "fa 40"}, {0x7E8A, "fa 5c"}, {0x891C, "fa 5d"},
      {0x2252, "81 e0"}, {0x2261, "81 df"}, {0x222B, "81 e7"}, {0x2235, "81 e6"},
      {0x2229, "81 bf"}, {0x222A, "81 be"}, {0x221A, "81 e3"}, {0x22A5, "81 db"},
      {0x2220, "81 da"}, {0x221F, "87 98"}, {0xFF02, "fa 57"}, {0x2116, "87 82"},
      {0x3231, "87 8a"}, {0x9ED1, "fc 4b"},
  };
  for (const auto& c : cases) {
    Cp932Bytes got = cp932_encode(c.code);
    std::string bytes(reinterpret_cast<const char*>(got.bytes), static_cast<std::size_t>(got.length));
    EXPECT_EQ(c.bytes, as_hex(bytes)) << std::hex << static_cast<unsigned>(c.code);
  }
}

// iconv's converter also writes some of these (U+00A5 as 0x5C, U+301C as
// 0x8160), but they would come back as other characters, so they are not
// in the code page here.
TEST(Cp932Encode, CodePointsOutsideTheCodePage) {
  const char32_t cases[] = {0x3094, 0x00A5, 0x203E, 0x301C, 0x2212, 0x00A2, 0x00AC, 0x2016,
                            0x0080, 0x00A0, 0xFEFF, 0xFFFD, 0xE758, 0xD800, 0xFFFF, 0x1F600,
                            0x10FFFF, 0x110000};
  for (char32_t c : cases) {
    EXPECT_EQ(0, cp932_encode(c).length) << std::hex << static_cast<unsigned>(c);
    std::string out = "x";
    EXPECT_FALSE(cp932_append(out, c));
    EXPECT_EQ("x", out);
  }
}

TEST(Cp932RoundTrips, OnlyTheFormWindowsWrites) {
  const struct { const char* bytes; bool round_trips; } cases[] = {
      {"", true}, {"61 5c 7e", true}, {"83 5c 95 5c", true}, {"a1 df 82 a0", true},
      {"81 e0", true}, {"87 90", false}, {"81 df", true}, {"87 91", false},
      {"81 e7", true}, {"87 92", false}, {"81 e6", true}, {"87 9a", false}, {"fa 5b", false},
      {"81 bf", true}, {"87 9b", false}, {"81 be", true}, {"87 9c", false},
      {"87 54", true}, {"fa 4a", false}, {"87 82", true}, {"fa 59", false},
      {"fa 5c", true}, {"ed 40", false}, {"fc 4b", true}, {"ee fc", false},
      {"81 ca", true}, {"ee f9", false}, {"fa 54", false}, {"87 98", true},
      {"f0 40 f9 fc", true},
      {"61 87 90 62", false},  // one bad character spoils the string
      {"82", false}, {"61 82", false}, {"80", false}, {"85 40", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.round_trips, cp932_round_trips(hex_text(c.bytes))) << c.bytes;
}

// Every sequence at once: what is decoded encodes to a sequence that decodes
// to the same code point, and the second forms are exactly the known ones:
// 9604 two-byte characters (user-defined area included), of which 398 are
// second forms: the 374 NEC-selected IBM extensions (0xED40..0xEEFC), nine
// of NEC row 13 (0x8790 and its neighbours) and 15 IBM extensions
// (0xFA4A..0xFA54, 0xFA58..0xFA5B) that have a NEC or JIS form.
TEST(Cp932Table, EverySequenceDecodesAndEncodesConsistently) {
  int valid = 0, second_forms = 0, second_in_ed_ee = 0, second_in_87 = 0, second_in_fa = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x00; trail <= 0xFF; ++trail) {
      std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      Cp932Char c = cp932_decode_at(bytes, 0);
      if (c.length == 0) continue;
      ASSERT_EQ(2, c.length) << as_hex(bytes);
      ++valid;
      Cp932Bytes e = cp932_encode(c.code);
      ASSERT_GT(e.length, 0) << as_hex(bytes);
      std::string back(reinterpret_cast<const char*>(e.bytes), static_cast<std::size_t>(e.length));
      Cp932Char again = cp932_decode_at(back, 0);
      EXPECT_EQ(c.code, again.code) << as_hex(bytes);
      EXPECT_EQ(back == bytes, cp932_round_trips(bytes)) << as_hex(bytes);
      if (back == bytes) continue;
      // show --standard-codes puts the standard code in the second one's
      // place: it takes as many bytes.
      EXPECT_EQ(2, e.length) << as_hex(bytes);
      ++second_forms;
      if (lead == 0xED || lead == 0xEE) ++second_in_ed_ee;
      if (lead == 0x87) ++second_in_87;
      if (lead == 0xFA) ++second_in_fa;
    }
  }
  EXPECT_EQ(9604, valid);
  EXPECT_EQ(398, second_forms);
  EXPECT_EQ(374, second_in_ed_ee);
  EXPECT_EQ(9, second_in_87);
  EXPECT_EQ(15, second_in_fa);
  int singles = 0;
  for (int b = 0; b <= 0xFF; ++b) {
    std::string bytes(1, static_cast<char>(b));
    if (cp932_decode_at(bytes, 0).length == 1) {
      ++singles;
      EXPECT_TRUE(cp932_round_trips(bytes)) << b;
    }
  }
  EXPECT_EQ(128 + 63, singles);  // ASCII and half-width katakana
}

TEST(Cp932CharCount, CountsCharactersNotBytes) {
  const std::string line = hex_text("61 83 5c 82") ;  // a ソ and a lone lead byte
  const struct { std::size_t offset, count; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}};
  for (const auto& c : cases) EXPECT_EQ(c.count, cp932_char_count(line, c.offset)) << c.offset;
  // An unassigned pair is one faulty character; a lead byte before a byte
  // out of range stands alone.
  EXPECT_EQ(1u, cp932_char_count(hex_text("85 40"), 2));
  EXPECT_EQ(2u, cp932_char_count(hex_text("82 20"), 2));
  EXPECT_EQ(2u, cp932_span(hex_text("85 40"), 0));
  EXPECT_EQ(1u, cp932_span(hex_text("82 20"), 0));
  EXPECT_EQ(1u, cp932_span(hex_text("82"), 0));
  EXPECT_EQ(1u, cp932_span(hex_text("5c 40"), 0));
}

}  // namespace
