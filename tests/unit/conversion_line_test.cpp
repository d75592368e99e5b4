// conversion_line_test.cpp - one line of a [Conversion] section made into an
// entry: the roma string, the attributes after "/", the "=", the candidates,
// the length limits, and the size the entry adds.
#include "conversion_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "format.h"
#include "hex.h"
#include "line_fault.h"
#include "line_parts.h"
#include "table.h"
#include "table_bytes.h"

namespace {

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

const std::string KA = "\x82\xa9";    // か
const std::string KA_K = "\x83\x4a";  // カ
const std::string SO = "\x83\x5c";    // ソ, second byte 0x5C

struct Row {
  std::string before;  // parsed first when not empty (must be accepted)
  std::string line;
  int result;          // the size, or the error code
  std::string roma;
  int conv_attr;
  std::vector<std::string> candidates;
};

std::array<int, 256> first_byte_counts(const Table& table) {
  std::array<int, 256> counts{};
  for (int b = 0; b < 256; ++b) counts[b] = table.first_byte_count(static_cast<unsigned char>(b));
  return counts;
}

// Parses row.line after row.before in a new table and checks the result; on
// failure the table must be exactly as before the line.
void check_row(const Row& row) {
  Table table;
  if (!row.before.empty()) {
    ASSERT_GT(parse_conversion_line(table, row.before.c_str()), 0) << row.before;
  }
  const std::size_t count = table.entry_count();
  const std::array<int, 256> counts = first_byte_counts(table);
  const std::string label = as_hex(row.line);

  int result = parse_conversion_line(table, row.line.c_str());
  EXPECT_EQ(row.result, result) << label;
  if (row.result < 0) {
    EXPECT_EQ(count, table.entry_count()) << label;
    EXPECT_EQ(counts, first_byte_counts(table)) << label;
    return;
  }
  ASSERT_EQ(count + 1, table.entry_count()) << label;
  const ConvEntry& e = table.entries().back();
  EXPECT_EQ(as_hex(row.roma), as_hex(e.roma)) << label;
  EXPECT_EQ(row.conv_attr, e.conv_attr) << label;
  EXPECT_EQ(as_hex(candidate_block(row.candidates)), as_hex(e.candidates)) << label;
  EXPECT_EQ(row.candidates.size(), block_candidates(e.candidates).size()) << label;
  EXPECT_TRUE(table.has_entry(row.roma)) << label;
}

// Sizes: 7 + roma length, 2 + length per candidate, 2 more for a new first
// byte. Each row's number is worked out by hand from that rule.
TEST(ConversionLine, WorkedExamples) {
  const Row rows[] = {
      {"", "ka /K = " + KA + " " + KA_K, 19, "ka", CONV_ATTR_K, {KA, KA_K}},
      {"", "ka / K=" + KA + "\t" + KA_K + " ; two candidates", 19, "ka", CONV_ATTR_K, {KA, KA_K}},
      {"", "ka/K = " + KA, 17, "ka/K", 0, {KA}},
      {"", "\\; = \x81\x47", 14, ";", 0, {"\x81\x47"}},  // ；
      {"", "ka=" + KA, ERR_NO_EQUALS, "", 0, {}},
  };
  for (const Row& r : rows) check_row(r);
}

TEST(ConversionLine, EqualsSignAndComments) {
  const Row rows[] = {
      {"", "a =", 10, "a", 0, {}},
      {"b = x", "a =", 10, "a", 0, {}},
      {"ab =", "a =", 8, "a", 0, {}},  // 'a' shares its first byte
      {"", "a = ; note", 10, "a", 0, {}},
      {"", "a =;x", 10, "a", 0, {}},
      {"", "a = x;y", 15, "a", 0, {"x;y"}},  // glued to a candidate it belongs to it
      {"", "a = x ;y z", 13, "a", 0, {"x"}},
      {"", "a = x;", 14, "a", 0, {"x;"}},
      {"", "a = \\;", 13, "a", 0, {";"}},
      {"", "a ; = x", ERR_NO_EQUALS, "", 0, {}},  // the comment begins before the '='
      {"", "a;b = x", 15, "a;b", 0, {"x"}},
      {"", "= = x", 13, "=", 0, {"x"}},
      {"", "a\t=\tx\ty", 16, "a", 0, {"x", "y"}},
      {"", "a= x", ERR_NO_EQUALS, "", 0, {}},    // 'a=' is the roma string
      {"", "a\\= = x", 14, "a=", 0, {"x"}},
      {"", "ka", ERR_NO_EQUALS, "", 0, {}},
      {"ka = x", "ka", ERR_REDEFINED, "", 0, {}},  // the duplicate test comes first
      {"a = y", "\\a = x", ERR_REDEFINED, "", 0, {}},  // escapes go before the test
      {"a = y", "a /q = x", ERR_REDEFINED, "", 0, {}},
      {"", "a == x", 16, "a", 0, {"=", "x"}},
      {"", "a ==x", 14, "a", 0, {"=x"}},
  };
  for (const Row& r : rows) check_row(r);
}

TEST(ConversionLine, AttributesAfterSlash) {
  const Row rows[] = {
      {"", "ka /K H = x", ERR_NO_EQUALS, "", 0, {}},
      {"", "ka /k = x", ERR_BAD_ATTRIBUTE, "", 0, {}},
      {"", "ka /K;H = x", ERR_BAD_ATTRIBUTE, "", 0, {}},
      {"", "ka /K; = x", ERR_BAD_ATTRIBUTE, "", 0, {}},
      {"", "ka / = x", 14, "ka", 0, {"x"}},
      {"", "ka /= x", 14, "ka", 0, {"x"}},
      {"", "ka /=x", 14, "ka", 0, {"x"}},
      {"", "ka /KK = x", 14, "ka", CONV_ATTR_K, {"x"}},
      {"", "ka /KFHOC = x", 14, "ka", 0x3B, {"x"}},
      {"", "ka /CO = x", 14, "ka", CONV_ATTR_O | CONV_ATTR_C, {"x"}},
      {"", "ka\t/\tF\t= x", 14, "ka", CONV_ATTR_F, {"x"}},
      {"", "ka /H=x", 14, "ka", CONV_ATTR_H, {"x"}},
      {"", "ka /K / = x", ERR_NO_EQUALS, "", 0, {}},
      {"", "ka /K", ERR_NO_EQUALS, "", 0, {}},
      {"", "ka /", ERR_NO_EQUALS, "", 0, {}},
      {"", "ka /K\v= x", ERR_NO_EQUALS, "", 0, {}},
      {"", "ka /KX = x", ERR_BAD_ATTRIBUTE, "", 0, {}},
      {"", "ka /\x82\xa0 = x", ERR_BAD_ATTRIBUTE, "", 0, {}},
      // Bad letters are found before a missing "=" or a candidate too long.
      {"", "ka /k " + repeat('x', 300), ERR_BAD_ATTRIBUTE, "", 0, {}},
  };
  for (const Row& r : rows) check_row(r);
}

TEST(ConversionLine, LengthLimitsCountBytesAfterEscapes) {
  const std::string a255 = repeat('a', 255);
  const Row rows[] = {
      {"", a255 + " = x", 267, a255, 0, {"x"}},
      {"", repeat('a', 256) + " = x", ERR_ROMA_TOO_LONG, "", 0, {}},
      {"", repeat('a', 254) + "\\b = x", 267, repeat('a', 254) + "b", 0, {"x"}},
      {"", a255 + "\\b = x", ERR_ROMA_TOO_LONG, "", 0, {}},
      {"", repeat("\\ ", 255) + " = x", 267, repeat(' ', 255), 0, {"x"}},
      {"", repeat("\\ ", 256) + " = x", ERR_ROMA_TOO_LONG, "", 0, {}},
      {"", repeat("\x82\xa0", 128) + " = x", ERR_ROMA_TOO_LONG, "", 0, {}},  // 256 bytes
      // Too long is found before a missing "=".
      {"", repeat('a', 256), ERR_ROMA_TOO_LONG, "", 0, {}},

      {"", "a = " + repeat('x', 255), 267, "a", 0, {repeat('x', 255)}},
      {"", "a = " + repeat('x', 256), ERR_KANA_TOO_LONG, "", 0, {}},
      {"", "a = " + repeat('x', 253) + KA, 267, "a", 0, {repeat('x', 253) + KA}},
      {"", "a = " + repeat('x', 254) + KA, ERR_KANA_TOO_LONG, "", 0, {}},
      {"", "a = " + repeat('x', 254) + "\\;", 267, "a", 0, {repeat('x', 254) + ";"}},
      {"", "a = " + repeat("\\;", 256), ERR_KANA_TOO_LONG, "", 0, {}},
      {"", "a = " + repeat(SO, 127) + "\\x", 267, "a", 0, {repeat(SO, 127) + "x"}},
      {"", "a = x " + repeat('y', 256) + " z", ERR_KANA_TOO_LONG, "", 0, {}},
      {"", "a = " + repeat('y', 255) + " " + repeat('z', 255), 524, "a", 0,
       {repeat('y', 255), repeat('z', 255)}},
  };
  for (const Row& r : rows) check_row(r);
}

TEST(ConversionLine, EscapesAndTwoByteCharacters) {
  const Row rows[] = {
      // Roma strings go byte by byte: 0x5C is an escape wherever it stands.
      {"", "a\\ b = x", 15, "a b", 0, {"x"}},
      {"", "\\\\ = x", 13, "\\", 0, {"x"}},
      {"", "\x83\\\\ = x", 14, SO, 0, {"x"}},
      {"", SO + " = x", ERR_NO_EQUALS, "", 0, {}},  // 5C escapes the space
      {"", "a\\", ERR_NO_EQUALS, "", 0, {}},         // a final backslash stays: 'a\'
      {"", "\\", ERR_NO_EQUALS, "", 0, {}},
      {"", "\x82\xa0 = x", 14, "\x82\xa0", 0, {"x"}},
      {"", "\x81 = x", 13, "\x81", 0, {"x"}},  // a lead byte ends a roma string at a blank
      // Candidates: a lead byte takes the byte after it, whatever it is.
      {"", "a = " + SO, 14, "a", 0, {SO}},
      {"", "a = " + SO + " b", 17, "a", 0, {SO, "b"}},
      {"", "a = \x81 b", 15, "a", 0, {"\x81 b"}},   // the space is its second byte
      {"", "a = \x81\tb c", 18, "a", 0, {"\x81\tb", "c"}},
      {"", "a = \x81;b", 15, "a", 0, {"\x81;b"}},
      {"", "a = \x81\\ b", 17, "a", 0, {"\x81\\", "b"}},  // not an escape after a lead byte
      // An escaped lead byte stands alone.
      {"", "a = \\\x81 b", 16, "a", 0, {"\x81", "b"}},
      {"", "a = \\\x81" "b", 14, "a", 0, {"\x81" "b"}},
      {"", "a = \\\\", 13, "a", 0, {"\\"}},
      {"", "a = \\  b", 16, "a", 0, {" ", "b"}},
      // A backslash that ends the line stays in its candidate.
      {"", "a = \\", 13, "a", 0, {"\\"}},
      {"", "a = x\\", 14, "a", 0, {"x\\"}},
      // A lead byte that ends the line is taken alone, nothing read past it.
      {"", "a = \x81", 13, "a", 0, {"\x81"}},
      {"", "a = x\x81", 14, "a", 0, {"x\x81"}},
      {"", "a = " + KA + "\x81", 15, "a", 0, {KA + "\x81"}},
      // Half-width katakana and bytes past the lead ranges are one byte each.
      {"", "a = \xa1\xdf\xa0\xfd\xfe\xff", 18, "a", 0, {"\xa1\xdf\xa0\xfd\xfe\xff"}},
      {"", "a = \x80 b", 16, "a", 0, {"\x80", "b"}},
  };
  for (const Row& r : rows) check_row(r);
}

TEST(ConversionLine, VerticalTabAndFormFeed) {
  const Row rows[] = {
      {"", "\va = x", ERR_NO_EQUALS, "", 0, {}},  // no roma string
      {"", "\fa = x", ERR_NO_EQUALS, "", 0, {}},
      {"", "a\v= x", ERR_NO_EQUALS, "", 0, {}},
      // Where a candidate could begin, they separate candidates like a blank.
      {"", "a = x\vy", 16, "a", 0, {"x", "y"}},
      {"", "a = x\fy", 16, "a", 0, {"x", "y"}},
      {"", "a =\v\fx", 13, "a", 0, {"x"}},
      {"", "a = x\v", 13, "a", 0, {"x"}},
      {"", "a = \f", 10, "a", 0, {}},
      {"", "a = x \v ;y", 13, "a", 0, {"x"}},
      {"", "a = x\v\v\f\fy", 16, "a", 0, {"x", "y"}},
      {"", "a = \\\vx", 14, "a", 0, {"\vx"}},  // escaped, it is part of the candidate
      {"", "a = \x81\v", 14, "a", 0, {"\x81\v"}},  // a second byte is never white space
  };
  for (const Row& r : rows) check_row(r);
}

TEST(ConversionLine, LineEndsAtItsFirstNul) {
  const Row rows[] = {
      {"", std::string("a = x\0y z", 9), 13, "a", 0, {"x"}},
      {"", std::string("a\0 = x", 6), ERR_NO_EQUALS, "", 0, {}},
      {"", std::string("a = \x81\0x", 7), 13, "a", 0, {"\x81"}},
      {"", std::string("a = \\\0x", 7), 13, "a", 0, {"\\"}},
      {"", std::string("a\\\0 = x", 7), ERR_NO_EQUALS, "", 0, {}},
  };
  for (const Row& r : rows) check_row(r);
}

TEST(ConversionLine, FailedLineLeavesItsRomaStringFree) {
  const std::string failing[] = {"ab /k = x", "ab", "ab = " + repeat('x', 256)};
  for (const std::string& line : failing) {
    Table table;
    ASSERT_LT(parse_conversion_line(table, line.c_str()), 0) << line;
    EXPECT_FALSE(table.has_entry("ab")) << line;
    // Still the first entry with 'a': the group word is counted.
    EXPECT_EQ(15, parse_conversion_line(table, "ab = \x82\xa9")) << line;
  }
}

// Where the parser says each part lies, as offsets into the line ("-1":
// not found), and the lengths it read.
struct Found {
  int key_begin, key_end;
  std::size_t key_length;
  int letters_begin, letters_end;
  int equals;
  std::vector<std::pair<int, int>> candidates;  // begin, end
  int fault;
  int code;
};

Found found_in(const std::string& before, const char* line) {
  Table table;
  if (!before.empty()) {
    EXPECT_GT(parse_conversion_line(table, before.c_str()), 0) << before;
  }
  LineParts parts;
  int result = parse_conversion_line(table, line, &parts);
  auto at = [line](const char* p) { return p == nullptr ? -1 : static_cast<int>(p - line); };
  Found f{at(parts.key.begin), at(parts.key.end), parts.key.length, at(parts.letters.begin),
          at(parts.letters.end), at(parts.equals), {}, at(parts.fault), parts.code};
  for (const LineSpan& c : parts.candidates) f.candidates.push_back({at(c.begin), at(c.end)});
  EXPECT_EQ(result < 0 ? result : 0, parts.code) << line;
  return f;
}

TEST(ConversionLine, ReportsWhereEachPartLies) {
  const struct {
    const char* before;
    const char* line;
    Found found;
  } cases[] = {
      {"", "a = x y", {0, 1, 1, -1, -1, 2, {{4, 5}, {6, 7}}, -1, 0}},
      {"", "a =x\ty", {0, 1, 1, -1, -1, 2, {{3, 4}, {5, 6}}, -1, 0}},
      {"", "ka /KF = \x82\xa9 \x83\x4a", {0, 2, 2, 4, 6, 7, {{9, 11}, {12, 14}}, -1, 0}},
      {"", "ka / = x", {0, 2, 2, -1, -1, 5, {{7, 8}}, -1, 0}},
      {"", "a =", {0, 1, 1, -1, -1, 2, {}, -1, 0}},
      {"", "a = ; x", {0, 1, 1, -1, -1, 2, {}, -1, 0}},
      {"", "a = x;y z", {0, 1, 1, -1, -1, 2, {{4, 7}, {8, 9}}, -1, 0}},
      {"", "\\  = \\ x", {0, 2, 1, -1, -1, 3, {{5, 8}}, -1, 0}},
      {"", "a = x\x0by", {0, 1, 1, -1, -1, 2, {{4, 5}, {6, 7}}, -1, 0}},  // a vertical tab separates candidates
      {"", "a = \x83\x5c y", {0, 1, 1, -1, -1, 2, {{4, 6}, {7, 8}}, -1, 0}},  // ソ's 5c is its second byte
      // Faults: where each lies, and what was found before it.
      {"", "ka=x", {0, 4, 4, -1, -1, -1, {}, 4, ERR_NO_EQUALS}},
      {"", "ka ; = x", {0, 2, 2, -1, -1, -1, {}, 8, ERR_NO_EQUALS}},  // the comment's end
      {"", "ka /KX = x", {0, 2, 2, 4, 5, -1, {}, 5, ERR_BAD_ATTRIBUTE}},
      {"ka = x", "ka = y", {0, 2, 2, -1, -1, -1, {}, 0, ERR_REDEFINED}},
      {"k\\a = x", "k\\a = y", {0, 3, 2, -1, -1, -1, {}, 0, ERR_REDEFINED}},
  };
  for (const auto& c : cases) {
    Found f = found_in(c.before, c.line);
    const Found& e = c.found;
    EXPECT_EQ(e.key_begin, f.key_begin) << as_hex(c.line);
    EXPECT_EQ(e.key_end, f.key_end) << as_hex(c.line);
    EXPECT_EQ(e.key_length, f.key_length) << as_hex(c.line);
    EXPECT_EQ(e.letters_begin, f.letters_begin) << as_hex(c.line);
    EXPECT_EQ(e.letters_end, f.letters_end) << as_hex(c.line);
    EXPECT_EQ(e.equals, f.equals) << as_hex(c.line);
    EXPECT_EQ(e.candidates, f.candidates) << as_hex(c.line);
    EXPECT_EQ(e.fault, f.fault) << as_hex(c.line);
    EXPECT_EQ(e.code, f.code) << as_hex(c.line);
  }
}

TEST(ConversionLine, ReportsTheWholeLengthOfWhatIsTooLong) {
  // A roma string past the limit, with a backslash and without: its whole
  // length after escapes, though the parser stops reading it at the limit.
  for (const std::string& roma : {repeat('r', 300), "\\;" + repeat('r', 299)}) {
    std::string line = roma + " = x";
    LineParts parts;
    Table table;
    EXPECT_EQ(ERR_ROMA_TOO_LONG, parse_conversion_line(table, line.c_str(), &parts));
    EXPECT_EQ(300u, parts.key.length);
    EXPECT_EQ(line.c_str() + roma.size(), parts.key.end);
    EXPECT_EQ(line.c_str(), parts.fault);
  }
  // The candidate too long is the last one found, with its length.
  std::string line = "a = x \\ " + repeat(KA, 128) + " y";
  LineParts parts;
  Table table;
  EXPECT_EQ(ERR_KANA_TOO_LONG, parse_conversion_line(table, line.c_str(), &parts));
  ASSERT_EQ(2u, parts.candidates.size());
  EXPECT_EQ(257u, parts.candidates[1].length);
  EXPECT_EQ(parts.candidates[1].begin, parts.fault);
  EXPECT_EQ(line.c_str() + 6, parts.fault);
}

}  // namespace
