// hostile_test.cpp - the rkconv program against failing disks and hostile
// input, run as a real process: file-size limits, /dev/full, missing
// directories, NUL bytes, endless lines, binary files where text belongs and
// text where a table belongs, the largest records and a very large table.
// An old table file must survive every failed write byte for byte, and no
// temporary file may stay behind.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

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

// Texts in Shift-JIS, converted by hand with iconv -f UTF-8 -t CP932.
const std::string ERR = "ERR: ";
const std::string WRITE_FAILED =  // への書き出しに失敗しました
    "\x82\xd6\x82\xcc\x8f\x91\x82\xab\x8f\x6f\x82\xb5\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc"
    "\x82\xb5\x82\xbd";
const std::string CANNOT_CREATE =  // が作成できません
    "\x82\xaa\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
const std::string BAD_VERSION =  // BNTファイルのバージョンが違います
    "BNT\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x82\xaa"
    "\x88\xe1\x82\xa2\x82\xdc\x82\xb7";
const std::string CORRUPT =  // BNTファイルが壊れています
    "BNT\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
const std::string LINE_WORD = "\x8d\x73: ";  // 行:
const std::string LINE_TOO_LONG =            // 行の長さが上限(4KB)を超えています
    "\x8d\x73\x82\xcc\x92\xb7\x82\xb3\x82\xaa\x8f\xe3\x8c\xc0(4KB)\x82\xf0\x92\xb4\x82\xa6\x82\xc4"
    "\x82\xa2\x82\xdc\x82\xb7";
const std::string NO_EQUALS =  // 区切り文字の = がありません
    "\x8b\xe6\x90\xd8\x82\xe8\x95\xb6\x8e\x9a\x82\xcc = \x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9"
    "\x82\xf1";
const std::string STDOUT_FAILED =  // rkconv: 標準出力への書き出しに失敗しました
    "rkconv: \x95\x57\x8f\x80\x8f\x6f\x97\xcd" + WRITE_FAILED + "\n";
const std::string HIRAGANA_A = "\x82\xa0";  // あ

std::string line_error(long line, const std::string& message) {
  return ERR + std::to_string(line) + LINE_WORD + message + "\r\n";
}

struct ChildResult {
  int status = -1;  // the exit status; -1 when the child did not exit
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

struct ChildSetup {
  rlim_t file_size_limit = RLIM_INFINITY;
  std::string stdout_path;  // empty: caught through a pipe and returned
};

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Reads both pipes to their end, whichever has data, so that neither child
// stream can fill up and stall the child.
void drain_pipes(int out_fd, int err_fd, std::string& out, std::string& err) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char block[1 << 16];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, block, sizeof block);
      if (n > 0) {
        sinks[i]->append(block, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// Runs rkconv with args in dir and waits for it. Standard output and error
// go through pipes, which a file-size limit does not touch.
ChildResult run_rkconv(const TempDir& dir, const std::vector<std::string>& args,
                       const ChildSetup& setup = {}) {
  std::string work = dir.path("");
  std::vector<std::string> copies(args);
  copies.insert(copies.begin(), "rkconv");
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  ChildResult result;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (setup.file_size_limit != RLIM_INFINITY) {
      // The write falls short with EFBIG instead of killing the process.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {setup.file_size_limit, setup.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    int out = out_pipe[1];
    if (!setup.stdout_path.empty()) out = open(setup.stdout_path.c_str(), O_WRONLY);
    if (out < 0 || dup2(out, 1) < 0 || dup2(err_pipe[1], 2) < 0 || chdir(work.c_str()) != 0)
      _exit(127);
    close(out_pipe[0]);
    close(err_pipe[0]);
    execv(RKCONV_BINARY, argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    ADD_FAILURE() << "fork failed";
    return result;
  }
  drain_pipes(out_pipe[0], err_pipe[0], result.out, result.err);
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) {
    ADD_FAILURE() << "cannot wait for " << RKCONV_BINARY;
    return result;
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  EXPECT_NE(127, result.status) << "cannot run " << RKCONV_BINARY;
  return result;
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

    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0, r.signal);
    EXPECT_EQ(ERR + "out.bnt" + WRITE_FAILED + "\r\n", r.out) << as_hex(r.out);
    EXPECT_EQ(before, listing(dir.path("")));
    if (c.old_table) {
      EXPECT_EQ(OLD_TABLE, read_all(dir.path("out.bnt")));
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
  std::string full = read_all(dir.path("full.bnt"));

  write_file(dir.path("out.bnt"), OLD_TABLE);
  ChildSetup setup;
  setup.file_size_limit = size - 1;
  EXPECT_EQ(1, run_rkconv(dir, {"-u", "in.txt", "out.bnt"}, setup).status);
  EXPECT_EQ(OLD_TABLE, read_all(dir.path("out.bnt")));
  setup.file_size_limit = size;
  EXPECT_EQ(0, run_rkconv(dir, {"-u", "in.txt", "out.bnt"}, setup).status);
  EXPECT_EQ(full, read_all(dir.path("out.bnt")));
  EXPECT_EQ((std::set<std::string>{"full.bnt", "in.txt", "out.bnt"}), listing(dir.path("")));
}

TEST(FailedTableWrite, DeviceWithoutRoomIsWrittenInPlaceAndKept) {
  struct stat st;
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  write_file(dir.path("in.txt"), small_text());
  ChildResult r = run_rkconv(dir, {"-u", "in.txt", "/dev/full"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(ERR + "/dev/full" + WRITE_FAILED + "\r\n", r.out) << as_hex(r.out);
  ASSERT_EQ(0, stat("/dev/full", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full was replaced";
}

TEST(TableWrite, DevicesAndFifosAreWrittenInPlace) {
  TempDir dir;
  write_file(dir.path("in.txt"), small_text());
  ASSERT_EQ(0, run_rkconv(dir, {"-u", "in.txt", "plain.bnt"}).status);
  const std::string table = read_all(dir.path("plain.bnt"));

  // A FIFO gets the very bytes a regular file gets, and stays a FIFO.
  ASSERT_EQ(0, mkfifo(dir.path("pipe.bnt").c_str(), 0644));
  std::string received;
  std::thread reader([&] { received = read_all(dir.path("pipe.bnt")); });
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
    EXPECT_EQ(ERR + c.bntfile + CANNOT_CREATE + "\r\n", r.out) << as_hex(r.out);
    EXPECT_EQ(before, listing(dir.path("")));
    EXPECT_EQ(std::set<std::string>{"keep"}, listing(dir.path("sub")));
    EXPECT_EQ(small_text(), read_all(dir.path("in.txt")));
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
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    ChildSetup setup;
    setup.stdout_path = "/dev/full";
    ChildResult r = run_rkconv(dir, args, setup);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(STDOUT_FAILED, r.err) << as_hex(r.err);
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
       line_error(2, NO_EQUALS),
       {"a = x", "c = z"}},
      {"a 10 MB line is one error, and the next line still counts",
       "a = " + ten_mb + "\nb = y\n",
       line_error(1, LINE_TOO_LONG),
       {"b = y"}},
      {"a 10 MB line without a line feed",
       "b = y\n" + ten_mb,
       line_error(2, LINE_TOO_LONG),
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
    EXPECT_EQ(c.messages, r.out) << as_hex(r.out);
    ChildResult d = run_rkconv(dir, {"-dx", "out.bnt"});
    EXPECT_EQ(0, d.status);
    EXPECT_EQ(c.entries, conversion_lines(d.out));
  }
}

// Every line undump printed is a numbered line error.
void expect_only_line_errors(const std::string& out) {
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find("\r\n", at);
    ASSERT_NE(std::string::npos, end) << "unterminated output line at " << at;
    std::string line = out.substr(at, end - at);
    ASSERT_EQ(0u, line.rfind(ERR, 0)) << as_hex(line);
    std::size_t digits = ERR.size();
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    EXPECT_GT(digits, ERR.size()) << as_hex(line);
    EXPECT_EQ(LINE_WORD, line.substr(digits, LINE_WORD.size())) << as_hex(line);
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
      {"a text of 800 bytes or more", long_text, ERR + BAD_VERSION + "\r\n"},
      {"a text shorter than the header", small_text(), ERR + CORRUPT + "\r\n"},
      {"an empty file", "", ERR + CORRUPT + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path("in.txt"), c.bytes);
    for (const char* option : {"-d", "-dx"}) {
      ChildResult r = run_rkconv(dir, {option, "in.txt"});
      EXPECT_EQ(1, r.status);
      EXPECT_EQ(c.out, r.out) << as_hex(r.out);
    }
  }
}

// ---------------------------------------------------------------------------
// Binary tables at the edge of the format, laid out here by hand

void put16(std::string& s, std::size_t value) {
  s += static_cast<char>(value & 0xFF);
  s += static_cast<char>((value >> 8) & 0xFF);
}

// The 800-byte header: magic, the four fixed words, offset 800, a table
// size (which dump does not need) and no character attributes.
std::string header(std::size_t table_size) {
  std::string h = "KOV_RK  05000000";
  for (std::size_t w : {0x0020, 0x0020, 0x0120, 0x0200}) put16(h, w);
  put16(h, 800);
  put16(h, table_size & 0xFFFF);
  h.resize(800, '\0');
  return h;
}

// One record of exactly entry_length bytes: the roma string, attribute 0,
// the candidates, then slack bytes up to the length.
std::string record(const std::string& roma, const std::vector<std::string>& candidates,
                   std::size_t entry_length) {
  std::string r;
  put16(r, entry_length);
  r += static_cast<char>(roma.size());
  r += roma;
  r += '\0';
  r += '\0';
  put16(r, candidates.size());
  for (const std::string& c : candidates) {
    r += static_cast<char>(c.size());
    r += c;
    r += '\0';
  }
  EXPECT_LE(r.size(), entry_length);
  r.resize(entry_length, '\x7f');
  return r;
}

TEST(EdgeTables, RecordsOfTheLargestLengthDumpWhole) {
  // 254 candidates of 255 bytes: 6 + 254 * 257 = 65284 of the 65533 bytes
  // after the length word, the rest slack.
  std::vector<std::string> many(254, std::string(255, 'm'));
  std::string long_roma(255, 'r');
  std::string table;
  put16(table, 0);  // the leading empty group
  put16(table, 3);
  table += record("a", many, 65535);
  table += record("b", {std::string(255, 'b')}, 65535);
  table += record(long_roma, {}, 65535);
  put16(table, 1);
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
  std::string group;
  put16(group, PER_GROUP);
  for (int i = 0; i < PER_GROUP; ++i) group += record("g" + std::to_string(i), {kana, kana, kana}, 1000);

  TempDir dir;
  {
    std::ofstream f(dir.path("huge.bnt"), std::ios::binary);
    f << header(0);
    std::string empty;
    put16(empty, 0);
    f << empty;
    for (int g = 0; g < GROUPS; ++g) f << group;
    ASSERT_TRUE(f.good());
  }
  ASSERT_GT(fs::file_size(dir.path("huge.bnt")), 100'000'000u);

  // The dump goes through a pipe, counted as it comes; the child's peak
  // resident size comes from wait4.
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  std::string work = dir.path("");
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (dup2(fds[1], 1) < 0 || chdir(work.c_str()) != 0) _exit(127);
    const char* argv[] = {"rkconv", "-dx", "huge.bnt", nullptr};
    execv(RKCONV_BINARY, const_cast<char* const*>(argv));
    _exit(127);
  }
  close(fds[1]);
  std::string expected_tail = " = " + kana + " " + kana + " " + kana + "\r\n";
  long entry_lines = 0;
  bool lines_right = true;
  std::string pending;
  char block[1 << 16];
  ssize_t n;
  while ((n = read(fds[0], block, sizeof block)) > 0) {
    pending.append(block, static_cast<std::size_t>(n));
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
  }
  close(fds[0]);
  int wstatus = 0;
  struct rusage usage {};
  ASSERT_EQ(pid, wait4(pid, &wstatus, 0, &usage));
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(0, WEXITSTATUS(wstatus));
  EXPECT_EQ(static_cast<long>(GROUPS) * PER_GROUP, entry_lines);
  EXPECT_TRUE(lines_right);
  EXPECT_TRUE(pending.empty());
  EXPECT_LT(usage.ru_maxrss, 32L * 1024) << "peak resident KiB";
#endif
}

}  // namespace
