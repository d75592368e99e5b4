// rktab_tsv_corpus_test.cpp - the real tab-separated tables beside the
// repository (../shared/corpus/tsv). A few are checked against figures
// worked out by hand from the files (grep and awk over their lines, and what
// their README says of each); every one must come back the same through an
// export and a second import. Skipped when the folder is absent, as in a
// user's clone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rktab/tsv_export.h"
#include "rktab/tsv_import.h"
#include "rktab_test_support.h"

namespace {

std::filesystem::path tsv_dir() { return shared_dir() / "corpus" / "tsv"; }

std::string with(const CharAttrTable& attr, unsigned char bit) {
  std::string out;
  for (int c = 0; c < 256; ++c)
    if (attr[c] & bit) out += static_cast<char>(c);
  return out;
}

struct Expected {
  const char* file;
  long rules, conversions, attribute_rules;
  const char *t, *n;
  std::map<TsvSkipReason, long> left_out;
  // Single warnings checked by line: reason, and the character or the
  // overriding line.
  std::vector<TsvWarning> some;
};

const Expected expected[] = {
    // The Hepburn table: fu twice, 20 doubled consonants, n giving ん
    // beside na, ni ..., tch and www, ゔ in ten rules and 〜 in two.
    {"google-mozc-romanji-hiragana.tsv", 323, 287, 21, "bcdfghjklmpqrstvwxyz", "n",
     {{TSV_SKIP_OVERRIDDEN, 1}, {TSV_SKIP_NOT_SHIFT_JIS, 12}, {TSV_SKIP_PENDING, 2}},
     {{146, TSV_SKIP_OVERRIDDEN, 0, 0, 279, {}}, {2, TSV_SKIP_NOT_SHIFT_JIS, 3, 0x301C, 0, {}},
      {19, TSV_SKIP_NOT_SHIFT_JIS, 4, 0x3094, 0, {}}, {37, TSV_SKIP_PENDING, 0, 0, 0, {}},
      {47, TSV_SKIP_PENDING, 0, 0, 0, {}}}},
    // The same after a byte-order mark, whose "# romaji" header is a rule
    // with a pending part; fu only once.
    {"KazumaProject-Sumire-Desktop-romaji-hiragana.tsv", 323, 287, 21, "bcdfghjklmpqrstvwxyz", "n",
     {{TSV_SKIP_NOT_SHIFT_JIS, 12}, {TSV_SKIP_PENDING, 3}},
     {{1, TSV_SKIP_PENDING, 0, 0, 0, {}}, {38, TSV_SKIP_PENDING, 0, 0, 0, {}}}},
    // 462 rules with {*}, {!} or {<}; of the 14 with a fourth field, two
    // have a special key too; the other 63 put their kana in PENDING.
    {"google-mozc-12keys-hiragana.tsv", 537, 0, 0, "", "",
     {{TSV_SKIP_SPECIAL_KEY, 462}, {TSV_SKIP_ATTRIBUTES, 12}, {TSV_SKIP_PENDING, 63}},
     {{504, TSV_SKIP_ATTRIBUTES, 0, 0, 0, {}}}},
    // 182 chords with a numeric fourth field, 12 of them given again later;
    // 30 keys with their kana pending (and an empty fourth field).
    {"kirameister-mozc-shingeta.tsv", 212, 0, 0, "", "",
     {{TSV_SKIP_OVERRIDDEN, 12}, {TSV_SKIP_ATTRIBUTES, 170}, {TSV_SKIP_PENDING, 30}}, {}},
    // A user's export: the line of one tab, 〜 once, 26 pending rules that
    // are no doubled consonant (ds, kr, gt ...).
    {"OSN-DEV-MyAzitTyping-romantable.txt", 167, 139, 0, "", "",
     {{TSV_SKIP_EMPTY_INPUT, 1}, {TSV_SKIP_NOT_SHIFT_JIS, 1}, {TSV_SKIP_PENDING, 26}},
     {{106, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}}, {7, TSV_SKIP_NOT_SHIFT_JIS, 4, 0x301C, 0, {}}}},
    // KZIK: 11 doubled consonants, ":" giving っ with b pending, 〜 twice.
    {"libkkc-kzik.tsv", 768, 754, 11, "bcfgmqtvwxy", "",
     {{TSV_SKIP_NOT_SHIFT_JIS, 2}, {TSV_SKIP_PENDING, 1}},
     {{245, TSV_SKIP_PENDING, 0, 0, 0, {}}, {224, TSV_SKIP_NOT_SHIFT_JIS, 4, 0x301C, 0, {}}}},
};

TEST(TsvCorpus, FiguresWorkedOutByHand) {
  if (!std::filesystem::is_directory(tsv_dir())) GTEST_SKIP() << "no shared corpus beside the repository";
  for (const Expected& e : expected) {
    TsvImport im = import_tsv(read_file((tsv_dir() / e.file).string()));
    EXPECT_EQ(e.rules, im.rules_read) << e.file;
    EXPECT_EQ(e.conversions, static_cast<long>(im.conversions.size())) << e.file;
    EXPECT_EQ(e.attribute_rules, im.attribute_rules) << e.file;
    EXPECT_EQ(e.t, with(im.char_attr, CHAR_ATTR_T)) << e.file;
    EXPECT_EQ(e.n, with(im.char_attr, CHAR_ATTR_N)) << e.file;
    EXPECT_EQ("", with(im.char_attr, CHAR_ATTR_M | CHAR_ATTR_B)) << e.file;
    for (int r = 0; r < TSV_SKIP_REASONS; ++r) {
      auto reason = static_cast<TsvSkipReason>(r);
      long want = e.left_out.count(reason) != 0 ? e.left_out.at(reason) : 0;
      EXPECT_EQ(want, count_warnings(im, reason)) << e.file << " reason " << r;
    }
    // Every rule read is a conversion, expressed by an attribute, or left out.
    EXPECT_EQ(im.rules_read, static_cast<long>(im.conversions.size()) + im.attribute_rules +
                                 static_cast<long>(im.warnings.size()))
        << e.file;
    for (const TsvWarning& want : e.some) {
      bool found = false;
      for (const TsvWarning& w : im.warnings) {
        if (w.line != want.line) continue;
        found = true;
        EXPECT_EQ(want.reason, w.reason) << e.file << ":" << w.line;
        if (want.code != 0) {
          EXPECT_EQ(want.code, w.code) << e.file << ":" << w.line;
        }
        if (want.column != 0) {
          EXPECT_EQ(want.column, w.column) << e.file << ":" << w.line;
        }
        EXPECT_EQ(want.other_line, w.other_line) << e.file << ":" << w.line;
      }
      EXPECT_TRUE(found) << e.file << ": no warning at line " << want.line;
    }
  }
}

// What import makes of a real table, exported and imported again, is the
// same table: the same conversions in the same order, the same attributes,
// nothing left out.
TEST(TsvCorpus, ExportThenImportKeepsEveryTable) {
  if (!std::filesystem::is_directory(tsv_dir())) GTEST_SKIP() << "no shared corpus beside the repository";
  int files = 0;
  for (const auto& item : std::filesystem::directory_iterator(tsv_dir())) {
    std::string ext = item.path().extension().string();
    if (ext != ".tsv" && ext != ".txt") continue;
    ++files;
    std::string name = item.path().filename().string();
    TsvImport first = import_tsv(read_file(item.path().string()));
    std::vector<TsvEntry> entries;
    for (const TsvConversion& c : first.conversions) entries.push_back({c.input, c.output});
    TsvExport ex = export_tsv(entries, first.char_attr);
    EXPECT_EQ(0, ex.unexpressed_attributes) << name;
    EXPECT_EQ(0, ex.shadowed_rules) << name;
    TsvImport again = import_tsv(format_tsv(ex.rules));
    EXPECT_TRUE(again.warnings.empty()) << name;
    ASSERT_EQ(first.conversions.size(), again.conversions.size()) << name;
    for (std::size_t i = 0; i < first.conversions.size(); ++i) {
      EXPECT_EQ(first.conversions[i].input, again.conversions[i].input) << name;
      EXPECT_EQ(first.conversions[i].output, again.conversions[i].output) << name;
    }
    EXPECT_TRUE(first.char_attr == again.char_attr) << name;
  }
  EXPECT_EQ(15, files);
}

}  // namespace
