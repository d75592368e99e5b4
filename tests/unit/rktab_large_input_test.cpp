// rktab_large_input_test.cpp - rktab's memory stays flat however large its
// input: each command run on texts and tab-separated tables of 1, 16 and
// 256 MB, and on a sparse file of 2 GB, with its peak resident size bounded
// and what it prints the same at every size. And lines as long as they
// come, read once. Not timed: the runs are measured for memory only, under
// a time limit far beyond what a linear reading needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "sanitizers.h"

namespace {

// What rktab holds beside its input: its own code and the C library, the
// table and the diagnostics of the lines above. Reading all of a 16 MB
// input would pass it.
constexpr long PEAK_RSS_LIMIT_KIB = 12 * 1024;
// A run that reads its input once takes well under a second for each
// 256 MB; one that went back over a line for each character would take
// hours on the long lines below.
constexpr int TIME_LIMIT_SECONDS = 300;

// The head of every text: real entries, one fault of each kind the check
// remembers lines for (a roma string defined twice, a character Shift-JIS
// lacks), then comment lines up to the size.
const std::string TEXT_HEAD =
    "[Attribute]\nk = T\nn = N\n[Conversion]\nka = か\nki = き\nkya = きゃ\nnn = ん\n"
    "ka = カ\nvu = ゔ\n";
const std::string TEXT_FILLER = "; 説明の行 a comment line that the table never sees\n";
const std::string TSV_HEAD = "ka\tか\nki\tき\nkk\tっ\tk\nnn\tん\nvu\tゔ\nka\tカ\n";
const std::string TSV_FILLER = "# a comment line: no tab in it, so it holds no rule\n";

// head, then filler over and over to at least mib MiB; with mib 0, filler a
// million times and a line feed.
void write_sized(const std::string& path, const std::string& head, const std::string& filler, long mib) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fwrite(head.data(), 1, head.size(), f);
  if (mib == 0) {
    for (int k = 0; k < 1000000; ++k) std::fwrite(filler.data(), 1, filler.size(), f);
    std::fputc('\n', f);
  } else {
    std::string block;
    while (block.size() < (1 << 20)) block += filler;
    for (long written = static_cast<long>(head.size()); written < (mib << 20);
         written += static_cast<long>(block.size()))
      std::fwrite(block.data(), 1, block.size(), f);
  }
  ASSERT_EQ(0, std::fclose(f));
}

ChildResult run_rktab(const TempDir& dir, const std::vector<std::string>& args) {
  ChildSetup setup;
  setup.directory = dir.dir();
  setup.environment = {"LC_ALL=C"};
  setup.timeout_seconds = TIME_LIMIT_SECONDS;
  return run_child(RKTAB_BINARY, args, setup);
}

struct Shown {
  int status;
  std::string out, err, written;
};

// The runs of one input: what each printed and wrote, with the input's name
// replaced by NAME so that the sizes compare (a text written names its
// source); each within the limits.
std::vector<Shown> run_commands(const TempDir& dir, const std::string& input,
                                const std::vector<std::vector<std::string>>& commands) {
  std::vector<Shown> shown;
  for (std::vector<std::string> args : commands) {
    args.push_back(input);
    std::remove(dir.path("out").c_str());
    ChildResult r = run_rktab(dir, args);
    SCOPED_TRACE(args[0] + " " + input);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(0, r.signal);
    EXPECT_LE(r.peak_rss_kib, PEAK_RSS_LIMIT_KIB);
    auto named = [&input](std::string s) {
      for (std::size_t at; (at = s.find(input)) != std::string::npos;) s.replace(at, input.size(), "NAME");
      return s;
    };
    shown.push_back({r.status, named(r.out), named(r.err), named(read_file(dir.path("out")))});
  }
  return shown;
}

class RktabLargeInput : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef RKCONV_UNDER_ASAN
    GTEST_SKIP() << "peak resident sizes mean nothing under AddressSanitizer";
#endif
  }
};

TEST_F(RktabLargeInput, TextsOf1To256MBInFlatMemory) {
  TempDir dir;
  const std::vector<std::vector<std::string>> commands{
      {"check"}, {"check", "--builtins"}, {"build", "--keep-going", "-o", "out"}, {"export", "-o", "out"}};
  std::vector<Shown> first;
  for (long mib : {1L, 16L, 256L}) {
    const std::string name = "t" + std::to_string(mib) + ".txt";
    write_sized(dir.path(name), TEXT_HEAD, TEXT_FILLER, mib);
    std::vector<Shown> shown = run_commands(dir, name, commands);
    std::remove(dir.path(name).c_str());
    if (first.empty()) {
      first = shown;
      ASSERT_EQ(1, first[0].status);
      EXPECT_NE(std::string::npos, first[0].err.find("NAME:9:1: error: the roma-ji string \"ka\" is already defined"))
          << first[0].err;
      EXPECT_NE(std::string::npos, first[0].err.find("NAME:10:6: error: ゔ (U+3094)")) << first[0].err;
      EXPECT_FALSE(first[2].written.empty());
      continue;
    }
    for (std::size_t k = 0; k < commands.size(); ++k) {
      SCOPED_TRACE(commands[k][0] + " of " + std::to_string(mib) + " MB");
      EXPECT_EQ(first[k].status, shown[k].status);
      EXPECT_EQ(first[k].out, shown[k].out);
      EXPECT_EQ(first[k].err, shown[k].err);
      EXPECT_EQ(first[k].written, shown[k].written);
    }
  }
}

TEST_F(RktabLargeInput, TabSeparatedTablesOf1To256MBInFlatMemory) {
  TempDir dir;
  std::vector<Shown> first;
  for (long mib : {1L, 16L, 256L}) {
    const std::string name = "t" + std::to_string(mib) + ".tsv";
    write_sized(dir.path(name), TSV_HEAD, TSV_FILLER, mib);
    std::vector<Shown> shown = run_commands(dir, name, {{"import", "-o", "out"}});
    std::remove(dir.path(name).c_str());
    if (first.empty()) {
      first = shown;
      ASSERT_EQ(0, first[0].status) << first[0].err;
      EXPECT_NE(std::string::npos, first[0].written.find("ka = カ\n")) << first[0].written;
      continue;
    }
    EXPECT_EQ(first[0].status, shown[0].status);
    // The summary counts the comment lines; the rest is the same.
    EXPECT_EQ(first[0].written, shown[0].written);
  }
}

// 2 GB of NUL bytes, none of it on the disk: one line longer than any may
// be, for every command that reads a text.
TEST_F(RktabLargeInput, ASparseFileOf2GB) {
  TempDir dir;
  {
    std::FILE* f = std::fopen(dir.path("sparse").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
  }
  std::filesystem::resize_file(dir.path("sparse"), std::uintmax_t{2} << 30);
  std::vector<Shown> shown = run_commands(
      dir, "sparse", {{"check"}, {"build", "-o", "out"}, {"export", "-o", "out"}, {"import", "-o", "out"}});
  const std::string too_long = "NAME:1:4095: error: the line is 2147483648 bytes long in Shift-JIS, over the limit of 4094\n";
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(1, shown[k].status);
    EXPECT_EQ(0u, shown[k].err.find(too_long)) << shown[k].err;
    EXPECT_EQ("", shown[k].written);
  }
  // No line holds a tab: not a tab-separated table, told after one reading.
  EXPECT_EQ(1, shown[3].status);
  EXPECT_EQ("rktab: NAME is a text table (no line holds 2 to 4 tab-separated fields), which build, check, export "
            "and type read\n",
            shown[3].err);
  EXPECT_EQ("", shown[3].written);
}

// Lines as long as they come: a line of a million characters Shift-JIS
// lacks, and a text of a million lines ended by CR alone (one line to the
// reader), each named once, in well under the time limit.
TEST_F(RktabLargeInput, LongLinesReadOnce) {
  TempDir dir;
  // Written piece by piece: the child starts as a copy of this process, and
  // its peak size would count a text held here.
  write_sized(dir.path("kana.txt"), "[Conversion]\nvu = ", "ゔ", 0);
  write_sized(dir.path("cr.txt"), "[Conversion]\r", "ka = か\r", 0);

  std::vector<Shown> kana_run = run_commands(dir, "kana.txt", {{"check"}});
  EXPECT_EQ(1, kana_run[0].status);
  // "vu = " and two bytes for each stand-in: the 2045th ends past 4094, and
  // begins at column 6 + 2 * 2044 (ゔ is two columns wide).
  EXPECT_EQ("NAME:2:4094: error: the line is 2000005 bytes long in Shift-JIS, over the limit of 4094\n"
      "NAME: note: the text has no [Attribute] section: the table gets the standard character attributes (an "
      "empty [Attribute] section gives none)\n"
            "rktab: 1 error\n",
            kana_run[0].err);

  std::vector<Shown> cr_run = run_commands(dir, "cr.txt", {{"check"}});
  EXPECT_EQ(1, cr_run[0].status);
  EXPECT_EQ(
      "NAME:1:13: warning: a carriage return without a line feed after it: it is dropped and ends no line (a "
      "text whose lines end in a carriage return alone reads as one line; save it with LF or CR LF line ends)\n"
      // A carriage return counts no column: byte 4095 is at column 4095.
      "NAME:1:4095: error: the line is 7000012 bytes long in Shift-JIS, over the limit of 4094\n"
      "NAME: note: the text has no [Attribute] section: the table gets the standard character attributes (an "
      "empty [Attribute] section gives none)\n"
      "rktab: 1 error, 1 warning\n",
      cr_run[0].err);
}

}  // namespace
