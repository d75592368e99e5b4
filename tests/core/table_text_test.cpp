// table_text_test.cpp - table-file bytes to their text in memory, in the
// program that links the conversions alone: a text made into a table and
// back, the hidden entries' lines with and without them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "table.h"
#include "table_text.h"
#include "table_writer.h"
#include "text_reader.h"
#include "text_table.h"

namespace {

class NoLines : public LineSink {
 public:
  void line_rejected(const LineFault&) override { ++rejected; }
  void line_accepted(long, const char*, const LineParts&) override {}
  int rejected = 0;
};

TEST(CoreConversions, TableFileBytesToText) {
  // Already in the order and the form a dump writes: the text comes back.
  const std::string sections =
      "[Attribute]\r\n"
      "k = T\r\n"
      "\r\n"
      "[Conversion]\r\n"
      "a = \x82\xa0 \x83\x41\r\n"     // あ ア
      "a\\;b /C = \x83\x5c\r\n"       // ソ, whose second byte is a backslash
      "hid /H = x\\ y\r\n"
      "ka = \x82\xa9\r\n";            // か
  Table table;
  TextReader reader(sections.data(), sections.size());
  NoLines lines;
  read_text_table(table, reader, TextOptions(), lines);
  ASSERT_EQ(0, lines.rejected);
  const std::vector<std::uint8_t> image = build_table_image(table);
  const std::string bytes(image.begin(), image.end());

  TableTextBytes all = table_text(bytes, true);
  EXPECT_EQ(TableStart::Ok, all.start);
  EXPECT_EQ(Section::EndOfFile, all.end);
  EXPECT_FALSE(all.cut);
  EXPECT_EQ(sections, all.text);

  std::string without_hidden = sections;
  without_hidden.erase(without_hidden.find("hid /H"), std::string("hid /H = x\\ y\r\n").size());
  EXPECT_EQ(without_hidden, table_text(bytes, false).text);

  // Cut inside its last entry: the lines before it, and the fault.
  TableTextBytes cut = table_text(bytes.substr(0, bytes.size() - 3), true);
  EXPECT_EQ(Section::Corrupt, cut.end);
  EXPECT_EQ(sections.substr(0, sections.find("ka = ")), cut.text);
}

}  // namespace
