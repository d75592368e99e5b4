// platform_test.cpp - the system primitives where their behaviour is the
// point: the standard descriptors a process starts without are filled so that
// no file opened later takes their number.
#include "platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// What a child found; each bit one fault, 0 when all is as it should be.
enum Fault {
  RESULT_WRONG = 1 << 0,      // occupy_standard_descriptors said the wrong thing
  STILL_CLOSED = 1 << 1,      // a descriptor it should have filled is closed
  READS = 1 << 2,             // standard input filled for reading
  WRITES = 1 << 3,            // standard output or error filled for writing
  OPEN_ONE_CHANGED = 1 << 4,  // a descriptor that was open is another file now
  FILE_TAKES_IT = 1 << 5,     // a file opened afterwards became 0, 1 or 2
};

// Runs in a child: closes the descriptors in closed (bit n for descriptor
// n), limits the descriptors it may open to limit (0: no limit), calls
// occupy_standard_descriptors and checks what it did. Returns the faults.
int check_in_child(unsigned closed, rlim_t limit, bool want) {
  struct stat before[3];
  for (int fd = 0; fd <= 2; ++fd)
    if (::fstat(fd, &before[fd]) != 0) return STILL_CLOSED;  // the test's own setting
  for (int fd = 0; fd <= 2; ++fd)
    if (closed & (1u << fd)) ::close(fd);
  if (limit > 0) {
    struct rlimit r = {limit, limit};
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
  bool got = occupy_standard_descriptors();
  if (got != want) return RESULT_WRONG;
  if (!want) return 0;
  int faults = 0;
  char byte = 'x';
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat now;
    if (::fstat(fd, &now) != 0) {
      faults |= STILL_CLOSED;
      continue;
    }
    if (!(closed & (1u << fd))) {
      if (now.st_dev != before[fd].st_dev || now.st_ino != before[fd].st_ino) faults |= OPEN_ONE_CHANGED;
      continue;
    }
    // As a closed descriptor would: the read of standard input and the
    // writes of the other two fail.
    if (fd == 0 && ::read(0, &byte, 1) != -1) faults |= READS;
    if (fd != 0 && ::write(fd, &byte, 1) != -1) faults |= WRITES;
  }
  int file = ::open("/dev/null", O_RDWR);
  if (file >= 0 && file <= 2) faults |= FILE_TAKES_IT;
  return faults;
}

int run_in_child(unsigned closed, rlim_t limit, bool want) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(check_in_child(closed, limit, want));
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(StandardDescriptors, EachClosedOneIsFilledTheOppositeWay) {
  // Every set of closed descriptors, none closed included.
  for (unsigned closed = 0; closed < 8; ++closed) {
    SCOPED_TRACE("closed: " + std::string(closed & 1 ? "0 " : "") + (closed & 2 ? "1 " : "") +
                 (closed & 4 ? "2" : ""));
    EXPECT_EQ(0, run_in_child(closed, 0, true));
  }
}

TEST(StandardDescriptors, FalseWhenTheNullDeviceCannotBeOpened) {
  // Descriptor 2 closed and no more than two open at a time.
  EXPECT_EQ(0, run_in_child(4, 2, false));
  // Nothing closed: nothing to open, whatever the limit.
  EXPECT_EQ(0, run_in_child(0, 3, true));
}

}  // namespace
