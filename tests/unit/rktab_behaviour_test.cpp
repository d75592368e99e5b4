// rktab_behaviour_test.cpp - import, export and the round trip keep what a
// table types (the manual's "How a table types"). For each table, strings
// made of its inputs are typed on both sides: each input, pairs of inputs,
// a doubled letter or a letter before each input, and random strings of
// printable ASCII and the table's own characters. Import compares the
// tab-separated rules with the table import makes of them, export the
// table with the rules it writes, and the round trip the table with the
// import of its export. A disagreement passes only when a warning named
// it: a rule import left out or named fired on the tab-separated side, or
// an entry or attribute export named fired on the table's side. Where the
// full product of the inputs is too large, pairs and letters are sampled
// (a fixed seed, up to the limits below) and the figures say how many.
// The tables: the shared text and tab-separated corpora beside the
// repository (skipped when absent) and the round-trip generator's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "rktab/cp932.h"
#include "rktab/table_tsv.h"
#include "rktab/text_check.h"
#include "rktab/text_encoding.h"
#include "rktab/tsv_reader.h"
#include "rktab/tsv_text.h"
#include "rktab/tsv_typing.h"
#include "rktab/typing.h"
#include "rktab/utf8.h"
#include "rktab_test_support.h"
#include "table_generator.h"

namespace {

// How many strings of each kind a table gets at most.
constexpr std::size_t PAIRS = 12000, PREFIXED = 12000, RANDOM = 3000;


// The characters of a Shift-JIS string (a byte that is none alone).
std::vector<std::string> characters(const std::string& sjis) {
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < sjis.size();) {
    Cp932Char c = cp932_decode_at(sjis, pos);
    std::size_t length = c.length == 0 ? 1 : static_cast<std::size_t>(c.length);
    out.push_back(sjis.substr(pos, length));
    pos += length;
  }
  return out;
}

std::vector<std::string> split_of(const std::string& keys) { return characters(keys); }

// The strings typed for a table of these inputs (Shift-JIS).
std::vector<std::string> typed_strings(std::vector<std::string> inputs, unsigned seed) {
  std::sort(inputs.begin(), inputs.end());
  inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
  inputs.erase(std::remove(inputs.begin(), inputs.end(), std::string()), inputs.end());
  std::mt19937 rng(seed);
  auto below = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  std::vector<std::string> out(inputs);
  if (inputs.empty()) inputs.push_back("a");
  const std::size_t n = inputs.size();
  if (n * n <= PAIRS) {
    for (const std::string& a : inputs)
      for (const std::string& b : inputs) out.push_back(a + b);
  } else {
    for (std::size_t k = 0; k < PAIRS; ++k) out.push_back(inputs[below(n)] + inputs[below(n)]);
  }
  std::string letters;
  for (char c = 'a'; c <= 'z'; ++c) letters += c;
  for (char c = 'A'; c <= 'Z'; ++c) letters += c;
  if (n * letters.size() * 2 <= PREFIXED) {
    for (const std::string& x : inputs)
      for (char c : letters) {
        out.push_back(std::string(1, c) + x);
        out.push_back(std::string(2, c) + x);
      }
  } else {
    for (std::size_t k = 0; k < PREFIXED / 2; ++k) {
      const std::string& x = inputs[below(n)];
      char c = letters[below(letters.size())];
      out.push_back(std::string(1, c) + x);
      out.push_back(std::string(2, c) + x);
    }
  }
  // Printable ASCII and every character of the inputs.
  std::set<std::string> unit_set;
  for (int c = 0x21; c <= 0x7E; ++c) unit_set.insert(std::string(1, static_cast<char>(c)));
  for (const std::string& x : inputs)
    for (const std::string& c : characters(x)) unit_set.insert(c);
  std::vector<std::string> units(unit_set.begin(), unit_set.end());
  for (std::size_t k = 0; k < RANDOM; ++k) {
    std::string s;
    for (std::size_t length = 1 + below(8); length > 0; --length) s += units[below(units.size())];
    out.push_back(s);
  }
  return out;
}

// What a string typed on both sides came to.
struct Tally {
  long strings = 0, agreed = 0, named = 0;
  std::vector<std::string> unnamed;  // the first few, for the failure
  std::vector<std::string> named_examples;
  void count(bool agree, bool is_named, const std::string& what) {
    ++strings;
    if (agree) {
      ++agreed;
    } else if (is_named) {
      ++named;
      if (named_examples.size() < 5) named_examples.push_back(what);
    } else if (unnamed.size() < 8) {
      unnamed.push_back(what);
    } else {
      unnamed.push_back("...");
      unnamed.resize(9);
    }
  }
  std::string figures() const {
    return std::to_string(strings) + " strings, " + std::to_string(agreed) + " agree, " + std::to_string(named) +
           " differ where a warning names it";
  }
};

std::string unnamed_list(const Tally& t) {
  std::string out;
  for (const std::string& s : t.unnamed) out += "\n  " + s;
  return out;
}

// What the warnings of an export name: entries left out (their roma-ji
// strings, Shift-JIS) and characters whose attributes are not written.
struct ExportNames {
  std::set<std::string> inputs;
  std::set<unsigned char> characters;
  std::set<std::string> split;  // two-byte characters typed a byte at a time
  bool typed_named(const std::string& keys) const {
    for (const std::string& c : split_of(keys))
      if (split.count(c) != 0) return true;
    return false;
  }
  bool table_step_named(const TableStep& s) const {
    switch (s.kind) {
      case TABLE_STEP_ENTRY:
      case TABLE_STEP_NO_CANDIDATE: return inputs.count(s.keys) != 0;
      case TABLE_STEP_DOUBLED:
      case TABLE_STEP_M_BEFORE_B:
        return characters.count(static_cast<unsigned char>(s.keys[0])) != 0 || characters.count(s.next) != 0;
      case TABLE_STEP_N: return characters.count(static_cast<unsigned char>(s.keys[0])) != 0;
      case TABLE_STEP_AS_TYPED: return false;
    }
    return false;
  }
};

ExportNames export_names(const TableTsv& tsv, const Table& table) {
  ExportNames names;
  for (const std::string& roma : tsv.exported.named_inputs) names.inputs.insert(utf8_line_to_sjis(roma).bytes);
  for (const std::string& roma : tsv.left_out_inputs) names.inputs.insert(roma);
  for (unsigned char c : tsv.exported.unexpressed_characters) names.characters.insert(c);
  for (std::size_t i = 0; i + 1 < tsv.split_characters.size(); i += 2)
    names.split.insert(tsv.split_characters.substr(i, 2));
  // Hidden entries are never written (the summary counts them).
  for (const ConvEntry& e : table.entries())
    if (e.conv_attr & CONV_ATTR_H) names.inputs.insert(e.roma);
  return names;
}

std::vector<std::string> table_inputs(const Table& table) {
  std::vector<std::string> out;
  for (const ConvEntry& e : table.entries()) out.push_back(e.roma);
  for (int c = 0; c < 256; ++c)
    if (table.char_attr_table[c] != 0 && cp932_decode_at(std::string(1, static_cast<char>(c)), 0).length == 1)
      out.push_back(std::string(1, static_cast<char>(c)));
  return out;
}

std::vector<std::string> tsv_inputs(const std::vector<TsvRule>& rules) {
  std::vector<std::string> out;
  for (const TsvRule& r : rules) {
    if (r.special_key != std::string::npos || r.utf8_fault != std::string::npos) continue;
    SjisLine s = utf8_line_to_sjis(r.input);
    if (s.faults.empty()) out.push_back(s.bytes);
  }
  return out;
}

// The table the text of an import makes.
Table table_of_text(const std::string& text) {
  CheckedText checked = check_text(text, CheckOptions{});
  EXPECT_EQ(0, checked.errors) << text.substr(0, 2000);
  return std::move(checked.table);
}

// Typed by the table and by rules: the string in Shift-JIS, and in UTF-8.
template <class Named>
void compare(const TableTyping& table, const TsvTyping& rules, const std::vector<std::string>& typed,
             Tally& tally, Named named) {
  for (const std::string& keys : typed) {
    Utf8Text utf8 = sjis_to_utf8(keys);
    if (!utf8.faults.empty()) continue;  // no characters to type on the other side
    TableTyped t = table.type(keys, true);
    TsvTyped r = rules.type(utf8.text, true);
    std::string from_table = utf8_of_cp932(t.kana);
    bool agree = from_table == r.text;
    tally.count(agree, !agree && named(keys, t, r), utf8.text + " -> " + from_table + " by the table, " + r.text +
                                                  " by the rules");
  }
}

// Export of the table: its rules type as the table does.
Tally check_export(const Table& table, unsigned seed, TableTsv* out = nullptr) {
  TableTsv tsv = table_to_tsv(table);
  TableTyping typing(table);
  TsvTyping rules(read_tsv(tsv.tsv).rules);
  ExportNames names = export_names(tsv, table);
  Tally tally;
  std::vector<std::string> inputs = table_inputs(table), more = tsv_inputs(read_tsv(tsv.tsv).rules);
  inputs.insert(inputs.end(), more.begin(), more.end());
  compare(typing, rules, typed_strings(inputs, seed), tally, [&](const std::string& keys, const TableTyped& t, const TsvTyped&) {
    return names.typed_named(keys) || std::any_of(t.steps.begin(), t.steps.end(), [&](const TableStep& s) { return names.table_step_named(s); });
  });
  if (out != nullptr) *out = std::move(tsv);
  return tally;
}

// Import of the rules: the table types as they do.
Tally check_import(const std::string& tsv, unsigned seed, std::string* text = nullptr) {
  TsvTextKept im = tsv_to_text(tsv, "table.tsv", LANGUAGE_EN);
  std::set<long> warned;
  for (const Diagnostic& d : im.warnings) warned.insert(d.line);
  std::vector<TsvRule> read = read_tsv(tsv).rules;
  // A full table leaves out the rest of the conversion rules, in one warning.
  if (im.full_at_line != 0)
    for (const TsvRule& r : read)
      if (r.line >= im.full_at_line && r.pending.empty()) warned.insert(r.line);
  Table table = table_of_text(im.text);
  TableTyping typing(table);
  TsvTyping rules(read);
  Tally tally;
  std::vector<std::string> inputs = tsv_inputs(read), more = table_inputs(table);
  inputs.insert(inputs.end(), more.begin(), more.end());
  compare(typing, rules, typed_strings(inputs, seed), tally, [&](const std::string&, const TableTyped&, const TsvTyped& r) {
    for (const TsvStep& s : r.steps)
      if ((s.kind == TSV_STEP_RULE || s.kind == TSV_STEP_STOPPED) && warned.count(s.line) != 0) return true;
    return !r.stopped_lines.empty();
  });
  if (text != nullptr) *text = std::move(im.text);
  return tally;
}

// The import of the export: it types as the table.
Tally check_round_trip(const Table& table, unsigned seed) {
  TableTsv tsv = table_to_tsv(table);
  ExportNames names = export_names(tsv, table);
  TsvTextKept im = tsv_to_text(tsv.tsv, "table.tsv", LANGUAGE_EN);
  // What the import named, as the inputs of the exported rules.
  std::vector<TsvRule> read = read_tsv(tsv.tsv).rules;
  std::set<long> warned;
  for (const Diagnostic& d : im.warnings) warned.insert(d.line);
  if (im.full_at_line != 0)
    for (const TsvRule& r : read)
      if (r.line >= im.full_at_line && r.pending.empty()) warned.insert(r.line);
  for (const TsvRule& r : read)
    if (warned.count(r.line) != 0) {
      SjisLine s = utf8_line_to_sjis(r.input);
      names.inputs.insert(s.bytes);
      if (s.bytes.size() == 2 && !r.pending.empty()) names.characters.insert(static_cast<unsigned char>(s.bytes[0]));
    }
  Table again = table_of_text(im.text);
  TableTyping first(table), second(again);
  Tally tally;
  std::vector<std::string> inputs = table_inputs(table), more = tsv_inputs(read);
  inputs.insert(inputs.end(), more.begin(), more.end());
  for (const std::string& keys : typed_strings(inputs, seed)) {
    TableTyped a = first.type(keys, true), b = second.type(keys, false);
    bool agree = a.kana == b.kana;
    bool named = !agree && (names.typed_named(keys) || std::any_of(a.steps.begin(), a.steps.end(),
                                       [&](const TableStep& s) { return names.table_step_named(s); }));
    tally.count(agree, named, utf8_of_cp932(keys) + " -> " + utf8_of_cp932(a.kana) + " by the table, " +
                                  utf8_of_cp932(b.kana) + " after export and import");
  }
  return tally;
}

std::filesystem::path corpus_dir() { return shared_dir() / "corpus"; }

std::vector<std::filesystem::path> corpus_files(const std::filesystem::path& dir,
                                                std::initializer_list<const char*> extensions) {
  std::vector<std::filesystem::path> out;
  if (!std::filesystem::is_directory(dir)) return out;
  for (const auto& item : std::filesystem::directory_iterator(dir))
    for (const char* ext : extensions)
      if (item.path().extension() == ext) out.push_back(item.path());
  std::sort(out.begin(), out.end());
  return out;
}

void print_figures(const std::string& name, const char* what, const Tally& t) {
  std::printf("%-56s %-10s %s\n", name.c_str(), what, t.figures().c_str());
  for (const std::string& e : t.named_examples) std::printf("    %s\n", e.c_str());
}

TEST(Behaviour, SharedTextTables) {
  auto files = corpus_files(corpus_dir(), {".txt"});
  if (files.empty()) GTEST_SKIP() << "no shared corpus beside the repository";
  for (const auto& path : files) {
    if (path.filename() == "README.md") continue;
    const std::string name = path.filename().string();
    Table table = check_text(read_file(path.string()), CheckOptions{}).table;
    Tally ex = check_export(table, 1);
    print_figures(name, "export", ex);
    EXPECT_TRUE(ex.unnamed.empty()) << name << " export: " << unnamed_list(ex);
    Tally rt = check_round_trip(table, 2);
    print_figures(name, "round trip", rt);
    EXPECT_TRUE(rt.unnamed.empty()) << name << " round trip: " << unnamed_list(rt);
  }
}

TEST(Behaviour, SharedTabSeparatedTables) {
  auto files = corpus_files(corpus_dir() / "tsv", {".tsv", ".txt"});
  if (files.empty()) GTEST_SKIP() << "no shared corpus beside the repository";
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    std::string text;
    Tally im = check_import(read_file(path.string()), 3, &text);
    print_figures(name, "import", im);
    EXPECT_TRUE(im.unnamed.empty()) << name << " import: " << unnamed_list(im);
    Table table = table_of_text(text);
    Tally rt = check_round_trip(table, 4);
    print_figures(name, "round trip", rt);
    EXPECT_TRUE(rt.unnamed.empty()) << name << " round trip: " << unnamed_list(rt);
  }
}

// The standard attributes: T on the consonants of both cases, M on m, B on
// b, m and p, N on n (examples/romaji.txt).
void standard_attributes(Table& table) {
  for (const char* c = "bcdfghjklmpqrstvwxyz"; *c != '\0'; ++c)
    for (char l : {*c, static_cast<char>(*c - 'a' + 'A')}) {
      std::uint8_t& a = table.char_attr_table[static_cast<unsigned char>(l)];
      a = CHAR_ATTR_T;
      if (*c == 'b' || *c == 'm' || *c == 'p') a |= CHAR_ATTR_B;
      if (*c == 'm') a |= CHAR_ATTR_M;
    }
  table.char_attr_table[static_cast<unsigned char>('n')] = table.char_attr_table[static_cast<unsigned char>('N')] = CHAR_ATTR_N;
}

// The generator's tables of characters that come back from UTF-8, half
// with the standard attributes and half with its random ones; entries that
// now and then are the letters alone or a letter's doubling, so that the
// shadowing of attributes is met.
TEST(Behaviour, GeneratedTables) {
  using namespace table_generator;
  const int tables = 20;
  Tally ex_all, rt_all;
  for (int n = 0; n < tables; ++n) {
    const unsigned seed = 20260101u + static_cast<unsigned>(n);
    Generator gen(seed, CP932_ONLY);
    GeneratedTable t = gen.table({});
    SCOPED_TRACE("seed " + std::to_string(seed));
    Table table;
    for (const TableEntry& e : t.entries)
      table.append_entry(ConvEntry{e.roma, static_cast<std::uint8_t>(e.conv_attr), candidate_block(e.candidates)});
    for (int k = gen.pick(0, 4); k > 0; --k) {
      std::string roma(static_cast<std::size_t>(gen.pick(1, 2)), "bmnqkNM"[gen.pick(0, 6)]);
      if (!table.has_entry(roma.data(), roma.size()))
        table.append_entry(ConvEntry{roma, 0, candidate_block({"\x82\xA0"})});
    }
    if (n % 2 == 0)
      standard_attributes(table);
    else
      for (int b = 0; b < 256; ++b) table.char_attr_table[b] = static_cast<std::uint8_t>(t.char_attr[b]);
    Tally ex = check_export(table, seed);
    EXPECT_TRUE(ex.unnamed.empty()) << "export: " << unnamed_list(ex);
    Tally rt = check_round_trip(table, seed + 1);
    EXPECT_TRUE(rt.unnamed.empty()) << "round trip: " << unnamed_list(rt);
    ex_all.strings += ex.strings, ex_all.agreed += ex.agreed, ex_all.named += ex.named;
    rt_all.strings += rt.strings, rt_all.agreed += rt.agreed, rt_all.named += rt.named;
  }
  print_figures(std::to_string(tables) + " generated tables", "export", ex_all);
  print_figures(std::to_string(tables) + " generated tables", "round trip", rt_all);
}

}  // namespace
