// command_line_test.cpp - option clusters, file roles and the usage text.
#include "command_line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "captured_output.h"
#include "expected_text.h"
#include "hex.h"
#include "messages.h"

namespace {

constexpr int NONE = -1;  // the file name stays null
// The options a row expects, as flags: one mode, and -x and -v.
constexpr int D = 1;
constexpr int U = 2;
constexpr int X = 4;
constexpr int V = 8;

int flags_of(const Options& o) {
  return (o.mode == MODE_DUMP ? D : 0) | (o.mode == MODE_UNDUMP ? U : 0) | (o.hidden ? X : 0) |
         (o.verbose ? V : 0);
}

CommandLine parse(const std::vector<const char*>& args) {
  std::vector<const char*> argv{"rkconv"};
  argv.insert(argv.end(), args.begin(), args.end());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// Splits printed output into its lines; each must end in CR LF.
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

TEST(CommandLine, ArgumentsGiveOptionsAndFileRoles) {
  // bnt and txt are indexes into args (so the test sees that the names point
  // at the argument strings themselves), or NONE. For a row whose usage is
  // due, options is what parse_command_line had parsed up to the failing
  // argument, which decides whether the banner goes first.
  const struct {
    std::vector<const char*> args;
    bool ok;
    int options;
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
      {{"-uud", "a.bnt"}, true, D, 1, NONE},
      {{"-ddu", "a.txt", "b.bnt"}, true, U, 2, 1},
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
    std::string shown;
    for (const char* a : c.args) shown += std::string(" [") + a + "]";
    SCOPED_TRACE("arguments:" + shown);
    CommandLine line = parse(c.args);
    EXPECT_EQ(c.ok, !line.usage_due);
    EXPECT_EQ(c.options, flags_of(line.options));
    EXPECT_EQ(c.bnt == NONE ? nullptr : c.args[c.bnt], line.options.bntfile);
    EXPECT_EQ(c.txt == NONE ? nullptr : c.args[c.txt], line.options.txtfile);
  }
}

// The usage text shows the built-in name, whatever the program was started as.
std::string usage_text() { return as_printed(TXT_USAGE, "rkconv", "rkconv", "rkconv"); }

TEST(CommandLine, UsageTextIsThirteenLinesEachEndingInCrLf) {
  CapturedOutput out;
  usage(false);
  const std::string printed = out.bytes();
  EXPECT_EQ(as_hex(usage_text()), as_hex(printed));
  EXPECT_EQ(13u, crlf_lines(printed).size());
}

TEST(CommandLine, BannerGoesFirstOnlyWhenVWasMetBeforeTheFault) {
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
  // Two banner lines, the second an attribution after a tab, then the empty
  // line; the version and date are the program's own.
  const std::string banner = as_printed(TXT_BANNER, "1.0", "1996/09/22");
  const std::vector<std::string> banner_lines = crlf_lines(banner);
  ASSERT_EQ(3u, banner_lines.size());
  EXPECT_EQ('\t', banner_lines[1][0]);
  EXPECT_EQ("\r\n", banner_lines[2]);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
    CommandLine line = parse(c.args);
    ASSERT_TRUE(line.usage_due);
    CapturedOutput out;
    usage(line.options.verbose);
    EXPECT_EQ(as_hex((c.banner ? banner : "") + usage_text()), as_hex(out.bytes()));
  }
}

}  // namespace
