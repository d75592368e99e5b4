// undump_test.cpp - undump_table run in-process on files in a scratch
// directory: what it prints (Shift-JIS written out as hex) and the bytes of
// the table file it leaves, read back by hand.
#include "undump.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "undump_test_support.h"

using undump_test::decode_table;
using undump_test::DecodedTable;
using undump_test::read_file;

namespace {

// Texts converted from their Japanese with iconv.
const std::string ERR = hex_text("45 52 52 3a 20");                    // ERR:
const std::string LINE = hex_text("8d 73 3a 20");                      // 行:
const std::string CANNOT_OPEN =                                   // がオープンできません
    hex_text("82 aa 83 49 81 5b 83 76 83 93 82 c5 82 ab 82 dc 82 b9 82 f1");
const std::string CANNOT_CREATE =                                 // が作成できません
    hex_text("82 aa 8d ec 90 ac 82 c5 82 ab 82 dc 82 b9 82 f1");
const std::string WRITE_FAILED =                                  // への書き出しに失敗しました
    hex_text("82 d6 82 cc 8f 91 82 ab 8f 6f 82 b5 82 c9 8e b8 94 73 82 b5 82 dc 82 b5 82 bd");
const std::string READ_DONE =                                     // の読み込みを終了しました
    hex_text("82 cc 93 c7 82 dd 8d 9e 82 dd 82 f0 8f 49 97 b9 82 b5 82 dc 82 b5 82 bd");
const std::string NO_ATTRIBUTES =  // INF: 属性項目がありません; 標準の文字属性を設定します
    hex_text("49 4e 46 3a 20 91 ae 90 ab 8d 80 96 da 82 aa 82 a0 82 e8 82 dc 82 b9 82 f1 3b 20 95 57"
        "8f 80 82 cc 95 b6 8e 9a 91 ae 90 ab 82 f0 90 dd 92 e8 82 b5 82 dc 82 b7 0d 0a");
const std::string ATTR_COUNT =  // INF: 属性項目数 =
    hex_text("49 4e 46 3a 20 91 ae 90 ab 8d 80 96 da 90 94 20 3d 20");
const std::string CONV_COUNT =  // INF: 変換項目数 =
    hex_text("49 4e 46 3a 20 95 cf 8a b7 8d 80 96 da 90 94 20 3d 20");
const std::string TABLE_SIZE =  // , 変換表サイズ =
    hex_text("2c 20 95 cf 8a b7 95 5c 83 54 83 43 83 59 20 3d 20");
const std::string IGNORED =  // INF: 以降の変換項目は無視されます
    hex_text("49 4e 46 3a 20 88 c8 8d 7e 82 cc 95 cf 8a b7 8d 80 96 da 82 cd 96 b3 8e 8b 82 b3 82 ea"
        "82 dc 82 b7 0d 0a");
const std::string CREATED = hex_text("82 f0 8d ec 90 ac 82 b5 82 dc 82 b5 82 bd");  // を作成しました
const std::string INF = hex_text("49 4e 46 3a 20");                               // INF:

// Messages of the line errors.
const std::string LINE_TOO_LONG =  // 行の長さが上限(4KB)を超えています
    hex_text("8d 73 82 cc 92 b7 82 b3 82 aa 8f e3 8c c0 28 34 4b 42 29 82 f0 92 b4 82 a6 82 c4 82 a2"
        "82 dc 82 b7");
const std::string REDEFINED =  // 項目が再定義されています
    hex_text("8d 80 96 da 82 aa 8d c4 92 e8 8b 60 82 b3 82 ea 82 c4 82 a2 82 dc 82 b7");
const std::string NO_EQUALS =  // 区切り文字の = がありません
    hex_text("8b e6 90 d8 82 e8 95 b6 8e 9a 82 cc 20 3d 20 82 aa 82 a0 82 e8 82 dc 82 b9 82 f1");
const std::string BAD_ATTRIBUTE =  // 属性の指定が正しくありません
    hex_text("91 ae 90 ab 82 cc 8e 77 92 e8 82 aa 90 b3 82 b5 82 ad 82 a0 82 e8 82 dc 82 b9 82 f1");
const std::string TABLE_TOO_LARGE =  // 変換表のサイズが上限(32KB)を超えました
    hex_text("95 cf 8a b7 95 5c 82 cc 83 54 83 43 83 59 82 aa 8f e3 8c c0 28 33 32 4b 42 29 82 f0 92"
        "b4 82 a6 82 dc 82 b5 82 bd");

std::string line_error(long line, const std::string& message) {
  return ERR + std::to_string(line) + LINE + message + "\r\n";
}

// The -v summary after reading, without the line that ends a run.
std::string summary(const std::string& txt, bool no_header, int attrs, int convs, int size) {
  std::string s = INF + txt + READ_DONE + "\r\n";
  if (no_header) s += NO_ATTRIBUTES;
  s += ATTR_COUNT + std::to_string(attrs) + "\r\n";
  s += CONV_COUNT + std::to_string(convs) + TABLE_SIZE + std::to_string(size) + "\r\n";
  return s;
}

std::string created(const std::string& bnt) { return INF + bnt + CREATED + "\r\n"; }

struct Outcome {
  int status = -1;
  std::string printed;
  std::string table;  // the bytes of bntfile afterwards
};

class Undump : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { reset_program_state(); }

  // Undumps txtfile into bntfile with the options given, from a fresh state.
  Outcome run(RunOptions flags, const std::string& txtfile, const std::string& bntfile) {
    reset_program_state();
    run_options = MODE_UNDUMP | flags;
    Outcome r;
    {
      CapturedOutput output;
      r.status = undump_table(txtfile.c_str(), bntfile.c_str());
      r.printed = output.bytes();
    }
    r.table = read_file(bntfile);
    return r;
  }

  // Writes text as in.txt and undumps it into out.bnt.
  Outcome run_text(const std::string& text, RunOptions flags = OPT_HIDDEN) {
    write_file(txt, text);
    return run(flags, txt, bnt);
  }

  TempDir dir;
  const std::string txt = dir.path("in.txt");
  const std::string bnt = dir.path("out.bnt");
};

// The roma strings of a table in file order.
std::vector<std::string> romas(const DecodedTable& t) {
  std::vector<std::string> out;
  for (const auto& e : t.entries) out.push_back(e.roma);
  return out;
}

TEST_F(Undump, EmptyFile) {
  const struct {
    RunOptions flags;
    std::size_t file_size;
    int convs;
  } cases[] = {
      {0, 1188, 26},          // the 26 built-in entries, 388 bytes
      {OPT_HIDDEN, 802, 0},   // the leading empty group alone
  };
  for (const auto& c : cases) {
    Outcome r = run_text("", c.flags | OPT_VERBOSE);
    EXPECT_EQ(0, r.status);
    ASSERT_EQ(c.file_size, r.table.size());
    DecodedTable t = decode_table(r.table);
    ASSERT_EQ("", t.error);
    EXPECT_EQ(undump_test::default_char_attr(), t.char_attr);
    EXPECT_EQ(static_cast<std::size_t>(c.convs), t.entries.size());
    const int size = static_cast<int>(c.file_size) - 800;
    EXPECT_EQ(size, t.table_size);
    EXPECT_EQ(as_hex(summary(txt, true, 42, c.convs, size) + created(bnt)), as_hex(r.printed));
    // Without -v nothing at all is printed.
    Outcome quiet = run_text("", c.flags);
    EXPECT_EQ("", quiet.printed);
    EXPECT_EQ(as_hex(r.table), as_hex(quiet.table));
  }
}

TEST_F(Undump, CommentsAndBlankLinesAloneAreAnEmptyText) {
  Outcome empty = run_text("", OPT_HIDDEN | OPT_VERBOSE);
  Outcome r = run_text("; comment\n\n   \n\t; another\n \t \n;", OPT_HIDDEN | OPT_VERBOSE);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(as_hex(empty.printed), as_hex(r.printed));
  EXPECT_EQ(as_hex(empty.table), as_hex(r.table));
}

TEST_F(Undump, AttributeHeaderWithoutLinesClearsAllAttributes) {
  Outcome r = run_text("[Attribute]\n", OPT_HIDDEN | OPT_VERBOSE);
  EXPECT_EQ(0, r.status);
  DecodedTable t = decode_table(r.table);
  EXPECT_EQ((std::array<int, 256>{}), t.char_attr);
  EXPECT_EQ(as_hex(summary(txt, false, 0, 0, 2) + created(bnt)), as_hex(r.printed));
}

// 2 (leading group) + 2 (group 'a') + 128 * 255 = 32644; the line after
// them is 5 + 7 + (m + 2) bytes: m = 109 lands on 32767, m = 110 is one over.
TEST_F(Undump, TableSizeLimit) {
  const struct {
    int m;
    bool fits;
  } cases[] = {{109, true}, {110, false}};
  for (const auto& c : cases) {
    std::string text;
    for (int i = 0; i < 128; ++i) {
      char roma[8];
      std::snprintf(roma, sizeof roma, "a%04d", i);
      text += std::string(roma) + " = " + std::string(241, 'x') + "\n";
    }
    text += "a9999 = " + std::string(static_cast<std::size_t>(c.m), 'y') + "\n";  // line 129
    text += "b = x\n";          // 130: does not fit, or comes after the table is full
    text += "zz\n";             // 131: malformed, never parsed once the table is full
    text += "[Attribute]\n";    // 132
    text += "a = q\n";          // 133: a malformed attribute line is still reported
    text += "[Conversion]\n";   // 134
    text += "c =\n";            // 135: would fit, but is skipped
    Outcome r = run_text(text, OPT_HIDDEN | OPT_VERBOSE);
    EXPECT_EQ(0, r.status);
    const int size = c.fits ? 32767 : 32644;
    const int convs = c.fits ? 129 : 128;
    std::string expected = line_error(c.fits ? 130 : 129, TABLE_TOO_LARGE) + IGNORED +
                           line_error(133, BAD_ATTRIBUTE) + summary(txt, false, 0, convs, size) +
                           created(bnt);
    EXPECT_EQ(as_hex(expected), as_hex(r.printed)) << "m = " << c.m;
    DecodedTable t = decode_table(r.table);
    ASSERT_EQ("", t.error) << "m = " << c.m;
    EXPECT_EQ(size, t.table_size);
    EXPECT_EQ(static_cast<std::size_t>(convs), t.entries.size());
    EXPECT_EQ(c.fits, t.entries.back().roma == "a9999") << "m = " << c.m;
    EXPECT_EQ(0, t.group_index['b']);
    EXPECT_EQ(0, t.group_index['c']);
  }
}

// "a =" and blank-separated candidates of 'x', exactly length bytes long.
std::string conversion_line_of(std::size_t length) {
  std::string s = "a =";
  while (s.size() < length) {
    std::size_t take = std::min<std::size_t>(256, length - s.size());
    s += ' ';
    s += std::string(take - 1, 'x');
  }
  return s;
}

TEST_F(Undump, LineLengthLimit) {
  std::string with_cr = conversion_line_of(4094);
  with_cr.insert(10, "\r");  // dropped before the bytes are counted
  const std::string nul_4094 = "a = x" + std::string(4089, '\0');
  const struct {
    std::string line;
    std::string end;  // its line end; none for a last line
    bool too_long;
    std::size_t candidates;
  } cases[] = {
      {conversion_line_of(4094), "\n", false, 16},
      {conversion_line_of(4095), "\n", true, 0},
      {conversion_line_of(4094), "\r\n", false, 16},
      {with_cr, "\r\n", false, 16},
      {conversion_line_of(4094), "", false, 16},
      {conversion_line_of(4095), "", true, 0},
      {conversion_line_of(10000), "\n", true, 0},
      {std::string(4095, ' '), "\n", true, 0},  // blanks alone, still too long
      {nul_4094, "\n", false, 1},              // NULs count as bytes read
      {nul_4094 + std::string(1, '\0'), "\n", true, 0},
  };
  for (const auto& c : cases) {
    // The next line keeps its own number: 2 (or none after a last line).
    const bool last = c.end.empty();
    Outcome r = run_text(c.line + c.end + (last ? "" : "ka\n"));
    std::string label = "length " + std::to_string(c.line.size()) + " end " + as_hex(c.end);
    EXPECT_EQ(0, r.status) << label;
    std::string expected = c.too_long ? line_error(1, LINE_TOO_LONG) : "";
    if (!last) expected += line_error(2, NO_EQUALS);
    EXPECT_EQ(as_hex(expected), as_hex(r.printed)) << label;
    DecodedTable t = decode_table(r.table);
    ASSERT_EQ("", t.error) << label;
    if (c.too_long) {
      EXPECT_TRUE(t.entries.empty()) << label;
    } else {
      ASSERT_EQ(1u, t.entries.size()) << label;
      EXPECT_EQ(c.candidates, t.entries[0].candidates.size()) << label;
    }
  }
}

TEST_F(Undump, CrLfReadsAsLf) {
  const std::string text =
      "; comment\n\n[Attribute]\nk = T\n\\; = B\nq = x\n\n[Conversion]\nka /K = \x82\xa9 \x83\x4a\n"
      "ka = again\nsa =\nbroken\n";
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Outcome lf = run_text(text, OPT_VERBOSE);
  Outcome cr = run_text(crlf, OPT_VERBOSE);
  EXPECT_EQ(as_hex(lf.printed), as_hex(cr.printed));
  EXPECT_EQ(as_hex(lf.table), as_hex(cr.table));
  // And the lines were read as meant: three errors with their numbers.
  EXPECT_EQ(as_hex(line_error(6, BAD_ATTRIBUTE) + line_error(10, REDEFINED) +
                   line_error(12, NO_EQUALS) + summary(txt, false, 2, 28, 388 + 19 + 11) +
                   created(bnt)),
            as_hex(lf.printed));
}

TEST_F(Undump, CarriageReturnInsideALineVanishes) {
  Outcome r = run_text("a = x\ry\r\r z\rw\n\r\rb\r = \rv");
  DecodedTable t = decode_table(r.table);
  ASSERT_EQ(2u, t.entries.size());
  EXPECT_EQ(std::vector<std::string>({"xy", "zw"}), t.entries[0].candidates);
  EXPECT_EQ("b", t.entries[1].roma);
  EXPECT_EQ(std::vector<std::string>({"v"}), t.entries[1].candidates);
  EXPECT_EQ("", r.printed);
}

TEST_F(Undump, CtrlZEndsTheText) {
  const struct {
    std::string text;
    std::string same_as;
  } cases[] = {
      {"a = xy\x1az\nb = w\n", "a = xy"},
      {"a = x\n\x1a" "b = w\n", "a = x\n"},
      {"\x1a" "a = x\n", ""},
      {"a = x\n\x1a\nka\n", "a = x\n"},  // the bad line after it is never read
      {"[Attribute]\x1a\n", "[Attribute]"},
  };
  for (const auto& c : cases) {
    Outcome r = run_text(c.text, OPT_VERBOSE);
    Outcome expected = run_text(c.same_as, OPT_VERBOSE);
    EXPECT_EQ(as_hex(expected.printed), as_hex(r.printed)) << as_hex(c.text);
    EXPECT_EQ(as_hex(expected.table), as_hex(r.table)) << as_hex(c.text);
  }
}

TEST_F(Undump, SectionHeaders) {
  const struct {
    const char* text;
    std::string printed;
    std::vector<std::pair<int, int>> attrs;  // byte, attribute afterwards
    std::vector<std::string> romas;
  } cases[] = {
      // Not headers: read as lines of the section in force.
      {"[Attribute] \n", line_error(1, NO_EQUALS), {{'k', 0x01}}, {}},
      {"[Attribute];x\n", line_error(1, NO_EQUALS), {{'k', 0x01}}, {}},
      {"[attribute]\n", line_error(1, NO_EQUALS), {{'k', 0x01}}, {}},
      {"[Attribute]x = y\n", "", {{'k', 0x01}}, {"[Attribute]x"}},
      {"[Attribute]\n[Attribute] ;c\n", line_error(2, NO_EQUALS), {{'k', 0}}, {}},
      {"[Attribute]\n[Conversion] \n", line_error(2, NO_EQUALS), {{'k', 0}}, {}},
      // Headers after blanks; the first [Attribute] clears the defaults.
      {" \t[Attribute]\nq = B\n", "", {{'q', 0x08}, {'k', 0}}, {}},
      // Lines before any header are conversion lines.
      {"a = x\n[Attribute]\nb = N\n", "", {{'b', 0x02}, {'k', 0}}, {"a"}},
      // Two attribute sections add up; the second does not clear the first.
      {"[Attribute]\na = B\n[Conversion]\nx = y\n[Attribute]\nb = M\na = T\n",
       line_error(7, REDEFINED),
       {{'a', 0x08}, {'b', 0x04}, {'k', 0}},
       {"x"}},
      {"[Conversion]\n[Attribute]\nk = N\n[Attribute]\n[Conversion]\nk = x\n", "",
       {{'k', 0x02}, {'m', 0}},
       {"k"}},
  };
  for (const auto& c : cases) {
    Outcome r = run_text(c.text);
    EXPECT_EQ(0, r.status) << c.text;
    EXPECT_EQ(as_hex(c.printed), as_hex(r.printed)) << c.text;
    DecodedTable t = decode_table(r.table);
    ASSERT_EQ("", t.error) << c.text;
    for (const auto& a : c.attrs) EXPECT_EQ(a.second, t.char_attr[a.first]) << c.text << a.first;
    EXPECT_EQ(c.romas, romas(t)) << c.text;
  }
}

TEST_F(Undump, BuiltinRomaStringsAreTakenWithoutX) {
  const std::string line = "\xb6\xde = x\n";  // ｶﾞ, a built-in roma string
  Outcome without = run_text(line, 0);
  EXPECT_EQ(as_hex(line_error(1, REDEFINED)), as_hex(without.printed));
  EXPECT_EQ(26u, decode_table(without.table).entries.size());
  Outcome with = run_text(line, OPT_HIDDEN);
  EXPECT_EQ("", with.printed);
  ASSERT_EQ(1u, decode_table(with.table).entries.size());
}

TEST_F(Undump, NulEndsWhatTheParsersSee) {
  Outcome r = run_text(std::string("a = x\0y z\n\0ka\nb = w\0\0\nka\n", 25));
  EXPECT_EQ(as_hex(line_error(4, NO_EQUALS)), as_hex(r.printed));
  DecodedTable t = decode_table(r.table);
  ASSERT_EQ(2u, t.entries.size());
  EXPECT_EQ(std::vector<std::string>({"x"}), t.entries[0].candidates);
  EXPECT_EQ(std::vector<std::string>({"w"}), t.entries[1].candidates);
}

TEST_F(Undump, LineNumbersPastSixteenBits) {
  for (long line : {32767L, 32768L, 40000L, 65536L, 70000L}) {
    Outcome r = run_text(std::string(static_cast<std::size_t>(line - 1), '\n') + "ka\n");
    EXPECT_EQ(as_hex(line_error(line, NO_EQUALS)), as_hex(r.printed)) << line;
  }
}

TEST_F(Undump, TextThatCannotBeReadTouchesNoOutput) {
  const std::string sub = dir.path("sub");
  std::filesystem::create_directory(sub);
  for (const std::string& name : {dir.path("missing.txt"), sub}) {
    // An existing table stays as it was.
    write_file(bnt, "old table");
    Outcome r = run(OPT_VERBOSE, name, bnt);
    EXPECT_EQ(1, r.status) << name;
    EXPECT_EQ(as_hex(ERR + name + CANNOT_OPEN + "\r\n"), as_hex(r.printed)) << name;
    EXPECT_EQ("old table", r.table) << name;
    // And none is created.
    std::filesystem::remove(bnt);
    r = run(0, name, bnt);
    EXPECT_EQ(1, r.status) << name;
    EXPECT_FALSE(std::filesystem::exists(bnt)) << name;
    EXPECT_EQ(std::vector<std::string>({"sub"}), dir.names()) << name;
  }
}

TEST_F(Undump, NoOutputFileCanBeCreated) {
  const std::string sub = dir.path("sub");
  std::filesystem::create_directory(sub);
  write_file(txt, "a = x\n");
  for (const std::string& name : {dir.path("no/such/out.bnt"), sub, sub + "/"}) {
    Outcome r = run(OPT_HIDDEN, txt, name);
    EXPECT_EQ(1, r.status) << name;
    EXPECT_EQ(as_hex(ERR + name + CANNOT_CREATE + "\r\n"), as_hex(r.printed)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_TRUE(std::filesystem::is_empty(sub));
    EXPECT_EQ(std::vector<std::string>({"in.txt", "sub"}), dir.names()) << name;
  }
}

TEST_F(Undump, SymbolicLinkSurvivesAndItsTargetIsReplaced) {
  write_file(txt, "a = x\n");
  Outcome expected = run(OPT_HIDDEN, txt, bnt);
  std::filesystem::remove(bnt);
  std::filesystem::create_directory(dir.path("sub"));
  const struct {
    const char* link_to;  // as stored in the link, and the file it names
    bool target_exists;
    std::vector<std::string> names;  // of the directory afterwards
  } cases[] = {
      {"real.bnt", true, {"in.txt", "link.bnt", "real.bnt", "sub"}},
      {"real.bnt", false, {"in.txt", "link.bnt", "real.bnt", "sub"}},  // a dangling link
      {"sub/real.bnt", true, {"in.txt", "link.bnt", "sub"}},
  };
  for (const auto& c : cases) {
    const std::string link = dir.path("link.bnt");
    const std::string target = dir.path(c.link_to);
    std::filesystem::remove(link);
    std::filesystem::remove(dir.path("real.bnt"));
    std::filesystem::remove(dir.path("sub/real.bnt"));
    if (c.target_exists) write_file(target, "old table");
    std::filesystem::create_symlink(c.link_to, link);
    Outcome r = run(OPT_HIDDEN, txt, link);
    EXPECT_EQ(0, r.status) << c.link_to;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.link_to;
    EXPECT_EQ(c.link_to, std::filesystem::read_symlink(link).string());
    EXPECT_EQ(as_hex(expected.table), as_hex(read_file(target))) << c.link_to;
    EXPECT_EQ(c.names, dir.names()) << c.link_to;
    // No temporary file beside the target either.
    std::size_t in_sub = std::distance(std::filesystem::directory_iterator(dir.path("sub")),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(c.names.size() == 3 ? 1u : 0u, in_sub) << c.link_to;
  }
}

// A write that falls short: the temporary file goes, an existing table stays.
TEST_F(Undump, FailedWriteKeepsTheOldTable) {
  write_file(txt, "a = x\n");
  for (bool existing : {true, false}) {
    std::filesystem::remove(bnt);
    if (existing) write_file(bnt, "old table");
    Outcome r;
    {
      undump_test::FileSizeLimit cap(805);  // the header fits, the table does not
      r = run(OPT_HIDDEN | OPT_VERBOSE, txt, bnt);
    }
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(as_hex(summary(txt, true, 42, 1, 2 + 13) + ERR + bnt + WRITE_FAILED + "\r\n"),
              as_hex(r.printed));
    if (existing) {
      EXPECT_EQ("old table", read_file(bnt));
      EXPECT_EQ(std::vector<std::string>({"in.txt", "out.bnt"}), dir.names());
    } else {
      EXPECT_EQ(std::vector<std::string>({"in.txt"}), dir.names());
    }
  }
}

TEST_F(Undump, DeviceIsWrittenInPlaceAndKept) {
  struct stat st;
  if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  write_file(txt, "a = x\n");
  Outcome full = run(OPT_HIDDEN, txt, "/dev/full");
  EXPECT_EQ(1, full.status);
  EXPECT_EQ(as_hex(ERR + "/dev/full" + WRITE_FAILED + "\r\n"), as_hex(full.printed));
  ASSERT_EQ(0, ::stat("/dev/full", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  Outcome null = run(OPT_HIDDEN, txt, "/dev/null");
  EXPECT_EQ(0, null.status);
  EXPECT_EQ("", null.printed);
  ASSERT_EQ(0, ::stat("/dev/null", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(Undump, FifoIsWrittenInPlaceAndKept) {
  const std::string fifo = dir.path("pipe.bnt");
  if (::mkfifo(fifo.c_str(), 0600) != 0) GTEST_SKIP() << "no FIFO";
  write_file(txt, "");
  std::string received;
  std::thread reader([&] {
    std::FILE* f = std::fopen(fifo.c_str(), "rb");
    if (f == nullptr) return;
    char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) received.append(block, n);
    std::fclose(f);
  });
  reset_program_state();
  run_options = MODE_UNDUMP | OPT_HIDDEN;
  int status;
  {
    CapturedOutput output;
    status = undump_table(txt.c_str(), fifo.c_str());
  }
  // Should the FIFO have been replaced, the reader would wait for a writer
  // for ever: open and close it once as a writer so that the test ends.
  int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (unblock >= 0) ::close(unblock);
  reader.join();
  EXPECT_EQ(0, status);
  EXPECT_EQ(802u, received.size());
  EXPECT_EQ("", decode_table(received).error);
  struct stat st;
  ASSERT_EQ(0, ::lstat(fifo.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(std::vector<std::string>({"in.txt", "pipe.bnt"}), dir.names());
}

TEST_F(Undump, ModeOfTheTableFile) {
  write_file(txt, "");
  const struct {
    mode_t umask;
    int existing;  // the mode of an existing table, or -1
    mode_t mode;
  } cases[] = {
      {022, -1, 0644}, {077, -1, 0600}, {0, -1, 0644},
      {022, 0600, 0600}, {077, 0664, 0664}, {022, 0755, 0755},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(bnt);
    if (c.existing >= 0) {
      write_file(bnt, "old table");
      ::chmod(bnt.c_str(), static_cast<mode_t>(c.existing));
    }
    Outcome r;
    {
      undump_test::Umask mask(c.umask);
      r = run(OPT_HIDDEN, txt, bnt);
    }
    EXPECT_EQ(0, r.status);
    struct stat st;
    ASSERT_EQ(0, ::stat(bnt.c_str(), &st));
    EXPECT_EQ(c.mode, st.st_mode & 07777) << std::oct << "umask " << c.umask << " existing "
                                          << c.existing;
    EXPECT_EQ(802u, r.table.size());
  }
}

TEST_F(Undump, SuccessLeavesNoTemporaryFile) {
  write_file(bnt, "old table");
  Outcome r = run_text("a = x\n");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(std::vector<std::string>({"in.txt", "out.bnt"}), dir.names());
  EXPECT_EQ(std::vector<std::string>({"a"}), romas(decode_table(r.table)));
}

}  // namespace
