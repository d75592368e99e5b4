// corpus_test.cpp - real tables of public input methods, in the text form,
// kept beside the repository (../shared/corpus). Each must undump with the
// entry counts and table sizes worked out for it when it was converted, with
// exactly the line errors its known oddities give (a repeated roma string,
// the size limit), and its table must survive a -dx / -ux round trip.
// Skipped when the folder is absent, as in a user's clone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "captured_output.h"
#include "command_line.h"
#include "dump.h"
#include "expected_text.h"
#include "file_cases.h"
#include "files.h"
#include "hex.h"
#include "messages.h"
#include "mode_options.h"
#include "undump.h"

namespace {

std::filesystem::path corpus_dir() {
  return std::filesystem::path(RKCONV_SOURCE_DIR) / ".." / "shared" / "corpus";
}

struct Expected {
  const char* file;
  // Without -x, then with -x: entries in the table (built-ins included
  // without -x), the table size (0: not checked, the table is full), and the
  // line at which the table became full (0: never).
  int count, size, full_at;
  int count_x, size_x, full_at_x;
  int redefined_at;  // a repeated roma string (0: none)
};

const Expected corpus[] = {
    {"libkkc-default.txt", 281, 4116, 0, 255, 3730, 0, 0},
    {"libkkc-act.txt", 806, 12746, 0, 780, 12360, 0, 815},
    {"libkkc-atok.txt", 296, 4338, 0, 270, 3952, 0, 0},
    {"libkkc-azik.txt", 718, 11228, 0, 692, 10842, 0, 0},
    {"libkkc-kzik.txt", 782, 12170, 0, 756, 11784, 0, 0},
    {"libkkc-kana.txt", 156, 2166, 0, 130, 1780, 0, 0},
    {"libkkc-nicola.txt", 131, 1790, 0, 105, 1404, 0, 0},
    {"libkkc-tcode.txt", 1380, 18055, 0, 1354, 17669, 0, 0},
    {"libkkc-trycode.txt", 2448, 0, 2478, 2449, 0, 2505, 0},
    {"libkkc-tutcode.txt", 2391, 0, 2421, 2392, 0, 2448, 0},
    {"libkkc-tutcode-touch16x.txt", 2391, 0, 2423, 2392, 0, 2450, 0},
    {"mozc-romanji.txt", 316, 4689, 0, 290, 4303, 0, 303},
};

// Runs one mode in-process; what it printed.
std::string run(const Options& options, int& status) {
  CapturedOutput output;
  status = options.mode == MODE_UNDUMP ? undump_table(options) : dump_table(options);
  return output.bytes();
}

class Corpus : public ::testing::TestWithParam<FileCase<Expected>> {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(corpus_dir())) GTEST_SKIP() << "no corpus beside the repository";
  }
};

TEST_P(Corpus, UndumpsAsWorkedOutAndRoundTrips) {
  const Expected& e = GetParam();
  const std::string txt = (corpus_dir() / e.file).string();
  TempDir dir;
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "with -x" : "without -x");
    const std::string bnt = dir.path("table.bnt");
    int status = -1;
    std::string printed = run(undump_options(txt, bnt, hidden, true), status);
    ASSERT_EQ(0, status);

    // The line errors, in order, and nothing else starting "ERR: ".
    std::string errors;
    int redefined = e.redefined_at, full = hidden ? e.full_at_x : e.full_at;
    if (redefined != 0 && (full == 0 || redefined < full))
      errors += as_printed(TXT_ERR_LINE, static_cast<long>(redefined), TXT_MSG_REDEFINED);
    if (full != 0) errors += as_printed(TXT_ERR_LINE, static_cast<long>(full), TXT_MSG_TABLE_TOO_LARGE);
    std::string seen;
    for (std::size_t at = printed.find("ERR: "); at != std::string::npos;
         at = printed.find("ERR: ", at + 1))
      seen += printed.substr(at, printed.find("\r\n", at) + 2 - at);
    EXPECT_EQ(as_hex(errors), as_hex(seen));

    // The summary: entries and table size, which the file's size shows.
    const std::string table = read_file(bnt);
    ASSERT_GE(table.size(), 802u);
    const int table_size = static_cast<int>(table.size()) - 800;
    const int size = hidden ? e.size_x : e.size;
    if (size != 0) {
      EXPECT_EQ(size, table_size);
    }
    EXPECT_LE(table_size, 32767);
    const int count = hidden ? e.count_x : e.count;
    EXPECT_NE(std::string::npos,
              printed.find(as_printed(TXT_INF_CONV_COUNT, count, static_cast<unsigned>(table_size))))
        << "no summary line with " << count << " entries and " << table_size << " bytes";

    // -dx, then -ux of that text: the same bytes.
    Options dump;
    dump.hidden = true;
    dump.bntfile = bnt.c_str();
    const std::string text = run(dump, status);
    ASSERT_EQ(0, status);
    const std::string text_file = dir.path("table.txt");
    write_file(text_file, text);
    const std::string back = dir.path("back.bnt");
    run(undump_options(text_file, back, true, false), status);
    ASSERT_EQ(0, status);
    EXPECT_TRUE(table == read_file(back)) << e.file << ": the round trip changed the table";
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, Corpus, ::testing::ValuesIn(file_cases(corpus)), NameOfFile());

}  // namespace
