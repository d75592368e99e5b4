// rktab_tsv_reader_test.cpp - lines, fields and special keys of the
// tab-separated table, with the oddities real tables have: a byte-order mark
// before a "#" header that is a rule, a rule for the key "#", a line of one
// tab, a trailing tab, no line feed at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rktab/tsv_reader.h"
#include "rktab_test_support.h"

namespace {

TEST(ReadTsv, LinesAndWhatTheyAre) {
  const struct {
    const char* name;
    std::string text;
    long lines, empty, comments;
    std::vector<long> rule_lines;
    std::vector<long> wide;
    bool bom;
  } cases[] = {
      {"empty", "", 0, 0, 0, {}, {}, false},
      {"one rule", "a\tあ\n", 1, 0, 0, {1}, {}, false},
      {"no final LF", "a\tあ\nb\tい", 2, 0, 0, {1, 2}, {}, false},
      {"CR LF", "a\tあ\r\n\r\nb\tい\r\n", 3, 1, 0, {1, 3}, {}, false},
      {"empty lines", "\n\n", 2, 2, 0, {}, {}, false},
      {"comment, rule for #", "# comment\n#\t\tあ\tNewChunk\n", 2, 0, 1, {2}, {}, false},
      {"line of one tab", "\t\n", 1, 0, 0, {1}, {}, false},
      {"five fields", "a\tb\tc\td\te\nx\ty\n", 2, 0, 0, {2}, {1}, false},
      {"BOM", "\xEF\xBB\xBF" "a\tあ\n", 1, 0, 0, {1}, {}, true},
      {"BOM only", "\xEF\xBB\xBF", 0, 0, 0, {}, {}, true},
      {"blanks only", "   \n", 1, 0, 1, {}, {}, false},
  };
  for (const auto& c : cases) {
    TsvTable t = read_tsv(c.text);
    EXPECT_EQ(c.lines, t.lines) << c.name;
    EXPECT_EQ(c.empty, t.empty_lines) << c.name;
    EXPECT_EQ(c.comments, t.comment_lines) << c.name;
    std::vector<long> got;
    for (const TsvRule& r : t.rules) got.push_back(r.line);
    EXPECT_EQ(c.rule_lines, got) << c.name;
    EXPECT_EQ(c.wide, t.wide_lines) << c.name;
    EXPECT_EQ(c.bom, t.bom) << c.name;
  }
}

TEST(ReadTsv, Fields) {
  const struct {
    std::string line;
    int fields;
    const char *input, *output, *pending, *attributes;
  } cases[] = {
      {"ka\tか", 2, "ka", "か", "", ""},
      {"kk\tっ\tk", 3, "kk", "っ", "k", ""},
      {"q\t\tー\t", 4, "q", "", "ー", ""},  // trailing tab: an empty fourth field
      {"1\t\tあ\tNewChunk NoTransliteration", 4, "1", "", "あ", "NewChunk NoTransliteration"},
      {"\t", 2, "", "", "", ""},
      {"q \t→", 2, "q ", "→", "", ""},      // a blank is part of the field
      {"a\tb\rc", 2, "a", "b\rc", "", ""},  // only the CR of the line end goes
      {"\xEF\xBB\xBF# romaji\tkana\t[pending]", 3, "# romaji", "kana", "[pending]", ""},
  };
  for (const auto& c : cases) {
    TsvTable t = read_tsv(c.line + "\r\n");
    ASSERT_EQ(1u, t.rules.size()) << c.line;
    const TsvRule& r = t.rules[0];
    EXPECT_EQ(c.fields, r.fields) << c.line;
    EXPECT_EQ(c.input, r.input) << c.line;
    EXPECT_EQ(c.input, r.field(0)) << c.line;
    EXPECT_EQ(c.output, r.field(1)) << c.line;
    EXPECT_EQ(c.pending, r.field(2)) << c.line;
    EXPECT_EQ(c.pending, r.pending) << c.line;
    EXPECT_EQ(c.attributes, r.field(3)) << c.line;
    EXPECT_EQ(std::string::npos, r.special_key) << c.line;
    EXPECT_EQ(std::string::npos, r.utf8_fault) << c.line;
  }
}

TEST(ReadTsv, SpecialKeysAndBraces) {
  const std::size_t none = std::string::npos;
  const struct {
    const char* line;
    const char *input, *pending;
    std::size_t special_key;
  } cases[] = {
      {"{{}\t｛", "{", "", none},           // {{} is a literal brace
      {"a{{}b\tx\t{{}", "a{b", "{", none},
      {"{x\ty", "{x", "", none},            // no closing brace: a literal
      {"x}\ty", "x}", "", none},
      {"あ{<}\t\tぉ", "あ{<}", "ぉ", 3},    // the offset is in bytes
      {"あ*\t\t{*}ぁ", "あ*", "{*}ぁ", 6},
      {"{!}\t\t{*}", "{!}", "{*}", 0},
      {"{}\tx", "{}", "", 0},
      {"{{}{a}\tx", "{{a}", "", 3},
  };
  for (const auto& c : cases) {
    TsvTable t = read_tsv(c.line);
    ASSERT_EQ(1u, t.rules.size()) << c.line;
    EXPECT_EQ(c.input, t.rules[0].input) << c.line;
    EXPECT_EQ(c.pending, t.rules[0].pending) << c.line;
    EXPECT_EQ(c.special_key, t.rules[0].special_key) << c.line;
  }
}

TEST(ReadTsv, FirstByteThatIsNoUtf8) {
  const struct { std::string line; std::size_t fault; } cases[] = {
      {"ka\t" + hex_text("82 a9"), 3},         // a Shift-JIS line
      {"a\tb\t" + hex_text("ed a0 80"), 4},    // a surrogate
      {"a\tあ" + hex_text("e3 81"), 5},         // cut short at the end
  };
  for (const auto& c : cases) {
    TsvTable t = read_tsv(c.line);
    ASSERT_EQ(1u, t.rules.size());
    EXPECT_EQ(c.fault, t.rules[0].utf8_fault) << as_hex(c.line);
  }
}

}  // namespace
