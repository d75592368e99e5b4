// rktab_typing_test.cpp - the two models of typing on small hand tables:
// each step of the table's model and each point the format leaves open, and
// the tab-separated side's longest match, waiting, pending parts, special
// keys and a pending part that feeds itself. Each case gives the keys, the
// text typed and the steps in short: the keys of each piece and what made
// it (E an entry, 0 an entry without candidates, T doubled, M before B, N,
// = as typed, a line number for a rule, S a rule stopped), "$" for a piece
// of the flush at the end.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rktab/text_check.h"
#include "rktab/text_encoding.h"
#include "rktab/tsv_reader.h"
#include "rktab/tsv_typing.h"
#include "rktab/typing.h"

namespace {

Table table_of(const std::string& text) {
  CheckOptions options;
  options.encoding = ENCODING_UTF8;
  CheckedText checked = check_text(text, options);
  EXPECT_EQ(checked.errors, 0) << text;
  return std::move(checked.table);
}

std::string utf8_of(const std::string& sjis) { return sjis_to_utf8(sjis).text; }

std::string table_steps(const TableTyped& typed) {
  std::string out;
  for (const TableStep& s : typed.steps) {
    static const char* const kinds[] = {"E", "0", "T", "M", "N", "="};
    if (!out.empty()) out += ' ';
    out += utf8_of(s.keys) + ":" + kinds[s.kind] + (s.at_end ? "$" : "");
  }
  return out;
}

std::string tsv_steps(const TsvTyped& typed) {
  std::string out;
  for (const TsvStep& s : typed.steps) {
    if (!out.empty()) out += ' ';
    out += s.keys + ":";
    if (s.kind == TSV_STEP_RULE) out += std::to_string(s.line) + (s.pending.empty() ? "" : "(" + s.pending + ")");
    if (s.kind == TSV_STEP_AS_TYPED) out += "=";
    if (s.kind == TSV_STEP_STOPPED) out += "S" + std::to_string(s.line);
    if (s.at_end) out += "$";
  }
  return out;
}

const char TABLE[] =
    "[Attribute]\n"
    "k = T\n"
    "n = NT\n"
    "m = BMT\n"
    "b = BT\n"
    "N = N\n"
    "q = T\n"
    "[Conversion]\n"
    "a = あ\n"
    "ka = か\n"
    "kya = きゃ\n"
    "na = な\n"
    "ba = ば\n"
    "ji = じ\n"
    "q = おん\n"
    "zq = ; no candidates\n"
    "xn = ん\n"
    "t = て\n"
    "ts = つぁ\n"
    "tsu = つ\n"
    "hi /H = ひ\n"
    "wo = を ヲ\n";

TEST(RktabTyping, TheTablesModelStepByStep) {
  const struct {
    const char* keys;
    const char* kana;
    const char* steps;
  } cases[] = {
      // 2: an entry; 1: waiting while the buffer begins a longer one.
      {"ka", "か", "ka:E"},
      {"kya", "きゃ", "kya:E"},
      {"wo", "を", "wo:E"},  // the first candidate
      {"zq", "", "zq:0"},    // an entry without candidates gives nothing
      {"hi", "ひ", "hi:E"},  // a hidden entry types as any other
      // 2: the longest entry that begins the buffer, the rest typed on.
      {"tsx", "つぁx", "ts:E x:=$"},
      {"tsu", "つ", "tsu:E"},
      // At the end nothing waits: what begins only a longer entry falls
      // to step 3.
      {"ky", "ky", "k:=$ y:=$"},
      // 3: T on c before c, M on c before B, N on c.
      {"kka", "っか", "k:T ka:E"},
      {"mba", "んば", "m:M ba:E"},
      {"nka", "んか", "n:N ka:E"},
      {"kanji", "かんじ", "ka:E n:N ji:E"},
      // T before M: m has both, and B too.
      {"mma", "っmあ", "m:T m:= a:E"},
      // N before any byte that starts no entry with c: a sign, a vowel.
      {"n$", "ん$", "n:N $:="},
      {"No", "んo", "N:N o:="},
      // A lone c with N gives ん at the end; with T or M alone it stands.
      {"kan", "かん", "ka:E n:N$"},
      {"k", "k", "k:=$"},
      {"m", "m", "m:=$"},
      // T before N: nn without an nn entry.
      {"nn", "っん", "n:T n:N$"},
      // An entry of one byte fires before T sees the next key.
      {"qq", "おんおん", "q:E q:E"},
      // A byte without attributes that begins an entry waits, then stands.
      {"xa", "xあ", "x:= a:E"},
      {"xn", "ん", "xn:E"},
      {"", "", ""},
  };
  TableTyping typing(table_of(TABLE));
  for (const auto& c : cases) {
    SjisLine keys = utf8_line_to_sjis(c.keys);
    TableTyped typed = typing.type(keys.bytes, true);
    EXPECT_EQ(utf8_of(typed.kana), c.kana) << c.keys;
    EXPECT_EQ(table_steps(typed), c.steps) << c.keys;
    EXPECT_EQ(typing.type(keys.bytes).kana, typed.kana) << c.keys << ": the same without steps";
    EXPECT_TRUE(typing.type(keys.bytes).steps.empty());
  }
}

TEST(RktabTyping, AnEntryForTheDoubledLetterComesBeforeT) {
  Table table = table_of("[Attribute]\nn = NT\n[Conversion]\nnn = ん\nna = な\n");
  TableTyped typed = type_with_table(table, "nn", true);
  EXPECT_EQ(utf8_of(typed.kana), "ん");
  EXPECT_EQ(table_steps(typed), "nn:E");
  EXPECT_EQ(utf8_of(type_with_table(table, "nnna").kana), "んな");
}

TEST(RktabTyping, WithoutAnAttributeSectionTheDefaultAttributesHold) {
  // The default attribute table has T on the consonants, N on n, M on m
  // and B on b, m and p.
  Table table = table_of("ka = か\nba = ば\npa = ぱ\n");
  EXPECT_EQ(utf8_of(type_with_table(table, "kka").kana), "っか");
  EXPECT_EQ(utf8_of(type_with_table(table, "mba").kana), "んば");
  EXPECT_EQ(utf8_of(type_with_table(table, "mpa").kana), "んぱ");
  EXPECT_EQ(utf8_of(type_with_table(table, "nka").kana), "んか");
}

const char TSV[] =
    "ka\tか\n"         // 1, overridden by line 13
    "kk\tっ\tk\n"      // 2
    "n\tん\n"          // 3
    "na\tな\n"         // 4
    "nn\tん\n"         // 5
    "a\tあ\n"          // 6
    "{{}\t｛\n"        // 7
    "zz\tz\t{!}\n"     // 8
    "{!}\t！\n"        // 9
    "x\ty\tx\n"        // 10: feeds itself
    "# a comment\n"    // 11
    "\t空\n"           // 12: an empty input, never reached
    "ka\tカ\n"         // 13
    "ああ\tx\n"        // 14
    "v\tw\tvv\n"       // 15: grows without end
    "d\tだ\t\tNewChunk\n";  // 16: a fourth field changes nothing

TEST(RktabTyping, TheTabSeparatedModel) {
  const struct {
    const char* keys;
    const char* text;
    const char* steps;
  } cases[] = {
      {"kka", "っカ", "kk:2(k) ka:13"},    // the pending part typed on, the later ka
      {"kk", "っk", "kk:2(k) k:=$"},       // what waits is flushed at the end
      {"nka", "んカ", "n:3 ka:13"},         // the longest match once nothing longer can come
      {"n", "ん", "n:3$"},
      {"nna", "んあ", "nn:5 a:6"},
      {"{", "｛", "{:7"},                   // {{} is a literal brace
      {"zz", "z！", "zz:8({!}) {!}:9"},     // a special key put back reaches its rule
      {"{!}", "｛!}", "{:7 !:= }:="},      // and typed text never does
      {"あい", "あい", "あ:= い:="},        // a key is a character, not a byte
      {"ああ", "x", "ああ:14"},
      {"d", "だ", "d:16"},
      {"q", "q", "q:="},
  };
  TsvTyping typing(read_tsv(TSV).rules);
  for (const auto& c : cases) {
    TsvTyped typed = typing.type(c.keys, true);
    EXPECT_EQ(typed.text, c.text) << c.keys;
    EXPECT_EQ(tsv_steps(typed), c.steps) << c.keys;
    EXPECT_TRUE(typed.stopped_lines.empty()) << c.keys;
    EXPECT_EQ(typing.type(c.keys).text, typed.text) << c.keys;
  }
}

TEST(RktabTyping, APendingPartThatFeedsItselfIsStopped) {
  TsvTyping typing(read_tsv(TSV).rules);
  // x gives y and puts x back: the buffer comes back at once.
  TsvTyped typed = typing.type("xx", true);
  EXPECT_EQ(typed.text, "yxyx");
  EXPECT_EQ(tsv_steps(typed), "x:10(x) x:S10 x:10(x) x:S10");
  EXPECT_EQ(typed.stopped_lines, (std::vector<long>{10, 10}));
  // v gives w and puts vv back: the buffer grows until the limit, then
  // what it holds stands as typed; typing goes on after it.
  typed = typing.type("va");
  ASSERT_EQ(typed.stopped_lines, (std::vector<long>{15}));
  EXPECT_EQ(typed.text.substr(typed.text.size() - 3), "あ");
  EXPECT_EQ(typed.text.find_first_not_of("wv"), typed.text.size() - 3);
}
}  // namespace
