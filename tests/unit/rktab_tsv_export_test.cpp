// rktab_tsv_export_test.cpp - a table as tab-separated rules: entries, the
// attributes written out as pending rules, the counts of what the form
// cannot hold, and the import of the result giving the table back.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "rktab/tsv_export.h"
#include "rktab/tsv_import.h"

namespace {

// The table starts as all zeroes and the bits are ORed in, so a character named twice would keep
// both bits. The cast stops a char above 0x7F from becoming a negative index where char is signed.
CharAttrTable attrs(std::initializer_list<std::pair<char, unsigned char>> bits) {
  CharAttrTable a{};
  for (const auto& b : bits) a[static_cast<unsigned char>(b.first)] |= b.second;
  return a;
}

constexpr unsigned char T = CHAR_ATTR_T, N = CHAR_ATTR_N, M = CHAR_ATTR_M, B = CHAR_ATTR_B;

TEST(ExportTsv, EntriesThenAttributeRules) {
  const std::vector<TsvEntry> entries = {
      {"ka", "か", 1, 0x02, false}, {"na", "な", 0, 0, false}, {"nn", "ん", 0, 0, false},
      {"nya", "にゃ", 0, 0, false}, {"a", "あ", 0, 0, false},  {"xx", "ｶﾞ", 0, 0x08, true},
      {"*", "", 0, 0, false},
  };
  TsvExport ex = export_tsv(entries, attrs({{'k', T}, {'n', N}, {'m', M}, {'b', B}, {'p', B}}));
  // N on n: n alone, and before every printable ASCII character but a (na),
  // n (nn) and y (nya), "{" written as {{}.
  std::string n_rules = "n\tん\n";
  for (char x = '!'; x <= '~'; ++x) {
    if (x == 'a' || x == 'n' || x == 'y') continue;
    std::string shown = x == '{' ? "{{}" : std::string(1, x);
    n_rules += "n" + shown + "\tん\t" + shown + "\n";
  }
  EXPECT_EQ("ka\tか\nna\tな\nnn\tん\nnya\tにゃ\na\tあ\n*\t\n"
            "kk\tっ\tk\nmb\tん\tb\nmp\tん\tp\n" + n_rules,
            format_tsv(ex.rules));
  EXPECT_EQ(6, ex.entries_written);
  EXPECT_EQ(3 + 1 + 91, ex.attribute_rules);
  EXPECT_EQ(1, ex.hidden);
  EXPECT_EQ(1, ex.further_candidates);
  EXPECT_EQ(1, ex.entries_with_further);
  EXPECT_EQ(1, ex.conversion_attributes);
  EXPECT_EQ(0, ex.unwritable);
  EXPECT_EQ(0, ex.shadowed_rules);
  EXPECT_EQ(0, ex.unexpressed_attributes);
}

TEST(ExportTsv, WhatTheFormCannotHold) {
  std::vector<TsvEntry> every_n_pair;
  for (char x : std::string("bcdfghjklmnpqrstvwxyz")) every_n_pair.push_back({std::string("n") + x, "x"});
  const struct {
    const char* name;
    std::vector<TsvEntry> entries;
    CharAttrTable attr;
    long attribute_rules, shadowed, unexpressed, unwritable, conversion_attributes;
    const char* named;        // characters whose attributes change typing, no rule giving them
    const char* open_point;   // letters whose own entry shadows T or M
  } cases[] = {
      {"T on a symbol", {}, attrs({{';', T}}), 0, 0, 1, 0, 0, ";", ""},
      {"a symbol that is an entry by itself", {{";", "x"}}, attrs({{';', T}}), 0, 0, 1, 0, 0, "", ""},
      {"a bit without a letter", {}, attrs({{'a', 0x10}}), 0, 0, 1, 0, 0, "", ""},
      {"B without M", {}, attrs({{'b', B}}), 0, 0, 1, 0, 0, "", ""},
      {"M without B", {}, attrs({{'m', M}}), 0, 0, 1, 0, 0, "", ""},
      {"B on a lead byte", {}, attrs({{'m', M}, {'\x82', B}}), 0, 0, 2, 0, 0, "\x82", ""},
      {"T beats M on the same pair", {}, attrs({{'m', T | M | B}}), 1, 0, 1, 0, 0, "", ""},
      // Entries begin with n before the 21 consonants: n alone and the other 73.
      {"N beside entries of n", every_n_pair, attrs({{'n', N}}), 1 + 73, 0, 0, 0, 0, "", ""},
      {"an entry has the T rule's input", {{"kk", "っか"}}, attrs({{'k', T}}), 0, 1, 1, 0, 0, "", ""},
      // An entry of the letter alone shadows each rule of the letter: T's,
      // M's before b, and N's (n alone, and before the 92 others).
      {"the letter is an entry", {{"n", "ぬ"}}, attrs({{'n', T | M | N}, {'b', B}}), 0, 1 + 1 + 1 + 92, 2, 0, 0,
       "", "n"},
      {"tab in a roma string", {{"a\tb", "x"}, {"c", "y\tz"}, {"d", "w"}}, attrs({}), 0, 0, 0, 2, 0, "", ""},
      {"attribute letters", {{"a", "x", 0, 0x01}, {"b", "y", 0, 0x30}, {"c", "z", 0, 0}}, attrs({}), 0, 0, 0,
       0, 2, "", ""},
  };
  for (const auto& c : cases) {
    TsvExport ex = export_tsv(c.entries, c.attr);
    EXPECT_EQ(c.attribute_rules, ex.attribute_rules) << c.name;
    EXPECT_EQ(c.shadowed, ex.shadowed_rules) << c.name;
    EXPECT_EQ(c.unexpressed, ex.unexpressed_attributes) << c.name;
    EXPECT_EQ(c.unwritable, ex.unwritable) << c.name;
    EXPECT_EQ(c.conversion_attributes, ex.conversion_attributes) << c.name;
    EXPECT_EQ(c.named, ex.unexpressed_characters) << c.name;
    EXPECT_EQ(c.open_point, ex.open_point_letters) << c.name;
  }
}

TEST(FormatTsv, BracesInInputAndPendingOnly) {
  // An opening brace becomes {{} in the input and pending fields, while the output field keeps it
  // bare and a closing brace is never changed. An empty pending drops the third field, and the
  // space after q must survive.
  EXPECT_EQ("{{}\t{\n{{}a}\tx\t{{}\nq \t→\n",
            format_tsv({{"{", "{", ""}, {"{a}", "x", "{"}, {"q ", "→", ""}}));
  EXPECT_EQ("", format_tsv({}));
}

// The attributes of the usual roma-ji table (both cases): T on the
// consonants, N on n, M on m with B on b, m and p.
CharAttrTable usual_attributes() {
  CharAttrTable a{};
  // m and n are missing here on purpose: T on m would compete with M for the pair mm, and export
  // would then report an unexpressed attribute.
  for (char c : std::string("bcdfghjklpqrstvwxyz")) {
    a[static_cast<unsigned char>(c)] |= T;
    a[static_cast<unsigned char>(c - 'a' + 'A')] |= T;
  }
  for (char c : std::string("nN")) a[static_cast<unsigned char>(c)] |= N;
  for (char c : std::string("mM")) a[static_cast<unsigned char>(c)] |= M;
  for (char c : std::string("bmpBMP")) a[static_cast<unsigned char>(c)] |= B;
  return a;
}

TEST(ExportTsv, ImportGivesTheTableBack) {
  const std::vector<TsvEntry> entries = {
      {"a", "あ"},     {"ka", "か", 2}, {"na", "な"},  {"nn", "ん"},   {"n'", "ん"},
      {"nya", "にゃ"}, {"sha", "しゃ"}, {"ba", "ば"},  {"ma", "ま"},   {"pa", "ぱ"},
      {"xn", "ん"},    {"{", "｛"},     {"*", ""},     {"so", "ソ"},   {"zh", "←"},
      {"ltu", "っ"},   {"hidden", "x", 0, 0x08, true},
  };
  const CharAttrTable attr = usual_attributes();
  TsvExport ex = export_tsv(entries, attr);
  EXPECT_EQ(0, ex.unexpressed_attributes);
  EXPECT_EQ(0, ex.shadowed_rules);

  TsvImport im = import_tsv(format_tsv(ex.rules));
  EXPECT_TRUE(im.warnings.empty());
  ASSERT_EQ(entries.size() - 1, im.conversions.size());
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    EXPECT_EQ(entries[i].roma, im.conversions[i].input);
    EXPECT_EQ(entries[i].first, im.conversions[i].output);
  }
  for (int c = 0; c < 256; ++c) EXPECT_EQ(attr[c], im.char_attr[c]) << static_cast<char>(c);
  EXPECT_EQ(ex.attribute_rules, im.attribute_rules);
}

}  // namespace
