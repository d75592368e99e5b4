// child_process.h - runs a program as a user would, and catches what it
// prints: the one child-process runner of the unit tests, the fault tests
// and the end-to-end cases. The child starts with the default disposition of
// every signal (but those it is asked to ignore) and an empty signal mask,
// whatever the test process itself has set up (a disposition set to "ignore"
// would otherwise last across exec), in a process group of its own; its
// limits are the parent's but for those asked for.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct ChildSetup {
  std::string directory;                       // working directory; empty: the parent's
  rlim_t file_size_limit = RLIM_INFINITY;      // RLIMIT_FSIZE
  rlim_t address_space_limit = RLIM_INFINITY;  // RLIMIT_AS
  rlim_t core_size_limit = RLIM_INFINITY;      // RLIMIT_CORE
  // Created or emptied, then opened for writing as standard output (a file,
  // or a device such as "/dev/full"); empty: caught through a pipe.
  std::string stdout_path;
  // The same for standard error; empty: caught through a pipe.
  std::string stderr_path;
  std::string stdin_path;                // empty: /dev/null
  std::vector<std::string> environment;  // NAME=VALUE, the whole of it; empty: the parent's
  // When set, standard output is handed over block by block as it comes
  // instead of being kept in ChildResult::out (a dump of 100 MB).
  std::function<void(const char* bytes, std::size_t size)> stdout_sink;
  // The child's end of the standard output pipe does not block: a write to
  // a full pipe fails with EAGAIN, as from a shell that left it so.
  bool nonblocking_stdout = false;
  // Run as this user and group (the test process must be root); -1: as the
  // parent. The child then has no supplementary groups.
  long user = -1;
  long group = -1;
  // Killed with its process group after this many seconds; 0: no limit.
  int timeout_seconds = 0;
  // Signals the program starts with ignored, as under nohup or in a
  // background job; all others keep their default.
  std::vector<int> ignored_signals;
  // Standard descriptors (0, 1, 2) the program starts without, as from a
  // shell's >&-: closed in the child after the others are set up. The
  // output of a closed one is empty.
  std::vector<int> closed_descriptors;
};

struct ChildResult {
  bool started = false;    // false: no pipe, no fork, or the setup or exec failed (status 127)
  bool timed_out = false;  // killed at the time limit
  int status = -1;         // the exit status; -1 when the child did not exit
  int signal = 0;          // the signal that ended it, if one did
  long peak_rss_kib = 0;   // the child's peak resident size
  std::string out;
  std::string err;
};

// Runs program with args and waits for it. A program without a '/' is looked
// for on PATH; argv[0] is its file name. The child's output is its own once
// it has ended: a pipe that a grandchild keeps open (a server it started) is
// not waited for.
ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const ChildSetup& setup = {});
