// hostile_test.cpp - the rkconv program against failing disks and hostile
// input, run as a real process: file-size limits, /dev/full, missing
// directories, NUL bytes, endless lines, binary files where text belongs and
// text where a table belongs, the largest records and a very large table.
// An old table file must survive every failed write byte for byte, and no
// temporary file may stay behind. The child keeps the default signal
// dispositions: a file-size limit that the program itself did not turn into
// a failed write ends it with SIGXFSZ, and the test sees the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "expected_text.h"
#include "files.h"
#include "hex.h"
#include "messages.h"
#include "table_bytes.h"

#ifndef RKCONV_BINARY
#error "RKCONV_BINARY must name the rkconv executable"
#endif

// Address space limits and peak memory mean nothing under AddressSanitizer,
// which reserves terabytes of shadow memory up front.
#if defined(__SANITIZE_ADDRESS__)
#define RKCONV_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RKCONV_UNDER_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

const std::string HIRAGANA_A = "\x82\xa0";  // あ

std::string line_error(long line, const char* message) {
  return as_printed(TXT_ERR_LINE, line, message);
}

// Runs rkconv in dir as a user would: default signal dispositions, the
// limits asked for. Standard output and error go through pipes, which a
// file-size limit does not touch.
ChildResult run_rkconv(const TempDir& dir, const std::vector<std::string>& args,
                       ChildSetup setup = {}) {
  setup.directory = dir.dir();
  ChildResult r = run_child(RKCONV_BINARY, args, setup);
  EXPECT_TRUE(r.started) << "cannot run " << RKCONV_BINARY;
  return r;
}

// The names in dir, its hidden ones included.
std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A text table whose binary table passes 1,000 bytes: without -x the
// built-in entries alone fill more than 386.
std::string small_text() {
  return "[Conversion]\r\na = " + HIRAGANA_A + "\r\nka = " + "\x82\xa9" + "\r\n";
}

// What stands in the way of every table write below: an old table that
// must come through unchanged.
const std::string OLD_TABLE = "old table bytes, not to be touched\n";

// ---------------------------------------------------------------------------
// Failed table writes

TEST(FailedTableWrite, OldTableSurvivesAndNoTemporaryFileStays) {
  const struct {
    const char* name;
    rlim_t limit;      // RLIMIT_FSIZE of the child
    bool old_table;    // out.bnt exists beforehand
  } cases[] = {
      {"header cut short", 100, true},
      {"table cut short", 1000, true},
      {"header cut short, new file", 100, false},
      {"table cut short, new file", 1000, false},
      {"nothing may be written", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path("in.txt"), small_text());
    if (c.old_table) write_file(dir.path("out.bnt"), OLD_TABLE);
    std::set<std::string> before = listing(dir.path(""));

    ChildSetup setup;
    setup.file_size_limit = c.limit;
    ChildResult r = run_rkconv(dir, {"-u", "in.txt", "out.bnt"}, setup);

    // Ended by no signal: the program turns the limit into a failed write.
    EXPECT_EQ(0, r.signal);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(as_hex(as_printed(TXT_ERR_WRITE, "out.bnt")), as_hex(r.out));
    EXPECT_EQ(before, listing(dir.path("")));
    if (c.old_table) {
      EXPECT_EQ(OLD_TABLE, read_file(dir.path("out.bnt")));
    }
  }
}

TEST(FailedTableWrite, TableFitsExactlyUnderTheLimit) {
  // The limit is a byte count, not a guess: a limit equal to the table's size
  // lets it through, one byte less does not.
  TempDir dir;
  write_file(dir.path("in.txt"), small_text());
  ASSERT_EQ(0, run_rkconv(dir, {"-u", "in.txt", "full.bnt"}).status);
  auto size = static_cast<rlim_t>(fs::file_size(dir.path("full.bnt")));
  std::string full = read_file(dir.path("full.bnt"));

  write_file(dir.path("out.bnt"), OLD_TABLE);
  ChildSetup setup;
  setup.file_size_limit = size - 1;
  EXPECT_EQ(1, run_rkconv(dir, {"-u", "in.txt", "out.bnt"}, setup).status);
  EXPECT_EQ(OLD_TABLE, read_file(dir.path("out.bnt")));
  setup.file_size_limit = size;
  EXPECT_EQ(0, run_rkconv(dir, {"-u", "in.txt", "out.bnt"}, setup).status);
  EXPECT_EQ(full, read_file(dir.path("out.bnt")));
  EXPECT_EQ((std::set<std::string>{"full.bnt", "in.txt", "out.bnt"}), listing(dir.path("")));
}

TEST(FailedTableWrite, DeviceWithoutRoomIsWrittenInPlaceAndKept) {
  struct stat st;
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  write_file(dir.path("in.txt"), small_text());
  ChildResult r = run_rkconv(dir, {"-u", "in.txt", "/dev/full"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(as_hex(as_printed(TXT_ERR_WRITE, "/dev/full")), as_hex(r.out));
  ASSERT_EQ(0, stat("/dev/full", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full was replaced";
}

TEST(TableWrite, DevicesAndFifosAreWrittenInPlace) {
  TempDir dir;
  write_file(dir.path("in.txt"), small_text());
  ASSERT_EQ(0, run_rkconv(dir, {"-u", "in.txt", "plain.bnt"}).status);
  const std::string table = read_file(dir.path("plain.bnt"));

  // A FIFO gets the very bytes a regular file gets, and stays a FIFO.
  ASSERT_EQ(0, mkfifo(dir.path("pipe.bnt").c_str(), 0644));
  std::string received;
  std::thread reader([&] {
    std::ifstream fifo(dir.path("pipe.bnt"), std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(fifo), std::istreambuf_iterator<char>());
  });
  ChildResult r = run_rkconv(dir, {"-u", "in.txt", "pipe.bnt"});
  // Should the child never have opened the FIFO, this open releases the
  // reader, which then sees an empty stream instead of waiting for ever.
  int writer = open(dir.path("pipe.bnt").c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) close(writer);
  reader.join();
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out) << as_hex(r.out);
  EXPECT_TRUE(received == table) << "the FIFO got " << received.size() << " bytes";
  struct stat st;
  ASSERT_EQ(0, lstat(dir.path("pipe.bnt").c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ((std::set<std::string>{"in.txt", "pipe.bnt", "plain.bnt"}), listing(dir.path("")));

  // /dev/null takes the table and stays the device it was.
  if (stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode)) {
    EXPECT_EQ(0, run_rkconv(dir, {"-u", "in.txt", "/dev/null"}).status);
    ASSERT_EQ(0, stat("/dev/null", &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null was replaced";
  }
}

TEST(FailedTableWrite, NoPlaceToCreateTheTable) {
  const struct {
    const char* name;
    const char* bntfile;
  } cases[] = {
      {"missing directory", "missing/out.bnt"},
      {"missing directories", "missing/deeper/out.bnt"},
      {"a directory as the table", "sub"},
      {"under a regular file", "in.txt/out.bnt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path("in.txt"), small_text());
    fs::create_directory(dir.path("sub"));
    write_file(dir.path("sub/keep"), OLD_TABLE);
    std::set<std::string> before = listing(dir.path(""));
    ChildResult r = run_rkconv(dir, {"-u", "in.txt", c.bntfile});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(as_hex(as_printed(TXT_ERR_CREATE, c.bntfile)), as_hex(r.out));
    EXPECT_EQ(before, listing(dir.path("")));
    EXPECT_EQ(std::set<std::string>{"keep"}, listing(dir.path("sub")));
    EXPECT_EQ(small_text(), read_file(dir.path("in.txt")));
  }
}

// ---------------------------------------------------------------------------
// Standard output that takes nothing

TEST(LostStandardOutput, EndsWithStatusOneAndSaysSoOnStderr) {
  struct stat st;
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  write_file(dir.path("in.txt"), small_text());
  ASSERT_EQ(0, run_rkconv(dir, {"-u", "in.txt", "small.bnt"}).status);
  // A table whose dump passes the output layer's 64 KiB block many times over,
  // so that writes fail in the middle of the run and not only at its end.
  std::string big = "[Conversion]\n";
  for (int i = 0; i < 2000; ++i) big += "k" + std::to_string(i) + " = " + std::string(10, 'x') + "\n";
  write_file(dir.path("big.txt"), big);
  ASSERT_EQ(0, run_rkconv(dir, {"-ux", "big.txt", "big.bnt"}).status);

  const std::vector<std::string> cases[] = {
      {"-d", "small.bnt"}, {"-dx", "small.bnt"}, {"-dx", "big.bnt"}, {"-uv", "in.txt", "o.bnt"}};
  // The message is for the person at the terminal: UTF-8 when the locale's
  // character set is, Shift-JIS otherwise. No CR LF on standard error.
  const struct {
    std::vector<std::string> environment;
    const char* message;
  } locales[] = {{{"LANG=C"}, TXT_STDERR_LOST_OUTPUT},
                 {{"LANG=ja_JP.SJIS"}, TXT_STDERR_LOST_OUTPUT},
                 {{"LANG=ja_JP.UTF-8"}, TXT_STDERR_LOST_OUTPUT_UTF8},
                 {{"LANG=C", "LC_ALL=C.utf8"}, TXT_STDERR_LOST_OUTPUT_UTF8},
                 {{"LANG=en_US.UTF-8", "LC_CTYPE=ja_JP.eucJP"}, TXT_STDERR_LOST_OUTPUT}};
  for (const auto& locale : locales) {
    for (const auto& args : cases) {
      SCOPED_TRACE(args[0] + " " + args[1] + " with " + locale.environment.back());
      ChildSetup setup;
      setup.stdout_path = "/dev/full";
      setup.environment = locale.environment;
      ChildResult r = run_rkconv(dir, args, setup);
      EXPECT_EQ(1, r.status);
      EXPECT_EQ(as_hex(locale.message), as_hex(r.err));
    }
  }
}

// ---------------------------------------------------------------------------
// Hostile text tables

// The [Conversion] lines of a -dx dump, without their CR LF.
std::vector<std::string> conversion_lines(const std::string& dump) {
  std::vector<std::string> lines;
  std::size_t at = dump.find("[Conversion]\r\n");
  if (at == std::string::npos) return lines;
  at += 14;
  while (at < dump.size()) {
    std::size_t end = dump.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(dump.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(HostileText, ReadsWhatItCanAndReportsTheRest) {
  const std::string ten_mb(10 * 1024 * 1024, 'x');
  const struct {
    const char* name;
    std::string text;
    std::string messages;              // what undump prints
    std::vector<std::string> entries;  // the table's entries, dumped with -dx
  } cases[] = {
      {"a NUL cuts what the line holds",
       std::string("a = x\0garbage\nb\0 = y\nc = z\n", 27),
       line_error(2, TXT_MSG_NO_EQUALS),
       {"a = x", "c = z"}},
      {"a 10 MB line is one error, and the next line still counts",
       "a = " + ten_mb + "\nb = y\n",
       line_error(1, TXT_MSG_LINE_TOO_LONG),
       {"b = y"}},
      {"a 10 MB line without a line feed",
       "b = y\n" + ten_mb,
       line_error(2, TXT_MSG_LINE_TOO_LONG),
       {"b = y"}},
      {"only Ctrl-Z", std::string(100, '\x1a'), "", {}},
      {"Ctrl-Z ends the text", "a = x\n\x1a" "b = y\n", "", {"a = x"}},
      {"carriage returns anywhere vanish", "a\r = \rx\r\r\n", "", {"a = x"}},
      {"only line feeds", std::string(100000, '\n'), "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path("in.txt"), c.text);
    ChildResult r = run_rkconv(dir, {"-ux", "in.txt", "out.bnt"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(as_hex(c.messages), as_hex(r.out));
    ChildResult d = run_rkconv(dir, {"-dx", "out.bnt"});
    EXPECT_EQ(0, d.status);
    EXPECT_EQ(c.entries, conversion_lines(d.out));
  }
}

// Every line undump printed is a numbered line error: the head of
// TXT_ERR_LINE, digits, then what stands between the number and the message.
void expect_only_line_errors(const std::string& out) {
  const std::string format = TXT_ERR_LINE;
  const std::size_t number_at = format.find("%ld");
  const std::string head = format.substr(0, number_at);
  const std::string word = format.substr(number_at + 3, format.find("%s") - number_at - 3);
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find("\r\n", at);
    ASSERT_NE(std::string::npos, end) << "unterminated output line at " << at;
    std::string line = out.substr(at, end - at);
    ASSERT_EQ(0u, line.rfind(head, 0)) << as_hex(line);
    std::size_t digits = head.size();
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    EXPECT_GT(digits, head.size()) << as_hex(line);
    EXPECT_EQ(as_hex(word), as_hex(line.substr(digits, word.size()))) << as_hex(line);
    at = end + 2;
  }
}

TEST(HostileText, BinaryFilesAsTextTables) {
  TempDir dir;
  write_file(dir.path("in.txt"), small_text());
  ASSERT_EQ(0, run_rkconv(dir, {"-u", "in.txt", "table.bnt"}).status);
  // Bytes of every value from a fixed linear congruential sequence.
  std::string noise;
  std::uint32_t x = 12345;
  for (int i = 0; i < 256 * 1024; ++i) {
    x = x * 1103515245u + 12345u;
    noise += static_cast<char>(x >> 24);
  }
  write_file(dir.path("noise.bin"), noise);
  if (fs::exists(RKCONV_BINARY)) fs::copy_file(RKCONV_BINARY, dir.path("program.bin"));

  for (const char* input : {"table.bnt", "noise.bin", "program.bin"}) {
    if (!fs::exists(dir.path(input))) continue;
    SCOPED_TRACE(input);
    ChildResult r = run_rkconv(dir, {"-ux", input, "out.bnt"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(0, r.signal);
    // Each of these holds lines that cannot be entries.
    EXPECT_FALSE(r.out.empty());
    expect_only_line_errors(r.out);
    // Whatever was accepted makes a table that dumps cleanly.
    EXPECT_EQ(0, run_rkconv(dir, {"-dx", "out.bnt"}).status);
  }
}

TEST(HostileText, TextFilesAsBinaryTables) {
  std::string long_text = small_text();
  while (long_text.size() < 2000) long_text += "; " + std::string(70, '-') + "\r\n";
  const struct {
    const char* name;
    std::string bytes;
    std::string out;
  } cases[] = {
      {"a text of 800 bytes or more", long_text, as_printed(TXT_ERR_VERSION)},
      {"a text shorter than the header", small_text(), as_printed(TXT_ERR_CORRUPT)},
      {"an empty file", "", as_printed(TXT_ERR_CORRUPT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path("in.txt"), c.bytes);
    for (const char* option : {"-d", "-dx"}) {
      ChildResult r = run_rkconv(dir, {option, "in.txt"});
      EXPECT_EQ(1, r.status);
      EXPECT_EQ(as_hex(c.out), as_hex(r.out));
    }
  }
}

// ---------------------------------------------------------------------------
// Binary tables at the edge of the format, laid out here by hand

// The 800-byte header: magic, the four fixed words, offset 800, a table
// size (which dump does not need) and no character attributes.
std::string header(std::size_t table_size) {
  return table_header_bytes(800, "", "KOV_RK  05000000", "",
                            static_cast<std::uint16_t>(table_size & 0xFFFF));
}

// One record of exactly entry_length bytes: the roma string, attribute 0,
// the candidates, then slack bytes up to the length.
std::string record(const std::string& roma, const std::vector<std::string>& candidates,
                   std::size_t entry_length) {
  std::size_t natural = 7 + roma.size();
  for (const std::string& c : candidates) natural += c.size() + 2;
  EXPECT_LE(natural, entry_length);
  return entry_bytes(roma, 0, candidates, entry_length - natural);
}

TEST(EdgeTables, RecordsOfTheLargestLengthDumpWhole) {
  // 254 candidates of 255 bytes: 6 + 254 * 257 = 65284 of the 65533 bytes
  // after the length word, the rest slack.
  std::vector<std::string> many(254, std::string(255, 'm'));
  std::string long_roma(255, 'r');
  std::string table = group_bytes(0);  // the leading empty group
  table += group_bytes(3);
  table += record("a", many, 65535);
  table += record("b", {std::string(255, 'b')}, 65535);
  table += record(long_roma, {}, 65535);
  table += group_bytes(1);
  table += record("c", {"c"}, 65535);
  TempDir dir;
  write_file(dir.path("big.bnt"), header(0) + table);

  std::string first = "a =";
  for (const std::string& c : many) first += " " + c;
  std::vector<std::string> expected = {first, "b = " + std::string(255, 'b'), long_roma + " =",
                                       "c = c"};
  for (const char* option : {"-d", "-dx"}) {
    ChildResult r = run_rkconv(dir, {option, "big.bnt"});
    EXPECT_EQ(0, r.status) << option;
    EXPECT_EQ(expected, conversion_lines(r.out)) << option;
  }
}

TEST(EdgeTables, HundredMegabyteTableIsStreamed) {
#if defined(RKCONV_UNDER_ASAN)
  GTEST_SKIP() << "peak memory is not the program's own under AddressSanitizer";
#else
  // Groups of 64 records of 1,000 bytes each (3 candidates of 255 bytes and
  // slack): 1,600 groups, about 100 MB.
  constexpr int GROUPS = 1600;
  constexpr int PER_GROUP = 64;
  std::string kana(255, 'k');
  std::string group = group_bytes(PER_GROUP);
  for (int i = 0; i < PER_GROUP; ++i) group += record("g" + std::to_string(i), {kana, kana, kana}, 1000);

  TempDir dir;
  {
    std::ofstream f(dir.path("huge.bnt"), std::ios::binary);
    f << header(0) << group_bytes(0);
    for (int g = 0; g < GROUPS; ++g) f << group;
    ASSERT_TRUE(f.good());
  }
  ASSERT_GT(fs::file_size(dir.path("huge.bnt")), 100'000'000u);

  // The dump is counted as it comes through the pipe, never kept whole;
  // the child's peak resident size comes from its end.
  std::string expected_tail = " = " + kana + " " + kana + " " + kana + "\r\n";
  long entry_lines = 0;
  bool lines_right = true;
  std::string pending;
  ChildSetup setup;
  setup.stdout_sink = [&](const char* bytes, std::size_t size) {
    pending.append(bytes, size);
    std::size_t start = 0, end;
    while ((end = pending.find('\n', start)) != std::string::npos) {
      std::string line = pending.substr(start, end + 1 - start);
      if (line.size() > expected_tail.size() && line[0] == 'g') {
        ++entry_lines;
        lines_right = lines_right && line.compare(line.size() - expected_tail.size(),
                                                  expected_tail.size(), expected_tail) == 0;
      }
      start = end + 1;
    }
    pending.erase(0, start);
  };
  ChildResult r = run_rkconv(dir, {"-dx", "huge.bnt"}, setup);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(static_cast<long>(GROUPS) * PER_GROUP, entry_lines);
  EXPECT_TRUE(lines_right);
  EXPECT_TRUE(pending.empty());
  EXPECT_LT(r.peak_rss_kib, 32L * 1024) << "peak resident KiB";
#endif
}

}  // namespace
