// syscall_faults_test.cpp - the real program with an error injected into
// every occurrence of every system call it makes (EIO, ENOSPC, EINTR), and
// killed at every one, by strace: the table's name must always hold the
// whole old or the whole new table, and a run that reports success must have
// done all it says. Signals delivered while the table is written must leave
// no temporary file. Skipped where strace is not installed or may not trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "sanitizers.h"

namespace {


const std::string OLD_TABLE = "an old table, to be kept whole\n";

std::string find_strace() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"})
    if (::access(path, X_OK) == 0) return path;
  return "";
}

// strace itself and its injection work here (a container may forbid ptrace).
bool strace_usable(const std::string& strace) {
  if (strace.empty()) return false;
  ChildResult probe = run_child(strace, {"-qq", "-o", "/dev/null", "-e", "inject=getpid:error=EIO", "/bin/true"});
  return probe.status == 0;
}

// A system call of one run: its name, and how many calls of that name came
// before it.
struct Call {
  std::string name;
  int number;  // counted from 1
};

// The system calls that the program itself makes, from main on: those of the
// loader and the C library's start are the system's to get right. main's
// first call sets the disposition of SIGXFSZ. Also left out: brk, which the
// kernel never fails with an error code (it returns the old break), so that
// an injected one tests nothing real; and the end of the process.
std::vector<Call> program_calls(const std::string& strace, const std::vector<std::string>& args,
                                const ChildSetup& setup) {
  TempDir log_dir;
  std::vector<std::string> strace_args = {"-f", "-qq", "-o", log_dir.path("log"), RKCONV_BINARY};
  strace_args.insert(strace_args.end(), args.begin(), args.end());
  run_child(strace, strace_args, setup);
  std::map<std::string, int> seen;
  std::vector<Call> calls;
  bool in_main = false;
  std::istringstream log(read_file(log_dir.path("log")));
  for (std::string line; std::getline(log, line);) {
    std::size_t start = line.find_first_not_of("0123456789 ");
    std::size_t paren = line.find('(', start);
    if (start == std::string::npos || paren == std::string::npos) continue;
    if (line.compare(start, 3, "<..") == 0 || line.compare(start, 3, "---") == 0 ||
        line.compare(start, 3, "+++") == 0)
      continue;
    std::string name = line.substr(start, paren - start);
    int number = ++seen[name];
    if (!in_main && name == "rt_sigaction" && line.compare(paren + 1, 7, "SIGXFSZ") == 0) in_main = true;
    if (!in_main || name == "brk" || name == "exit_group") continue;
    calls.push_back({name, number});
  }
  return calls;
}

// The names in dir that are not among keep.
std::vector<std::string> leftovers(const TempDir& dir, const std::vector<std::string>& keep) {
  std::vector<std::string> out;
  for (const std::string& name : dir.names())
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) out.push_back(name);
  return out;
}

class SystemCallFaults : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef RKCONV_UNDER_ASAN
    GTEST_SKIP() << "the sanitizers' own system calls would be injected too";
#endif
    strace_ = find_strace();
    if (!strace_usable(strace_)) GTEST_SKIP() << "strace is not installed or may not trace here";
    text_ = read_file(RKCONV_SOURCE_DIR "/examples/romaji.txt");
    ASSERT_FALSE(text_.empty());
    write_file(dir_.path("romaji.txt"), text_);
    setup_.directory = dir_.dir();
    setup_.stdout_path = dir_.path("stdout");
  }

  // Runs rkconv under strace with extra strace arguments.
  ChildResult run(const std::vector<std::string>& strace_args, const std::vector<std::string>& args) {
    write_file(dir_.path("stdout"), "");
    std::vector<std::string> all = {"-f", "-qq", "-o", "/dev/null"};
    all.insert(all.end(), strace_args.begin(), strace_args.end());
    all.push_back(RKCONV_BINARY);
    all.insert(all.end(), args.begin(), args.end());
    return run_child(strace_, all, setup_);
  }

  std::string strace_;
  std::string text_;
  TempDir dir_;
  ChildSetup setup_;
};

const std::vector<std::string> UNDUMP = {"-uv", "romaji.txt", "old.bnt"};

TEST_F(SystemCallFaults, UndumpKeepsTheWholeOldOrWritesTheWholeNewTable) {
  write_file(dir_.path("old.bnt"), OLD_TABLE);
  ChildResult whole = run_child(RKCONV_BINARY, UNDUMP, setup_);
  ASSERT_EQ(0, whole.status);
  const std::string new_table = read_file(dir_.path("old.bnt"));
  const std::string new_stdout = read_file(dir_.path("stdout"));

  write_file(dir_.path("old.bnt"), OLD_TABLE);
  std::vector<Call> calls = program_calls(strace_, UNDUMP, setup_);
  int runs = 0;
  for (const Call& call : calls) {
    const std::string& name = call.name;
    {
      const int k = call.number;
      for (const char* error : {"EIO", "ENOSPC", "EINTR"}) {
        write_file(dir_.path("old.bnt"), OLD_TABLE);
        std::string inject = "inject=" + name + ":error=" + error + ":when=" + std::to_string(k);
        ChildResult r = run({"-e", "trace=" + name, "-e", inject}, UNDUMP);
        ++runs;
        SCOPED_TRACE(inject);
        ASSERT_EQ(0, r.signal);
        std::string table = read_file(dir_.path("old.bnt"));
        EXPECT_EQ((std::vector<std::string>{}), leftovers(dir_, {"old.bnt", "romaji.txt", "stdout"}));
        if (r.status == 0) {
          // A success is real: the whole new table, and all it printed.
          EXPECT_EQ(new_table, table);
          EXPECT_EQ(new_stdout, read_file(dir_.path("stdout")));
        } else {
          EXPECT_TRUE(table == OLD_TABLE || table == new_table) << "status " << r.status;
          // Only when standard output failed after the rename may the new
          // table stand with a failure status.
          if (r.status == 127) {
            EXPECT_EQ(OLD_TABLE, table) << r.err;
          }
        }
        // An interruption of a read or a write is gone on after.
        if (std::string(error) == "EINTR" && (name == "read" || name == "write") && r.status != 127) {
          EXPECT_EQ(0, r.status) << r.err;
        }
      }
    }
  }
  EXPECT_GT(runs, 60);
}

TEST_F(SystemCallFaults, UndumpKilledAtEverySystemCallLeavesAWholeTable) {
  write_file(dir_.path("old.bnt"), OLD_TABLE);
  ASSERT_EQ(0, run_child(RKCONV_BINARY, UNDUMP, setup_).status);
  const std::string new_table = read_file(dir_.path("old.bnt"));
  write_file(dir_.path("old.bnt"), OLD_TABLE);
  std::vector<Call> calls = program_calls(strace_, UNDUMP, setup_);
  ASSERT_FALSE(calls.empty());
  for (const Call& call : calls) {
    const std::string& name = call.name;
    {
      const int k = call.number;
      write_file(dir_.path("old.bnt"), OLD_TABLE);
      std::string inject = "inject=" + name + ":signal=KILL:when=" + std::to_string(k);
      ChildResult r = run({"-e", "trace=" + name, "-e", inject}, UNDUMP);
      SCOPED_TRACE(inject);
      EXPECT_EQ(SIGKILL, r.signal);
      std::string table = read_file(dir_.path("old.bnt"));
      EXPECT_TRUE(table == OLD_TABLE || table == new_table);
      // Nothing cleans up after SIGKILL; what is left says what it is, and
      // does not stand in the way of the next run.
      std::vector<std::string> left = leftovers(dir_, {"old.bnt", "romaji.txt", "stdout"});
      for (const std::string& name_left : left)
        EXPECT_EQ(0u, name_left.rfind(".rkconv-", 0)) << name_left;
      if (!left.empty()) {
        ChildResult again = run_child(RKCONV_BINARY, UNDUMP, setup_);
        EXPECT_EQ(0, again.status);
        EXPECT_EQ(new_table, read_file(dir_.path("old.bnt")));
        for (const std::string& name_left : left) ::unlink(dir_.path(name_left).c_str());
      }
    }
  }
}

TEST_F(SystemCallFaults, SignalsWhileTheTableIsWrittenRemoveTheTemporaryFile) {
  const struct {
    const char* name;
    int signal;
  } signals[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"PIPE", SIGPIPE}};
  // Right after the temporary file is made (its permission bits are set
  // then) and at its flush: the old table is still in place both times.
  for (const char* call : {"fchmod", "fsync"}) {
    for (const auto& s : signals) {
      write_file(dir_.path("old.bnt"), OLD_TABLE);
      std::string inject = std::string("inject=") + call + ":signal=" + s.name + ":when=1";
      ChildResult r = run({"-e", std::string("trace=") + call, "-e", inject}, UNDUMP);
      SCOPED_TRACE(inject);
      EXPECT_EQ(s.signal, r.signal) << "status " << r.status;
      EXPECT_EQ(OLD_TABLE, read_file(dir_.path("old.bnt")));
      EXPECT_EQ((std::vector<std::string>{}), leftovers(dir_, {"old.bnt", "romaji.txt", "stdout"}));
    }
  }
}

TEST_F(SystemCallFaults, DumpSucceedsOnlyWithItsWholeOutput) {
  ASSERT_EQ(0, run_child(RKCONV_BINARY, {"-u", "romaji.txt", "romaji.bnt"}, setup_).status);
  const std::vector<std::string> dump = {"-dx", "romaji.bnt"};
  ASSERT_EQ(0, run_child(RKCONV_BINARY, dump, setup_).status);
  const std::string whole = read_file(dir_.path("stdout"));
  ASSERT_FALSE(whole.empty());
  std::vector<Call> calls = program_calls(strace_, dump, setup_);
  ASSERT_FALSE(calls.empty());
  for (const Call& call : calls) {
    const std::string& name = call.name;
    {
      const int k = call.number;
      for (const char* error : {"EIO", "EINTR"}) {
        std::string inject = "inject=" + name + ":error=" + error + ":when=" + std::to_string(k);
        ChildResult r = run({"-e", "trace=" + name, "-e", inject}, dump);
        SCOPED_TRACE(inject);
        ASSERT_EQ(0, r.signal);
        if (r.status == 0) {
          EXPECT_EQ(whole, read_file(dir_.path("stdout")));
        } else {
          EXPECT_TRUE(r.status == 1 || r.status == 127) << r.status;
        }
        if (std::string(error) == "EINTR" && (name == "read" || name == "write") && r.status != 127) {
          EXPECT_EQ(0, r.status) << r.err;
        }
      }
    }
  }
}

// The text named again as the table: refused whatever fails, the asking of
// which file the text or the table's name is among it (a name whose identity
// cannot be read might be the text), and the text stays whole.
TEST_F(SystemCallFaults, TheTextNamedAsTheTableIsNeverWritten) {
  const std::vector<std::string> onto_text = {"-u", "romaji.txt", "./romaji.txt"};
  std::vector<Call> calls = program_calls(strace_, onto_text, setup_);
  ASSERT_FALSE(calls.empty());
  ASSERT_EQ(text_, read_file(dir_.path("romaji.txt")));
  for (const Call& call : calls) {
    for (const char* error : {"EIO", "EINTR"}) {
      std::string inject =
          "inject=" + call.name + ":error=" + error + ":when=" + std::to_string(call.number);
      ChildResult r = run({"-e", "trace=" + call.name, "-e", inject}, onto_text);
      SCOPED_TRACE(inject);
      ASSERT_EQ(0, r.signal);
      EXPECT_NE(0, r.status);
      EXPECT_EQ(text_, read_file(dir_.path("romaji.txt")));
      EXPECT_EQ((std::vector<std::string>{}), leftovers(dir_, {"romaji.txt", "stdout"}));
      write_file(dir_.path("romaji.txt"), text_);
    }
  }
}

}  // namespace
