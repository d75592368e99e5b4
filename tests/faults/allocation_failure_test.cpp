// allocation_failure_test.cpp - every allocation of an undump and of a dump
// made to fail in turn, in process: each run must end in a message and
// status 1, the old table whole and no temporary file left; never an abort.
// And the real program under address-space limits from too small to start
// to enough. This binary replaces the global operator new, so it is one of
// its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "captured_output.h"
#include "child_process.h"
#include "command_line.h"
#include "dump.h"
#include "files.h"
#include "mode_options.h"
#include "sanitizers.h"
#include "messages.h"
#include "undump.h"
#ifdef RKTAB_BINARY
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "rktab/program.h"
#include "rktab_messages.h"
#endif

namespace {

// Counting starts when armed; the allocation numbered fail_at throws.
bool armed = false;
long allocations = 0;
long fail_at = 0;

void* allocate(std::size_t size) {
  if (armed && ++allocations == fail_at) throw std::bad_alloc();
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string OLD_TABLE = "an old table, to be kept whole\n";
const std::string MEMORY_MESSAGE = std::string(TXT_ERR_NO_MEMORY).replace(
    std::string(TXT_ERR_NO_MEMORY).size() - 1, 1, "\r\n");

struct ModeRun {
  int status;
  std::string out;
  long allocations;
};

// Runs one mode in process with the allocation numbered fail (0: none)
// failing.
template <typename Mode>
ModeRun run_failing_at(long fail, Mode mode) {
  CapturedOutput capture;
  allocations = 0;
  fail_at = fail;
  armed = true;
  int status = mode();
  armed = false;
  return {status, capture.bytes(), allocations};
}

std::string example_text() {
  std::string text = read_file(RKCONV_SOURCE_DIR "/examples/romaji.txt");
  EXPECT_FALSE(text.empty()) << "examples/romaji.txt is missing";
  return text;
}

// The example, then lines with long strings, a line too long for the
// reader's way without a copy, and one longer than any line may be, so that
// the reader's buffer for long lines is made too.
std::string undump_text() {
  std::string text = example_text();
  text += "[Conversion]\n";
  for (int i = 0; i < 4; ++i)
    text += std::string(40 + i, 'q') + " = " + std::string(50, 'w') + " " + std::string(60, 'e') + "\n";
  text += "z = " + std::string(1200, 'r') + "\n";
  text += std::string(5000, 's') + "\n";
  return text;
}

TEST(AllocationFailure, EveryAllocationOfAnUndumpFailsSafely) {
  TempDir dir;
  dir.enter();
  write_file("romaji.txt", undump_text());
  const std::string txt = "romaji.txt";
  const std::string bnt = "old.bnt";
  const Options options = undump_options(txt, bnt, false, true);  // the INF lines too
  auto undump = [&] { return undump_table(options); };

  write_file("old.bnt", OLD_TABLE);
  ModeRun whole = run_failing_at(0, undump);
  ASSERT_EQ(0, whole.status);
  const std::string new_table = read_file("old.bnt");
  // The reader and its buffer for long lines, the entries, their bytes and
  // their index, the image and its sort, the file names.
  ASSERT_GT(whole.allocations, 8) << "the text makes allocations of every kind";

  for (long n = 1; n <= whole.allocations; ++n) {
    write_file("old.bnt", OLD_TABLE);
    ModeRun run = run_failing_at(n, undump);
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(whole.allocations));
    ASSERT_EQ(1, run.status);
    // The last line says why, whether lines were rejected before it or not.
    ASSERT_GE(run.out.size(), MEMORY_MESSAGE.size());
    EXPECT_EQ(MEMORY_MESSAGE, run.out.substr(run.out.size() - MEMORY_MESSAGE.size()));
    EXPECT_EQ(OLD_TABLE, read_file("old.bnt"));
    EXPECT_EQ((std::vector<std::string>{"old.bnt", "romaji.txt"}), dir.names());
  }
  // And past the last one, the run is whole again.
  write_file("old.bnt", OLD_TABLE);
  EXPECT_EQ(0, run_failing_at(whole.allocations + 1, undump).status);
  EXPECT_EQ(new_table, read_file("old.bnt"));
}

TEST(AllocationFailure, EveryAllocationOfADumpFailsSafely) {
  TempDir dir;
  dir.enter();
  write_file("romaji.txt", example_text());
  const std::string txt = "romaji.txt";
  const std::string bnt = "romaji.bnt";
  const Options undump = undump_options(txt, bnt, false);
  ASSERT_EQ(0, run_failing_at(0, [&] { return undump_table(undump); }).status);

  const Options options = dump_options(bnt, true);
  auto dump = [&] { return dump_table(options); };
  ModeRun whole = run_failing_at(0, dump);
  ASSERT_EQ(0, whole.status);
  ASSERT_GT(whole.allocations, 0);
  for (long n = 1; n <= whole.allocations; ++n) {
    ModeRun run = run_failing_at(n, dump);
    SCOPED_TRACE("allocation " + std::to_string(n));
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(MEMORY_MESSAGE, run.out.substr(run.out.size() - std::min(run.out.size(), MEMORY_MESSAGE.size())));
  }
}

// A program that writes old.bnt from romaji.txt (its arguments say how), run
// under address-space limits from too small to start to enough: the loader's
// own refusal, status 1 with the memory message (said_memory) and the old
// table, or status 0 and the right table; never a signal, never a temporary
// file left.
void expect_safe_under_address_space_limits(
    const char* binary, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment,
    const std::function<bool(const ChildResult&)>& said_memory) {
  TempDir dir;
  write_file(dir.path("romaji.txt"), example_text());
  ChildSetup setup;
  setup.directory = dir.dir();
  setup.environment = environment;
  write_file(dir.path("old.bnt"), OLD_TABLE);
  ChildResult whole = run_child(binary, arguments, setup);
  ASSERT_EQ(0, whole.status) << whole.err;
  const std::string new_table = read_file(dir.path("old.bnt"));

  int done = 0;
  for (rlim_t kib = 2048; kib <= 16384; kib += 64) {
    write_file(dir.path("old.bnt"), OLD_TABLE);
    setup.address_space_limit = kib * 1024;
    ChildResult run = run_child(binary, arguments, setup);
    SCOPED_TRACE("limit " + std::to_string(kib) + " KiB");
    ASSERT_EQ(0, run.signal) << "the program crashed: " << run.err;
    std::string table = read_file(dir.path("old.bnt"));
    // The loader gave up before the program ran, mapping a library, making
    // the first thread's storage or taking memory of its own: which limits
    // these are moves with the size of the program and its libraries.
    auto loader_said = [&run](const char* what) { return run.err.find(what) != std::string::npos; };
    if (run.status == 127 && (loader_said("error while loading shared libraries") ||
                              loader_said("cannot allocate TLS data structures") ||
                              loader_said("out of memory"))) {
      EXPECT_EQ(OLD_TABLE, table);
      continue;
    }
    if (run.status == 1) {
      EXPECT_TRUE(said_memory(run)) << run.out << run.err;
      EXPECT_EQ(OLD_TABLE, table);
    } else {
      ++done;
      EXPECT_EQ(0, run.status);
      EXPECT_EQ(new_table, table);
    }
    EXPECT_EQ((std::vector<std::string>{"old.bnt", "romaji.txt"}), dir.names());
  }
  EXPECT_GT(done, 0) << "no limit was enough";
}

TEST(AllocationFailure, AddressSpaceLimitsFromTooSmallToStartToEnough) {
#ifdef RKCONV_UNDER_ASAN
  GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
  expect_safe_under_address_space_limits(
      RKCONV_BINARY, {"-u", "romaji.txt", "old.bnt"}, {}, [](const ChildResult& run) {
        return run.out.find(MEMORY_MESSAGE) != std::string::npos;
      });
}

#ifdef RKTAB_BINARY
// rktab too: even the message that memory ran out must get out without any.
// It comes last: the lines that memory could not hold were reported as they
// came, each as an error of its own.
TEST(AllocationFailure, RktabUnderAddressSpaceLimits) {
#ifdef RKCONV_UNDER_ASAN
  GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
  expect_safe_under_address_space_limits(
      RKTAB_BINARY, {"build", "romaji.txt", "-o", "old.bnt"}, {"LANG=C"}, [](const ChildResult& run) {
        const std::string last = RKT_ERR_NO_MEMORY.en;
        return run.err.size() >= last.size() && run.err.compare(run.err.size() - last.size(), last.size(), last) == 0;
      });
}

// Descriptors 1 and 2 pointed at files of their own while a run of the
// program in process lasts, as the shell does for the real one.
class StandardFiles {
 public:
  StandardFiles() {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 1; fd <= 2; ++fd) {
      saved_[fd - 1] = dup(fd);
      files_[fd - 1] = std::tmpfile();
      dup2(fileno(files_[fd - 1]), fd);
    }
  }
  ~StandardFiles() {
    for (int fd = 1; fd <= 2; ++fd) {
      dup2(saved_[fd - 1], fd);
      close(saved_[fd - 1]);
      std::fclose(files_[fd - 1]);
    }
  }
  std::string bytes(int fd) {
    std::FILE* f = files_[fd - 1];
    std::string all;
    std::rewind(f);
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) all.append(block, got);
    return all;
  }

 private:
  int saved_[2];
  std::FILE* files_[2];
};

struct ProgramRun {
  int status;
  std::string out, err;
  long allocations;
};

ProgramRun run_rktab_failing_at(long fail, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"rktab"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  StandardFiles files;
  allocations = 0;
  fail_at = fail;
  armed = true;
  int status = run_program(static_cast<int>(words.size()), argv.data());
  armed = false;
  return {status, files.bytes(1), files.bytes(2), allocations};
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Every allocation of each command failed in turn, from the first argument
// to the last line it prints: status 1, a message that memory ran out, the output
// file as it was and nothing left beside it. The runs are in process, so
// that each allocation can be told apart; the same program as the real one
// but for main's set-up of the process.
TEST(AllocationFailure, EveryAllocationOfEachRktabCommandFailsSafely) {
#ifdef RKCONV_UNDER_ASAN
  GTEST_SKIP() << "the sweep runs in the default build; under the sanitizers it only repeats it slower";
#endif
  ASSERT_EQ(0, setenv("LC_ALL", "C", 1));
  TempDir dir;
  dir.enter();
  write_file("romaji.txt", example_text());
  // A line error, a character Shift-JIS lacks, a line longer than any may
  // be, a roma string defined twice.
  write_file("bad.txt", "[Conversion]\nka = か\nki = \"き\nku = く\nvu = \xE3\x82\x94\n" +
                            std::string(5000, 's') + "\nka = カ\n");
  write_file("rules.tsv", "ka\tか\nkk\tっ\tk\nnn\tん\nk\tく\tx\nxa\tぁ\n");
  ASSERT_EQ(0, run_rktab_failing_at(0, {"build", "-o", "table.bnt", "romaji.txt"}).status);
  const std::string OLD_OUTPUT = "an old output, to be kept whole\n";
  const std::vector<std::string> names{"bad.txt", "out", "romaji.txt", "rules.tsv", "table.bnt"};

  const std::vector<std::vector<std::string>> commands{
      {"build", "-o", "out", "romaji.txt"},
      {"build", "--builtins", "--keep-going", "-o", "out", "bad.txt"},
      {"check", "--builtins", "romaji.txt", "bad.txt"},
      {"show", "-o", "out", "table.bnt"},
      {"import", "-o", "out", "rules.tsv"},
      {"export", "-o", "out", "romaji.txt"},
      {"export", "-o", "out", "table.bnt"},
      {"--help"},
      {"--version"},
      {"frobnicate", "out"},
  };
  // The run says so at its end, or a line says it could not be read.
  const std::string memory = RKT_ERR_NO_MEMORY.en;
  const std::string line_memory = std::string(": error: ") + RKT_LINE_NO_MEMORY.en + "\n";
  for (const auto& command : commands) {
    std::string shown;
    for (const std::string& w : command) shown += w + " ";
    SCOPED_TRACE(shown);
    write_file("out", OLD_OUTPUT);
    ProgramRun whole = run_rktab_failing_at(0, command);
    ASSERT_FALSE(ends_with(whole.err, memory)) << whole.err;
    for (long n = 1; n <= whole.allocations; ++n) {
      write_file("out", OLD_OUTPUT);
      ProgramRun run = run_rktab_failing_at(n, command);
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(whole.allocations));
      ASSERT_EQ(1, run.status) << run.err;
      ASSERT_TRUE(ends_with(run.err, memory) || run.err.find(line_memory) != std::string::npos) << run.err;
      ASSERT_EQ(OLD_OUTPUT, read_file("out"));
      ASSERT_EQ(names, dir.names());
    }
  }
}
#endif

}  // namespace
