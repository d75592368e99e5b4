// other_user.h - a place where a test runs the programs as another user,
// whatever the directories of the checkout and the build let that user
// reach: a fresh directory under the system's temporary directory that every
// user may enter, holding copies of the programs and the test's files. A
// checkout in a directory of mode 0700 (root's home, any mktemp -d) is out of
// the user's reach; the copies are not.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "files.h"

class OtherUserPlace {
 public:
  // Copies each program into the place and tries each copy as user and
  // group (run_child's setup.user and setup.group: the test process must be
  // root to make the child another user).
  OtherUserPlace(long user, long group, const std::vector<std::string>& programs);
  OtherUserPlace(const OtherUserPlace&) = delete;
  OtherUserPlace& operator=(const OtherUserPlace&) = delete;

  // Empty when the user can run the copies here; otherwise why not, for the
  // test to skip with.
  const std::string& unusable() const { return why_not_; }
  // The copy of program, as it was named to the constructor.
  std::string program(const std::string& program) const;
  // A path in the place, and a directory made there with mode (umask or
  // not) and owner (-1: the test process's).
  std::string path(const std::string& name) const { return dir_.path(name); }
  std::string make_directory(const std::string& name, mode_t mode, long owner = -1) const;

 private:
  TempDir dir_;
  std::string why_not_;
};
