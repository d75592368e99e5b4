// undump_test.cpp - undump_table run in-process on files in a scratch
// directory: what it prints (the catalogue's texts, as printed) and the bytes
// of the table file it leaves, read back by the tests' own decoder.
#include "undump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "captured_output.h"
#include "command_line.h"
#include "expected_text.h"
#include "files.h"
#include "hex.h"
#include "messages.h"
#include "platform.h"
#include "process_state.h"
#include "table_bytes.h"

namespace {

// The options of a run besides the mode: -x and -v.
constexpr int X = 1;
constexpr int V = 2;

std::string line_error(long line, const char* message) {
  return as_printed(TXT_ERR_LINE, line, message);
}

// The -v summary after reading, without the line that ends a run.
std::string summary(const std::string& txt, bool no_header, int attrs, int convs, int size) {
  std::string s = as_printed(TXT_INF_READ_DONE, txt.c_str());
  if (no_header) s += as_printed(TXT_INF_NO_ATTRIBUTES);
  s += as_printed(TXT_INF_ATTR_COUNT, attrs);
  s += as_printed(TXT_INF_CONV_COUNT, convs, static_cast<unsigned>(size));
  return s;
}

std::string created(const std::string& bnt) { return as_printed(TXT_INF_CREATED, bnt.c_str()); }

struct Outcome {
  int status = -1;
  std::string printed;
  std::string table;  // the bytes of bntfile afterwards
};

class Undump : public ::testing::Test {
 protected:
  // Undumps txtfile into bntfile with the options given.
  Outcome run(int flags, const std::string& txtfile, const std::string& bntfile) {
    Options options;
    options.mode = MODE_UNDUMP;
    options.hidden = (flags & X) != 0;
    options.verbose = (flags & V) != 0;
    options.txtfile = txtfile.c_str();
    options.bntfile = bntfile.c_str();
    Outcome r;
    {
      CapturedOutput output;
      r.status = undump_table(options);
      r.printed = output.bytes();
    }
    r.table = read_file(bntfile);
    return r;
  }

  // Writes text as in.txt and undumps it into out.bnt.
  Outcome run_text(const std::string& text, int flags = X) {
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
    int flags;
    std::size_t file_size;
    int convs;
  } cases[] = {
      {0, 1188, 26},          // the 26 built-in entries, 388 bytes
      {X, 802, 0},   // the leading empty group alone
  };
  for (const auto& c : cases) {
    Outcome r = run_text("", c.flags | V);
    EXPECT_EQ(0, r.status);
    ASSERT_EQ(c.file_size, r.table.size());
    DecodedTable t = decode_table(r.table);
    ASSERT_EQ("", t.error);
    EXPECT_EQ(default_char_attr(), t.char_attr);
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
  Outcome empty = run_text("", X | V);
  Outcome r = run_text("; comment\n\n   \n\t; another\n \t \n;", X | V);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(as_hex(empty.printed), as_hex(r.printed));
  EXPECT_EQ(as_hex(empty.table), as_hex(r.table));
}

TEST_F(Undump, AttributeHeaderWithoutLinesClearsAllAttributes) {
  Outcome r = run_text("[Attribute]\n", X | V);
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
    Outcome r = run_text(text, X | V);
    EXPECT_EQ(0, r.status);
    const int size = c.fits ? 32767 : 32644;
    const int convs = c.fits ? 129 : 128;
    std::string expected = line_error(c.fits ? 130 : 129, TXT_MSG_TABLE_TOO_LARGE) +
                           as_printed(TXT_INF_IGNORED) + line_error(133, TXT_MSG_BAD_ATTRIBUTE) +
                           summary(txt, false, 0, convs, size) + created(bnt);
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
    std::string expected = c.too_long ? line_error(1, TXT_MSG_LINE_TOO_LONG) : "";
    if (!last) expected += line_error(2, TXT_MSG_NO_EQUALS);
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
  Outcome lf = run_text(text, V);
  Outcome cr = run_text(crlf, V);
  EXPECT_EQ(as_hex(lf.printed), as_hex(cr.printed));
  EXPECT_EQ(as_hex(lf.table), as_hex(cr.table));
  // And the lines were read as meant: three errors with their numbers.
  EXPECT_EQ(as_hex(line_error(6, TXT_MSG_BAD_ATTRIBUTE) + line_error(10, TXT_MSG_REDEFINED) +
                   line_error(12, TXT_MSG_NO_EQUALS) + summary(txt, false, 2, 28, 388 + 19 + 11) +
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
    Outcome r = run_text(c.text, V);
    Outcome expected = run_text(c.same_as, V);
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
      {"[Attribute] \n", line_error(1, TXT_MSG_NO_EQUALS), {{'k', 0x01}}, {}},
      {"[Attribute];x\n", line_error(1, TXT_MSG_NO_EQUALS), {{'k', 0x01}}, {}},
      {"[attribute]\n", line_error(1, TXT_MSG_NO_EQUALS), {{'k', 0x01}}, {}},
      {"[Attribute]x = y\n", "", {{'k', 0x01}}, {"[Attribute]x"}},
      {"[Attribute]\n[Attribute] ;c\n", line_error(2, TXT_MSG_NO_EQUALS), {{'k', 0}}, {}},
      {"[Attribute]\n[Conversion] \n", line_error(2, TXT_MSG_NO_EQUALS), {{'k', 0}}, {}},
      // Headers after blanks; the first [Attribute] clears the defaults.
      {" \t[Attribute]\nq = B\n", "", {{'q', 0x08}, {'k', 0}}, {}},
      // Lines before any header are conversion lines.
      {"a = x\n[Attribute]\nb = N\n", "", {{'b', 0x02}, {'k', 0}}, {"a"}},
      // Two attribute sections add up; the second does not clear the first.
      {"[Attribute]\na = B\n[Conversion]\nx = y\n[Attribute]\nb = M\na = T\n",
       line_error(7, TXT_MSG_REDEFINED),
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
  EXPECT_EQ(as_hex(line_error(1, TXT_MSG_REDEFINED)), as_hex(without.printed));
  EXPECT_EQ(26u, decode_table(without.table).entries.size());
  Outcome with = run_text(line, X);
  EXPECT_EQ("", with.printed);
  ASSERT_EQ(1u, decode_table(with.table).entries.size());
}

TEST_F(Undump, NulEndsWhatTheParsersSee) {
  Outcome r = run_text(std::string("a = x\0y z\n\0ka\nb = w\0\0\nka\n", 25));
  EXPECT_EQ(as_hex(line_error(4, TXT_MSG_NO_EQUALS)), as_hex(r.printed));
  DecodedTable t = decode_table(r.table);
  ASSERT_EQ(2u, t.entries.size());
  EXPECT_EQ(std::vector<std::string>({"x"}), t.entries[0].candidates);
  EXPECT_EQ(std::vector<std::string>({"w"}), t.entries[1].candidates);
}

TEST_F(Undump, LineNumbersPastSixteenBits) {
  for (long line : {32767L, 32768L, 40000L, 65536L, 70000L}) {
    Outcome r = run_text(std::string(static_cast<std::size_t>(line - 1), '\n') + "ka\n");
    EXPECT_EQ(as_hex(line_error(line, TXT_MSG_NO_EQUALS)), as_hex(r.printed)) << line;
  }
}

TEST_F(Undump, TextThatCannotBeReadTouchesNoOutput) {
  const std::string sub = dir.path("sub");
  std::filesystem::create_directory(sub);
  for (const std::string& name : {dir.path("missing.txt"), sub}) {
    // An existing table stays as it was.
    write_file(bnt, "old table");
    Outcome r = run(V, name, bnt);
    EXPECT_EQ(1, r.status) << name;
    EXPECT_EQ(as_hex(as_printed(TXT_ERR_OPEN, name.c_str())), as_hex(r.printed)) << name;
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
    Outcome r = run(X, txt, name);
    EXPECT_EQ(1, r.status) << name;
    EXPECT_EQ(as_hex(as_printed(TXT_ERR_CREATE, name.c_str())), as_hex(r.printed)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_TRUE(std::filesystem::is_empty(sub));
    EXPECT_EQ(std::vector<std::string>({"in.txt", "sub"}), dir.names()) << name;
  }
}

TEST_F(Undump, SymbolicLinkSurvivesAndItsTargetIsReplaced) {
  write_file(txt, "a = x\n");
  Outcome expected = run(X, txt, bnt);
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
    Outcome r = run(X, txt, link);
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
// The process ignores the signal of the file-size limit as main does.
TEST_F(Undump, FailedWriteKeepsTheOldTable) {
  ignore_file_size_signal();
  write_file(txt, "a = x\n");
  for (bool existing : {true, false}) {
    std::filesystem::remove(bnt);
    if (existing) write_file(bnt, "old table");
    Outcome r;
    {
      FileSizeLimit cap(805);  // the header fits, the table does not
      r = run(X | V, txt, bnt);
    }
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(as_hex(summary(txt, true, 42, 1, 2 + 13) + as_printed(TXT_ERR_WRITE, bnt.c_str())),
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
  Outcome full = run(X, txt, "/dev/full");
  EXPECT_EQ(1, full.status);
  EXPECT_EQ(as_hex(as_printed(TXT_ERR_WRITE, "/dev/full")), as_hex(full.printed));
  ASSERT_EQ(0, ::stat("/dev/full", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  Outcome null = run(X, txt, "/dev/null");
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
  Outcome r = run(X, txt, fifo);
  // Should the FIFO have been replaced, the reader would wait for a writer
  // for ever: open and close it once as a writer so that the test ends.
  int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (unblock >= 0) ::close(unblock);
  reader.join();
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.printed);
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
      Umask mask(c.umask);
      r = run(X, txt, bnt);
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
