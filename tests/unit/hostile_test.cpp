// hostile_test.cpp - the rkconv program, run as a real process, where a case
// file cannot show it: devices and FIFOs as the table, random bytes and the
// program itself as a text, a standard output that would block, and a very
// large table dumped in flat memory. The child keeps the default signal
// dispositions. Failing disks and hostile texts whose bytes can be worked
// out are end-to-end cases (tests/e2e/cases).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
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
#include "sanitizers.h"
#include "hex.h"
#include "messages.h"
#include "table_bytes.h"

#ifndef RKCONV_BINARY
#error "RKCONV_BINARY must name the rkconv executable"
#endif


namespace {

namespace fs = std::filesystem;

const std::string HIRAGANA_A = "\x82\xa0";  // あ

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

// ---------------------------------------------------------------------------
// Hostile text tables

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

// A standard output left non-blocking (by a shell, a parent) is waited for,
// not given up on: the whole dump arrives, status 0.
TEST(BlockingOutput, NonBlockingStandardOutputIsWaitedFor) {
  TempDir dir;
  // The dumper reads groups to the end of the file: a table whose conversion
  // section is repeated dumps far more than an undump can write.
  std::vector<TableEntry> entries;
  for (int i = 0; i < 100; ++i) entries.push_back({"k" + std::to_string(i), 0, {std::string(200, 'x')}});
  std::string table = build_table(entries);
  std::string body = table.substr(802);
  for (int i = 0; i < 20; ++i) table += body;
  write_file(dir.path("big.bnt"), table);
  ChildResult whole = run_rkconv(dir, {"-dx", "big.bnt"});
  ASSERT_EQ(0, whole.status);
  ASSERT_GT(whole.out.size(), 4u * 65536) << "the dump must fill the pipe several times";

  ChildSetup setup;
  setup.nonblocking_stdout = true;
  std::string received;
  // A slow reader: the pipe fills, and a write would fail with EAGAIN.
  setup.stdout_sink = [&](const char* bytes, std::size_t size) {
    received.append(bytes, size);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  ChildResult r = run_rkconv(dir, {"-dx", "big.bnt"}, setup);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  EXPECT_TRUE(received == whole.out) << received.size() << " of " << whole.out.size() << " bytes";
}

#if !defined(RKCONV_UNDER_ASAN)
// Binary tables at the edge of the format, laid out here by hand, for the
// one test below that runs outside AddressSanitizer.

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

#endif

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
