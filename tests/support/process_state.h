// process_state.h - limits of the test process itself, set for as long as an
// object lives: the file-size limit and the umask. For tests that run the
// program's code in process; a child started by run_child gets its own.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

// Writes of this process stop at bytes bytes: the write that crosses the
// limit falls short. The signal the system sends then ends the process unless
// it is ignored, as the program's main ignores it (ignore_file_size_signal);
// a test calls that same function first, and this class leaves signals alone.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_ {};
};

class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};
