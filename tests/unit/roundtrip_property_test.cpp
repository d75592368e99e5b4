// roundtrip_property_test.cpp - for random tables, a dump with -x undumped
// again with -x gives back the same binary table, byte for byte.
//
// Each table is drawn from a seeded generator: roma strings and candidates
// of printable ASCII, blanks, ';', backslash, '=', '/', half-width katakana,
// two-byte characters (second bytes 0x5C and blanks among them), lone lead
// bytes and other odd bytes, but none of NUL, LF, VT, FF, CR and Ctrl-Z,
// which a text line cannot carry. The first table file is made by the
// program's own path: either the entries go straight into a Table
// and build_table_image lays them out, or a text written here (escaped by
// hand, with its own spacing) is undumped. Either way the table must hold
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
#include "table.h"
#include "table_bytes.h"
#include "table_writer.h"
#include "text_form.h"
#include "undump.h"

namespace {

bool lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Bytes no line of text can carry.
bool uncarriable(unsigned char c) {
  return c == 0x00 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x1A;
}

bool roma_less(const TableEntry& a, const TableEntry& b) {
  return std::lexicographical_compare(
      a.roma.begin(), a.roma.end(), b.roma.begin(), b.roma.end(),
      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

struct GeneratedTable {
  std::array<int, 256> char_attr{};
  bool builtins = false;            // the 26 built-in entries come first
  std::vector<TableEntry> entries;  // the generated ones, roma strings distinct
};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  unsigned char lead_byte() {
    return static_cast<unsigned char>(chance(70) ? pick(0x81, 0x9F) : pick(0xE0, 0xFC));
  }

  // Any carriable byte.
  unsigned char any_byte() {
    for (;;) {
      auto c = static_cast<unsigned char>(pick(1, 255));
      if (!uncarriable(c)) return c;
    }
  }

  // One character or odd byte, appended to s.
  void append_unit(std::string& s) {
    static const char specials[] = {' ', '\t', ';', '\\', '=', '/', '[', ']'};
    static const unsigned char odd[] = {0x01, 0x08, 0x0E, 0x19, 0x1B, 0x1F,
                                        0x7F, 0x80, 0xA0, 0xFD, 0xFE, 0xFF};
    switch (pick(0, 9)) {
      case 0:
      case 1:
      case 2:
        s += static_cast<char>(pick(0x21, 0x7E));  // printable ASCII
        break;
      case 3:
        s += specials[pick(0, static_cast<int>(sizeof specials) - 1)];
        break;
      case 4:
        s += static_cast<char>(pick(0xA1, 0xDF));  // half-width katakana
        break;
      case 5:
      case 6: {  // a two-byte character; second byte 0x5C or a blank now and then
        s += static_cast<char>(lead_byte());
        int k = pick(0, 5);
        s += k == 0 ? '\\' : k == 1 ? ' ' : k == 2 ? '\t' : static_cast<char>(pick(0x40, 0xFC));
        break;
      }
      case 7:
        s += static_cast<char>(lead_byte());  // a lead byte alone: pairs with what follows
        break;
      case 8:
        s += static_cast<char>(odd[pick(0, static_cast<int>(sizeof odd) - 1)]);
        break;
      default:
        s += static_cast<char>(any_byte());
        break;
    }
  }

  // A string of 1 to 255 bytes, mostly short.
  std::string random_string(int usual_max) {
    const int length = chance(3) ? pick(1, 255) : pick(1, usual_max);
    std::string s;
    while (static_cast<int>(s.size()) < length) append_unit(s);
    if (s.size() > 255) s.resize(255);
    return s;
  }

  int conv_attr() {
    static const int bits[] = {CONV_ATTR_K, CONV_ATTR_F, CONV_ATTR_H, CONV_ATTR_O, CONV_ATTR_C};
    int a = 0;
    if (chance(50))
      for (int b : bits)
        if (chance(35)) a |= b;
    return a;
  }

  GeneratedTable table(const std::vector<TableEntry>& builtin_entries) {
    GeneratedTable t;
    const int attr_percent = pick(0, 3) * 10;
    for (int b = 0; b < 256; ++b)
      if (!(b == 0 || b == 0x0A || b == 0x0D || b == 0x1A) && chance(attr_percent))
        t.char_attr[b] = pick(1, 15);
    t.builtins = chance(15);
    std::vector<std::string> taken;
    int size = 2;  // the leading empty group
    std::array<bool, 256> group{};
    if (t.builtins) {
      for (const TableEntry& e : builtin_entries) taken.push_back(e.roma);
      size = 388;
      for (const TableEntry& e : builtin_entries) group[static_cast<unsigned char>(e.roma[0])] = true;
    }
    const int count = chance(5) ? pick(100, 600) : pick(0, 40);
    for (int i = 0; i < count; ++i) {
      TableEntry e;
      e.roma = random_string(chance(50) ? 4 : 40);
      if (std::find(taken.begin(), taken.end(), e.roma) != taken.end()) continue;
      e.conv_attr = conv_attr();
      const int candidates = pick(0, 5);
      for (int j = 0; j < candidates; ++j) e.candidates.push_back(random_string(chance(50) ? 4 : 30));
      int entry_size = static_cast<int>(e.roma.size()) + 7;
      for (const std::string& c : e.candidates) entry_size += static_cast<int>(c.size()) + 2;
      const auto first = static_cast<unsigned char>(e.roma[0]);
      if (!group[first]) entry_size += 2;
      if (size + entry_size > TABLE_SIZE_LIMIT) break;
      size += entry_size;
      group[first] = true;
      taken.push_back(e.roma);
      t.entries.push_back(e);
    }
    return t;
  }

  // The byte as a line of text may hold it in a roma string: the four that
  // end or open something take a backslash, any other may take one.
  void put_roma_byte(std::string& out, unsigned char c) {
    if (c == ' ' || c == '\t' || c == ';' || c == '\\' || chance(5)) out += '\\';
    out += static_cast<char>(c);
  }

  // A candidate as the reader takes it: a lead byte and the byte after it
  // are one character and stand unescaped; a lead byte that ends the
  // candidate needs a backslash, or it would take the blank after it.
  void put_candidate(std::string& out, const std::string& c) {
    for (std::size_t i = 0; i < c.size(); ++i) {
      auto b = static_cast<unsigned char>(c[i]);
      if (lead(b) && i + 1 < c.size()) {
        out += c[i];
        out += c[++i];
      } else if (lead(b) || b == ' ' || b == '\t' || b == ';' || b == '\\' || chance(5)) {
        out += '\\';
        out += c[i];
      } else {
        out += c[i];
      }
    }
  }

  std::string blanks() {
    std::string s;
    for (int n = pick(1, 3); n > 0; --n) s += chance(70) ? ' ' : '\t';
    return s;
  }

  // The table as a text table file, with its own layout and spacing.
  std::string text(const GeneratedTable& t) {
    static const char letters[] = "BMNT";
    static const int values[] = {CHAR_ATTR_B, CHAR_ATTR_M, CHAR_ATTR_N, CHAR_ATTR_T};
    std::string s = "; written by the round-trip test\n\n[Attribute]\n";
    for (int b = 0; b < 256; ++b) {
      if (t.char_attr[b] == 0) continue;
      if (chance(20)) s += blanks();
      if (b == ' ' || b == '\t' || b == ';' || b == '\\' || chance(5)) s += '\\';
      s += static_cast<char>(b);
      s += chance(50) ? " = " : "=";
      for (int i = 3; i >= 0; --i)
        if (t.char_attr[b] & values[i]) (s += letters[i]) += chance(30) ? " " : "";
      if (chance(10)) s += " ; note";
      s += chance(50) ? "\r\n" : "\n";
    }
    s += chance(50) ? "[Conversion]\n" : "\n  [Conversion]\n";
    for (const TableEntry& e : t.entries) {
      for (char c : e.roma) put_roma_byte(s, static_cast<unsigned char>(c));
      if (e.conv_attr != 0 || chance(5)) {
        s += blanks() + "/";
        if (chance(30)) s += blanks();
        static const char conv_letters[] = "CKOHF";
        static const int conv_values[] = {CONV_ATTR_C, CONV_ATTR_K, CONV_ATTR_O, CONV_ATTR_H,
                                          CONV_ATTR_F};
        for (int i = 0; i < 5; ++i)
          if (e.conv_attr & conv_values[i]) s += conv_letters[i];
      }
      s += blanks() + "=";
      for (const std::string& c : e.candidates) {
        s += blanks();
        put_candidate(s, c);
      }
      if (chance(10)) s += blanks() + "; note";
      s += chance(50) ? "\r\n" : "\n";
    }
    return s;
  }

 private:
  std::mt19937 rng_;
};

// The built-in entries as the parser makes them, to stand in the model.
std::vector<TableEntry> builtin_model() {
  Table table;
  for (const char* line : builtin_hidden_entries) parse_conversion_line(table, line);
  std::vector<TableEntry> out;
  for (const ConvEntry& e : table.entries())
    out.push_back(TableEntry{e.roma, e.conv_attr, block_candidates(e.candidates)});
  return out;
}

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
    Options options;
    options.mode = MODE_UNDUMP;
    options.hidden = !t.builtins;
    options.txtfile = source.c_str();
    options.bntfile = first.c_str();
    std::string printed;
    int status = run(options, printed);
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

    Options dump;
    dump.hidden = true;
    dump.bntfile = first.c_str();
    std::string text;
    ASSERT_EQ(0, run(dump, text));
    write_file(dumped, text);

    Options undump;
    undump.mode = MODE_UNDUMP;
    undump.hidden = true;
    undump.txtfile = dumped.c_str();
    undump.bntfile = second.c_str();
    std::string printed;
    const int undump_status = run(undump, printed);
    const std::string second_bytes = read_file(second);
    if (undump_status != 0 || !printed.empty() || first_bytes != second_bytes) {
      ADD_FAILURE() << "status " << undump_status << ", printed [" << as_hex(printed) << "], "
                    << first_difference(first_bytes, second_bytes);
      ++failures;
    }
  }
}

}  // namespace
