// output_test.cpp - the CR LF text stream and its write-failure flag.
#include "output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "captured_output.h"
#include "expected_text.h"
#include "hex.h"

namespace {

TEST(Output, LineFeedsBecomeCrLfAndNothingElseChanges) {
  // out_text takes a C string; out_line any bytes, and adds the line end.
  const struct { std::string in; std::string out; } texts[] = {
      {"", ""},
      {"\n", "\r\n"},
      {"a\nb", "a\r\nb"},
      {"\n\n", "\r\n\r\n"},
      // A CR already there is written as it is; the LF after it still gets one.
      {"a\r\nb", "a\r\r\nb"},
      {"\r", "\r"},
      {"\r\r", "\r\r"},
      {"\x83\x5c\n", "\x83\x5c\r\n"},
      {"\x1a\xff\x0a\x0b", "\x1a\xff\x0d\x0a\x0b"},
  };
  for (const auto& c : texts) {
    CapturedOutput out;
    out_text(c.in.c_str());
    EXPECT_EQ(as_hex(c.out), as_hex(out.bytes())) << "out_text " << as_hex(c.in);
  }
  const struct { std::string in; std::string out; } lines[] = {
      {"", "\r\n"},
      {"ab", "ab\r\n"},
      {std::string("a\0b", 3), std::string("a\0b\r\n", 5)},  // a NUL is a byte like any
      {"a\nb", "a\r\nb\r\n"},  // a line feed inside a table's string
      {"a\r", "a\r\r\n"},
  };
  for (const auto& c : lines) {
    CapturedOutput out;
    out_line(c.in.data(), c.in.size());
    EXPECT_EQ(as_hex(c.out), as_hex(out.bytes())) << "out_line " << as_hex(c.in);
  }
}

TEST(Output, LineFeedAtEveryPositionAroundTheBlockBoundary) {
  // The layer collects 64 KiB before it writes; a line feed or a line end
  // that arrives with one byte of room left, or none, must still come out
  // whole.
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
      out_text(text.c_str());
      EXPECT_EQ(with_crlf(text), out.bytes());
    }
    {
      // The same bytes one call at a time.
      CapturedOutput out;
      for (char c : text) {
        const char one[2] = {c, '\0'};
        out_text(one);
      }
      EXPECT_EQ(with_crlf(text), out.bytes());
    }
    {
      // Lines of this length and the one after, each with its line end.
      CapturedOutput out;
      const std::string line(pos - 2, 'c');
      for (int i = 0; i < 3; ++i) out_line(line.data(), line.size() - static_cast<std::size_t>(i));
      std::string expected;
      for (int i = 0; i < 3; ++i) expected += line.substr(0, line.size() - static_cast<std::size_t>(i)) + "\r\n";
      EXPECT_TRUE(expected == out.bytes());
    }
  }
}

TEST(Output, AllLineFeedsAcrossSeveralBlocks) {
  // 200,000 line feeds: 400,000 bytes out, the block filled twice per 64 Ki input.
  std::string text(200000, '\n');
  CapturedOutput out;
  out_text(text.c_str());
  EXPECT_EQ(with_crlf(text), out.bytes());
}

TEST(Output, PrintfTextAndLinesGoThroughTheSameStream) {
  CapturedOutput out;
  EXPECT_EQ(7, out_printf("%s=%d\n", "ab", 123));
  out_text("x\ny");
  out_line("", 0);
  // A formatted text longer than any small buffer, with line feeds inside.
  std::string long_name(3000, 'n');
  long_name[1000] = '\n';
  EXPECT_EQ(3002, out_printf("[%s]", long_name.c_str()));
  out_line("z", 1);
  EXPECT_EQ("ab=123\r\nx\r\ny\r\n[" + with_crlf(long_name) + "]z\r\n", out.bytes());
}

TEST(Output, TextStopsAtItsNul) {
  CapturedOutput out;
  out_text("ab\0cd");
  out_text("");
  EXPECT_EQ("ab", out.bytes());
}

TEST(Output, FailedWriteIsRemembered) {
  int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  const struct { const char* name; std::size_t size; } cases[] = {
      {"one byte, failing only at the flush", 1},
      {"a few blocks, failing while writing", 3 << 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_output(full);
    EXPECT_FALSE(out_write_failed());
    std::string text(c.size, '\n');
    out_text(text.c_str());
    EXPECT_FALSE(out_flush());
    EXPECT_TRUE(out_write_failed());
    // Once failed, stays failed for later writes to the same stream.
    out_text("more");
    EXPECT_FALSE(out_flush());
  }
  // A new stream starts without the flag.
  {
    CapturedOutput out;
    EXPECT_FALSE(out_write_failed());
    out_text("ok\n");
    EXPECT_EQ("ok\r\n", out.bytes());
    EXPECT_FALSE(out_write_failed());
    EXPECT_TRUE(out.flushed());
  }
  ::close(full);
}

}  // namespace
