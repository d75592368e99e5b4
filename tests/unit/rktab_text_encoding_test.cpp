// rktab_text_encoding_test.cpp - which encoding a text is read in, and lines
// converted both ways with their columns and faults. Shift-JIS bytes are
// written as hex worked out with iconv (printf '%s' 'か' | iconv -f UTF-8
// -t CP932 | od -An -tx1); UTF-8 stands as it is in this UTF-8 source.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rktab/cp932.h"
#include "rktab/text_encoding.h"
#include "rktab_test_support.h"

namespace {

constexpr auto NONE = std::nullopt;

// The faults found, field by field, against those wanted; label names the case.
void expect_faults(const std::vector<CharFault>& want, const std::vector<CharFault>& got,
                   const char* label) {
  ASSERT_EQ(want.size(), got.size()) << label;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].offset, got[i].offset) << label;
    EXPECT_EQ(want[i].column, got[i].column) << label;
    EXPECT_EQ(want[i].code, got[i].code) << label;
    EXPECT_EQ(want[i].length, got[i].length) << label;
  }
}

TEST(DetectEncoding, Cases) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string sjis_ka = "ka = " + hex_text("82 a9");  // ka = か
  const std::string sjis_ta = "ta = " + hex_text("82 bd");  // ta = た
  const struct {
    const char* name;
    std::string text;
    std::optional<TextEncoding> forced;
    TextEncoding encoding;
    std::size_t bom_length;
    bool ascii_only;
    long bad_line;
    std::size_t bad_offset, bad_column;
    long bad_lines;
  } cases[] = {
      {"empty", "", NONE, ENCODING_SHIFT_JIS, 0, true, 0, 0, 0, 0},
      {"ASCII", "ka = a\r\nki = b\r\n", NONE, ENCODING_SHIFT_JIS, 0, true, 0, 0, 0, 0},
      {"ASCII forced UTF-8", "ka = a\n", ENCODING_UTF8, ENCODING_UTF8, 0, true, 0, 0, 0, 0},
      {"UTF-8", "ka = か\nki = き\n", NONE, ENCODING_UTF8, 0, false, 0, 0, 0, 0},
      {"UTF-8 CR LF", "; 注\r\nka = か\r\n", NONE, ENCODING_UTF8, 0, false, 0, 0, 0, 0},
      {"UTF-8 late", "ka = a\nki = b\nku = く", NONE, ENCODING_UTF8, 0, false, 0, 0, 0, 0},
      {"Shift-JIS", sjis_ka + "\r\n" + sjis_ta + "\r\n", NONE, ENCODING_SHIFT_JIS, 0, false, 0, 0, 0, 0},
      {"half-width katakana", "ka = " + hex_text("b6") + "\n", NONE, ENCODING_SHIFT_JIS, 0, false, 0, 0, 0, 0},
      {"BOM", bom + "ka = a\n", NONE, ENCODING_UTF8, 3, false, 0, 0, 0, 0},
      {"BOM alone", bom, NONE, ENCODING_UTF8, 3, false, 0, 0, 0, 0},
      // A Shift-JIS line added to a UTF-8 text: the text is UTF-8, line 3
      // is the fault, at its sixth character.
      {"mixed", "ka = か\nki = き\n" + sjis_ta + "\nku = く\n", NONE, ENCODING_UTF8, 0, false, 3, 5, 6, 1},
      {"mixed, Shift-JIS first", sjis_ta + "\nku = く", NONE, ENCODING_UTF8, 0, false, 1, 5, 6, 1},
      {"mixed, two bad lines", "ka = か\n" + sjis_ka + "\n" + sjis_ta, NONE, ENCODING_UTF8, 0, false, 2, 5, 6, 2},
      {"mixed, column in characters", "か = " + hex_text("82 a9") + "\nく\n", NONE, ENCODING_UTF8, 0, false, 1, 6, 5, 1},
      {"BOM, Shift-JIS line", bom + sjis_ka + "\n", NONE, ENCODING_UTF8, 3, false, 1, 5, 6, 1},
      {"forced UTF-8 on Shift-JIS", sjis_ka + "\n", ENCODING_UTF8, ENCODING_UTF8, 0, false, 1, 5, 6, 1},
      {"forced Shift-JIS on UTF-8", "ka = か\n", ENCODING_SHIFT_JIS, ENCODING_SHIFT_JIS, 0, false, 0, 0, 0, 0},
      {"forced Shift-JIS on BOM", bom + "a\n", ENCODING_SHIFT_JIS, ENCODING_SHIFT_JIS, 0, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    DetectedEncoding d = detect_encoding(c.text, c.forced);
    EXPECT_EQ(c.encoding, d.encoding) << c.name;
    EXPECT_EQ(c.bom_length, d.bom_length) << c.name;
    EXPECT_EQ(c.ascii_only, d.ascii_only) << c.name;
    EXPECT_EQ(c.bad_line, d.bad_line) << c.name;
    EXPECT_EQ(c.bad_offset, d.bad_offset) << c.name;
    EXPECT_EQ(c.bad_column, d.bad_column) << c.name;
    EXPECT_EQ(c.bad_lines, d.bad_lines) << c.name;
  }
}

TEST(Utf8LineToSjis, BytesColumnsAndFaults) {
  const struct {
    const char* line;
    const char* bytes;
    std::vector<std::size_t> columns;
    std::vector<CharFault> faults;
  } cases[] = {
      {"", "", {1}, {}},
      {"ka = か", "6b 61 20 3d 20 82 a9", {1, 2, 3, 4, 5, 6, 6, 7}, {}},
      {"ソ表", "83 5c 95 5c", {1, 1, 2, 2, 3}, {}},
      {"\\~～", "5c 7e 81 60", {1, 2, 3, 3, 4}, {}},
      {"ｶ", "b6", {1, 2}, {}},
      {"vu = ゔ", "76 75 20 3d 20 81 ac", {1, 2, 3, 4, 5, 6, 6, 7}, {{5, 6, 0x3094, 3}}},
      {"😀a", "81 ac 61", {1, 1, 2, 3}, {{0, 1, 0x1F600, 4}}},
      {"〜¥", "81 ac 81 ac", {1, 1, 2, 2, 3}, {{0, 1, 0x301C, 3}, {3, 2, 0x00A5, 2}}},
      {"a\xEF\xBB\xBF", "61 81 ac", {1, 2, 2, 3}, {{1, 2, 0xFEFF, 3}}},
      {"a\x80" "b\xE3\x81", "61 81 ac 62 81 ac 81 ac", {1, 2, 2, 3, 4, 4, 5, 5, 6},
       {{1, 2, 0, 1}, {3, 4, 0, 1}, {4, 5, 0, 1}}},
  };
  for (const auto& c : cases) {
    SjisLine got = utf8_line_to_sjis(c.line);
    EXPECT_EQ(c.bytes, as_hex(got.bytes)) << c.line;
    EXPECT_EQ(c.columns, got.columns) << c.line;
    expect_faults(c.faults, got.faults, c.line);
  }
}

TEST(SjisToUtf8, TextAndFaults) {
  const struct {
    const char* bytes;
    const char* text;
    std::vector<CharFault> faults;
  } cases[] = {
      {"", "", {}},
      {"6b 61 20 3d 20 82 a9", "ka = か", {}},
      {"83 5c 95 5c 5c 7e", "ソ表\\~", {}},
      {"a1 df f0 40", "｡ﾟ\xEE\x80\x80", {}},
      {"87 90", "\xEF\xBF\xBD", {{0, 1, 0x2252, 2}}},  // ≒ in its second form
      {"61 ed 40 62", "a\xEF\xBF\xBD" "b", {{1, 2, 0x7E8A, 2}}},
      {"ee f9 81 ca", "\xEF\xBF\xBD￢", {{0, 1, 0xFFE2, 2}}},
      {"61 82", "a\xEF\xBF\xBD", {{1, 2, 0, 1}}},      // a lone lead byte at the end
      {"85 40 61", "\xEF\xBF\xBD" "a", {{0, 1, 0, 2}}},  // an unassigned pair
      {"82 0a", "\xEF\xBF\xBD\n", {{0, 1, 0, 1}}},     // a second byte out of range
      {"80 a0 fd", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", {{0, 1, 0, 1}, {1, 2, 0, 1}, {2, 3, 0, 1}}},
  };
  for (const auto& c : cases) {
    Utf8Text got = sjis_to_utf8(hex_text(c.bytes));
    EXPECT_EQ(c.text, got.text) << c.bytes;
    expect_faults(c.faults, got.faults, c.bytes);
  }
}

// Over every two-byte sequence: show then read back gives the same bytes
// exactly when the sequence round-trips, and is a fault otherwise.
TEST(SjisToUtf8, ShownTextReadsBackToTheSameBytes) {
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      std::string bytes{'a', static_cast<char>(lead), static_cast<char>(trail), '\\'};
      Utf8Text shown = sjis_to_utf8(bytes);
      if (!cp932_round_trips(bytes)) {
        EXPECT_EQ(1u, shown.faults.size()) << as_hex(bytes);
        continue;
      }
      ASSERT_TRUE(shown.faults.empty()) << as_hex(bytes);
      SjisLine back = utf8_line_to_sjis(shown.text);
      EXPECT_TRUE(back.faults.empty()) << as_hex(bytes);
      EXPECT_EQ(as_hex(bytes), as_hex(back.bytes));
    }
  }
}

}  // namespace
