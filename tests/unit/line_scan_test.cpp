// line_scan_test.cpp - the blank and comment rule, and the bytes of a line
// error report. Expected messages are Shift-JIS written out as hex.
#include "line_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "undump_test_support.h"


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

// The messages of the codes, each converted from its Japanese text.
const char* const NO_MEMORY =  // メモリーが確保できませんでした
    "83 81 83 82 83 8a 81 5b 82 aa 8a 6d 95 db 82 c5 82 ab 82 dc 82 b9 82 f1 82 c5 82 b5 82 bd";
const char* const LINE_TOO_LONG =  // 行の長さが上限(4KB)を超えています
    "8d 73 82 cc 92 b7 82 b3 82 aa 8f e3 8c c0 28 34 4b 42 29 82 f0 92 b4 82 a6 82 c4 82 a2 82 dc"
    "82 b7";
const char* const REDEFINED =  // 項目が再定義されています
    "8d 80 96 da 82 aa 8d c4 92 e8 8b 60 82 b3 82 ea 82 c4 82 a2 82 dc 82 b7";
const char* const NO_EQUALS =  // 区切り文字の = がありません
    "8b e6 90 d8 82 e8 95 b6 8e 9a 82 cc 20 3d 20 82 aa 82 a0 82 e8 82 dc 82 b9 82 f1";
const char* const BAD_ATTRIBUTE =  // 属性の指定が正しくありません
    "91 ae 90 ab 82 cc 8e 77 92 e8 82 aa 90 b3 82 b5 82 ad 82 a0 82 e8 82 dc 82 b9 82 f1";
const char* const ROMA_TOO_LONG =  // ローマ字列の長さが上限(255バイト)を超えています
    "83 8d 81 5b 83 7d 8e 9a 97 f1 82 cc 92 b7 82 b3 82 aa 8f e3 8c c0 28 32 35 35 83 6f 83 43"
    "83 67 29 82 f0 92 b4 82 a6 82 c4 82 a2 82 dc 82 b7";
const char* const KANA_TOO_LONG =  // かな列の長さが上限(255バイト)を超えています
    "82 a9 82 c8 97 f1 82 cc 92 b7 82 b3 82 aa 8f e3 8c c0 28 32 35 35 83 6f 83 43 83 67 29 82"
    "f0 92 b4 82 a6 82 c4 82 a2 82 dc 82 b7";
const char* const TABLE_TOO_LARGE =  // 変換表のサイズが上限(32KB)を超えました
    "95 cf 8a b7 95 5c 82 cc 83 54 83 43 83 59 82 aa 8f e3 8c c0 28 33 32 4b 42 29 82 f0 92 b4"
    "82 a6 82 dc 82 b5 82 bd";
const char* const UNKNOWN =  // 未知のエラーが発生しました
    "96 a2 92 6d 82 cc 83 47 83 89 81 5b 82 aa 94 ad 90 b6 82 b5 82 dc 82 b5 82 bd";

TEST(ErrorMessage, EachCodeHasItsOwnTextAndEveryOtherValueTheUnknownOne) {
  const struct {
    int code;
    const char* message;
  } cases[] = {
      {ERR_NO_MEMORY, NO_MEMORY},         {ERR_LINE_TOO_LONG, LINE_TOO_LONG},
      {ERR_REDEFINED, REDEFINED},         {ERR_NO_EQUALS, NO_EQUALS},
      {ERR_BAD_ATTRIBUTE, BAD_ATTRIBUTE}, {ERR_ROMA_TOO_LONG, ROMA_TOO_LONG},
      {ERR_KANA_TOO_LONG, KANA_TOO_LONG}, {ERR_TABLE_TOO_LARGE, TABLE_TOO_LARGE},
      {0, UNKNOWN},                       {-9, UNKNOWN},
      {1, UNKNOWN},                       {8, UNKNOWN},
      {32767, UNKNOWN},                   {-32768, UNKNOWN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(as_hex(hex_text(c.message)), as_hex(std::string(error_message(c.code))))
        << "code " << c.code;
}

TEST(ReportLineError, PrintsNumberAndMessageWithCrLf) {
  const struct {
    long line;
    int code;
    const char* bytes;
  } cases[] = {
      // ERR: 12行: 区切り文字の = がありません
      {12, ERR_NO_EQUALS,
       "45 52 52 3a 20 31 32 8d 73 3a 20 8b e6 90 d8 82 e8 95 b6 8e 9a 82 cc 20 3d 20 82 aa 82 a0"
       "82 e8 82 dc 82 b9 82 f1 0d 0a"},
      // ERR: 1行: 未知のエラーが発生しました
      {1, 0,
       "45 52 52 3a 20 31 8d 73 3a 20 96 a2 92 6d 82 cc 83 47 83 89 81 5b 82 aa 94 ad 90 b6 82 b5"
       "82 dc 82 b5 82 bd 0d 0a"},
      // ERR: 3行: 未知のエラーが発生しました
      {3, -9,
       "45 52 52 3a 20 33 8d 73 3a 20 96 a2 92 6d 82 cc 83 47 83 89 81 5b 82 aa 94 ad 90 b6 82 b5"
       "82 dc 82 b5 82 bd 0d 0a"},
      // Line numbers past 16 bits are printed as they are.
      // ERR: 40000行: 項目が再定義されています
      {40000, ERR_REDEFINED,
       "45 52 52 3a 20 34 30 30 30 30 8d 73 3a 20 8d 80 96 da 82 aa 8d c4 92 e8 8b 60 82 b3 82 ea"
       "82 c4 82 a2 82 dc 82 b7 0d 0a"},
      // ERR: 70000行: 未知のエラーが発生しました
      {70000, 5,
       "45 52 52 3a 20 37 30 30 30 30 8d 73 3a 20 96 a2 92 6d 82 cc 83 47 83 89 81 5b 82 aa 94 ad"
       "90 b6 82 b5 82 dc 82 b5 82 bd 0d 0a"},
  };
  for (const auto& c : cases) {
    CapturedOutput output;
    report_line_error(c.line, c.code);
    EXPECT_EQ(as_hex(hex_text(c.bytes)), as_hex(output.bytes())) << "line " << c.line;
  }
}

}  // namespace
