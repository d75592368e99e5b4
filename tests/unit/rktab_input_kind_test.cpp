// rktab_input_kind_test.cpp - the three kinds of file told apart by their
// content (input_kind.h), whatever blocks the bytes come in, and the text
// source that decodes UTF-16 and Shift-JIS on the way (text_source.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rktab/input_kind.h"
#include "rktab/text_source.h"

namespace {

// Everything a source gives, from its start.
std::string drain(ByteSource& source) {
  // A read that gives 0 or less ends the loop, so a failed read looks like the end of the input
  // here. Seven is no multiple of the three bytes that the UTF-8 mark and a kana take, so the
  // buffer can fill up in the middle of a character.
  std::string out;
  char buffer[7];
  for (long n; (n = source.read(buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

// One input and the answer expected for it. The bytes are a std::string because the signature case
// goes on with four NUL bytes, where a C string would end.
struct KindCase {
  const char* what;
  std::string bytes;
  FileKind kind;
  TextSign sign;
  // Counted from 1, the line that shows the sign: 2 for a header below one rule. It is 0 for
  // SIGN_NONE and SIGN_NO_RULE, which point at no line.
  long line;
  // Set only for text with nothing but blank lines and no tab; a single tab already makes two
  // empty fields, hence a table.
  bool empty;
};

const std::vector<KindCase>& kind_cases() {
  static const std::vector<KindCase> cases = {
      {"the signature", std::string("KOV_RK  05000000") + std::string(4, '\0'), KIND_TABLE, SIGN_NONE, 0, false},
      {"the signature alone", "KOV_RK  05000000", KIND_TABLE, SIGN_NONE, 0, false},
      {"one byte short of it", "KOV_RK  0500000", KIND_TEXT, SIGN_NO_RULE, 0, false},
      {"a header", "; note\n[Conversion]\nka = か\n", KIND_TEXT, SIGN_HEADER, 2, false},
      {"a header after blanks, CR LF", "ka\tか\r\n \t[Attribute]\r\n", KIND_TEXT, SIGN_HEADER, 2, false},
      {"a header after a byte-order mark", "\xEF\xBB\xBF[Attribute]\n", KIND_TEXT, SIGN_HEADER, 1, false},
      {"a blank after the header: no header", "[Conversion] \n", KIND_TEXT, SIGN_NO_RULE, 0, false},
      {"tabs as blanks", "ka\t=\tか\n", KIND_TEXT, SIGN_EQUALS, 1, false},
      {"a tab on one side, a space on the other", "ka\tか\nk\t= T\n", KIND_TEXT, SIGN_EQUALS, 2, false},
      {"a tab in the comment of a text line", "ka = か\t; comment\n", KIND_TEXT, SIGN_EQUALS, 1, false},
      {"no tab at all", "; a text\nka = か\n", KIND_TEXT, SIGN_NO_RULE, 0, false},
      {"a rule", "ka\tか\n", KIND_TSV, SIGN_NONE, 0, false},
      {"rules of 3 and 4 fields, no line end", "kk\tっ\tk\nwo\tを\t\tNewChunk", KIND_TSV, SIGN_NONE, 0, false},
      {"a rule for = and one giving =", "=\t＝\nx\t=\n", KIND_TSV, SIGN_NONE, 0, false},
      {"= glued to its neighbours", "a=\tb=c\n", KIND_TSV, SIGN_NONE, 0, false},
      {"lines without a tab tell nothing", "# c\nka = か\nka\tか\n", KIND_TSV, SIGN_NONE, 0, false},
      {"five fields are no rule", "a\tb\tc\td\te\n", KIND_TEXT, SIGN_NO_RULE, 0, false},
      {"five fields beside a rule", "a\tb\tc\td\te\nka\tか\n", KIND_TSV, SIGN_NONE, 0, false},
      {"a single tab: two empty fields", "\t\n", KIND_TSV, SIGN_NONE, 0, false},
      {"empty", "", KIND_TEXT, SIGN_NO_RULE, 0, true},
      {"blank lines", "\n \r\n\t\n", KIND_TSV, SIGN_NONE, 0, false},
      {"blank lines without a tab", "\n \r\n\n", KIND_TEXT, SIGN_NO_RULE, 0, true},
  };
  return cases;
}

TEST(InputKind, ByContentInAnyBlocks) {
  for (const KindCase& c : kind_cases()) {
    // Blocks of one byte cut the signature, CR LF and each kana apart; 1 MiB is longer than any
    // case and leaves it whole.
    for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(step));
      MemorySource raw(c.bytes, step), text(c.bytes, step);
      KindFound k = file_kind(raw, text);
      EXPECT_FALSE(k.failed);
      EXPECT_EQ(c.kind, k.kind);
      EXPECT_EQ(c.sign, k.sign);
      EXPECT_EQ(c.line, k.line);
      EXPECT_EQ(c.empty, k.empty);
      // Both are read again from their start.
      EXPECT_EQ(c.bytes, drain(raw));
      EXPECT_EQ(c.bytes, drain(text));
    }
  }
}

TEST(InputKind, ANulByteIsNoText) {
  // The length is given because the literal holds a NUL: without it the string would end after "ka
  // = ".
  const std::string nul_bytes("ka = \0\n", 7);
  MemorySource plain("ka = か\n"), nul(nul_bytes);
  EXPECT_FALSE(text_kind(plain).nul);
  EXPECT_TRUE(text_kind(nul).nul);
}

// Rewinding succeeds, so the failure can come from the read alone.
class FailingSource final : public ByteSource {
 public:
  // Not 0, which means the end of the input and would make the source look like an empty file.
  long read(char*, std::size_t) override { return -1; }
  bool rewind() override { return true; }
};

TEST(InputKind, AFailedReadTellsNothing) {
  FailingSource raw, text;
  EXPECT_TRUE(file_kind(raw, text).failed);
}

// UTF-8 as UTF-16 units.
std::string utf16(const std::u16string& units, bool little) {
  // The mark is U+FEFF in the byte order of the units that follow.
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t u : units) {
    // か is U+304B: hi 0x30, lo 0x4B, written 4B 30 in little-endian order. Units are not checked
    // for pairs, so a lone surrogate can be written too.
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += little ? lo : hi;
    out += little ? hi : lo;
  }
  return out;
}

TEST(TextSource, DecodesUtf16WithItsMarkInAnyBlocks) {
  const struct {
    const char* what;
    std::u16string units;
    // Literals are split before a or b, which would otherwise be read as more digits of the hex
    // escape.
    std::string utf8;  // after the UTF-8 mark
  } cases[] = {
      {"ASCII and kana, CR LF", u"ka\tか\r\n", "ka\tか\r\n"},
      {"a pair of surrogates", u"x\U0001F600y", "x\xF0\x9F\x98\x80y"},
      {"a high surrogate alone", std::u16string{u'a', char16_t(0xD800), u'b'}, "a\xEF\xBF\xBD" "b"},
      {"a low surrogate alone", std::u16string{char16_t(0xDC00), u'b'}, "\xEF\xBF\xBD" "b"},
      {"a high surrogate at the end", std::u16string{u'a', char16_t(0xDBFF)}, "a\xEF\xBF\xBD"},
      {"a mark again inside", u"\uFEFFa", "\xEF\xBB\xBF" "a"},
      {"nothing after the mark", u"", ""},
  };
  // Blocks of 1 and 3 bytes end inside a unit, and so inside a surrogate pair as well.
  for (const auto& c : cases)
    for (bool little : {true, false})
      for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
        SCOPED_TRACE(std::string(c.what) + (little ? ", LE" : ", BE") + ", blocks of " + std::to_string(step));
        const std::string bytes = utf16(c.units, little);
        MemorySource raw(bytes, step);
        TextSource text(raw);
        // Asked before anything is read from the text; the drain below must still begin with the
        // mark, now in UTF-8.
        EXPECT_EQ(little ? TEXT_FORM_UTF16LE : TEXT_FORM_UTF16BE, text.form());
        EXPECT_EQ("\xEF\xBB\xBF" + c.utf8, drain(text));
        ASSERT_TRUE(text.rewind());
        EXPECT_EQ("\xEF\xBB\xBF" + c.utf8, drain(text));
      }
  // An odd last byte is no character either.
  const std::string odd_bytes("\xFF\xFE" "a\0b", 5);
  // Five bytes: the mark FF FE, then 61 00 for a, then 62 without its other half, which becomes
  // one U+FFFD.
  MemorySource odd(odd_bytes);
  TextSource text(odd);
  EXPECT_EQ("\xEF\xBB\xBF" "a\xEF\xBF\xBD", drain(text));
}

TEST(TextSource, PassesOtherBytesAsTheyAre) {
  // Lone FF and FE could each begin a mark, and FF FF FE holds one a byte too late: none may be
  // swallowed. The last string is か in Shift-JIS, left undecoded because nobody asked for it.
  for (std::string bytes : {std::string(""), std::string("\xFF"), std::string("\xFE"), std::string("\xFF\xFF\xFE"),
                            std::string("\xEF\xBB\xBFka"), std::string("\x82\xa9\n")}) {
    for (std::size_t step : {std::size_t{1}, std::size_t{1} << 20}) {
      MemorySource raw(bytes, step);
      TextSource text(raw);
      EXPECT_EQ(TEXT_FORM_BYTES, text.form());
      EXPECT_EQ(bytes, drain(text));
    }
  }
}

TEST(TextSource, DecodesShiftJisWhenAskedInAnyBlocks) {
  // か, a half-width ｶ, ソ (second byte 0x5C), a backslash, ≒ by its NEC
  // form, a pair that is no character, and a lead byte at the very end.
  const std::string sjis = "ka\t\x82\xa9\xb6\x83\x5c\\\x87\x90\n\x85\x40!\x82";
  // The pair 85 40 gives one U+FFFD, not two, and the lead byte at the end gives another.
  const std::string utf8 = "ka\tかｶソ\\≒\n\xEF\xBF\xBD!\xEF\xBF\xBD";
  // Blocks of 2 bytes cut 82 A9 (offsets 3 and 4) and 87 90 (9 and 10) but keep 83 5C (6 and 7)
  // whole; blocks of 1 cut every pair.
  for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{1} << 20}) {
    SCOPED_TRACE(step);
    MemorySource raw(sjis, step);
    TextSource text(raw);
    EXPECT_EQ(sjis, drain(text));
    // Called with the source read to its end: the next drain expects the whole text, so the call
    // has to go back to the start itself.
    ASSERT_TRUE(text.decode_shift_jis());
    EXPECT_EQ(utf8, drain(text));
    // Rewinding keeps the decoding switched on.
    ASSERT_TRUE(text.rewind());
    EXPECT_EQ(utf8, drain(text));
  }
}

}  // namespace
