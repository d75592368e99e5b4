// convert_test.cpp - the core's conversions in memory, in a program that
// links them alone: text bytes to a Table and its line errors (with what the
// parsers found), and a Table to the bytes of a table file.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "line_fault.h"
#include "line_parts.h"
#include "table.h"
#include "table_writer.h"
#include "text_reader.h"
#include "text_table.h"

namespace {

// A rejected line as the sink saw it, its places as offsets into the line.
struct Rejected {
  long line;
  int code;
  long fault;      // -1: no place (a line too long)
  LineKind kind;
  long key_begin;  // -1: not found
  long key_end;
};

bool operator==(const Rejected& a, const Rejected& b) {
  return a.line == b.line && a.code == b.code && a.fault == b.fault && a.kind == b.kind &&
         a.key_begin == b.key_begin && a.key_end == b.key_end;
}

void PrintTo(const Rejected& r, std::ostream* os) {
  *os << "{line " << r.line << ", code " << r.code << ", fault " << r.fault << ", kind " << r.kind
      << ", key " << r.key_begin << ".." << r.key_end << "}";
}

class KeptLines : public LineSink {
 public:
  void line_rejected(const LineFault& f) override {
    const LineParts& p = *f.parts;
    auto at = [&f](const char* q) { return q == nullptr || *f.line == '\0' ? -1L : static_cast<long>(q - f.line); };
    rejected.push_back({f.line_number, f.code, at(f.fault), p.kind, at(p.key.begin), at(p.key.end)});
  }
  void line_accepted(long line_number, const char*, const LineParts& parts) override {
    accepted.push_back({line_number, parts.kind});
  }
  std::vector<Rejected> rejected;
  std::vector<std::pair<long, LineKind>> accepted;
};

std::vector<std::uint8_t> bytes_of(const std::string& hex_words) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex_words.size(); i += 3)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex_words.substr(i, 2), nullptr, 16)));
  return out;
}

std::uint16_t word_at(const std::vector<std::uint8_t>& image, std::size_t at) {
  return static_cast<std::uint16_t>(image[at] | image[at + 1] << 8);
}

// A Shift-JIS text with an attribute section, entries out of order and one
// faulty line: the table file's bytes, worked out by hand.
TEST(CoreConversions, TextToTableFileBytes) {
  const std::string text =
      "[Attribute]\r\n"
      "k = T\r\n"
      "[Conversion]\r\n"
      "ka = \x82\xa9\r\n"          // か
      "kyz \x82\xab\x82\xe1\r\n"   // きゃ, no "="
      "a = \x82\xa0 \x83\x41\n";   // あ ア
  Table table;
  TextReader reader(text.data(), text.size());
  KeptLines lines;
  TextResult result = read_text_table(table, reader, TextOptions(), lines);
  EXPECT_FALSE(result.read_failed);
  EXPECT_FALSE(result.memory_failed);
  EXPECT_EQ(2, result.conversion_count);
  EXPECT_EQ(0, result.full_at_line);
  EXPECT_EQ((std::vector<Rejected>{{5, ERR_NO_EQUALS, 4, LINE_CONVERSION, 0, 3}}), lines.rejected);
  EXPECT_EQ((std::vector<std::pair<long, LineKind>>{
                {2, LINE_ATTRIBUTE}, {4, LINE_CONVERSION}, {6, LINE_CONVERSION}}),
            lines.accepted);
  EXPECT_EQ(35, table.size);

  std::vector<std::uint8_t> image = build_table_image(table);
  ASSERT_EQ(800u + 35u, image.size());
  EXPECT_EQ("KOV_RK  05000000", std::string(image.begin(), image.begin() + 16));
  EXPECT_EQ(800, word_at(image, 24));  // table_offset
  EXPECT_EQ(35, word_at(image, 26));   // table_size
  // The attribute section cleared the defaults: only k has T.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(c == 'k' ? 1 : 0, image[32 + c]) << c;
  // The group index: a's group after the leading empty one, k's after a's.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(c == 'a' ? 2 : c == 'k' ? 20 : 0, word_at(image, 288 + 2 * c)) << c;
  const std::vector<std::uint8_t> conversion_table = bytes_of(
      "00 00 "                                                   // the leading empty group
      "01 00 "                                                   // group a: 1 entry
      "10 00 01 61 00 00 02 00 02 82 a0 00 02 83 41 00 "        // a = あ ア: 16 bytes
      "01 00 "                                                   // group k: 1 entry
      "0d 00 02 6b 61 00 00 01 00 02 82 a9 00 ");               // ka = か: 13 bytes
  EXPECT_EQ(conversion_table, std::vector<std::uint8_t>(image.begin() + 800, image.end()));
}

// Each fault where it lies, with the kind of line; the builder that takes
// the lines one at a time reads them as the reader does.
TEST(CoreConversions, RejectedLinesComeWithWhatTheParserFound) {
  const std::string long_line(LINE_LIMIT + 1, 'x');
  const std::string text = "[Attribute]\n"
                           "a = T\n"
                           "  a = B\n"           // 3: a again
                           "b = Q\n"             // 4: no such letter
                           "[Conversion]\n"
                           "ka = x\n"
                           "\tka = y\n"          // 7: ka again
                           "ka2 /Z = x\n"        // 8: no such letter
                           + long_line + "\n" +  // 9: too long
                           "; ka = z\n";
  const std::vector<Rejected> expected = {
      {3, ERR_REDEFINED, 2, LINE_ATTRIBUTE, 2, 3},
      {4, ERR_BAD_ATTRIBUTE, 4, LINE_ATTRIBUTE, 0, 1},
      {7, ERR_REDEFINED, 1, LINE_CONVERSION, 1, 3},
      {8, ERR_BAD_ATTRIBUTE, 5, LINE_CONVERSION, 0, 3},
      {9, ERR_LINE_TOO_LONG, -1, LINE_TOO_LONG, -1, -1},
  };
  Table by_reader;
  TextReader reader(text.data(), text.size());
  KeptLines read;
  read_text_table(by_reader, reader, TextOptions(), read);
  EXPECT_EQ(expected, read.rejected);

  Table by_builder;
  KeptLines built;
  TextTableBuilder builder(by_builder, TextOptions(), built);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    if (line.size() > LINE_LIMIT)
      builder.line_too_long();
    else
      builder.line(line.c_str());
    at = end + 1;
  }
  builder.finish();
  EXPECT_EQ(expected, built.rejected);
  EXPECT_EQ(build_table_image(by_reader), build_table_image(by_builder));
}

// The line whose entry takes the table past its limit is rejected once;
// the lines after it are still measured when asked, and left out.
TEST(CoreConversions, TableFullOnceAndMeasuredPastIt) {
  // Each entry "NNNN = <250 bytes>": 7 + 4 + 252 bytes, and 2 for a new
  // group where the first byte is new.
  std::string text;
  for (int i = 0; i < 200; ++i) text += std::to_string(1000 + i) + " = " + std::string(250, 'k') + "\n";
  for (bool measure : {false, true}) {
    Table table;
    TextReader reader(text.data(), text.size());
    KeptLines lines;
    TextOptions options;
    options.measure_past_limit = measure;
    TextResult result = read_text_table(table, reader, options, lines);
    // 2 + 2 for the one group, then 263 bytes an entry: 124 fit in 32767.
    ASSERT_EQ(1u, lines.rejected.size());
    EXPECT_EQ(ERR_TABLE_TOO_LARGE, lines.rejected[0].code);
    EXPECT_EQ(125, lines.rejected[0].line);
    EXPECT_EQ(125, result.full_at_line);
    EXPECT_EQ(124, result.conversion_count);
    EXPECT_EQ(4 + 124 * 263, table.size);
    EXPECT_EQ(measure ? 4 + 200 * 263 : 4 + 125 * 263, result.size_wanted);
  }
}

}  // namespace
