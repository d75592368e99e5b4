// rktab_tsv_commands_test.cpp - the real tab-separated tables beside the
// repository (../shared/corpus/tsv) through the rktab program itself: the
// figures import and export print for every file, some of import's warnings
// worked out by hand from the files (awk over their lines), what import
// writes passing check, import of export giving back the same table, build
// of the file itself making the table of what import writes, and the same
// file in UTF-16 and Shift-JIS importing as the UTF-8 one does. A file none
// of whose rules can be imported ends with status 1 and nothing written.
// Skipped when the folder is absent, as in a user's clone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "file_cases.h"
#include "files.h"
#include "rktab/cp932.h"
#include "rktab/utf8.h"
#include "rktab_test_support.h"

namespace {

std::filesystem::path tsv_dir() { return shared_dir() / "corpus" / "tsv"; }

struct Figures {
  const char* file;
  long read, conversions, attribute_rules;
  const char* attributes;
  long left_out;
  long past_limit;  // of those, the rules left out in one warning for the table limit
  long exported;    // rules export writes of the imported text
  // Warnings of import, each a whole line after "FILE:".
  std::vector<const char*> warnings;
};

// Export writes the entries, a rule per T letter, and for N on a letter L
// the rule "L" and one before each of the 94 characters of printable ASCII
// (no table here has other characters in its kept inputs) with which no
// entry begins: of mozc's, 8 begin one after n (' a e i n o u y).
const Figures corpus[] = {
    {"google-mozc-romanji-hiragana.tsv", 323, 287, 21, "T on bcdfghjklmpqrstvwxyz, N on n", 15, 0, 287 + 20 + 1 + 86,
     {"2:3: warning: rule left out: \xe3\x80\x9c (U+301C) has no Shift-JIS code (code page 932)",
      "37: warning: rule left out: no character attribute does what its pending part \"ch\" does",
      "47: warning: rule left out: no character attribute does what its pending part \"ww\" does",
      "146: warning: rule left out: the rule of line 279 has the same input and wins"}},
    {"KazumaProject-Sumire-Desktop-romaji-hiragana.tsv", 323, 287, 21, "T on bcdfghjklmpqrstvwxyz, N on n", 15,
     0, 287 + 20 + 1 + 86, {}},
    {"google-mozc-12keys-hiragana.tsv", 537, 0, 0, "none", 537, 0, 0, {}},
    {"google-mozc-notouch-hiragana.tsv", 117, 0, 0, "none", 117, 0, 0, {}},
    {"kirameister-mozc-shingeta.tsv", 212, 0, 0, "none", 212, 0, 0, {}},
    {"OSN-DEV-MyAzitTyping-romantable.txt", 167, 139, 0, "none", 28, 0, 139,
     {"7:4: warning: rule left out: \xe3\x80\x9c (U+301C) has no Shift-JIS code (code page 932)",
      "106: warning: rule left out: its input is empty"}},
    {"libkkc-kzik.tsv", 768, 754, 11, "T on bcfgmqtvwxy", 3, 0, 765,
     {"224:4: warning: rule left out: \xe3\x80\x9c (U+301C) has no Shift-JIS code (code page 932)",
      "245: warning: rule left out: no character attribute does what its pending part \"b\" does",
      "261:3: warning: rule left out: \xe3\x80\x9c (U+301C) has no Shift-JIS code (code page 932)"}},
    {"libkkc-default.tsv", 274, 253, 19, "T on bcdfghjkmpqrstvwxyz", 2, 0, 272, {}},
    // "q" is an entry by itself: the table types it before a second q is
    // seen, so the doubling beside it is left out.
    {"libkkc-act.tsv", 781, 777, 0, "none", 4, 0, 777,
     {"191: warning: rule left out: the rule of line 262 is an entry of its first key alone, which the table "
      "types before it sees the next key"}},
    // N on q: "q" and a rule before every character but q (T's), as no
    // entry begins with q.
    {"libkkc-azik.tsv", 701, 689, 10, "T on bfgmqvwxy, N on q", 2, 0, 689 + 9 + 1 + 93, {}},
    // 2639 conversion rules, but the table holds 32,767 bytes: the entries
    // of all of them need 36,218 (the corpus README gives that size for the
    // text of the same rules, with -x), and 2,392 fit.
    {"libkkc-tutcode.tsv", 2639, 2392, 0, "none", 247, 247, 2392,
     {"2393: warning: rule left out, with every later conversion rule (246 more): the table would pass "
      "32,767 bytes here; all the rules need 36218 bytes"}},
    {"knu-azik-google-romantable-knu-azik.txt", 630, 628, 0, "none", 2, 0, 628, {}},
    {"nagamine-git-shingetsu-layout-shingetsu-ansi-qwerty.tsv", 112, 94, 0, "none", 18, 0, 94, {}},
    {"kawatab-mozc-tsuki-tsuki.tsv", 125, 25, 0, "none", 100, 0, 25, {}},
    {"shinespark-dvorakjp-romantable-dvorakjp_prime_with_emoji.txt", 2480, 916, 21,
     "T on bcdfghjklmpqrstvwxyz, N on n", 1543, 0, 916 + 20 + 1 + (94 - 17), {}},
};

ChildResult rktab(const TempDir& dir, std::vector<std::string> args) {
  ChildSetup setup;
  setup.directory = dir.dir();
  setup.environment = {"LC_ALL=C"};
  return run_child(RKTAB_BINARY, args, setup);
}

std::string last_line(const std::string& text) {
  std::size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
  std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// UTF-8 as UTF-16 with its byte-order mark.
std::string utf16(const std::string& utf8, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  auto unit = [&](unsigned u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += little ? lo : hi;
    out += little ? hi : lo;
  };
  std::size_t pos = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < utf8.size()) {
    Utf8Char c = utf8_decode_at(utf8, pos);
    pos += static_cast<std::size_t>(c.length);
    if (c.code < 0x10000) {
      unit(c.code);
    } else {
      unit(0xD800 + ((c.code - 0x10000) >> 10));
      unit(0xDC00 + ((c.code - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// UTF-8 as Shift-JIS; false when code page 932 lacks one of its characters.
bool shift_jis(const std::string& utf8, std::string& out) {
  std::size_t pos = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < utf8.size()) {
    Utf8Char c = utf8_decode_at(utf8, pos);
    pos += static_cast<std::size_t>(c.length);
    if (!cp932_append(out, c.code)) return false;
  }
  return true;
}

class TsvCommands : public ::testing::TestWithParam<FileCase<Figures>> {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(tsv_dir())) GTEST_SKIP() << "no shared corpus beside the repository";
  }
};

TEST_P(TsvCommands, FiguresWarningsAndTheWayBack) {
  const Figures& f = GetParam();
  const std::string tsv = (tsv_dir() / f.file).string();
  TempDir dir;

  // Columns in characters, as the figures give them; every warning, none
  // summed up.
  ChildResult im = rktab(dir, {"import", "--verbose", "--columns=chars", tsv, "-o", "imported.txt"});
  if (f.conversions + f.attribute_rules == 0) {
    EXPECT_EQ(1, im.status);
    EXPECT_EQ("rktab: " + tsv + ": none of its " + std::to_string(f.read) +
                  " rules can be imported (the warnings above say why); nothing is written",
              last_line(im.err));
    EXPECT_EQ(std::vector<std::string>{}, dir.names());
    ChildResult built = rktab(dir, {"build", "--verbose", "--columns=chars", tsv, "-o", "t.bnt"});
    EXPECT_EQ(1, built.status);
    EXPECT_EQ(im.err, built.err);
    EXPECT_EQ(std::vector<std::string>{}, dir.names());
    return;
  }
  ASSERT_EQ(0, im.status) << im.err;
  EXPECT_EQ("rktab: " + tsv + ": rules read: " + std::to_string(f.read) + "; conversion lines: " +
                std::to_string(f.conversions) + "; rules as character attributes: " +
                std::to_string(f.attribute_rules) + " (" + f.attributes + "); left out: " +
                std::to_string(f.left_out),
            last_line(im.err));
  // One warning a rule left out, and the figures.
  long lines = 0;
  for (char c : im.err) lines += c == '\n';
  EXPECT_EQ(f.left_out - f.past_limit + (f.past_limit > 0 ? 1 : 0) + 1, lines);
  for (const char* w : f.warnings)
    EXPECT_NE(std::string::npos, im.err.find(tsv + ":" + w + "\n")) << "no warning " << w;

  // What import writes passes check without a word.
  ChildResult check = rktab(dir, {"check", "imported.txt"});
  EXPECT_EQ(0, check.status);
  EXPECT_EQ("", check.err);

  // Exported, and imported again: no rule left out, the same table.
  ChildResult ex = rktab(dir, {"export", "imported.txt", "-o", "exported.tsv"});
  ASSERT_EQ(0, ex.status) << ex.err;
  EXPECT_NE(std::string::npos, last_line(ex.err).find(": rules written: " + std::to_string(f.exported) + " ("))
      << ex.err;
  ChildResult again = rktab(dir, {"import", "exported.tsv", "-o", "again.txt"});
  ASSERT_EQ(0, again.status) << again.err;
  EXPECT_EQ(std::string::npos, again.err.find("warning")) << again.err;
  ASSERT_EQ(0, rktab(dir, {"build", "imported.txt", "-o", "first.bnt"}).status);
  ASSERT_EQ(0, rktab(dir, {"build", "again.txt", "-o", "second.bnt"}).status);
  EXPECT_TRUE(read_file(dir.path("first.bnt")) == read_file(dir.path("second.bnt")))
      << "import of export changed the table";

  // build of the file itself: import's warnings, and the table of what
  // import wrote.
  ChildResult built = rktab(dir, {"build", "--verbose", "--columns=chars", tsv, "-o", "direct.bnt"});
  ASSERT_EQ(0, built.status) << built.err;
  EXPECT_EQ(im.err.substr(0, im.err.size() - last_line(im.err).size() - 1), built.err);
  EXPECT_TRUE(read_file(dir.path("first.bnt")) == read_file(dir.path("direct.bnt")))
      << "build of the file made another table than import and build";

  // The same table in other encodings, under the same name: the same text,
  // warnings and figures.
  const std::string utf8 = read_file(tsv);
  write_file(dir.path("t.tsv"), utf8);
  ChildResult plain = rktab(dir, {"import", "t.tsv"});
  std::string sjis;
  std::vector<std::pair<const char*, std::string>> forms{{"UTF-16LE", utf16(utf8, true)},
                                                         {"UTF-16BE", utf16(utf8, false)}};
  if (shift_jis(utf8, sjis)) forms.emplace_back("Shift-JIS", sjis);
  for (const auto& form : forms) {
    SCOPED_TRACE(form.first);
    write_file(dir.path("t.tsv"), form.second);
    ChildResult other = rktab(dir, {"import", "t.tsv"});
    EXPECT_EQ(plain.status, other.status);
    EXPECT_TRUE(plain.out == other.out) << "another text";
    EXPECT_EQ(plain.err, other.err);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, TsvCommands, ::testing::ValuesIn(file_cases(corpus)), NameOfFile());

}  // namespace
