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
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "expected_text.h"
#include "files.h"
#include "messages.h"
#include "sanitizers.h"
#ifdef RKTAB_BINARY
#include "rktab_messages.h"
#endif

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

  // Runs rkconv (or another program) under strace with extra strace arguments.
  ChildResult run(const std::vector<std::string>& strace_args, const std::vector<std::string>& args,
                  const std::string& program = RKCONV_BINARY) {
    write_file(dir_.path("stdout"), "");
    std::vector<std::string> all = {"-f", "-qq", "-o", "/dev/null"};
    all.insert(all.end(), strace_args.begin(), strace_args.end());
    all.push_back(program);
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
  // What a run prints before the table is put in place: all but the last
  // line, which tells that the table was made.
  const std::string created = as_printed(TXT_INF_CREATED, "old.bnt");
  ASSERT_GE(new_stdout.size(), created.size());
  ASSERT_EQ(created, new_stdout.substr(new_stdout.size() - created.size()));
  const std::string before_rename = new_stdout.substr(0, new_stdout.size() - created.size());
  const std::string unconfirmed = as_printed(TXT_ERR_UNCONFIRMED, "old.bnt");

  write_file(dir_.path("old.bnt"), OLD_TABLE);
  std::vector<Call> calls = program_calls(strace_, UNDUMP, setup_);
  int runs = 0;
  bool after_rename = false;
  for (const Call& call : calls) {
    const std::string& name = call.name;
    if (name == "rename" || name == "renameat" || name == "renameat2") after_rename = true;
    // The one fsync after the rename is the directory's.
    const bool directory_flush = after_rename && name == "fsync";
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
        std::string printed = read_file(dir_.path("stdout"));
        EXPECT_EQ((std::vector<std::string>{}), leftovers(dir_, {"old.bnt", "romaji.txt", "stdout"}));
        if (r.status == 0) {
          // A success is real: the whole new table, and all it printed.
          EXPECT_EQ(new_table, table);
          EXPECT_EQ(new_stdout, printed);
        } else if (table == new_table) {
          // Only a step after the rename may fail with the new table in
          // place: the directory's flush, which says so instead of the last
          // line, or standard output at that last line.
          EXPECT_TRUE(printed == before_rename + unconfirmed || printed == before_rename) << printed;
        } else {
          EXPECT_EQ(OLD_TABLE, table) << "status " << r.status;
          // A failure that kept the old table must not say it was replaced.
          EXPECT_EQ(std::string::npos, printed.find(unconfirmed));
        }
        if (directory_flush) {
          if (std::string(error) == "EINTR") {
            EXPECT_EQ(0, r.status) << r.err;
          } else {
            EXPECT_EQ(1, r.status) << r.err;
            EXPECT_EQ(before_rename + unconfirmed, printed);
            EXPECT_TRUE(table == new_table);
          }
        }
        // An interruption of a read or a write is gone on after.
        if (std::string(error) == "EINTR" && (name == "read" || name == "write")) {
          EXPECT_EQ(0, r.status) << r.err;
        }
      }
    }
  }
  EXPECT_TRUE(after_rename) << "the run put no table in place";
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

// Every signal that a user or the system sends to end the process, and
// whose default action ends it: the fixed ones, and the real-time signals the
// C library leaves to programs (SIGRTMIN, SIGRTMAX are numbers only at run
// time; strace's own RTMIN is the kernel's, which the C library keeps).
std::vector<int> ending_signals() {
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,    SIGPIPE, SIGQUIT, SIGUSR1,
                              SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS};
#ifdef SIGPOLL
  signals.push_back(SIGPOLL);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
#endif
  return signals;
}

TEST_F(SystemCallFaults, SignalsWhileTheTableIsWrittenRemoveTheTemporaryFile) {
  // A signal such as QUIT dumps core by default; a core file beside the
  // table is not what this looks at.
  setup_.core_size_limit = 0;
  // Right after the temporary file is made (its permission bits are set
  // then) and at its flush: the old table is still in place both times.
  for (const char* call : {"fchmod", "fsync"}) {
    for (int sig : ending_signals()) {
      write_file(dir_.path("old.bnt"), OLD_TABLE);
      std::string inject = std::string("inject=") + call + ":signal=" + std::to_string(sig) + ":when=1";
      ChildResult r = run({"-e", std::string("trace=") + call, "-e", inject}, UNDUMP);
      SCOPED_TRACE(inject + " (" + strsignal(sig) + ")");
      EXPECT_EQ(sig, r.signal) << "status " << r.status;
      EXPECT_EQ(OLD_TABLE, read_file(dir_.path("old.bnt")));
      EXPECT_EQ((std::vector<std::string>{}), leftovers(dir_, {"old.bnt", "romaji.txt", "stdout"}));
    }
  }
}

// A signal ignored when the program starts (nohup, a background job) stays
// ignored: the run goes on and writes the whole table.
TEST_F(SystemCallFaults, SignalsIgnoredAtTheStartStayIgnored) {
  write_file(dir_.path("old.bnt"), OLD_TABLE);
  ASSERT_EQ(0, run_child(RKCONV_BINARY, UNDUMP, setup_).status);
  const std::string new_table = read_file(dir_.path("old.bnt"));
  std::vector<int> signals = {SIGHUP, SIGUSR1};
#ifdef SIGRTMIN
  signals.push_back(SIGRTMIN);
#endif
  for (int sig : signals) {
    write_file(dir_.path("old.bnt"), OLD_TABLE);
    setup_.ignored_signals = {sig};
    std::string inject = "inject=fsync:signal=" + std::to_string(sig) + ":when=1";
    ChildResult r = run({"-e", "trace=fsync", "-e", inject}, UNDUMP);
    SCOPED_TRACE(inject + " (" + strsignal(sig) + ")");
    EXPECT_EQ(0, r.signal);
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(read_file(dir_.path("old.bnt")) == new_table);
    EXPECT_EQ((std::vector<std::string>{}), leftovers(dir_, {"old.bnt", "romaji.txt", "stdout"}));
  }
}

// The first fsync of a run is the temporary file's, the second its
// directory's, after the rename: when only that one fails, the new table is
// in place, and the message must say so rather than that the write failed
// (which would tell that the old table is kept).
TEST_F(SystemCallFaults, ReplacedButUnconfirmedIsSaid) {
  const std::string inject = "inject=fsync:error=EIO:when=2";
  const std::vector<std::string> undump = {"-ux", "romaji.txt", "t.bnt"};
  write_file(dir_.path("t.bnt"), OLD_TABLE);
  ASSERT_EQ(0, run_child(RKCONV_BINARY, undump, setup_).status);
  const std::string new_table = read_file(dir_.path("t.bnt"));
  ASSERT_NE(OLD_TABLE, new_table);
  {
    write_file(dir_.path("t.bnt"), OLD_TABLE);
    ChildResult r = run({"-e", "trace=fsync", "-e", inject}, undump);
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_EQ(as_printed(TXT_ERR_UNCONFIRMED, "t.bnt"), read_file(dir_.path("stdout")));
    EXPECT_TRUE(read_file(dir_.path("t.bnt")) == new_table);
    EXPECT_EQ((std::vector<std::string>{}), leftovers(dir_, {"t.bnt", "romaji.txt", "stdout"}));
  }
#ifdef RKTAB_BINARY
  // rktab's outputs commit the same way; its message is on standard error.
  const std::vector<std::string> build = {"build", "romaji.txt", "-o", "t.bnt"};
  setup_.environment = {"LANG=C"};
  write_file(dir_.path("t.bnt"), OLD_TABLE);
  ASSERT_EQ(0, run_child(RKTAB_BINARY, build, setup_).status);
  const std::string built = read_file(dir_.path("t.bnt"));
  ASSERT_NE(OLD_TABLE, built);
  write_file(dir_.path("t.bnt"), OLD_TABLE);
  ChildResult r = run({"-e", "trace=fsync", "-e", inject}, build, RKTAB_BINARY);
  EXPECT_EQ(1, r.status);
  char expected[256];
  std::snprintf(expected, sizeof expected, RKT_ERR_UNCONFIRMED.en, "t.bnt");
  EXPECT_EQ(expected, r.err);
  EXPECT_TRUE(read_file(dir_.path("t.bnt")) == built);
  EXPECT_EQ((std::vector<std::string>{}), leftovers(dir_, {"t.bnt", "romaji.txt", "stdout"}));
#endif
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
