// child.h - runs one program as a user would: its own process, default
// signal dispositions, a fixed locale environment, standard output and error
// caught through pipes, optionally a file-size limit, and a time limit after
// which it is killed. POSIX only.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct ChildSetup {
  std::vector<std::string> argv;  // what to exec: any --prefix words, the program, its arguments
  std::string cwd;
  std::string stdin_path = "/dev/null";
  std::string stdout_path;                  // empty: caught and returned; else opened for writing
  std::optional<unsigned long long> fsize;  // RLIMIT_FSIZE in bytes
  std::vector<std::pair<std::string, std::string>> env;  // set on top of the base environment
  int timeout_seconds = 10;
};

struct ChildResult {
  enum How { Exited, Signaled, TimedOut } how = Exited;
  int code = 0;  // the exit status, or the signal's number
  std::string out, err;
};

// Runs the child to its end or to the time limit. Throws std::runtime_error
// when no child can be started at all (no pipe, no fork); an exec that fails
// ends the child with status 127 and a message on its stderr.
ChildResult run_child(const ChildSetup& setup);

// "" when the child exited with status want; else what happened instead.
std::string describe_end(const ChildResult& r, int want, int timeout_seconds);

}  // namespace e2e
