// text_reader_test.cpp - the lines of a text: every carriage return dropped,
// the text ended at its first Ctrl-Z, a line too long once it holds more than
// the limit before its line feed, a last line without a line feed read all
// the same. Most lines are handed out where they lie in a block and the rest
// are read by pieces, so every case is read with blocks of every small size
// too: a line feed, a CR LF or a Ctrl-Z at the end of a block, a line across
// one.
#include "text_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hex.h"

namespace {

// A line as the reader hands it out: its bytes, or "<too long>".
const std::string TOO_LONG = "<too long>";

std::vector<std::string> lines_read(const std::string& text, std::size_t limit,
                                    std::size_t block_size) {
  TextReader reader(text.data(), text.size(), block_size);
  std::vector<std::string> lines;
  for (;;) {
    const char* line = nullptr;
    std::size_t length = 0;
    LineRead got = reader.next_line(line, length, limit);
    if (got == LineRead::End) break;
    if (got == LineRead::TooLong) {
      lines.push_back(TOO_LONG);
      continue;
    }
    EXPECT_EQ('\0', line[length]);
    lines.push_back(std::string(line, length));
  }
  // The same lines from each_line, which takes most of them 64 bytes at a
  // time.
  TextReader again(text.data(), text.size(), block_size);
  std::vector<std::string> each;
  again.each_line(limit, [&each](LineRead got, const char* line, std::size_t length) {
    EXPECT_NE(LineRead::End, got);
    if (got == LineRead::TooLong) {
      each.push_back(TOO_LONG);
    } else {
      EXPECT_EQ('\0', line[length]);
      each.push_back(std::string(line, length));
    }
    return true;
  });
  EXPECT_EQ(lines, each) << "each_line, blocks of " << block_size;
  return lines;
}

// The rules, applied to the whole text at once.
std::vector<std::string> lines_by_rule(const std::string& text, std::size_t limit) {
  std::string kept;
  for (char c : text) {
    if (c == '\x1a') break;
    if (c != '\r') kept += c;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < kept.size()) {
    std::size_t lf = kept.find('\n', start);
    std::size_t end = lf == std::string::npos ? kept.size() : lf;
    std::string line = kept.substr(start, end - start);
    lines.push_back(line.size() > limit ? TOO_LONG : line);
    start = lf == std::string::npos ? kept.size() : lf + 1;
  }
  return lines;
}

void expect_lines(const std::string& text, std::size_t limit, const std::vector<std::string>& want) {
  for (std::size_t block : {std::size_t{1} << 16, std::size_t{1}, std::size_t{2}, std::size_t{3},
                            std::size_t{5}, std::size_t{16}, std::size_t{17}}) {
    EXPECT_EQ(want, lines_read(text, limit, block))
        << "text " << as_hex(text) << ", limit " << limit << ", blocks of " << block;
  }
}

TEST(TextReader, LinesAsTheRulesMakeThem) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\nb", {"a", "b"}},                   // a last line without a line feed
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r\r\n\r", {"ab"}},               // carriage returns anywhere
      {"\r\r\r", {}},                        // nothing but them: no line
      {"ab\x1a" "cd\nef\n", {"ab"}},          // Ctrl-Z ends the text in a line
      {"ab\n\x1a\n", {"ab"}},
      {"\x1a", {}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},  // a NUL is a byte of the line
      {"12345\n123456\n1234567\nx", {"12345", "123456", TOO_LONG, "x"}},
      {"1234567", {TOO_LONG}},               // too long without a line feed too
      {"123456", {"123456"}},
      {"12345\r\r6\n", {"123456"}},           // carriage returns do not count
      {"1234567\r\n8\n", {TOO_LONG, "8"}},
      {"12345678\x1a\n9\n", {TOO_LONG}},     // a Ctrl-Z in the rest of a long line
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.lines, lines_by_rule(c.text, 6)) << as_hex(c.text);
    expect_lines(c.text, 6, c.lines);
  }
}

TEST(TextReader, RandomTextsInBlocksOfEverySize) {
  std::mt19937 rng(7);
  const char alphabet[] = {'a', 'b', ' ', ';', '\n', '\n', '\r', '\r', '\x1a', '\0', '\x82', '='};
  for (int round = 0; round < 600; ++round) {
    std::string text;
    int length = std::uniform_int_distribution<int>(0, 400)(rng);
    // Every third text has few line ends: lines longer than a window of 64.
    bool long_lines = round % 3 == 0;
    for (int i = 0; i < length; ++i) {
      // Ctrl-Z rarely, so that most texts go on past it.
      char c = alphabet[std::uniform_int_distribution<int>(0, sizeof alphabet - 1)(rng)];
      if (c == '\x1a' && std::uniform_int_distribution<int>(0, 9)(rng) != 0) c = 'c';
      if (long_lines && c == '\n' && std::uniform_int_distribution<int>(0, 19)(rng) != 0)
        c = 'd';
      text += c;
    }
    std::size_t limit = static_cast<std::size_t>(
        std::uniform_int_distribution<int>(0, long_lines ? 200 : 20)(rng));
    std::vector<std::string> want = lines_by_rule(text, limit);
    // Blocks of every size up to a little more than a window, and then ones
    // that hold long lines whole.
    std::vector<std::size_t> blocks;
    for (std::size_t block = 1; block <= 70; ++block) blocks.push_back(block);
    for (std::size_t block : {100, 150, 257, 1 << 16}) blocks.push_back(block);
    for (std::size_t block : blocks)
      ASSERT_EQ(want, lines_read(text, limit, block))
          << "text " << as_hex(text) << ", limit " << limit << ", blocks of " << block;
  }
}

TEST(TextReader, EachLineStopsWhenTold) {
  const std::string text = "a\nb\nc\nd\n";
  TextReader reader(text.data(), text.size());
  std::string seen;
  reader.each_line(10, [&seen](LineRead, const char* line, std::size_t) {
    seen += line;
    return seen.size() < 2;
  });
  EXPECT_EQ("ab", seen);
  const char* line = nullptr;
  std::size_t length = 0;
  ASSERT_EQ(LineRead::Line, reader.next_line(line, length, 10));
  EXPECT_EQ("c", std::string(line, length));
}

TEST(TextReader, CarriageReturnsAndLongLinesAtEveryPlaceOfAWindow) {
  // The fast way looks at 64 bytes at a time from where a line begins, and a
  // line may go on over several of them: a CR LF, a carriage return of its
  // own and a Ctrl-Z put at every offset of the first windows, after lines
  // that leave the next one anywhere, with a limit that the long ones pass.
  for (const char* odd : {"\r\n", "\r", "\r\r\n", "\x1a"}) {
    for (std::size_t lead = 0; lead < 70; ++lead) {
      for (std::size_t at = 0; at < 140; at += 3) {
        std::string text(lead, 'a');
        text += '\n';
        std::string line(at, 'b');
        text += line + odd + "c\n" + std::string(90, 'd') + "\r\n\r\ne\n";
        std::vector<std::string> want = lines_by_rule(text, 100);
        for (std::size_t block : {std::size_t{1} << 16, std::size_t{64}, std::size_t{100}})
          ASSERT_EQ(want, lines_read(text, 100, block))
              << "text " << as_hex(text) << ", blocks of " << block;
      }
    }
  }
}

TEST(TextReader, LongTextOfShortLinesAcrossManyBlocks) {
  // Lines of every length around the 16 bytes a scan takes at a time, CR LF
  // and LF, across the ends of 64 KiB blocks.
  std::string text;
  std::vector<std::string> want;
  for (int i = 0; text.size() < 300000; ++i) {
    std::string line(static_cast<std::size_t>(i % 40), static_cast<char>('a' + i % 26));
    text += line + (i % 3 == 0 ? "\r\n" : "\n");
    want.push_back(line);
  }
  EXPECT_EQ(want, lines_read(text, 4094, 1 << 16));
  EXPECT_EQ(want, lines_read(text, 4094, 4093));
}

}  // namespace
