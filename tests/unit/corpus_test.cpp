// corpus_test.cpp - real tables of public input methods, in the text form,
// kept beside the repository (../shared/corpus). Each must undump with the
// entry counts and table sizes worked out for it when it was converted, with
// exactly the line errors its known oddities give (a repeated roma string,
// the size limit), and its table must survive a -dx / -ux round trip.
// Skipped when the folder is absent, as in a user's clone.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command_line.h"
#include "dump.h"
#include "test_support.h"
#include "undump.h"

namespace {

std::filesystem::path corpus_dir() {
  return std::filesystem::path(RKCONV_SOURCE_DIR) / ".." / "shared" / "corpus";
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Shift-JIS pieces of the lines checked, converted by hand.
const std::string INF_CONV_COUNT = hex_text("49 4e 46 3a 20 95 cf 8a b7 8d 80 96 da 90 94 20 3d 20");
const std::string INF_TABLE_SIZE = hex_text("2c 20 95 cf 8a b7 95 5c 83 54 83 43 83 59 20 3d 20");
const std::string ERR_HEAD = hex_text("45 52 52 3a 20");
const std::string LINE_REDEFINED =
    hex_text("8d 73 3a 20 8d 80 96 da 82 aa 8d c4 92 e8 8b 60 82 b3 82 ea 82 c4 82 a2 82 dc 82 b7");
const std::string LINE_TOO_LARGE = hex_text(
    "8d 73 3a 20 95 cf 8a b7 95 5c 82 cc 83 54 83 43 83 59 82 aa 8f e3 8c c0 28 33 32 4b 42 29"
    "82 f0 92 b4 82 a6 82 dc 82 b5 82 bd");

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

// Runs one mode in-process with the given options; what it printed.
std::string run(RunOptions options, const std::string& txt, const std::string& bnt, int& status) {
  reset_program_state();
  run_options = options;
  CapturedOutput output;
  status = (options & MODE_UNDUMP) ? undump_table(txt.c_str(), bnt.c_str()) : dump_table(bnt.c_str());
  return output.bytes();
}

std::string error_line(int line, const std::string& tail) {
  return ERR_HEAD + std::to_string(line) + tail + "\r\n";
}

class Corpus : public ::testing::TestWithParam<Expected> {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(corpus_dir())) GTEST_SKIP() << "no corpus beside the repository";
  }
  void TearDown() override { reset_program_state(); }
};

TEST_P(Corpus, UndumpsAsWorkedOutAndRoundTrips) {
  const Expected& e = GetParam();
  const std::string txt = (corpus_dir() / e.file).string();
  TempDir dir;
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "with -x" : "without -x");
    RunOptions flags = static_cast<RunOptions>(OPT_VERBOSE | (hidden ? OPT_HIDDEN : 0));
    const std::string bnt = dir.path("table.bnt");
    int status = -1;
    std::string printed = run(static_cast<RunOptions>(MODE_UNDUMP | flags), txt, bnt, status);
    ASSERT_EQ(0, status);

    // The line errors, in order, and nothing else starting "ERR: ".
    std::string errors;
    int redefined = e.redefined_at, full = hidden ? e.full_at_x : e.full_at;
    if (redefined != 0 && (full == 0 || redefined < full)) errors += error_line(redefined, LINE_REDEFINED);
    if (full != 0) errors += error_line(full, LINE_TOO_LARGE);
    std::string seen;
    for (std::size_t at = printed.find(ERR_HEAD); at != std::string::npos;
         at = printed.find(ERR_HEAD, at + 1))
      seen += printed.substr(at, printed.find("\r\n", at) + 2 - at);
    EXPECT_EQ(as_hex(errors), as_hex(seen));

    // The summary: entries and table size.
    int count = hidden ? e.count_x : e.count;
    int size = hidden ? e.size_x : e.size;
    std::size_t at = printed.find(INF_CONV_COUNT + std::to_string(count) + INF_TABLE_SIZE);
    ASSERT_NE(std::string::npos, at) << "no summary line with " << count << " entries";
    std::size_t value = at + INF_CONV_COUNT.size() + std::to_string(count).size() + INF_TABLE_SIZE.size();
    int table_size = std::stoi(printed.substr(value));
    if (size != 0) {
      EXPECT_EQ(size, table_size);
    }
    EXPECT_LE(table_size, 32767);
    EXPECT_EQ(800u + static_cast<unsigned>(table_size), std::filesystem::file_size(bnt));

    // -dx, then -ux of that text: the same bytes.
    const std::string text = dir.path("table.txt");
    {
      reset_program_state();
      run_options = MODE_DUMP | OPT_HIDDEN;
      std::FILE* f = std::fopen(text.c_str(), "wb");
      ASSERT_NE(nullptr, f);
      set_output(f);
      ASSERT_EQ(0, dump_table(bnt.c_str()));
      ASSERT_TRUE(out_flush());
      set_output(stdout);
      std::fclose(f);
    }
    const std::string back = dir.path("back.bnt");
    run(static_cast<RunOptions>(MODE_UNDUMP | OPT_HIDDEN), text, back, status);
    ASSERT_EQ(0, status);
    EXPECT_TRUE(read_all(bnt) == read_all(back)) << e.file << ": the round trip changed the table";
  }
}

std::string name_of(const ::testing::TestParamInfo<Expected>& info) {
  std::string name;
  for (const char* p = info.param.file; *p != '.' && *p != '\0'; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Tables, Corpus, ::testing::ValuesIn(corpus), name_of);

}  // namespace
