// output_test.cpp - the CR LF text stream and its write-failure flag.
#include <cstdio>
#include <string>

#include "output.h"
#include "test_support.h"

namespace {

// Every LF becomes CR LF; every other byte, a CR included, goes out as is.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(Output, LineFeedsBecomeCrLfAndNothingElseChanges) {
  const struct { std::string in; std::string out; } cases[] = {
      {"", ""},
      {"\n", "\r\n"},
      {"a\nb", "a\r\nb"},
      {"\n\n", "\r\n\r\n"},
      // A CR already there is written as it is; the LF after it still gets one.
      {"a\r\nb", "a\r\r\nb"},
      {"\r", "\r"},
      {"\r\r", "\r\r"},
      {std::string("a\0\nb", 4), std::string("a\0\r\nb", 5)},
      {"\x83\x5c\n", "\x83\x5c\r\n"},
      {"\x1a\xff\x0a\x0b", "\x1a\xff\x0d\x0a\x0b"},
  };
  for (const auto& c : cases) {
    CapturedOutput out;
    out_write(c.in.data(), c.in.size());
    EXPECT_EQ(c.out, out.bytes()) << as_hex(c.in);
  }
}

TEST(Output, LineFeedAtEveryPositionAroundTheBlockBoundary) {
  // The layer collects 64 KiB before it writes; a line feed that arrives with
  // one byte of room left, or none, must still come out whole.
  const std::size_t block = 1 << 16;
  const std::size_t positions[] = {block - 3, block - 2, block - 1, block, block + 1,
                                   2 * block - 2, 2 * block - 1, 2 * block};
  for (std::size_t pos : positions) {
    std::string text(pos, 'a');
    text += '\n';
    text += "b\n";
    for (std::size_t i = 0; i < 100; ++i) text += "\n";
    SCOPED_TRACE(testing::Message() << "line feed after " << pos << " bytes");
    {
      CapturedOutput out;
      out_write(text.data(), text.size());
      EXPECT_EQ(with_crlf(text), out.bytes());
    }
    {
      // The same bytes one call at a time.
      CapturedOutput out;
      for (char c : text) out_write(&c, 1);
      EXPECT_EQ(with_crlf(text), out.bytes());
    }
  }
}

TEST(Output, AllLineFeedsAcrossSeveralBlocks) {
  // 200,000 line feeds: 400,000 bytes out, the block filled twice per 64 Ki input.
  std::string text(200000, '\n');
  CapturedOutput out;
  out_write(text.data(), text.size());
  EXPECT_EQ(with_crlf(text), out.bytes());
}

TEST(Output, PrintfAndTextGoThroughTheSameStream) {
  CapturedOutput out;
  EXPECT_EQ(7, out_printf("%s=%d\n", "ab", 123));
  out_text("x\ny");
  out_write("\n", 1);
  // A formatted text longer than any small buffer, with line feeds inside.
  std::string long_name(3000, 'n');
  long_name[1000] = '\n';
  EXPECT_EQ(3002, out_printf("[%s]", long_name.c_str()));
  EXPECT_EQ("ab=123\r\nx\r\ny\r\n[" + with_crlf(long_name) + "]", out.bytes());
}

TEST(Output, TextStopsAtItsNul) {
  CapturedOutput out;
  out_text("ab\0cd");
  out_text("");
  EXPECT_EQ("ab", out.bytes());
}

TEST(Output, FailedWriteIsRemembered) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  const struct { const char* name; std::size_t size; } cases[] = {
      {"one byte, failing only at the flush", 1},
      {"a few blocks, failing while writing", 3 << 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_output(full);
    EXPECT_FALSE(out_write_failed());
    std::string text(c.size, '\n');
    out_write(text.data(), text.size());
    EXPECT_FALSE(out_flush());
    EXPECT_TRUE(out_write_failed());
    // Once failed, stays failed for later writes to the same stream.
    out_text("more");
    EXPECT_FALSE(out_flush());
    std::clearerr(full);
  }
  // A new stream starts without the flag.
  CapturedOutput out;
  EXPECT_FALSE(out_write_failed());
  out_text("ok\n");
  EXPECT_EQ("ok\r\n", out.bytes());
  EXPECT_FALSE(out_write_failed());
  std::fclose(full);
}

}  // namespace
