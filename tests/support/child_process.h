// child_process.h - runs a program as a user would, and catches what it
// prints. The child keeps the default signal dispositions and the parent's
// limits but for those asked for.
#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

struct ChildSetup {
  std::string directory;                  // working directory; empty: the parent's
  rlim_t file_size_limit = RLIM_INFINITY;  // RLIMIT_FSIZE
  rlim_t address_space_limit = RLIM_INFINITY;  // RLIMIT_AS
  std::string stdout_path;  // created or emptied; empty: caught through a pipe and returned
  std::string stdin_path;   // empty: /dev/null
  std::vector<std::string> environment;  // NAME=VALUE; empty: the parent's
};

struct ChildResult {
  int status = -1;  // the exit status; -1 when the child did not exit
  int signal = 0;   // the signal that ended it, if one did
  bool started = false;
  std::string out;
  std::string err;
};

// Runs program with args (argv[0] is program's file name) and waits for it.
ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const ChildSetup& setup = {});
