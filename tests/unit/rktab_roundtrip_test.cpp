// rktab_roundtrip_test.cpp - show and build are inverse. For random tables
// (table_generator.h), build of what show wrote gives back the table byte
// for byte; a table show refuses holds a string that does not come back the
// same from Unicode. For the shipped examples and the shared corpus of real
// tables (../shared/corpus, skipped when absent), build makes the table
// rkconv -u makes of the same text, and show then build gives it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "captured_output.h"
#include "files.h"
#include "hex.h"
#include "mode_options.h"
#include "rktab/arguments.h"
#include "rktab/commands.h"
#include "rktab/cp932.h"
#include "rktab/reporter.h"
#include "rktab_test_support.h"
#include "table.h"
#include "table_generator.h"
#include "table_writer.h"
#include "text_form.h"
#include "undump.h"

namespace {

using namespace table_generator;

struct Outcome {
  int status;
  std::string err;
};

Outcome rktab(Command command, std::vector<const char*> files, const char* output, bool builtins = false,
          bool keep_going = false) {
  Arguments a;
  a.command = command;
  a.files = std::move(files);
  a.output = output;
  a.builtins = builtins;
  a.keep_going = keep_going;
  Outcome r{0, ""};
  Reporter reporter(LANGUAGE_EN, &r.err);
  r.status = command == COMMAND_SHOW ? show_command(a, reporter) : build_command(a, reporter);
  return r;
}

std::string table_file(const GeneratedTable& t) {
  Table table;
  if (t.builtins)
    for (const char* line : builtin_hidden_entries) parse_conversion_line(table, line);
  for (const TableEntry& e : t.entries)
    table.append_entry(ConvEntry{e.roma, static_cast<std::uint8_t>(e.conv_attr), candidate_block(e.candidates)});
  for (int b = 0; b < 256; ++b) table.char_attr_table[b] = static_cast<std::uint8_t>(t.char_attr[b]);
  std::vector<std::uint8_t> image = build_table_image(table);
  return std::string(image.begin(), image.end());
}

// Whether some string or attribute character of the table is not made of
// characters that come back the same from Unicode.
bool has_stray_bytes(const GeneratedTable& t) {
  for (int b = 0; b < 256; ++b)
    if (t.char_attr[b] != 0 && !cp932_round_trips(std::string(1, static_cast<char>(b)))) return true;
  for (const TableEntry& e : t.entries) {
    if (!cp932_round_trips(e.roma)) return true;
    for (const std::string& c : e.candidates)
      if (!cp932_round_trips(c)) return true;
  }
  return false;
}

TEST(RktabRoundTrip, BuildOfShowGivesBackTheTable) {
  const std::vector<TableEntry> builtins = builtin_model();
  TempDir dir;
  const std::string first = dir.path("first.bnt"), shown = dir.path("shown.txt"),
                    second = dir.path("second.bnt");
  int failures = 0, refused = 0;
  const int tables = 900;
  for (int n = 0; n < tables && failures < 5; ++n) {
    const unsigned seed = 20250301u + static_cast<unsigned>(n);
    // Two of three tables hold only characters that show can always show.
    const bool clean = n % 3 != 2;
    Generator gen(seed, clean ? CP932_ONLY : ANY_BYTES);
    const GeneratedTable t = gen.table(builtins);
    SCOPED_TRACE("seed " + std::to_string(seed) + (clean ? ", code page 932 only" : ", any bytes"));
    const std::string bytes = table_file(t);
    write_file(first, bytes);
    std::remove(second.c_str());

    Outcome show = rktab(COMMAND_SHOW, {first.c_str()}, shown.c_str());
    if (show.status != 0) {
      ++refused;
      if (clean || !has_stray_bytes(t) || show.err.find("cannot be shown in UTF-8 unchanged") == std::string::npos) {
        ADD_FAILURE() << "show refused: " << show.err;
        ++failures;
      }
      continue;
    }
    // Built without --builtins: what show wrote holds the hidden entries.
    Outcome build = rktab(COMMAND_BUILD, {shown.c_str()}, second.c_str());
    if (build.status != 0 || build.err.find("error") != std::string::npos || read_file(second) != bytes) {
      ADD_FAILURE() << "build status " << build.status << ": " << build.err;
      ++failures;
    }
  }
  // The tables of any bytes are mostly refused; those of code page 932 never.
  EXPECT_GT(refused, 0);
  EXPECT_LE(refused, tables / 3);
}

// The table rkconv -u makes of a text file, and what it printed.
std::string rkconv_table(const std::string& text, const std::string& bnt) {
  CapturedOutput output;
  undump_table(undump_options(text, bnt, false));
  output.bytes();
  return read_file(bnt);
}

void check_text_file(const std::string& text, bool expect_errors) {
  SCOPED_TRACE(text);
  TempDir dir;
  const std::string reference = dir.path("rkconv.bnt"), built = dir.path("rktab.bnt"),
                    shown = dir.path("shown.txt"), again = dir.path("again.bnt");
  const std::string want = rkconv_table(text, reference);
  ASSERT_FALSE(want.empty());
  Outcome build = rktab(COMMAND_BUILD, {text.c_str()}, built.c_str(), true, true);
  EXPECT_EQ(expect_errors ? 1 : 0, build.status) << build.err;
  EXPECT_TRUE(want == read_file(built)) << "build --builtins --keep-going differs from rkconv -u";
  Outcome show = rktab(COMMAND_SHOW, {built.c_str()}, shown.c_str());
  ASSERT_EQ(0, show.status) << show.err;
  Outcome back = rktab(COMMAND_BUILD, {shown.c_str()}, again.c_str());
  EXPECT_EQ(0, back.status) << back.err;
  EXPECT_TRUE(want == read_file(again)) << "show then build changed the table";
}

TEST(RktabRoundTrip, ShippedExamples) {
  const std::filesystem::path examples = std::filesystem::path(RKCONV_SOURCE_DIR) / "examples";
  for (const char* name : {"romaji.txt", "features.txt"}) check_text_file((examples / name).string(), false);
}

TEST(RktabRoundTrip, SharedCorpus) {
  const std::filesystem::path corpus = shared_dir() / "corpus";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no shared corpus beside the repository";
  // The tables with a repeated roma-ji string or past the size limit
  // (corpus README); build reports them, and --keep-going writes rkconv's table.
  const std::vector<std::string> with_errors = {"libkkc-act.txt", "libkkc-trycode.txt", "libkkc-tutcode.txt",
                                                "libkkc-tutcode-touch16x.txt", "mozc-romanji.txt"};
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.path().extension() != ".txt") continue;
    const std::string name = entry.path().filename().string();
    bool errors = std::find(with_errors.begin(), with_errors.end(), name) != with_errors.end();
    check_text_file(entry.path().string(), errors);
    ++files;
  }
  EXPECT_EQ(12, files);
}

}  // namespace
