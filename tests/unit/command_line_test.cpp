// command_line_test.cpp - option clusters, file roles and the usage text.
#include <cstddef>
#include <string>
#include <vector>

#include "command_line.h"
#include "output.h"
#include "test_support.h"

namespace {

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
};

constexpr int NONE = -1;  // the file name stays null
constexpr RunOptions D = MODE_DUMP;
constexpr RunOptions U = MODE_UNDUMP;
constexpr RunOptions X = OPT_HIDDEN;
constexpr RunOptions V = OPT_VERBOSE;

// Splits captured output into its lines; each must end in CR LF.
std::vector<std::string> crlf_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "output does not end in CR LF: " << as_hex(out.substr(start));
      break;
    }
    lines.push_back(out.substr(start, end - start + 2));
    start = end + 2;
  }
  return lines;
}

TEST_F(CommandLine, ArgumentsGiveOptionsAndFileRoles) {
  // bnt and txt are indexes into args (so the test sees that the names point
  // at the argument strings themselves), or NONE. For a row whose usage is
  // due, options is the state parse_command_line leaves: what was parsed up to
  // the failing argument, which decides whether the banner goes first.
  const struct {
    std::vector<const char*> args;
    bool ok;
    RunOptions options;
    int bnt;
    int txt;
  } cases[] = {
      {{"kovroma.bnt"}, true, D, 0, NONE},
      {{"-dx", "kovroma.bnt"}, true, D | X, 1, NONE},
      {{"-d", "-x", "kovroma.bnt"}, true, D | X, 2, NONE},
      {{"-uv", "myroma.txt", "myroma.bnt"}, true, U | V, 2, 1},
      // A name's role comes from the mode in force when it is met.
      {{"a.bnt", "-u", "b.txt"}, true, U, 0, 2},
      {{"a.txt", "-u", "b.bnt"}, true, U, 0, 2},
      // The txtfile of an undump that a later d turned into a dump stays set.
      {{"-u", "a.txt", "-d", "b.bnt"}, true, D, 3, 1},
      {{"-u", "a.txt", "-u", "b.bnt"}, true, U, 3, 1},
      {{"-ud", "x.bnt"}, true, D, 1, NONE},
      {{"-du", "a.txt", "b.bnt"}, true, U, 2, 1},
      // Flags survive mode changes and are never cleared.
      {{"-xv", "-u", "-d", "k.bnt"}, true, D | X | V, 3, NONE},
      {{"-dx", "-u", "a.txt", "b.bnt"}, true, U | X, 3, 2},
      {{"-xv", "k.bnt"}, true, D | X | V, 1, NONE},
      {{"-vx", "k.bnt"}, true, D | X | V, 1, NONE},
      {{"-v", "-x", "k.bnt"}, true, D | X | V, 2, NONE},
      {{"-xxvv", "k.bnt"}, true, D | X | V, 1, NONE},
      // Options may follow the names.
      {{"kovroma.bnt", "-x"}, true, D | X, 0, NONE},
      {{"myroma.txt", "-u", "-v"}, false, U | V, 0, NONE},
      // A lone '-' holds no letters and is no file name.
      {{"-", "kovroma.bnt"}, true, D, 1, NONE},
      {{"kovroma.bnt", "-"}, true, D, 0, NONE},
      {{"-"}, false, D, NONE, NONE},
      // An empty argument does not begin with '-': it is a file name.
      {{""}, true, D, 0, NONE},
      // Missing names.
      {{}, false, D, NONE, NONE},
      {{"-u", "b.bnt"}, false, U, NONE, 1},
      {{"-u"}, false, U, NONE, NONE},
      {{"-x"}, false, D | X, NONE, NONE},
      {{"-v"}, false, D | V, NONE, NONE},
      // One name too many: usage at once, nothing after it is looked at.
      {{"a.bnt", "b.bnt"}, false, D, 0, NONE},
      {{"a.bnt", "b.bnt", "-v"}, false, D, 0, NONE},
      {{"-u", "a.txt", "b.bnt", "c.bnt", "-v"}, false, U, 2, 1},
      // Not option letters; the letters before the bad one still count.
      {{"-h"}, false, D, NONE, NONE},
      {{"-V", "k.bnt"}, false, D, NONE, NONE},
      {{"-D", "k.bnt"}, false, D, NONE, NONE},
      {{"-X", "k.bnt"}, false, D, NONE, NONE},
      {{"-U", "a.txt", "b.bnt"}, false, D, NONE, NONE},
      {{"--", "k.bnt"}, false, D, NONE, NONE},
      {{"-1", "k.bnt"}, false, D, NONE, NONE},
      {{"-d ", "k.bnt"}, false, D, NONE, NONE},
      {{"-\xe0", "k.bnt"}, false, D, NONE, NONE},
      {{"-\x80", "k.bnt"}, false, D, NONE, NONE},
      {{"-q", "-v", "k.bnt"}, false, D, NONE, NONE},
      {{"-vq", "k.bnt"}, false, D | V, NONE, NONE},
      {{"-xuq", "-v"}, false, U | X, NONE, NONE},
      {{"k.bnt", "-vxq"}, false, D | X | V, 0, NONE},
      // A name that begins with '-' cannot be named.
      {{"-k.bnt"}, false, D, NONE, NONE},
      {{"k.bnt", "-u-"}, false, U, 0, NONE},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"rkconv"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const char* a : c.args) shown += std::string(" [") + a + "]";
    SCOPED_TRACE("arguments:" + shown);

    // Left-over state from the row before must not leak into this one.
    run_options = MODE_UNDUMP | OPT_HIDDEN | OPT_VERBOSE;
    bntfile = "stale.bnt";
    txtfile = "stale.txt";

    EXPECT_EQ(c.ok, parse_command_line(static_cast<int>(argv.size()), argv.data()));
    EXPECT_EQ(c.options, run_options);
    EXPECT_EQ(c.bnt == NONE ? nullptr : c.args[c.bnt], bntfile);
    EXPECT_EQ(c.txt == NONE ? nullptr : c.args[c.txt], txtfile);
  }
}

TEST_F(CommandLine, ModeFieldAlwaysHoldsExactlyOneMode) {
  const char* const clusters[] = {"-d", "-u", "-du", "-ud", "-uud", "-ddu", "-xvu", "-dxv", "-"};
  for (const char* cluster : clusters) {
    const char* argv[] = {"rkconv", cluster, "a", "b"};
    parse_command_line(4, argv);
    RunOptions mode = run_options & MODE_MASK;
    EXPECT_TRUE(mode == MODE_DUMP || mode == MODE_UNDUMP) << cluster << " gives " << run_options;
  }
}

// The 13 lines, each as Shift-JIS bytes (from iconv -f UTF-8 -t CP932) with
// the text beside it.
const char* const USAGE_LINES[] = {
    // 使用法: rkconv [-v] [-x] [-d] [-u txtfile] bntfile
    "8e 67 97 70 96 40 3a 20 72 6b 63 6f 6e 76 20 5b 2d 76 5d 20 5b 2d 78 5d 20 5b 2d 64 5d 20"
    "5b 2d 75 20 74 78 74 66 69 6c 65 5d 20 62 6e 74 66 69 6c 65 0d 0a",
    // オプション:
    "83 49 83 76 83 56 83 87 83 93 3a 0d 0a",
    // \t-v: 詳細情報を表示する  (表 is 95 5c: the trail byte is a backslash)
    "09 2d 76 3a 20 8f da 8d d7 8f ee 95 f1 82 f0 95 5c 8e a6 82 b7 82 e9 0d 0a",
    // \t-x: 隠し属性項目も含めてダンプ・アンダンプする
    "09 2d 78 3a 20 89 42 82 b5 91 ae 90 ab 8d 80 96 da 82 e0 8a dc 82 df 82 c4 83 5f 83 93 83"
    "76 81 45 83 41 83 93 83 5f 83 93 83 76 82 b7 82 e9 0d 0a",
    // \t-d: bntfileをテキスト形式で標準出力にダンプする(既定値)
    "09 2d 64 3a 20 62 6e 74 66 69 6c 65 82 f0 83 65 83 4c 83 58 83 67 8c 60 8e ae 82 c5 95 57"
    "8f 80 8f 6f 97 cd 82 c9 83 5f 83 93 83 76 82 b7 82 e9 28 8a f9 92 e8 92 6c 29 0d 0a",
    // \t-u: txtfileをアンダンプしてbntfileを作る
    "09 2d 75 3a 20 74 78 74 66 69 6c 65 82 f0 83 41 83 93 83 5f 83 93 83 76 82 b5 82 c4 62 6e"
    "74 66 69 6c 65 82 f0 8d ec 82 e9 0d 0a",
    // \ttxtfile: テキスト形式のローマ字表ファイル
    "09 74 78 74 66 69 6c 65 3a 20 83 65 83 4c 83 58 83 67 8c 60 8e ae 82 cc 83 8d 81 5b 83 7d"
    "8e 9a 95 5c 83 74 83 40 83 43 83 8b 0d 0a",
    // \tbntfile: バイナリー形式のローマ字表ファイル
    "09 62 6e 74 66 69 6c 65 3a 20 83 6f 83 43 83 69 83 8a 81 5b 8c 60 8e ae 82 cc 83 8d 81 5b"
    "83 7d 8e 9a 95 5c 83 74 83 40 83 43 83 8b 0d 0a",
    // 使用例:
    "8e 67 97 70 97 e1 3a 0d 0a",
    // \tkovroma.bntを隠し属性も含めてkovroma.txtにダンプする
    "09 6b 6f 76 72 6f 6d 61 2e 62 6e 74 82 f0 89 42 82 b5 91 ae 90 ab 82 e0 8a dc 82 df 82 c4"
    "6b 6f 76 72 6f 6d 61 2e 74 78 74 82 c9 83 5f 83 93 83 76 82 b7 82 e9 0d 0a",
    // \t  C> rkconv -dx kovroma.bnt > kovroma.txt
    "09 20 20 43 3e 20 72 6b 63 6f 6e 76 20 2d 64 78 20 6b 6f 76 72 6f 6d 61 2e 62 6e 74 20 3e"
    "20 6b 6f 76 72 6f 6d 61 2e 74 78 74 0d 0a",
    // \tmyroma.txtからmyroma.bntを作る; 診断情報も表示する
    "09 6d 79 72 6f 6d 61 2e 74 78 74 82 a9 82 e7 6d 79 72 6f 6d 61 2e 62 6e 74 82 f0 8d ec 82"
    "e9 3b 20 90 66 92 66 8f ee 95 f1 82 e0 95 5c 8e a6 82 b7 82 e9 0d 0a",
    // \t  C> rkconv -uv myroma.txt myroma.bnt
    "09 20 20 43 3e 20 72 6b 63 6f 6e 76 20 2d 75 76 20 6d 79 72 6f 6d 61 2e 74 78 74 20 6d 79"
    "72 6f 6d 61 2e 62 6e 74 0d 0a",
};

// KOVローマ字表ダンプ/アンダンプユーティリティー Ver.1.0 (1996/09/22)
const char* const BANNER_LINE_1 =
    "4b 4f 56 83 8d 81 5b 83 7d 8e 9a 95 5c 83 5f 83 93 83 76 2f 83 41 83 93 83 5f 83 93 83 76"
    "83 86 81 5b 83 65 83 42 83 8a 83 65 83 42 81 5b 20 56 65 72 2e 31 2e 30 20 28 31 39 39 36"
    "2f 30 39 2f 32 32 29 0d 0a";

TEST_F(CommandLine, UsageTextIsThirteenShiftJisLines) {
  CapturedOutput out;
  usage();
  std::vector<std::string> lines = crlf_lines(out.bytes());
  ASSERT_EQ(std::size(USAGE_LINES), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(hex_text(USAGE_LINES[i]), lines[i])
        << "usage line " << i + 1 << ": " << as_hex(lines[i]);
}

TEST_F(CommandLine, BannerGoesFirstOnlyWhenVWasMetBeforeTheFault) {
  const struct {
    std::vector<const char*> args;
    bool banner;
  } cases[] = {
      {{"-v"}, true},
      {{"-vq"}, true},
      {{"-q", "-v"}, false},
      {{"-u", "a", "b", "c", "-v"}, false},
      {{"-v", "a.bnt", "b.bnt"}, true},
      {{"-x"}, false},
      {{}, false},
  };
  std::string usage_text;
  for (const char* line : USAGE_LINES) usage_text += hex_text(line);
  for (const auto& c : cases) {
    std::vector<const char*> argv{"rkconv"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
    ASSERT_FALSE(parse_command_line(static_cast<int>(argv.size()), argv.data()));
    CapturedOutput out;
    usage();
    std::string all = out.bytes();
    std::vector<std::string> lines = crlf_lines(all);
    if (!c.banner) {
      EXPECT_EQ(usage_text, all);
      continue;
    }
    // Two banner lines, the empty line, then the usage text unchanged.
    ASSERT_EQ(16u, lines.size());
    EXPECT_EQ(hex_text(BANNER_LINE_1), lines[0]) << as_hex(lines[0]);
    EXPECT_EQ('\t', lines[1][0]);
    EXPECT_GT(lines[1].size(), 3u);
    EXPECT_EQ("\r\n", lines[2]);
    EXPECT_EQ(usage_text, all.substr(lines[0].size() + lines[1].size() + 2));
  }
}

TEST_F(CommandLine, PrintBannerAloneIsTwoLinesAndTheEmptyLine) {
  CapturedOutput out;
  print_banner();
  std::string all = out.bytes();
  std::vector<std::string> lines = crlf_lines(all);
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(hex_text(BANNER_LINE_1), lines[0]);
  EXPECT_EQ("\r\n", lines[2]);
  // The attribution line is Shift-JIS text: no lone LF, no stray CR inside.
  EXPECT_EQ(std::string::npos, lines[1].substr(0, lines[1].size() - 2).find_first_of("\r\n"));
}

}  // namespace
