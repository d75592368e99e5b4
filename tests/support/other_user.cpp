// other_user.cpp - the copies of the programs, and a first run of each as the
// user to learn whether the place is within reach.
#include "other_user.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "child_process.h"

namespace {

std::string copy_name(const std::string& program) {
  return "bin-" + std::filesystem::path(program).filename().string();
}

}  // namespace

OtherUserPlace::OtherUserPlace(long user, long group, const std::vector<std::string>& programs) {
  // Made 0700 by mkdtemp: everyone may enter and read it, only its owner
  // may change it.
  if (::chmod(dir_.dir().c_str(), 0755) != 0) {
    why_not_ = "cannot open " + dir_.dir() + " to other users";
    return;
  }
  for (const std::string& program : programs) {
    std::error_code ec;
    const std::string copy = dir_.path(copy_name(program));
    std::filesystem::copy_file(program, copy, ec);
    if (ec || ::chmod(copy.c_str(), 0755) != 0) {
      why_not_ = "cannot copy " + program + " into " + dir_.dir();
      return;
    }
    // Started as the user, without arguments: it prints its usage. It does
    // not start when a directory above the place is closed to the user (a
    // TMPDIR in a private directory).
    ChildSetup setup;
    setup.directory = dir_.dir();
    setup.user = user;
    setup.group = group;
    if (!run_child(copy, {}, setup).started) {
      why_not_ = "user " + std::to_string(user) + " cannot run programs in " + dir_.dir() +
                 " (a directory above it is closed to that user: set TMPDIR to one everyone may enter)";
      return;
    }
  }
}

std::string OtherUserPlace::program(const std::string& program) const {
  return dir_.path(copy_name(program));
}

std::string OtherUserPlace::make_directory(const std::string& name, mode_t mode, long owner) const {
  const std::string path = dir_.path(name);
  std::filesystem::create_directory(path);
  if (owner >= 0 && ::chown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(-1)) != 0)
    throw std::filesystem::filesystem_error("chown", path, std::error_code(errno, std::generic_category()));
  // After the owner: a change of owner may clear bits.
  std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
  return path;
}
