// line_error_test.cpp - the message of each line error code, and the bytes
// of a line error report. The messages are the catalogue's; their bytes are
// pinned in messages_test.
#include "line_error.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "captured_output.h"
#include "expected_text.h"
#include "hex.h"
#include "messages.h"

namespace {

TEST(ErrorMessage, EachCodeHasItsOwnTextAndEveryOtherValueTheUnknownOne) {
  const struct {
    int code;
    const char* message;
  } cases[] = {
      {ERR_NO_MEMORY, TXT_MSG_NO_MEMORY},
      {ERR_LINE_TOO_LONG, TXT_MSG_LINE_TOO_LONG},
      {ERR_REDEFINED, TXT_MSG_REDEFINED},
      {ERR_NO_EQUALS, TXT_MSG_NO_EQUALS},
      {ERR_BAD_ATTRIBUTE, TXT_MSG_BAD_ATTRIBUTE},
      {ERR_ROMA_TOO_LONG, TXT_MSG_ROMA_TOO_LONG},
      {ERR_KANA_TOO_LONG, TXT_MSG_KANA_TOO_LONG},
      {ERR_TABLE_TOO_LARGE, TXT_MSG_TABLE_TOO_LARGE},
      {0, TXT_MSG_UNKNOWN},
      {-9, TXT_MSG_UNKNOWN},
      {1, TXT_MSG_UNKNOWN},
      {8, TXT_MSG_UNKNOWN},
      {32767, TXT_MSG_UNKNOWN},
      {-32768, TXT_MSG_UNKNOWN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(as_hex(c.message), as_hex(error_message(c.code))) << "code " << c.code;
}

// The printer builds the line from TXT_ERR_LINE's pieces; it must give what
// the catalogue's format gives through printf.
TEST(ReportLineError, PrintsNumberAndMessageWithCrLf) {
  const struct {
    long line;
    int code;
    const char* message;
  } cases[] = {
      {12, ERR_NO_EQUALS, TXT_MSG_NO_EQUALS},
      {1, 0, TXT_MSG_UNKNOWN},
      {3, -9, TXT_MSG_UNKNOWN},
      {9, ERR_ROMA_TOO_LONG, TXT_MSG_ROMA_TOO_LONG},  // the longest message
      // Line numbers past 16 and 32 bits are printed as they are.
      {40000, ERR_REDEFINED, TXT_MSG_REDEFINED},
      {70000, 5, TXT_MSG_UNKNOWN},
      {9876543210L, ERR_TABLE_TOO_LARGE, TXT_MSG_TABLE_TOO_LARGE},
  };
  for (const auto& c : cases) {
    CapturedOutput output;
    report_line_error(c.line, c.code);
    EXPECT_EQ(as_hex(as_printed(TXT_ERR_LINE, c.line, c.message)), as_hex(output.bytes()))
        << "line " << c.line;
  }
  // One row by hand, so that the format's pieces are seen in place:
  // ERR: 12行: 区切り文字の = がありません
  CapturedOutput output;
  report_line_error(12, ERR_NO_EQUALS);
  EXPECT_EQ(as_hex(hex_text("45 52 52 3a 20 31 32 8d 73 3a 20"
                            "8b e6 90 d8 82 e8 95 b6 8e 9a 82 cc 20 3d 20 82 aa 82 a0 82 e8 82 dc"
                            "82 b9 82 f1 0d 0a")),
            as_hex(output.bytes()));
}

TEST(LineErrorWriter, PrintsWhatReportLineErrorPrints) {
  // Runs of numbers through every carry (9 to 10, 99 to 100, 999999 to
  // 1000000), every power of ten and its neighbours up to where the digits
  // stop being made eight at a time and past, numbers with zeros inside,
  // jumps forward and back, the same number again, and the ends of a long;
  // each with every code and two unknown ones.
  std::vector<long> numbers;
  for (long n = 0; n <= 1100; ++n) numbers.push_back(n);
  for (long n = 999990; n <= 1000011; ++n) numbers.push_back(n);
  for (long power = 10; power <= 10000000000L; power *= 10)
    for (long n : {power - 1, power, power + 1}) numbers.push_back(n);
  for (long n : {10000L, 10001L, 1000001L, 10000001L, 12345678L, 90000009L, 99999998L, 10203040L,
                 98765432L, 20000000L})
    numbers.push_back(n);
  for (long n = 1; n < 100000000; n += 9973) numbers.push_back(n);
  for (long n : {5L, 5L, 4L, 100000L, 99999L, 100000L, -1L, 0L, -10L, -9L, LONG_MAX - 1, LONG_MAX,
                 LONG_MIN, 7L})
    numbers.push_back(n);
  const int codes[] = {ERR_NO_MEMORY,     ERR_LINE_TOO_LONG, ERR_REDEFINED,
                       ERR_NO_EQUALS,     ERR_BAD_ATTRIBUTE, ERR_ROMA_TOO_LONG,
                       ERR_KANA_TOO_LONG, ERR_TABLE_TOO_LARGE, 0, -9};
  std::string want;
  {
    CapturedOutput out;
    std::size_t k = 0;
    for (long n : numbers) report_line_error(n, codes[k++ % std::size(codes)]);
    want = out.bytes();
  }
  CapturedOutput out;
  LineErrorWriter writer;
  std::size_t k = 0;
  for (long n : numbers) writer.report(n, codes[k++ % std::size(codes)]);
  EXPECT_TRUE(want == out.bytes());
  // The lines are what they claim to be.
  EXPECT_NE(std::string::npos, want.find("ERR: 1000000"));
  EXPECT_NE(std::string::npos, want.find("ERR: -9223372036854775808"));
}

}  // namespace
