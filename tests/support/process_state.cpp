// process_state.cpp - the file-size limit, set and restored.
#include "process_state.h"

#include <stdexcept>

// Changes only the soft limit and leaves the hard one, so that the destructor can put the old
// value back without special rights.
FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::runtime_error("getrlimit failed");
  struct rlimit limit = old_;
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
