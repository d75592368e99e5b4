// rktab_text_check_test.cpp - the input text as the lines the core reads,
// with the column of every byte, and what check_text makes of a line with a
// character Shift-JIS lacks: an error where the character would reach the
// table, nothing where it stands in a comment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rktab/text_check.h"
#include "rktab/text_lines.h"
#include "rktab_test_support.h"

namespace {

CheckOptions utf8_options() {
  CheckOptions options;
  options.encoding = ENCODING_UTF8;
  return options;
}

std::string columns_of(const TextLine& line) {
  std::string out;
  for (std::size_t c : line.columns) out += std::to_string(c) + " ";
  return out;
}

TEST(RktabTextLines, CutAsTheReaderCutsThem) {
  const struct {
    const char* text;
    std::vector<std::string> lines;  // as hex
  } cases[] = {
      {"", {}},
      {"a\n", {"61"}},
      {"a\nb", {"61", "62"}},
      {"a\n\nb\n", {"61", "", "62"}},
      {"a\r\nb\r\n", {"61", "62"}},
      {"a\rb\n", {"61 62"}},                    // a carriage return anywhere vanishes
      {"a\nb\x1a" "c\nd\n", {"61", "62"}},      // Ctrl-Z ends the text
      {"\xef\xbb\xbf" "a\n", {"61"}},           // the byte-order mark is no part of line 1
      {"\xe3\x81\x82\n", {"82 a0"}},            // UTF-8 あ as Shift-JIS
      {"\x82\xa0\n", {"82 a0"}},                // Shift-JIS as it is
  };
  for (const auto& c : cases) {
    TextLines t = read_text_lines(c.text, std::nullopt);
    ASSERT_EQ(c.lines.size(), t.lines.size()) << as_hex(c.text);
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(hex_text(c.lines[i].c_str()), t.lines[i].bytes) << as_hex(c.text);
  }
}

TEST(RktabTextLines, ColumnsAsDisplayCharactersOrBytes) {
  const struct {
    ColumnMode mode;
    const char* text;
    const char* columns;  // of each Shift-JIS byte kept, and just past the last
  } cases[] = {
      {COLUMNS_DISPLAY, "ab", "1 2 3 "},
      {COLUMNS_DISPLAY, "\xe3\x81\x82" "b", "1 1 3 4 "},      // あ: wide, two columns
      {COLUMNS_DISPLAY, "\x82\xa0" "b", "1 1 3 4 "},          // the same in Shift-JIS
      {COLUMNS_DISPLAY, "a\r=b", "1 2 3 4 "},                  // a carriage return counts nothing
      {COLUMNS_DISPLAY, "\xef\xbd\xb6" "a", "1 2 3 "},        // ｶ: half-width, one column
      {COLUMNS_DISPLAY, "\xe3\x82\x94" "a", "1 1 3 4 "},      // ゔ: its stand-in, two bytes, wide
      {COLUMNS_DISPLAY, "\tx", "1 9 10 "},                     // a tab goes to column 9
      {COLUMNS_DISPLAY, "\xe3\x81\x82\tx", "1 1 3 9 10 "},    // from column 3 too
      {COLUMNS_DISPLAY, "abcdefgh\tx", "1 2 3 4 5 6 7 8 9 17 18 "},
      {COLUMNS_DISPLAY, "e\xcc\x81x", "1 2 2 2 3 "},           // a combining mark takes none
      {COLUMNS_CHARS, "\xe3\x81\x82" "b", "1 1 2 3 "},
      {COLUMNS_CHARS, "a\r=b", "1 2 3 4 "},
      {COLUMNS_CHARS, "\tx", "1 2 3 "},
      {COLUMNS_BYTES, "\xe3\x81\x82" "b", "1 1 4 5 "},        // the bytes of the file: UTF-8
      {COLUMNS_BYTES, "\x82\xa0" "b", "1 1 3 4 "},
      {COLUMNS_BYTES, "a\r=b", "1 3 4 5 "},                    // the carriage return is a byte of it
      {COLUMNS_BYTES, "\xef\xbb\xbf" "ab", "1 2 3 "},          // counted after the byte-order mark
  };
  for (const auto& c : cases) {
    TextLines t = read_text_lines(c.text, std::nullopt, c.mode);
    ASSERT_EQ(1u, t.lines.size()) << as_hex(c.text);
    EXPECT_EQ(c.columns, columns_of(t.lines[0])) << as_hex(c.text) << " mode " << c.mode;
  }
}

TEST(RktabTextLines, MissingCharactersStandAsNoCharacter) {
  TextLines t = read_text_lines("vu = \xe3\x82\x94 \xf0\x9f\x98\x80\n", std::nullopt);
  ASSERT_EQ(1u, t.lines.size());
  const TextLine& l = t.lines[0];
  EXPECT_EQ(hex_text("76 75 20 3d 20 85 40 20 85 40"), l.bytes);
  ASSERT_EQ(2u, l.missing.size());
  EXPECT_EQ(5u, l.missing[0].offset);
  EXPECT_EQ(6u, l.missing[0].column);
  EXPECT_EQ(0x3094u, l.missing[0].code);
  EXPECT_EQ(8u, l.missing[1].offset);
  EXPECT_EQ(9u, l.missing[1].column);  // after ゔ, two columns wide
  EXPECT_EQ(0x1F600u, l.missing[1].code);
}

TEST(RktabTextLines, MixedTextIsNotRead) {
  TextLines t = read_text_lines("a = \xe3\x81\x82\nb = \x82\xa0\nc = \x82\xa2\n", std::nullopt);
  EXPECT_EQ(2, t.bad_line);
  EXPECT_EQ(5u, t.bad_column);
  EXPECT_EQ(2, t.bad_lines);
  EXPECT_TRUE(t.lines.empty());
  // Forced Shift-JIS reads every byte.
  EXPECT_EQ(3u, read_text_lines("a = \xe3\x81\x82\nb = \x82\xa0\nc = \x82\xa2\n", ENCODING_SHIFT_JIS).lines.size());
}

// The errors of a UTF-8 text as "LINE:COLUMN", in order.
std::string errors_of(const char* text) {
  CheckedText c = check_text(text, utf8_options());
  std::string out;
  for (const Diagnostic& d : c.diagnostics)
    if (d.severity == SEVERITY_ERROR) out += std::to_string(d.line) + ":" + std::to_string(d.column) + " ";
  return out;
}

TEST(RktabTextCheck, MissingCharacterIsAnErrorWhereItWouldReachTheTable) {
  const struct {
    const char* text;
    const char* errors;
  } cases[] = {
      {"vu = \xe3\x82\x94\n", "1:6 "},                    // a candidate
      {"\xe3\x82\x94 = vu\n", "1:1 "},                    // a roma-ji string
      {"a\xe3\x82\x94 = vu\n", "1:2 "},
      {"x /\xe3\x82\x94 = y\n", "1:4 "},                  // where the letters are
      {"a = x ; \xe3\x82\x94\n", ""},                     // a comment after the entry
      {"; \xe3\x82\x94\n", ""},                           // a comment line
      {"  \t; \xe3\x82\x94\n", ""},
      {"a = x \xe3\x82\x94 ; \xe3\x82\x94\n", "1:7 "},     // the one in the comment is none
      {"a = \xe3\x82\x94 \xe3\x82\x94 \xe3\x82\x94;\xe3\x82\x94 ; \xe3\x82\x94 \xe3\x82\x94\n", "1:5 1:8 1:11 1:14 "},  // ゔ is two columns wide
      {"k a = \xe3\x82\x94\n", "1:3 "},                    // a fault before it: that fault
      {"[Attribute]\n\xe3\x82\x94 = T\n", "2:1 "},         // an attribute character
      {"[Attribute]\nk = T \xe3\x82\x94\n", "2:7 "},       // where an attribute letter is due
      {"[Attribute]\nk = T ; \xe3\x82\x94\n", ""},
      {"[Attribute]\n\\\xe3\x82\x94 = T\n", "2:2 "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.errors, errors_of(c.text)) << c.text;
}

TEST(RktabTextCheck, LineWithAMissingCharacterIsLeftOutOfTheTable) {
  CheckedText c = check_text("a = x\nb = \xe3\x82\x94\nb = y\n", utf8_options());
  EXPECT_EQ(1, c.errors);
  // "b" is not taken by the faulty line: the later one is no redefinition.
  ASSERT_EQ(2u, c.table.entry_count());
  EXPECT_EQ("b", c.table.entries()[1].roma);
  EXPECT_EQ(std::string("y\0\0", 3), c.table.entries()[1].candidates);
}

TEST(RktabTextCheck, NotesFollowTheirErrors) {
  CheckedText c = check_text("ka = x\n[Attribute]\nk = T\n[Conversion]\nka = y\n"
                             "[Attribute]\nk = N\n",
                             utf8_options());
  std::string order;
  for (const Diagnostic& d : c.diagnostics)
    order += std::to_string(d.line) + (d.severity == SEVERITY_NOTE ? "n " : "e ");
  EXPECT_EQ("5e 1n 7e 3n ", order);
  EXPECT_EQ(2, c.errors);
  EXPECT_EQ(0, c.warnings);
}

}  // namespace
