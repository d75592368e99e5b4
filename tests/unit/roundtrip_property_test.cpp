// roundtrip_property_test.cpp - for random tables, a dump with -x undumped
// again with -x gives back the same binary table, byte for byte.
//
// Each table is drawn from the seeded generator of table_generator.h. The
// first table file is made by the program's own path: either the entries go
// straight into a Table and build_table_image lays them out, or a text
// written here (escaped by hand, with its own spacing) is undumped. Either way the table must hold
// exactly the generated entries before the round trip is tried.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "captured_output.h"
#include "command_line.h"
#include "conversion_line.h"
#include "dump.h"
#include "files.h"
#include "format.h"
#include "hex.h"
#include "mode_options.h"
#include "table.h"
#include "table_bytes.h"
#include "table_writer.h"
#include "table_generator.h"
#include "text_form.h"
#include "undump.h"

namespace {

using namespace table_generator;

// Runs one mode in-process; status, and what it printed.
int run(const Options& options, std::string& printed) {
  CapturedOutput output;
  int status = options.mode == MODE_UNDUMP ? undump_table(options) : dump_table(options);
  printed = output.bytes();
  return status;
}

class RoundTrip : public ::testing::Test {
 protected:
  // Makes first.bnt from the table, through a Table or a text.
  ::testing::AssertionResult make_first(Generator& gen, const GeneratedTable& t, bool through_text) {
    if (!through_text) {
      Table table;
      if (t.builtins)
        for (const char* line : builtin_hidden_entries) parse_conversion_line(table, line);
      for (const TableEntry& e : t.entries)
        table.append_entry(ConvEntry{e.roma, static_cast<std::uint8_t>(e.conv_attr),
                                     candidate_block(e.candidates)});
      for (int b = 0; b < 256; ++b)
        table.char_attr_table[b] = static_cast<std::uint8_t>(t.char_attr[b]);
      std::vector<std::uint8_t> image = build_table_image(table);
      write_file(first, std::string(image.begin(), image.end()));
      return ::testing::AssertionSuccess();
    }
    write_file(source, gen.text(t));
    std::string printed;
    int status = run(undump_options(source, first, !t.builtins), printed);
    if (status != 0 || !printed.empty())
      return ::testing::AssertionFailure() << "the written text did not undump cleanly: "
                                           << as_hex(printed);
    return ::testing::AssertionSuccess();
  }

  TempDir dir;
  const std::string source = dir.path("source.txt");
  const std::string first = dir.path("first.bnt");
  const std::string dumped = dir.path("dumped.txt");
  const std::string second = dir.path("second.bnt");
};

// The entries of the first table must be the generated ones, sorted.
::testing::AssertionResult holds(const DecodedTable& d, const GeneratedTable& t,
                                 const std::vector<TableEntry>& builtins) {
  if (!d.error.empty()) return ::testing::AssertionFailure() << "first table: " << d.error;
  std::vector<TableEntry> want = t.entries;
  if (t.builtins) want.insert(want.end(), builtins.begin(), builtins.end());
  std::sort(want.begin(), want.end(), roma_less);
  for (std::size_t i = 0; i < std::max(want.size(), d.entries.size()); ++i) {
    if (i >= want.size() || i >= d.entries.size() || want[i].roma != d.entries[i].roma ||
        want[i].conv_attr != d.entries[i].conv_attr ||
        want[i].candidates != d.entries[i].candidates)
      return ::testing::AssertionFailure()
             << "entry " << i << ": wanted "
             << (i < want.size() ? describe(want[i]) : std::string("none")) << ", table has "
             << (i < d.entries.size() ? describe(d.entries[i]) : std::string("none"));
  }
  if (d.char_attr != t.char_attr) return ::testing::AssertionFailure() << "character attributes";
  return ::testing::AssertionSuccess();
}

// Where two table files first differ, in terms of their entries.
std::string first_difference(const std::string& a, const std::string& b) {
  DecodedTable x = decode_table(a);
  DecodedTable y = decode_table(b);
  if (!y.error.empty()) return "second table: " + y.error;
  for (int c = 0; c < 256; ++c)
    if (x.char_attr[c] != y.char_attr[c])
      return "character attribute of byte " + std::to_string(c) + ": " +
             std::to_string(x.char_attr[c]) + " became " + std::to_string(y.char_attr[c]);
  for (std::size_t i = 0; i < std::max(x.entries.size(), y.entries.size()); ++i) {
    std::string was = i < x.entries.size() ? describe(x.entries[i]) : "none";
    std::string now = i < y.entries.size() ? describe(y.entries[i]) : "none";
    if (was != now) return "entry " + std::to_string(i) + ": " + was + " came back as " + now;
  }
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "byte " + std::to_string(at);
}

TEST_F(RoundTrip, DumpThenUndumpGivesBackTheSameTable) {
  const std::vector<TableEntry> builtins = builtin_model();
  const unsigned first_seed = 20240601;
  const int tables = 1200;
  int failures = 0;
  for (int n = 0; n < tables && failures < 5; ++n) {
    const unsigned seed = first_seed + static_cast<unsigned>(n);
    Generator gen(seed);
    const GeneratedTable t = gen.table(builtins);
    const bool through_text = n % 2 == 1;
    SCOPED_TRACE("seed " + std::to_string(seed) + (through_text ? ", made from text" : ""));

    ::testing::AssertionResult made = make_first(gen, t, through_text);
    const std::string first_bytes = read_file(first);
    if (made) made = holds(decode_table(first_bytes), t, builtins);
    if (!made) {
      ADD_FAILURE() << made.message();
      ++failures;
      continue;
    }

    std::string text;
    ASSERT_EQ(0, run(dump_options(first, true), text));
    write_file(dumped, text);

    std::string printed;
    const int undump_status = run(undump_options(dumped, second, true), printed);
    const std::string second_bytes = read_file(second);
    if (undump_status != 0 || !printed.empty() || first_bytes != second_bytes) {
      ADD_FAILURE() << "status " << undump_status << ", printed [" << as_hex(printed) << "], "
                    << first_difference(first_bytes, second_bytes);
      ++failures;
    }
  }
}

}  // namespace
