// rktab_tsv_import_test.cpp - which rules of a tab-separated table become
// conversion lines, which become the attributes T, N, M and B, and why each
// other rule is left out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rktab/tsv_import.h"
#include "rktab_test_support.h"

namespace {

TsvImport import_text(const std::string& text) { return import_tsv(text); }

// The characters that have bit, in byte order.
std::string with(const CharAttrTable& attr, unsigned char bit) {
  std::string out;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int c = 0; c < 256; ++c)
    if (attr[c] & bit) out += static_cast<char>(c);
  return out;
}

// Joins the conversion inputs with single spaces in table order, so one string comparison checks
// both which rules were kept and their order. An empty result means no conversions.
std::string inputs(const TsvImport& im) {
  std::string out;
  for (const TsvConversion& c : im.conversions) out += (out.empty() ? "" : " ") + c.input;
  return out;
}

// The columns are display columns (a tab to the next 8k+1, a wide character
// two) unless asked otherwise.
TEST(ImportTsv, WarningColumnsInEachMode) {
  // The character the warning is about, after a tab and wide characters; a
  // carriage return counts only as a byte; after a byte-order mark the bytes
  // count from the line's first.
  const struct {
    std::string text;
    std::size_t display, chars, bytes;
  } cases[] = {
      {"vu\tゔ", 9, 4, 4},
      {"x\tあ\tゔ", 17, 5, 7},
      {"\xEF\xBB\xBFx\tあい\tゔ", 17, 6, 10},
      {"x\tあ\xEF\xBC\x8Bう\tゔ", 17, 7, 13},  // ＋ U+FF0B is full width
      {"a\r{x}\tb", 2, 2, 3},                   // the special key comes before the control
      {"a\tb\r\x0B" "c", 10, 4, 4},            // the first control
  };
  for (const auto& c : cases) {
    const std::size_t want[] = {c.display, c.chars, c.bytes};
    const ColumnMode modes[] = {COLUMNS_DISPLAY, COLUMNS_CHARS, COLUMNS_BYTES};
    for (int m = 0; m < 3; ++m) {
      TsvImport im = import_tsv(c.text, modes[m]);
      ASSERT_EQ(1u, im.warnings.size()) << c.text;
      EXPECT_EQ(want[m], im.warnings[0].column) << c.text << " mode " << m;
    }
  }
}

// The columns are display columns (a tab to the next 8k+1, a wide character
// two) unless asked otherwise.
TEST(ImportTsv, RulesLeftOutAndWhy) {
  const std::string a255(255, 'a');
  std::string braces255;
  for (int i = 0; i < 255; ++i) braces255 += "{{}";
  const std::string brace255(255, '{');  // what the braces read as
  std::string kana127;
  for (int i = 0; i < 127; ++i) kana127 += "あ";
  const struct {
    const char* name;
    std::string text;
    const char* conversions;
    TsvWarning warning;  // line 0: none
  } cases[] = {
      {"plain", "a\tあ", "a", {0, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}}},
      {"no candidates", "*\t", "*", {0, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}}},
      {"key #", "#\tあ", "#", {0, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}}},
      {"one tab", "a\tあ\n\t\n", "a", {2, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}}},
      {"later wins", "fu\tふ\nhu\tふ\nfu\tふ\n", "hu fu", {1, TSV_SKIP_OVERRIDDEN, 0, 0, 3, {}}},
      {"Shift-JIS line", "ka\t" + hex_text("82 a9"), "", {1, TSV_SKIP_NOT_UTF8, 9, 0, 0, {}}},
      {"special key", "あ{<}\t\tぉ", "", {1, TSV_SKIP_SPECIAL_KEY, 3, 0, 0, {}}},
      {"attributes", "!\t\tあ\tNoTransliteration", "", {1, TSV_SKIP_ATTRIBUTES, 25, 0, 0, {}}},
      {"empty attributes", "a\tい\t\t", "a", {0, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}}},
      {"vertical tab", "a\tb\x0B" "c", "", {1, TSV_SKIP_CONTROL, 10, 0x0B, 0, {}}},
      {"CR inside", "a\tb\rc\n", "", {1, TSV_SKIP_CONTROL, 10, 0x0D, 0, {}}},
      {"Ctrl-Z", "a\x1A\tb", "", {1, TSV_SKIP_CONTROL, 2, 0x1A, 0, {}}},
      {"vu", "ka\tか\nvu\tゔ", "ka", {2, TSV_SKIP_NOT_SHIFT_JIS, 9, 0x3094, 0, {}}},
      {"wave dash", "~\t〜", "", {1, TSV_SKIP_NOT_SHIFT_JIS, 9, 0x301C, 0, {}}},
      {"full-width tilde", "~\t～", "~", {0, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}}},
      {"emoji", ":smile:\t😄", "", {1, TSV_SKIP_NOT_SHIFT_JIS, 9, 0x1F604, 0, {}}},
      {"non-ASCII input", ":piñata\t🪅", "", {1, TSV_SKIP_NOT_SHIFT_JIS, 4, 0x00F1, 0, {}}},
      {"in pending", "x\tあ\tゔ", "", {1, TSV_SKIP_NOT_SHIFT_JIS, 17, 0x3094, 0, {}}},
      {"input of 255", a255 + "\tx", a255.c_str(), {0, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}}},
      {"input of 256", a255 + "a\tx", "", {1, TSV_SKIP_TOO_LONG, 0, 0, 0, {}}},
      {"255 braces", braces255 + "\tx", brace255.c_str(), {0, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}}},
      {"output of 255", "k\t" + kana127 + "a", "k", {0, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}}},
      {"output of 256", "k\t" + kana127 + "あ", "", {1, TSV_SKIP_TOO_LONG, 0, 0, 0, {}}},
      {"tch", "tch\tっ\tch", "", {1, TSV_SKIP_PENDING, 0, 0, 0, {}}},
      {"www", "www\tw\tww", "", {1, TSV_SKIP_PENDING, 0, 0, 0, {}}},
      {"kana pending", "1\t\tあ", "", {1, TSV_SKIP_PENDING, 0, 0, 0, {}}},
      {"carry not in input", ":\tっ\tb", "", {1, TSV_SKIP_PENDING, 0, 0, 0, {}}},
      {"doubled symbol", ";;\tっ\t;", "", {1, TSV_SKIP_PENDING, 0, 0, 0, {}}},
      {"っ with two pending", "kk\tっ\tkk", "", {1, TSV_SKIP_PENDING, 0, 0, 0, {}}},
      {"header as a rule", "\xEF\xBB\xBF# romaji\tkana\t[pending]", "", {1, TSV_SKIP_PENDING, 0, 0, 0, {}}},
      {"five fields", "a\tb\tc\td\te\nb\tx", "b", {1, TSV_SKIP_EXTRA_FIELDS, 0, 0, 0, {}}},
  };
  for (const auto& c : cases) {
    TsvImport im = import_text(c.text);
    EXPECT_EQ(c.conversions, inputs(im)) << c.name;
    if (c.warning.line == 0) {
      EXPECT_TRUE(im.warnings.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(1u, im.warnings.size()) << c.name;
    const TsvWarning& w = im.warnings[0];
    EXPECT_EQ(c.warning.line, w.line) << c.name;
    EXPECT_EQ(c.warning.reason, w.reason) << c.name;
    EXPECT_EQ(c.warning.column, w.column) << c.name;
    EXPECT_EQ(c.warning.code, w.code) << c.name;
    EXPECT_EQ(c.warning.other_line, w.other_line) << c.name;
  }
}

TEST(ImportTsv, ConversionsKeepLinesOutputsAndBraces) {
  // The comment and the blank line are not rules but still count as lines, so the three rules keep
  // their places in the file: 2, 4 and 5.
  TsvImport im = import_text("# a comment\n{{}\t｛\n\nka\tか\nn'\tん\n");
  ASSERT_EQ(3u, im.conversions.size());
  EXPECT_EQ(2, im.conversions[0].line);
  EXPECT_EQ("{", im.conversions[0].input);
  EXPECT_EQ("｛", im.conversions[0].output);
  EXPECT_EQ(4, im.conversions[1].line);
  EXPECT_EQ("か", im.conversions[1].output);
  EXPECT_EQ("n'", im.conversions[2].input);
  EXPECT_EQ(3, im.rules_read);
  EXPECT_EQ(0, im.attribute_rules);
}

// The nineteen rules of N on n for a table whose conversions begin "na",
// "nn" and "nya": every lower-case consonant but n and y follows.
std::string n_rules_except(const std::string& left_out) {
  std::string text;
  // Each x in left_out loses its rule: "" gives all nineteen, "z" gives eighteen.
  for (char x : std::string("bcdfghjklmpqrstvwxz"))
    if (left_out.find(x) == std::string::npos) text += std::string("n") + x + "\tん\t" + x + "\n";
  return text;
}
// These conversions matter to the N cases: na, nn and nya are why n before n or y needs no pending
// rule. Changing them changes the set that n_rules_except has to supply.
const std::string N_CONVERSIONS = "na\tな\nnn\tん\nnya\tにゃ\n";

TEST(ImportTsv, AttributesFromRules) {
  const struct {
    const char* name;
    std::string text;
    const char *t, *n, *m, *b;
    const char* conversions;
    long attribute_rules;
    std::vector<std::pair<long, TsvSkipReason>> left_out;
  } cases[] = {
      {"doubled consonants", "kk\tっ\tk\nka\tか\nKK\tっ\tK\n", "Kk", "", "", "", "ka", 2, {}},
      {"n beside longer rules is N", "na\tな\nn\tん\nnn\tん\nkk\tっ\tk\nka\tか\n", "k", "n", "", "",
       "na nn ka", 2, {}},
      {"n alone is a conversion", "n\tん\n", "", "", "", "", "n", 0, {}},
      {"n before a pending rule only", "q\tん\nqq\tっ\tq\n", "q", "q", "", "", "", 2, {}},
      {"n giving n stays", "n\tn\nna\tな\n", "", "", "", "", "n na", 0, {}},
      // With "n" giving ん, an explicit ん rule for any follower is what N
      // does anyway: "ny" before u types as N's n, nya still waits for its a.
      {"N and explicit rules", "n\tん\nna\tな\nnk\tん\tk\nnya\tにゃ\nny\tん\ty\n", "", "n", "", "",
       "na nya", 3, {}},
      // Without a rule for n alone, a final n stays n, as it does with M:
      // M with B on the followers, not N.
      {"ん before consonants only", N_CONVERSIONS + n_rules_except(""), "", "", "n", "bcdfghjklmpqrstvwxz",
       "na nn nya", 19, {}},
      // A letter that is an entry by itself is typed before the next key is
      // seen: its doubling cannot be kept beside it.
      {"entry and doubling of one letter", "q\tおん\nqq\tっ\tq\n", "", "", "", "", "q", 0,
       {{2, TSV_SKIP_SHADOWED}}},
      {"m before b, m, p", "mb\tん\tb\nmm\tん\tm\nmp\tん\tp\nma\tま\n", "", "", "m", "bmp", "ma", 3, {}},
      {"m doubling too", "mm\tっ\tm\nmb\tん\tb\nmp\tん\tp\n", "m", "", "m", "bp", "", 3, {}},
      {"both cases", "mb\tん\tb\nmm\tん\tm\nmp\tん\tp\nMb\tん\tb\nMm\tん\tm\nMp\tん\tp\n", "", "", "Mm",
       "bmp", "", 6, {}},
      // B is one set for all M letters: k before b alone cannot join m.
      {"odd M letter", "mb\tん\tb\nmm\tん\tm\nmp\tん\tp\nMb\tん\tb\nMm\tん\tm\nMp\tん\tp\nkb\tん\tb\n", "", "",
       "Mm", "bmp", "", 6, {{7, TSV_SKIP_PENDING}}},
      // Some of N's rules only: n before exactly these eighteen is M with B
      // on them, which does no more than the rules.
      {"N with a rule missing", N_CONVERSIONS + n_rules_except("z"), "", "", "n", "bcdfghjklmpqrstvwx",
       "na nn nya", 18, {}},
      {"overridden doubling", "kk\tっ\tk\nkk\tか\n", "", "", "", "", "kk", 0, {{1, TSV_SKIP_OVERRIDDEN}}},
      {"ん with another output", "nk\tぬ\tk\n", "", "", "", "", "", 0, {{1, TSV_SKIP_PENDING}}},
  };
  for (const auto& c : cases) {
    TsvImport im = import_text(c.text);
    EXPECT_EQ(c.t, with(im.char_attr, CHAR_ATTR_T)) << c.name;
    EXPECT_EQ(c.n, with(im.char_attr, CHAR_ATTR_N)) << c.name;
    EXPECT_EQ(c.m, with(im.char_attr, CHAR_ATTR_M)) << c.name;
    EXPECT_EQ(c.b, with(im.char_attr, CHAR_ATTR_B)) << c.name;
    EXPECT_EQ(c.conversions, inputs(im)) << c.name;
    EXPECT_EQ(c.attribute_rules, im.attribute_rules) << c.name;
    std::vector<std::pair<long, TsvSkipReason>> left_out;
    for (const TsvWarning& w : im.warnings) left_out.emplace_back(w.line, w.reason);
    EXPECT_EQ(c.left_out, left_out) << c.name;
  }
}

TEST(ImportTsv, WarningsInLineOrderAndCounted) {
  TsvImport im = import_text("tch\tっ\tch\nvu\tゔ\nka\tか\nka\tカ\nwww\tw\tww\na\tb\tc\td\te\n");
  std::vector<long> lines;
  for (const TsvWarning& w : im.warnings) lines.push_back(w.line);
  EXPECT_EQ((std::vector<long>{1, 2, 3, 5, 6}), lines);
  EXPECT_EQ(2, count_warnings(im, TSV_SKIP_PENDING));
  EXPECT_EQ(1, count_warnings(im, TSV_SKIP_NOT_SHIFT_JIS));
  EXPECT_EQ(1, count_warnings(im, TSV_SKIP_OVERRIDDEN));
  EXPECT_EQ(1, count_warnings(im, TSV_SKIP_EXTRA_FIELDS));
  // Six lines give five rules read: the line with five fields is warned about but not counted,
  // while the overridden ka is. The sum of conversions, attribute rules and warnings is therefore
  // 6 here, one more than rules_read.
  EXPECT_EQ(5, im.rules_read);
}

}  // namespace
