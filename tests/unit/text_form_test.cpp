// text_form_test.cpp - the rules both directions of the text form share:
// the blank and comment rule, the byte classes, and the built-in hidden
// lines. The escapes themselves are tested where they show: the dump's lines
// (dump_test) and the parsers' results (conversion_line_test,
// attribute_line_test).
#include "text_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion_line.h"
#include "format.h"
#include "hex.h"
#include "line_fault.h"
#include "table.h"
#include "table_bytes.h"

namespace {

TEST(SkipBlanks, PassesOnlySpaceAndTabAndEndsAtComment) {
  const struct {
    const char* line;
    std::size_t size;  // of the line, so that rows may hold a NUL
    long stop;
  } cases[] = {
      {"", 0, 0},
      {"   \t", 4, 4},              // blanks alone: the NUL
      {"  ; note", 8, 8},          // blanks and a comment: the NUL
      {";", 1, 1},                 // a comment at once
      {";x", 2, 2},
      {"\t=x", 3, 1},              // stops on the '='
      {" a;b", 4, 1},              // a ';' after other bytes is no comment
      {"\x81\x40" "a", 3, 0},      // a two-byte space is no blank
      {"\fa", 2, 0},               // nor a form feed
      {"\va", 2, 0},               // nor a vertical tab
      {"\ra", 2, 0},               // nor a carriage return
      {"\na", 2, 0},
      {"  ;x\0yz", 7, 4},          // the comment ends at the first NUL
      {"  \0  x", 6, 2},           // never past the NUL
  };
  for (const auto& c : cases) {
    std::string line(c.line, c.size);
    const char* start = line.c_str();
    EXPECT_EQ(c.stop, skip_blanks(start) - start) << as_hex(line);
  }
}

TEST(SkipBlanks, StartsWhereItIsGiven) {
  const char line[] = "ab  ;c";
  EXPECT_EQ(line + 6, skip_blanks(line + 2));
  EXPECT_EQ(line + 1, skip_blanks(line + 1));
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

// The 26 built-in hidden lines, converted by hand from their text.
struct Builtin {
  const char* line;  // the Shift-JIS bytes of the line
  int size;
};
const Builtin BUILTINS[] = {
    {"b3 de 20 2f 4b 48 20 3d 20 83 94 20 82 a4 81 4a", 21},  // ｳﾞ /KH = ヴ う゛
    {"b6 de 20 2f 4b 48 20 3d 20 82 aa", 15},                 // ｶﾞ が
    {"b7 de 20 2f 4b 48 20 3d 20 82 ac", 15},                 // ｷﾞ ぎ
    {"b8 de 20 2f 4b 48 20 3d 20 82 ae", 15},                 // ｸﾞ ぐ
    {"b9 de 20 2f 4b 48 20 3d 20 82 b0", 15},                 // ｹﾞ げ
    {"ba de 20 2f 4b 48 20 3d 20 82 b2", 15},                 // ｺﾞ ご
    {"bb de 20 2f 4b 48 20 3d 20 82 b4", 15},                 // ｻﾞ ざ
    {"bc de 20 2f 4b 48 20 3d 20 82 b6", 15},                 // ｼﾞ じ
    {"bd de 20 2f 4b 48 20 3d 20 82 b8", 15},                 // ｽﾞ ず
    {"be de 20 2f 4b 48 20 3d 20 82 ba", 15},                 // ｾﾞ ぜ
    {"bf de 20 2f 4b 48 20 3d 20 82 bc", 15},                 // ｿﾞ ぞ
    {"c0 de 20 2f 4b 48 20 3d 20 82 be", 15},                 // ﾀﾞ だ
    {"c1 de 20 2f 4b 48 20 3d 20 82 c0", 15},                 // ﾁﾞ ぢ
    {"c2 de 20 2f 4b 48 20 3d 20 82 c3", 15},                 // ﾂﾞ づ
    {"c3 de 20 2f 4b 48 20 3d 20 82 c5", 15},                 // ﾃﾞ で
    {"c4 de 20 2f 4b 48 20 3d 20 82 c7", 15},                 // ﾄﾞ ど
    {"ca de 20 2f 4b 48 20 3d 20 82 ce", 15},                 // ﾊﾞ ば
    {"ca df 20 2f 4b 48 20 3d 20 82 cf", 13},                 // ﾊﾟ ぱ
    {"cb de 20 2f 4b 48 20 3d 20 82 d1", 15},                 // ﾋﾞ び
    {"cb df 20 2f 4b 48 20 3d 20 82 d2", 13},                 // ﾋﾟ ぴ
    {"cc de 20 2f 4b 48 20 3d 20 82 d4", 15},                 // ﾌﾞ ぶ
    {"cc df 20 2f 4b 48 20 3d 20 82 d5", 13},                 // ﾌﾟ ぷ
    {"cd de 20 2f 4b 48 20 3d 20 82 d7", 15},                 // ﾍﾞ べ
    {"cd df 20 2f 4b 48 20 3d 20 82 d8", 13},                 // ﾍﾟ ぺ
    {"ce de 20 2f 4b 48 20 3d 20 82 da", 15},                 // ﾎﾞ ぼ
    {"ce df 20 2f 4b 48 20 3d 20 82 db", 13},                 // ﾎﾟ ぽ
};

TEST(BuiltinHiddenLines, AreTheseBytesInThisOrder) {
  ASSERT_EQ(26, BUILTIN_HIDDEN_COUNT);
  for (int i = 0; i < BUILTIN_HIDDEN_COUNT; ++i) {
    ASSERT_NE(nullptr, builtin_hidden_entries[i]) << "line " << i + 1;
    EXPECT_EQ(as_hex(hex_text(BUILTINS[i].line)), as_hex(std::string(builtin_hidden_entries[i])))
        << "line " << i + 1;
  }
}

TEST(BuiltinHiddenLines, ParseToTheirEntriesAndSizes) {
  Table table;
  int total = 0;
  for (int i = 0; i < BUILTIN_HIDDEN_COUNT; ++i) {
    const std::string line = hex_text(BUILTINS[i].line);
    int size = parse_conversion_line(table, builtin_hidden_entries[i]);
    EXPECT_EQ(BUILTINS[i].size, size) << "line " << i + 1;
    total += size;
    ASSERT_EQ(static_cast<std::size_t>(i + 1), table.entry_count());
    const ConvEntry& e = table.entries().back();
    EXPECT_EQ(as_hex(line.substr(0, 2)), as_hex(e.roma)) << "line " << i + 1;
    EXPECT_EQ(CONV_ATTR_K | CONV_ATTR_H, e.conv_attr) << "line " << i + 1;
    std::vector<std::string> expected{line.substr(9, 2)};
    if (i == 0) expected = {"\x83\x94", "\x82\xa4\x81\x4a"};  // ヴ, う゛
    EXPECT_EQ(as_hex(candidate_block(expected)), as_hex(e.candidates)) << "line " << i + 1;
  }
  EXPECT_EQ(386, total);
  int groups = 0;
  for (int b = 0; b < 256; ++b)
    if (table.first_byte_count(static_cast<unsigned char>(b)) != 0) ++groups;
  EXPECT_EQ(21, groups);
  // A text line with a built-in roma string is a duplicate then.
  EXPECT_EQ(ERR_REDEFINED, parse_conversion_line(table, "\xb6\xde = x"));
  EXPECT_EQ(12, parse_conversion_line(table, "\xb6\xdf = x"));  // ｶﾟ is new, but not its group
}

}  // namespace
